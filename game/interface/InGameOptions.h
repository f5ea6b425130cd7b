// The in-game options: a panel at the right edge of the screen with four pages chosen by tab
// buttons (which interface windows are shown and the unit icons; the three volumes; the
// match's score weights, for reading; five camera switches). Right after the match screen
// creates it, it applies the settings saved in "KOLVANE.INI" to the other windows; each change
// afterwards is applied at once and saved.
#pragma once

#include "gui/GameDialog.h"
#include "gui/InterfaceWindow.h"

#include <cstdint>

class CDDCheckBox;
class InterfaceWindow;

enum : int {
    IDC_OPT_TAB_GENERAL = 11001,
    IDC_OPT_TAB_SOUND = 11002,
    IDC_OPT_TAB_SCORES = 11003,
    IDC_OPT_TAB_CAMERA = 11004,
    IDC_OPT_ICONMAP = 8420,
    IDC_OPT_UNITBUTTONS = 8422,
    IDC_OPT_UNITINFO = 8423,
    IDC_OPT_RADIO = 8424,
    IDC_OPT_RESOURCEINFO = 8425,
    IDC_OPT_SFX = 8426,
    IDC_OPT_MUSIC = 8427,
    IDC_OPT_SFX_LABEL = 8428,
    IDC_OPT_MUSIC_LABEL = 8429,
    IDC_OPT_VOICE = 8430,
    IDC_OPT_VOICE_LABEL = 8431,
    IDC_OPT_ICONS = 8432,
    IDC_OPT_STICKY = 8433,
    IDC_OPT_STADIUM = 11400,
    IDC_OPT_AUTOTRACK = 11404,
    IDC_OPT_CONSTRAINROT = 11405,
    IDC_OPT_FILTERED = 11406,
    IDC_OPT_SHOWFOCUS = 11407,
};
constexpr int kInGameOptionsId = 8401;

// The "IconsEnable" and "StickyIcons" settings as the match last applied them, and whether the
// stadium models are in the scene.
extern uint8_t g_bIconsEnable;
extern uint8_t g_bStickyIcons;

// The saved value of a setting by its control id (the general page's and "StadVis"); 1 for
// any other id. A value other than 0 counts as on.
int ReadInGameOption(int nId);
// Writes the "InGameOptions" key of the id; other ids write nothing.
void SaveInGameOption(int nId, int nValue);
// Hides a shown interface window, shows a hidden one, then lays out the interface again.
void ToggleInterfaceWindow(InterfaceWindow* pWindow);
// Attaches or detaches the stadium models when that changes whether they are shown.
void SetStadiumShown(bool bOn);
// A music player exists while the music is on: made when there is none, destroyed when it
// plays and the music goes off.
void EnsureMusicPlayer(bool bOn);

// The page base: a 160 x 316 panel whose green background is transparent.
class CPanelPage : public CGameSubDialog {
public:
    CPanelPage();
    virtual void SaveSettings() {}

protected:
    CDDCheckBox* AddCheckBox(int left, int top, int right, int bottom, int nId, int nText, bool bChecked);
};

class COptionsGeneralPage : public CPanelPage {
public:
    COptionsGeneralPage();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void ToggleAndSave(InterfaceWindow* pWindow, int nId);
};

class COptionsSoundPage : public CPanelPage {
public:
    COptionsSoundPage();
    ~COptionsSoundPage() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SaveSettings() override;

private:
    void SetLabel(int nId, int nPercent);
};

class COptionsScorePage : public CPanelPage {
public:
    COptionsScorePage();
};

class COptionsCameraPage : public CPanelPage {
public:
    COptionsCameraPage();
    ~COptionsCameraPage() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SaveSettings() override;
};

class CInGameOptionsWindow : public InterfaceToolWindow {
public:
    CInGameOptionsWindow();
    ~CInGameOptionsWindow() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Hide() override;
    void Show() override;

    // Opens the page of a tab (11001..11004); the current page's tab rebuilds it.
    void OpenPage(int nTabId);
    CPanelPage* GetPage() const { return m_pPage; }

    CPanelPage* m_pPage = nullptr;
    uint8_t m_abPageOpen[4] = {};

private:
    void ApplySavedSettings();
    void SavePageIfOpen();
};

// The map window (the minimap's parent), null when there is none.
InterfaceWindow* GetMapWindow();
