// The ladder: the standings of the saved tournament, one line a team member, eight lines a
// page and four pages, with the player's division. It only reads the tournament.
#pragma once

#include "CampaignScreens.h"
#include "SimulatedMatches.h"
#include "Tournament.h"

#include "gui/MenuScreen.h"

#include <memory>
#include <vector>

enum : int {
    IDC_LADDER_DOWN = IDC_PAGE_DOWN,
    IDC_LADDER_UP = IDC_PAGE_UP,
    IDC_LADDER_CELLS = 9400,  // column c, line r: 9400 + 30 c + r
};

class CLadderScreen : public CPagedScreen {
public:
    CLadderScreen();
    ~CLadderScreen() override;

    void LoadTournament();
    void SortTeams();
    void ShowPage() override;
    // The text of a cell.
    std::string CellText(int nColumn, int nLine) { return CPagedScreen::CellText(IDC_LADDER_CELLS + 30 * nColumn + nLine); }

    std::unique_ptr<CTournament> m_pTournament;
    int32_t m_nMembersPerTeam = 0;
    std::vector<TeamRankEntry> m_pOrder;  // empty without a tournament

protected:
    // Without a tournament the page commands do nothing.
    bool CanPage() const override { return !m_pOrder.empty(); }
};

// The ladder order of a tournament: the standings, and in the playoffs and after them the
// first six places as the playoff tables and the final places have them.
void BuildLadderOrder(const TournamentState& state, TeamRankEntry* pOrder);
