#include "LobbySeams.h"

// Asked by the shell, the front end and the toolkit.

#include "3derr.h"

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
    return g_pLobbyConnection && g_pLobbyConnection->GetPlayerData(dpid, pnData);
}

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

void LobbyKeepAlive() {}

uint32_t GetLobbyGameBlockFlags() { return 0; }

void ReportLobbyGameStart(bool) {}
