// The network game settings window: the host of a network game chooses the play style, the
// game options (on the game type screen) and the arena, and the guests see them. It works on a
// copy of the player table's settings and of the table's mask of what has been chosen
// (2 play style, 4 game options, 8 arena); only OK hands them to the table. The permission
// mask it is given says what the player may not choose: -1 a guest (all fixed), 0 a host.
#pragma once

#include "gui/MenuScreen.h"
#include "setup/GameSettings.h"

#include <cstdint>

class LandscapePreview;
struct CGameSetup;

enum : int {
    NETSET_GAME_TYPE = 32000,
    NETSET_FORMAT = 32001,
    NETSET_PLAY_STYLE = 32002,
    NETSET_PLAY_STYLE_TEXT = 32003,
    NETSET_OPTIONS = 32004,
    NETSET_OPTIONS_TEXT = 32005,
    NETSET_MORE_OPTIONS = 32006,
    NETSET_DETAILS = 32007,
    NETSET_TOURNAMENT = 32008,
    NETSET_TOURNAMENT_TEXT = 32009,
    NETSET_ARENA = 32010,
    NETSET_PREVIEW = 32011,
    NETSET_ARENA_PROMPT = 32012,
    NETSET_ARENA_PLAYERS = 32015,
};

// Bits of the chosen mask.
enum : uint32_t {
    CHOSEN_PLAY_STYLE = 0x2,
    CHOSEN_OPTIONS = 0x4,
    CHOSEN_ARENA = 0x8,
    CHOSEN_AFTER_OPTIONS = 0x37,
};

// Bits of the window's permission word.
enum : uint32_t {
    MAY_CHOOSE_PLAY_STYLE = 0x4,
    MAY_CHOOSE_OPTIONS = 0x8,
    MAY_CHOOSE_MORE = 0x10,
    MAY_CHOOSE_ARENA = 0x40,
};

class CNetGameSettingsWindow : public CMenuScreen {
public:
    explicit CNetGameSettingsWindow(int nPermissionMask);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Refresh, then the modal loop: 1 after OK, 2 after Back.
    int Run();
    void Refresh();
    void ShowAgain();
    void UpdatePreview();
    void OnFrontEndCommand(int nId);
    void ChoosePlayStyle();
    void ChooseGameOptions();
    void ChooseMoreOptions();
    void SetOpenLandscape(bool bOn);
    void ChooseArena();

    const CGameSettings& GetSettings() const { return m_Settings; }
    uint32_t GetChosenMask() const { return m_dwChosen; }
    uint32_t GetPermissions() const { return m_dwPermissions; }

protected:
    // The sub-screens: the play style menu (its button, 101 to 103), the game type screen on a
    // copy (1 after OK) and the landscape selection on a set-up (true when one was chosen).
    virtual int RunPlayStyleMenu();
    virtual int RunGameTypeScreen(CGameSettings* pCopy);
    virtual bool RunLandscapeSelection(CGameSetup* pSetup);

    CGameSettings m_Settings;
    uint32_t m_dwChosen = 0;
    uint32_t m_dwPermissions = 0;
    int32_t m_nLastPlayStyleChoice = 0;

private:
    void SetText(int nId, const char* pszText, int nFont);
    void HideForSubScreen();
    bool IsHost() const;

    LandscapePreview* m_pPreview = nullptr;
};

// Runs the window on the player table's settings: after OK the table takes the window's
// settings and chosen mask (true); Back leaves the table as it was.
bool RunNetGameSettings(int nPermissionMask);
