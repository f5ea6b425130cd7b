/*
 * Keeps which players are allied and which two share one army, and sets both up for a match. A
 * team is a bit mask of players in a vector, and a table holds each player's index into it; an
 * emptied team is erased, so indices move and the table has to follow. Controller pairs are a
 * separate list that membership changes leave alone, but breaking the alliances reads it to keep
 * partners together. SetupTeams has to run before SetupControllers, whose shared army case joins
 * player 1 to the local player's existing team.
 */
#include "Teams.h"

#include "GameRules.h"
#include "GameSetup.h"
#include "MatchGlobals.h"
#include "MatchStart.h"
#include "Player.h"
#include "interface/MasterInterface.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"
#include "campaign/CampaignSeams.h"
#include "net/NetSeams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool IsPlayer(int nPlayer) { return nPlayer >= 0 && nPlayer < 8; }

// A centred message of the team changes; the text is formed even without a match screen.
void ShowTeamMessage(const char* pszText, uint32_t dwMs, uint32_t dwColour)
{
    if (CMasterInterface* pScreen = GetMasterInterface()) pScreen->ShowRulesMessage(0, MSG_CENTRED, pszText, dwMs, dwColour);
}

int PlayerFromNetId(int32_t nId)
{
    const int nPlayer = GetPlayerFromNetId(nId);
    return IsPlayer(nPlayer) ? nPlayer : -1;
}

} // namespace

CTeamManager::CTeamManager() = default;

CTeamManager::~CTeamManager() = default;

// Returns the new team's index, or -1 for a bad player number. bHasName keeps a null name apart
// from an empty one.
int CTeamManager::CreateTeam(const char* pszName, int nPlayer)
{
    if (!IsPlayer(nPlayer)) return -1;
    // He leaves his old team first, since that may erase it and shift the others: with teams 0 and
    // 1, a player alone in team 0 gets new index 1, not 2.
    RemovePlayerFromTeams(nPlayer);
    CTeam team;
    team.bHasName = pszName != nullptr;
    if (pszName) team.strName = pszName;
    team.dwMembers = 1u << nPlayer;
    m_Teams.push_back(std::move(team));
    const int nIndex = int(m_Teams.size()) - 1;
    m_anPlayerTeam[nPlayer] = nIndex;
    TracePrint(1, "player %d has team %d", nPlayer, nIndex);
    return nIndex;
}

void CTeamManager::AddPlayerToTeam(int nTeam, int nPlayer)
{
    if (nTeam < 0 || nTeam >= int(m_Teams.size()) || !IsPlayer(nPlayer)) return;
    // Looked up before the new bit is set; afterwards he stands in two teams for a moment and the
    // search would return the lower index, which can be the new team.
    const int nOld = FindTeamOfPlayer(nPlayer);
    m_Teams[size_t(nTeam)].dwMembers |= 1u << nPlayer;
    m_anPlayerTeam[nPlayer] = nTeam;
    TracePrint(1, "Player %d added to team %d", nPlayer, nTeam);
    // The old team loses him; when it empties, the indices above it (the new one among
    // them) move down and the table follows.
    if (nOld != nTeam) RemoveFromTeam(nPlayer, nOld);
}

// Clears his mask bit but does not write -1 to his table entry; CreateTeam stores the new index
// afterwards.
void CTeamManager::RemovePlayerFromTeams(int nPlayer)
{
    if (!IsPlayer(nPlayer)) return;
    const uint32_t dwBit = 1u << nPlayer;
    for (size_t i = 0; i < m_Teams.size(); ++i) {
        if (!(m_Teams[i].dwMembers & dwBit)) continue;
        m_Teams[i].dwMembers &= ~dwBit;
        if (m_Teams[i].dwMembers == 0) {
            // The erase moves later teams down one place, so the walk stops here; it counts on him
            // being in one team only.
            RemoveTeam(int(i));
            break;
        }
        AnnounceTeamChange(nPlayer, int(i));
    }
}

void CTeamManager::RemoveFromTeam(int nPlayer, int nTeam)
{
    if (!IsPlayer(nPlayer) || nTeam < 0 || nTeam >= int(m_Teams.size())) return;
    const uint32_t dwBit = 1u << nPlayer;
    CTeam& team = m_Teams[size_t(nTeam)];
    if (!(team.dwMembers & dwBit)) return;
    team.dwMembers &= ~dwBit;
    if (team.dwMembers != 0) AnnounceTeamChange(nPlayer, nTeam);
    else RemoveTeam(nTeam);
}

// After team 1 goes, table entries 2 and 3 become 1 and 2. An entry equal to nIndex stays, so the
// last member's entry must be set separately: CreateTeam does it afterwards, AddPlayerToTeam
// before.
void CTeamManager::RemoveTeam(int nIndex)
{
    if (nIndex < 0 || nIndex >= int(m_Teams.size())) return;
    m_Teams.erase(m_Teams.begin() + nIndex);
    for (int32_t& nEntry : m_anPlayerTeam)
        if (nEntry > nIndex) --nEntry;
}

// Searches the masks, not the table, so the answer is -1 once his bit is cleared, whatever his
// entry still holds.
int CTeamManager::FindTeamOfPlayer(int nPlayer) const
{
    if (!IsPlayer(nPlayer)) return -1;
    for (size_t i = 0; i < m_Teams.size(); ++i)
        if (m_Teams[i].dwMembers & (1u << nPlayer)) return int(i);
    return -1;
}

bool CTeamManager::SameTeam(int a, int b) const { return GetPlayerTeamEntry(a) == GetPlayerTeamEntry(b); }

int CTeamManager::GetPlayerTeamEntry(int nPlayer) const { return IsPlayer(nPlayer) ? m_anPlayerTeam[nPlayer] : -1; }

const char* CTeamManager::GetTeamName(int nPlayer) const
{
    const int nTeam = FindTeamOfPlayer(nPlayer);
    if (nTeam < 0 || !m_Teams[size_t(nTeam)].bHasName) return nullptr;
    return m_Teams[size_t(nTeam)].strName.c_str();
}

int CTeamManager::GetTeamSize(int nPlayer) const
{
    const int nTeam = FindTeamOfPlayer(nPlayer);
    if (nTeam < 0) return 0;
    return __builtin_popcount(m_Teams[size_t(nTeam)].dwMembers & 0xFFu);
}

// Called after the player's bit is cleared and only while the team still has members, so nTeam is
// the team he left.
void CTeamManager::AnnounceTeamChange(int nPlayer, int nTeam)
{
    if (m_bSuppressMessages || g_bMatchEnding || !IsPlayer(nPlayer)) return;
    if (nTeam < 0 || nTeam >= int(m_Teams.size())) return;
    char szText[256];
    std::snprintf(szText, sizeof szText, "%s %s: %s", g_aPlayers[nPlayer].m_szName, GetGameText(411),
                  m_Teams[size_t(nTeam)].strName.c_str());
    ShowTeamMessage(szText, 6000, g_aPlayers[nPlayer].GetColour());
}

// Gives each player not marked gone a team of his own, but keeps control partners together.
// Messages are held back during the rebuilding and one closing message is shown instead.
void CTeamManager::BreakAlliances()
{
    m_bSuppressMessages = 1;
    bool abDone[8] = {};
    char szName[32];
    for (int i = 0; i < 8; ++i) {
        if (g_aPlayers[i].m_bGone) continue;
        if (!HasControlPartner(i)) {
            // The break count keeps the names of successive breaks apart: player 3 gets BA03 at
            // count 0 and BA13 at count 1.
            std::snprintf(szName, sizeof szName, "BA%d%d", m_nBreakCount, i);
            CreateTeam(szName, i);
        } else if (!abDone[i]) {
            std::snprintf(szName, sizeof szName, "BAC%d%d", m_nBreakCount, i);
            const int nTeam = CreateTeam(szName, i);
            const int nPartner = GetControlPartner(i);
            // Taking the partner out of his old team may remove it and move the new one down.
            AddPlayerToTeam(nTeam, nPartner);
            // Both are marked so that the partner's own turn does not split the pair again: for
            // players 1 and 2, i = 1 builds BAC01 and i = 2 does nothing.
            abDone[i] = true;
            if (IsPlayer(nPartner)) abDone[nPartner] = true;
        }
    }
    ++m_nBreakCount;
    m_bSuppressMessages = 0;
    const int nLocal = g_nLocalPlayer < 8 ? g_nLocalPlayer : 0;
    ShowTeamMessage(GetGameText(412), 10000, g_aPlayers[nLocal].GetColour());
}

void CTeamManager::AddControllerPair(int nBase, int nUnit)
{
    m_Pairs.push_back({uint16_t(nBase), uint16_t(nUnit)});
}

// The first pair naming the player in either role wins; the partner and role queries below build
// on this.
int CTeamManager::FindControllerPair(int nPlayer) const
{
    for (size_t i = 0; i < m_Pairs.size(); ++i)
        if (m_Pairs[i].wBase == nPlayer || m_Pairs[i].wUnit == nPlayer) return int(i);
    return -1;
}

bool CTeamManager::HasControlPartner(int nPlayer) const { return FindControllerPair(nPlayer) != -1; }

uint16_t CTeamManager::GetControlPartner(int nPlayer) const
{
    const int i = FindControllerPair(nPlayer);
    if (i < 0) return kNoPartner;
    const CControllerPair& pair = m_Pairs[size_t(i)];
    return pair.wBase == nPlayer ? pair.wUnit : pair.wBase;
}

bool CTeamManager::IsBaseController(int nPlayer) const
{
    const int i = FindControllerPair(nPlayer);
    return i >= 0 && m_Pairs[size_t(i)].wBase == nPlayer;
}

bool CTeamManager::IsUnitController(int nPlayer) const
{
    const int i = FindControllerPair(nPlayer);
    return i >= 0 && m_Pairs[size_t(i)].wBase != nPlayer;
}

bool CTeamManager::IsControlPartnerOf(int a, int b) const
{
    return HasControlPartner(a) && GetControlPartner(a) == b;
}

bool CTeamManager::IsBaseKind(uint32_t dwType)
{
    switch (dwType) {
    case 0x101: case 0x102: case 0x201: case 0x204: case 0x205: case 0x8801: case 0x20101:
    case 0x60101: case 0x60102: case 0x60103: case 0x60104: case 0x60105: case 0x60106: case 0x60107:
    case 0x200101: case 0x200102:
        return true;
    default:
        return false;
    }
}

// Drops the teams without announcing it. The table goes back to -1 because its indices would
// otherwise point into an empty vector.
void CTeamManager::ResetTeams()
{
    m_Teams.clear();
    m_Pairs.clear();
    m_bSuppressMessages = 0;
    m_nBreakCount = 0;
    for (int32_t& nEntry : m_anPlayerTeam) nEntry = -1;
}

int ArePlayersAllied(int a, int b) { return g_GameRules.SameTeam(a, b) ? 1 : 0; }

bool AreControlPartners(int a, int b)
{
    return g_GameRules.HasControlPartner(a) && g_GameRules.HasControlPartner(b) &&
           g_GameRules.IsControlPartnerOf(a, b);
}

// The index is looked up at each join, because the join before may have erased a team and moved
// the others. When nOther has no team the index is -1 and nothing happens.
void JoinTeamOf(int nPlayer, int nOther)
{
    g_GameRules.AddPlayerToTeam(g_GameRules.FindTeamOfPlayer(nOther), nPlayer);
}

void SetupTeams(bool bFromSetup, const CGameSetup& setup)
{
    // Humans go first and computers get what is left of the eight places: 6 humans and 5 computers
    // give 6 + 2.
    const int nHumans = std::max(0, std::min(8, setup.m_nHumans));
    const int nComputers = std::max(0, std::min(8 - nHumans, setup.m_nComputers));
    const int nPlayers = nHumans + nComputers;
    TracePrint(1, "SetupTeams() - players = %d", nPlayers);
    if (bFromSetup) {
        TracePrint(1, "SetupTeams() - teams = %d", setup.m_nTeams);
        if (setup.m_nTeams > 0) {
            const int nTeams = std::min(setup.m_nTeams, kSetupSlots);
            for (int j = 0; j < nTeams; ++j) {
                const CSetupTeam& slot = setup.m_aTeams[j];
                int nFirst = -1;
                int nInTeam = 0;
                for (int m = 0; m < 8; ++m) {
                    if (slot.m_anMembers[m] == 0) continue;
                    // A member whose id names no player of the match is skipped.
                    const int nPlayer = PlayerFromNetId(slot.m_anMembers[m]);
                    if (nPlayer < 0) continue;
                    TracePrint(1, "SetupTeams() - player %d in team %d", nPlayer, j);
                    ++nInTeam;
                    // One byte longer than the slot's name, so a name that fills its field still
                    // ends in a zero.
                    char szName[sizeof slot.m_szName + 1] = {};
                    std::memcpy(szName, slot.m_szName, sizeof slot.m_szName);
                    if (nFirst < 0) {
                        nFirst = nPlayer;
                        g_GameRules.CreateTeam(szName, nPlayer);
                    } else {
                        JoinTeamOf(nPlayer, nFirst);
                    }
                }
                TracePrint(1, "SetupTeams() - players in team = %d", nInTeam);
            }
        } else {
            for (int i = 0; i < nHumans; ++i) g_GameRules.CreateTeam(g_aPlayers[i].m_szName, i);
        }
        // Computer players are numbered after the humans and each gets his own team: with 3
        // humans, k = 1 is player 4.
        for (int k = 0; k < nComputers; ++k) {
            char szName[160];
            std::snprintf(szName, sizeof szName, "%s%d's %s", GetGameText(413), k, GetGameText(346));
            g_GameRules.CreateTeam(szName, nHumans + k);
        }
        for (int p = 0; p < 8; ++p) {
            const char* pszTeam = g_GameRules.GetTeamName(p);
            TracePrint(1, "Player: %d, Team: %s", p, pszTeam ? pszTeam : "(none)");
        }
        return;
    }
    if (setup.m_Settings.m_nGameFormat == 3) {
        SetupTournamentTeams(GetTournamentLineUp(uint32_t(setup.m_Settings.m_nTournamentFlags)), nPlayers);
        return;
    }
    for (int i = 0; i < nPlayers; ++i) g_GameRules.CreateTeam(g_aPlayers[i].m_szName, i);
}

// Line-up 0 gives each player his own team, 1 sets players 0 and 1 against 2 and 3, and 2 sets 0
// to 3 against 4 to 7. Only line-up 0 uses nPlayers; another value makes no team.
void SetupTournamentTeams(int nLineUp, int nPlayers)
{
    nPlayers = std::clamp(nPlayers, 0, 8);
    if (nLineUp == 0) {
        for (int i = 0; i < nPlayers; ++i) g_GameRules.CreateTeam(g_aPlayers[i].m_szName, i);
    } else if (nLineUp == 1) {
        g_GameRules.CreateTeam(g_aPlayers[0].m_szName, 0);
        JoinTeamOf(1, 0);
        g_GameRules.CreateTeam(g_aPlayers[2].m_szName, 2);
        JoinTeamOf(3, 2);
    } else if (nLineUp == 2) {
        g_GameRules.CreateTeam(g_aPlayers[0].m_szName, 0);
        for (int i = 1; i < 4; ++i) JoinTeamOf(i, 0);
        g_GameRules.CreateTeam(g_aPlayers[4].m_szName, 4);
        for (int i = 5; i < 8; ++i) JoinTeamOf(i, 4);
    }
}

namespace {

// The base controller takes over the unit controller's army art, so both show as one army.
void PairPlayers(int nBase, int nUnit, int nArtFrom, int nArtTo)
{
    g_GameRules.AddControllerPair(nBase, nUnit);
    g_aPlayers[nArtTo].m_nModels = g_aPlayers[nArtFrom].m_nModels;
    g_aPlayers[nArtTo].m_nCountry = g_aPlayers[nArtFrom].m_nCountry;
    TracePrint(1, "Unit controller: %d, BaseController: %d", nUnit, nBase);
}

} // namespace

void SetupControllers(bool bFromSetup, const CGameSetup& setup)
{
    if (bFromSetup) {
        const int nTeams = std::max(0, std::min(setup.m_nTeams, kSetupSlots));
        for (int j = 0; j < nTeams; ++j) {
            const CSetupTeam& slot = setup.m_aTeams[j];
            int nBase = -1;
            int nUnit = -1;
            for (int m = 0; m < 8; ++m) {
                if (slot.m_anMembers[m] == 0) continue;
                const int nPlayer = PlayerFromNetId(slot.m_anMembers[m]);
                if (nPlayer < 0) continue;
                // The controller masks go by the member's place m in the slot, not by player
                // number; the first member found for a role keeps it.
                if (nBase < 0 && (slot.m_nBaseControllers & (1 << m))) nBase = nPlayer;
                if (nUnit < 0 && (slot.m_nUnitControllers & (1 << m))) nUnit = nPlayer;
            }
            if (nBase >= 0 && nUnit >= 0) PairPlayers(nBase, nUnit, nUnit, nBase);
        }
        return;
    }
    if (!g_GameRules.HasSharedArmy()) return;
    const int nLocal = g_nLocalPlayer < 8 ? g_nLocalPlayer : 0;
    JoinTeamOf(1, nLocal);
    // The art goes from the local player to player 1 in both cases; only the roles change places.
    if (g_GameRules.LocalPlayerRunsBase()) PairPlayers(nLocal, 1, nLocal, 1);
    else PairPlayers(1, nLocal, nLocal, 1);
}
