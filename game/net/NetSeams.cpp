#include "NetSeams.h"

#include "lobby/LobbyLoginWindow.h"
#include "lobby/LobbyLogon.h"
#include "shell/Shell.h"

#include "BriefingRoom.h"
#include "GameTransport.h"
#include "HostChange.h"
#include "LockStep.h"
#include "NetDPlay.h"
#include "NetGameSettings.h"
#include "Resync.h"
#include "SessionBrowser.h"
#include "Sessions.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "shell/TraceFile.h"

#include <algorithm>

#include <strings.h>

// Asked by the shell, the front end and the toolkit.

#include "3derr.h"


// ShowWaitWindow: the connection set-up screens (ConnectScreens.cpp).
bool IsNetMenuActive() { return IsBriefingRoomOpen(); }
// ClearQueuedNetworkMessages and PumpNetworkMessages: the in-game transport (GameTransport.cpp).
// The connection steps and the connection flags: the connection request (ConnectRequest.cpp);
// the multiplayer menu, the protocol menu and the settings screens (ConnectScreens.cpp).
// EnterBriefingRoom: the briefing room (BriefingRoom.cpp).
bool RunSessionBrowser()
{
    GUID guidSession{};
    return RunSessionBrowser(&guidSession);
}
bool ShowNetworkSettingsWindow(int nPermissionMask) { return RunNetGameSettings(nPermissionMask); }
void ReadConnectionAccount(const char* pszAccount)
{
    g_strLobbyAccount = pszAccount ? pszAccount : "";
    ReadLobbyAccountSettings(&g_ConnectRequest);
}
void CopyAccountToDefaults() {}
void ShowLocalIpAddresses() { ShowOwnAddresses(); }

// Asked by the match session and its slices.

namespace {
CNetworkStandIn* s_pNetworkStandIn = nullptr;
} // namespace

void SetNetworkStandIn(CNetworkStandIn* pStandIn) { s_pNetworkStandIn = pStandIn; }

const char* GetNetPlayerName(int32_t dpid)
{
    // Without a game connection nobody's name is known.
    IDirectPlay4A* pPlay = g_LocalDPlay.GetDirectPlay();
    return pPlay ? GetDirectPlayPlayerName(DPID(dpid), pPlay) : "Player";
}

namespace {

// The quit notice of the local player: {48, 16, sender, the DPID of the player who leaves}.
struct QuitNotice {
    int32_t an[4];
};
QuitNotice MakeQuitNotice() { return {{CMD_GAME_OVER_NOTICE, 16, g_dpidLocalPlayer, g_dpidLocalPlayer}}; }

} // namespace

void SendGameOverNotice()
{
    if (s_pNetworkStandIn) {
        s_pNetworkStandIn->SendGameOverNotice();
        return;
    }
    if (!g_bNetworkGame || g_dpidLocalPlayer == 0 || !g_LocalDPlay.GetDirectPlay()) return;
    const QuitNotice notice = MakeQuitNotice();
    g_BugTrace.Printf(1, "%d - Sending the quit notice of DPID %d to every player", g_nAISlice, g_dpidLocalPlayer);
    SendGameMessageToNetwork(reinterpret_cast<const CGameMessage*>(&notice), DPID_ALLPLAYERS);
}

void QuitLocally()
{
    if (s_pNetworkStandIn) {
        s_pNetworkStandIn->QuitLocally();
        return;
    }
    if (g_bNetworkGame) OnPlayerQuits(g_dpidLocalPlayer);
}

int CountRemainingPlayers(int32_t dpidExcept)
{
    if (s_pNetworkStandIn) return s_pNetworkStandIn->CountRemainingPlayers(dpidExcept);
    if (!g_bNetworkGame) return 0;
    // The human players still in the match: not eliminated and not left.
    int n = 0;
    const int nHumans = std::clamp(int(g_nHumanPlayers), 0, int(kPlayerCount));
    for (int p = 0; p < nHumans; ++p) {
        const CPlayer& player = g_aPlayers[p];
        if (player.m_dpid != dpidExcept && !player.m_bGone && !HasPlayerLeft(p)) ++n;
    }
    return n;
}

// A network match elected its host; one that went on without network when a single human was
// left still counts (its end returns to the multiplayer screens).
bool HasElectedHost() { return (g_bNetworkGame && g_bHostElected) || WasNetworkMatch(); }

const uint8_t* ReceivedFrameBundle(size_t* pcbBundle)
{
    return s_pNetworkStandIn ? s_pNetworkStandIn->ReceivedFrameBundle(pcbBundle) : LockStepFrameBundle(pcbBundle);
}

void ForgetFrameBundle()
{
    if (!s_pNetworkStandIn) ForgetLockStepFrameBundle();
}

int32_t ConfirmedSlice() { return s_pNetworkStandIn ? s_pNetworkStandIn->ConfirmedSlice() : LocalConfirmedSlice(); }

void ReportSlice(int32_t nSlice, uint32_t dwChecksum)
{
    if (!s_pNetworkStandIn) ReportSliceToHost(nSlice, dwChecksum);
}

void HostCheckSlice()
{
    if (!s_pNetworkStandIn) HostCheckSliceNow();
}

int GetPlayerFromNetId(int32_t nId)
{
    if (s_pNetworkStandIn) return s_pNetworkStandIn->PlayerFromNetId(nId);
    if (!g_bNetworkGame) return -1;
    const uint16_t nPlayer = GetPlayerNumberFromNetId(nId);
    return nPlayer == 0xFFFF ? -1 : int(nPlayer);
}

void NetworkSend(const CGameMessage* pMessage, int32_t nTo)
{
    if (s_pNetworkStandIn) {
        s_pNetworkStandIn->Send(pMessage, nTo);
        return;
    }
    // Commands go to the game host, which releases them to everybody in a frame bundle.
    if (pMessage && IsGameCommandType(pMessage->nType)) nTo = g_dpidHost;
    SendGameMessageToNetwork(pMessage, DPID(nTo));
}

void DoSessionMessage(const CGameMessage* pMessage)
{
    // Only a network match over the session has session messages to handle (a stand-in plays
    // its loopback without them; a replay holds commands only).
    if (s_pNetworkStandIn || !g_bNetworkGame) return;
    if (!pMessage || pMessage->nSize < int32_t(kGameMessageHeaderSize)) return;
    if (DoResyncMessage(pMessage) || DoHostChangeMessage(pMessage)) return;
    // A guest holds the host's start against the players of its own room first.
    if (!AcceptStartMessage(pMessage)) return;
    DoLockStepMessage(pMessage, size_t(pMessage->nSize));
}

bool RunNetworkStart(StartGameMessage* pMessage)
{
    if (s_pNetworkStandIn) return s_pNetworkStandIn->RunNetworkStart(pMessage);
    if (RunNetworkStartNow(pMessage)) return true;
    // A player never acknowledged the start (he refused it or left): nothing starts, and the
    // host is not left without a screen. He leaves the session as he would leave his room, and
    // his settings screen comes back.
    EngineTrace("The network start failed: not every player acknowledged it");
    LeaveUnstartedMatch("not every player answered the start", 19012);
    return false;
}

void AcknowledgeStart(const StartGameMessage* pMessage)
{
    if (s_pNetworkStandIn) s_pNetworkStandIn->AcknowledgeStart(pMessage);
    else AcknowledgeStartNow(pMessage);
}

void ElectHost()
{
    if (s_pNetworkStandIn) s_pNetworkStandIn->ElectHost();
    else AndTheNewHostIs();
}

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

void SendChatLine(int32_t dpidTo, const char* pszText)
{
    // The session's own chat, unguaranteed; it arrives as a system message with the text as data.
    IDirectPlay4A* pPlay = g_LocalDPlay.GetDirectPlay();
    if (!pPlay || !pszText || g_dpidLocalPlayer == 0) return;
    DPCHAT chat{sizeof(DPCHAT), 0, {const_cast<char*>(pszText)}};
    const HRESULT hr = pPlay->SendChatMessage(DPID(g_dpidLocalPlayer), DPID(dpidTo), 0, &chat);
    if (FAILED(hr)) FormatDPlayError(hr, "chat", __LINE__);
}

// ---- The player table ----------------------------------------------------------------------

const CNetPlayerTable& GetNetPlayerTable() { return g_NetPlayers; }
