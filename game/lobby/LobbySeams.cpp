#include "LobbySeams.h"

// Asked by the shell, the front end and the toolkit.

#include "3derr.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "net/ConnectRequest.h"
#include "net/NetDPlay.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"
#include "win/dplay.h"

#include <cstring>
#include <ctime>

// LogonToLobby, RunLobbyScreens and CloseLobbyConnection: the log-on (LobbyLogon.cpp).

namespace {
CLobbyConnection* g_pLobbyConnection = nullptr;
} // namespace

void SetLobbyConnection(CLobbyConnection* pConnection) { g_pLobbyConnection = pConnection; }
bool SendToLobby(const uint8_t* pData, size_t cbData)
{
    if (g_pLobbyConnection) return g_pLobbyConnection->SendToLobby(pData, cbData);
    // The results go guaranteed, and only while logged on.
    return g_LobbyModel.IsLoggedOn() && SendToLobby(pData, cbData, true);
}
const char* GetLobbyUserName()
{
    return g_pLobbyConnection ? g_pLobbyConnection->UserName() : g_ConnectRequest.m_szPlayerName;
}
int32_t GetLobbyGameId()
{
    return g_pLobbyConnection ? g_pLobbyConnection->GameId() : int32_t(g_LobbyModel.m_dwCurrentItem);
}
bool GetDirectPlayPlayerData(int32_t dpid, int32_t* pnData)
{
    if (g_pLobbyConnection) return g_pLobbyConnection->GetPlayerData(dpid, pnData);
    // The player data of the game connection's session: 4 bytes, or it is none of ours.
    IDirectPlay4A* pPlay = g_LocalDPlay.GetDirectPlay();
    if (!pPlay || !pnData) return false;
    uint8_t ab[4] = {};
    DWORD cb = sizeof ab;
    if (FAILED(pPlay->GetPlayerData(DPID(dpid), ab, &cb, DPGET_REMOTE)) || cb != sizeof ab) return false;
    std::memcpy(pnData, ab, sizeof ab);
    return true;
}

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

void LobbyKeepAlive() { UpdateLobbyKeepAlive(); }

uint32_t GetLobbyGameBlockFlags()
{
    if (!g_bLobbyMode || g_LobbyModel.m_dwCurrentItem == 0) return 0;
    const auto it = g_LobbyModel.m_Items.find(g_LobbyModel.m_dwCurrentItem);
    if (it == g_LobbyModel.m_Items.end() || !it->second.HasGameInfo()) return 0;
    return ReadLobbyWord(it->second.m_Block.data() + 8);
}

void ReportLobbyGameStart(bool bStarted)
{
    g_BugTrace.Printf(1, "Lobby game commences...%d", bStarted ? 1 : 0);
    uint8_t m[kLobbyGameStartedSize];
    WriteLobbyWord(m, LOBBY_GAME_STARTED);
    WriteLobbyWord(m + 4, g_LobbyModel.m_dwCurrentItem);
    m[8] = bStarted ? 1 : 0;
    SendToLobby(m, sizeof m, true);
}

// LaunchLobbyGame: the launch of a lobby game into its game session (LobbyLaunch.cpp).
