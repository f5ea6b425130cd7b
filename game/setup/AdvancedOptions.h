// The advanced game options screen: a menu screen with a row of 3D tabs, each showing one
// page of settings over a working copy of the caller's record, which the caller gets back
// only after OK. Also the page base of those pages and the screen that saves the settings
// as a game profile under a name of the player's choice.
#pragma once

#include "gui/MenuScreen.h"
#include "setup/GameSettings.h"

#include <cstdint>

// One page of the screen: a 640 x 420 dialog laid over it that edits the working copy.
class CAdvancedOptionsPage : public CDDDialog {
public:
    explicit CAdvancedOptionsPage(CGameSettings* pSettings);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;
    void OnIdle() override {}
    // Showing a page loads its controls from the settings; leaving it stores them.
    virtual void Activate() { LoadControls(); }
    virtual void Deactivate() { StoreControls(); }
    virtual int OnCommand(int nId, int nNotification, CDDWindow* pControl) = 0;
    virtual void LoadControls() = 0;
    virtual void StoreControls() = 0;

    CGameSettings* m_pSettings = nullptr;
};

constexpr int kMaxAdvancedPages = 11;
// The tab of the first page; the page of tab id is id - kFirstTabId.
constexpr int kFirstTabId = 100;
constexpr int kSaveProfileButton = 1000;
constexpr int kAutoConfigBox = 998;
constexpr int kAutoSaveBox = 999;

class CAdvancedOptionsScreen : public CMenuScreen {
public:
    explicit CAdvancedOptionsScreen(CGameSettings* pSettings);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(int nId, int nNotification);
    void LoadPages();
    void StorePages();
    // Stores the pages and saves the working copy as a profile (under the name when one is
    // given), with the description when one is given.
    void SaveProfile(const char* pszName, const char* pszDescription);
    void RunSaveProfileScreen();
    int PageCount() const;

    CAdvancedOptionsPage* m_apPages[kMaxAdvancedPages] = {};
    CGameSettings* m_pSettings = nullptr;
    CGameSettings* m_pCallerSettings = nullptr;
    CGameSettings m_Settings;
};

// The name (edit 1111, up to 255 characters) under which the settings are saved.
constexpr int kProfileNameEdit = 1111;
constexpr int kProfileTextChars = 256;

class CSaveProfileScreen : public CMenuScreen {
public:
    // Both buffers hold kProfileTextChars characters and belong to the caller.
    CSaveProfileScreen(char* pszName, char* pszDescription);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    char* m_pszName = nullptr;
    char* m_pszDescription = nullptr;
};
