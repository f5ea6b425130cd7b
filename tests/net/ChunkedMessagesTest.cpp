// Large messages cut into chunks and put together again: the pieces on the wire, the orders
// chunks may come in, time-outs across the tick count's wrap, and what a hostile sender's
// chunks may not do.
#include "net/ChunkedMessages.h"

#include "RecordBytes.h"
#include "match/GameMessage.h"
#include "shell/TraceFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using WireBytes = std::vector<uint8_t>;

// A type-57 message of n bytes whose body counts up.
WireBytes ResyncMessage(uint32_t n)
{
    // The header is three words, the type, the total size and a zero, so the counting bytes start
    // at offset 12. The size field equals the real length only when n is at least 12.
    WireBytes m;
    PutI32(m, CMD_RESYNC_DATA);
    PutU32(m, n);
    PutU32(m, 0);
    while (m.size() < n) m.push_back(uint8_t(m.size() * 13));
    return m;
}

// Runs the real sender and copies each piece it hands over, so the result is start marker, chunks
// in rising order, end marker. A chunk numbered i stands at index i + 1, which the tests below
// rely on when they pick pieces.
std::vector<WireBytes> Split(const WireBytes& message, uint32_t dwId)
{
    std::vector<WireBytes> pieces;
    SendChunkedMessage([&](const uint8_t* p, uint32_t cb) { pieces.emplace_back(p, p + cb); }, message.data(),
                       uint32_t(message.size()), dwId);
    return pieces;
}

// One layout serves both ends of a message: a total above zero starts it, a total of zero ends it.
// Built by hand rather than by the sender, so that the sender's output can be checked against it
// and false values can be put in.
WireBytes Marker(uint32_t dwId, uint32_t dwTotal)
{
    WireBytes m;
    for (uint32_t v : {uint32_t(CMD_CHUNK_MARKER), kChunkMarkerSize, 0u, dwId, dwTotal}) PutU32(m, v);
    return m;
}

// The header holds the size of the whole piece at offset 4, the sequence number at 16 and the
// count of data bytes at 20. For 100 data bytes the size is 100 more than the header and the count
// is 100. A sequence of -1 travels as 0xFFFFFFFF.
WireBytes Chunk(uint32_t dwId, int32_t nSequence, const WireBytes& bytes)
{
    WireBytes m;
    for (uint32_t v : {uint32_t(CMD_CHUNK), kChunkHeaderSize + uint32_t(bytes.size()), 0u, dwId, uint32_t(nSequence),
                       uint32_t(bytes.size())})
        PutU32(m, v);
    m.insert(m.end(), bytes.begin(), bytes.end());
    return m;
}

// A game connection's reassembly of its own, fed as the receive pump would.
struct GameSide {
    CChunkReassembly reassembly{kGameChunkTimeout, kMaxChunkedGameMessage, kChunkBytes, "game"};
    // Whole messages in the order they were completed, whoever sent them.
    std::vector<WireBytes> delivered;
    // The return value alone says that a message is complete, so each feed starts with an empty
    // buffer and adds at most one entry to the delivered list. The caller gives the time, so
    // time-outs need no waiting.
    void Feed(int32_t dpid, const WireBytes& m, uint32_t dwNow)
    {
        WireBytes whole;
        if (ReceiveGameChunkMessage(&reassembly, dpid, m.data(), m.size(), dwNow, &whole)) delivered.push_back(whole);
    }
};

TEST(ChunkedMessages, OnlyLongResyncDataTravelsInChunks)
{
    // The boundary lies between 4096 and 4097 bytes, and size alone is not enough: a longer
    // message of another type still goes whole.
    EXPECT_FALSE(TravelsInChunks(CMD_RESYNC_DATA, 4096));
    EXPECT_TRUE(TravelsInChunks(CMD_RESYNC_DATA, 4097));
    EXPECT_FALSE(TravelsInChunks(CMD_FRAME_BUNDLE, 5000));
}

TEST(ChunkedMessages, SplitsIntoMarkersAndChunksOf2048Bytes)
{
    const WireBytes message = ResyncMessage(4097);
    const std::vector<WireBytes> pieces = Split(message, 0xA1B2C3D4);
    // 4097 bytes make 2048 + 2048 + 1, so three chunks between two markers. The test must stop
    // here on another count, since the code below indexes the pieces.
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_EQ(pieces.front(), Marker(0xA1B2C3D4, 4097));
    EXPECT_EQ(pieces.back(), Marker(0xA1B2C3D4, 0));
    const uint32_t sizes[] = {2048, 2048, 1};
    WireBytes joined;
    for (int i = 0; i < 3; ++i) {
        const WireBytes& c = pieces[size_t(i) + 1];
        ASSERT_EQ(c.size(), kChunkHeaderSize + sizes[i]);
        EXPECT_EQ(GetU32(c.data()), uint32_t(CMD_CHUNK));
        EXPECT_EQ(GetU32(c.data() + 4), kChunkHeaderSize + sizes[i]);
        EXPECT_EQ(GetU32(c.data() + 8), 0u);
        EXPECT_EQ(GetU32(c.data() + 12), 0xA1B2C3D4u);
        EXPECT_EQ(GetU32(c.data() + 16), uint32_t(i));
        EXPECT_EQ(GetU32(c.data() + 20), sizes[i]);
        joined.insert(joined.end(), c.begin() + kChunkHeaderSize, c.end());
    }
    // Joining the data in sequence order must give back the message with its own header, which
    // travels as ordinary data inside chunk 0.
    EXPECT_EQ(joined, message);
}

TEST(ChunkedMessages, ReassemblesChunksInAnyOrderAtTheEndMarker)
{
    const WireBytes message = ResyncMessage(5000);
    // 5000 bytes split into 2048, 2048 and 904.
    const std::vector<WireBytes> p = Split(message, 77);   // start, chunks 0-2, end
    struct Case {
        const char* what;
        std::vector<int> order;   // indices into p
        bool delivered;
        // Tells a message that was dropped (0) from one still waiting for its end marker (1);
        // neither is delivered.
        size_t recordsLeft;
    } cases[] = {
        {"in order", {0, 1, 2, 3, 4}, true, 0},
        {"chunks 0, 2, 1", {0, 1, 3, 2, 4}, true, 0},
        {"chunks 2, 1, 0", {0, 3, 2, 1, 4}, true, 0},
        {"a chunk twice", {0, 1, 1, 2, 3, 3, 4}, true, 0},
        {"chunk 1 missing at the end marker", {0, 1, 3, 4}, false, 0},
        {"no end marker yet", {0, 1, 2, 3}, false, 1},
        {"chunks before their start marker", {1, 2, 3, 0, 4}, false, 0},
    };
    for (const Case& c : cases) {
        // A new receiver for each case, so that a record left open, as in the case without an end
        // marker, cannot reach the next one, which uses the same sender and id.
        GameSide side;
        for (int i : c.order) side.Feed(3, p[size_t(i)], 1000);
        ASSERT_EQ(side.delivered.size(), c.delivered ? 1u : 0u) << c.what;
        if (c.delivered) {
            EXPECT_EQ(side.delivered[0], message) << c.what;
        }
        EXPECT_EQ(side.reassembly.RecordCount(), c.recordsLeft) << c.what;
    }
}

TEST(ChunkedMessages, AnIncompleteMessageIsDroppedAndItsLateChunkFindsNoRecord)
{
    const std::vector<WireBytes> p = Split(ResyncMessage(5000), 78);
    GameSide side;
    // Start, chunk 0, chunk 2, end: the end marker finds chunk 1 missing and drops the record at
    // once rather than waiting for it.
    for (int i : {0, 1, 3, 4}) side.Feed(3, p[size_t(i)], 1000);
    side.Feed(3, p[2], 1001);   // chunk 1, late
    side.Feed(3, p[4], 1002);   // and an end marker again
    // Neither the late chunk nor the second end marker may open a record again, or it would stay
    // until its time-out.
    EXPECT_TRUE(side.delivered.empty());
    EXPECT_EQ(side.reassembly.RecordCount(), 0u);
}

TEST(ChunkedMessages, TimesOutAfterTheConnectionsLimitAcrossTheWrap)
{
    struct Case {
        const char* what;
        uint32_t timeout;
        uint32_t start;
        // Milliseconds from the start marker to the last chunk and the end marker; the other two
        // chunks come soon after the start.
        uint32_t chunkDelay;
        bool delivered;
    } cases[] = {
        {"game, at the limit", kGameChunkTimeout, 1000, kGameChunkTimeout, true},
        {"game, past the limit", kGameChunkTimeout, 1000, kGameChunkTimeout + 1, false},
        {"lobby, at the limit", kLobbyChunkTimeout, 1000, kLobbyChunkTimeout, true},
        {"lobby, past the limit", kLobbyChunkTimeout, 1000, kLobbyChunkTimeout + 1, false},
        {"game, across the wrap", kGameChunkTimeout, 0xFFFFFF00u, 5000, true},
        {"game, past the limit across the wrap", kGameChunkTimeout, 0xFFFFFF00u, kGameChunkTimeout + 1, false},
    };
    const WireBytes message = ResyncMessage(4500);
    const std::vector<WireBytes> p = Split(message, 9);
    for (const Case& c : cases) {
        GameSide side;
        side.reassembly = CChunkReassembly(c.timeout, kMaxChunkedGameMessage, kChunkBytes, "test");
        // The limit counts from the start marker: the chunks at 10 and 20 do not extend it, or one
        // tick past the limit would still be in time. Across the wrap, 0xFFFFFF00 + 5000 becomes
        // 4744, and only an unsigned difference still gives 5000.
        side.Feed(2, p[0], c.start);
        side.Feed(2, p[1], c.start + 10);
        side.Feed(2, p[2], c.start + 20);
        side.Feed(2, p[3], c.start + c.chunkDelay);
        side.Feed(2, p[4], c.start + c.chunkDelay);
        EXPECT_EQ(side.delivered.size(), c.delivered ? 1u : 0u) << c.what;
        EXPECT_EQ(side.reassembly.RecordCount(), 0u) << c.what;
    }
}

TEST(ChunkedMessages, KeepsTheMessagesOfTwoSendersWithOneIdApart)
{
    const WireBytes a = ResyncMessage(4200), b = ResyncMessage(6000);
    // 4200 and 6000 bytes both make three chunks, so both end markers fall in the same round.
    // Sender 1 is fed first in each round, which is why his message is delivered first.
    const std::vector<WireBytes> pa = Split(a, 500), pb = Split(b, 500);
    GameSide side;
    side.Feed(1, pa[0], 10);
    side.Feed(2, pb[0], 10);
    for (size_t i = 1; i < pb.size(); ++i) {
        if (i < pa.size()) side.Feed(1, pa[i], 11);
        side.Feed(2, pb[i], 11);
    }
    ASSERT_EQ(side.delivered.size(), 2u);
    EXPECT_EQ(side.delivered[0], a);
    EXPECT_EQ(side.delivered[1], b);
}

TEST(ChunkedMessages, DropsWhatAHostileSenderSends)
{
    const WireBytes some(100, 0x42);
    struct Case {
        const char* what;
        std::vector<WireBytes> messages;
        // A part of the trace line the case must leave, which shows that the message was refused
        // for the intended reason and not for another.
        const char* trace;
    } cases[] = {
        {"a total past the limit", {Marker(1, kMaxChunkedGameMessage + 1)}, "its total is too large"},
        {"a chunk of a message never started", {Chunk(1, 0, some)}, "was not started"},
        {"a chunk past the total", {Marker(1, 150), Chunk(1, 0, some), Chunk(1, 1, some)}, "past the message's total"},
        {"a chunk number past the total", {Marker(1, 150), Chunk(1, 150, WireBytes(1, 1))}, "past the message's total"},
        {"a negative chunk number", {Marker(1, 150), Chunk(1, -1, some)}, "came before"},
        {"a chunk of 2,049 bytes", {Marker(1, 9000), Chunk(1, 0, WireBytes(2049, 1))}, "its size is wrong"},
        {"a chunk whose count differs from its size", {Marker(1, 9000), [&] {
             // Offset 20 is the low byte of the data count: it now says 99 while 100 bytes follow.
             WireBytes c = Chunk(1, 0, some);
             c[20] = 99;
             return c;
         }()},
         "its size is wrong"},
        {"a marker whose header size lies", {[&] {
             // Offset 4 is the low byte of the size in the header, which no longer matches the
             // length of the marker.
             WireBytes m = Marker(1, 100);
             m[4] = 24;
             return m;
         }()},
         "its size is wrong"},
        {"a message shorter than its header", {WireBytes(8, 0)}, "its size is wrong"},
    };
    // The trace is global, so its settings are put back after the loop. The loop uses only EXPECT
    // checks, because a failed ASSERT would return before that and leave them changed for later
    // tests.
    const int32_t savedLimit = g_BugTrace.m_nLimit;
    const bool savedEnabled = g_BugTrace.m_bEnabled;
    g_BugTrace.m_nLimit = 1000000;
    g_BugTrace.m_bEnabled = true;
    for (const Case& c : cases) {
        GameSide side;
        for (const WireBytes& m : c.messages) side.Feed(4, m, 100);
        // An end marker closes each case. Where the start marker was accepted, the message is
        // incomplete and its record goes; where none was opened, nothing happens. So every case
        // must end with no record and no delivery.
        side.Feed(4, Marker(1, 0), 100);
        EXPECT_TRUE(side.delivered.empty()) << c.what;
        EXPECT_EQ(side.reassembly.RecordCount(), 0u) << c.what;
        bool traced = false;
        for (const std::string& line : g_BugTrace.m_Lines) traced = traced || line.find(c.trace) != std::string::npos;
        EXPECT_TRUE(traced) << c.what;
        // Cleared after each case, as several cases expect the same text and would otherwise match
        // an earlier case's line.
        g_BugTrace.m_Lines.clear();
    }
    g_BugTrace.m_nLimit = savedLimit;
    g_BugTrace.m_bEnabled = savedEnabled;
}

TEST(ChunkedMessages, BoundsEarlyChunksAndMessagesPerSender)
{
    GameSide side;
    // Chunk 0 never comes: 64 later chunks wait, the 65th is dropped.
    side.Feed(5, Marker(1, 200 * 2048), 0);
    for (int32_t i = 1; i <= 65; ++i) side.Feed(5, Chunk(1, i, WireBytes(2048, uint8_t(i))), 0);
    // The refused 65th chunk costs only itself: the message keeps its record and the 64 chunks
    // that wait.
    ASSERT_NE(side.reassembly.Find(5, 1), nullptr);
    EXPECT_EQ(side.reassembly.Find(5, 1)->m_EarlyChunks.size(), kMaxEarlyChunks);

    // Four messages of one sender at once, not five; another sender is not held back.
    for (uint32_t id = 2; id <= 5; ++id) side.Feed(5, Marker(id, 3000), 0);
    // Message 1 is still open, so ids 2, 3 and 4 fill the four places and id 5 is refused.
    EXPECT_EQ(side.reassembly.Find(5, 5), nullptr);
    EXPECT_EQ(side.reassembly.RecordCount(), 4u);
    const WireBytes message = ResyncMessage(4100);
    // Sender 6 uses id 1 too, which sender 5 has open, and his message still completes; its record
    // is gone afterwards.
    for (const WireBytes& piece : Split(message, 1)) side.Feed(6, piece, 0);
    ASSERT_EQ(side.delivered.size(), 1u);
    EXPECT_EQ(side.delivered[0], message);

    // A silent sender's messages expire at their deadline, when anything arrives.
    side.Feed(6, Marker(99, 5000), kGameChunkTimeout + 1);
    // All four records of sender 5 began at time 0 and are now one tick past the limit. Sender 6's
    // marker clears them, and only his new record remains.
    EXPECT_EQ(side.reassembly.RecordCount(), 1u);
    EXPECT_NE(side.reassembly.Find(6, 99), nullptr);

    // A sender who leaves takes his messages along; the frame tick clears the rest.
    side.reassembly.ForgetSender(6);
    EXPECT_EQ(side.reassembly.RecordCount(), 0u);
    side.Feed(7, Marker(1, 5000), 10);
    side.reassembly.Clear();
    EXPECT_EQ(side.reassembly.RecordCount(), 0u);
}

TEST(ChunkedMessages, TheLobbyConnectionReadsItsOwnLayout)
{
    CChunkReassembly lobby(kLobbyChunkTimeout, kMaxChunkedLobbyMessage, kMaxLobbyChunkBytes, "lobby");
    const std::string text = "a lobby message sent in two pieces";
    // Lobby messages have neither the size nor the zero word of the game header: the id follows
    // the type directly. A total of zero ends the message here too.
    auto marker = [](uint32_t id, uint32_t total) {
        WireBytes m;
        for (uint32_t v : {LOBBY_CHUNK_MARKER, id, total}) PutU32(m, v);
        return m;
    };
    auto chunk = [](uint32_t id, uint32_t seq, const std::string& s) {
        WireBytes m;
        for (uint32_t v : {LOBBY_CHUNK, id, seq, uint32_t(s.size())}) PutU32(m, v);
        m.insert(m.end(), s.begin(), s.end());
        return m;
    };
    WireBytes whole;
    // Chunk 1, with the last 24 of the 34 characters, comes before chunk 0 with the first 10, so
    // it must wait and then be put behind it.
    const WireBytes pieces[] = {marker(4, uint32_t(text.size())), chunk(4, 1, text.substr(10)), chunk(4, 0, text.substr(0, 10))};
    for (const WireBytes& m : pieces) EXPECT_FALSE(ReceiveLobbyChunkMessage(&lobby, 1, m.data(), m.size(), 50, &whole));
    const WireBytes end = marker(4, 0);
    ASSERT_TRUE(ReceiveLobbyChunkMessage(&lobby, 1, end.data(), end.size(), 60, &whole));
    EXPECT_EQ(std::string(whole.begin(), whole.end()), text);
    // Five bytes hold one word and a single byte more, too few for the id, so the reader must
    // refuse them by length.
    const WireBytes bad = {0x1C, 0x0B, 0, 0, 4};
    EXPECT_FALSE(ReceiveLobbyChunkMessage(&lobby, 1, bad.data(), bad.size(), 70, &whole));
}

} // namespace
