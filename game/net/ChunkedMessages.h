// Messages too large for one send travel in numbered chunks between a start and an end
// marker: on the game connection resynchronisation data (type 57) of more than 4,096 bytes,
// as chunks 62 between markers 63; on the lobby connection what the server sends in pieces,
// as chunks 3037 between markers 3036. The receiver collects the chunks of each message by
// sender and message id, keeps early chunks aside until the gap before them is filled, and
// hands the whole message back when the end marker finds it complete.
//
// Chunks come from other machines. The links deliver each sender's messages in order, so a
// message's chunks always follow its start marker: a record is made only by a start marker,
// whose total is bounded, and a chunk of a message without one is dropped. A chunk carries 1
// to 2,048 bytes (a lobby chunk up to 32,768) that must fit the total; a number already passed or held is dropped; early
// chunks and records per sender are bounded; and every record expires at its deadline, checked
// at each arrival on the connection with unsigned tick arithmetic, so the clock's wrap changes
// nothing. Everything dropped is traced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

constexpr int32_t CMD_CHUNK = 62;
constexpr int32_t CMD_CHUNK_MARKER = 63;
constexpr uint32_t LOBBY_CHUNK_MARKER = 3036;
constexpr uint32_t LOBBY_CHUNK = 3037;

// A type-57 message longer than this goes in chunks of at most kChunkBytes bytes.
constexpr uint32_t kChunkThreshold = 4096;
constexpr uint32_t kChunkBytes = 2048;
constexpr uint32_t kChunkMarkerSize = 20;
constexpr uint32_t kChunkHeaderSize = 24;
constexpr uint32_t kLobbyChunkMarkerSize = 12;
constexpr uint32_t kLobbyChunkHeaderSize = 16;
// How long a message may take to arrive whole.
constexpr uint32_t kGameChunkTimeout = 1200000;
constexpr uint32_t kLobbyChunkTimeout = 30000;
// The largest message either connection reassembles: resynchronisation data packed (a
// cabinet of the resynchronisation file), and a lobby message.
constexpr uint32_t kMaxChunkedGameMessage = 4u * 1024u * 1024u;
constexpr uint32_t kMaxChunkedLobbyMessage = 1024u * 1024u;
// The most bytes one lobby chunk may carry (the server's own chunk size is its choice; a lobby
// message body is at most 32,768 bytes).
constexpr uint32_t kMaxLobbyChunkBytes = 32768;
// Chunks kept aside per message, messages being reassembled per sender and in all.
constexpr size_t kMaxEarlyChunks = 64;
constexpr size_t kMaxChunkRecordsPerSender = 4;
constexpr size_t kMaxChunkRecords = 32;

struct CMessageChunk {
    int32_t m_nSequence = 0;
    std::vector<uint8_t> m_Bytes;
};

// One message being reassembled.
class CChunkedMessage {
public:
    // A start marker (total not 0) sets id, total and the deadline; an end marker (total 0)
    // clears the deadline and appends the early chunks that now fit.
    void Start(uint32_t dwId, uint32_t dwTotal, uint32_t dwTimeout, uint32_t dwNow);
    // Appends a chunk of the next number and then every early chunk that follows on; a chunk
    // of another number waits among the early chunks. A null chunk only drains.
    void Append(int32_t nSequence, const uint8_t* pBytes, uint32_t cbBytes);
    bool IsComplete() const { return m_Collected.size() == m_dwTotalSize; }
    // False when complete; else true once the deadline has passed (a record without one,
    // fresh or after its end marker, is past it).
    bool HasTimedOut(uint32_t dwNow) const;
    // Empties the collected bytes and the early chunks; id, total, next number and deadline stay.
    void Clear();
    // Bytes collected and kept aside.
    size_t HeldBytes() const;
    bool HoldsEarlyChunk(int32_t nSequence) const;

    uint32_t m_dwStartTick = 0;
    uint32_t m_dwDeadlineTick = 0;
    uint32_t m_dwMessageId = 0;
    int32_t m_nNextSequence = 0;
    uint32_t m_dwTotalSize = 0;
    std::vector<CMessageChunk> m_EarlyChunks;   // sorted by number
    std::vector<uint8_t> m_Collected;
};

// The messages of one connection being reassembled, by sender and message id.
class CChunkReassembly {
public:
    CChunkReassembly(uint32_t dwTimeout, uint32_t cbMaxMessage, uint32_t cbMaxChunk, const char* pszConnection);

    // A start or end marker: true, with the whole message in *pMessage, when an end marker
    // finds its message complete and not empty.
    bool OnMarker(int32_t dpidSender, uint32_t dwId, uint32_t dwTotal, uint32_t dwNow, std::vector<uint8_t>* pMessage);
    void OnChunk(int32_t dpidSender, uint32_t dwId, int32_t nSequence, const uint8_t* pBytes, uint32_t cbBytes,
                 uint32_t dwNow);
    // Drops every message being reassembled (the game connection's frame tick and checksum
    // request do), or those of one sender (who left).
    void Clear();
    void ForgetSender(int32_t dpidSender);

    size_t RecordCount() const { return m_Records.size(); }
    const CChunkedMessage* Find(int32_t dpidSender, uint32_t dwId) const;

private:
    using Key = std::pair<int32_t, uint32_t>;
    void Expire(uint32_t dwNow);
    void Drop(const Key& key, const char* pszWhy);

    uint32_t m_dwTimeout;
    uint32_t m_cbMaxMessage;
    uint32_t m_cbMaxChunk;
    const char* m_pszConnection;
    std::map<Key, CChunkedMessage> m_Records;
};

// The game connection's and the lobby connection's messages being reassembled.
extern CChunkReassembly g_ChunkedGameMessages;
extern CChunkReassembly g_ChunkedLobbyMessages;

// A message goes in chunks when it is resynchronisation data longer than kChunkThreshold.
bool TravelsInChunks(int32_t nType, uint32_t cbMessage);

// Cuts a message into a start marker {63, 20, 0, id, size}, chunks {62, 24 + n, 0, id,
// number, n, n bytes} of at most 2,048 bytes and an end marker {63, 20, 0, id, 0}, each handed
// to the send function in turn (whose result is not asked). The id is the sender's tick count.
using ChunkSendFunction = std::function<void(const uint8_t* pBytes, uint32_t cbBytes)>;
bool SendChunkedMessage(const ChunkSendFunction& send, const uint8_t* pMessage, uint32_t cbMessage, uint32_t dwId);

// A game message of type 62 or 63 that the link of dpidSender delivered (cbMessage bytes
// received): true with the whole message when an end marker completes it. The whole message
// is outside input as any received message is, with the same sender. A marker or chunk of the
// wrong size is traced and dropped.
bool ReceiveGameChunkMessage(CChunkReassembly* pReassembly, int32_t dpidSender, const uint8_t* pMessage,
                             size_t cbMessage, uint32_t dwNow, std::vector<uint8_t>* pWhole);
// The same for the lobby's 3036 and 3037.
bool ReceiveLobbyChunkMessage(CChunkReassembly* pReassembly, int32_t dpidSender, const uint8_t* pMessage,
                              size_t cbMessage, uint32_t dwNow, std::vector<uint8_t>* pWhole);
