// libFuzzer entry: every input is one briefing message a peer sent on the game connection, its
// first byte choosing the link it came over (the host 1, the guests 2 and 3, a stranger 4) and
// whether this machine is the host or a guest. Whatever arrives, the table keeps its three
// rows, every name in it ends within its field and is plain, and what this machine sends
// itself in answer is a sound message.
#include "net/BriefingMessages.h"
#include "net/GameTransport.h"
#include "net/NetSeams.h"
#include "match/GameMessage.h"
#include "shell/TraceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void CheckTable()
{
    if (g_NetPlayers.m_Rows.size() != 3) std::abort();
    for (const CNetPlayerInfo& row : g_NetPlayers.m_Rows) {
        if (!AreSetupNamesPlain(row.m_Setup)) std::abort();
        if (!std::memchr(row.m_Team.m_szName, 0, sizeof row.m_Team.m_szName)) std::abort();
        if (row.m_Pings.size() > kPingHistoryLength) std::abort();
    }
    if (!std::memchr(g_NetPlayers.m_Settings.m_szLandscapeName, 0, sizeof g_NetPlayers.m_Settings.m_szLandscapeName))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The traces of what is dropped would only fill the developer trace file.
    g_BugTrace.m_bEnabled = false;
    if (size < 1) return 0;
    const DPID dpidFrom = DPID(data[0] & 3) + 1;
    g_NetPlayers.Clear();
    ClearQueuedNetworkMessages();
    for (int32_t d = 1; d <= 3; ++d) AddNetPlayer(d, "P", d);
    g_NetPlayers.m_dpidHost = 1;
    g_NetPlayers.m_dpidLocal = (data[0] & 4) ? 1 : 2;
    // Received messages lie in the aligned receive buffer; so does the copy.
    const std::vector<uint8_t> message(data + 1, data + size);
    HandleSessionMessage(message.data(), message.size(), dpidFrom);
    CheckTable();
    // The answers this machine sent itself, handled in turn (a bounded chain).
    for (int i = 0; i < 16 && !g_LocalMessageQueue.empty(); ++i) {
        size_t cb = 0;
        const CGameMessage* p = PopLocalMessage(&cb);
        const std::vector<uint8_t> local(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + cb);
        if (!CheckBriefingMessage(local.data(), local.size(), DPID(g_NetPlayers.m_dpidLocal), nullptr)) std::abort();
        HandleSessionMessage(local.data(), local.size(), DPID(g_NetPlayers.m_dpidLocal));
        CheckTable();
    }
    return 0;
}
