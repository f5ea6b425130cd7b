// The landscape selection screen, on which the player chooses the landscape of a match from the
// landscape files beside the program, with the number of players and the arena's size and
// height, and starts the match.
#pragma once

#include "LandscapePreview.h"

#include "gui/MenuScreen.h"
#include "match/GameSetup.h"

#include <cstdint>
#include <string>
#include <vector>

class CSpinningGlobe;

enum : int {
    IDC_LAND_PLAYERS = 1032,
    IDC_LAND_PLAYERS_LABEL = 1019,
    IDC_LAND_SIZE = 1089,
    IDC_LAND_SIZE_LABEL = 1128,
    IDC_LAND_HEIGHT = 1090,
    IDC_LAND_HEIGHT_LABEL = 1129,
    IDC_LAND_PREVIEW = 1018,
    IDC_LAND_DESCRIPTION = 1035,
    IDC_LAND_GLOBE = 100,
    IDC_LAND_RIGHT = 101,
    IDC_LAND_LEFT = 102,
    IDC_LAND_TITLE = 103,
};

class CLandscapeSelectScreen : public CMenuScreen {
public:
    explicit CLandscapeSelectScreen(CGameSetup* pSetup);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SelectLandscape(const char* pszName);
    int FindLandscape(const char* pszName) const;
    void SetPlayers(int n);
    void SetArenaSize(int n);
    void SetArenaHeight(int n);
    void UpdatePreviewScale();

    int32_t m_nCurrent = -1;
    std::vector<std::string> m_ppszLandscapes;
    CGameSetup* m_pSetup = nullptr;
    LandscapePreview* m_pPreview = nullptr;
    CSpinningGlobe* m_pGlobe = nullptr;
    // How often a landscape file was read (tests count the reads).
    int m_nFileReads = 0;
};

// Runs the screen: true after OK. Outside network play the set-up then counts one human
// and Arena.Players - 1 computer players (Arena.Players within 1..8 first), and 19055 (OK)
// or 19022 is posted.
bool RunLandscapeSelectScreen(CGameSetup* pSetup);
// What follows the screen outside network play: the set-up's counts from Arena.Players (kept
// within 1..8) and the command to post, 19055 after OK and 19022 after Back; 0 in network play,
// which leaves the set-up to the session.
int FinishLandscapeSelect(CGameSetup* pSetup, bool bChosen);
