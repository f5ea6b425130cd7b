// libFuzzer entry: every input is a stream of chunk messages from several senders, as the
// game and the lobby connection receive them. Each record of the input is a sender (1 byte),
// a step of the tick count (1 byte, in seconds), a length (2 bytes) and that many bytes of
// message. Whatever arrives, the messages being reassembled stay within their bounds and a
// whole message is never longer than its connection allows.
#include "net/ChunkedMessages.h"
#include "shell/TraceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(const CChunkReassembly& reassembly, const std::vector<uint8_t>& whole, bool bDelivered, uint32_t cbMax)
{
    if (reassembly.RecordCount() > kMaxChunkRecords) std::abort();
    if (bDelivered && (whole.empty() || whole.size() > cbMax)) std::abort();
    if (!bDelivered && !whole.empty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The traces of what is dropped would only fill the developer trace file.
    g_BugTrace.m_bEnabled = false;
    CChunkReassembly game(kGameChunkTimeout, kMaxChunkedGameMessage, kChunkBytes, "game");
    CChunkReassembly lobby(kLobbyChunkTimeout, kMaxChunkedLobbyMessage, kMaxLobbyChunkBytes, "lobby");
    uint32_t dwNow = 0xFFFF0000u;   // the tick count wraps during a long input
    std::vector<uint8_t> whole;
    size_t at = 0;
    while (at + 4 <= size) {
        const int32_t dpid = data[at] & 7;
        dwNow += uint32_t(data[at + 1]) * 1000u;
        const size_t cb = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
        at += 4;
        if (cb > size - at) break;
        const uint8_t* pMessage = data + at;
        at += cb;
        if (data[at - cb - 4] & 0x80) {
            const bool bDelivered = ReceiveLobbyChunkMessage(&lobby, dpid, pMessage, cb, dwNow, &whole);
            Check(lobby, whole, bDelivered, kMaxChunkedLobbyMessage);
        } else {
            const bool bDelivered = ReceiveGameChunkMessage(&game, dpid, pMessage, cb, dwNow, &whole);
            Check(game, whole, bDelivered, kMaxChunkedGameMessage);
        }
    }
    return 0;
}
