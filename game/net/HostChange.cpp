#include "net/HostChange.h"

#include "interface/InterfaceSeams.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/UnitRecord.h"
#include "match/PlayerOrders.h"
#include "net/ChunkedMessages.h"
#include "net/LockStep.h"
#include "net/NetDPlay.h"
#include "net/NetSeams.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kTraceCategory = 1;

std::array<bool, kMaxPlayers> s_abLeft{};
// The match went on without network.
bool s_bWentLocal = false;
int32_t s_nHostChanges = 0;
// Quit notices that came while this machine held a released slice not yet run (slice
// s_nQuitHeldSlice): handled, in the order they came, once that slice has run.
std::vector<int32_t> s_QuitsHeld;
int32_t s_nQuitHeldSlice = 0;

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

// A 44 of this machine naming the player, with its time value.
struct NewHostMessage {
    alignas(CGameMessage) uint8_t ab[kNewHostSize] = {};
    NewHostMessage(int nPlayer, int32_t nTime)
    {
        auto* pMessage = reinterpret_cast<CGameMessage*>(ab);
        pMessage->Init(CMD_NEW_HOST, kNewHostSize);
        pMessage->nSender = g_dpidLocalPlayer;
        WriteMessageU16(ab, 12, uint16_t(nPlayer));
        WriteMessageI32(ab, 14, nTime);
    }
    const CGameMessage* Get() const { return reinterpret_cast<const CGameMessage*>(ab); }
};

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

void AnnounceHostLocally(int nPlayer)
{
    ++s_nHostChanges;
    OnReceivedNewHost(NewHostMessage(nPlayer, kNewHostQuitTime).Get());
}

void OnPlayerQuits(int32_t dpidLeaving)
{
    // A player says he leaves after a slice was released: one machine may have run that slice
    // when his notice comes, another may still hold it. Every released slice runs as the lock
    // step released it before his leaving changes anything here: a new game host numbers the
    // slices from 0, and the last human left plays on without network (his own commands, not
    // the release), so a machine acting on the notice first would part from the others.
    if (dpidLeaving != g_dpidLocalPlayer && g_bNetworkGame && IsGameHostKnown() && LocalConfirmedSlice() == g_nAISlice) {
        if (s_QuitsHeld.empty()) s_nQuitHeldSlice = g_nAISlice;
        if (std::find(s_QuitsHeld.begin(), s_QuitsHeld.end(), dpidLeaving) == s_QuitsHeld.end()) {
            g_BugTrace.Printf(kTraceCategory, "%d - DPID %d leaves once the released slice has run", g_nAISlice,
                              dpidLeaving);
            s_QuitsHeld.push_back(dpidLeaving);
        }
        return;
    }
    if (PlayersInMatch() == 2 && g_bNetworkPlay) ShowCountdownBox(false);
    const int nLeaving = GetPlayerFromNetId(dpidLeaving);
    const bool bKnown = nLeaving >= 0 && nLeaving < HumanCount();
    if (dpidLeaving == g_dpidHost && HumanCount() > 2 && IsGameHostKnown()) {
        // Every machine makes this choice from the same table: nothing is sent.
        g_bMatchRunning = 0;
        AnnounceHostLocally(LowestRemainingHuman(nLeaving));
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
        s_bWentLocal = true;
    }
    // A DPID of no player touches no player's record.
    if (bKnown && !s_abLeft[size_t(nLeaving)]) {
        s_abLeft[size_t(nLeaving)] = true;
        g_ChunkedGameMessages.ForgetSender(dpidLeaving);
        // His objects go inside a slice, on every machine alike: the game host (or this machine
        // alone) puts command 123 into the next slice's commands, sent by itself.
        if (IsGameHost() || !g_bNetworkGame) AppendPlayerLeaves(nLeaving);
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
    const NewHostMessage announcement(g_nLocalPlayer, nTime);
    ++s_nHostChanges;
    OnReceivedNewHost(announcement.Get());
    NetworkSend(announcement.Get(), 0);
}

void HandleHeldQuitNotice()
{
    if (s_QuitsHeld.empty() || g_nAISlice == s_nQuitHeldSlice) return;
    const std::vector<int32_t> held = std::move(s_QuitsHeld);
    s_QuitsHeld.clear();
    for (const int32_t dpid : held) OnPlayerQuits(dpid);
}

bool DoHostChangeMessage(const CGameMessage* pMessage)
{
    if (!pMessage) return false;
    switch (pMessage->nType) {
    case CMD_GAME_OVER_NOTICE: {
        const int32_t dpidLeaving = ReadMessageI32(pMessage, 12);
        // A player leaves for himself; the game host also drops one who never answered; this
        // machine builds one for the session's notice that a player was deleted.
        if (dpidLeaving != pMessage->nSender && pMessage->nSender != g_dpidHost &&
            pMessage->nSender != g_dpidLocalPlayer)
            Drop(pMessage, "a quit notice about another player");
        else {
            if (pMessage->nSender != g_dpidLocalPlayer)
                g_BugTrace.Printf(kTraceCategory, "%d - Quit notice from DPID %d: player %d leaves the match", g_nAISlice,
                                  pMessage->nSender, GetPlayerFromNetId(dpidLeaving));
            OnPlayerQuits(dpidLeaving);
        }
        return true;
    }
    case CMD_PLAYER_TO_COMPUTER:
        OnReceivedPlayerToComputer(ReadMessageI32(pMessage, 12));
        return true;
    default: return false;
    }
}

bool WasNetworkMatch() { return s_bWentLocal; }

int32_t HostChangeCount() { return s_nHostChanges; }

void ResetHostChangeState()
{
    s_abLeft.fill(false);
    s_bWentLocal = false;
    s_nHostChanges = 0;
    s_QuitsHeld.clear();
    s_nQuitHeldSlice = 0;
}
