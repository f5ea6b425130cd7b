// libFuzzer entry: every input is one message a peer sent on the game connection, its first
// byte the DPID of the link it came over. The checked reader takes only a message whose
// header tells its true size and sender, and the whole handling of what it takes keeps the
// next frame's command bundle within its capacity.
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Slices.h"
#include "net/GameTransport.h"
#include "shell/TraceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The traces of what is dropped would only fill the developer trace file.
    g_BugTrace.m_bEnabled = false;
    if (size < 1) return 0;
    const DPID dpidFrom = DPID(data[0] & 7) + 1;
    // Received messages lie in the aligned receive buffer; so does the copy.
    const std::vector<uint8_t> message(data + 1, data + size);
    const uint8_t* pMessage = message.data();
    const size_t cbMessage = message.size();
    g_bNetworkGame = 1;
    ResetLocalDelivery();
    if (CheckReceivedMessage(pMessage, cbMessage, dpidFrom, nullptr)) {
        int32_t nSize = 0, nSender = 0;
        std::memcpy(&nSize, pMessage + 4, 4);
        std::memcpy(&nSender, pMessage + 8, 4);
        if (size_t(nSize) != cbMessage || DPID(nSender) != dpidFrom) std::abort();
    }
    DoNetworkMessage(pMessage, cbMessage, dpidFrom);
    if (size_t(g_PendingCommands.header.nSize) > kBundleHeaderSize + kNetworkBundleCapacity) std::abort();
    return 0;
}
