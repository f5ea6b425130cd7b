// The computer players' driver, once every slice, and the worker steps of the economy.
#include "CompPlayer.h"

#include "AIOrders.h"
#include "ProductionPlanner.h"
#include "economy/Building.h"
#include "economy/WorkerOffers.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Offers.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/SpawnPlacement.h"
#include "objects/UnitRecord.h"
#include "objects/Worker.h"
#include "shell/TraceFile.h"

#include <cstring>

namespace {

// Runs every computer player once per slice and carries out the two worker steps of its economy,
// hiring and resting. UpdateComputerPlayers walks the occupied slots and UpdateComputerPlayer
// hands control to the player's CCompPlayer, whose economy upkeep in turn calls HireWorkers and
// SendTiredWorkerToRest. Both steps only read buildings, workers and offers themselves; the game
// changes through messages built here byte by byte and passed to IssueComputerOrder. The long
// walks count their steps and throw a string past kLoopSentryLimit, which the loop over the
// players catches.
constexpr uint32_t kTypeWorker = 0x80C201;
constexpr uint32_t kDestroyedBit = 0x40000000;
// Sizes in bytes of the whole message. The last field has to end exactly there: 64 + 4 = 68 for
// the purchase, 16 + 2 = 18 for the assignment, 18 + 4 = 22 for the rest order.
constexpr int kBuyUnitSize = 68;
constexpr int kAssignSize = 18;
constexpr int kSendWorkersSize = 22;
constexpr float kTiredEfficiency = 45.0f;

bool IsPlayer(int nPlayer) { return nPlayer >= 0 && nPlayer < kPlayerCount; }

// Tunnel entrances and official entry doors take no workers.
bool TakesWorkers(const CGameObject* pBuilding)
{
    return !HasType(pBuilding->Type, 0x200000u | 0x100u);
}

// The player's live workers bound for the building: on their way to it or employed by it.
int CountWorkersBoundFor(uint16_t oiBuilding, int nPlayer, int nWorkerSpec)
{
    int n = 0;
    int nSteps = 0;
    for (CGameObject* pObject : GetPlayerObjectsOfSpec(nPlayer, nWorkerSpec)) {
        if (++nSteps > kLoopSentryLimit) throw "loop sentry";
        const CWorker* pWorker = dynamic_cast<const CWorker*>(pObject);
        if (!pWorker || (pWorker->State & kDestroyedBit)) continue;
        // A worker counts once here even when both fields name the building.
        if (pWorker->GetBuildingToEnter() == oiBuilding || pWorker->m_oiEmployer == oiBuilding) ++n;
    }
    return n;
}

// The workers of the building ordered out to rest that are still inside.
int CountQueuedWorkers(const CBuilding* pBuilding)
{
    int n = 0;
    // The entries are indexes into the building's workers, so one at or past the present worker
    // count names nobody and is left out.
    for (int32_t nIndex : pBuilding->m_WorkersToSend)
        if (nIndex >= 0 && nIndex < pBuilding->GetNumWorkers()) ++n;
    return n;
}

// The number held against the hiring limit. Workers still on their way count, or each later call
// would hire again for a place already filled. One ordered out but still inside is in the first
// and the last term: 6 inside, 2 bound and 1 queued give 9.
int WorkerDemand(const CBuilding* pBuilding, int nPlayer, int nWorkerSpec)
{
    return pBuilding->GetNumWorkers() + CountWorkersBoundFor(pBuilding->m_oi, nPlayer, nWorkerSpec) +
           CountQueuedWorkers(pBuilding);
}

} // namespace

// Production buildings get two places more than the others, and both limits stop at 15: a setting
// of 10 gives 12 and 10, 14 gives 15 and 14, 20 gives 15 and 15.
void GetWorkerLimits(int nUnitWorkers, int* pnProduction, int* pnOther)
{
    *pnProduction = nUnitWorkers + 2 < 15 ? nUnitWorkers + 2 : 15;
    *pnOther = nUnitWorkers < 15 ? nUnitWorkers : 15;
}

namespace {
// Not owned. Whoever sets it must keep it alive until it is replaced or set to null.
CComputerPlayerStepWatcher* s_pStepWatcher = nullptr;
} // namespace

void SetComputerPlayerStepWatcher(CComputerPlayerStepWatcher* pWatcher) { s_pStepWatcher = pWatcher; }

void UpdateComputerPlayers()
{
    if (s_pStepWatcher) s_pStepWatcher->BeforeStep();
    const bool bTurnBased = g_GameRules.IsTurnBased();
    int nSlots = g_nHumanPlayers + g_nComputerPlayers;
    // Keeps the slot index inside g_aPlayers whatever the two counts add up to.
    if (nSlots > kPlayerCount) nSlots = kPlayerCount;
    for (int i = 0; i < nSlots; ++i) {
        // In a turn-based match a player waits for its turn, except in the slices up to number 1,
        // where everyone runs.
        if (bTurnBased && !g_GameRules.IsPlayersTurn(i) && g_nAISlice > 1) continue;
        // A walk that ran away stops this player's thinking for the slice, alike on every
        // machine: the walks and their limits are the same everywhere.
        try {
            UpdateComputerPlayer(i);
        } catch (const char* pszWhy) {
            // Orders given before the throw stand; the loop goes on with the next player and
            // AfterStep is still called. Only thrown strings are caught here.
            TracePrint(1, "%d - Computer player %d stopped thinking this slice: %s", g_nAISlice, i,
                       pszWhy ? pszWhy : "?");
        }
    }
    if (s_pStepWatcher) s_pStepWatcher->AfterStep();
}

void UpdateComputerPlayer(int nPlayer)
{
    if (!IsPlayer(nPlayer)) return;
    CPlayer& player = g_aPlayers[nPlayer];
    if (!player.m_bComputer || !player.m_pPlanner || !player.m_pCompPlayer) return;
    if (player.m_bGone || player.m_bQuit) return;
    player.m_pCompPlayer->Update();
}

// Hires at most one worker per call. The four production kinds come first, in the order of the
// array and with the higher limit; after them the whole building chain is tried with the lower
// one. A failed hire moves on to the next building.
void HireWorkers(int nPlayer)
{
    if (!IsPlayer(nPlayer)) return;
    const int nWorkerSpec = GetSpecIndexForType(int32_t(kTypeWorker), nPlayer);
    int nLimitProduction = 0, nLimitOther = 0;
    GetWorkerLimits(g_GameRules.GetUnitWorkers(), &nLimitProduction, &nLimitOther);

    static const int32_t kProductionTypes[] = {0x60102, 0x60106, 0x60103, 0x60104};
    for (int32_t nType : kProductionTypes) {
        const int nSpec = GetSpecIndexForType(nType, nPlayer);
        // The look-up gives 0 for a kind the player's table lacks: that is no list of this kind.
        const UnitSpec* pSpec = GetUnitSpec(nPlayer, nSpec);
        if (!pSpec || pSpec->nTypeCode != nType) continue;
        // A copy: a hire changes the player's lists.
        const CObjectList list = GetPlayerObjectsOfSpec(nPlayer, nSpec);
        int nSteps = 0;
        for (CGameObject* pObject : list) {
            if (++nSteps > kLoopSentryLimit) throw "loop sentry";
            if (nType == 0x60102 && (pObject->State & kDestroyedBit)) continue;
            const CBuilding* pBuilding = dynamic_cast<const CBuilding*>(pObject);
            if (!pBuilding) continue;
            if (WorkerDemand(pBuilding, nPlayer, nWorkerSpec) < nLimitProduction &&
                HireWorkerForBuilding(nWorkerSpec, nPlayer, pBuilding->m_oi) == 1)
                return;
        }
    }
    int nSteps = 0;
    for (CBuilding* pBuilding = g_aPlayers[nPlayer].GetFirstBuilding(); pBuilding;
         pBuilding = pBuilding->GetNextBuilding()) {
        if (++nSteps > kLoopSentryLimit) throw "loop sentry";
        if (!TakesWorkers(pBuilding)) continue;
        // The return straight after a hire also keeps this walk from going on along a chain the
        // hire may have changed.
        if (WorkerDemand(pBuilding, nPlayer, nWorkerSpec) < nLimitOther &&
            HireWorkerForBuilding(nWorkerSpec, nPlayer, pBuilding->m_oi) == 1)
            return;
    }
}

// Buys a worker from an offer, then assigns it to the building. Gives 1 once the bought worker is
// found, whatever becomes of the assignment, and 0 when nothing usable was bought.
int HireWorkerForBuilding(int nWorkerSpec, int nPlayer, uint16_t oiBuilding)
{
    if (!IsPlayer(nPlayer)) return 0;
    const Vec3 vBase = GetPlayerBaseCentre(nPlayer);
    const Vec3 vArrival = GetUnitEntryPoint(nPlayer, vBase);
    const int nOffer = ChooseWorkerOffer(nPlayer);
    if (nOffer < 0 || nOffer >= kMaxOffers) return 0;
    const int32_t nPrice = GetWorkerOfferPrice(nOffer);
    const OfferRecord& offer = g_OfferList.aOffers[nOffer];

    alignas(4) uint8_t abBuy[kBuyUnitSize] = {};
    CGameMessage* pBuy = reinterpret_cast<CGameMessage*>(abBuy);
    pBuy->Clear(CMD_BUY_UNIT, kBuyUnitSize);
    WriteMessageI32(abBuy, 12, nWorkerSpec);
    WriteMessageI32(abBuy, 16, nPrice);
    WriteMessageI32(abBuy, 20, nOffer);
    WriteMessageI32(abBuy, 24, -1);
    WriteMessageI32(abBuy, 28, int32_t(offer.dwId));
    // Two bytes here put the following floats at 34, 38 and so on, off the 4-byte grid, which is
    // why the fields are written by offset.
    WriteMessageU16(abBuy, 32, uint16_t(nPlayer));
    WriteMessageF32(abBuy, 34, vArrival.x);
    WriteMessageF32(abBuy, 38, vArrival.y);
    WriteMessageF32(abBuy, 42, vArrival.z);
    // The offer's 22-byte worker record, field by field in the saved order.
    WriteMessageF32(abBuy, 46, offer.fValueA);
    WriteMessageF32(abBuy, 50, offer.fValueB);
    WriteMessageI32(abBuy, 54, offer.nPercent1);
    WriteMessageI32(abBuy, 58, offer.nPercent2);
    WriteMessageU16(abBuy, 62, offer.wObject);
    WriteMessageI32(abBuy, 64, offer.nPercent3);

    // The handler reports nothing: the new worker takes the player's next free id.
    const uint16_t oiWorker = PeekNextObjectId(nPlayer);
    if (oiWorker == kNoObject || GetGameObject(oiWorker)) return 0;
    if (!IssueComputerOrder(pBuy)) return 0;
    // Relies on the purchase having been carried out when IssueComputerOrder returns. Owner and
    // type are checked so that nothing but a worker of this player is assigned.
    const CGameObject* pWorker = GetGameObject(oiWorker);
    if (!pWorker || pWorker->m_wPlayer != nPlayer || !HasType(pWorker->Type, kTypeWorker)) return 0;

    alignas(4) uint8_t abAssign[kAssignSize] = {};
    CGameMessage* pAssign = reinterpret_cast<CGameMessage*>(abAssign);
    pAssign->Clear(CMD_ASSIGN_TO_BUILDING, kAssignSize);
    WriteMessageU16(abAssign, 12, oiBuilding);
    WriteMessageU16(abAssign, 14, 1);
    WriteMessageU16(abAssign, 16, oiWorker);
    IssueComputerOrder(pAssign);
    return 1;
}

// Takes the first worker below the efficiency limit in the first building with more than four
// workers, not the most tired one of all. One order per call at most.
void SendTiredWorkerToRest(int nPlayer)
{
    if (!IsPlayer(nPlayer)) return;
    uint16_t oiChosen = kNoObject;
    int nChosen = -1;
    int nSteps = 0;
    for (CBuilding* pBuilding = g_aPlayers[nPlayer].GetFirstBuilding(); pBuilding && nChosen < 0;
         pBuilding = pBuilding->GetNextBuilding()) {
        if (++nSteps > kLoopSentryLimit) throw "loop sentry";
        if (!TakesWorkers(pBuilding) || pBuilding->GetNumWorkers() <= 4) continue;
        for (int i = 0; i < pBuilding->GetNumWorkers(); ++i) {
            if (pBuilding->m_Workers[size_t(i)].m_fCurrentWorkEfficiency < kTiredEfficiency) {
                oiChosen = pBuilding->m_oi;
                nChosen = i;
                break;
            }
        }
    }
    if (nChosen < 0) return;
    const CBuilding* pBuilding = dynamic_cast<const CBuilding*>(GetGameObject(oiChosen));
    // While that building still has workers waiting to leave, nothing is sent, and no other
    // building is tried in this call.
    if (!pBuilding || !pBuilding->m_WorkersToSend.empty()) return;

    alignas(4) uint8_t ab[kSendWorkersSize] = {};
    CGameMessage* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Clear(CMD_SEND_WORKERS, kSendWorkersSize);
    WriteMessageU16(ab, 12, oiChosen);
    WriteMessageI32(ab, 14, 1);
    // The worker is named by its index in the building, not by an object id.
    WriteMessageI32(ab, 18, nChosen);
    IssueComputerOrder(pMessage);
}
