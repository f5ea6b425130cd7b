// The stand-in lobby server: the host of the lobby's session on our transport (the lobby
// application, the session named after the lobby, its own player DPID 1), which answers the
// log-on (3003 inside 3001 and 3002) with 3005 or 3004 and the reason, and starts a game of its
// members (3027 from a member: 3028 with the sender as host and his address to every member).
// With a game to launch it puts the first two users who log on into that game and, a few
// seconds later, starts it for the first. A logged-on player's game results (3052) are stored
// under his user id. Its log holds who logged on and why a log-on was refused, never a password.
#pragma once

#include "LobbyAccounts.h"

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
    LOBBY_BOOT_LOCKED = 6,
    LOBBY_BOOT_NEW_VERSION = 100,
};

struct LobbyServerOptions {
    std::string lobbyName = "Kolvane Lobby";
    std::string listenAddress = "127.0.0.1";
    uint16_t port = 0;                 // 0: the transport's first session port
    uint32_t dwMinimumVersion = 0;     // a log-on of an older program version gets reason 100
    std::string launchGame;            // the game the first two users are put in and launched
};

class CLobbyServer {
public:
    explicit CLobbyServer(CLobbyAccounts* pAccounts) : m_pAccounts(pAccounts) {}
    ~CLobbyServer();

    // Opens the lobby's session and the server's player (DPID 1); false with a message.
    bool Start(const LobbyServerOptions& options, std::string* pError);
    void Stop();
    // Handles everything waiting; the number of messages handled.
    int Poll();
    // One received message from a player (the transport's sender), as Poll hands it on.
    void HandleMessage(DPID from, const uint8_t* pMessage, size_t cbMessage);

    // Where the log lines go (standard output by default).
    std::function<void(const std::string&)> m_Log;
    DPID ServerDpid() const { return m_dpidServer; }

private:
    void Log(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    void HandleLogon(DPID from, const uint8_t* pMessage, size_t cbMessage);
    void Send(DPID to, const std::vector<uint8_t>& message);
    // The scenario's game: announced to the logged-on users, who enter it.
    void OpenScenarioGame();
    // 3027 from a member of the game: 3028 to every member.
    void StartGame(DPID from, uint32_t dwItem);
    // 3052 from a logged-on player: his results of a lobby game, stored (LobbyServerResults.cpp).
    void HandleResults(DPID from, const uint8_t* pMessage, size_t cbMessage);

    CLobbyAccounts* m_pAccounts;
    LobbyServerOptions m_Options;
    CNetDPlay m_Connection;
    DPID m_dpidServer = 0;
    std::vector<DPID> m_LoggedOn;
    // The user id each logged-on player's log-on was accepted with, until he leaves.
    std::map<DPID, int32_t> m_UserIds;
    // The one game the server keeps: its id and members (none until the scenario opens it).
    static constexpr uint32_t kGameItemId = 100;
    std::vector<DPID> m_GameMembers;
    // The scenario's start, a while after the game opened.
    static constexpr int kScenarioLaunchDelaySeconds = 3;
    std::chrono::steady_clock::time_point m_LaunchAt;
    bool m_bLaunchPending = false;
};
