// The world ladder screen: the 32 countries ranked by their points, four pages of eight rows
// with games, wins, losses and points, and the player's division.
#pragma once

#include "CampaignScreens.h"
#include "WorldLadder.h"

#include "gui/MenuScreen.h"

#include <memory>
#include <string>
#include <vector>

enum : int {
    IDC_WORLD_DOWN = IDC_PAGE_DOWN,
    IDC_WORLD_UP = IDC_PAGE_UP,
    IDC_WORLD_PLACE = 9400,
    IDC_WORLD_COUNTRY = 9430,
    IDC_WORLD_GAMES = 9490,
    IDC_WORLD_WINS = 9520,
    IDC_WORLD_LOSSES = 9550,
    IDC_WORLD_POINTS = 9580,
};

class CWorldScreen : public CPagedScreen {
public:
    CWorldScreen();
    ~CWorldScreen() override;
    void ShowPage() override;

    std::unique_ptr<CWorldLadder> m_pWorldLadder;
    std::vector<SortPair> m_pRanking;
};
