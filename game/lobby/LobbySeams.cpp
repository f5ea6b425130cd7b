#include "LobbySeams.h"

// Asked by the shell, the front end and the toolkit.

#include "3derr.h"
#include "net/NetDPlay.h"
#include "win/dplay.h"

#include <cstring>

bool LogonToLobby() { return false; }
bool RunLobbyScreens()
{
    EngineTrace("The lobby is not there yet");
    return false;
}
void CloseLobbyConnection() {}

namespace {
CLobbyConnection* g_pLobbyConnection = nullptr;
} // namespace

void SetLobbyConnection(CLobbyConnection* pConnection) { g_pLobbyConnection = pConnection; }
bool SendToLobby(const uint8_t* pData, size_t cbData)
{
    return g_pLobbyConnection && g_pLobbyConnection->SendToLobby(pData, cbData);
}
const char* GetLobbyUserName() { return g_pLobbyConnection ? g_pLobbyConnection->UserName() : ""; }
int32_t GetLobbyGameId() { return g_pLobbyConnection ? g_pLobbyConnection->GameId() : 0; }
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

void LobbyKeepAlive() {}

uint32_t GetLobbyGameBlockFlags() { return 0; }

void ReportLobbyGameStart(bool) {}
