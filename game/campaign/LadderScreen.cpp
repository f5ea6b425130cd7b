/*
 * Shows the tournament standings as a fixed grid of eight text lines by seven columns. The
 * constructor loads the tournament, creates the empty cells, sorts the teams into m_pOrder and
 * shows the first page; ShowPage then rewrites the same cells from the part of m_pOrder that
 * m_nPage selects. m_pOrder stays empty without a file or after a load error, and both CanPage and
 * ShowPage test for that. BuildLadderOrder needs only a tournament state, not a screen.
 */
#include "LadderScreen.h"

#include "CampaignScreens.h"
#include "Career.h"

#include "gui/DDControls.h"
#include "match/Countries.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The pixel edges and text alignment of one column. The position in kColumns also selects the
// heading text (496 + c) and the cell ids, so the columns cannot be reordered alone.
struct LadderColumn {
    int nLeft, nRight;
    uint32_t dwAlign;
};
constexpr LadderColumn kColumns[7] = {{2, 59, SS_CENTER}, {61, 171, 0}, {173, 333, 0}, {335, 408, SS_RIGHT},
                                      {410, 483, SS_RIGHT}, {485, 558, SS_RIGHT}, {560, 633, SS_RIGHT}};

// An unknown size code gives 0, which callers take as "no lines" and so avoid dividing by it.
int MembersOfSize(int nSize) { return nSize == 0 ? 1 : nSize == 1 ? 2 : nSize == 2 ? 4 : 0; }

int LineTop(int nMembers, int r)
{
    if (nMembers == 1) return 115 + 40 * r;
    if (nMembers == 2) return 115 + 88 * (r / 2) + 22 * (r % 2);
    return 115 + 132 * (r / 4) + 22 * (r % 4);
}

// A slot of the playoff tables: a team index, -1 while unknown.
int Slot(const TournamentState& s, int nStage, int nMatch, int nSlot) { return s.anPlayoff[nStage][nMatch][nSlot]; }

} // namespace

// Writes kTournamentMaxTeams entries whatever the number of teams, so pOrder needs that much room.
// Only nTeam is replaced for the playoff places; nValue stays as the standings gave it.
void BuildLadderOrder(const TournamentState& s, TeamRankEntry* pOrder)
{
    const int nTeams = std::clamp(int(s.nTeams), 0, kTournamentMaxTeams);
    SortPair aPairs[kTournamentMaxTeams] = {};
    BuildTournamentStandings(s, aPairs);
    for (int i = 0; i < kTournamentMaxTeams; ++i) pOrder[i] = i < nTeams ? TeamRankEntry{aPairs[i].nKey, aPairs[i].nValue} : TeamRankEntry{-1, 0};
    // Team indexes from first place to sixth. Each stage takes the teams still playing from the
    // playoff tables and the places already settled from the final places.
    int anPlaced[6];
    const int* pnFinal = s.anFinalPlaces;
    if (s.nPhase == 1 && s.nPlayoffStage == 1) {
        const int a[6] = {Slot(s, 2, 0, 0), Slot(s, 1, 0, 0), Slot(s, 1, 0, 1), Slot(s, 1, 1, 0), Slot(s, 1, 1, 1), pnFinal[5]};
        std::copy(a, a + 6, anPlaced);
    } else if (s.nPhase == 1 && s.nPlayoffStage == 2) {
        const int a[6] = {Slot(s, 2, 0, 0), Slot(s, 2, 0, 1), Slot(s, 2, 1, 0), Slot(s, 2, 1, 1), pnFinal[4], pnFinal[5]};
        std::copy(a, a + 6, anPlaced);
    } else if (s.nPhase == 1 && s.nPlayoffStage == 3) {
        const int a[6] = {Slot(s, 4, 0, 0), Slot(s, 3, 0, 0), Slot(s, 3, 0, 1), pnFinal[3], pnFinal[4], pnFinal[5]};
        std::copy(a, a + 6, anPlaced);
    } else if (s.nPhase == 1 && s.nPlayoffStage == 4) {
        const int a[6] = {Slot(s, 4, 0, 0), Slot(s, 4, 0, 1), pnFinal[2], pnFinal[3], pnFinal[4], pnFinal[5]};
        std::copy(a, a + 6, anPlaced);
    } else if (s.nPhase == 2 && !s.bKnockout && s.bPlayoffs) {
        std::copy(pnFinal, pnFinal + 6, anPlaced);
    } else {
        // In the league phase, in any other playoff stage, and after a cup or a league without
        // playoffs, the standings stand as they are.
        return;
    }
    for (int i = 0; i < 6 && i < nTeams; ++i)
        // A place not known yet keeps the league's team there.
        if (anPlaced[i] >= 0 && anPlaced[i] < nTeams) pOrder[i].nTeam = anPlaced[i];
}

CLadderScreen::CLadderScreen()
{
    LoadBackgroundModels("ladder");
    const bool bExists = TournamentFileExists();
    LoadTournament();
    const TournamentState& s = *m_pTournament->GetState();
    m_nMembersPerTeam = MembersOfSize(s.nTeamSize);
    AddOKButton();
    if (bExists) {
        AddTextButton("up", IDC_LADDER_UP, 0, 0);
        AddTextButton("down", IDC_LADDER_DOWN, 0, 0);
    }
    char szDivision[32];
    std::snprintf(szDivision, sizeof szDivision, "%s: %d", GetGameText(433), GetPlayerDivision());
    AddCampaignLabel(this, 375, 29, 530, 49, 0, szDivision, 0, 4);
    // Column 0 is only 57 pixels wide, so a longer translated heading gets a wider label on a line
    // of its own above the others.
    const bool bWideHeader = !g_bLangDefault && std::strlen(GetGameText(496)) > 6;
    for (int c = 0; c < 7; ++c) {
        const LadderColumn& col = kColumns[c];
        if (c == 0 && bWideHeader) AddCampaignLabel(this, 2, 64, 100, 84, 0, GetGameText(496), col.dwAlign, g_bLangDefault ? 4 : 3);
        else AddCampaignLabel(this, col.nLeft, 85, col.nRight, 105, 0, GetGameText(496 + c), col.dwAlign, g_bLangDefault ? 4 : 3);
    }
    if (m_nMembersPerTeam) {
        const int nHeight = m_nMembersPerTeam == 1 ? 40 : 22;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 7; ++c) {
                const int nTop = LineTop(m_nMembersPerTeam, r);
                AddCampaignLabel(this, kColumns[c].nLeft, nTop, kColumns[c].nRight, nTop + nHeight, IDC_LADDER_CELLS + 30 * c + r,
                                 "", kColumns[c].dwAlign, 2);
            }
    }
    m_nPage = 0;
    // A damaged file shows nothing of it, as no file does.
    if (bExists && m_pTournament->GetLoadError().empty()) {
        // The vector gets its full size before SortTeams, which writes through a raw pointer;
        // being non-empty also turns paging on.
        m_pOrder.assign(kTournamentMaxTeams, TeamRankEntry{-1, 0});
        SortTeams();
        ShowPage();
    }
}

CLadderScreen::~CLadderScreen() = default;

void CLadderScreen::LoadTournament()
{
    m_pTournament = std::make_unique<CTournament>();
    m_pTournament->Load();
}

void CLadderScreen::SortTeams() { BuildLadderOrder(*m_pTournament->GetState(), m_pOrder.data()); }

void CLadderScreen::ShowPage()
{
    ++m_nPagesShown;
    const TournamentState& s = *m_pTournament->GetState();
    const int nMembers = m_nMembersPerTeam;
    const int nTeamsPerPage = nMembers ? 8 / nMembers : 0;
    ShowPageButtons(nMembers ? 3 : 0);
    if (!nMembers || m_pOrder.empty()) return;
    const int nTeams = std::clamp(int(s.nTeams), 0, kTournamentMaxTeams);
    for (int r = 0; r < 8; ++r) {
        const int p = nTeamsPerPage * m_nPage + r / nMembers + 1;
        const int m = r % nMembers;
        const bool bFirst = m == 0;
        auto set = [this, r](int c, const std::string& text) { SetDlgItemText(IDC_LADDER_CELLS + 30 * c + r, text.c_str()); };
        const int nTeam = p >= 1 && p <= nTeams ? m_pOrder[size_t(p - 1)].nTeam : -1;
        // Every cell of an unused line is cleared, or text of the page shown before would remain.
        if (nTeam < 0 || nTeam >= nTeams) {
            for (int c = 0; c < 7; ++c) set(c, "");
            continue;
        }
        const TournamentTeamRecord& team = s.aTeams[nTeam];
        const int nCountry = team.anCountry[m];
        set(1, nCountry >= 1 && nCountry <= 32 ? GetCountryName(nCountry) : "");
        set(2, RecordText(team.aszName[m], sizeof team.aszName[m]));
        set(0, bFirst ? std::to_string(p) : "");
        set(3, bFirst ? std::to_string(team.nGames) : "");
        set(4, bFirst ? std::to_string(team.nWins) : "");
        set(5, bFirst ? std::to_string(team.nLosses) : "");
        set(6, bFirst ? std::to_string(team.nPoints) : "");
    }
    Draw(true);
}
