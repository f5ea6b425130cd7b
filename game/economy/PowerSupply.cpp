// The power supply of a player's power stations, and the slice-length scaling.
#include "economy/PowerSupply.h"

#include "economy/ProcessingPlant.h"
#include "interface/InterfaceSeams.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"
#include "shell/TraceFile.h"

#include "3dmath.h"

namespace {

// The low-power radio event.
constexpr int kRadioLowPower = 9;

// A kind's power use: the unsigned 16-bit value C of its unit record.
int PowerUseOf(const UnitSpec* pSpec) { return pSpec ? int(uint16_t(pSpec->nValueC)) : 0; }

} // namespace

// An amount is stated for a slice length of 300 and passes unchanged at that length; at 150, an
// amount of 50 becomes 25.
float ScaleBySliceLength(float fAmount) { return fAmount * float(g_nSliceLength) / 300.0f; }

int ScaleBySliceLengthInt(int nAmount) { return FloatToInt(float(nAmount) * float(g_nSliceLength) / 300.0f); }

int GetPlayerPowerDemand(int nPlayer)
{
    // The uses are added up before scaling. At slice length 150, ten objects using 1 each need 5,
    // whereas scaling them singly would turn each into a fraction before the integer conversion.
    int nSum = 0;
    int nSteps = 0;
    for (CGameObject* p = GetPlayerFirstObject(nPlayer); p; p = GetNextPlayerObject(p)) {
        if (++nSteps > kMaxObjects) throw "loop sentry";
        nSum += PowerUseOf(p->m_pSpec);
    }
    return ScaleBySliceLengthInt(nSum);
}

int ConsumePower(int nDemand, uint32_t dwNow, int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return nDemand;
    const int nSpec = FindPlayerSpecIndexByType(nPlayer, int32_t(TYPE_POWER_STATION));
    if (nSpec >= 0) {
        CObjectList& stations = GetPlayerObjectsOfSpec(nPlayer, nSpec);
        // Each pass takes one unit from every station that has any, which spreads the load. With a
        // demand of 5 and stores of 3 and 1, the passes give 2, 1 and 1; the fourth gives nothing,
        // ends the loop and leaves 1 unmet.
        while (nDemand > 0) {
            bool bGave = false;
            for (CGameObject* pObject : stations) {
                if (nDemand <= 0) break;
                CProcessingPlant* pStation = AsProcessingPlant(pObject);
                if (!pStation) continue;
                // The stamp is set before the store is looked at, so an empty station also waits a
                // full interval before its next power step.
                pStation->m_dwLastTime = dwNow;
                if (pStation->Remaining < 1) continue;
                pStation->RemoveFromStore(1);
                --nDemand;
                bGave = true;
            }
            if (!bGave) break;
        }
    }
    if (nDemand > 0 && nPlayer == g_nLocalPlayer)
        PostRadioEvent(kRadioLowPower, kNoObject);
    return nDemand;
}

void SetPlayerFullPower(int nPlayer, int nValue)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return;
    int nSteps = 0;
    for (CBuilding* p = g_aPlayers[nPlayer].GetFirstBuilding(); p; p = p->GetNextBuilding()) {
        if (++nSteps > kMaxObjects) throw "loop sentry";
        // CProcessingPlant::Produce reads this flag and quarters its rates while it is 0.
        p->m_bFullPower = nValue;
    }
    if (nValue == 0 && g_aPlayers[nPlayer].m_bComputer)
        TracePrint(0, "****WARNING**** %d - Compplayer %d has LOW POWER!!!!!!", g_nAISlice, nPlayer);
}

void RunPowerStep(int nPlayer, uint32_t dwNow, uint32_t* pdwStationTime)
{
    const int nDemand = GetPlayerPowerDemand(nPlayer);
    const int nLeft = ConsumePower(nDemand, dwNow, nPlayer);
    // Supply is all or nothing: a single unit unmet takes full power from all the player's
    // buildings, while a demand of 0 counts as met.
    SetPlayerFullPower(nPlayer, nLeft == 0 ? 1 : 0);
    // With no demand ConsumePower visits no station, so the calling station's time is set here as
    // well.
    if (pdwStationTime) *pdwStationTime = dwNow;
}
