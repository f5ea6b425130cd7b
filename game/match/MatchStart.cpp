#include "MatchStart.h"

#include "GameClock.h"
#include "GameRand.h"
#include "ComponentData.h"
#include "GameRules.h"
#include "MapSquares.h"
#include "LevelLoad.h"
#include "MatchGlobals.h"
#include "Player.h"
#include "campaign/Career.h"
#include "Replay.h"
#include "Slices.h"
#include "input/CameraKeys.h"
#include "net/NetSeams.h"
#include "objects/GameObject.h"
#include "setup/Camouflage.h"
#include "units/Projectile.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "setup/RecordFields.h"

#include "3derr.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

int32_t g_nHumanPlayers = 0;
int32_t g_nComputerPlayers = 0;
int32_t g_dpidHost = kNoNetworkId;
int32_t g_dpidLocalPlayer = kNoNetworkId;

uint16_t g_awObjectIdFirst[8];
uint16_t g_awObjectIdLast[8];
uint16_t g_awObjectIdCurrent[8];

namespace {

constexpr int32_t kUserExitCommand = 19050;

// A network start message has started this match already (a repeat starts nothing).
bool s_bStartedThisMatch = false;
// What stands in for the display and level steps of the start (the runner, tests).
CMatchStartStandIn* s_pStartStandIn = nullptr;
// The replay being played back was recorded in a network game.
bool s_bReplayWasNetwork = false;
// The host of the network game that the replay being played back recorded.
int32_t s_dpidRecordedHost = kNoNetworkId;
// The division a replay was recorded in rules its playback, whatever the career says now; the
// next match that is no replay goes back to the career.
bool s_bDivisionFromReplay = false;

bool IsRecording() { return g_bRecordReplay && !g_bPlayingReplay; }

int UsedSlots(const CGameSetup& s) { return std::clamp(s.m_nHumans + s.m_nComputers, 0, kSetupSlots); }

// The integer part of GameRand / 32767 x nScale, drawn again while it is 0.
int DrawNonZero(int nScale)
{
    for (;;) {
        const int n = FloatToInt(float(GameRand()) / 32767.0f * float(nScale));
        if (n != 0) return n;
    }
}

void CopyName(char* pszOut, const char* pszName)
{
    std::memset(pszOut, 0, 13);
    if (pszName) std::strncpy(pszOut, pszName, 12);
}

bool SlotHoldsCamo(const CGameSetup& s, int nId)
{
    for (int i = 0; i < UsedSlots(s); ++i)
        if (s.m_aPlayers[i].m_nCamoId == nId) return true;
    return false;
}

bool SlotHoldsInsignia(const CGameSetup& s, const char* pszName)
{
    for (int i = 0; i < UsedSlots(s); ++i)
        if (std::strncmp(s.m_aPlayers[i].m_szInsignia, pszName, 12) == 0) return true;
    return false;
}

bool SlotHoldsTeam(const CGameSetup& s, int nTeam)
{
    for (int i = 0; i < UsedSlots(s); ++i)
        if (s.m_aPlayers[i].m_nTeam == nTeam) return true;
    return false;
}

// The lowest insignia entry whose name no slot holds; the list ends at the first entry
// without a name.
void ChooseInsignia(CGameSetup* pSetup, CSetupPlayer* pSlot)
{
    for (int nEntry = 1;; ++nEntry) {
        const char* pszName = GetInsigniaName(nEntry);
        if (!pszName) return;
        if (!SlotHoldsInsignia(*pSetup, pszName)) {
            CopyName(pSlot->m_szInsignia, pszName);
            return;
        }
    }
}

} // namespace

void LoadEmptyWorld(const StartGameMessage* pMessage)
{
    const CGameSetup& s = pMessage->setup;
    g_GameRules.SetSettings(s.m_Settings);
    const float fSize = float(s.m_Settings.m_nArenaSize > 0 ? s.m_Settings.m_nArenaSize : 3000);
    InitMapSquares(0.0f, 0.0f, fSize, fSize);
    for (int i = 0; i < UsedSlots(s); ++i) {
        CPlayer& p = g_aPlayers[i];
        const CSetupPlayer& slot = s.m_aPlayers[i];
        p.m_nModels = slot.m_nModels;
        p.m_nCountry = slot.m_nTeam;
        p.m_nCamouflage = slot.m_nCamoId;
        p.m_dpid = i < s.m_nHumans ? pMessage->adpidPlayers[i] : 0;
        p.ResetForGame();
        if (i >= s.m_nHumans) p.StartGame(1);
        p.ComputeScoutingRadius();
    }
}

namespace {

} // namespace

// ---- Start message ------------------------------------------------------------------------

void StartGameMessage::Write(uint8_t* pOut) const
{
    CRecordFieldWriter w(pOut);
    w.Int(nType);
    w.Int(nSize);
    w.Int(dpidSender);
    w.Int(dpidHost);
    for (const int32_t& n : adpidPlayers) w.Int(n);
    w.Int(bFromReplay);
    setup.Write(pOut + w.Offset());
}

bool StartGameMessage::Read(const uint8_t* pIn, size_t cbIn, std::string* pstrError)
{
    auto refuse = [pstrError](const char* pszWhy) {
        if (pstrError) *pstrError = pszWhy;
        return false;
    };
    if (!pIn || cbIn != kStartMessageSize) return refuse("a start message of the wrong size");
    StartGameMessage m;
    CRecordFieldReader r(pIn);
    r.Int(m.nType);
    r.Int(m.nSize);
    r.Int(m.dpidSender);
    r.Int(m.dpidHost);
    for (int32_t& n : m.adpidPlayers) r.Int(n);
    r.Int(m.bFromReplay);
    if (m.nType != kStartMessageType || m.nSize != int32_t(kStartMessageSize))
        return refuse("not a start message");
    if (!m.setup.Read(pIn + r.Offset(), kGameSetupSize, pstrError)) return false;
    *this = m;
    return true;
}

// ---- Seeds --------------------------------------------------------------------------------

int32_t ComputeLocalSeed(const CGameSetup& setup, uint32_t dwNow)
{
    int64_t nSum = 0;
    for (int i = 0; i < UsedSlots(setup); ++i) {
        const CSetupPlayer& p = setup.m_aPlayers[i];
        nSum += int64_t(p.m_nModels) + p.m_nTeam + p.m_nCamoId;
    }
    // A set-up whose sum is not positive would divide by zero (or by a negative number).
    if (nSum < 1) nSum = 1;
    return int32_t(uint64_t(dwNow) / (uint64_t(nSum) * 1000u) + 1u);
}

void SetStartSeedFromGameRand() { g_GameSetup.m_nStartSeed = int32_t(g_nRandSeed); }

bool IsMultiplayerGameImpl() { return g_bNetworkGame || (g_bPlayingReplay && s_bReplayWasNetwork); }

int32_t MatchHostNetId()
{
    if (g_bPlayingReplay) return s_bReplayWasNetwork ? s_dpidRecordedHost : kNoNetworkId;
    return g_dpidHost;
}

// ---- Computer slots and unit caps ---------------------------------------------------------

void PrepareComputerSlots(CGameSetup* pSetup)
{
    if (!pSetup || g_bPlayingReplay) return;
    const int nFirst = std::clamp(pSetup->m_nHumans, 0, kSetupSlots);
    const int nEnd = UsedSlots(*pSetup);
    const int nFormat = pSetup->m_Settings.m_nGameFormat;
    if (nFormat == 3 && !g_bNetworkGame) {
        for (int i = nFirst; i < nEnd; ++i) ChooseInsignia(pSetup, &pSetup->m_aPlayers[i]);
        return;
    }
    if (nFormat == 1 && !g_bNetworkGame) return;
    for (int i = nFirst; i < nEnd; ++i) {
        CSetupPlayer& slot = pSetup->m_aPlayers[i];
        slot.m_nCamoId = -1;
        slot.m_nTeam = 1;
        slot.m_nModels = 1;
    }
    for (int i = nFirst; i < nEnd; ++i) {
        CSetupPlayer& slot = pSetup->m_aPlayers[i];
        int nCamo = 1;
        while (SlotHoldsCamo(*pSetup, nCamo)) ++nCamo;
        slot.m_nCamoId = nCamo;
        CopyName(slot.m_szCamo, GetCamoNameById(nCamo));
        std::memset(slot.m_szInsignia, 0, sizeof slot.m_szInsignia);
        ChooseInsignia(pSetup, &slot);
        // The next free country after the first slot's, wrapping round 1..32.
        int nTeam = pSetup->m_aPlayers[0].m_nTeam;
        if (nTeam < 1 || nTeam > 32) nTeam = 0;
        for (int n = 0; n < 32; ++n) {
            nTeam = nTeam % 32 + 1;
            if (!SlotHoldsTeam(*pSetup, nTeam)) break;
        }
        slot.m_nTeam = nTeam;
        slot.m_nModels = DrawNonZero(4);
    }
}

void ApplyUnitCaps(CGameSetup* pSetup)
{
    if (!pSetup || ReadIniInt("GameProfiles", "AutoConfig", 1) == 0) return;
    CGameSettings& s = pSetup->m_Settings;
    const int n = pSetup->m_nHumans + pSetup->m_nComputers;
    if (s.m_nPlayStyle == 0) {
        const int nCap = n == 5 ? 40 : (n == 6 || n == 7) ? 35 : n >= 8 ? 30 : 50;
        s.m_nUnitInitial = std::min(s.m_nUnitInitial, nCap);
        s.m_nUnitMax = std::min(s.m_nUnitMax, nCap);
    } else if (s.m_nPlayStyle == 1 && g_bNetworkGame) {
        const int nCap = (n == 4 || n == 5) ? 90 : (n == 6 || n == 7) ? 80 : n >= 8 ? 70 : 100;
        s.m_nUnitInitial = std::min(s.m_nUnitInitial, 15);
        s.m_nUnitMax = std::min(s.m_nUnitMax, nCap);
    }
}

void PickRandomTeam(CGameSetup* pSetup, int nSlots, int nSlot)
{
    if (!pSetup || nSlot < 0 || nSlot >= kSetupSlots) return;
    nSlots = std::clamp(nSlots, 0, kSetupSlots);
    // At most eight of the 32 countries are held, so a free one is always found.
    auto isHeld = [pSetup, nSlots](int nTeam) {
        for (int i = 0; i < nSlots; ++i)
            if (pSetup->m_aPlayers[i].m_nTeam == nTeam) return true;
        return false;
    };
    int nTeam;
    do nTeam = DrawNonZero(32);
    while (isHeld(nTeam));
    if (!g_bPlayingReplay) pSetup->m_aPlayers[nSlot].m_nTeam = nTeam;
}

// ---- The start ----------------------------------------------------------------------------

void ForgetPlaybackStart()
{
    s_bReplayWasNetwork = false;
    if (!s_bDivisionFromReplay) return;
    ClearDivisionOverride();
    ResetDivisionCache();
    s_bDivisionFromReplay = false;
}

void OnHitStartGame(CGameSetup* pSetup)
{
    if (!pSetup) return;
    CGameSetup setup = *pSetup;
    const int nPractice = int(g_bPracticeGame);
    if (g_bPlayingReplay) {
        int32_t nDivision = 0, bNetwork = 0, nSeed = 0;
        uint8_t bPractice = 0;
        if (!ReadReplayHeader(&setup, &nDivision, &bNetwork, &nSeed, &bPractice)) {
            EngineTrace("OnHitStartGame() - the replay's header cannot be read: no match");
            return;
        }
        s_bReplayWasNetwork = bNetwork != 0;
        g_nRandSeed = uint32_t(nSeed);
        // The division sets the computer players' pace, their bonuses and the extractors' and
        // factories' rates: the playback takes the recording's.
        if (SetDivisionOverride(nDivision)) {
            s_bDivisionFromReplay = true;
            ResetDivisionCache();
        }
        EngineTrace("OnHitStartGame() - Read start seed as %d, DIVISION: %d, Practice=%d", nSeed, nDivision,
                    int(bPractice));
    } else {
        ForgetPlaybackStart();
    }
    if (!g_bPlayingReplay && g_bRecordReplay) {
        PrepareComputerSlots(&setup);
        ApplyUnitCaps(&setup);
        *pSetup = setup;
        const int nDivision = GetPlayerDivision();
        WriteReplayHeader(&setup, nDivision, g_bNetworkGame, setup.m_nStartSeed, uint8_t(nPractice));
        EngineTrace("OnHitStartGame() - write start seed as %d, DIVISION: %d, Practice=%d", setup.m_nStartSeed,
                    nDivision, nPractice);
    }
    if (!g_bNetworkGame) g_dpidLocalPlayer = kNoNetworkId;

    auto pMessage = std::make_unique<StartGameMessage>();
    pMessage->dpidHost = g_dpidLocalPlayer;
    pMessage->bFromReplay = g_bPlayingReplay ? 1 : 0;
    pMessage->setup = setup;
    // A network game's recording keeps each human's network id in his slot's spare word: the
    // playback gives the players those ids again, and with them the senders of the commands.
    if (g_bPlayingReplay && s_bReplayWasNetwork)
        for (int i = 0; i < kSetupSlots; ++i)
            pMessage->adpidPlayers[i] = i < setup.m_nHumans ? setup.m_aPlayers[i].m_nReserved : 0;
    g_nHumanPlayers = setup.m_nHumans;

    if (g_bNetworkGame) {
        if (!RunNetworkStart(pMessage.get()))
            EngineTrace("OnHitStartGame() - the network start is not available: no match");
    } else {
        OnStartGame(pMessage.get());
    }

    if (g_bPlayingReplay) {
        g_bShowEnemy = 1;
        SetAlternateView(true);
    } else {
        g_bShowEnemy = 0;
    }
}

void OnStartGame(const StartGameMessage* pMessage)
{
    if (!pMessage) return;
    if (g_bNetworkGame) {
        if (pMessage->dpidHost != g_dpidLocalPlayer) AcknowledgeStart(pMessage);
        if (s_bStartedThisMatch) return;
        s_bStartedThisMatch = true;
        if (pMessage->dpidHost != g_dpidLocalPlayer && IsRecording())
            WriteReplayHeader(&pMessage->setup, GetPlayerDivision(), 1, pMessage->setup.m_nStartSeed,
                              uint8_t(g_bPracticeGame));
    }

    EngineTrace("OnStartGame()\n\n");
    ResetAllGlobals();
    g_GameSetup = pMessage->setup;
    g_dpidHost = pMessage->dpidHost;

    if (g_bNetworkGame) SeedGameRand(g_dpidHost);
    else SeedGameRand(ComputeLocalSeed(g_GameSetup, uint32_t(timeGetTime())));

    if (g_bPlayingReplay) {
        int32_t nSeed = 0;
        s_dpidRecordedHost = kNoNetworkId;
        if (ReadReplaySeed(&nSeed)) {
            g_nRandSeed = uint32_t(nSeed);
            // A network game is seeded with its host's id: the recording names its host so.
            if (s_bReplayWasNetwork) s_dpidRecordedHost = nSeed;
        }
    } else if (g_bRecordReplay) {
        AppendReplaySeed(int32_t(g_nRandSeed));
        if (g_bNetworkGame) NoteReplayPlayerIds(pMessage->adpidPlayers);
    }
    EngineTrace("Rand is seeded with %d", int32_t(g_nRandSeed));

    ResetObjectIdRanges();
    g_nHumanPlayers = g_GameSetup.m_nHumans;
    g_nComputerPlayers = g_GameSetup.m_nComputers;
    g_dwSliceRealStart = uint32_t(timeGetTime());

    if (!g_bPlayingReplay && !InitMainGameMode()) {
        EngineTrace("*** FATAL ERROR !InitMainGameMode() in OnstartGame() taxonomy.cpp");
        PostFrontEndCommand(kUserExitCommand);
        return;
    }

    EngineTrace("Loading models and landscape");
    if (!(s_pStartStandIn ? s_pStartStandIn->LoadLevel(pMessage) : LoadLevel(pMessage))) {
        // The level load has said why; the match does not run: the front end says why and
        // comes back with its main menu.
        EngineTrace("*** FATAL ERROR: the match cannot be built: %s", GetLevelLoadError().c_str());
        PostFrontEndCommand(FE_START_FAILED);
        return;
    }
    // The match settings scale the armies' components and unit records.
    ApplySettingPercents();

    if (g_bNetworkGame) {
        ElectHost();
    } else {
        g_bMatchRunning = 1;
    }
    g_dwSliceRealStart = uint32_t(timeGetTime());
    EngineTrace("OnStartGame(): Done\n\n");
    CreateKeyMap();
}

void ClearMatchStartedFlag() { s_bStartedThisMatch = false; }
bool HasMatchStarted() { return s_bStartedThisMatch; }

bool InitMainGameMode() { return s_pStartStandIn ? s_pStartStandIn->InitMainGameMode() : SetUpGameDisplay(); }

void SetMatchStartStandIn(CMatchStartStandIn* pStandIn) { s_pStartStandIn = pStandIn; }

// ---- Object indices -----------------------------------------------------------------------

void ResetObjectIdRanges()
{
    for (int p = 0; p < 8; ++p) {
        g_awObjectIdFirst[p] = uint16_t(p * kObjectIdsPerPlayer + 1);
        g_awObjectIdLast[p] = uint16_t(p * kObjectIdsPerPlayer + kObjectIdsPerPlayer - 1);
        g_awObjectIdCurrent[p] = g_awObjectIdFirst[p];
    }
}

uint16_t GetNextObjectId(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= 8) return kNoObject;
    const uint16_t wFirst = g_awObjectIdFirst[nPlayer];
    const uint16_t wLast = g_awObjectIdLast[nPlayer];
    uint16_t c = g_awObjectIdCurrent[nPlayer];
    // Ranges are reset at every match start; one that never was is set up now.
    if (wFirst == 0 || c < wFirst || c > wLast) {
        ResetObjectIdRanges();
        return GetNextObjectId(nPlayer);
    }
    // A range holds 1023 indices, so neither walk comes near the 10000 steps after which
    // the loops of the object code give up.
    for (int nWraps = 0;;) {
        while (g_apObjects[c] && c < wLast) ++c;
        if (!g_apObjects[c]) break;
        if (++nWraps == 2) return kNoObject;
        c = wFirst;
    }
    g_awObjectIdCurrent[nPlayer] = c;
    return c;
}

bool IsUnitLimitReached(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return true;
    return g_aPlayers[nPlayer].IsUnitLimitReached();
}

uint16_t SpawnObject(int nSpecIndex, const Vec3* pPos, int nPlayer, float fHeading)
{
    if (!pPos) return kNoObject;
    const uint16_t oi = GetNextObjectId(nPlayer);
    if (oi == kNoObject) {
        EngineTrace("SpawnObject: player %d has no free object index", nPlayer);
        return kNoObject;
    }
    const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpecIndex, *pPos, fHeading);
    return BirthObject(&msg) ? oi : kNoObject;
}

bool BirthProjectile(uint16_t wShooter, const Vec3* pStart, int nKind, const uint32_t* pLaunch, uint16_t wValue1,
                     uint16_t wValue2, uint32_t dwValue, const Vec3* pTarget, int nFactoryValue)
{
    const CGameObject* pShooter = GetGameObject(wShooter);
    if (!pShooter || !pStart || !pLaunch || !pTarget) return false;
    // The owner's shell entry for the kind.
    const int nOwner = pShooter->m_wPlayer;
    if (nOwner >= kMaxPlayers || nKind < 0 || nKind >= int(g_anShellCount[nOwner]) || nKind >= kShellRecords)
        return false;
    // The 74-byte birth message, never sent: the rotation and its order are the launch record.
    ProjectileBirthMessage msg;
    msg.wOwner = uint16_t(nOwner);
    msg.nShellRow = nKind;
    msg.vPosition = *pStart;
    float afRotation[3];
    std::memcpy(afRotation, pLaunch, sizeof afRotation);
    msg.vRotation = Vec3(afRotation[0], afRotation[1], afRotation[2]);
    msg.nRotationOrder = int32_t(pLaunch[3]);
    msg.oiShooter = wShooter;
    msg.oiTarget = wValue1;
    msg.wWeaponValue = wValue2;
    msg.nSpeed = int32_t(dwValue);
    msg.vTargetPosition = *pTarget;
    return BirthProjectile(&msg, &g_aShells[nOwner][nKind], nFactoryValue) != nullptr;
}
