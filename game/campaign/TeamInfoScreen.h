// The team information of the running tournament: the country chosen on the globe or by the
// arrows, the summary of its team and the team's games, a page at a time. It only reads the
// tournament.
#pragma once

#include "CampaignScreens.h"
#include "SimulatedMatches.h"
#include "Tournament.h"

#include <memory>
#include <vector>

class CSpinningGlobe;

enum : int {
    IDC_TEAM_GLOBE = 9700,
    IDC_TEAM_LEFT = 9701,
    IDC_TEAM_RIGHT = 9702,
    IDC_TEAM_COUNTRY = 9630,
    IDC_TEAM_PLACE = 9641,
    IDC_TEAM_PLAYED = 9642,
    IDC_TEAM_WON = 9643,
    IDC_TEAM_LOST = 9644,
    IDC_TEAM_POINTS = 9645,
    IDC_TEAM_OPPONENT = 9650,  // row i: 9650 + i
    IDC_TEAM_HOME = 9660,
    IDC_TEAM_RESULT = 9670,
    IDC_TEAM_SCORE = 9680,
    IDC_TEAM_SPARE = 9690,
};

class CTeamInfoScreen : public CMenuScreen {
public:
    CTeamInfoScreen();
    ~CTeamInfoScreen() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    int GetTeamPosition(int nTeam) const;
    int GetCountryTeam(int nCountry) const;
    void ShowSelection();
    std::string Text(int nId);

    std::unique_ptr<CTournament> m_pTournament;
    int32_t m_nPage = 0;
    std::vector<TeamRankEntry> m_pRanking;
    int32_t m_nCountry = 1;
    CSpinningGlobe* m_pGlobe = nullptr;
};

// The games of one page of the team information: 8 one a team, 3 two, 2 four; 0 otherwise.
int TeamInfoGamesPerPage(int nTeamSize);
