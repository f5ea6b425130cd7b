#include "MatchRun.h"
#include "interface/SaveReplayDialog.h"

#include "ai/BasePlan.h"
#include "ai/CompPlayer.h"

#include "GameFolder.h"
#include "MatchReport.h"
#include "SliceLog.h"

#include "gui/MenuScreen.h"
#include "input/MouseEngine.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "landscape/GroundHeight.h"
#include "landscape/LandscapeScene.h"
#include "landscape/TerrainCamera.h"
#include "match/ComponentData.h"
#include "match/Eliminations.h"
#include "match/GameOver.h"
#include "net/HostChange.h"
#include "net/Resync.h"
#include "interface/ResourceWindow.h"
#include "match/GameMessage.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/LevelLoad.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/ObservedChecksums.h"
#include "match/Player.h"
#include "campaign/Career.h"
#include "match/Replay.h"
#include "match/SavedGame.h"
#include "match/Slices.h"
#include "movement/GridCell.h"
#include "movement/ObjectGrid.h"
#include "net/GameTransport.h"
#include "net/LockStep.h"
#include "net/NetDPlay.h"
#include "net/NetSeams.h"
#include "net/Sessions.h"
#include "economy/Extractor.h"
#include "economy/Resources.h"
#include "objects/Armed.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "objects/Weapon.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/LoopDriver.h"
#include "shell/TraceFile.h"
#include "setup/FavouriteDesigns.h"

#include "ShellServices.h"
#include "StatsOverlay.h"
#include "directx.h"
#include "win/backend.h"
#include "win/platform.h"
#include "win/windows.h"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

// ---- One run ----------------------------------------------------------------------------

struct Run {
    const MatchFile* pMatch = nullptr;
    const RunnerOptions* pOptions = nullptr;
    FILE* pOut = nullptr;
    RunResult* pResult = nullptr;
    uint32_t dwEnd = 0;
    bool bPlayback = false;          // a replay plays instead of the script
    size_t nNextScript = 0;
    int32_t nScriptSlice = -1;       // the slice whose script commands were sent
    int32_t nRecordedSlices = 0;     // slices run and recorded so far
    bool bDecided = false;
    BOOL bDone = FALSE;
    // The screenshot of a slice waits for the frame drawn after it, with the camera placed.
    std::string strPendingShot;
    bool bShotFrameDrawn = false;
    int32_t nLastShotSlice = -1;
    bool bDrawAll = false;           // frames drawn for RunnerOptions::afterSlice
    // The window shots (--window-shots): the one whose frame is being drawn, and those taken.
    std::string strWindowShot;
    bool bCountdownShot = false;
    bool bResyncShot = false;
    // The loopback transport of a match with more than one human.
    bool bNetwork = false;
    // One machine of a network match over the session (--net-host, --net-join): this seat.
    bool bSession = false;
    int nSeat = 0;
    int32_t nFirstNetId = 0;
    std::deque<std::vector<uint8_t>> transport;   // messages for the next slices, stamped
    CommandBundle frame;
    CMatchReport* pReport = nullptr; // the match report, when asked for
    bool bDiverged = false;          // --diverge has changed its object
    // The loopback's machines of the other seats: the objects each holds otherwise than the
    // game host (the script's "drift"), and the session messages the host sent them.
    std::map<int, std::vector<uint16_t>> drifts;
    std::deque<std::vector<uint8_t>> toGuests;
    int32_t nHostChanges = 0;        // new game hosts after a departure, each from slice 0
};
Run* s_pRun = nullptr;

// The runner has no one to ask: a computer player's surrender offer gets the answer of the
// options (6 yes, 7 no), traced.
class CRunnerSurrenderAnswer : public CSurrenderAnswerer {
public:
    int AnswerSurrender(const char* pszQuestion) override
    {
        const int nAnswer = bAccept ? 6 : 7;
        TracePrint(1, "%d - Surrender offered: \"%s\", answered %s", g_nAISlice, pszQuestion ? pszQuestion : "",
                   nAnswer == 6 ? "yes" : "no");
        return nAnswer;
    }
    bool bAccept = false;
};
CRunnerSurrenderAnswer s_SurrenderAnswer;

int32_t NetIdOfSeat(int nSeat) { return s_pRun->nFirstNetId + nSeat; }

// Empties the magazines of an armed object and its armed children.
void EmptyRounds(CArmed* pArmed, int nDepth = 0)
{
    if (!pArmed || nDepth > 16) return;
    for (int i = 0; i < int(pArmed->m_nWeapons) && i < kMaxArmedWeapons; ++i)
        if (CWeapon* w = pArmed->m_apWeapons[i]; w && w->m_nMaxRounds != kUnlimitedRounds) w->m_nRounds = 0;
    for (CArmed* c = pArmed->GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c)) EmptyRounds(c, nDepth + 1);
}

// The stocks the seat's match file gives a placed building of its kind: its truck carries
// them as a packed building's truck carries its stocks, so the building rises with them and
// with its kind's birth stocks for the rest. False, with the reason and nothing given, when the
// unit is no truck of a building that stores each of them.
bool GivePlacedStocks(CGameObject* pObject, int nKind, const std::vector<PlacedStock>& stocks, std::string* pWhy)
{
    std::vector<const PlacedStock*> given;
    for (const PlacedStock& stock : stocks)
        if (stock.nKind == nKind) given.push_back(&stock);
    if (given.empty()) return true;
    ConstructionTruck* pTruck = dynamic_cast<ConstructionTruck*>(pObject);
    const UnitSpec* pBuilding = pTruck ? pTruck->m_pBuildingSpec : nullptr;
    if (!pBuilding || (uint32_t(pBuilding->nTypeCode) & kTypeResourceBuilding) != kTypeResourceBuilding)
        return (*pWhy = "it is not a building that keeps resources", false);
    const int nResource = GetBuildingResource(pBuilding);
    for (const PlacedStock* pStock : given) {
        if (CarriesPackedStock(uint32_t(pBuilding->nTypeCode), nResource, pStock->nResource)) continue;
        for (const ReportResource& r : g_aReportResources)
            if (r.nCode == pStock->nResource) *pWhy = std::string("its building keeps no ") + r.pszName + " through a packing";
        return false;
    }
    for (int k = 0; k < kResourceCodes; ++k) pTruck->m_alInitial[k] = pBuilding->anTables[SPEC_INITIAL][k];
    for (const PlacedStock* pStock : given) pTruck->m_alInitial[pStock->nResource] = pStock->nAmount;
    pTruck->m_bBeenPacked = 1;
    return true;
}

// A unit the match file places: born as the game births a unit, carrying the rounds of its
// kind (a unit without turrets takes them from its birth, as one from a factory does; turrets
// come filled), or empty when the file asks so, and a building the stocks the file gives its
// kind. False when it could not be born.
bool PlaceUnit(const PlacedUnit& u, int nSeat, const std::vector<PlacedStock>& stocks)
{
    const uint16_t oi = GetNextObjectId(nSeat);
    if (oi == kNoObject || nSeat < 0 || nSeat >= kMaxPlayers) return false;
    ObjectBirthMessage msg = MakeBirthMessage(oi, nSeat, u.nKind, Vec3(u.x, 0.0f, u.z), 0.0f);
    if (u.nKind >= 0 && u.nKind < int(g_anUnitSpecCount[nSeat]) && u.nKind < kMaxUnitSpecs) {
        const UnitSpec& spec = g_aUnitSpecs[nSeat][u.nKind];
        // A later mount's weapons replace an earlier one's: the last mount's rounds are the unit's.
        if (spec.nDesignKind != 5 && spec.nMountCount > 0)
            msg.nExtra = std::max<int32_t>(0, spec.anAmmunition[std::min<int>(spec.nMountCount, int(std::size(spec.anAmmunition))) - 1]);
    }
    CGameObject* pObject = BirthObject(&msg);
    if (!pObject) return false;
    if (u.bEmpty) EmptyRounds(AsArmed(pObject));
    if (std::string why; !GivePlacedStocks(pObject, u.nKind, stocks, &why))
        std::fprintf(stderr, "matchrun: player %d: Stock: kind %d at (%g, %g) is given no stock: %s\n", nSeat,
                     int(u.nKind), double(u.x), double(u.z), why.c_str());
    return true;
}

// The program's display and level load, then the units the match file places for its seats:
// the same on every machine and in both runs of --twice, as a level's own units are.
class CRunnerMatchStart : public CMatchStartStandIn {
public:
    bool InitMainGameMode() override { return SetUpGameDisplay(); }
    bool LoadLevel(const StartGameMessage* pMessage) override
    {
        if (!::LoadLevel(pMessage)) return false;
        // Nobody moves the pointer of a run: it rests in the middle of the view, where it
        // does not scroll the camera as it would on the screen's edge.
        // The game draws its own pointer, which follows the mouse's moves, not the system
        // pointer's place: it is put there too, so that the pictures show it where it rests.
        POINT centre = {g_nScreenWidth / 2, g_nScreenHeight / 2};
        g_MouseEngine.SetPosition(centre.x, centre.y);
        if (ClientToScreen(g_hwndMain, &centre)) SetCursorPos(centre.x, centre.y);
        // A restored match brings its units with it.
        if (pMessage->setup.m_bSavedGame) return true;
        const MatchFile& m = *s_pRun->pMatch;
        // A match the program started from its menus sent its favourite designs as its script
        // holds them: the runner's own favourites stay out of it.
        if (m.bFromSetupFile) {
            FreeFavouriteDesigns();
            g_nFavouritesPending = 0;
        }
        for (int nSeat = 0; nSeat < m.nHumans + m.nComputers && nSeat < kSetupSlots; ++nSeat)
            for (const PlacedUnit& u : m.aSeats[nSeat].units) {
                if (!PlaceUnit(u, nSeat, m.aSeats[nSeat].stocks))
                    std::fprintf(stderr, "matchrun: player %d: unit of kind %d at (%g, %g) could not be placed\n",
                                 nSeat, int(u.nKind), double(u.x), double(u.z));
            }
        return true;
    }
};
CRunnerMatchStart s_MatchStart;

// ---- Loopback transport: every seat's machine is this one ----

void Deliver(const CGameMessage* pMessage, int32_t nSender)
{
    if (!pMessage || pMessage->nSize < int32_t(kGameMessageHeaderSize)) return;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pMessage);
    std::vector<uint8_t> copy(p, p + pMessage->nSize);
    WriteMessageI32(copy.data(), 8, nSender);
    s_pRun->transport.push_back(std::move(copy));
}

class CLoopbackNetwork : public CNetworkStandIn {
public:
    // What this machine's player sends goes out stamped with his id: a command to the game
    // host (this machine), which bundles it into the next slice; a session message to the
    // machines of the other seats.
    void Send(const CGameMessage* pMessage, int32_t) override
    {
        if (!pMessage || pMessage->nSize < int32_t(kGameMessageHeaderSize)) return;
        if (IsGameCommandType(pMessage->nType)) return Deliver(pMessage, g_dpidLocalPlayer);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(pMessage);
        std::vector<uint8_t> copy(p, p + pMessage->nSize);
        WriteMessageI32(copy.data(), 8, g_dpidLocalPlayer);
        s_pRun->toGuests.push_back(std::move(copy));
    }
    // The host releases every slice at once, with the commands that have arrived for it.
    int32_t ConfirmedSlice() override { return g_nAISlice; }
    const uint8_t* ReceivedFrameBundle(size_t* pcbBundle) override;
    int PlayerFromNetId(int32_t nId) override
    {
        const int64_t n = int64_t(nId) - s_pRun->nFirstNetId;
        return n >= 0 && n < s_pRun->pMatch->nHumans ? int(n) : -1;
    }
    bool RunNetworkStart(StartGameMessage* pMessage) override
    {
        for (int i = 0; i < 8; ++i) pMessage->adpidPlayers[i] = i < s_pRun->pMatch->nHumans ? NetIdOfSeat(i) : 0;
        pMessage->dpidHost = NetIdOfSeat(0);
        OnStartGame(pMessage);
        return true;
    }
    // The election names this machine the game host, which announces the slice length and
    // its review interval in the first slice (45), as the game host does.
    void ElectHost() override
    {
        g_bIsHost = 1;
        const int32_t an[5] = {CMD_SET_SLICE_LENGTH, 20, g_dpidLocalPlayer, EstimateSliceLength(), g_nSliceReviewInterval};
        SendGameMessage(reinterpret_cast<const CGameMessage*>(an));
        g_bMatchRunning = 1;
    }
};
CLoopbackNetwork s_Loopback;

// ---- The other seats' machines on the loopback ----
//
// They run the world of this machine, the game host's, slice by slice, and answer what the
// host asks of them as a guest's lock step would; a seat that the script lets drift holds its
// objects with half their hit points until a resynchronisation gives them back.

// The checksum of an object on a machine where it has half its hit points.
uint32_t DriftedChecksum(CGameObject* p)
{
    const uint32_t dwHitPoints = p->m_dwCurrentHitPoints;
    p->m_dwCurrentHitPoints = dwHitPoints / 2;
    const uint32_t dwChecksum = ObservedChecksum(p);
    p->m_dwCurrentHitPoints = dwHitPoints;
    return dwChecksum;
}

bool IsGuestInGame(int nSeat)
{
    return nSeat > 0 && nSeat < s_pRun->pMatch->nHumans && !IsResyncPlayerGone(nSeat);
}

// The object checksum table of the slice that took them, as the seat's machine has it.
ObjectChecksumList GuestChecksums(int nSeat)
{
    ObjectChecksumList table = g_ObjectChecksums;
    const auto it = s_pRun->drifts.find(nSeat);
    if (it == s_pRun->drifts.end()) return table;
    for (ObjectChecksum& e : table.entries)
        if (std::find(it->second.begin(), it->second.end(), e.nObject) != it->second.end())
            if (CGameObject* p = g_apObjects[e.nObject]) e.nChecksum = int32_t(DriftedChecksum(p));
    return table;
}

// A guest's message to the game host, through the checked reader and the sender rules as it
// would arrive over the session.
void GuestSendsToHost(int nSeat, std::vector<uint8_t> message)
{
    const int32_t dpid = NetIdOfSeat(nSeat);
    WriteMessageI32(message.data(), 8, dpid);
    std::string why;
    if (!CheckReceivedMessage(message.data(), message.size(), DPID(dpid), &why) ||
        !IsFromRightSender(message.data(), message.size(), DPID(dpid), true, &why)) {
        std::fprintf(stderr, "matchrun: the message %d of seat %d's machine was refused: %s\n",
                     ReadMessageI32(message.data(), 0), nSeat, why.c_str());
        return;
    }
    DoResyncMessage(reinterpret_cast<const CGameMessage*>(message.data()));
}

// The guests' answers to the session messages the host has sent: its checksum request (59)
// with their object checksum tables (60), its resynchronisation data (57), which gives the
// objects it carries back to them, with their report (58). The others ask nothing of them.
void GuestsAnswer()
{
    Run& r = *s_pRun;
    while (!r.toGuests.empty()) {
        const std::vector<uint8_t> message = std::move(r.toGuests.front());
        r.toGuests.pop_front();
        const int32_t nType = ReadMessageI32(message.data(), 0);
        for (int nSeat = 1; nSeat < r.pMatch->nHumans; ++nSeat) {
            if (!IsGuestInGame(nSeat)) continue;
            if (nType == CMD_CHECKSUM_REQUEST) {
                const ObjectChecksumList own = g_ObjectChecksums;
                g_ObjectChecksums = GuestChecksums(nSeat);
                std::vector<uint8_t> table = BuildObjectChecksums();
                g_ObjectChecksums = own;
                GuestSendsToHost(nSeat, std::move(table));
            } else if (nType == CMD_RESYNC_DATA) {
                if (nSeat == 1) {
                    std::fprintf(stderr,
                                 "matchrun: resynchronisation %d before slice %d: the game host resends %zu objects and "
                                 "deletes %zu\n",
                                 int(g_nResyncCount), int(g_nAISlice), g_ResyncResendList.size(),
                                 g_ResyncDeleteList.size());
                }
                if (auto it = r.drifts.find(nSeat); it != r.drifts.end()) {
                    std::vector<uint16_t>& objects = it->second;
                    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                                 [](uint16_t oi) {
                                                     return std::find(g_ResyncResendList.begin(),
                                                                      g_ResyncResendList.end(),
                                                                      oi) != g_ResyncResendList.end();
                                                 }),
                                  objects.end());
                    if (objects.empty()) r.drifts.erase(it);
                }
                std::vector<uint8_t> report(size_t(kResyncOkSize), 0);
                reinterpret_cast<CGameMessage*>(report.data())->Init(CMD_RESYNC_OK, kResyncOkSize);
                WriteMessageI32(report.data(), 12, nSeat);
                GuestSendsToHost(nSeat, std::move(report));
            }
        }
    }
}

// The game host after a slice: the guests' reports of a slice that took object checksums are
// compared with its own, and a difference is repaired before the next slice, as the host's lock
// step holds the release meanwhile.
void HostChecksLoopbackSlice()
{
    Run& r = *s_pRun;
    if (!r.bNetwork || g_bPlayingReplay || !ChecksumsTaken()) return;
    const uint32_t dwOwn = GetFrameChecksum();
    for (int nSeat = 1; nSeat < r.pMatch->nHumans; ++nSeat) {
        if (!IsGuestInGame(nSeat) || !r.drifts.count(nSeat)) continue;
        // The frame checksum is the sum of the object checksums.
        uint32_t dwReported = dwOwn;
        const ObjectChecksumList guest = GuestChecksums(nSeat);
        for (size_t i = 0; i < guest.entries.size() && i < g_ObjectChecksums.entries.size(); ++i)
            dwReported += uint32_t(guest.entries[i].nChecksum) - uint32_t(g_ObjectChecksums.entries[i].nChecksum);
        if (dwReported == dwOwn) continue;
        std::fprintf(stderr, "matchrun: seat %d's machine reports checksum %08x for slice %d, the game host has %08x\n",
                     nSeat, unsigned(dwReported), int(g_nAISlice - 1), unsigned(dwOwn));
        OnChecksumMismatch(nSeat, dwReported, dwOwn);
    }
    for (int nPass = 0; nPass < 4 && (g_bResyncing || !r.toGuests.empty()); ++nPass) {
        GuestsAnswer();
        HostResyncStep();
    }
    GuestsAnswer();
    // The next release takes the picture down.
    if (!g_bResyncing) ShowResyncPicture(false);
}

const uint8_t* CLoopbackNetwork::ReceivedFrameBundle(size_t* pcbBundle)
{
    CommandBundle& b = s_pRun->frame;
    b.Reset(CMD_SLICE_BUNDLE);
    auto& queue = s_pRun->transport;
    while (!queue.empty() && size_t(b.header.nSize) - kBundleHeaderSize + queue.front().size() <= kNetworkBundleCapacity) {
        std::memcpy(b.abMessages + (size_t(b.header.nSize) - kBundleHeaderSize), queue.front().data(), queue.front().size());
        b.header.nSize += int32_t(queue.front().size());
        b.nCount = uint16_t(b.nCount + 1);
        b.nTotal = uint16_t(b.nTotal + queue.front().size());
        queue.pop_front();
    }
    b.nWritePos = b.header.nSize;
    b.nSlice = g_nAISlice;
    *pcbBundle = size_t(b.header.nSize);
    return reinterpret_cast<const uint8_t*>(&b);
}

// ---- Slices ----

void SendScriptCommands()
{
    Run& r = *s_pRun;
    const int32_t nSlice = g_nAISlice;
    if (r.bPlayback || nSlice == r.nScriptSlice) return;
    r.nScriptSlice = nSlice;
    const std::vector<ScriptCommand>& script = r.pMatch->script;
    // Commands of slices that have gone by (none in a run that starts at slice 0) are late.
    while (r.nNextScript < script.size() && script[r.nNextScript].nSlice <= nSlice) {
        const ScriptCommand& c = script[r.nNextScript++];
        std::vector<uint8_t> m = c.message;
        if (c.nTypeOffset >= 0) {
            const CGameObject* pObject = GetGameObject(ReadMessageU16(m.data(), size_t(c.nTypeOfIdOffset)));
            WriteMessageI32(m.data(), size_t(c.nTypeOffset), pObject ? int32_t(pObject->Type) : 0);
        }
        if (c.bDrift) {
            // Over the session the seat's own machine changes the object; on the loopback its
            // machine holds it so from now on.
            if (r.bSession && c.nSeat == r.nSeat) {
                if (CGameObject* pObject = g_apObjects[c.nDriftObject]) pObject->ScaleHitPoints(0.5f);
                std::fprintf(stderr, "matchrun: object %u changed on this machine before slice %d\n",
                             unsigned(c.nDriftObject), nSlice);
            } else if (r.bNetwork) {
                std::fprintf(stderr, "matchrun: seat %d's machine holds object %u with half its hit points from slice %d on\n",
                             c.nSeat, unsigned(c.nDriftObject), nSlice);
                std::vector<uint16_t>& objects = r.drifts[c.nSeat];
                if (std::find(objects.begin(), objects.end(), c.nDriftObject) == objects.end())
                    objects.push_back(c.nDriftObject);
            }
            continue;
        }
        const CGameMessage* pMessage = reinterpret_cast<const CGameMessage*>(m.data());
        // Over the session each seat's commands leave its own machine.
        if (r.bSession) {
            if (c.nSeat == r.nSeat) SendGameMessage(pMessage);
            continue;
        }
        if (r.bNetwork && c.nSeat != 0) Deliver(pMessage, NetIdOfSeat(c.nSeat));
        else SendGameMessage(pMessage);
    }
}

// The observer: an object's state after a slice, its checksum computed as the slice computes
// it; nothing of the object changes.
ObjectState StateOf(CGameObject* p)
{
    ObjectState o;
    o.dwChecksum = ObservedChecksum(p);
    o.nObject = p->m_oi;
    o.nPlayer = p->m_wPlayer;
    o.dwType = p->Type;
    o.dwState = p->State;
    o.dwHitPoints = p->m_dwCurrentHitPoints;
    o.nContainedBy = p->m_oiContainedBy;
    o.dwSeenBy = p->m_dwSeenBy;
    o.dwLastSeen = p->m_dwLastSeen;
    o.dwTimeLastAI = p->Time_Last_AI;
    o.nNextAiToStep = p->m_nNextAiToStep;
    o.afPosition[0] = p->vWorldPos.x;
    o.afPosition[1] = p->vWorldPos.y;
    o.afPosition[2] = p->vWorldPos.z;
    o.fHeading = p->eWorldRot.y;
    return o;
}

// The saved game after the slice the options name, once the world is between that slice
// and the next (also right after a restored match that begins there).
void SaveIfAsked(int32_t nSlice)
{
    Run& r = *s_pRun;
    const std::vector<int32_t>& at = r.pOptions->saveAtSlices;
    if (std::find(at.begin(), at.end(), nSlice) == at.end() || g_nAISlice != nSlice + 1) return;
    const std::string path = SavedGamePathFor(r.pOptions->strMatchFile, nSlice);
    std::string why;
    if (!WriteSavedGameFile(path, &why)) {
        r.pResult->strError = "the saved game could not be written: " + why;
        r.pResult->nStatus = kRunnerBadInput;
        r.bDone = TRUE;
    } else if (r.pOut) {
        std::fprintf(r.pOut, "saved game after slice %d: %s\n", nSlice, path.c_str());
    }
}

// Per player with a base plan: " player:checksum entries" of its saved record and of the
// object grid's cells that the plans reserve.
std::string PlanChecksums()
{
    std::string text;
    for (int p = 0; p < kPlayerCount; ++p) {
        const CBasePlan* pPlan = GetPlayerBasePlan(p);
        if (!pPlan) continue;
        std::vector<uint8_t> bytes;
        pPlan->Write(bytes);
        uint32_t dwSum = 2166136261u;
        for (uint8_t b : bytes) dwSum = (dwSum ^ b) * 16777619u;
        char sz[48];
        std::snprintf(sz, sizeof sz, " %d:%08x %d", p, dwSum, int(pPlan->m_nEntries));
        text += sz;
    }
    if (g_pObjectGrid && g_pObjectGrid->pCells) {
        uint32_t dwSum = kSliceChecksumStart;
        const int n = g_pObjectGrid->nCells;
        for (int i = 0; i < n * n; ++i)
            dwSum = (dwSum ^ uint32_t((g_pObjectGrid->pCells[i].dwFlags & CELL_RESERVED) ? i : -1)) * 16777619u;
        char sz[32];
        std::snprintf(sz, sizeof sz, " reserved:%08x", dwSum);
        text += sz;
    }
    return text;
}

// ---- The runner's pictures ----
//
// The runner's camera rule (a test tool's: it moves the camera as a player's camera move
// would, never the world), applied for each screenshot. A match with a human seat has the
// camera over the local seat's start. A spectator's camera goes over the action: the midpoint
// of the nearest two combat units of players that are not allies, else the centre of the
// combat units, else the centre of the players' objects.

// A combat unit: a living armed unit that moves (not a worker, whose kind carries the armed
// bit), of a player, not inside another object.
bool IsCombatUnit(const CGameObject* p)
{
    return HasType(p->Type, TYPE_MOVING | TYPE_ARMED) && !HasType(p->Type, TYPE_UNCOUNTED) &&
           !HasType(p->Type, TYPE_LANDMINE) && !HasType(p->Type, TYPE_WORKER) &&
           !(p->State & (STATE_ONE_SHOT | STATE_DESTROYED)) &&
           p->m_wPlayer < kPlayerCount && p->m_oiContainedBy == kNoObject;
}

bool FindActionFocus(Vec3* pFocus)
{
    std::vector<const CGameObject*> units;
    Vec3 vAll;
    int nAll = 0;
    int nSteps = 0;
    for (const CGameObject* p = GetFirstGameObject(); p && nSteps < kMaxObjects; p = p->m_pNextObject, ++nSteps) {
        if (IsCombatUnit(p)) units.push_back(p);
        if (p->m_wPlayer < kPlayerCount && !(p->State & (STATE_ONE_SHOT | STATE_DESTROYED)) &&
            p->m_oiContainedBy == kNoObject) {
            vAll = vAll + p->vWorldPos;
            ++nAll;
        }
    }
    float fNearest = -1.0f;
    for (size_t i = 0; i < units.size(); ++i)
        for (size_t k = i + 1; k < units.size(); ++k) {
            const CGameObject* a = units[i];
            const CGameObject* b = units[k];
            if (a->m_wPlayer == b->m_wPlayer || ArePlayersAllied(a->m_wPlayer, b->m_wPlayer)) continue;
            const float dx = a->vWorldPos.x - b->vWorldPos.x;
            const float dz = a->vWorldPos.z - b->vWorldPos.z;
            const float d = dx * dx + dz * dz;
            if (fNearest >= 0.0f && d >= fNearest) continue;
            fNearest = d;
            *pFocus = (a->vWorldPos + b->vWorldPos) * 0.5f;
        }
    if (fNearest >= 0.0f) return true;
    if (!units.empty()) {
        Vec3 v;
        for (const CGameObject* p : units) v = v + p->vWorldPos;
        *pFocus = v / float(units.size());
        return true;
    }
    if (nAll == 0) return false;
    *pFocus = vAll / float(nAll);
    return true;
}

// The camera over a ground point, at the height and pitch the match starts with (the game
// camera's start placement), looking the way (dx, dz) at it from kCameraBack behind; the camera
// keeps within the field.
constexpr float kCameraBack = 310.0f;   // as far back as the start's height and pitch stand

void PlaceCamera(const Vec3& vFocus, float dx, float dz)
{
    StartGameCamera(vFocus);
    const float fLength = std::hypot(dx, dz);
    if (fLength < 1.0f) return;   // no way given: the start placement
    _Terrain_Camera* pCamera = g_CameraController->Camera();
    Placement p;
    pCamera->Get_Position(&p.position);
    p.position.x = vFocus.x - dx / fLength * kCameraBack;
    p.position.z = vFocus.z - dz / fLength * kCameraBack;
    pCamera->Set_Position(p.position);
    pCamera->Get_Position(&p.position);
    pCamera->Turn_Towards(Vec3(vFocus.x, GetGroundHeight(vFocus.x, vFocus.z), vFocus.z));
    pCamera->Get_Rotation(&p.rotation);
    pCamera->Set_Rotation(p.rotation);
    pCamera->Jump_To(p);
}

// A human seat's camera stands over the local player's start and looks towards the middle of
// the field; a spectator's stands on the side of the middle and looks out over the action, so
// that on a small field it never stands beyond the edge.
void PlaceCameraForShot()
{
    float fMinX = 0.0f, fMaxX = 0.0f, fMinZ = 0.0f, fMaxZ = 0.0f, fTop = 0.0f;
    if (!g_pSceneRoot || !GetLandscapeBounds(&fMinX, &fMaxX, &fMinZ, &fMaxZ, &fTop)) return;
    const float fCentreX = (fMinX + fMaxX) * 0.5f, fCentreZ = (fMinZ + fMaxZ) * 0.5f;
    if (!s_pRun->pMatch->bSpectator) {
        // The camera stands over the start and looks at the ground kCameraBack towards the middle.
        const Vec3 vStart = g_aPlayers[std::min<int>(g_nLocalPlayer, kPlayerCount - 1)].m_vStartPosition;
        const float dx = fCentreX - vStart.x, dz = fCentreZ - vStart.z;
        const float fLength = std::max(1.0f, std::hypot(dx, dz));
        const float fAhead = std::min(kCameraBack, fLength);
        PlaceCamera(Vec3(vStart.x + dx / fLength * fAhead, 0.0f, vStart.z + dz / fLength * fAhead), dx, dz);
        return;
    }
    Vec3 vFocus;
    if (FindActionFocus(&vFocus)) PlaceCamera(vFocus, vFocus.x - fCentreX, vFocus.z - fCentreZ);
}

void SaveScreenshot(const std::string& path)
{
    if (!BackendSaveScreenshot(path.c_str()))
        std::fprintf(stderr, "matchrun: the screenshot %s could not be written\n", path.c_str());
}

// The screenshot waiting for its frame, once the frame has been drawn (or at the run's end).
void TakePendingShot(bool bAtEnd)
{
    Run& r = *s_pRun;
    if (r.strPendingShot.empty() || !(r.bShotFrameDrawn || bAtEnd)) return;
    SaveScreenshot(r.strPendingShot);
    r.strPendingShot.clear();
    r.bShotFrameDrawn = false;
}

// The window shot whose frame has been drawn since: the last picture shows it.
void TakeWindowShot()
{
    Run& r = *s_pRun;
    if (r.strWindowShot.empty()) return;
    SaveScreenshot(r.strWindowShot);
    r.strWindowShot.clear();
}

// Whether the frame about to be drawn is a window shot's: the first with the countdown box up,
// the first with the resynchronisation picture up. Its picture is kept before the next frame.
bool IsWindowShotFrame()
{
    Run& r = *s_pRun;
    TakeWindowShot();
    if (r.pOptions->strWindowShotFolder.empty()) return false;
    const char* pszName = nullptr;
    const CDDWindow* pWindow = nullptr;
    if (GetCountdownBox() && !r.bCountdownShot) {
        r.bCountdownShot = true;
        pszName = "countdown.png";
        pWindow = GetCountdownBox();
    } else if (g_pResyncPicture && !r.bResyncShot) {
        r.bResyncShot = true;
        pszName = "resync.png";
        pWindow = g_pResyncPicture;
    }
    if (!pszName) return false;
    // Where the window is and what it says, for whoever looks at the picture.
    const RECT rc = pWindow->GetScreenRect();
    char szText[128] = {};
    pWindow->GetText(szText, int(sizeof szText));
    std::fprintf(stderr, "matchrun: window shot %s: the window at %ld %ld %ld %ld says \"%s\"\n", pszName,
                 long(rc.left), long(rc.top), long(rc.right), long(rc.bottom), szText);
    r.strWindowShot = r.pOptions->strWindowShotFolder + "/" + pszName;
    return true;
}

// The slice's screenshot: the camera is placed now, the picture taken after the next frame.
void QueueShot(int32_t nSlice)
{
    Run& r = *s_pRun;
    if (r.pOptions->nScreenshotEvery <= 0 || nSlice == r.nLastShotSlice) return;
    if (!r.strPendingShot.empty()) TakePendingShot(true);
    char szName[64];
    std::snprintf(szName, sizeof szName, "/slice%05d.png", nSlice);
    r.strPendingShot = r.pOptions->strScreenshotFolder + szName;
    r.bShotFrameDrawn = false;
    r.nLastShotSlice = nSlice;
    PlaceCameraForShot();
}

void RecordSlice()
{
    Run& r = *s_pRun;
    SliceRecord rec;
    rec.nSlice = g_nAISlice - 1;
    rec.dwGameTime = g_dwGameTime;
    uint32_t dwSum = kSliceChecksumStart;
    int nSteps = 0;
    for (CGameObject* p = GetFirstGameObject(); p && nSteps < kMaxObjects; p = p->m_pNextObject, ++nSteps) {
        rec.objects.push_back(StateOf(p));
        for (uint32_t w : {uint32_t(p->m_oi), rec.objects.back().dwChecksum}) dwSum = FoldSliceChecksum(dwSum, w);
    }
    rec.dwChecksum = dwSum;
    if (r.pOut) {
        std::fprintf(r.pOut, "slice %d time %u checksum %08x objects %zu\n", rec.nSlice, rec.dwGameTime,
                     rec.dwChecksum, rec.objects.size());
        if (r.pOptions->bObjectChecksums)
            for (const ObjectState& o : rec.objects)
                std::fprintf(r.pOut, "  %s\n", FormatObjectState(o).c_str());
        if (r.pOptions->bPlanChecksums) std::fprintf(r.pOut, "  plans%s\n", PlanChecksums().c_str());
        // A machine of a network match plays on the real clock: its slice lines leave as it plays
        // them, for whoever watches the machines keep pace.
        if (r.bSession) std::fflush(r.pOut);
    }
    const int nEvery = r.pOptions->nScreenshotEvery;
    if (nEvery > 0 && rec.nSlice % nEvery == 0) QueueShot(rec.nSlice);
    // The rules' decision, then the game over that ends the match.
    if (!r.bDecided && g_GameRules.IsGameDecided()) {
        r.bDecided = true;
        r.pResult->nDecidedSlice = rec.nSlice;
        if (r.pOut) std::fprintf(r.pOut, "decided at slice %d time %u\n", rec.nSlice, rec.dwGameTime);
    }
    if (r.pReport) r.pReport->AfterSlice(rec.nSlice, rec.dwGameTime);
    const int32_t nSlice = rec.nSlice;
    r.pResult->slices.push_back(std::move(rec));
    ++r.nRecordedSlices;
    SaveIfAsked(nSlice);
    // The test tool's difference: this machine's world alone changes, as a fault would change it.
    if (nSlice == r.pOptions->nDivergeSlice && !r.bDiverged) {
        r.bDiverged = true;
        if (CGameObject* pObject = g_apObjects[r.pOptions->nDivergeObject]) pObject->ScaleHitPoints(0.5f);
        std::fprintf(stderr, "matchrun: object %u changed on this machine after slice %d\n",
                     unsigned(r.pOptions->nDivergeObject), nSlice);
    }
    if (nSlice == r.pOptions->nVanishSlice && r.bSession) {
        std::fprintf(stderr, "matchrun: this machine vanishes after slice %d\n", nSlice);
        std::fflush(nullptr);
        std::_Exit(0);
    }
    if (r.pOptions->afterSlice) {
        const std::function<void()> drawFrame = [&r] {
            r.bDrawAll = true;
            RunFrame(g_pMasterInterface);
            r.bDrawAll = false;
            // A lock of the back buffer finishes the drawing the renderer still holds.
            DDSURFACEDESC d = {};
            d.dwSize = sizeof(d);
            if (g_lpBackBuffer && SUCCEEDED(g_lpBackBuffer->Lock(nullptr, &d, DDLOCK_WAIT, nullptr)))
                g_lpBackBuffer->Unlock(nullptr);
        };
        r.pOptions->afterSlice(nSlice, drawFrame);
    }
}

// The match report's end, taken once, while the match's world is still there: at the game
// over, when the run is done, or as the message loop returns.
void EndReport()
{
    Run& r = *s_pRun;
    if (!r.pReport) return;
    // A run that ended before its first slice ends where it started.
    const int32_t nSlice = r.pResult->slices.empty() ? g_nAISlice - 1 : r.pResult->slices.back().nSlice;
    const uint32_t dwTime = r.pResult->slices.empty() ? g_dwGameTime : r.pResult->slices.back().dwGameTime;
    std::string how;
    static const char* const kReasons[] = {"", " (the program was left)", " (back to the main menu)",
                                           " (the match ended)", " (the network match ended)", " (the host was lost)"};
    const int nReason = r.pResult->nGameOver;
    if (nReason != GO_NONE)
        how = "game over " + std::to_string(nReason) + (nReason > 0 && nReason <= GO_HOST_LOST ? kReasons[nReason] : "");
    else if (r.bPlayback && IsReplayPlaybackOver()) how = "the replay is over";
    else if (g_dwGameTime >= r.dwEnd) how = "the time asked for has run out";
    else how = "the match stopped";
    if (r.bDecided) how += ", decided at slice " + std::to_string(r.pResult->nDecidedSlice);
    r.pReport->End(nSlice, dwTime, how);
    r.pResult->strReport = r.pReport->Text();
    r.pResult->strReportCsv = r.pReport->Csv();
    r.pReport = nullptr;
}

// The game over, noted with the last slice that ran.
void NoteGameOver()
{
    Run& r = *s_pRun;
    const int nReason = GetGameOverReason();
    if (nReason == GO_NONE || r.pResult->nGameOver != GO_NONE || r.pResult->slices.empty()) return;
    const SliceRecord& last = r.pResult->slices.back();
    r.pResult->nGameOver = nReason;
    r.pResult->nGameOverSlice = last.nSlice;
    if (r.pOut) std::fprintf(r.pOut, "game over %d at slice %d time %u\n", nReason, last.nSlice, last.dwGameTime);
    EndReport();
}

// The run ends with the program's quit, with the time given while the match runs, with a
// match that stops without a game over, after a game over once the results have been shown
// and the front end has stored the return command as the exit code, and with a replay's end.
void CheckEnd()
{
    Run& r = *s_pRun;
    const bool bGameOver = r.pResult->nGameOver != GO_NONE;
    // Over the session every machine stops after the same slice: the first whose game time
    // reaches the end (the game time between slices runs on each machine's own clock).
    const bool bTimeUp = r.bSession ? !r.pResult->slices.empty() && r.pResult->slices.back().dwGameTime >= r.dwEnd
                                    : g_dwGameTime >= r.dwEnd;
    if (g_bQuitProgram || g_nExitCode != 0 || (!bGameOver && (!g_bMatchRunning || bTimeUp)) ||
        (r.bPlayback && IsReplayPlaybackOver()))
        r.bDone = TRUE;
}

// The runner drives the main loop: the script's commands go in before each simulation step,
// each slice is recorded after it, and every turn checks whether the run is over.
class CRunDriver : public CLoopDriver {
public:
    int RunSimulation() override;
    void OnIdle(CDDWindow* pWindow) override;
    void PumpNetworkMessages() override;
    // Drawing a frame costs far more than the slice it shows: only the frames that a
    // screenshot waits for are drawn, the others run undrawn.
    bool DrawsFrame() override
    {
        const bool bWindowShot = IsWindowShotFrame();
        return s_pRun->bDrawAll || !s_pRun->strPendingShot.empty() || bWindowShot;
    }
    // Only an input script or a window's pointer reaches the windows between drawn frames.
    bool InputReachesUndrawnFrames() override
    {
        return PlatformShowsPictures() || !GetPlatformOptions().inputScript.empty();
    }
    // The runner goes as fast as its slices allow; a machine of a network match rests in its
    // own step while it waits for the host.
    void EndPass() override {}
};

int CRunDriver::RunSimulation()
{
    Run& r = *s_pRun;
    TakePendingShot(false);
    TakeWindowShot();
    SendScriptCommands();
    // The effects read the frame rate in the slice; a drawn frame's measure gives way to the held one.
    if (r.pOptions->nFrameRate >= 0) g_StatsOverlay.m_fFrameRate = float(r.pOptions->nFrameRate);
    const int nResult = CLoopDriver::RunSimulation();
    // A replay's end comes in the slice after its last: that slice runs no objects, and the
    // recording never had it.
    const int32_t nSlices = r.bPlayback && IsReplayPlaybackOver() ? std::min(g_nAISlice, g_nReplaySlices) : g_nAISlice;
    // A new game host numbers the slices from 0 again: the slice lines follow (with the game time).
    if (r.bSession && HostChangeCount() != r.nHostChanges) {
        r.nHostChanges = HostChangeCount();
        r.nRecordedSlices = 0;
    }
    // A machine of a network match waits for the host's release in real time: between its
    // slices it gives the processor to the other machines on this one.
    if (r.bSession && r.nRecordedSlices >= nSlices) Sleep(1);
    while (r.nRecordedSlices < nSlices) {
        RecordSlice();
        NoteGameOver();
        if (r.nRecordedSlices == g_nAISlice) HostChecksLoopbackSlice();
    }
    NoteGameOver();
    CheckEnd();
    if (r.bDone) EndReport();
    // The last slice of the run has its picture too: the match's end, or its game over.
    if ((r.bDone || r.pResult->nGameOver != GO_NONE) && !r.pResult->slices.empty())
        QueueShot(r.pResult->slices.back().nSlice);
    // The frame drawn after this step shows what the pending screenshot waits for.
    if (nResult != 0 && !r.strPendingShot.empty()) r.bShotFrameDrawn = true;
    return nResult;
}

// A match that stops between slices (the end of the match, a command of the front end)
// ends the run as well.
void CRunDriver::OnIdle(CDDWindow* pWindow)
{
    TakePendingShot(false);
    TakeWindowShot();
    CLoopDriver::OnIdle(pWindow);
    // After the game over nobody is there to read the results: each screen is confirmed as
    // soon as it runs.
    CMenuScreen* pScreen = dynamic_cast<CMenuScreen*>(pWindow);
    if (s_pRun->pResult->nGameOver != GO_NONE && pScreen && pScreen->GetPhase() == MENUPHASE_RUNNING &&
        pScreen->GetResult() == 0)
        DDSendMessage(pScreen, WM_COMMAND, IDOK, 0);
    CheckEnd();
}

void CRunDriver::PumpNetworkMessages()
{
    TakePendingShot(false);
    TakeWindowShot();
    CLoopDriver::PumpNetworkMessages();
    CheckEnd();
}

// ---- Program start-up, once a process ----

bool s_bProgramStarted = false;
// The program's main window; code run in the process between two matches may have put one of
// its own in its place.
HWND s_hwndProgram = nullptr;

void TakeBackProgramWindow()
{
    if (g_hwndMain != s_hwndProgram && IsWindow(s_hwndProgram)) g_hwndMain = s_hwndProgram;
}
// The game folder of the process's matches: the program keeps the paths of its data from
// its start-up on, so every match of one process (both runs of --twice) uses it.
std::unique_ptr<CRunFolder> s_pFolder;

bool PrepareFolder(const RunnerOptions& options, std::string* pError)
{
    if (s_pFolder) return true;
    auto pFolder = std::make_unique<CRunFolder>();
    if (!pFolder->Create(options.strSourceFolder, pError)) return false;
    if (options.bKeepFolders) {
        pFolder->Keep();
        std::fprintf(stderr, "matchrun: the run's game folder is kept: %s\n", pFolder->GameFolder().c_str());
    }
    s_pFolder = std::move(pFolder);
    return true;
}

bool StartProgram(std::string* pError)
{
    if (s_bProgramStarted) {
        TakeBackProgramWindow();
        return true;
    }
    PlatformSetFoldersForTest(s_pFolder->GameFolder(), s_pFolder->UserFolder());
    if (chdir(s_pFolder->GameFolder().c_str()) != 0) {
        *pError = "cannot enter " + s_pFolder->GameFolder();
        return false;
    }
    std::fesetround(FE_TOWARDZERO);
    ResetShellState();
    InstallProgramHooks();
    LoadGameText();
    g_bRecordReplay = 1;
    g_bPlayingReplay = 0;
    if (!RegisterMainWindowClass(nullptr) || !InitApplication(nullptr, SW_SHOWNORMAL, false)) {
        *pError = "the program could not start (KOLVANE_TRACE=1 tells why)";
        return false;
    }
    s_bProgramStarted = true;
    s_hwndProgram = g_hwndMain;
    return true;
}

// The sum the clock seed of a game without network divides by, for the slots as the
// match start will have prepared them.
int64_t SeedDivisor(CGameSetup setup)
{
    const uint32_t dwRand = g_nRandSeed;
    PrepareComputerSlots(&setup);
    g_nRandSeed = dwRand;
    int64_t nSum = 0;
    for (int i = 0; i < setup.m_nHumans + setup.m_nComputers; ++i)
        nSum += int64_t(setup.m_aPlayers[i].m_nModels) + setup.m_aPlayers[i].m_nTeam + setup.m_aPlayers[i].m_nCamoId;
    return std::max<int64_t>(nSum, 1);
}

// The match is over: its level, its screen and the files it wrote go.
void Teardown()
{
    // What the front end left queued (the return command's close of the main window) belongs
    // to this run alone. On the virtual clock an empty queue moves the clock on, and a timer
    // still set (a match that never started leaves its own) posts again: the drain is bounded.
    MSG msg;
    for (int i = 0; i < 256 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
    }
    g_bMatchRunning = 0;
    ReleaseLevel();
    // As the program's own end of a match: the army's records go with the models the level's
    // release freed under them, then the match's display, so that the pointer's thread stops
    // drawing and the full screen is given up. The next match loads and sets up its own; code
    // run in the process between two matches finds no record of freed models and the display free.
    FreeArmyData();
    ShutdownDisplay();
    ClearMatchStartedFlag();
    g_bNetworkGame = 0;
    g_bNetworkPlay = 0;
    g_dpidLocalPlayer = kNoNetworkId;
    g_dpidHost = kNoNetworkId;
}

// ---- One machine of a network match over the session ----

// Each machine's player is named after its seat, so that the host knows whose machine it is.
std::string SeatName(int nSeat) { return "Seat " + std::to_string(nSeat); }

void PumpSession()
{
    if (PumpNetworkMessages(g_LocalDPlay.GetDirectPlay()) == DPERR_NOMESSAGES) Sleep(1);
}

// Waits for an event, pumping the session, at most dwLimit ms of real time.
bool WaitPumping(const std::function<bool()>& done, uint32_t dwLimit)
{
    const uint32_t dwStart = uint32_t(timeGetTime());
    while (!done()) {
        if (uint32_t(timeGetTime()) - dwStart >= dwLimit) return false;
        PumpSession();
    }
    return true;
}

// The DPID of the player of that name in the session; 0 when none has it.
DPID FindSessionPlayer(const std::string& name)
{
    std::vector<CNetPlayerEntry> players;
    g_LocalDPlay.EnumPlayers(&players, 0, nullptr);
    for (const CNetPlayerEntry& e : players)
        if (e.m_strName == name) return e.m_dpid;
    return 0;
}

bool IsInSession(DPID dpid)
{
    std::vector<CNetPlayerEntry> players;
    g_LocalDPlay.EnumPlayers(&players, 0, nullptr);
    return std::any_of(players.begin(), players.end(), [&](const CNetPlayerEntry& e) { return e.m_dpid == dpid; });
}

constexpr uint32_t kSessionWait = 60000;

// Opens the game connection and creates the session (host) or joins it (guest), then the seat's
// player; the host waits until every human seat's machine has joined and gives their DPIDs by
// seat. False with the reason.
bool OpenSession(const RunnerOptions& options, const MatchFile& match, int nSeat, int32_t* padpidSeats,
                 std::string* pError)
{
    CNetConnectionSettings settings;
    settings.m_nKind = NETKIND_TCPIP;
    const bool bHost = options.nNetHostPort != 0;
    settings.m_strHostAddress = bHost ? "-1" : options.strNetJoinHost;
    settings.m_nPort = bHost ? options.nNetHostPort : options.nNetJoinPort;
    if (bHost) {
        if (!OpenLocalConnection(settings) || !CreateLocalSession("matchrun", nullptr)) {
            *pError = "the session cannot be created on port " + std::to_string(settings.m_nPort) + ": " +
                      GetLastDPlayError();
            return false;
        }
    } else {
        // The host may not listen yet: the join is tried again for a while.
        const uint32_t dwStart = uint32_t(timeGetTime());
        for (;;) {
            g_LocalDPlay.Release();
            if (OpenLocalConnection(settings) && JoinSession(g_LocalDPlay, GUID{}, kGameApplicationGuid, nullptr)) break;
            if (uint32_t(timeGetTime()) - dwStart >= kSessionWait) {
                *pError = "no session to join at " + options.strNetJoinHost + ":" + std::to_string(settings.m_nPort) +
                          ": " + GetLastDPlayError();
                return false;
            }
            Sleep(200);
        }
    }
    if (CreateLocalGamePlayer(g_LocalDPlay, SeatName(nSeat).c_str()) == 0) {
        *pError = "the seat's player cannot be created in the session";
        return false;
    }
    if (!bHost) {
        // The host's machine plays seat 0; it alone may start the match.
        DPID dpidHost = 0;
        if (!WaitPumping([&] { return (dpidHost = FindSessionPlayer(SeatName(0))) != 0; }, kSessionWait)) {
            *pError = "the session has no host seat";
            return false;
        }
        g_dpidSessionHost = int32_t(dpidHost);
        return true;
    }
    g_dpidSessionHost = g_dpidLocalPlayer;
    std::fill(padpidSeats, padpidSeats + kSetupSlots, 0);
    padpidSeats[0] = g_dpidLocalPlayer;
    const bool bAll = WaitPumping(
        [&] {
            for (int i = 1; i < match.nHumans; ++i)
                if ((padpidSeats[i] = int32_t(FindSessionPlayer(SeatName(i)))) == 0) return false;
            return true;
        },
        kSessionWait);
    if (!bAll) {
        *pError = "not every human seat joined the session";
        return false;
    }
    return true;
}

// After the last slice a machine stays until the others are done with it: the host until every
// other human has reported that slice, a guest until the host has left.
void LingerAfterSession()
{
    const int32_t nLast = g_nAISlice - 1;
    if (g_bIsHost) {
        WaitPumping(
            [&] {
                for (int p = 0; p < g_nHumanPlayers && p < kMaxPlayers; ++p)
                    if (p != g_nLocalPlayer && !g_aPlayers[p].m_bGone && !HasPlayerLeft(p) &&
                        g_aPlayers[p].m_nConfirmedSlice < nLast)
                        return false;
                return true;
            },
            20000);
    } else {
        const DPID dpidHost = DPID(g_dpidHost);
        WaitPumping([&] { return !IsInSession(dpidHost); }, 20000);
    }
}

} // namespace

void StopMatchProgram()
{
    if (!s_bProgramStarted) return;
    s_bProgramStarted = false;
    TakeBackProgramWindow();
    if (g_hwndMain && IsWindow(g_hwndMain)) DestroyWindow(g_hwndMain);
    g_hwndMain = nullptr;
    s_hwndProgram = nullptr;
    FreeGameText();
}

std::string FormatObjectState(const ObjectState& o)
{
    char sz[384];
    std::snprintf(sz, sizeof sz,
                  "object %u player %u type 0x%08x state 0x%08x hit points %u contained by %u position (%.9g, %.9g, "
                  "%.9g) heading %.9g seen by 0x%x last seen %u last update %u next step %d checksum %08x",
                  o.nObject, o.nPlayer, o.dwType, o.dwState, o.dwHitPoints, o.nContainedBy, double(o.afPosition[0]),
                  double(o.afPosition[1]), double(o.afPosition[2]), double(o.fHeading), o.dwSeenBy, o.dwLastSeen,
                  o.dwTimeLastAI, o.nNextAiToStep, o.dwChecksum);
    return sz;
}

RunResult RunMatch(const MatchFile& match, const RunnerOptions& options, FILE* pOut)
{
    RunResult result;
    auto fail = [&result](int nStatus, const std::string& why) {
        result.nStatus = nStatus;
        result.strError = why;
        return result;
    };
    std::string error;
    if (!PrepareFolder(options, &error)) return fail(kRunnerBadInput, error);
    if (!StartProgram(&error)) return fail(kExitStartFailed, error);

    Run run;
    run.pMatch = &match;
    run.pOptions = &options;
    run.pOut = pOut;
    run.pResult = &result;
    run.bPlayback = !options.strPlayFile.empty();
    s_SurrenderAnswer.bAccept = options.bAcceptSurrender;
    SetSurrenderAnswerer(&s_SurrenderAnswer);
    run.bSession = options.IsSessionRun();
    run.nSeat = options.nNetHostPort != 0 ? 0 : options.nSeat;
    if (run.bSession && (run.bPlayback || match.nHumans < 2 || run.nSeat < 0 || run.nSeat >= match.nHumans))
        return fail(kRunnerBadInput, "a network match needs a match file of two humans or more and a human seat for "
                                     "this machine (--seat=1.." + std::to_string(std::max(1, match.nHumans - 1)) +
                                     " for a machine that joins; the host plays seat 0)");
    // A replay plays on this machine alone, whether it was recorded in a network game or not.
    run.bNetwork = !run.bPlayback && match.nHumans > 1 && !run.bSession;
    const int32_t nMinutes = match.settings.m_nTimeTotal;
    if (options.dwGameTime > 0) run.dwEnd = options.dwGameTime;
    else if (run.bPlayback) run.dwEnd = UINT32_MAX;   // to the replay's end
    else if (nMinutes > 0 && nMinutes <= 60 * 24) run.dwEnd = uint32_t(nMinutes) * 60000u;
    else return fail(kRunnerBadInput, "the match has no end: give a game time (--time=MS) or a positive \"Time.Total\"");
    // The division goes into the career file of the run's game folder, where the game reads it.
    if (options.nDivision != 0 && !SetPlayerDivision(options.nDivision))
        return fail(kRunnerBadInput, "the division could not be written into the career file");

    CGameSetup setup;
    if (!run.bPlayback) match.FillSetup(&setup);
    // The match file's seed stands for the runner's.
    const int32_t nSeed = match.nSeed > 0 ? match.nSeed : options.nSeed;
    // The draws made before the start (the computer players' slots) are the seed's too; a
    // set-up file's start draws them from the generator's state at the program's start, which
    // its start seed keeps.
    SeedGameRand(match.bFromSetupFile ? match.setupFromFile.m_nStartSeed : nSeed);
    int32_t adpidSeats[kSetupSlots] = {};
    if (run.bSession) {
        // The network code's developer log (which the program's display set-up switches off)
        // keeps the lines of the session for whoever looks at the run.
        g_BugTrace.m_bEnabled = true;
        g_BugTrace.m_bPrefix = true;
        // The session gives the seats their ids; the host's seeds the match.
        if (!OpenSession(options, match, run.nSeat, adpidSeats, &error)) {
            g_LocalDPlay.Release();
            return fail(kRunnerBadInput, error);
        }
        match.FillSetup(&setup, 0, adpidSeats);
    } else if (run.bNetwork) {
        // The host's id seeds a network game: the seats take the seed and the ids after it.
        const int64_t nLast = int64_t(nSeed) + kSetupSlots - 1;
        if (nLast > INT32_MAX || (nSeed <= kNoNetworkId && kNoNetworkId <= nLast))
            return fail(kRunnerBadInput, "the seed of a match of several humans is its host's network id: the "
                                         "eight seat ids from it (seed to seed + 7) may neither take in 9999, the "
                                         "id without a network, nor pass 2147483647; take a seed below 9992 or "
                                         "from 10000 to 2147483640");
        run.nFirstNetId = nSeed;
        // The teams name their members by these ids.
        match.FillSetup(&setup, run.nFirstNetId);
    } else {
        const int64_t nDivisor = SeedDivisor(setup);
        const int64_t nTime = int64_t(nSeed - 1) * nDivisor * 1000;
        if (nSeed < 1 || nTime > int64_t(UINT32_MAX) - 3600000)
            return fail(kRunnerBadInput,
                        "the seed of a match without network sets the clock it starts at: (seed - 1) x " +
                            std::to_string(nDivisor) +
                            " s (the sum of the seats' model sets, countries and camouflage ids), which must "
                            "leave an hour before the game clock's 32 bits of milliseconds run out; take a seed "
                            "from 1 to " +
                            std::to_string((int64_t(UINT32_MAX) - 3600000) / (nDivisor * 1000) + 1));
        PlatformSetVirtualTime(uint32_t(nTime));
    }

    // The run's hooks.
    // The end of a replay sends the front end to the main menu; the runner has no front end,
    // and a menu left waiting would open in the process's next match.
    if (run.bPlayback) SetFrontEndCommandsPosted(false);
    SetMatchStartStandIn(&s_MatchStart);
    CRunDriver driver;
    SetLoopDriver(&driver);
    if (run.bSession) {
        g_bNetworkGame = 1;
        g_bNetworkPlay = 1;
        g_nLocalPlayer = uint16_t(run.nSeat);
        SetNetworkPlayerIds(adpidSeats);
    } else if (run.bNetwork) {
        // The program's network flag and the match's, as a network game sets both.
        g_bNetworkGame = 1;
        g_bNetworkPlay = 1;
        g_dpidLocalPlayer = run.nFirstNetId;
        g_nLocalPlayer = 0;
        SetNetworkStandIn(&s_Loopback);
    }
    // Nobody sits at the runner to name a recording that ends: its working replay is not kept.
    SetReplayNameAnswer(kDontSaveReplay);
    // Every match is recorded, as the game records it (into its working replay, removed at the
    // end unless a path was given); a replay played back instead brings the set-up and commands.
    bool bReplayReady = true;
    if (run.bPlayback) bReplayReady = OpenReplayForPlayback(options.strPlayFile, &error);
    else if (!options.strRecordFile.empty()) bReplayReady = BeginReplayRecording(options.strRecordFile, &error);
    else {
        g_bRecordReplay = 1;
        g_bPlayingReplay = 0;
    }
    if (!bReplayReady) {
        if (run.bSession) g_LocalDPlay.Release();
        SetFrontEndCommandsPosted(true);
        SetNetworkStandIn(nullptr);
        SetMatchStartStandIn(nullptr);
        SetLoopDriver(nullptr);
        Teardown();
        return fail(kRunnerBadInput, error);
    }
    s_pRun = &run;
    g_bQuitProgram = 0;
    g_nExitCode = 0;
    ClearMatchStartedFlag();

    // The set-up screens' way into a match: the front end's start command, which keeps the
    // set-up it starts as "c:\startgame" and takes the generator's state as its start seed.
    g_GameSetup = setup;
    const auto start = std::chrono::steady_clock::now();
    std::string loadError;
    if (run.bSession && run.nSeat != 0) {
        // A guest's match begins with the host's start message and the election.
        if (!WaitPumping([] { return g_bMatchRunning != 0; }, 180000)) loadError = "the host did not start the match";
    } else if (options.strLoadFile.empty()) {
        StartMatchFromSetup();
    } else {
        std::vector<uint8_t> bytes;
        std::string why;
        if (!ReadSavedGameBytes(options.strLoadFile, &bytes, &why) ||
            !BeginSavedGameFromBytes(bytes.data(), bytes.size(), true, &why)) {
            g_bMatchRunning = 0;
            loadError = "the saved game \"" + options.strLoadFile + "\" was not loaded: " + why;
        } else {
            // The script's commands of the slices before the restored one have run already.
            while (run.nNextScript < match.script.size() && match.script[run.nNextScript].nSlice < g_nAISlice)
                ++run.nNextScript;
            run.nRecordedSlices = g_nAISlice;
            SaveIfAsked(g_nAISlice - 1);
        }
    }
    result.fStartSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!g_bMatchRunning) {
        result.nStatus = kRunnerBadInput;
        const std::string& why = GetLevelLoadError();
        result.strError = !loadError.empty() ? loadError
                                             : "the match did not start: " +
                                                   (why.empty() ? std::string("KOLVANE_TRACE=1 tells why") : why);
    } else if (!options.strRecordFile.empty() && !g_bRecordReplay) {
        // The match start could not create the replay: a run without it would pass for one with.
        result.nStatus = kRunnerBadInput;
        result.strError = "the replay " + options.strRecordFile + " cannot be created";
    } else {
        CMatchReport report;
        if (options.bReport) {
            const char* pszLevel = g_GameRules.GetSettings().m_szLandscapeName;
            report.Begin(std::string(pszLevel, strnlen(pszLevel, sizeof g_GameRules.GetSettings().m_szLandscapeName)),
                         !run.bPlayback);
            run.pReport = &report;
        }
        RunMessageLoop(&run.bDone, &g_pMasterInterface);
        if (run.bSession) LingerAfterSession();
        EndReport();
        TakePendingShot(true);
        TakeWindowShot();
        // A saved game that could not be written has set the run's error and status.
        if (result.strError.empty()) result.nStatus = ExitCodeToProcessStatus(uint32_t(ExitCodeForCommand(g_nExitCode)));
    }

    Teardown();
    if (run.bSession) {
        g_LocalDPlay.Release();
        g_dpidSessionHost = 0;
        g_BugTrace.Flush();
        g_BugTrace.m_bEnabled = false;
        g_BugTrace.m_bPrefix = false;
    }
    // The level's release has closed the replay; a match that did not start has it closed here.
    StopReplay();
    g_bPlayingReplay = 0;
    g_bRecordReplay = 1;
    // A process that does not stop the program itself has it stopped before its statics go.
    static const bool s_bStopAtExit = (std::atexit(StopMatchProgram), true);
    (void)s_bStopAtExit;
    SetFrontEndCommandsPosted(true);
    SetNetworkStandIn(nullptr);
    SetMatchStartStandIn(nullptr);
    SetLoopDriver(nullptr);
    s_pRun = nullptr;
    g_bQuitProgram = 0;
    return result;
}

std::string SavedGamePathFor(const std::string& strMatchFile, int32_t nSlice)
{
    std::string stem = strMatchFile;
    const size_t nSlash = stem.find_last_of('/');
    const size_t nDot = stem.rfind('.');
    if (nDot != std::string::npos && (nSlash == std::string::npos || nDot > nSlash)) stem.resize(nDot);
    return stem + "-" + std::to_string(nSlice) + ".sav";
}

std::string CompareRuns(const RunResult& first, const RunResult& second)
{
    const SliceDifference d = FindFirstDifference(first.slices, second.slices, true);
    if (d.bLength)
        return "the runs differ in length: " + std::to_string(first.slices.size()) + " and " +
               std::to_string(second.slices.size()) + " slices";
    if (!d.pA) return std::string();
    std::ostringstream s;
    s << "the runs differ at slice " << d.pA->nSlice << " (game time " << d.pA->dwGameTime << " and "
      << d.pB->dwGameTime << ", " << d.pA->objects.size() << " and " << d.pB->objects.size() << " objects)";
    if (d.nObject >= 0)
        s << ": object " << d.nObject << "\n  first run:  " << (d.pObjectA ? FormatObjectState(*d.pObjectA) : "(none)")
          << "\n  second run: " << (d.pObjectB ? FormatObjectState(*d.pObjectB) : "(none)");
    return s.str();
}

std::string LogPathOfReplay(const std::string& strReplay)
{
    return std::filesystem::path(strReplay).replace_extension(".log").string();
}

std::string CsvPathOfReport(const std::string& strReport)
{
    return std::filesystem::path(strReport).replace_extension(".csv").string();
}

namespace {

// The state of an object in the slice of a run, or null.
const ObjectState* FindObjectState(const RunResult& run, int32_t nSlice, int32_t nObject)
{
    for (const SliceRecord& s : run.slices) {
        if (s.nSlice != nSlice) continue;
        for (const ObjectState& o : s.objects)
            if (o.nObject == nObject) return &o;
    }
    return nullptr;
}

// Compares the run with the log; on a difference writes where, and for a replay played back
// with its match file also the object as the match file's own run has it in that slice.
bool AgreesWithLog(const MatchFile& match, const RunnerOptions& options, const RunResult& run,
                   const std::vector<SliceRecord>& log, FILE* pErr)
{
    const LogDifference d = CompareWithLog(run.slices, log);
    if (d.nSlice < 0) return true;
    std::fprintf(pErr, "matchrun: %s\n", d.strMessage.c_str());
    if (d.nObject < 0 || options.strPlayFile.empty() || options.strMatchFile.empty()) return false;
    RunnerOptions plain;
    plain.strMatchFile = options.strMatchFile;
    plain.nSeed = options.nSeed;
    plain.nDivision = options.nDivision;
    plain.strSourceFolder = options.strSourceFolder;
    for (const SliceRecord& s : log)
        if (s.nSlice == d.nSlice) plain.dwGameTime = s.dwGameTime;
    if (plain.dwGameTime == 0) return false;
    const RunResult recorded = RunMatch(match, plain, nullptr);
    const ObjectState* p = FindObjectState(recorded, d.nSlice, d.nObject);
    std::fprintf(pErr, "  the match file's run: %s\n", p ? FormatObjectState(*p).c_str() : "(none)");
    return false;
}

// Writes the text whole into a file beside the path and puts it in the path's place: a
// report is there whole or not at all.
bool WriteWholeFile(const std::string& path, const std::string& text, std::string* pError)
{
    const std::string part = path + ".part";
    FILE* pFile = std::fopen(part.c_str(), "wb");
    bool bOk = pFile && std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
    if (pFile && std::fclose(pFile) != 0) bOk = false;
    if (bOk && std::rename(part.c_str(), path.c_str()) != 0) bOk = false;
    if (!bOk) {
        const int nError = errno;
        std::remove(part.c_str());
        *pError = "the match report " + path + " cannot be written: " + std::strerror(nError);
    }
    return bOk;
}

// The first run's report into its file, with the CSV beside it (the report to the output
// follows the slice lines of every run).
bool WriteReport(const RunnerOptions& options, const RunResult& run, FILE* pErr)
{
    if (options.strReportFile.empty()) return true;
    std::string error;
    if (!WriteWholeFile(options.strReportFile, run.strReport, &error) ||
        !WriteWholeFile(CsvPathOfReport(options.strReportFile), run.strReportCsv, &error)) {
        std::fprintf(pErr, "matchrun: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace

int RunMatchCommand(const RunnerOptions& options, FILE* pOut, FILE* pErr)
{
    MatchFile match;
    std::string error;
    if (!options.strMatchFile.empty() && !ReadMatchFile(options.strMatchFile, &match, &error)) {
        std::fprintf(pErr, "matchrun: %s\n", error.c_str());
        return kRunnerBadInput;
    }
    std::vector<SliceRecord> log;
    if (!options.strAgainstLog.empty() && !ReadSliceLog(options.strAgainstLog, &log, &error)) {
        std::fprintf(pErr, "matchrun: %s\n", error.c_str());
        return kRunnerBadInput;
    }
    // Screenshots that could not be written are known before the match runs, as a report's are.
    if (options.nScreenshotEvery > 0) {
        std::error_code ec;
        if (!std::filesystem::is_directory(options.strScreenshotFolder, ec) ||
            access(options.strScreenshotFolder.c_str(), W_OK) != 0) {
            std::fprintf(pErr, "matchrun: the screenshots cannot be written: the folder %s is not there or not writable\n",
                         options.strScreenshotFolder.c_str());
            return kRunnerBadInput;
        }
    }
    // A report that could not be written is known before the match runs.
    if (!options.strReportFile.empty()) {
        const std::filesystem::path folder = std::filesystem::path(options.strReportFile).parent_path();
        if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) {
            std::fprintf(pErr, "matchrun: the match report %s cannot be written: its folder is not there or not writable\n",
                         options.strReportFile.c_str());
            return kRunnerBadInput;
        }
    }
    std::string reportText;
    auto status = [&]() {
        const RunResult first = RunMatch(match, options, pOut);
        if (!first.strError.empty()) {
            std::fprintf(pErr, "matchrun: %s\n", first.strError.c_str());
            return first.nStatus;
        }
        // The observer's log: where asked, and beside a recorded replay.
        std::string logPath = options.strLogFile;
        if (logPath.empty() && !options.strRecordFile.empty()) logPath = LogPathOfReplay(options.strRecordFile);
        if (!logPath.empty() && !WriteSliceLog(logPath, first.slices, &error)) {
            std::fprintf(pErr, "matchrun: %s\n", error.c_str());
            return kRunnerBadInput;
        }
        if (options.bReport && !WriteReport(options, first, pErr)) return kRunnerBadInput;
        reportText = first.strReport;
        if (!options.strAgainstLog.empty() && !AgreesWithLog(match, options, first, log, pErr)) return kRunnerDivergence;
        if (!options.bTwice) return first.nStatus;
        if (pOut) std::fprintf(pOut, "second run\n");
        RunnerOptions again = options;
        again.strRecordFile.clear();
        const RunResult second = RunMatch(match, again, pOut);
        if (!second.strError.empty()) {
            std::fprintf(pErr, "matchrun: %s\n", second.strError.c_str());
            return second.nStatus;
        }
        const std::string difference = CompareRuns(first, second);
        if (!difference.empty()) {
            std::fprintf(pErr, "matchrun: %s\n", difference.c_str());
            return kRunnerDivergence;
        }
        if (first.strReport != second.strReport || first.strReportCsv != second.strReportCsv) {
            std::fprintf(pErr, "matchrun: the match reports of the two runs differ\n");
            return kRunnerDivergence;
        }
        return second.nStatus;
    }();
    if (options.bReport && options.strReportFile.empty() && pOut) std::fprintf(pOut, "%s", reportText.c_str());
    StopMatchProgram();
    return status;
}

bool IsRunnerOption(const std::string& word)
{
    static const char* const kNames[] = {"--time", "--seed", "--checksums", "--screenshots", "--screenshot-folder",
                                         "--division", "--twice", "--game", "--keep", "--log", "--against",
                                         "--record", "--play", "--save-at", "--load", "--surrender",
                                         "--plans", "--report", "--net-host", "--net-join", "--seat", "--diverge", "--vanish",
                                         "--frame-rate",
                                         "--window-shots"};
    const std::string name = word.substr(0, word.find('='));
    return std::any_of(std::begin(kNames), std::end(kNames), [&](const char* psz) { return name == psz; });
}

bool ReadRunnerOptions(const std::vector<std::string>& words, RunnerOptions* pOptions, std::string* pError)
{
    std::string word;
    auto number = [&](const std::string& value, int64_t nMin, int64_t nMax, int64_t* pn) {
        errno = 0;
        char* pEnd = nullptr;
        const long long n = std::strtoll(value.c_str(), &pEnd, 10);
        if (value.empty() || errno != 0 || *pEnd != '\0' || n < nMin || n > nMax) {
            *pError = word + ": a whole number from " + std::to_string(nMin) + " to " + std::to_string(nMax);
            return false;
        }
        *pn = n;
        return true;
    };
    for (const std::string& w : words) {
        word = w;
        const size_t nEq = word.find('=');
        const std::string name = word.substr(0, nEq);
        const std::string value = nEq == std::string::npos ? std::string() : word.substr(nEq + 1);
        int64_t n = 0;
        if (name == "--time") {
            if (!number(value, 1, 24 * 3600 * 1000, &n)) return false;
            pOptions->dwGameTime = uint32_t(n);
        } else if (name == "--seed") {
            if (!number(value, 1, INT32_MAX, &n)) return false;
            pOptions->nSeed = int32_t(n);
        } else if (word == "--checksums") {
            pOptions->bObjectChecksums = true;
        } else if (name == "--screenshots") {
            if (!number(value, 1, 1000000, &n)) return false;
            pOptions->nScreenshotEvery = int(n);
        } else if (name == "--window-shots" && !value.empty()) {
            pOptions->strWindowShotFolder = value;
        } else if (name == "--screenshot-folder" && !value.empty()) {
            pOptions->strScreenshotFolder = value;
        } else if (name == "--division") {
            if (!number(value, 1, 5, &n)) return false;
            pOptions->nDivision = int(n);
        } else if (word == "--twice") {
            pOptions->bTwice = true;
        } else if (word == "--plans") {
            pOptions->bPlanChecksums = true;
        } else if (word == "--report") {
            pOptions->bReport = true;
            pOptions->strReportFile.clear();
        } else if (name == "--report" && !value.empty()) {
            pOptions->bReport = true;
            pOptions->strReportFile = value;
        } else if (name == "--game" && !value.empty()) {
            pOptions->strSourceFolder = value;
        } else if (word == "--keep") {
            pOptions->bKeepFolders = true;
        } else if (name == "--log" && !value.empty()) {
            pOptions->strLogFile = value;
        } else if (name == "--against" && !value.empty()) {
            pOptions->strAgainstLog = value;
        } else if (name == "--record" && !value.empty()) {
            pOptions->strRecordFile = value;
        } else if (name == "--play" && !value.empty()) {
            pOptions->strPlayFile = value;
        } else if (name == "--save-at") {
            // One slice or several, separated by commas.
            pOptions->saveAtSlices.clear();
            for (size_t nFrom = 0;;) {
                const size_t nComma = value.find(',', nFrom);
                const std::string one = value.substr(nFrom, nComma == std::string::npos ? nComma : nComma - nFrom);
                if (!number(one, 0, INT32_MAX - 1, &n)) return false;
                pOptions->saveAtSlices.push_back(int32_t(n));
                if (nComma == std::string::npos) break;
                nFrom = nComma + 1;
            }
        } else if (name == "--load" && !value.empty()) {
            pOptions->strLoadFile = value;
        } else if (name == "--net-host") {
            if (!number(value, 1, 65535, &n)) return false;
            pOptions->nNetHostPort = uint16_t(n);
        } else if (name == "--net-join") {
            const size_t nColon = value.rfind(':');
            if (nColon == std::string::npos || nColon == 0) {
                *pError = word + ": HOST:PORT";
                return false;
            }
            pOptions->strNetJoinHost = value.substr(0, nColon);
            if (!number(value.substr(nColon + 1), 1, 65535, &n)) return false;
            pOptions->nNetJoinPort = uint16_t(n);
        } else if (name == "--diverge") {
            const size_t nColon = value.find(':');
            int64_t nObject = 0;
            if (nColon == std::string::npos || !number(value.substr(0, nColon), 0, INT32_MAX - 1, &n) ||
                !number(value.substr(nColon + 1), 0, 8191, &nObject)) {
                *pError = word + ": SLICE:OBJECT";
                return false;
            }
            pOptions->nDivergeSlice = int32_t(n);
            pOptions->nDivergeObject = uint16_t(nObject);
        } else if (name == "--vanish") {
            if (!number(value, 0, INT32_MAX - 1, &n)) return false;
            pOptions->nVanishSlice = int32_t(n);
        } else if (name == "--frame-rate") {
            if (!number(value, 0, 1000, &n)) return false;
            pOptions->nFrameRate = int(n);
        } else if (name == "--seat") {
            if (!number(value, 0, 7, &n)) return false;
            pOptions->nSeat = int(n);
        } else if (name == "--surrender" && (value == "yes" || value == "no")) {
            pOptions->bAcceptSurrender = value == "yes";
        } else if (word.rfind("--", 0) == 0) {
            *pError = "unknown option " + word;
            return false;
        } else if (pOptions->strMatchFile.empty()) {
            pOptions->strMatchFile = word;
        } else {
            *pError = "one match file only: \"" + word + "\" is one too many";
            return false;
        }
    }
    // A replay brings its own set-up and commands; its match file, when given, places the
    // units the runner placed as it was recorded.
    if (pOptions->strMatchFile.empty() && pOptions->strPlayFile.empty()) {
        *pError = "no match file given";
        return false;
    }
    if (!pOptions->strPlayFile.empty() && !pOptions->strRecordFile.empty()) {
        *pError = "--play and --record: a replay played back is not recorded again";
        return false;
    }
    if (!pOptions->strReportFile.empty() && CsvPathOfReport(pOptions->strReportFile) == pOptions->strReportFile) {
        *pError = "--report=" + pOptions->strReportFile + ": the report's CSV goes beside it with the extension "
                  "\".csv\"; name the report otherwise (e.g. report.txt)";
        return false;
    }
    if (pOptions->nNetHostPort != 0 && !pOptions->strNetJoinHost.empty()) {
        *pError = "--net-host and --net-join: a machine hosts the session or joins it";
        return false;
    }
    if (pOptions->IsSessionRun() && (pOptions->bTwice || !pOptions->strPlayFile.empty() || !pOptions->strLoadFile.empty())) {
        *pError = "a network match (--net-host, --net-join) is played once, from its match file: no --twice, --play "
                  "or --load";
        return false;
    }
    if (pOptions->nNetHostPort != 0 && pOptions->nSeat > 0) {
        *pError = "--net-host plays seat 0";
        return false;
    }
    if (!pOptions->strNetJoinHost.empty() && pOptions->nSeat < 1) {
        *pError = "--net-join needs the seat this machine plays: --seat=1..7";
        return false;
    }
    if (pOptions->nSeat >= 0 && !pOptions->IsSessionRun()) {
        *pError = "--seat belongs to a network match (--net-host or --net-join)";
        return false;
    }
    if (!pOptions->strPlayFile.empty() && !pOptions->strLoadFile.empty()) {
        *pError = "--play and --load: a replay starts from its own set-up";
        return false;
    }
    return true;
}
