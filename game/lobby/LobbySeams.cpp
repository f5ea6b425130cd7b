#include "LobbySeams.h"

// Asked by the shell, the front end and the toolkit.

#include "3derr.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyWrappers.h"
#include "net/NetDPlay.h"
#include "win/dplay.h"

#include <cstring>
#include <ctime>

// LogonToLobby, RunLobbyScreens and CloseLobbyConnection: the log-on (LobbyLogon.cpp).

namespace {
uint32_t s_dwLobbyState = 0;
int32_t s_dpidLobbyOwn = 0;
int32_t s_nLobbyBootReason = 0;
} // namespace

uint32_t GetLobbyState() { return s_dwLobbyState; }
void SetLobbyState(uint32_t dwState) { s_dwLobbyState = dwState; }
int32_t GetLobbyOwnDpid() { return s_dpidLobbyOwn; }
void SetLobbyOwnDpid(int32_t dpid) { s_dpidLobbyOwn = dpid; }
int32_t GetLobbyBootReason() { return s_nLobbyBootReason; }
uint32_t GetLobbyTimeNow() { return uint32_t(std::time(nullptr)); }
void ClearLobbyModel() { s_dpidLobbyOwn = 0; }
void ClearLobbyLoggedOn() { s_dwLobbyState &= ~kLobbyStateLoggedOn; }

void HandleLobbyMessage(CNetDPlay*, const uint8_t* pMessage, size_t cbMessage, uint32_t dpidFrom, uint32_t)
{
    if (!pMessage || cbMessage < 8 || dpidFrom != kLobbyServerDpid) return;
    const uint32_t dwType = ReadLobbyWord(pMessage);
    if (dwType == LOBBY_LOGGED_ON && cbMessage == kLobbyLoggedOnSize) {
        s_dwLobbyState = (s_dwLobbyState | kLobbyStateLoggedOn) & ~kLobbyStateBooted;
    } else if (dwType == LOBBY_BOOTED && cbMessage == kLobbyBootedSize) {
        s_nLobbyBootReason = int32_t(ReadLobbyWord(pMessage + 4));
        s_dwLobbyState = (s_dwLobbyState | kLobbyStateBooted) & ~kLobbyStateLoggedOn;
        CloseLobbyConnection();
        // During the log-on its own wait shows the reason; later the boot shows it here.
        if (s_dwLobbyState & kLobbyStateAttemptOver) ShowLobbyStatusMessage();
    }
}

void HandleLobbySystemMessage(CNetDPlay*, const uint8_t*, size_t) {}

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
