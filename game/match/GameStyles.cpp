// The members of the rules that make the game styles differ (the hunt, the flags, the
// turns), the briefing at the start of a match and the end of a decided match.
#include "GameRules.h"

#include "Countries.h"
#include "Eliminations.h"
#include "GameClock.h"
#include "GameMessage.h"
#include "GameSetup.h"
#include "MatchGlobals.h"
#include "MatchStart.h"
#include "Player.h"
#include "campaign/Career.h"
#include "LevelLoad.h"
#include "GameOver.h"
#include "interface/MasterInterface.h"
#include "landscape/Landscape.h"
#include "movement/RouteGraph.h"
#include "objects/Flag.h"
#include "interface/InterfaceSeams.h"
#include "net/NetSeams.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// A number of 8 or more falls back to slot 0, so that callers can use the result as an index into
// g_aPlayers.
int LocalPlayer() { return g_nLocalPlayer < 8 ? int(g_nLocalPlayer) : 0; }

bool IsOutOfGame(int nPlayer) { return g_aPlayers[nPlayer].m_bGone || g_aPlayers[nPlayer].m_bQuit; }

// An unknown country becomes an empty text, because the result goes straight to a %s, which must
// not get null.
const char* CountryName(int nCountry)
{
    const char* psz = GetCountryName(nCountry);
    return psz ? psz : "";
}

std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    // Longer results are cut to 1023 characters plus the terminator.
    char szText[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szText, sizeof szText, pszFormat, args);
    va_end(args);
    return szText;
}

// The text of the career match's briefing; empty when the opponent has no name.
std::string CareerBriefing(int d)
{
    // The opponent of a career match sits in slot 1. Above division 2 the text names the division
    // below d as the goal: d = 4 prints 3 as the goal and 4 at the end.
    const int nOpponent = g_aPlayers[1].m_nCountry;
    const char* pszOpponent = g_bLang3 ? GetCountryNameFrench(nOpponent) : GetCountryName(nOpponent);
    if (!pszOpponent) return {};
    if (d == 2) {
        if (g_bLang3)
            return Format("Votre nouvel objectif est de vous qualifier pour la division 1 en battant %s. %s 2.",
                          pszOpponent, GetGameText(836));
        return Format("%s 1 %s %s. %s 2.", GetGameText(834), GetGameText(835), pszOpponent, GetGameText(836));
    }
    // The literal is split after \xE9 because a hex escape swallows every hex digit that follows,
    // and the d and e of the next word are such digits.
    if (g_bLang3)
        return Format("Votre objectif est d'acc\xE9"
                      "der aux qualifications pour la division %d, en battant %s. %s %d.",
                      d - 1, pszOpponent, GetGameText(836), d);
    return Format("%s %s %d, %s %s. %s %d.", GetGameText(837), GetGameText(838), d - 1, GetGameText(835), pszOpponent,
                  GetGameText(836), d);
}

std::string PracticeBriefing(int nPlayerCount)
{
    const bool bPractice = g_bPracticeGame != 0;
    if (bPractice) {
        const int nOpponent = g_aPlayers[1].m_nCountry;
        if (g_bLang3) {
            const char* psz = GetCountryNameFrench(nOpponent);
            return Format("\nCeci est un match amical contre %s, qui poss\xE8"
                          "de 30 unit\xE9s qui ne tireront pas et qui peuvent servir de cibles d'entra\xEEnement.",
                          psz ? psz : "");
        }
        return Format("\n%s %s, %s %s", GetGameText(944), CountryName(nOpponent), GetGameText(945), GetGameText(946));
    }
    // Outside a practice game the text is a heading and one line per player, so nPlayerCount must
    // not exceed the 8 slots; the caller clamps it.
    std::string str = GetGameText(846);
    for (int p = 0; p < nPlayerCount; ++p)
        str += Format("\n%s - %s", g_aPlayers[p].m_szName, CountryName(g_aPlayers[p].m_nCountry));
    return str;
}

// The announcement of the hunt's target: the target's own text, else the line that names him.
void AnnounceTarget(int nTarget, int nOwnText, int nFirstText, int nLastText)
{
    // nTarget is used as an index unchecked, so callers must pass 0..7. The text shows it counted
    // from 1: slot 2 appears as '3'.
    const CPlayer& target = g_aPlayers[nTarget];
    std::string str;
    if (nTarget == LocalPlayer()) str = GetGameText(nOwnText);
    else
        str = Format("%s '%d' (%s-%s) %s", GetGameText(nFirstText), nTarget + 1, target.m_szName,
                     CountryName(target.m_nCountry), GetGameText(nLastText));
    g_GameRules.PostMessage(nTarget, str.c_str(), 5000, false);
}

} // namespace

// ---- Briefing -----------------------------------------------------------------------------

void CGameRules::ShowBriefing(int nPlayer, const char* pszText, uint32_t dwMs)
{
    // The number picks the colour out of g_aPlayers, so one outside the table drops the briefing.
    if (nPlayer < 0 || nPlayer >= 8) return;
    ShowRulesMessage(MSG_BRIEFING, pszText, dwMs, g_aPlayers[nPlayer].GetColour());
}

void CGameRules::ShowBriefingForMatch()
{
    // The game runs at its normal speed again.
    uint8_t abTiming[16] = {};
    // The timing command is built in a local buffer, with the factor 1.0 at byte 12, and handed
    // directly to its handler.
    reinterpret_cast<CGameMessage*>(abTiming)->Init(CMD_SLICE_TIMING, 16);
    WriteMessageF32(abTiming, 12, 1.0f);
    OnCommandSliceTiming(reinterpret_cast<const CGameMessage*>(abTiming));

    const int nLocal = LocalPlayer();
    switch (m_Settings.m_nStyle) {
    case 1:
        ComputeHuntSchedule();
        // With -1 the first search step in UpdateHunt lands on player 0.
        m_nHunted = -1;
        break;
    case 2:
        CreateFlags();
        break;
    case 3:
        // Skirmish has no opening in which everybody may act (see IsPlayersTurn), so this text is
        // left out there.
        if (!IsSkirmish()) {
            PostMessage(nLocal, " ", 1000, false);
            PostMessage(nLocal, GetGameText(839), 10000, false);
        }
        break;
    default:
        break;
    }

    std::string strText;
    switch (m_Settings.m_nGameFormat) {
    case 1:
        PostMessage(nLocal, " ", 1000, false);
        strText = CareerBriefing(GetPlayerDivision());
        break;
    case 2:
        strText = PracticeBriefing(std::clamp(m_nPlayerCount, 0, 8));
        break;
    default:
        break;
    }
    // The text is still empty for other game formats and for a career opponent without a name;
    // then no briefing is shown.
    if (!strText.empty()) ShowBriefing(nLocal, strText.c_str(), 10000);
}

// ---- Hunter and Hunted ----------------------------------------------------------------------

void CGameRules::ComputeHuntSchedule()
{
    // An attack time of -1 means no limit and counts as 0. With attack 5, grace 1, hunt time 4, 3
    // players and 2 hunts each, the first target is named at minute 5, the hunt runs from minute
    // 6, and the total time in the settings is overwritten with (1 + 4) x 3 x 2 + 5 = 35.
    const int s = m_Settings.m_nTimeAttack == -1 ? 0 : m_Settings.m_nTimeAttack;
    m_nHuntStart = s;
    m_nHuntEnd = s + m_Settings.m_nHuntGrace;
    // Every player is hunted "Hunt.Hunts" times.
    m_Settings.m_nTimeTotal =
        (m_Settings.m_nHuntGrace + m_Settings.m_nHuntTime) * m_nPlayerCount * m_Settings.m_nHunts + s;
}

bool CGameRules::HasHuntSchedule() const
{
    // The same sum as in ComputeHuntSchedule, worked out afresh and only tested, so the settings
    // stay untouched.
    if (!IsHunterAndHunted()) return false;
    const int s = m_Settings.m_nTimeAttack == -1 ? 0 : m_Settings.m_nTimeAttack;
    return s + (m_Settings.m_nHuntGrace + m_Settings.m_nHuntTime) * m_nPlayerCount * m_Settings.m_nHunts > 0;
}

bool CGameRules::IsHunted(int nPlayer) const { return nPlayer == m_nHunted; }

// Outside Hunter and Hunted every player may be attacked.
bool CGameRules::MayBeAttacked(int nPlayer) const { return !IsHunterAndHunted() || nPlayer == m_nHunted; }

// Wraps to 0 after the last player, and also gives 0 while nobody has been hunted yet (-1).
int CGameRules::GetNextHunted() const { return m_nHunted + 1 >= m_nPlayerCount ? 0 : m_nHunted + 1; }

bool CGameRules::IsHuntGrace() const { return (m_dwPassed & PHASE_HUNT_TARGET) != 0; }

void CGameRules::UpdateHuntStyle()
{
    if (m_Settings.m_nHuntFlags & 1) return;
    UpdateHunt();
}

void CGameRules::UpdateHunt()
{
    // Nothing happens before the attack time (the attack check has passed it by now).
    if (!(m_dwPassed & PHASE_ATTACK)) return;
    const int nCount = std::clamp(m_nPlayerCount, 0, 8);
    if (nCount == 0) return;
    // The two phase bits take turns: each step sets its own bit and clears the other's, so each
    // fires once per hunt. With start 5, end 6, grace 1 and hunt time 4, minute 5 names a target,
    // minute 6 starts the hunt and moves the times to 10 and 11, and minute 10 names the next
    // target.
    if (CheckTimeLimitMinutes(m_nHuntStart) && !(m_dwPassed & PHASE_HUNT_TARGET)) {
        m_dwPassed |= PHASE_HUNT_TARGET;
        m_dwPassed &= ~PHASE_HUNT_RUNNING;
        // The next player still in the game; the search gives up after 101 steps.
        for (int n = 0; n < 101; ++n) {
            // The step comes before the test, so the previous target is tried last. If everybody
            // is out, the number simply stays where the search stopped, still below nCount.
            m_nHunted = m_nHunted + 1 >= nCount ? 0 : m_nHunted + 1;
            if (!IsOutOfGame(m_nHunted)) break;
        }
        // Without a grace both steps pass in the same call, so only the start of the hunt is
        // announced.
        if (m_Settings.m_nHuntGrace != 0) AnnounceTarget(m_nHunted, 239, 237, 238);
    }
    if (CheckTimeLimitMinutes(m_nHuntEnd) && !(m_dwPassed & PHASE_HUNT_RUNNING)) {
        m_dwPassed |= PHASE_HUNT_RUNNING;
        m_dwPassed &= ~PHASE_HUNT_TARGET;
        if (m_nHunted >= 0 && m_nHunted < 8) AnnounceTarget(m_nHunted, 241, 33, 240);
        // Both times move on from the old schedule and not from the current time, so a late call
        // does not shift later hunts.
        m_nHuntStart += m_Settings.m_nHuntGrace + m_Settings.m_nHuntTime;
        m_nHuntEnd = m_nHuntStart + m_Settings.m_nHuntGrace;
    }
    // During the grace nobody may attack; while the hunt runs, everybody but the target.
    const bool bRunning = (m_dwPassed & PHASE_HUNT_RUNNING) && !(m_dwPassed & PHASE_HUNT_TARGET);
    // The attack bit is rewritten for each player on every call, so within this style it follows
    // the hunt's phase and not an earlier grant.
    for (int p = 0; p < nCount; ++p) {
        m_adwPlayerState[p] &= ~PSTATE_ATTACK;
        if (bRunning && p != m_nHunted) m_adwPlayerState[p] |= PSTATE_ATTACK;
    }
}

// ---- Capture the Flag ---------------------------------------------------------------------

void CGameRules::CreateFlags()
{
    // The flags of an earlier call go first, so calling this again does not add to them.
    FreeFlags();
    const int nFlags = std::max(0, m_Settings.m_nFlagNum);
    for (int i = 0; i < nFlags; ++i) {
        RouteNode* pNode = g_pRouteGraph ? g_pRouteGraph->TakeRandomNode() : nullptr;
        // No free node is left: the rest of the flags have nowhere to stand.
        if (!pNode) break;
        CFlag* pFlag = new CFlag(pNode->vPos);
        m_apFlags.push_back(pFlag);
        // Only flags made without a landscape go on the rules' own list as well; m_apFlags holds
        // them in both cases.
        if (!g_pLandscape) m_apOwnedFlags.push_back(pFlag);
    }
}

void CGameRules::UpdateFlags()
{
    // Goes from the last flag to the first. The index is tested before it is lowered, which ends
    // the loop correctly for an unsigned type and for an empty list.
    for (size_t i = m_apFlags.size(); i-- > 0;) m_apFlags[i]->UpdateSlice(1);
}

int CGameRules::CountFlagsHeldBy(int nPlayer) const
{
    if (!IsCaptureTheFlag()) return 0;
    return int(std::count_if(m_apFlags.begin(), m_apFlags.end(), [&](const CFlag* p) { return p->m_nHolder == nPlayer; }));
}

// ---- Turn Based ---------------------------------------------------------------------------

bool CGameRules::IsPlayersTurn(int nPlayer)
{
    if (!IsTurnBased()) return true;
    // This question also changes state: the first call after the opening sets the phase bit and
    // posts the message, so the message comes once. Skirmish goes straight to the turn test.
    if (!IsSkirmish() && !(m_dwPassed & PHASE_OPENING)) {
        // The opening: everybody may act for the first 120 game seconds.
        if (!CheckTimeLimit(120)) return true;
        m_dwPassed |= PHASE_OPENING;
        PostMessage(LocalPlayer(), GetGameText(731), 10000, false);
    }
    return nPlayer == m_nTurnPlayer;
}

// Besides posting the text, this switches the local turn buttons, so it must run whenever the turn
// changes hands.
void CGameRules::ShowTurnMessage(bool bNameFirst)
{
    std::string str;
    if (m_nTurnPlayer == LocalPlayer()) {
        str = GetGameText(732);
        EnableTurnButtons(true);
    } else {
        const CPlayer& player = g_aPlayers[std::clamp(m_nTurnPlayer, 0, 7)];
        if (bNameFirst)
            str = Format("%s (%s) %s", player.m_szName, CountryName(player.m_nCountry), GetGameText(733));
        else
            str = Format("%s - %s (%s)", GetGameText(733), player.m_szName, CountryName(player.m_nCountry));
        EnableTurnButtons(false);
    }
    PostMessage(LocalPlayer(), str.c_str(), 10000, false);
}

void CGameRules::UpdateTurns()
{
    if (!CheckTimeLimit(m_nTurnDeadline)) return;
    const int nCount = std::clamp(m_nPlayerCount, 0, 8);
    // One round at most: with nobody left in the game the turn stays where it was.
    int nNext = m_nTurnPlayer;
    // With 4 players, the turn at 1 and player 2 gone, the loop passes over 2 and stops at 3. The
    // last step comes back to the current player, who keeps the turn if he is the only one left.
    for (int n = 0; n < nCount; ++n) {
        nNext = nNext + 1 >= nCount ? 0 : nNext + 1;
        if (!g_aPlayers[nNext].m_bGone) {
            m_nTurnPlayer = nNext;
            break;
        }
    }
    // Counted from the old deadline, so a late call does not lengthen the rounds that follow.
    m_nTurnDeadline += m_Settings.m_nTimeTurn;
    ShowTurnMessage(g_bLang4 != 0);
}

void EnableTurnButtons(bool bEnable)
{
    // A button that the settings keep is not touched in either direction. In Skirmish the custom,
    // design and resource buttons are left alone too.
    const CGameRules& r = g_GameRules;
    const bool bSkirmish = r.IsSkirmish();
    if (!r.KeepsAttackButton()) SetBarButtonEnabled(10024, bEnable);
    if (!r.KeepsCustomButton() && !bSkirmish) SetBarButtonEnabled(10021, bEnable);
    if (!r.KeepsDesignButton() && !bSkirmish) SetBarButtonEnabled(10020, bEnable);
    if (!r.KeepsFormationButton()) SetBarButtonEnabled(10023, bEnable);
    if (!r.KeepsResourceButton() && !bSkirmish) SetBarButtonEnabled(10022, bEnable);
}

// ---- End of match -------------------------------------------------------------------------

bool CGameRules::IsLocalSideGone() const
{
    if (!g_bNetworkGame) return false;
    const int nLocal = LocalPlayer();
    if (!g_aPlayers[nLocal].m_bGone) return false;
    // Without a partner the player's own loss is enough; with one, both must be gone.
    if (!HasControlPartner(nLocal)) return true;
    const int nPartner = GetControlPartner(nLocal);
    return nPartner < 8 && g_aPlayers[nPartner].m_bGone;
}

bool CGameRules::IsGameDecided()
{
    // A replay ends only by its slice count.
    if (g_bPlayingReplay) return false;
    return IsMatchDecided();
}

bool CGameRules::IsMatchDecided()
{
    // The side count goes first: it may break the last alliance.
    const int nSides = CountSidesLeft();
    // The player count test keeps a match with a single player from being decided at once, as it
    // has one side from the start.
    if (m_nPlayerCount > 1 && nSides == 1) return true;
    return IsLocalPlayerDead() || IsLocalSideGone();
}

void CGameRules::RunEndCountdown()
{
    // PHASE_TOTAL marks the end as dealt with, so further calls do nothing.
    if (m_dwPassed & PHASE_TOTAL) return;
    // Cleared on every call and not just the first, because other updates, such as UpdateHunt, can
    // grant the attack bit again.
    for (uint32_t& dw : m_adwPlayerState) dw &= ~(PSTATE_ATTACK | PSTATE_MINE);
    const int nLocal = LocalPlayer();
    // A deadline of 0 means the countdown has not begun. It can't be 0 afterwards, as 15 seconds
    // are added: a game time of 90500 ms gives 90 + 15 = 105.
    if (m_nEndDeadline == 0) {
        m_nEndDeadline = int32_t(g_dwGameTime / 1000) + 15;
        PostMessage(nLocal, GetGameText(230), 60000, true);
        // Held flags are credited before the snapshots below, which would otherwise be taken
        // without them.
        if (IsCaptureTheFlag()) {
            for (const CFlag* pFlag : m_apFlags)
                if (pFlag->m_nHolder >= 0 && pFlag->m_nHolder < 8) ++g_aPlayers[pFlag->m_nHolder].m_anPeriod[STAT_FLAGS_HELD];
        }
        const int nCount = std::clamp(m_nPlayerCount, 0, 8);
        for (int p = 0; p < nCount; ++p) g_aPlayers[p].TakeStatsSnapshot(0);
        const int nOthers = CountRemainingPlayers(g_dpidLocalPlayer);
        // A replay plays on to its last slice: no game over and no end presentation.
        if (g_bPlayingReplay) return;
        if (g_bNetworkGame && nOthers > 0 && g_aPlayers[nLocal].m_bGone) {
            // Eliminated while the others play on: this machine leaves the match now.
            m_dwPassed |= PHASE_TOTAL;
            OnGameOver(GO_NETWORK_MATCH_ENDED);
        }
        RankAndChooseCutScene();
        return;
    }
    if (!CheckTimeLimit(m_nEndDeadline)) return;
    // The match screen holds the end while a spoken cue is queued or playing.
    const CMasterInterface* pScreen = GetMasterInterface();
    // Without a match screen there is no speech to wait for, and the end goes ahead. Otherwise
    // each later call asks again until the speech has finished.
    if (pScreen && !pScreen->IsScenarioSpeechFinished()) return;
    m_dwPassed |= PHASE_TOTAL;
    if (!g_bPlayingReplay) OnGameOver(g_bNetworkGame ? GO_NETWORK_MATCH_ENDED : GO_MATCH_ENDED);
}
