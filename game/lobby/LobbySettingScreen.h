// The lobby item set-up screen: a player of the online lobby describes a new room, game or
// tournament before it is announced to the lobby server, or looks at the settings of the item
// he is in. It edits one settings block and the name of a copy of the current item; its
// sub-screens are the play style menu, the game type screen, the tournament options window
// and the landscape selection.
//
// The lobby main window constructs it (mode 1 a room, 2 a game, 4 a tournament, 0 only to
// look), sets m_Item's name and m_Info's item class bits and time limit, calls Run and, on 1,
// sends m_Item with m_Info (already stored into it).
#pragma once

#include "gui/MenuScreen.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyModel.h"

#include <cstdint>

class LandscapePreview;

enum : int {
    LSET_GAME_TYPE = 2000,
    LSET_FORMAT = 2001,
    LSET_PLAY_STYLE = 2002,
    LSET_PLAY_STYLE_TEXT = 2003,
    LSET_OPTIONS = 2004,
    LSET_OPTIONS_TEXT = 2005,
    LSET_DETAILS = 2007,
    LSET_TOURNAMENT = 2008,
    LSET_TOURNAMENT_TEXT = 2009,
    LSET_ARENA = 2010,
    LSET_PREVIEW = 2011,
    LSET_ARENA_PROMPT = 2012,
    LSET_NAME = 2013,
    LSET_ARENA_NOTE = 2015,
};

// Bits of the permission word, set once by the constructor.
enum : uint32_t {
    LSET_MAY_CREATE = 0x01,
    LSET_MAY_CHOOSE_TYPE = 0x02, // no mode gives it
    LSET_MAY_CHOOSE_PLAY_STYLE = 0x04,
    LSET_MAY_CHOOSE_OPTIONS = 0x08,
    LSET_CREATING = 0x10,
    LSET_MAY_EDIT_TOURNAMENT = 0x20,
    LSET_MAY_CHOOSE_ARENA = 0x40,
};

class CLobbySettingScreen : public CMenuScreen {
public:
    explicit CLobbySettingScreen(int nMode);
    ~CLobbySettingScreen() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Refresh, then the modal loop: 1 after OK (m_Info stored into m_Item), 2 after Back or a
    // front-end command that is not the screen's, which is then posted to the main window.
    int Run();
    void Refresh();
    void ShowAgain();
    void UpdatePreview();
    void OnFrontEndCommand(int nId);
    void ChooseGameType();
    void ChoosePlayStyle();
    void ChooseGameOptions();
    void EditTournament();
    void SetOpenLandscape(bool bOn);
    void ChooseArena();

    LobbyGameInfo m_Info;
    CLobbyItem m_Item;
    uint32_t m_dwAllowed = 0;
    int32_t m_nMode = 1;

private:
    void SetText(int nId, const char* pszText, int nFont);
    void HideForSubScreen();
    void StoreInfo();
    bool HasLandscape() const { return (m_Info.dwFlags & LOBBYINFO_LANDSCAPE) != 0; }

    LandscapePreview* m_pPreview = nullptr;
    int m_nPassedOn = 0;
};
