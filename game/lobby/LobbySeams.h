// What the game asks of the online lobby before it is built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstddef>
#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// The log-on to the lobby server, its screens (true when they lead into a game) and the
// lobby connection's close; until the lobby is built they answer "not done".
bool LogonToLobby();
bool RunLobbyScreens();
void CloseLobbyConnection();

// The lobby model's fields the log-on and the login window use (the model replaces these
// bodies): the lobby state word (LobbyMessages.h names its bits), the own DPID in the lobby
// session, the reason of the last boot, and the lobby name, which is the current lobby
// account's name (the shell's g_strLobbyAccount).
uint32_t GetLobbyState();
void SetLobbyState(uint32_t dwState);
int32_t GetLobbyOwnDpid();
void SetLobbyOwnDpid(int32_t dpid);
int32_t GetLobbyBootReason();
// The lobby time now (seconds since 1970).
uint32_t GetLobbyTimeNow();
// The model emptied when the lobby connection opens; its logged-on bit cleared when it closes.
void ClearLobbyModel();
void ClearLobbyLoggedOn();

// The handlers of what arrives on the lobby connection. Until the lobby's message handler is
// built, a log-on's answer from the server's player is all it takes: 3005 sets the logged-on
// bit, 3004 the booted bit and its reason, closes the connection and, once the log-on is over,
// shows the reason.
class CNetDPlay;
void HandleLobbyMessage(CNetDPlay* pConnection, const uint8_t* pMessage, size_t cbMessage, uint32_t dpidFrom,
                        uint32_t dpidTo);
void HandleLobbySystemMessage(CNetDPlay* pConnection, const uint8_t* pMessage, size_t cbMessage);

#include <cstddef>

// The lobby connection that a lobby game's results go to. Until the lobby is built the game
// has none: the results are kept in their file, the user name is "" and the game id 0; a
// player's lobby data is his 4-byte player data in the game connection's session. A test
// stands a connection in through SetLobbyConnection.
class CLobbyConnection {
public:
    virtual ~CLobbyConnection() = default;
    virtual bool SendToLobby(const uint8_t* pData, size_t cbData) = 0;
    virtual const char* UserName() = 0;
    virtual int32_t GameId() = 0;
    // The 4-byte player data of a DirectPlay id; false on an error.
    virtual bool GetPlayerData(int32_t dpid, int32_t* pnData) = 0;
};
void SetLobbyConnection(CLobbyConnection* pConnection);
bool SendToLobby(const uint8_t* pData, size_t cbData);
const char* GetLobbyUserName();
int32_t GetLobbyGameId();
bool GetDirectPlayPlayerData(int32_t dpid, int32_t* pnData);

// The lobby game the player is in: the flags of its settings block (0 outside the lobby), and
// the host's word to the lobby server whether its game really started.
uint32_t GetLobbyGameBlockFlags();
void ReportLobbyGameStart(bool bStarted);

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

// The lobby's keep-alive from a running match (at most every 20 s while logged on; nothing
// until the lobby client is built).
void LobbyKeepAlive();
