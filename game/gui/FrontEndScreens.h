// The front end's own menu screens besides the button menus: the replays browser, the
// credits, the information screen with one text and the question before a new career.
#pragma once

#include "ButtonMenu.h"
#include "MenuScreen.h"

// The replays of the data folder's "replays": the list (8000), the delete button (8001)
// and the size line of the chosen replay (8005) over the "advanced" background with the
// replays picture. OK (1) plays the chosen replay, Back (2) goes back.
class CReplaysScreen : public CMenuScreen {
public:
    CReplaysScreen();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Lists the replays again, selects the first and shows OK and delete only when there is one.
    void FillList();
    void UpdateSizeLine();
    // Asks first; deletes the chosen replay on "yes" and lists again.
    void DeleteChosenReplay();
    // The chosen replay's name, or null.
    const char* ChosenReplay();
};

class CCreditsScreen : public CMenuScreen {
public:
    CCreditsScreen();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CInfoScreen : public CMenuScreen {
public:
    // The title is not shown.
    CInfoScreen(const char* pszTitle, const char* pszText);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// The question of dialog template 4029: button 6 (yes) or 7 (no) ends it with its id.
class CRestartCareerDialog : public CDDDialog {
public:
    CRestartCareerDialog();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;
};

// Runs the replays screen: 1 after OK with the chosen name in g_szReplayName, else 2.
int RunReplaysBrowser();
int RunReplaysBrowser(CReplaysScreen& screen);
void ShowCreditsScreen();
void ShowInfoScreen(const char* pszTitle, const char* pszText);
// The id that ended the question: 6 yes, 7 no, 2 after Escape.
int AskRestartCareerDialog();
