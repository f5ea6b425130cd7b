// The lobby's find-player window: the user types, or picks from the history, the name of a
// player to look for; OK asks the lobby server where that player is (3040) and ends the window
// without waiting: the server's answer is the item path the lobby window follows. The last ten
// names looked for are kept in the settings file, in the section of the current lobby account
// ("FindHistory": how many, "Hist1" .. "Hist10", the newest first).
#pragma once

#include "gui/MenuScreen.h"

class CDDComboBox;

enum : int {
    FIND_NAME_FIELD = 1000,
};
// The shortest name OK takes, the longest the field takes, and the names the history keeps.
constexpr int kFindMinNameLength = 3;
constexpr int kFindMaxNameLength = 64;
constexpr int kFindHistoryLength = 10;

class CFindPlayerWindow : public CMenuScreen {
public:
    CFindPlayerWindow();
    ~CFindPlayerWindow() override;

    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Shows OK exactly while the name field holds at least three characters.
    void UpdateOk();

private:
    CDDComboBox* NameField();
    // The search for the name and the history written with it in front.
    void FindName(const char* pszName);
};

// Runs the window; true when it ended with OK.
bool RunFindPlayerWindow();
