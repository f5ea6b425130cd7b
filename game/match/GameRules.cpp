/*
 * Keeps the rules of the running match: its settings, a word of state bits for each player, the
 * phase limits on the game clock and the messages they raise. ApplySettings shifts the limits
 * behind the selection time, and SetInitialUnitsReceived gives unused minutes back. Update
 * compares the limits with the clock and turns them into the player bits that tests such as
 * MayAttack and CanMine read. Two masks, m_dwWarned and m_dwPassed, keep a phase's warning and its
 * closing message to one each. SaveState and ReadState carry this state, with the moved limits and
 * the flags, through a saved game.
 */
#include "GameRules.h"

#include "Eliminations.h"
#include "MatchGlobals.h"
#include "MatchScreen.h"
#include "Player.h"
#include "Slices.h"
#include "objects/Flag.h"
#include "objects/GameObject.h"
#include "shell/GameText.h"
#include "interface/InterfaceSeams.h"
#include "units/Aircraft.h"

#include "RecordBytes.h"
#include "objects/ObjectRecord.h"

#include <algorithm>
#include <cmath>
#include <iterator>

CGameRules g_GameRules;

namespace {

// A player number outside the eight slots falls back to 0, so callers can index m_adwPlayerState
// and g_aPlayers with the result unchecked.
int LocalPlayer() { return g_nLocalPlayer < 8 ? int(g_nLocalPlayer) : 0; }

bool IsPlayer(int nPlayer) { return nPlayer >= 0 && nPlayer < 8; }

// 10 x v while that is below 99 or equal to 100; beyond, the steeper scale.
int ScalePercent(int v, int nSteep, int nOffset)
{
    const int n = 10 * v;
    if (n < 99 || n == 100) return n;
    // The scales meet at 10: with 100 and 900, 9 gives 90, 10 gives 100, 11 gives 200 and 20 gives
    // 1100. With 50 and 400, as for ammunition, 11 gives 150 and 20 gives 600.
    return nSteep * v - nOffset;
}

int64_t LimitMs(int nLimit, int nUnitMs) { return int64_t(nLimit) * nUnitMs; }

// The limit has passed: it is not -1 and its time, as an unsigned 32-bit value, lies
// below the game time.
bool LimitPassed(int nLimit, int nUnitMs)
{
    // The comparison is strict: 5 minutes have passed at 300001 ms, not at 300000. A limit of -2
    // minutes wraps to 4294847296 ms and so lies far ahead, not behind.
    return nLimit != -1 && uint32_t(LimitMs(nLimit, nUnitMs)) < g_dwGameTime;
}

int32_t RemainingMs(int nLimit, int nUnitMs)
{
    const int64_t n = LimitMs(nLimit, nUnitMs) - int64_t(g_dwGameTime);
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

} // namespace

bool CheckTimeLimit(int nSeconds) { return LimitPassed(nSeconds, 1000); }

bool CheckTimeLimitMinutes(int nMinutes) { return LimitPassed(nMinutes, 60000); }

int32_t MinutesLimitRemainingMs(int nMinutes) { return nMinutes == -1 ? 120000 : RemainingMs(nMinutes, 60000); }

int32_t SecondsLimitRemainingMs(int nSeconds) { return nSeconds == -1 ? 2000 : RemainingMs(nSeconds, 1000); }

CGameRules::CGameRules()
{
    m_Settings.SetDefaults();
    ResetState();
}

CGameRules::~CGameRules() { FreeFlags(); }

// Goes further than ResetState, which leaves teams, settings, player count, the hunt and the
// turn's player as they are.
void CGameRules::Reset()
{
    ResetTeams();
    ResetState();
    m_Settings = CGameSettings();
    m_Settings.SetDefaults();
    m_nPlayerCount = 0;
    m_nHuntStart = m_nHuntEnd = 0;
    m_nHunted = -1;
    m_nTurnPlayer = 0;
}

// Takes the settings as they are, with limits that may already have been moved. The restore after
// a match relies on this: ApplySettings would add the selection time a second time and clear the
// match state.
void CGameRules::SetSettings(const CGameSettings& settings)
{
    m_Settings = settings;
    m_nPlayerCount = settings.m_nPlayerCount;
}

void CGameRules::FreeFlags()
{
    m_apFlags.clear();
    // Flags standing on a landscape go with its tiles; those made without one are ours.
    for (CFlag* pFlag : m_apOwnedFlags) delete pFlag;
    m_apOwnedFlags.clear();
}

void CGameRules::ResetState()
{
    FreeFlags();
    for (uint32_t& dw : m_adwPlayerState) dw = 0;
    m_dwWarned = 0;
    m_dwPassed = 0;
    m_nEndDeadline = 0;
    m_nNextSnapshotMinute = 0;
    m_nGameMinutes = 0;
    m_nTurnDeadline = 0;
    m_anMessageIds.clear();
    m_nNextMessageId = kFirstRulesMessageId;
    m_fRateFactor = 1.0f;
    ShowCountdownBox(false);
}

void CGameRules::ApplySettings(const CGameSettings& settings)
{
    m_bCountdownBox = false;
    ResetState();
    m_Settings = settings;
    CGameSettings& s = m_Settings;
    // Selection time includes the design time from here on, so the limits below move by both:
    // design 2, selection 3 and attack 5 give selection 5 and attack 10.
    if (HasDesignTime()) s.m_nTimeSelect += s.m_nTimeDesign;
    m_nPlayerCount = s.m_nPlayerCount;
    if (HasSelectionTime()) {
        // Attack and scouting without a limit open when the selection ends, so -1 counts as 0; for
        // mining and the total time -1 means no end and must stay -1.
        s.m_nTimeAttack = (s.m_nTimeAttack == -1 ? 0 : s.m_nTimeAttack) + s.m_nTimeSelect;
        s.m_nTimeScout = (s.m_nTimeScout == -1 ? 0 : s.m_nTimeScout) + s.m_nTimeSelect;
        if (s.m_nTimeMine != -1) s.m_nTimeMine += s.m_nTimeSelect;
        if (s.m_nTimeTotal != -1) s.m_nTimeTotal += s.m_nTimeSelect;
        // The deadline is in seconds while the limits are in minutes: selection 5 and a turn of 60
        // give 360, and the opening below adds 120 outside Skirmish.
        if (IsTurnBased()) m_nTurnDeadline = s.m_nTimeSelect * 60 + s.m_nTimeTurn;
    }
    // The opening of Turn Based.
    if (!IsSkirmish()) m_nTurnDeadline += 120;
    m_nTurnPlayer = 0;
    m_fRateFactor = float(s.m_nUnitIncrease) / 10.0f;
}

// ---- Settings tests ------------------------------------------------------------------

bool CGameRules::IsEconomyEnabled() const { return (m_Settings.m_nOptions & OPT_ECONOMY) != 0; }
bool CGameRules::GetOptionBit2() const { return (m_Settings.m_nOptions & 0x4) != 0; }
bool CGameRules::GetOptionBit4() const { return (m_Settings.m_nOptions & 0x10) != 0; }
bool CGameRules::BreaksLastAlliance() const { return (m_Settings.m_nOptions & OPT_BREAK_LAST_ALLIANCE) != 0; }
bool CGameRules::HasSharedArmy() const { return (m_Settings.m_nOptions & OPT_SHARED_ARMY) != 0; }
bool CGameRules::LocalPlayerRunsBase() const { return (m_Settings.m_nOptions & OPT_LOCAL_RUNS_BASE) != 0; }
bool CGameRules::ShufflesStartPositions() const { return (m_Settings.m_nOptions & OPT_SHUFFLE_STARTS) != 0; }
bool CGameRules::KeepsAttackButton() const { return (m_Settings.m_nOptions & (1 << 18)) != 0; }
bool CGameRules::KeepsCustomButton() const { return (m_Settings.m_nOptions & (1 << 21)) != 0; }
bool CGameRules::KeepsDesignButton() const { return (m_Settings.m_nOptions & (1 << 19)) != 0; }
bool CGameRules::KeepsFormationButton() const { return (m_Settings.m_nOptions & (1 << 22)) != 0; }
bool CGameRules::KeepsResourceButton() const { return (m_Settings.m_nOptions & (1 << 20)) != 0; }
bool CGameRules::IsSkirmish() const { return m_Settings.m_nPlayStyle == 0; }
bool CGameRules::IsHunterAndHunted() const { return m_Settings.m_nStyle == 1; }
bool CGameRules::IsCaptureTheFlag() const { return m_Settings.m_nStyle == 2; }
bool CGameRules::IsTurnBased() const { return m_Settings.m_nStyle == 3; }
bool CGameRules::HasSelectionTime() const { return m_Settings.m_nTimeSelect > 0; }
bool CGameRules::HasDesignTime() const { return m_Settings.m_nTimeDesign > 0; }
bool CGameRules::IsDesignAllowed() const { return (m_Settings.m_nUnitFlags & UNITFLAG_DESIGNER) != 0; }
bool CGameRules::GetUnitFlagBit2() const { return (m_Settings.m_nUnitFlags & UNITFLAG_VETERANCY) != 0; }
bool CGameRules::GetUnitFlagBit3() const { return (m_Settings.m_nUnitFlags & UNITFLAG_TIRING) != 0; }
float CGameRules::GetDepositFactor() const { return float(m_Settings.m_nInitialDeposit) / 10.0f; }
float CGameRules::GetIncreaseFactor() const { return float(m_Settings.m_nUnitIncrease) / 10.0f; }
int CGameRules::GetWeaponPercent() const { return ScalePercent(m_Settings.m_nUnitWeapon, 100, 900); }
int CGameRules::GetFuelPercent() const { return ScalePercent(m_Settings.m_nUnitFuel, 100, 900); }
int CGameRules::GetArmourPercent() const { return ScalePercent(m_Settings.m_nUnitArmour, 100, 900); }
int CGameRules::GetAmmoPercent() const { return ScalePercent(m_Settings.m_nUnitAmmo, 50, 400); }
bool CGameRules::IsAmmoMaximal() const { return m_Settings.m_nUnitAmmo == 20 || m_Settings.m_nPlayStyle == 0; }

// ---- Player tests and setters ----------------------------------------------------------

bool CGameRules::IsLocalPlayerDead() const { return (m_adwPlayerState[LocalPlayer()] & PSTATE_OUT) != 0; }

void CGameRules::SetPlayerOut(int nPlayer)
{
    if (IsPlayer(nPlayer)) m_adwPlayerState[nPlayer] |= PSTATE_OUT;
}

bool CGameRules::IsScoutingOver(int nPlayer) const
{
    return IsPlayer(nPlayer) && (m_adwPlayerState[nPlayer] & PSTATE_SCOUTED) != 0;
}

bool CGameRules::MayAttack(int nPlayer) const
{
    return IsPlayer(nPlayer) && (m_adwPlayerState[nPlayer] & PSTATE_ATTACK) != 0;
}

bool CGameRules::CanMine(int nPlayer) const
{
    return IsPlayer(nPlayer) && (m_adwPlayerState[nPlayer] & PSTATE_MINE) != 0;
}

void CGameRules::SetDesignDone(int nPlayer)
{
    if (IsPlayer(nPlayer)) m_adwPlayerState[nPlayer] |= PSTATE_DESIGNED;
}

bool CGameRules::IsDesignDone(int nPlayer) const
{
    return IsPlayer(nPlayer) && (m_adwPlayerState[nPlayer] & PSTATE_DESIGNED) != 0;
}

bool CGameRules::IsSelectionDone(int nPlayer) const
{
    return IsPlayer(nPlayer) && (m_adwPlayerState[nPlayer] & PSTATE_SELECTED) != 0;
}

bool CGameRules::SharesControl(int nPlayer) const { return HasControlPartner(nPlayer); }

// Records one player's arrival and ends the selection for everybody once all m_nPlayerCount
// players have arrived; until then it returns from the first loop. Call it once for each player: a
// call after the last arrival would run the rest again and could take more minutes off the limits.
void CGameRules::SetInitialUnitsReceived(int nPlayer)
{
    if (!IsPlayer(nPlayer)) return;
    m_adwPlayerState[nPlayer] |= PSTATE_UNITS_ARRIVED;
    const int nCount = std::clamp(m_nPlayerCount, 0, 8);
    for (int p = 0; p < nCount; ++p)
        if (!(m_adwPlayerState[p] & PSTATE_UNITS_ARRIVED)) return;
    ShowCountdownBox(false);
    for (int p = 0; p < nCount; ++p) m_adwPlayerState[p] |= PSTATE_SELECTED;

    CGameSettings& s = m_Settings;
    if (HasSelectionTime()) {
        // The unused selection minutes are given back.
        const int m = MinutesLimitRemainingMs(s.m_nTimeSelect) / 60000 + 1;
        // m is the whole minutes left plus one: selection 5 ended at 2:30 leaves 150000 ms, so m
        // is 3 and an attack limit of 10 becomes 7. m_nTimeSelect itself stays as it was.
        if (m > 0) {
            s.m_nTimeAttack -= m;
            s.m_nTimeScout -= m;
            if (s.m_nTimeMine != -1) s.m_nTimeMine -= m;
            if (s.m_nTimeTotal != -1) s.m_nTimeTotal -= m;
        }
        if (IsHunterAndHunted()) ComputeHuntSchedule();
        if (IsTurnBased()) {
            // The deadline set by ApplySettings is replaced by one counted from now: at 150000 ms
            // a turn of 60 ends at second 210.
            m_nTurnDeadline = int32_t(g_dwGameTime / 1000) + s.m_nTimeTurn;
            ShowTurnMessage(false);
        }
    }
    // The aircraft take to the air where they stand when the match proper begins.
    for (CGameObject* p = RebuildObjectChain(); p; p = p->m_pNextObject)
        if ((p->Type & 0x10200) == 0x10200) LaunchAircraftAtSelectionEnd(p);
}

// ---- Time limits ----------------------------------------------------------------------

int CGameRules::GetMinuteLimitState(int nMinutes, int nValueForNone) const
{
    // Answers 0 with a minute or more left, 1 in the last minute and 2 once passed. The caller
    // says what no limit means: mining and total time pass 0, so they never run out, while
    // scouting and attack pass 2, so they are open at once.
    if (nMinutes == -1) return nValueForNone;
    if (CheckTimeLimitMinutes(nMinutes)) return 2;
    return MinutesLimitRemainingMs(nMinutes) < 60000 ? 1 : 0;
}

int CGameRules::GetSecondLimitState(int nSeconds, int nValueForNone) const
{
    if (nSeconds == -1) return nValueForNone;
    if (CheckTimeLimit(nSeconds)) return 2;
    return SecondsLimitRemainingMs(nSeconds) < 10000 ? 1 : 0;
}

// ---- Messages ---------------------------------------------------------------------------

int CGameRules::ShowRulesMessage(int nLayout, const char* pszText, uint32_t dwMs, uint32_t dwColour)
{
    CMasterInterface* pScreen = GetMasterInterface();
    if (!pScreen) return 0;
    const int nId = m_nNextMessageId++;
    pScreen->ShowRulesMessage(nId, nLayout, pszText, dwMs, dwColour);
    m_anMessageIds.push_back(nId);
    return nId;
}

void CGameRules::PostMessage(int nPlayer, const char* pszText, uint32_t dwMs, bool bReplace)
{
    if (g_bMatchEnding || !IsPlayer(nPlayer)) return;
    if (bReplace) ClearMessages();
    ShowRulesMessage(bReplace ? MSG_LARGE_BOX : MSG_SINGLE_LINE, pszText, dwMs, g_aPlayers[nPlayer].GetColour());
}

void CGameRules::PostObjectiveMessage(const char* pszText)
{
    ClearMessages();
    ShowRulesMessage(MSG_OBJECTIVE, pszText, 10000, g_aPlayers[LocalPlayer()].GetColour());
}

void CGameRules::ClearMessages()
{
    // The list goes first: a message window that is deleted tells the rules to forget it.
    std::vector<int> ids;
    ids.swap(m_anMessageIds);
    if (CMasterInterface* pScreen = GetMasterInterface())
        for (int nId : ids) pScreen->RemoveRulesMessage(nId);
}

void CGameRules::ForgetMessage(int nId)
{
    auto it = std::find(m_anMessageIds.begin(), m_anMessageIds.end(), nId);
    if (it != m_anMessageIds.end()) m_anMessageIds.erase(it);
}

void CGameRules::ShowCountdownBox(bool bShow)
{
    if (bShow) {
        // The countdown updates ask for the box again and again; it is made once, and not again
        // after the local player's selection is done.
        if (m_bCountdownBox || IsSelectionDone(LocalPlayer())) return;
        ShowRulesCountdownBox(GetGameText(HasDesignTime() ? 816 : 817), g_aPlayers[LocalPlayer()].GetColour());
        m_bCountdownBox = true;
        return;
    }
    if (!m_bCountdownBox) return;
    HideRulesCountdownBox();
    m_bCountdownBox = false;
}

void CGameRules::UpdateSelectionCountdown()
{
    // While time is left this block repeats on each update; PHASE_SELECT lets the part below it
    // run only on the first update after the limit.
    if (!CheckTimeLimitMinutes(m_Settings.m_nTimeSelect)) {
        if (CMasterInterface* pScreen = GetMasterInterface())
            pScreen->SelectionTimeLeft(uint32_t(std::max(0, MinutesLimitRemainingMs(m_Settings.m_nTimeSelect))));
        ShowCountdownBox(true);
        return;
    }
    if (m_dwPassed & PHASE_SELECT) return;
    m_dwPassed |= PHASE_SELECT;
    ClearUnitInfo();
    if (CMasterInterface* pScreen = GetMasterInterface()) pScreen->SelectionTimeOver();
}

void CGameRules::UpdateDesignCountdown()
{
    if (CheckTimeLimitMinutes(m_Settings.m_nTimeDesign)) {
        if (m_dwPassed & PHASE_DESIGN) return;
        m_dwPassed |= PHASE_DESIGN;
        // Closes the designer.
        ToggleBarButton(10020);
        if (CMasterInterface* pScreen = GetMasterInterface()) pScreen->DesignTimeOver();
        return;
    }
    ClearOwnSelection();
    ClearUnitInfo();
    ShowDesignCountdown(GetGameText(242), MinutesLimitRemainingMs(m_Settings.m_nTimeDesign) / 1000,
                        m_Settings.m_nTimeDesign * 60);
    ShowCountdownBox(true);
}

// ---- The slice update -------------------------------------------------------------------

// The phases run on the game clock alone, so every machine of a match decides them alike;
// only their messages go to the player who sits at this one.
void CGameRules::SetPhaseBit(uint32_t dwBit, bool bOn)
{
    const int nCount = std::clamp(m_nPlayerCount, 0, 8);
    for (int p = 0; p < nCount; ++p) {
        if (bOn) m_adwPlayerState[p] |= dwBit;
        else m_adwPlayerState[p] &= ~dwBit;
    }
}

void CGameRules::CheckMining()
{
    const int nState = GetMinuteLimitState(m_Settings.m_nTimeMine, 0);
    // The bit follows the state in both directions, unlike scouting and attack, whose checks only
    // set theirs; without a mining limit it stays on.
    SetPhaseBit(PSTATE_MINE, nState != 2);
    if (nState == 1 && !(m_dwWarned & PHASE_MINE)) {
        m_dwWarned |= PHASE_MINE;
        PostMessage(LocalPlayer(), GetGameText(232), 5000, false);
    } else if (nState == 2 && !(m_dwPassed & PHASE_MINE)) {
        m_dwPassed |= PHASE_MINE;
        PostMessage(LocalPlayer(), GetGameText(231), 5000, false);
    }
}

void CGameRules::CheckScouting()
{
    if (IsHunterAndHunted()) {
        SetPhaseBit(PSTATE_SCOUTED, true);
        return;
    }
    const bool bSelectionOver = !HasSelectionTime() || IsSelectionOver();
    // When scouting and attack open at the same minute only the attack's messages appear; the
    // scouting bits are still set.
    const bool bOwnLimit = m_Settings.m_nTimeScout != m_Settings.m_nTimeAttack;
    switch (GetMinuteLimitState(m_Settings.m_nTimeScout, 2)) {
    case 1:
        // The warning is held back while the selection runs and its bit stays clear, so it can
        // still come afterwards if the limit is then in its last minute.
        if (!(m_dwWarned & PHASE_SCOUT) && bOwnLimit && bSelectionOver) {
            m_dwWarned |= PHASE_SCOUT;
            PostMessage(LocalPlayer(), GetGameText(234), 5000, false);
        }
        break;
    case 2:
        SetPhaseBit(PSTATE_SCOUTED, true);
        if (!(m_dwPassed & PHASE_SCOUT)) {
            m_dwPassed |= PHASE_SCOUT;
            if (bOwnLimit) PostMessage(LocalPlayer(), GetGameText(233), 5000, false);
        }
        break;
    default:
        break;
    }
}

void CGameRules::CheckAttack()
{
    const bool bSelectionOver = !HasSelectionTime() || IsSelectionOver();
    switch (GetMinuteLimitState(m_Settings.m_nTimeAttack, 2)) {
    case 1:
        if (!(m_dwWarned & PHASE_ATTACK) && bSelectionOver) {
            m_dwWarned |= PHASE_ATTACK;
            PostMessage(LocalPlayer(), GetGameText(235), 5000, false);
        }
        break;
    case 2:
        SetPhaseBit(PSTATE_ATTACK, true);
        if (!(m_dwPassed & PHASE_ATTACK)) {
            m_dwPassed |= PHASE_ATTACK;
            PostMessage(LocalPlayer(), GetGameText(229), 5000, false);
        }
        break;
    default:
        break;
    }
}

void CGameRules::CheckTotalTime()
{
    switch (GetMinuteLimitState(m_Settings.m_nTimeTotal, 0)) {
    case 1:
        if (!(m_dwWarned & PHASE_TOTAL)) {
            m_dwWarned |= PHASE_TOTAL;
            PostMessage(LocalPlayer(), GetGameText(236), 5000, false);
        }
        break;
    case 2:
        // The match's time is over for everybody.
        SetPhaseBit(PSTATE_OUT, true);
        break;
    default:
        break;
    }
    // Runs on each call, not only at the end of the time, and after the bits above, so that
    // players just put out are seen in the same update.
    CheckEliminations();
}

void CGameRules::TakeSnapshots()
{
    // The next minute starts at 0, so the first snapshot comes as soon as the clock leaves 0 and
    // the second after 60000 ms. One is taken per update, so a clock that jumped ahead is caught
    // up over several updates.
    if (GetMinuteLimitState(m_nNextSnapshotMinute, 0) != 2) return;
    const int nCount = std::clamp(m_nPlayerCount, 0, 8);
    for (int p = 0; p < nCount; ++p) g_aPlayers[p].TakeStatsSnapshot(1);
    ++m_nNextSnapshotMinute;
}

void CGameRules::Update()
{
    // Once the match is decided only the end countdown runs: phase bits, snapshots and
    // m_nGameMinutes are no longer brought up to date here.
    if (IsMatchDecided()) {
        RunEndCountdown();
        return;
    }
    m_nGameMinutes = int32_t(g_dwGameTime / 60000);
    // Total time and eliminations wait until the selection is over, so neither is tested while
    // units are still being chosen.
    if (!HasSelectionTime() || IsSelectionOver()) CheckTotalTime();
    // The countdowns are the local player's own screen: they show, and change nothing of the world.
    const int nLocal = LocalPlayer();
    if (!IsSelectionOver()) {
        if (HasDesignTime()) {
            // The design countdown comes first; SetDesignDone for the local player switches the
            // display to the selection countdown, even before the design time is up.
            if (IsDesignDone(nLocal)) UpdateSelectionCountdown();
            else UpdateDesignCountdown();
        } else if (HasSelectionTime()) {
            UpdateSelectionCountdown();
        }
    }
    CheckMining();
    CheckScouting();
    CheckAttack();
    TakeSnapshots();
    switch (m_Settings.m_nStyle) {
    case 1: UpdateHuntStyle(); break;
    case 2: UpdateFlags(); break;
    case 3: UpdateTurns(); break;
    default: break;
    }
}

void ResetGameRules() { g_GameRules.Reset(); }

// ---- Saved games ------------------------------------------------------------------------

namespace {

constexpr int kRulesPlayers = 8;


// The phase limits of the settings that the match moves (the selection's minutes given back,
// the hunt's schedule), in this order.
int32_t* MovedLimits(CGameSettings& s, int i)
{
    // This order is part of the saved layout: SaveState writes and ReadState reads by index, so an
    // entry moved or added shifts what existing saved games mean. i must be from 0 to kMovedLimits
    // - 1.
    int32_t* a[] = {&s.m_nTimeSelect, &s.m_nTimeScout, &s.m_nTimeAttack, &s.m_nTimeMine, &s.m_nTimeTotal};
    return a[i];
}
constexpr int kMovedLimits = 5;

// Holds one flag's values while ReadState checks them, so that the flags of the match are not
// touched by a record that is refused.
struct FlagState {
    Vec3 vPos;
    uint32_t adwTimeHeld[kRulesPlayers] = {};
    int32_t bContested = 0;
    int32_t nHolder = -1;
    uint32_t dwLastUpdate = 0;
};

} // namespace

// The order and widths here must match ReadState, which takes the values by position and has no
// tags to go by.
void CGameRules::SaveState(std::vector<uint8_t>& out) const
{
    for (uint32_t dw : m_adwPlayerState) PutU32(out, dw);
    PutU32(out, m_dwWarned);
    PutU32(out, m_dwPassed);
    for (int32_t n : {m_nHuntStart, m_nHuntEnd, m_nHunted, m_nTurnDeadline, m_nTurnPlayer, m_nGameMinutes,
                      m_nNextSnapshotMinute, m_nEndDeadline})
        PutI32(out, n);
    CGameSettings settings = m_Settings;
    for (int i = 0; i < kMovedLimits; ++i) PutI32(out, *MovedLimits(settings, i));
    PutU32(out, uint32_t(m_apFlags.size()));
    for (const CFlag* pFlag : m_apFlags) {
        PutF32(out, pFlag->vPos.x);
        PutF32(out, pFlag->vPos.y);
        PutF32(out, pFlag->vPos.z);
        for (uint32_t dw : pFlag->m_adwTimeHeld) PutU32(out, dw);
        PutI32(out, pFlag->m_bContested);
        PutI32(out, pFlag->m_nHolder);
        PutU32(out, pFlag->m_dwLastUpdate);
    }
}

// Reads and checks everything into locals first and writes the members only when nothing is left
// to refuse; on false the rules and flags are unchanged, though the reader has moved on. pstrError
// may be null. The match must already have its settings and flags, because only the moved limits
// are stored and no flag is created here.
bool CGameRules::ReadState(CRecordReader& in, std::string* pstrError)
{
    const auto refuse = [pstrError](const std::string& why) {
        if (pstrError) *pstrError = why;
        return false;
    };
    const auto ends = [&refuse] { return refuse("the file ends in the game rules' state"); };
    uint32_t adwState[kRulesPlayers] = {};
    uint32_t dwWarned = 0, dwPassed = 0;
    for (uint32_t& dw : adwState)
        if (!in.ReadU32(&dw)) return ends();
    if (!in.ReadU32(&dwWarned) || !in.ReadU32(&dwPassed)) return ends();
    int32_t an[8] = {};
    for (int32_t& n : an)
        if (!in.ReadI32(&n)) return ends();
    // The eight numbers come in SaveState's order, so index 2 is the hunted player and 4 the
    // turn's player. Only the hunt may have nobody, as -1.
    const int32_t nHunted = an[2], nTurnPlayer = an[4];
    if (nHunted < -1 || nHunted >= kRulesPlayers) return refuse("the hunt's target " + std::to_string(nHunted) + " is no player");
    if (nTurnPlayer < 0 || nTurnPlayer >= kRulesPlayers)
        return refuse("the turn's player " + std::to_string(nTurnPlayer) + " is no player");
    int32_t anLimits[kMovedLimits] = {};
    for (int32_t& n : anLimits)
        if (!in.ReadI32(&n)) return ends();
    int32_t nFlags = 0;
    if (!in.ReadI32(&nFlags)) return ends();
    // Saved flags are matched to m_apFlags by position, so a different count would leave some
    // without a partner.
    if (nFlags < 0 || size_t(nFlags) != m_apFlags.size())
        return refuse("the saved game has " + std::to_string(nFlags) + " flags, its match " +
                      std::to_string(m_apFlags.size()));
    std::vector<FlagState> flags(m_apFlags.size());
    for (FlagState& f : flags) {
        if (!in.ReadF32(&f.vPos.x) || !in.ReadF32(&f.vPos.y) || !in.ReadF32(&f.vPos.z)) return ends();
        for (uint32_t& dw : f.adwTimeHeld)
            if (!in.ReadU32(&dw)) return ends();
        if (!in.ReadI32(&f.bContested) || !in.ReadI32(&f.nHolder) || !in.ReadU32(&f.dwLastUpdate)) return ends();
        // The holder becomes an index into g_aPlayers below and the position goes into the map
        // square, so both are checked here.
        if ((f.bContested != 0 && f.bContested != 1) || f.nHolder < -1 || f.nHolder >= kRulesPlayers ||
            !std::isfinite(f.vPos.x) || !std::isfinite(f.vPos.y) || !std::isfinite(f.vPos.z))
            return refuse("a flag's state is damaged");
    }

    std::copy(std::begin(adwState), std::end(adwState), m_adwPlayerState);
    m_dwWarned = dwWarned;
    m_dwPassed = dwPassed;
    m_nHuntStart = an[0];
    m_nHuntEnd = an[1];
    m_nHunted = nHunted;
    m_nTurnDeadline = an[3];
    m_nTurnPlayer = nTurnPlayer;
    m_nGameMinutes = an[5];
    m_nNextSnapshotMinute = an[6];
    m_nEndDeadline = an[7];
    for (int i = 0; i < kMovedLimits; ++i) *MovedLimits(m_Settings, i) = anLimits[i];
    for (size_t i = 0; i < flags.size(); ++i) {
        CFlag* pFlag = m_apFlags[i];
        const FlagState& f = flags[i];
        // An unmoved flag is left where it stands; a moved one needs its square computed anew,
        // since the square is not in the record.
        if (pFlag->vPos.x != f.vPos.x || pFlag->vPos.y != f.vPos.y || pFlag->vPos.z != f.vPos.z) {
            pFlag->SetPosition(f.vPos);
            pFlag->m_wSquare = ComputeMapSquare(f.vPos.x, f.vPos.z);
        }
        std::copy(std::begin(f.adwTimeHeld), std::end(f.adwTimeHeld), pFlag->m_adwTimeHeld);
        pFlag->m_bContested = f.bContested;
        pFlag->m_nHolder = f.nHolder;
        pFlag->m_dwLastUpdate = f.dwLastUpdate;
        // The colour pointer is not saved; it is derived from the holder, with -1 giving the
        // neutral colour.
        pFlag->pPlayerColour = f.nHolder >= 0 ? &g_aPlayers[f.nHolder] : GetNeutralFlagColour();
    }
    return true;
}
