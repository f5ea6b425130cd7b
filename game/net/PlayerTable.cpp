/*
 * Keeps the rows and settings of a network match while it is being agreed, and turns them into the
 * set-up the match starts from. Players are known by DPID, with 0 for an empty row or team place,
 * and a team lives in its leader's row as eight DPIDs. Team membership is changed first;
 * ApplyTeamSettings then copies the leader's art to his mates. BuildGameSetup sorts the rows
 * before it reads them, so a row's index becomes the player number. An index from FindPlayer or
 * FindTeamOf therefore holds only until rows are removed, sorted or renumbered.
 */
#include "net/PlayerTable.h"

#include "net/BriefingMessages.h"
#include "net/NetDPlay.h"

#include "win/windows.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

CNetPlayerTable g_NetPlayers;
uint32_t g_dwFixedSettings = 0;

void CNetPlayerInfo::AddPing(uint32_t dwRoundTrip)
{
    while (m_Pings.size() >= kPingHistoryLength) m_Pings.pop_front();
    m_Pings.push_back(dwRoundTrip);
}

CNetPlayerTable::CNetPlayerTable() { m_Settings.SetDefaults(); }

void CNetPlayerTable::Clear()
{
    m_Rows.clear();
    m_dpidLocal = 0;
    m_dpidHost = 0;
    // The assignment replaces the whole object before SetDefaults runs, so nothing of the last
    // session's settings is carried over.
    m_Settings = CGameSettings();
    m_Settings.SetDefaults();
    m_dwLastPing = 0;
    // With this false the next PingPlayers sends at once instead of waiting out the interval.
    m_bPinged = false;
    g_dwFixedSettings = 0;
}

int CNetPlayerTable::FindPlayer(int32_t dpid) const
{
    // 0 marks an empty row, so a search for it would otherwise find a row without a player.
    if (dpid == 0) return -1;
    for (size_t i = 0; i < m_Rows.size(); ++i)
        if (m_Rows[i].m_dpid == dpid) return int(i);
    return -1;
}

int CNetPlayerTable::FindTeamOf(int32_t dpid) const
{
    if (dpid == 0) return -1;
    for (size_t i = 0; i < m_Rows.size(); ++i)
        for (int32_t nMember : m_Rows[i].m_Team.m_anMembers)
            if (nMember == dpid) return int(i);
    return -1;
}

uint32_t CNetPlayerTable::GetCustomArtTeamMask() const
{
    uint32_t dwMask = 0;
    // The & 31 keeps the shift within the 32 bits of the mask: a country value of 33 sets bit 1.
    for (const CNetPlayerInfo& row : m_Rows)
        if (row.m_dwFlags & NETROW_ANNOUNCED_CAMO) dwMask |= 1u << (uint32_t(row.m_Setup.m_nTeam) & 31u);
    return dwMask;
}

uint32_t CNetPlayerTable::GetTakenColours() const
{
    uint32_t dwTaken = 0;
    for (const CNetPlayerInfo& row : m_Rows) {
        const int nColour = row.m_Setup.m_nCamoId;
        // A colour outside 0 to 31 is left out rather than wrapped, since wrapping would report a
        // different colour as taken.
        if ((row.m_dwFlags & NETROW_ANNOUNCED_CAMO) && nColour >= 0 && nColour < 32) dwTaken |= 1u << nColour;
    }
    return dwTaken;
}

// The teams are cleared before the row is erased. The player's own team is emptied whole, so his
// mates are left without a team when the leader goes. DPID 0 changes nothing.
void CNetPlayerTable::RemovePlayer(int32_t dpid)
{
    for (CNetPlayerInfo& row : m_Rows) {
        if (row.m_dpid == 0) continue;
        for (int32_t& nMember : row.m_Team.m_anMembers)
            if (nMember == dpid || row.m_dpid == dpid) nMember = 0;
    }
    const int nRow = FindPlayer(dpid);
    if (nRow >= 0) m_Rows.erase(m_Rows.begin() + nRow);
}

// A member who leads a team himself gives it up when he joins another, because his own row is
// emptied completely. An owner DPID that no row carries just takes the member out of the teams.
int CNetPlayerTable::SetTeamMember(int32_t dpidMember, int32_t dpidOwner)
{
    for (CNetPlayerInfo& row : m_Rows) {
        int32_t* anMembers = row.m_Team.m_anMembers;
        if (row.m_dpid == dpidOwner) {
            if (dpidMember == 0) continue;
            // The member is looked for before a free place, so a repeated call does not enter him
            // twice. With places 7, 0, 9 a new member 5 takes the second one.
            int32_t* pPlace = std::find(anMembers, anMembers + 8, dpidMember);
            if (pPlace == anMembers + 8) pPlace = std::find(anMembers, anMembers + 8, 0);
            if (pPlace != anMembers + 8) *pPlace = dpidMember;
        } else if (row.m_dpid != 0) {
            for (int i = 0; i < 8; ++i)
                if (anMembers[i] == dpidMember || row.m_dpid == dpidMember) anMembers[i] = 0;
        }
    }
    return int(m_Rows.size());
}

int CNetPlayerTable::ApplyTeamSettings()
{
    for (const CNetPlayerInfo& leader : m_Rows) {
        for (int32_t nMember : leader.m_Team.m_anMembers) {
            const int nRow = FindPlayer(nMember);
            // Empty places and members without a row give -1 and are passed over, as is the
            // leader's own entry.
            if (nRow < 0 || &m_Rows[size_t(nRow)] == &leader) continue;
            CSetupPlayer& mate = m_Rows[size_t(nRow)].m_Setup;
            std::memcpy(mate.m_szInsignia, leader.m_Setup.m_szInsignia, sizeof mate.m_szInsignia);
            if (leader.m_dwFlags & NETROW_TEAM_SHARES_SETTINGS) {
                std::memcpy(mate.m_szCamo, leader.m_Setup.m_szCamo, sizeof mate.m_szCamo);
                mate.m_nModels = leader.m_Setup.m_nModels;
                mate.m_nTeam = leader.m_Setup.m_nTeam;
                mate.m_nCamoId = leader.m_Setup.m_nCamoId;
            }
        }
    }
    return int(m_Rows.size());
}

CNetPlayerInfo CNetPlayerTable::GetLocalPlayerInfo() const
{
    const int nRow = FindPlayer(m_dpidLocal);
    return nRow >= 0 ? m_Rows[size_t(nRow)] : CNetPlayerInfo();
}

// Rows with equal keys keep their present order, because the sort is stable.
void CNetPlayerTable::SortRows()
{
    if (m_Rows.size() < 2) return;
    std::stable_sort(m_Rows.begin(), m_Rows.end(),
                     [](const CNetPlayerInfo& a, const CNetPlayerInfo& b) { return a.m_nSortKey < b.m_nSortKey; });
}

bool CNetPlayerTable::TakeNumbering(const int32_t* adpidPlayers, int nPlayers)
{
    // Equal counts, a row for each DPID and no repeats together prove that the list names exactly
    // the table's players.
    if (!adpidPlayers || nPlayers < 0 || size_t(nPlayers) != m_Rows.size()) return false;
    std::vector<CNetPlayerInfo> rows;
    rows.reserve(m_Rows.size());
    std::vector<bool> taken(m_Rows.size(), false);
    for (int i = 0; i < nPlayers; ++i) {
        const int nRow = FindPlayer(adpidPlayers[i]);
        // For rows 5 and 7 the list 5, 5 fails here at its second entry. The rows gathered so far
        // are copies, so m_Rows is still unchanged.
        if (nRow < 0 || taken[size_t(nRow)]) return false;
        taken[size_t(nRow)] = true;
        rows.push_back(m_Rows[size_t(nRow)]);
        // The keys follow the new order, so a later SortRows leaves it as it is.
        rows.back().m_nSortKey = i;
    }
    m_Rows = std::move(rows);
    return true;
}

uint32_t CNetPlayerTable::ArtClashWith(int32_t dpid, size_t nOther) const
{
    const int nOwn = FindPlayer(dpid);
    const int nLeader = FindTeamOf(dpid);
    if (nOwn < 0 || nOther >= m_Rows.size() || int(nOther) == nOwn) return 0;
    if (!(m_Rows[size_t(nOwn)].m_dwFlags & NETROW_ANNOUNCED_CAMO)) return 0;
    if (nLeader >= 0 && !(m_Rows[size_t(nLeader)].m_dwFlags & NETROW_ANNOUNCED_CAMO)) return 0;
    const CNetPlayerInfo& row = m_Rows[nOther];
    if (!(row.m_dwFlags & NETROW_ANNOUNCED_CAMO)) return 0;
    const CSetupPlayer& own = m_Rows[size_t(nOwn)].m_Setup;
    const int32_t* anTeam = nLeader >= 0 ? m_Rows[size_t(nLeader)].m_Team.m_anMembers : nullptr;
    const bool bShares = nLeader >= 0 && (m_Rows[size_t(nLeader)].m_dwFlags & NETROW_TEAM_SHARES_SETTINGS);
    const bool bSameCamo = strncasecmp(row.m_Setup.m_szCamo, own.m_szCamo, sizeof own.m_szCamo) == 0;
    const bool bSameInsignia = strncasecmp(row.m_Setup.m_szInsignia, own.m_szInsignia, sizeof own.m_szInsignia) == 0;
    // Empty team places are 0 too, so a row without a player would pass for a mate without the
    // test for 0.
    const bool bMate = anTeam && row.m_dpid != 0 && std::find(anTeam, anTeam + 8, row.m_dpid) != anTeam + 8;
    // Mates share the leader's insignia through ApplyTeamSettings, so a common insignia is no
    // clash between them.
    if (bMate) return !bShares && bSameCamo ? ART_CLASH_CAMO : 0;
    return (bSameCamo ? ART_CLASH_CAMO : 0) | (bSameInsignia ? ART_CLASH_INSIGNIA : 0);
}

bool CNetPlayerTable::IsCustomArtUnique(int32_t dpid) const
{
    for (size_t i = 0; i < m_Rows.size(); ++i)
        if (ArtClashWith(dpid, i) != 0) return false;
    return true;
}

void CNetPlayerTable::PingPlayers()
{
    if (!g_LocalDPlay.GetDirectPlay()) return;
    const uint32_t dwNow = timeGetTime();
    // The unsigned difference stays right when timeGetTime wraps: from 0xFFFFFF00 to 0x00000100 it
    // gives 512 ms, and the call waits.
    if (m_bPinged && dwNow - m_dwLastPing < kTablePingInterval) return;
    m_bPinged = true;
    m_dwLastPing = dwNow;
    for (const CNetPlayerInfo& row : m_Rows) SendBriefingPing(row.m_dpid, dwNow);
}

CGameSetup CNetPlayerTable::BuildGameSetup(int32_t adpidPlayers[8])
{
    SortRows();
    const int nRows = int(std::min(m_Rows.size(), kMaxNetPlayers));
    // A player count from a message or a landscape is kept within what a match can hold.
    m_Settings.m_nPlayerCount = std::clamp(std::max(m_Settings.m_nPlayerCount, nRows), 2, int(kMaxNetPlayers));
    CGameSetup setup;
    setup.Reset();
    setup.m_Settings = m_Settings;
    setup.m_nHumans = nRows;
    // Not negative, since the count was raised to at least nRows: 3 rows and a count of 5 give 2
    // computer players.
    setup.m_nComputers = m_Settings.m_nPlayerCount - nRows;
    for (int i = 0; i < 8; ++i) adpidPlayers[i] = 0;
    for (int i = 0; i < nRows; ++i) {
        setup.m_aPlayers[i] = m_Rows[size_t(i)].m_Setup;
        adpidPlayers[i] = m_Rows[size_t(i)].m_dpid;
    }
    int nTeams = 0;
    for (int i = 0; i < nRows && nTeams < kSetupSlots; ++i) {
        const CNetPlayerInfo& row = m_Rows[size_t(i)];
        const int32_t* anMembers = row.m_Team.m_anMembers;
        int anPlaces[8];
        int nMembers = 0;
        // Gathers the occupied places, not the DPIDs, because the controller masks below are built
        // from place numbers.
        for (int m = 0; m < 8; ++m)
            if (anMembers[m] != 0) anPlaces[nMembers++] = m;
        if (nMembers < 2) continue;
        CSetupTeam& slot = setup.m_aTeams[nTeams++];
        // The whole team is copied first; the reserved values and controller bits written after it
        // would otherwise be overwritten.
        slot = row.m_Team;
        slot.m_anReserved[0] = row.m_Setup.m_nTeam;
        slot.m_anReserved[1] = row.m_Setup.m_nModels;
        if ((row.m_dwFlags & NETROW_TEAM_SHARES_SETTINGS) && !(row.m_dwFlags & NETROW_NO_CONTROLLERS)) {
            // The first occupied place gets the units and the second the bases. Members at places
            // 0 and 2 add 1 to the unit mask and 4 to the base mask.
            slot.m_nUnitControllers |= 1 << anPlaces[0];
            slot.m_nBaseControllers |= 1 << anPlaces[1];
        }
    }
    // The match reads only as many team slots as the set-up counts.
    setup.m_nTeams = nTeams;
    return setup;
}

bool IsPlainReceivedName(const char* pszName, size_t cbField)
{
    // The terminator must be found within the field first, because strpbrk and strcmp read on
    // until they meet one.
    if (!pszName || !std::memchr(pszName, 0, cbField)) return false;
    if (std::strpbrk(pszName, "\\/:")) return false;
    return std::strcmp(pszName, ".") != 0 && std::strcmp(pszName, "..") != 0;
}

bool AreSetupNamesPlain(const CSetupPlayer& setup)
{
    return IsPlainReceivedName(setup.m_szCamo, sizeof setup.m_szCamo) &&
           IsPlainReceivedName(setup.m_szInsignia, sizeof setup.m_szInsignia);
}
