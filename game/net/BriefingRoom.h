// The briefing room: the screen in which the human players of a network game meet before the
// match. Each sees a line per player (ready, ping, weapon set, country, insignia, teams),
// chats, looks at the game settings (the host changes them), changes his own player set-up and
// forms teams; the host starts the match. Every change goes to the game host as a relayed
// briefing message, so every machine's table takes the same changes in the same order, and
// each room redraws from its table when the messages have been applied.
#pragma once

#include "gui/MenuScreen.h"
#include "net/PlayerInfoWnd.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CChatEdit;
class CChatListBox;
class CDDToolTipTracker;
class CNetPlayerTable;
class LandscapePreview;
struct CGameMessage;
struct CGameSetup;
struct StartGameMessage;

enum : int {
    IDC_ROOM_TEAM_NAME = 105,
    IDC_ROOM_SHARED_ARMY = 1500,
    IDC_ROOM_SHARED_CONTROL = 1501,
    IDC_ROOM_SHARED_VIEW = 1502,
    IDC_ROOM_GAME_SETTINGS = 1505,
    IDC_ROOM_PLAYER_OPTIONS = 1506,
    IDC_ROOM_SETTINGS_TEXT = 1507,
    IDC_ROOM_PREVIEW = 1018,
    IDC_ROOM_COUNTRY = 3060,
};

class CBriefingRoom : public CMenuScreen {
public:
    CBriefingRoom();
    ~CBriefingRoom() override;
    CBitmapFont* GetFont() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnIdle() override;
    void OnSystemMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo) override;
    void OnApplicationMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo) override;

    // What the idle pass may open: the game settings while the host has not settled them, the
    // player set-up while the local player has no camouflage or shares his pictures.
    void CheckPendingScreens();
    void RefreshAll();
    void ShowSettings();
    void ShowArena();
    void RefreshPlayers();
    void UpdateTeamControls();
    void EditGameSettings();
    void EditPlayerSetup();
    // The set-up of the table becomes the front end's, the command goes to the main window and
    // the room steps aside until it comes back.
    void LeaveForCommand(int nCommand);
    void Resume();
    void OnFrontEndCommand(int nCommand);

    PlayerInfoWnd* Row(int i) const { return m_apRows[i]; }
    CChatListBox* ChatList() const { return m_pChatList; }
    CChatEdit* ChatLine() const { return m_pChatLine; }
    LandscapePreview* Preview() const { return m_pPreview; }

private:
    void ShowRoom(bool bShow);

    CDDToolTipTracker* m_pToolTips = nullptr;
    CChatListBox* m_pChatList = nullptr;
    CChatEdit* m_pChatLine = nullptr;
    PlayerInfoWnd* m_apRows[8] = {};
    LandscapePreview* m_pPreview = nullptr;
    // Whether the host's start was allowed at the last refresh (the trace tells each change to it).
    bool m_bStartAllowed = false;
};

// The room that exists, or null.
extern CBriefingRoom* g_pBriefingRoom;
// 1 while the room runs modally (0 while a screen of its own runs in its place).
extern uint8_t g_bBriefingRoomOpen;
// 1 while the room is shown and its idle pass may open a screen.
extern uint8_t g_bBriefingActive;
// 1 while the local player still has to complete his player set-up.
extern uint8_t g_bNeedsPlayerSetup;

// Runs the room; true when the match starts (the host starts it here).
bool EnterBriefingRoom();
bool RunBriefingRoom();
bool IsBriefingRoomOpen();
// The host's start of the room's match with its set-up; in a lobby game the lobby server hears
// whether the match really began.
void StartRoomMatchAsHost(const CGameSetup& setup);

// The host's start check: every player ready, with a camouflage and pictures of his own; at
// least two players; and with the arena full (as many players as its count, 2 to 8) not all of
// them in one team.
bool IsStartAllowed(const CNetPlayerTable& table);
// What differs between the players of the host's start message (how many humans, the DPID of
// each player number) and this machine's table in the order its set-up gives them; empty when
// they are the same.
std::string DescribeStartDifference(const CNetPlayerTable& table, const StartGameMessage& start);
// A guest's check of the host's start message against its own table, once his room ended with
// the host's start (the host itself, and a machine that came through no room, such as the match
// runner's seats, have nothing to check). The host's numbering decides: holding the same players,
// the table takes the start's order. False when the players differ: the start is refused, with a trace and a message box;
// the guest does not acknowledge it, leaves the game's session (the host hears that the player
// is gone and gets no acknowledgement, so no match starts with him) and goes where leaving the
// room leads (the session browser, or the lobby).
bool AcceptStartMessage(const CGameMessage* pMessage);
// A match that did not start: this machine leaves the game's session and its network game,
// a message box says why ("The match cannot start: ...") and the front end goes on with the
// command given (the lobby in lobby mode).
void LeaveUnstartedMatch(const char* pszWhy, int nNextCommand);
// Whether the next start message is held against the table (EnterBriefingRoom says so when a
// guest's room ends with the start, and forgets it when a room begins).
void AwaitStartFromRoom(bool bAwaited);
// The permission mask of the game settings window: -1 for a guest (he only looks), 0 for the
// host outside the lobby, in the lobby built from the game's settings block flags.
int SettingsPermissionMask(bool bHost, bool bLobby, uint32_t dwBlockFlags);

// A change of this machine's, wrapped in a relay to the game host, which passes it to everybody
// and to itself; at most 8,192 bytes.
void SendToGameHost(const void* pMessage, size_t cbMessage);
// The flag bits under the mask of the player's row take the value (1013).
void SendRoomFlags(int32_t dpid, uint32_t dwMask, uint32_t dwValue);
// The member joins the owner's team (1014).
void SendJoinTeam(int32_t dpidMember, int32_t dpidOwner);
