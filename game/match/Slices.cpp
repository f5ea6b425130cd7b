#include "Slices.h"

#include "CommandDispatch.h"
#include "GameClock.h"
#include "GameRand.h"
#include "GameRules.h"
#include "LightPointSets.h"
#include "Offers.h"
#include "LocalDelivery.h"
#include "MapSquares.h"
#include "MatchGlobals.h"
#include "MatchStart.h"
#include "ObjectRemoval.h"
#include "Replay.h"
#include "shell/Shell.h"
#include "objects/GameObject.h"
#include "objects/ObjectInfo.h"
#include "ai/CompPlayer.h"
#include "economy/Trade.h"
#include "economy/TransportDispatch.h"
#include "effects/EffectSeams.h"
#include "interface/InterfaceSeams.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "landscape/Decorations.h"
#include "net/NetSeams.h"
#include "plans/PlanSeams.h"
#include "setup/FavouriteDesigns.h"
#include "setup/SetupSeams.h"
#include "units/Projectile.h"
#include "units/Tunnel.h"

#include "3derr.h"
#include "3dmath.h"

#include <algorithm>
#include <cmath>

CommandBundle g_PendingCommands;
CommandBundle g_FrameBundle;
ObjectChecksumList g_ObjectChecksums;

namespace {

CGameObject* g_pFirstObject = nullptr;
uint32_t g_dwFrameChecksum = 0;
bool g_bChecksumsTaken = false;
// BetweenSlices runs once per game time.
bool g_bBetweenSlicesRan = false;
uint32_t g_dwLastBetweenSlices = 0;
// Day and night of the head lights.
bool g_bLightsChecked = false;
uint32_t g_dwLastLightCheck = 0;
bool g_bDay = true;
// Full Strategy economy timers.
uint32_t g_dwNextOfferTime = 0;
uint32_t g_dwLastMarketPriceUpdate = 0;
uint32_t g_dwLastAutoSale = 0;
// The terrain camera's values carried by the camera record.
struct CameraRecordSource {
    float fPitch = 0.0f;
    float fYaw = 0.0f;
    float afPosition[3] = {0.0f, 0.0f, 0.0f};
    float fHeight = 0.0f;
    float fDistance = 0.0f;
};
// The last values of the camera record.
CameraRecordSource g_LastCamera;

struct BundlesInit {
    BundlesInit()
    {
        g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
        g_FrameBundle.Reset(CMD_FRAME_BUNDLE);
    }
} g_BundlesInit;

[[noreturn]] void LoopSentry() { throw "loop sentry"; }

bool IsDay(uint32_t dwGameTime)
{
    const float fHour = GetHourOfDay(dwGameTime);
    return fHour > 7.0f && fHour < 18.0f;
}

// Day and night change the head lights: every object asks to switch them at a random
// moment within 15 s.
void UpdateHeadLights(CGameObject* pFirst)
{
    if (g_bLightsChecked && g_dwGameTime - g_dwLastLightCheck < 5000) return;
    g_bLightsChecked = true;
    g_dwLastLightCheck = g_dwGameTime;
    const bool bDay = IsDay(g_dwGameTime);
    if (bDay == g_bDay) return;
    g_bDay = bDay;
    int nSteps = 0;
    for (CGameObject* p = pFirst; p; p = p->m_pNextObject) {
        if (++nSteps > kLoopSentryLimit) LoopSentry();
        p->m_bLightsPending = 1;
        p->m_bLightsPendingValue = bDay ? 0 : 1;
        p->m_dwLightsDue = g_dwGameTime + uint32_t(FloatToInt(float(GameRand()) / 32767.0f * 15000.0f));
    }
}

// The camera record carries the main terrain camera's turn, place, height and distance; false
// without a camera.
bool GetCameraRecordSource(CameraRecordSource* pOut)
{
    CCameraController* pController = g_CameraController.Peek();
    _Terrain_Camera* pCamera = pController ? pController->PeekCamera() : nullptr;
    if (!pCamera) return false;
    Vec3 rotation;
    Vec3 position;
    pCamera->Get_Rotation(&rotation);
    pCamera->Get_Position(&position);
    pOut->fPitch = rotation.x;
    pOut->fYaw = rotation.y;
    pOut->afPosition[0] = position.x;
    pOut->afPosition[1] = position.y;
    pOut->afPosition[2] = position.z;
    pOut->fHeight = pCamera->_Height;
    pOut->fDistance = pCamera->_Distance;
    return true;
}

// The camera record of this slice: the values that changed (all of them in the first 50 slices).
void SendCameraRecord()
{
    CameraRecordSource now;
    if (!GetCameraRecordSource(&now)) return;
    const bool bAll = g_nAISlice < 50;
    alignas(4) uint8_t abRecord[16 + 7 * 4] = {};
    int32_t nFlags = 0;
    size_t nPos = 16;
    auto put = [&](float f) {
        WriteMessageF32(abRecord, nPos, f);
        nPos += 4;
    };
    if (bAll || std::fabs(now.fPitch - g_LastCamera.fPitch) > 0.01f) {
        nFlags |= 1;
        put(now.fPitch);
        g_LastCamera.fPitch = now.fPitch;
    }
    if (bAll || std::fabs(now.fYaw - g_LastCamera.fYaw) > 0.01f) {
        nFlags |= 2;
        put(now.fYaw);
        g_LastCamera.fYaw = now.fYaw;
    }
    bool bMoved = bAll;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(now.afPosition[i] - g_LastCamera.afPosition[i]) > 0.0001f) bMoved = true;
    if (bMoved) {
        nFlags |= 4;
        for (int i = 0; i < 3; ++i) {
            put(now.afPosition[i]);
            g_LastCamera.afPosition[i] = now.afPosition[i];
        }
    }
    if (bAll || std::fabs(now.fHeight - g_LastCamera.fHeight) > 0.005f) {
        nFlags |= 8;
        put(now.fHeight);
        g_LastCamera.fHeight = now.fHeight;
    }
    if (bAll || std::fabs(now.fDistance - g_LastCamera.fDistance) > 0.005f) {
        nFlags |= 16;
        put(now.fDistance);
        g_LastCamera.fDistance = now.fDistance;
    }
    if (nFlags == 0) return;
    reinterpret_cast<CGameMessage*>(abRecord)->Init(CMD_CAMERA_RECORD, int32_t(nPos));
    WriteMessageI32(abRecord, 12, nFlags);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(abRecord));
}

void RunSliceCommands()
{
    if (g_bNetworkGame) {
        size_t cbBundle = 0;
        if (const uint8_t* pBundle = ReceivedFrameBundle(&cbBundle)) {
            RunCommandBundleBytes(pBundle, cbBundle);
            ForgetFrameBundle();
        }
        return;
    }
    NoteSliceBundle();
    RunCommandBundle(&g_PendingCommands);
    g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
    RefillPendingCommands();
}

// The first object of the chain whose index lies above nIndex.
CGameObject* NextInChainAfter(uint16_t nIndex)
{
    int nSteps = 0;
    for (CGameObject* p = g_pFirstObject; p; p = p->m_pNextObject) {
        if (++nSteps > kLoopSentryLimit) LoopSentry();
        if (p->m_oi > nIndex && p->m_oi != kNoObject) return p;
    }
    return nullptr;
}

void UpdateObjects(CGameObject* pFirst, bool bChecksum)
{
    // Whether the match is decided is asked once, when the first object is checksummed (that
    // asking may break the last alliance, which an object updated before it must not see), and
    // kept for the others: no object's update changes the sides, the teams or the local player.
    int nDecided = -1;
    CGameObject* pNext = nullptr;
    for (CGameObject* p = pFirst; p; p = pNext) {
        pNext = p->m_pNextObject;
        const uint16_t nIndex = p->m_oi;
        const uint16_t nNextIndex = pNext ? pNext->m_oi : kNoObject;
        if (p->State & STATE_ONE_SHOT) continue;
        int nResult = 0;
        try {
            nResult = p->UpdateSlice(IsFullUpdate(p) ? 1 : 0);
        } catch (...) {
            EngineTrace("\n\n%d - !!!!! EXCEPTION Slicing %d: %s\n\n", g_nAISlice, int(nIndex), GetObjectName(p));
            DropFaultyObject(p);
            pNext = NextInChainAfter(nIndex);
            continue;
        }
        // An update may remove other objects (the next one among them): go on from the
        // next object that is still there.
        if (pNext && (nNextIndex >= kMaxObjects || g_apObjects[nNextIndex] != pNext)) pNext = NextInChainAfter(nIndex);
        // The checksum reads the object as its update left it and changes nothing: whether
        // this slice is checked (a network game's, every g_nNetCheckInterval slices, which
        // the console sets on each machine) must not decide the world. Rounding the transform
        // here moved it again at the next slice's start (the rounding truncates, so a rounded
        // value can lose another thousandth), and the objects updated after it saw it rounded:
        // the same match played without network, or continued from a saved game without one,
        // parted from it.
        if (nResult != 0 && bChecksum && g_apObjects[nIndex] == p) {
            if (nDecided < 0) nDecided = g_GameRules.IsGameDecided() ? 1 : 0;
            if (!nDecided) {
                p->ComputeChecksum();
                g_ObjectChecksums.entries.push_back({nIndex, int32_t(p->Checksum)});
                AddToFrameChecksum(p->Checksum);
            }
            g_bChecksumsTaken = true;
        }
    }
}

void RunEconomyTimers()
{
    if (g_GameRules.IsSkirmish()) return;
    if (g_dwGameTime > g_dwNextOfferTime) {
        OfferUpkeep();
        g_dwNextOfferTime += uint32_t(NextOfferInterval(g_nHumanPlayers + g_nComputerPlayers));
    }
    if (g_dwGameTime - g_dwLastMarketPriceUpdate >= 30000) {
        g_dwLastMarketPriceUpdate = g_dwGameTime;
        UpdateMarket();
    }
    if (g_dwGameTime - g_dwLastAutoSale >= 25000) {
        g_dwLastAutoSale = g_dwGameTime;
        SellTrickle();
    }
}

} // namespace

bool RunSimulation()
{
    if (g_bNetworkGame) {
        RunNetworkSlices();
        return true;
    }
    return RunLocalSlices();
}

bool RunLocalSlices()
{
    if (g_bPlayingReplay && (g_nReplaySpeed == 2 || g_nReplaySpeed == 3)) {
        g_dwGameTime = g_dwSliceGameStart + uint32_t(g_nSliceLength);
        return StartSlice(true);
    }
    UpdateGameTime();
    return StartSlice(int32_t(g_dwGameTime - g_dwSliceGameStart) >= g_nSliceLength);
}

bool StartSlice(bool bGo)
{
    if (!bGo) return true;
    BetweenSlices();
    g_dwSliceRealStart = uint32_t(timeGetTime());
    g_dwSliceGameStart = g_dwGameTime;
    if (!DoAISlice()) return false;
    UpdateSliceTiming();
    return true;
}

void RunNetworkSlices()
{
    if (UpdateGameTime() == g_nSliceLength) NetworkSliceStep();
    HostCheckSlice();
}

void NetworkSliceStep()
{
    if (ConfirmedSlice() != g_nAISlice) return;
    BetweenSlices();
    RunSliceNow();
    ReportSlice(g_nAISlice - 1, GetFrameChecksum());
}

void RunSliceNow()
{
    g_dwSliceRealStart = uint32_t(timeGetTime());
    g_dwSliceGameStart += uint32_t(g_nSliceLength);
    DoAISlice();
    UpdateSliceTiming();
}

bool DoAISlice()
{
    g_bLocalObjectLost = false;
    if (g_bPlayingReplay) g_bShowEnemy = 1;
    if (g_nAISlice == 0 && g_bNetworkGame) ShowCountdownBox(false);
    // The objects read the slice's start from g_dwSliceGameStart.
    if (g_nAISlice >= 2 && g_nAISlice <= 109) FeedFavouriteDesign();
    if (g_bPlayingReplay) UpdateReplayBar();
    g_bObjectSetChanged = false;
    const bool bResult = SliceAllObjects(RebuildObjectChain());
    ++g_nAISlice;
    if (g_bObjectSetChanged) {
        RebuildObjectChain();
        g_bObjectSetChanged = false;
    }
    if (g_bLocalObjectLost) RefreshUnitPanels();
    return bResult;
}

bool SliceAllObjects(CGameObject* pFirst)
{
    EvaluateLightEnvelopes(g_dwGameTime);
    UpdateHeadLights(pFirst);
    UpdateFormationGroups();
    int nSteps = 0;
    for (CGameObject* p = pFirst; p; p = p->m_pNextObject) {
        if (++nSteps > kLoopSentryLimit) LoopSentry();
        if (!(p->State & STATE_ONE_SHOT)) p->QuantizeTransform();
    }
    for (CGameObject* p = pFirst; p; p = p->m_pNextObject) p->UpdateFogVisibility();
    QuantizeProjectiles();
    if (g_bPlayingReplay && !ReplaySliceStep()) return false;
    RunWaitingComputerOrders();
    if (g_bRecordReplay) SendCameraRecord();
    RunSliceCommands();
    if (!g_bPlayingReplay) UpdateComputerPlayers();
    g_GameRules.Update();

    ResetFrameChecksum();
    g_ObjectChecksums.entries.clear();
    g_ObjectChecksums.nSlice = g_nAISlice;
    const bool bChecksum = IsMultiplayerGame() && g_nNetCheckInterval > 0 && g_nAISlice % g_nNetCheckInterval == 0;
    if (!bChecksum) g_bChecksumsTaken = false;
    g_nSlicePhase = g_nSlicePhase >= 2 ? 0 : g_nSlicePhase + 1;
    // Objects born by the commands join the chain at the next rebuild; removed ones have left it.
    SetObjectsPhase(true);
    struct PhaseEnd {
        ~PhaseEnd() { SetObjectsPhase(false); }
    } phaseEnd;
    UpdateObjects(GetFirstGameObject(), bChecksum);

    if (g_nAISlice & 1) RunTransportDispatch();
    UpdateProjectilesSlice();
    if (bChecksum) AddProjectileChecksums();
    SliceLandscapeObjects();
    StepTunnelObjects();
    PruneTrackedUnits();
    BattlePlanSlice();
    UpdateEffectsSlice();
    RunEconomyTimers();
    return true;
}

void BetweenSlices()
{
    RunReplayResyncsBeforeSlice();
    if (g_bBetweenSlicesRan && g_dwGameTime == g_dwLastBetweenSlices) return;
    g_bBetweenSlicesRan = true;
    g_dwLastBetweenSlices = g_dwGameTime;
    UpdateProjectilesBetweenSlices();
    int nSteps = 0;
    for (CGameObject* p = GetFirstGameObject(); p; p = p->m_pNextObject) {
        if (++nSteps > kLoopSentryLimit) LoopSentry();
        if (!(p->State & STATE_ONE_SHOT)) p->UpdateAnimations();
    }
    if (!g_bMatchEnding) RefreshFramePanels();
    UpdateLandscapeObjectEffects();
    UpdateNightLightMesh(GetHourOfDay(g_dwGameTime));
}

bool IsFullUpdate(const CGameObject* pObject)
{
    const uint32_t dwType = pObject->Type;
    const bool bSkirmish = g_GameRules.IsSkirmish();
    if (pObject->State & STATE_DESTROYED) return true;
    if (HasType(dwType, TYPE_AIRCRAFT) || HasType(dwType, TYPE_LANDMINE)) return true;
    switch (dwType) {
    case 0x203: case 0x80201: case 0x19A01: case 0x19A02: case 0x81A01: case 0x1A01: case 0x1CA01: case 0x205:
        return true;
    case 0x201: case 0x204: case 0x202:
        if (!bSkirmish) return true;
        break;
    default: break;
    }
    if (!bSkirmish) {
        if (dwType & TYPE_STRUCTURE) return true;
        if (pObject->m_oiContainedBy != kNoObject && IsValidObjectId(pObject->m_oiContainedBy)) return true;
    }
    if (IsObjectDue(pObject)) return true;
    return (dwType & TYPE_ARMED) && pObject->m_nNextAiToStep == g_nSlicePhase;
}

CGameObject* RebuildObjectChain()
{
    // Every object of every square and of the tunnels, in ascending index order. The table
    // is empty between rebuilds (the walk empties what it reads), and only the entries up to
    // the highest index found are walked.
    static CGameObject* apByIndex[kMaxObjects];
    int nEnd = 0;
    auto collect = [&](CGameObject* pHead) {
        int nSteps = 0;
        for (CGameObject* p = pHead; p; p = p->m_pNextInSquare) {
            if (++nSteps > kLoopSentryLimit) LoopSentry();
            if (p->m_oi < kMaxObjects) {
                apByIndex[p->m_oi] = p;
                nEnd = std::max(nEnd, int(p->m_oi) + 1);
            }
        }
    };
    // A walk the loop sentry stops leaves the table empty too.
    struct EmptyOnThrow {
        const int& nEnd;
        bool bWalked = false;
        ~EmptyOnThrow()
        {
            if (!bWalked) std::fill(apByIndex, apByIndex + nEnd, nullptr);
        }
    } emptyOnThrow{nEnd};
    for (MapSquare& square : g_MapSquares.squares) collect(square.pFirstObject);
    collect(FirstTunnelObject());
    emptyOnThrow.bWalked = true;
    CGameObject* pFirst = nullptr;
    CGameObject* pLast = nullptr;
    for (int i = 0; i < nEnd; ++i) {
        CGameObject* p = apByIndex[i];
        if (!p) continue;
        apByIndex[i] = nullptr;
        if (pLast) pLast->m_pNextObject = p;
        else pFirst = p;
        pLast = p;
    }
    if (pLast) pLast->m_pNextObject = nullptr;
    g_pFirstObject = pFirst;
    return pFirst;
}

void SetFirstGameObject(CGameObject* pFirst) { g_pFirstObject = pFirst; }

CGameObject* GetFirstGameObject()
{
    if (!g_pFirstObject) RebuildObjectChain();
    return g_pFirstObject;
}

bool IsMultiplayerGame() { return IsMultiplayerGameImpl(); }

uint32_t GetFrameChecksum() { return g_dwFrameChecksum; }
void AddToFrameChecksum(uint32_t nChecksum) { g_dwFrameChecksum += nChecksum; }
void ResetFrameChecksum() { g_dwFrameChecksum = 0; }
bool ChecksumsTaken() { return g_bChecksumsTaken; }

void ClearQueuedMessages()
{
    ClearQueuedNetworkMessages();
}

SliceLoopState GetSliceLoopState()
{
    SliceLoopState state;
    state.dwLastMarketUpdate = g_dwLastMarketPriceUpdate;
    state.dwLastAutoSale = g_dwLastAutoSale;
    state.dwNextOfferTime = g_dwNextOfferTime;
    state.bLightsChecked = g_bLightsChecked;
    state.dwLastLightCheck = g_dwLastLightCheck;
    state.bDay = g_bDay;
    state.bBetweenSlicesRan = g_bBetweenSlicesRan;
    state.dwLastBetweenSlices = g_dwLastBetweenSlices;
    return state;
}

void SetSliceLoopState(const SliceLoopState& state)
{
    g_dwLastMarketPriceUpdate = state.dwLastMarketUpdate;
    g_dwLastAutoSale = state.dwLastAutoSale;
    g_dwNextOfferTime = state.dwNextOfferTime;
    g_bLightsChecked = state.bLightsChecked;
    g_dwLastLightCheck = state.dwLastLightCheck;
    g_bDay = state.bDay;
    g_bBetweenSlicesRan = state.bBetweenSlicesRan;
    g_dwLastBetweenSlices = state.dwLastBetweenSlices;
}

void ResetSliceState()
{
    ForgetWaitingComputerOrders();
    g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
    g_FrameBundle.Reset(CMD_FRAME_BUNDLE);
    g_ObjectChecksums = ObjectChecksumList{};
    g_pFirstObject = nullptr;
    g_dwFrameChecksum = 0;
    g_bChecksumsTaken = false;
    g_bBetweenSlicesRan = false;
    g_dwLastBetweenSlices = 0;
    g_bLightsChecked = false;
    g_dwLastLightCheck = 0;
    g_bDay = true;
    g_dwNextOfferTime = 0;
    g_dwLastMarketPriceUpdate = 0;
    g_dwLastAutoSale = 0;
    g_LastCamera = CameraRecordSource{};
}
