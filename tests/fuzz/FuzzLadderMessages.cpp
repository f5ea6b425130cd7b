// libFuzzer entry: every input is one lobby message as the lobby connection delivers it, its
// first byte choosing the sender (even: the lobby server, odd: another player). A ladder the
// lobby's handler takes is read as the ladder window reads what is offered to it: within the
// bytes that arrived, at most ten rows besides the own entry, every name terminated in its
// field; and it reads the same as from the bytes with their real size.
#include "lobby/LadderWindow.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "net/ChunkedMessages.h"
#include "net/NetDPlay.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Quiet : public CLobbySendStandIn {
public:
    bool Send(DPID, DPID, DWORD, const void*, DWORD) override { return true; }
} g_Quiet;

void CheckEntry(const LobbyLadderEntry& entry)
{
    if (!std::memchr(entry.szName, 0, sizeof entry.szName)) std::abort();
}

void CheckAnswer(const LobbyLadderAnswer& answer)
{
    if (answer.rows.size() > size_t(kLadderRowCount)) std::abort();
    if (!answer.bHasOwn && !answer.rows.empty()) std::abort();
    for (const LobbyLadderEntry& row : answer.rows) CheckEntry(row);
    CheckEntry(answer.own);
}

bool Same(const LobbyLadderEntry& a, const LobbyLadderEntry& b)
{
    return a.nPosition == b.nPosition && a.nFirst == b.nFirst && a.nSecond == b.nSecond &&
           std::strcmp(a.szName, b.szName) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_BugTrace.m_bEnabled = false;
    if (size < 1) return 0;
    g_bLobbyMode = 1;
    g_LobbyModel = CLobbyModel();
    g_LobbyModel.m_dpidOwn = 7;
    g_ChunkedLobbyMessages.Clear();
    SetLobbySendStandIn(&g_Quiet);
    // The message in a buffer of exactly its size, so that reading past it is caught.
    const std::vector<uint8_t> message(data + 1, data + size);
    const DPID from = (data[0] & 1) ? 20 : kLobbyServerDpid;
    if (message.size() >= 4 && HandleLobbyMessage(&g_LobbyDPlay, message.data(), message.size(), from, 7)) {
        LobbyLadderAnswer offered;
        if (TakeOfferedLobbyLadder(message.data(), &offered)) {
            // Only the lobby server's ladders are taken.
            if (from != kLobbyServerDpid) std::abort();
            CheckAnswer(offered);
            LobbyLadderAnswer sized;
            if (!ReadLobbyLadder(message.data(), message.size(), &sized)) std::abort();
            if (sized.rows.size() != offered.rows.size() || sized.bHasOwn != offered.bHasOwn) std::abort();
            for (size_t i = 0; i < sized.rows.size(); ++i)
                if (!Same(sized.rows[i], offered.rows[i])) std::abort();
            if (!Same(sized.own, offered.own)) std::abort();
        }
    }
    SetLobbySendStandIn(nullptr);
    return 0;
}
