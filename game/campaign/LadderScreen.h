// The ladder: the standings of the saved tournament, one line a team member, eight lines a
// page and four pages, with the player's division. It only reads the tournament.
#pragma once

#include "SimulatedMatches.h"
#include "Tournament.h"

#include "gui/MenuScreen.h"

#include <memory>
#include <vector>

enum : int {
    IDC_LADDER_DOWN = 9870,
    IDC_LADDER_UP = 9871,
    IDC_LADDER_CELLS = 9400,  // column c, line r: 9400 + 30 c + r
};

class CLadderScreen : public CMenuScreen {
public:
    CLadderScreen();
    ~CLadderScreen() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void LoadTournament();
    void SortTeams();
    void ShowPage();
    // The text of a cell (tests read the page).
    std::string CellText(int nColumn, int nLine);

    std::unique_ptr<CTournament> m_pTournament;
    int32_t m_nPage = 0;
    int32_t m_nMembersPerTeam = 0;
    std::vector<TeamRankEntry> m_pOrder;  // empty without a tournament
    // How often the cells were filled (tests count the refills).
    int m_nPagesShown = 0;
};

// The ladder order of a tournament: the standings, and in the playoffs and after them the
// first six places as the playoff tables and the final places have them.
void BuildLadderOrder(const TournamentState& state, TeamRankEntry* pOrder);
