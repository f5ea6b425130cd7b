#include "net/HostChange.h"

#include "interface/InterfaceSeams.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/UnitRecord.h"
#include "match/PlayerOrders.h"
#include "net/ChunkedMessages.h"
#include "net/NetDPlay.h"
#include "net/NetSeams.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr uint32_t kTraceCategory = 1;
constexpr int32_t kSliceLengthMessageSize = 20;

std::array<bool, kMaxPlayers> s_abLeft{};
bool s_bElected = false;

int HumanCount() { return std::clamp(g_nHumanPlayers, 0, int32_t(kMaxPlayers)); }

int PlayersInMatch() { return std::clamp(g_nHumanPlayers + g_nComputerPlayers, 0, int32_t(kMaxPlayers)); }

// The lowest human player number, other than nExcept, who has not left; 0 when none.
int LowestRemainingHuman(int nExcept)
{
    for (int p = 0; p < HumanCount(); ++p)
        if (p != nExcept && !s_abLeft[size_t(p)]) return p;
    return 0;
}

void Drop(const CGameMessage* pMessage, const char* pszWhy)
{
    g_BugTrace.Printf(kTraceCategory, "%d - Message %d from DPID %d dropped: %s", g_nAISlice, pMessage->nType,
                      pMessage->nSender, pszWhy);
}

void SendNewHost(int nPlayer, int32_t nTime, int32_t nTo)
{
    alignas(CGameMessage) uint8_t ab[kNewHostSize] = {};
    auto* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Init(CMD_NEW_HOST, kNewHostSize);
    WriteMessageU16(ab, 12, uint16_t(nPlayer));
    std::memcpy(ab + 14, &nTime, 4);
    NetworkSend(pMessage, nTo);
}

// A 44 is heard while the game host is not known: during the election from the session's
// host, and after a departure from the player every machine chooses, about himself.
bool MayAnnounceHost(const CGameMessage* pMessage, int nPlayer)
{
    if (pMessage->nSender == g_dpidHost) return true;
    const int nSender = GetPlayerFromNetId(pMessage->nSender);
    return nSender == nPlayer && nSender == LowestRemainingHuman(-1);
}

} // namespace

bool IsGameHostKnown() { return g_bMatchRunning != 0; }

bool IsGameHost() { return g_bNetworkGame && g_dpidHost == g_dpidLocalPlayer; }

bool HasPlayerLeft(int nPlayer) { return nPlayer >= 0 && nPlayer < kMaxPlayers && s_abLeft[size_t(nPlayer)]; }

int CountRemainingHumans(int nExcept)
{
    int n = 0;
    for (int p = 0; p < HumanCount(); ++p)
        if (p != nExcept && !s_abLeft[size_t(p)]) ++n;
    return n;
}

int32_t ComputeSliceLength()
{
    int32_t nLargest = 0;
    for (int p = 0; p < HumanCount(); ++p) {
        if (p == g_nLocalPlayer || s_abLeft[size_t(p)]) continue;
        for (int32_t nPing : g_aPlayers[p].m_aPings) nLargest = std::max(nLargest, nPing);
    }
    const int64_t nLength = (int64_t(g_nSliceLength) * 4 + int64_t(nLargest) * 6) / 10;
    return int32_t(std::clamp<int64_t>(nLength, kMinEstimatedSliceLength, kMaxEstimatedSliceLength));
}

void OnReceivedNewHost(int nPlayer)
{
    if (IsGameHostKnown()) return;
    if (nPlayer < 0 || nPlayer >= HumanCount()) return;
    g_dpidHost = g_aPlayers[nPlayer].m_dpid;
    g_BugTrace.Printf(kTraceCategory, "%d - Player %d (DPID %d) is the game host", g_nAISlice, nPlayer, g_dpidHost);
    if (IsGameHost()) {
        // Through the local queue into the next frame bundle, and so to every player.
        alignas(CGameMessage) uint8_t ab[kSliceLengthMessageSize] = {};
        auto* pMessage = reinterpret_cast<CGameMessage*>(ab);
        pMessage->Init(CMD_SET_SLICE_LENGTH, kSliceLengthMessageSize);
        WriteMessageI32(ab, 12, ComputeSliceLength());
        WriteMessageI32(ab, 16, g_nSliceReviewInterval);
        NetworkSend(pMessage, g_dpidLocalPlayer);
    }
    for (int p = 0; p < kMaxPlayers; ++p) g_aPlayers[p].m_nConfirmedSlice = p == g_nLocalPlayer ? 0 : -1;
    g_nAISlice = 0;
    g_bMatchRunning = 1;
    s_bElected = true;
}

void OnPlayerQuits(int32_t dpidLeaving)
{
    if (PlayersInMatch() == 2 && g_bNetworkPlay) ShowCountdownBox(false);
    const int nLeaving = GetPlayerFromNetId(dpidLeaving);
    const bool bKnown = nLeaving >= 0 && nLeaving < HumanCount();
    if (dpidLeaving == g_dpidHost && HumanCount() > 2 && IsGameHostKnown()) {
        // Every machine makes this choice from the same table: nothing is sent.
        g_bMatchRunning = 0;
        OnReceivedNewHost(LowestRemainingHuman(nLeaving));
    }
    if (dpidLeaving == g_dpidLocalPlayer) {
        if (!g_bNetworkPlay) PostMessageA(g_hwndMain, WM_COMMAND, kUserExitCommand, 0);
        return;
    }
    if (CountRemainingHumans(nLeaving) < 2 && g_bNetworkPlay) {
        g_BugTrace.Printf(kTraceCategory, "%d - One human is left: the match goes on without network", g_nAISlice);
        g_bNetworkPlay = 0;
        g_bNetworkGame = 0;
        g_dpidHost = g_dpidLocalPlayer;
    }
    // A DPID of no player touches no player's record.
    if (bKnown && !s_abLeft[size_t(nLeaving)]) {
        s_abLeft[size_t(nLeaving)] = true;
        g_ChunkedGameMessages.ForgetSender(dpidLeaving);
        // His objects go inside a slice, on every machine alike.
        if (IsGameHost() || !g_bNetworkGame) SendPlayerLeaves(nLeaving);
    }
    if (IDirectPlay4A* pPlay = g_LocalDPlay.GetDirectPlay()) pPlay->DestroyPlayer(DPID(dpidLeaving));
}

void OnReceivedPlayerToComputer(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= HumanCount()) return;
    g_aPlayers[nPlayer].StartGame(1);
    --g_nHumanPlayers;
    ++g_nComputerPlayers;
    if (g_nHumanPlayers < 2) g_bNetworkPlay = 0;
}

void OnBecameSessionHost()
{
    g_BugTrace.Printf(kTraceCategory, "This player (ie. Us) is now the SessionHost!   multi=%d", g_bNetworkPlay);
    if (!g_bNetworkPlay) return;
    // Only the departure of the game host changes who it is; the session's host may be another.
    const int nHost = GetPlayerFromNetId(g_dpidHost);
    if (nHost >= 0 && !s_abLeft[size_t(nHost)]) return;
    if (LowestRemainingHuman(-1) != g_nLocalPlayer || !IsGameHostKnown()) return;
    const uint32_t dwLatency = g_nLocalPlayer < kMaxPlayers ? uint32_t(g_aPlayers[g_nLocalPlayer].m_nReportedTiming) : 0;
    const int32_t nTime = int32_t(std::max<uint32_t>(uint32_t(kNewHostQuitTime), std::min(dwLatency, 1u << 30) * 2));
    g_bMatchRunning = 0;
    OnReceivedNewHost(g_nLocalPlayer);
    SendNewHost(g_nLocalPlayer, nTime, 0);
}

bool DoHostChangeMessage(const CGameMessage* pMessage)
{
    if (!pMessage) return false;
    switch (pMessage->nType) {
    case CMD_NEW_HOST: {
        const int nPlayer = ReadMessageU16(pMessage, 12);
        if (IsGameHostKnown()) return true;
        if (!MayAnnounceHost(pMessage, nPlayer)) Drop(pMessage, "a host announcement nobody may make");
        else OnReceivedNewHost(nPlayer);
        return true;
    }
    case CMD_GAME_OVER_NOTICE: {
        const int32_t dpidLeaving = ReadMessageI32(pMessage, 12);
        // A player leaves for himself; the game host also drops one who never answered.
        if (dpidLeaving != pMessage->nSender && pMessage->nSender != g_dpidHost)
            Drop(pMessage, "a quit notice about another player");
        else OnPlayerQuits(dpidLeaving);
        return true;
    }
    case CMD_PLAYER_TO_COMPUTER:
        OnReceivedPlayerToComputer(ReadMessageI32(pMessage, 12));
        return true;
    default: return false;
    }
}

bool WasNetworkMatch() { return s_bElected; }

void ResetHostChangeState()
{
    s_abLeft.fill(false);
    s_bElected = false;
}
