/*
 * Opens and closes the program's network connections from the single global request, which the
 * screens fill beforehand. The master connection comes with the shared receive buffer: opening it
 * sizes the buffer and closing it empties the buffer again. The local connection carries the game
 * session and its player, and both are created from the names in the request.
 */
#include "net/ConnectRequest.h"

#include "net/BriefingMessages.h"
#include "net/GameTransport.h"
#include "net/NetSeams.h"
#include "net/Sessions.h"
#include "lobby/LobbySeams.h"
#include "match/MatchStart.h"
#include "shell/TraceFile.h"

CNetConnectRequest g_ConnectRequest;
uint32_t g_dwAvailableProviders = 0;

namespace {
bool s_bProvidersEnumerated = false;
} // namespace

void EnumServiceProviders()
{
    if (s_bProvidersEnumerated) return;
    // Set before probing, so the providers are tried once a run whatever the outcome.
    s_bProvidersEnumerated = true;
    for (int32_t nKind : {NETKIND_TCPIP, NETKIND_IPX, NETKIND_MODEM, NETKIND_SERIAL}) {
        CNetDPlay probe;
        CNetConnectionSettings settings;
        settings.m_nKind = nKind;
        if (probe.Create() && probe.InitializeConnection(settings)) g_dwAvailableProviders |= 1u << nKind;
        probe.Release();
    }
}

// ---- The shell's connection steps ----------------------------------------------------------

uint32_t GetConnectionFlags() { return g_ConnectRequest.m_dwFlags; }
void SetConnectionFlags(uint32_t dwFlags) { g_ConnectRequest.m_dwFlags = dwFlags; }

bool IsMasterConnectionOpen() { return g_MasterDPlay.GetDirectPlay() != nullptr; }

bool OpenMasterConnection()
{
    if (!g_MasterDPlay.Create()) return false;
    g_pReceiveBuffer.assign(kInitialReceiveBufferSize, 0);
    g_nReceiveBufferSize = kInitialReceiveBufferSize;
    return g_MasterDPlay.InitializeConnection(g_ConnectRequest.m_Settings);
}

void CloseMasterConnection()
{
    // The lobby and local connections are closed before the master connection and its buffer go.
    CloseLobbyConnection();
    CloseLocalConnection();
    if (g_MasterDPlay.GetDirectPlay()) g_BugTrace.Printf(1, "Closing Master DPlay connection...");
    g_MasterDPlay.Release();
    g_pReceiveBuffer.clear();
    g_pReceiveBuffer.shrink_to_fit();
    // The size is kept apart from the vector, so the two must change together.
    g_nReceiveBufferSize = 0;
}

bool OpenLocalConnection() { return OpenLocalConnection(g_ConnectRequest.m_Settings); }

void CloseLocalConnection()
{
    if (g_LocalDPlay.GetDirectPlay()) g_BugTrace.Printf(1, "Closing local DPlay connection...");
    g_LocalDPlay.Release();
}

bool CreateLocalSession() { return CreateLocalSession(g_ConnectRequest.m_szSessionName, nullptr); }

// A player id of 0 means that none was created.
bool CreateLocalPlayer() { return CreateLocalGamePlayer(g_LocalDPlay, g_ConnectRequest.m_szPlayerName) != 0; }
