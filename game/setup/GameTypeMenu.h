// The game type menu: the player picks the type of game (All Out War, Hunter and Hunted,
// Capture the Flag or Turn Based) and one of the saved profiles of that type, reads the
// summary of the settings, may open the advanced options, and goes on to the player set-up
// (the briefing room in network play) or back to the play style menu.
#pragma once

#include "gui/MenuScreen.h"
#include "setup/GameSettings.h"

enum : int {
    IDC_GAMETYPE_FIRST = 100,   // the four type buttons, 100 to 103
    IDC_PROFILE_LIST = 110,
    IDC_SETTINGS_SUMMARY = 111,
    IDC_ADVANCED = 112,
};

class CGameTypeMenu : public CMenuScreen {
public:
    explicit CGameTypeMenu(CGameSettings* pSettings);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnIdle() override { CMenuScreen::OnIdle(); }
    void SelectGameType(int nType);
    void SelectProfile(int nIndex);
    void OpenAdvancedOptions();
    // Runs the advanced options screen on the copy: its result (IDOK or IDCANCEL).
    virtual int RunAdvancedOptions(CGameSettings* pCopy);

    CGameSettings* m_pSettings = nullptr;
};

// The front end's next command after the menu: 19022 after OK (19056 in network play),
// 19020 after Back.
int GameTypeMenuNextCommand(bool bOk);

// Runs the menu on the record; after OK posts 19022 (19056 in network play), after Back
// 19020. True after OK. The record keeps every change the menu made either way.
bool RunGameTypeMenu(CGameSettings* pSettings);
