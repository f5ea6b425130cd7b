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

// What the lobby message handler asks of the log-on and of the lobby game launch: the boot
// reason shown once a log-on attempt is over, and the launch of the current game into a game
// session at its host's address (false: not launched).
void ShowLobbyStatusMessage();
bool LaunchLobbyGame(uint32_t dpidHost, const char* pszAddress);

// The lobby connection that a lobby game's results go to: the lobby server on the lobby
// connection, with the account's user name and the current item as the game id; results that
// cannot be sent are kept in their file. A player's lobby data is his 4-byte player data in the
// game connection's session. A test stands a connection in through SetLobbyConnection.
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

// The lobby's keep-alive from the match screen's idle work (at most every 20 s; nothing outside
// lobby mode or once the match's game host is known).
void LobbyKeepAlive();
