// Splitting large messages into chunks and putting them together again.
#include "ChunkedMessages.h"

#include "RecordBytes.h"
#include "match/GameMessage.h"
#include "shell/TraceFile.h"

#include <algorithm>

// Both tables share one class and differ only in limits: a game message may take 1,200,000 ticks,
// 4 MB and 2,048 bytes a chunk, a lobby message 30,000 ticks, 1 MB and 32,768 bytes a chunk. The
// last argument only names the connection in the trace.
CChunkReassembly g_ChunkedGameMessages(kGameChunkTimeout, kMaxChunkedGameMessage, kChunkBytes, "game");
CChunkReassembly g_ChunkedLobbyMessages(kLobbyChunkTimeout, kMaxChunkedLobbyMessage, kMaxLobbyChunkBytes,
                                               "lobby");

namespace {

// Past a deadline, with the tick count's wrap taken into account.
bool IsPast(uint32_t dwNow, uint32_t dwDeadline) { return int32_t(dwNow - dwDeadline) > 0; }

} // namespace

// Serves both markers on the same record. A start marker leaves the collected bytes and the next
// number as they are, so a repeated one renews the total and the deadline without discarding what
// has arrived.
void CChunkedMessage::Start(uint32_t dwId, uint32_t dwTotal, uint32_t dwTimeout, uint32_t dwNow)
{
    if (dwTotal != 0) {
        m_dwMessageId = dwId;
        m_dwTotalSize = dwTotal;
        m_dwStartTick = dwNow;
        // The sum may wrap, which IsPast allows for: at tick 0xFFFFFF00 with a timeout of 30,000
        // the deadline is 0x7430, and the signed difference is -30,000, so it is not yet past.
        m_dwDeadlineTick = dwNow + dwTimeout;
        // 0 means "no deadline".
        if (m_dwDeadlineTick == 0) m_dwDeadlineTick = 1;
        return;
    }
    // With no deadline HasTimedOut is true for anything incomplete, so an end marker leaves a
    // record either whole or due to be dropped.
    m_dwDeadlineTick = 0;
    Append(0, nullptr, 0);
}

// Checks neither size nor duplicates; OnChunk must have done so. If chunks arrive as 0, 2, 1,
// chunk 0 is collected, 2 is kept aside, and 1 is collected and pulls 2 in after it, leaving the
// next number at 3.
void CChunkedMessage::Append(int32_t nSequence, const uint8_t* pBytes, uint32_t cbBytes)
{
    if (pBytes) {
        if (nSequence == m_nNextSequence) {
            m_Collected.insert(m_Collected.end(), pBytes, pBytes + cbBytes);
            ++m_nNextSequence;
        } else {
            CMessageChunk chunk;
            chunk.m_nSequence = nSequence;
            chunk.m_Bytes.assign(pBytes, pBytes + cbBytes);
            m_EarlyChunks.push_back(std::move(chunk));
            // The drain below looks only at the front, so the lowest number must stand there.
            std::stable_sort(m_EarlyChunks.begin(), m_EarlyChunks.end(),
                             [](const CMessageChunk& a, const CMessageChunk& b) { return a.m_nSequence < b.m_nSequence; });
        }
    }
    while (!m_EarlyChunks.empty() && m_EarlyChunks.front().m_nSequence == m_nNextSequence) {
        // This refers into the front element, so its bytes must be copied before the erase below
        // destroys them.
        const std::vector<uint8_t>& bytes = m_EarlyChunks.front().m_Bytes;
        m_Collected.insert(m_Collected.end(), bytes.begin(), bytes.end());
        ++m_nNextSequence;
        m_EarlyChunks.erase(m_EarlyChunks.begin());
    }
}

// Completeness is tested first, so a whole message is not reported as late here. Expire goes by
// the deadline alone.
bool CChunkedMessage::HasTimedOut(uint32_t dwNow) const
{
    if (IsComplete()) return false;
    return m_dwDeadlineTick == 0 || IsPast(dwNow, m_dwDeadlineTick);
}

void CChunkedMessage::Clear()
{
    m_Collected.clear();
    m_Collected.shrink_to_fit();
    m_EarlyChunks.clear();
}

// Early chunks count too, which lets OnChunk hold a message to its total before the gaps are
// filled.
size_t CChunkedMessage::HeldBytes() const
{
    size_t cb = m_Collected.size();
    for (const CMessageChunk& chunk : m_EarlyChunks) cb += chunk.m_Bytes.size();
    return cb;
}

bool CChunkedMessage::HoldsEarlyChunk(int32_t nSequence) const
{
    return std::any_of(m_EarlyChunks.begin(), m_EarlyChunks.end(),
                       [&](const CMessageChunk& chunk) { return chunk.m_nSequence == nSequence; });
}

CChunkReassembly::CChunkReassembly(uint32_t dwTimeout, uint32_t cbMaxMessage, uint32_t cbMaxChunk,
                                   const char* pszConnection)
    : m_dwTimeout(dwTimeout), m_cbMaxMessage(cbMaxMessage), m_cbMaxChunk(cbMaxChunk), m_pszConnection(pszConnection)
{
}

// Erasing by key does nothing when there is no such record, as with an oversized start marker for
// a new message. A reference or iterator to the record is dead after this call.
void CChunkReassembly::Drop(const Key& key, const char* pszWhy)
{
    g_BugTrace.PrintfDefault("Chunked %s message %u of %d dropped: %s", m_pszConnection, key.second, key.first,
                             pszWhy);
    m_Records.erase(key);
}

void CChunkReassembly::Expire(uint32_t dwNow)
{
    // Erasing invalidates only the erased entry's iterator, so the loop goes on from the one that
    // erase returns.
    for (auto it = m_Records.begin(); it != m_Records.end();) {
        const CChunkedMessage& record = it->second;
        if (record.m_dwDeadlineTick != 0 && IsPast(dwNow, record.m_dwDeadlineTick)) {
            g_BugTrace.PrintfDefault("Chunked %s message %u of %d dropped: timed out", m_pszConnection,
                                     it->first.second, it->first.first);
            it = m_Records.erase(it);
        } else {
            ++it;
        }
    }
}

bool CChunkReassembly::OnMarker(int32_t dpidSender, uint32_t dwId, uint32_t dwTotal, uint32_t dwNow,
                                std::vector<uint8_t>* pMessage)
{
    pMessage->clear();
    // Must run before the find below, since it may erase the very record that the iterator would
    // point to. It also frees places for a new message before the limits are counted.
    Expire(dwNow);
    const Key key(dpidSender, dwId);
    auto it = m_Records.find(key);
    if (dwTotal != 0) {
        // Tested before a record is made. A record already held under the same id is dropped as
        // well.
        if (dwTotal > m_cbMaxMessage) {
            Drop(key, "its total is too large");
            return false;
        }
        if (it == m_Records.end()) {
            // Only a new message is counted against the limits. With four records open, a sender's
            // fifth start marker is refused, and its chunks are then dropped by OnChunk as not
            // started.
            const size_t nOfSender = size_t(std::count_if(m_Records.begin(), m_Records.end(),
                                                          [&](const auto& entry) { return entry.first.first == dpidSender; }));
            if (nOfSender >= kMaxChunkRecordsPerSender || m_Records.size() >= kMaxChunkRecords) {
                g_BugTrace.PrintfDefault("Chunked %s message %u of %d dropped: too many messages at once",
                                         m_pszConnection, dwId, dpidSender);
                return false;
            }
            it = m_Records.emplace(key, CChunkedMessage()).first;
        }
    } else if (it == m_Records.end()) {
        // An end marker of a message never started (or already dropped) has nothing to finish.
        return false;
    }
    CChunkedMessage& record = it->second;
    record.Start(dwId, dwTotal, m_dwTimeout, dwNow);
    // This is where a gap shows: with a total of 5,000 and only 4,096 bytes collected, the end
    // marker drops the record. Bytes still waiting as early chunks do not count as collected.
    if (record.HasTimedOut(dwNow)) {
        Drop(key, dwTotal == 0 ? "incomplete at its end marker" : "timed out");
        return false;
    }
    // A newly started message returns here and stays in the map to wait for its chunks.
    if (!record.IsComplete()) return false;
    // Decided before the move, because the moved-from vector no longer tells whether there was
    // anything to deliver.
    const bool bDeliver = !record.m_Collected.empty();
    if (bDeliver) *pMessage = std::move(record.m_Collected);
    m_Records.erase(it);
    return bDeliver;
}

// Only stores the chunk; even when the last byte arrives, the message is held until OnMarker sees
// a marker for it.
void CChunkReassembly::OnChunk(int32_t dpidSender, uint32_t dwId, int32_t nSequence, const uint8_t* pBytes,
                               uint32_t cbBytes, uint32_t dwNow)
{
    Expire(dwNow);
    const Key key(dpidSender, dwId);
    auto it = m_Records.find(key);
    if (it == m_Records.end()) {
        g_BugTrace.PrintfDefault("Chunk %d of %s message %u of %d dropped: the message was not started", nSequence,
                                 m_pszConnection, dwId, dpidSender);
        return;
    }
    CChunkedMessage& record = it->second;
    // The first test that fails names the reason, and the order matters. The size is bounded
    // before it is added to the held bytes, and a negative number counts as having come before, so
    // it never reaches the unsigned cast. With a total of 5,000 and 4,096 bytes held, a chunk of
    // 904 fits and one of 905 does not. The limit on early chunks spares the next expected number,
    // since that one closes the gap.
    const char* pszWhy = nullptr;
    if (!pBytes || cbBytes == 0 || cbBytes > m_cbMaxChunk)
        pszWhy = "its size is wrong";
    else if (nSequence < record.m_nNextSequence || record.HoldsEarlyChunk(nSequence))
        pszWhy = "its number came before";
    // Every chunk carries a byte at least, so chunk n has n bytes before it.
    else if (uint32_t(nSequence) >= record.m_dwTotalSize || record.HeldBytes() + cbBytes > record.m_dwTotalSize)
        pszWhy = "it lies past the message's total";
    else if (nSequence != record.m_nNextSequence && record.m_EarlyChunks.size() >= kMaxEarlyChunks)
        pszWhy = "too many chunks wait for an earlier one";
    if (pszWhy) {
        g_BugTrace.PrintfDefault("Chunk %d of %s message %u of %d dropped: %s", nSequence, m_pszConnection, dwId,
                                 dpidSender, pszWhy);
        return;
    }
    record.Append(nSequence, pBytes, cbBytes);
    if (record.HasTimedOut(dwNow)) Drop(key, "timed out");
}

void CChunkReassembly::Clear() { m_Records.clear(); }

void CChunkReassembly::ForgetSender(int32_t dpidSender)
{
    // Either branch yields the next iterator to visit, so erasing does not break the walk.
    for (auto it = m_Records.begin(); it != m_Records.end();) it = it->first.first == dpidSender ? m_Records.erase(it) : std::next(it);
}

// The pointer holds only until the record is delivered, dropped, expired or cleared; null means no
// such message is open.
const CChunkedMessage* CChunkReassembly::Find(int32_t dpidSender, uint32_t dwId) const
{
    auto it = m_Records.find(Key(dpidSender, dwId));
    return it == m_Records.end() ? nullptr : &it->second;
}

// Exactly 4,096 bytes still travel whole; 4,097 go in chunks.
bool TravelsInChunks(int32_t nType, uint32_t cbMessage) { return nType == CMD_RESYNC_DATA && cbMessage > kChunkThreshold; }

// A message of 5,000 bytes makes five sends: the start marker, chunks 0 and 1 of 2,048 bytes,
// chunk 2 of 904, and the end marker. The buffers are reused, so the send function may not keep
// the pointer after it returns.
bool SendChunkedMessage(const ChunkSendFunction& send, const uint8_t* pMessage, uint32_t cbMessage, uint32_t dwId)
{
    std::vector<uint8_t> marker;
    auto sendMarker = [&](uint32_t dwTotal) {
        marker.clear();
        PutI32(marker, CMD_CHUNK_MARKER);
        PutU32(marker, kChunkMarkerSize);
        PutU32(marker, 0);
        PutU32(marker, dwId);
        PutU32(marker, dwTotal);
        send(marker.data(), uint32_t(marker.size()));
    };
    sendMarker(cbMessage);
    std::vector<uint8_t> chunk;
    for (uint32_t at = 0, nSequence = 0; at < cbMessage; ++nSequence) {
        // Taking the remainder this way keeps the last chunk within the message and at least one
        // byte long.
        const uint32_t n = std::min(cbMessage - at, kChunkBytes);
        chunk.clear();
        PutI32(chunk, CMD_CHUNK);
        // The size field covers the header too, so the 904-byte chunk says 928; the receiver
        // compares it with the bytes that arrived.
        PutU32(chunk, kChunkHeaderSize + n);
        PutU32(chunk, 0);
        PutU32(chunk, dwId);
        PutU32(chunk, nSequence);
        PutU32(chunk, n);
        chunk.insert(chunk.end(), pMessage + at, pMessage + at + n);
        send(chunk.data(), uint32_t(chunk.size()));
        at += n;
    }
    sendMarker(0);
    return true;
}

bool ReceiveGameChunkMessage(CChunkReassembly* pReassembly, int32_t dpidSender, const uint8_t* pMessage,
                             size_t cbMessage, uint32_t dwNow, std::vector<uint8_t>* pWhole)
{
    pWhole->clear();
    // The length test comes before the size field is read, so a short message is never read past
    // its end.
    if (!pMessage || cbMessage < 12 || GetU32(pMessage + 4) != cbMessage) {
        g_BugTrace.PrintfDefault("Chunk message of %d dropped: its size is wrong", dpidSender);
        return false;
    }
    const int32_t nType = int32_t(GetU32(pMessage));
    // The exact length guarantees that the id at 12 and the total at 16 are there to read.
    if (nType == CMD_CHUNK_MARKER && cbMessage == kChunkMarkerSize)
        return pReassembly->OnMarker(dpidSender, GetU32(pMessage + 12), GetU32(pMessage + 16), dwNow, pWhole);
    // Strictly longer than the header means at least one byte of data, and it makes the count at
    // offset 20 readable before it is compared.
    if (nType == CMD_CHUNK && cbMessage > kChunkHeaderSize && GetU32(pMessage + 20) == cbMessage - kChunkHeaderSize) {
        pReassembly->OnChunk(dpidSender, GetU32(pMessage + 12), int32_t(GetU32(pMessage + 16)),
                             pMessage + kChunkHeaderSize, uint32_t(cbMessage - kChunkHeaderSize), dwNow);
        return false;
    }
    g_BugTrace.PrintfDefault("Chunk message %d of %d dropped: its size is wrong", nType, dpidSender);
    return false;
}

bool ReceiveLobbyChunkMessage(CChunkReassembly* pReassembly, int32_t dpidSender, const uint8_t* pMessage,
                              size_t cbMessage, uint32_t dwNow, std::vector<uint8_t>* pWhole)
{
    pWhole->clear();
    // A message too short to hold a type counts as type 0, which matches neither branch and falls
    // through to the trace.
    const uint32_t dwType = pMessage && cbMessage >= 4 ? GetU32(pMessage) : 0;
    if (dwType == LOBBY_CHUNK_MARKER && cbMessage == kLobbyChunkMarkerSize)
        return pReassembly->OnMarker(dpidSender, GetU32(pMessage + 4), GetU32(pMessage + 8), dwNow, pWhole);
    // Lobby records carry no overall size field, so the id stands at 4, the number at 8 and the
    // byte count at 12; only that count is checked against the received length.
    if (dwType == LOBBY_CHUNK && cbMessage > kLobbyChunkHeaderSize &&
        GetU32(pMessage + 12) == cbMessage - kLobbyChunkHeaderSize) {
        pReassembly->OnChunk(dpidSender, GetU32(pMessage + 4), int32_t(GetU32(pMessage + 8)),
                             pMessage + kLobbyChunkHeaderSize, uint32_t(cbMessage - kLobbyChunkHeaderSize), dwNow);
        return false;
    }
    g_BugTrace.PrintfDefault("Lobby chunk message %u of %d dropped: its size is wrong", dwType, dpidSender);
    return false;
}
