// libFuzzer entry: every input is one lobby message as the lobby connection delivers it, its
// first byte choosing who sent it (the lobby server or another player) and how it came (bare,
// inside a packed 3002, inside a 3001 in clear). Whatever arrives, every item's block is none
// or a whole copy of a sound block, the ping histories stay within bounds,
// and what the lobby sends in answer is one of its own small messages.
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "lobby/Packers.h"
#include "net/ChunkedMessages.h"
#include "net/NetDPlay.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

class Answers : public CLobbySendStandIn {
public:
    bool Send(DPID from, DPID /*to*/, DWORD dwFlags, const void* pData, DWORD cbData) override
    {
        if (from != 7 || dwFlags != 0 || !pData || (cbData != 8 && cbData != 12)) std::abort();
        const uint32_t dwType = ReadLobbyWord(static_cast<const uint8_t*>(pData));
        if (dwType != LOBBY_PING_REPLY && dwType != LOBBY_KEEP_ALIVE && dwType != LOBBY_USER_REQUEST &&
            dwType != LOBBY_PING)
            std::abort();
        return true;
    }
} g_Answers;

void CheckModel()
{
    for (const auto& entry : g_LobbyModel.m_Items) {
        const CLobbyItem& item = entry.second;
        if (item.HasGameInfo()) {
            if (item.m_Block.size() != kLobbyGameInfoSize) std::abort();
            if (!CheckLobbyGameInfo(item.m_Block.data(), item.m_Block.size())) std::abort();
        }
    }
    for (const auto& entry : g_LobbyModel.m_Users)
        if (entry.second.m_Pings.size() > CLobbyUser::kMaxPings) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_BugTrace.m_bEnabled = false;
    if (size < 1) return 0;
    g_bLobbyMode = 1;
    g_LobbyModel = CLobbyModel();
    g_LobbyModel.m_dpidOwn = 7;
    // No current item: a 3028 is checked but never launches a game (an entry of the own DPID
    // makes one current for the refresh).
    g_LobbyModel.m_dwCurrentItem = 0;
    g_ChunkedLobbyMessages.Clear();
    SetLobbySendStandIn(&g_Answers);
    const DPID from = (data[0] & 1) ? 1 : 20;
    std::vector<uint8_t> message(data + 1, data + size);
    if ((data[0] & 6) == 2 && message.size() < kOwnMaxInput) {
        // In a 3002, stored.
        std::vector<uint8_t> wrapped(8 + 1 + message.size());
        WriteLobbyWord(wrapped.data(), LOBBY_PACKED);
        WriteLobbyWord(wrapped.data() + 4, kPackedOwn | uint32_t(message.size() + 1));
        wrapped[8] = kOwnStored;
        std::copy(message.begin(), message.end(), wrapped.begin() + 9);
        message.swap(wrapped);
    } else if ((data[0] & 6) == 4 && message.size() <= kLobbyBodyCapacity) {
        std::vector<uint8_t> wrapped(12 + message.size());
        WriteLobbyWord(wrapped.data(), LOBBY_ENCRYPTED);
        WriteLobbyWord(wrapped.data() + 4, uint32_t(message.size()));
        WriteLobbyWord(wrapped.data() + 8, 99);
        std::copy(message.begin(), message.end(), wrapped.begin() + 12);
        message.swap(wrapped);
    }
    HandleLobbyMessage(&g_LobbyDPlay, message.data(), message.size(), from, 7);
    CheckModel();
    g_LobbyModel.Refresh(true);
    CheckModel();
    SetLobbySendStandIn(nullptr);
    return 0;
}
