// The main window of the online lobby: the tree of rooms, games and tournaments, the members
// of the item the player is in with their flags, roles and pings, the item's chat and settings,
// the players online and the own ladder rank, and a column of 3D command buttons that the
// current item and the user's rights show or hide. It sends the requests of those buttons and
// reacts to the lobby's messages; it ends with 1 when the current item's game starts and with
// 2 when the player leaves the lobby or the lobby connection is gone.
#pragma once

#include "gui/DDListBox.h"
#include "gui/DDTreeView.h"
#include "gui/MenuScreen.h"
#include "lobby/LobbyTree.h"
#include "net/ChatControls.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAdvertBanner;
class CDDToolTipTracker;
class CLobbyItem;
class CLobbyUser;
class CNetDPlay;

// Controls and commands of the window.
enum : int {
    IDC_LOBBY_TREE = 1000,
    IDC_LOBBY_MEMBERS = 1001,
    IDC_LOBBY_CREATE_ROOM = 1010,
    IDC_LOBBY_CREATE_GAME = 1011,
    IDC_LOBBY_GAME_SETTINGS = 1012,
    IDC_LOBBY_START_GAME = 1014,
    IDC_LOBBY_CREATE_TOURNAMENT = 1015,
    IDC_LOBBY_JOIN_GAME = 1016,
    IDC_LOBBY_LEAVE_GAME = 1017,
    IDC_LOBBY_JOIN_TOURNAMENT = 1018,
    IDC_LOBBY_LEAVE_TOURNAMENT = 1019,
    IDC_LOBBY_DOWNLOADS = 1020,
    IDC_LOBBY_TOURNAMENT_LADDER = 1021,
    IDC_LOBBY_WORLD_LADDER = 1022,
    IDC_LOBBY_FIND = 1023,
    IDC_LOBBY_CLANS = 1024,
    IDC_LOBBY_RANK = 1800,
    IDC_LOBBY_USERS_ONLINE = 1801,
    IDC_LOBBY_SETTINGS_TEXT = 1990,
    IDC_LOBBY_TOURNAMENT_TEXT = 1991,
    IDC_LOBBY_TOURNAMENT_BAR1 = 1992,
    IDC_LOBBY_TOURNAMENT_BAR2 = 1993,
    IDC_LOBBY_BANNER = 1999,
};

// The 3D command buttons: id, model name ("%s.a3d", "%s 2.a3d") and row.
struct LobbyFileAnnouncement;

struct LobbyButton {
    int nId;
    const char* pszModel;
    int nRow;
};
constexpr int kLobbyButtonCount = 13;
extern const LobbyButton kLobbyButtons[kLobbyButtonCount];

// The game country (1..32) of an ISO 3166-1 numeric code; 0 for any other.
int CountryFromIsoCode(int nIsoCode);

// Sends a message on the lobby connection from the own DPID to a player, not guaranteed.
bool SendToLobbyPlayer(const void* pMessage, size_t cbMessage, uint32_t dpidTo);

// The situation of the current item: 0 none, 1 room, 2 room of tournaments, 3 tournament,
// 4 game, 5 game of a tournament.
int GetLobbySituation();
// The command buttons (and Back, 2) that the current item and the own rights show; bDownloads
// when the Downloads button exists.
std::vector<int> GetLobbyVisibleButtons(bool bDownloads);
// The integer mean of a user's round trips (0 for none).
int LobbyPingAverage(const CLobbyUser& user);
// The member lines of the current item in their order: text and the member's DPID.
struct LobbyMemberLine {
    std::string strText;
    uint32_t dpid;
    int nPing;
};
std::vector<LobbyMemberLine> BuildLobbyMemberLines();
// The settings summary of the current item (" " when it is not inside a room).
std::string DescribeLobbyItemSettings();
// A 3041 (the path of item ids from the top to a found item) of cb bytes: the items along it
// are made known with their parents and asked for; false when the message does not hold its
// ids.
bool HandleLobbyItemPath(const uint8_t* pMessage, size_t cb);
// The download page's address (the download server is a setting).
std::string GetLobbyDownloadAddress();

class CLobbyUserListBox : public CDDListBox {
public:
    CLobbyUserListBox(int left, int top, int right, int bottom, int nId);
    ~CLobbyUserListBox() override = default;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CLobbyUserListBox") || CDDListBox::IsKindOf(pszTypeName);
    }
    void DrawContents() override;
    // The icons drawn before a member's text, left to right: a flag index (0..31, or -1) and
    // role icon indices.
    struct LineIcons {
        int nFlag = -1;
        std::vector<int> roles;
    };
    static LineIcons GetLineIcons(uint32_t dpid);

    static constexpr int kRoleIconCount = 6;
    static const char* const kRoleIcons[kRoleIconCount];

private:
    CDDImageList m_Roles;
    CDDImageList m_Flags;
};

class CLobbyChatEdit : public CChatEdit {
public:
    CLobbyChatEdit(int left, int top, int right, int bottom, CChatListBox* pHistory, int32_t dpidOwn,
                   CNetDPlay* pConnection, const char* pszName);
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CLobbyChatEdit") || CChatEdit::IsKindOf(pszTypeName);
    }
    void SendChatText(int32_t dpidTo, const char* pszText) override;
    // Any user the lobby knows in any item.
    int32_t FindWhisperAddressee(const char* pszName) override;

private:
    CNetDPlay* m_pConnection;
};

class CLobbyWindow : public CMenuScreen {
public:
    CLobbyWindow();
    ~CLobbyWindow() override;

    CBitmapFont* GetFont() override;
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnIdle() override;
    void OnSystemMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo) override;
    void OnApplicationMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo) override;

    void Refresh();
    void CreateItem(const char* pszName, const uint8_t* pBlock, size_t cbBlock, uint32_t dwParent);
    void ShowRank(int nRank);
    void ShowUserCount(int nCount);
    // A lobby message of cb bytes from a player of the lobby session, after the lobby's
    // handler took it.
    void OnNetMessage(const uint8_t* pMessage, size_t cb, uint32_t dpidFrom);
    // A system message of the lobby connection.
    void OnNetSystemMessage(const uint8_t* pMessage, size_t cb);
    // The lobby's files: an announced file (asked for when missing, else shown by the banner
    // or used), a received one (written, then used), and the use of one in the lobby folder.
    void OnFileAnnounced(const LobbyFileAnnouncement& announcement);
    void OnFileData(int32_t nKind, const char* pszName, uint32_t dwPackedSize, const uint8_t* pPacked);
    void UseLobbyFile(int32_t nKind, const char* pszName, const char* pszPath);

    int GetUserCount() const { return m_nUsersOnline; }
    CLobbyTree& GetTree() { return m_Tree; }
    CChatListBox* GetChatList() const { return m_pChatList; }
    CLobbyChatEdit* GetChatLine() const { return m_pChatLine; }
    CLobbyUserListBox* GetMemberList() const { return m_pMembers; }
    // The advert banner: only in lobby mode (null otherwise).
    CAdvertBanner* GetBanner() const { return m_pBanner; }

private:
    void OnCommand(int nId);
    void ShowMembers();
    // The set-up screen over the window: a new room, game or tournament, sent on OK; the
    // current item's settings, only shown.
    void CreateRoom();
    void CreateGame();
    void CreateTournament();
    void ShowGameSettings();
    // The ladders (the world's place becomes the rank text), find-player and the clans: each
    // runs its screen on top of this one, then the window is drawn again.
    void ShowTournamentLadder();
    void ShowWorldLadder();
    void FindPlayer();
    void ShowClans();
    // The tournament's phase, dates and bars, and a member's standing (after the rank text).
    void ShowTournamentPanel();

    std::unique_ptr<CDDToolTipTracker> m_pToolTips;
    CLobbyTree m_Tree;
    CDDTreeView* m_pTreeView = nullptr;
    CLobbyUserListBox* m_pMembers = nullptr;
    CChatListBox* m_pChatList = nullptr;
    CLobbyChatEdit* m_pChatLine = nullptr;
    CAdvertBanner* m_pBanner = nullptr;
    int m_nUsersOnline = 1;
    bool m_bDownloads = false;
    uint32_t m_dwLastRefresh = 0;
};

// The window's text of a received lobby chat line when it changes the count of players
// online: +1 for "logged on", -1 for "logged off", else 0.
int LobbyChatCountChange(const char* pszText);
