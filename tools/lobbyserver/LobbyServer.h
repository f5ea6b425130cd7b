// The stand-in lobby server: the host of the lobby's session on our transport (the lobby
// application, the session named after the lobby, its own player DPID 1).
//
// A log-on (3003 inside 3001 and 3002) is answered with 3005 or 3004 and the reason; an
// accepted user then gets the lobby's state word (3007), its session GUID (3050), every item
// (3012) and the record of every user logged on (3017), and enters the first room. It keeps
// who is in which item (3018-3024, the first player of a game its host, the next one host when
// the host goes), answers requests for items, trees and users (3013, 3014, 3016), takes new
// items (3015), relays chat lines to a player, an item's members or everybody (3035), answers
// pings (3025) and sends keep-alives (3039); a host's 3027 gives 3028 with his address to the
// game's players. It tells where a player is (3040, 3041), shows the ladders (3031-3034) and
// keeps the clans (3042-3048) and hands out the scenario's files (3008-3011). A host's report
// of his game's start (3029) is logged; a logged-on player's game results (3052) are stored
// under his user id. A scenario (LobbyScenario.h) seeds the items and boots, announces and
// launches. Every message is checked by the lobby's one reader before it is looked at, the
// sender is always the one the transport names, and the types only a server sends are refused.
// Its log holds who logged on and why a log-on was refused, never a password.
#pragma once

#include "LobbyAccounts.h"
#include "LobbyScenario.h"

#include "lobby/LobbyModel.h"
#include "net/NetDPlay.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Boot reasons of 3004 the server gives.
enum : int32_t {
    LOBBY_BOOT_WRONG_PASSWORD = 3,
    LOBBY_BOOT_UNKNOWN_USER = 4,
    LOBBY_BOOT_NOT_JOINED = 5, // the user is logged on already
    LOBBY_BOOT_LOCKED = 6,
    LOBBY_BOOT_NEW_VERSION = 100,
};

// The state word a logged-on user is given (3007): logged on, a lobby account reached over
// TCP/IP, the log-on attempt over.
constexpr uint32_t kLobbyServerStateWord = 0x80060001u;
// The id of the game --launch-game opens, and the first id of an item a user creates.
constexpr uint32_t kLaunchGameItemId = 100;
constexpr uint32_t kFirstCreatedItemId = 1000;
constexpr int kKeepAliveSeconds = 20;

struct LobbyServerOptions {
    std::string lobbyName = "Kolvane Lobby";
    std::string listenAddress = "127.0.0.1";
    uint16_t port = 0;                 // 0: the transport's first session port
    uint32_t dwMinimumVersion = 0;     // a log-on of an older program version gets reason 100
    uint32_t dwStartGapMs = 0;         // between two players' 3028 of a game's start, in member order
    LobbyScenario scenario;
    std::string filesFolder = ".";     // where the scenario's files are
};

// The scenario of --launch-game: a game of that name and its launch for the first two users.
LobbyScenario LaunchGameScenario(const std::string& gameName);

class CLobbyServer {
public:
    using Clock = std::chrono::steady_clock;
    explicit CLobbyServer(CLobbyAccounts* pAccounts) : m_pAccounts(pAccounts) {}
    ~CLobbyServer();

    // Takes the options and the scenario's items; then Start opens the lobby's session and the
    // server's player (DPID 1): false with a message.
    void Configure(const LobbyServerOptions& options);
    bool Start(const LobbyServerOptions& options, std::string* pError);
    void Stop();
    // Handles everything waiting and what is due; the number of messages handled.
    int Poll();
    // One received message from a player (the transport's sender), as Poll hands it on.
    void HandleMessage(DPID from, const uint8_t* pMessage, size_t cbMessage);
    // A system message of the lobby's session (a player who left).
    void HandleSystemMessage(const uint8_t* pMessage, size_t cbMessage);
    // The scenario's boots, announcements and launches and the keep-alives that are due.
    void RunDueEvents(Clock::time_point now);

    // Where the log lines go (standard output by default).
    std::function<void(const std::string&)> m_Log;
    // When set, what the server sends goes here instead of the transport.
    std::function<void(DPID to, const std::vector<uint8_t>& message)> m_Sent;
    DPID ServerDpid() const { return m_dpidServer; }
    const std::map<uint32_t, CLobbyItem>& Items() const { return m_Items; }
    bool IsLoggedOn(DPID dpid) const { return m_Users.count(dpid) != 0; }

private:
    struct User {
        CLobbyUser record;
        int32_t nUserId = 0;
        size_t nNextAdvert = 0;
        bool bArenaAnnouncedToWindow = false;
    };
    struct Timer {
        Clock::time_point at;
        const LobbyScenarioEvent* pEvent;
        std::vector<DPID> dpids;
    };

    void Log(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void Drop(DPID from, const uint8_t* pMessage, size_t cbMessage, const char* pszWhy);
    void Send(DPID to, const std::vector<uint8_t>& message);
    void SendTo(const std::vector<DPID>& to, const std::vector<uint8_t>& message);

    // ---- Log-on -----------------------------------------------------------------------
    void HandleEncrypted(DPID from, const uint8_t* pMessage, size_t cbMessage);
    void HandleLogon(DPID from, const uint8_t* pMessage, size_t cbMessage);
    void Welcome(DPID from);
    void StartUserEvents(DPID from);

    // ---- Items and users -----------------------------------------------------------------
    std::vector<uint8_t> ItemInfo(uint32_t dwId, uint32_t dwMask);
    std::vector<uint8_t> UserInfo(DPID dpid) const;
    void SendTree(DPID to, uint32_t dwId, uint32_t dwMask, int nDepth);
    void CreateItem(DPID from, const uint8_t* pMessage, size_t cbMessage);
    // Who hears of a change of an item: its members, the members of its parent, and the one
    // the change is about.
    std::vector<DPID> Audience(uint32_t dwId, DPID dpid) const;
    std::vector<DPID> LoggedOn() const;
    // Membership as the messages 3018-3024 change it, each announced; false with nothing
    // changed when the request does not apply.
    bool Enter(DPID dpid, uint32_t dwId);
    void Leave(DPID dpid, uint32_t dwId);
    bool JoinGame(DPID dpid, uint32_t dwId);
    bool LeaveGame(DPID dpid, uint32_t dwId);
    bool Tournament(DPID dpid, uint32_t dwId, bool bJoin);
    void Announce(uint32_t dwType, uint32_t dwId, DPID dpid, const std::vector<DPID>& audience);
    // The next host of a game its host left (3022), if a player is left in it.
    void HandOverHost(uint32_t dwId);
    // A user who left the session or was booted: out of every item, forgotten.
    void LogOff(DPID dpid);
    uint32_t Kind(uint32_t dwId) const;

    // ---- Play ---------------------------------------------------------------------------
    void Chat(DPID from, const uint8_t* pMessage, size_t cbMessage);
    // 3027 from the host of a game: 3028 to every player of it.
    void StartGame(DPID from, uint32_t dwItem);
    void GameStarted(DPID from, const uint8_t* pMessage);
    void Ping(DPID from, const uint8_t* pMessage);
    // 3052: his results of a lobby game, stored (LobbyServerResults.cpp).
    void HandleResults(DPID from, const uint8_t* pMessage, size_t cbMessage);

    // ---- Look-ups (LobbyServerDirectory.cpp) -----------------------------------------------
    void FindPlayer(DPID from, const uint8_t* pMessage, size_t cbMessage);
    void SendLadder(DPID from, const uint8_t* pMessage);
    // ---- Files (LobbyServerFiles.cpp) -------------------------------------------------------
    void AnnounceFile(DPID to, const LobbyScenarioFile& file);
    void AnnounceFiles(DPID to);
    void AnnounceArena(DPID to);
    void NextAdvert(DPID to);
    void SendFile(DPID from, const uint8_t* pMessage, size_t cbMessage);
    // ---- Clans (LobbyClans.cpp) -------------------------------------------------------------
    void HandleClanMessage(DPID from, const uint8_t* pMessage, size_t cbMessage);
    void SendClans(DPID to);
    void SendClan(DPID to, int32_t nClanId);

    // ---- Scenario ------------------------------------------------------------------------
    void SeedItems();
    void CheckLaunches();
    void Fire(const Timer& timer);

    CLobbyAccounts* m_pAccounts;
    LobbyServerOptions m_Options;
    CNetDPlay m_Connection;
    DPID m_dpidServer = 0;
    std::map<uint32_t, CLobbyItem> m_Items;
    std::map<DPID, User> m_Users;
    uint32_t m_dwFirstRoom = 0;
    uint32_t m_dwNextItemId = kFirstCreatedItemId;
    // The log-on order of the users logged on, for the launches' "*".
    std::vector<DPID> m_LogonOrder;
    // Per user name, how many boot lines of his are used; the announcements and launches done.
    std::map<std::string, size_t> m_BootsUsed;
    std::vector<bool> m_EventDone;
    std::vector<Timer> m_Timers;
    // Messages held back until their time (the later players' starts of a game, with a gap).
    struct Held {
        Clock::time_point at;
        DPID to;
        std::vector<uint8_t> message;
    };
    std::vector<Held> m_Held;
    Clock::time_point m_NextKeepAlive{};
};
