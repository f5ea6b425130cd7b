// The encrypted (3001) and packed (3002) wrappers of lobby messages: what the log-on sends, and
// what the decoders make of wrappers that arrive.
#include "lobby/LobbyCipher.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyWrappers.h"
#include "lobby/Packers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Lobby messages are wrapped and unwrapped here in both directions. A log-on goes through
// BuildEncryptedLobbyMessage, and the result is peeled layer by layer: the 3001 header, the
// deciphered 3002 inside it, then the log-on bytes again. The decoders are also fed wrappers put
// together by hand with Word and Cat, and they answer with the inner bytes, or with an empty
// vector for a wrapper they refuse. Tests of this fixture hold the cipher from SetUp to TearDown;
// the size test at the end reads only the length word and does without it.
struct LobbyWrappers : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(AcquireLobbyCipher()); }
    void TearDown() override { ReleaseLobbyCipher(); }
};

// The struct starts zeroed, so the bytes behind the two short names have a known value and the
// whole block can be compared after the round trip.
Bytes LogonMessage()
{
    LobbyLogonMessage logon{};
    logon.dwType = LOBBY_LOGON;
    logon.dpidOwn = 77;
    logon.dwProgramVersion = 0x01020304;
    logon.dwLobbyTime = 1700000000;
    std::strcpy(logon.szUserName, "pilot");
    std::strcpy(logon.szPassword, "secret5");
    Bytes b(sizeof logon);
    std::memcpy(b.data(), &logon, sizeof logon);
    return b;
}

// The production writer lays down the word, so hand-made headers have the byte order the decoders
// read.
Bytes Word(uint32_t dw)
{
    Bytes b(4);
    WriteLobbyWord(b.data(), dw);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(LobbyWrappers, TheLogonTravelsAsAPackedMessageEncryptedWithTheDecimalKeyNumber)
{
    const Bytes logon = LogonMessage();
    ASSERT_EQ(logon.size(), 144u);
    // The second key shows that the number is written as a signed one: 0xFFFFFFF6 is -10 in 32
    // bits, so the pass phrase is "-10" and not "4294967286".
    for (uint32_t dwKey : {123456u, 0xFFFFFFF6u}) {
        Bytes out(kEncryptedLobbyBufferSize);
        ASSERT_TRUE(BuildEncryptedLobbyMessage(out.data(), logon.data(), uint32_t(logon.size()), dwKey));
        EXPECT_EQ(ReadLobbyWord(out.data()), LOBBY_ENCRYPTED);
        EXPECT_EQ(ReadLobbyWord(out.data() + 8), dwKey);
        const uint32_t dwLength = ReadLobbyWord(out.data() + 4);
        EXPECT_TRUE(dwLength & kLobbyEncryptedBit);
        const uint32_t cbSend = GetEncryptedLobbyMessageSize(out.data());
        // The length word counts the body alone and carries the encrypted flag, so the flag is
        // masked off before the 12 header bytes (type, length, key) are added.
        EXPECT_EQ(cbSend, (dwLength & ~kLobbyEncryptedBit) + 12);
        EXPECT_STREQ(GetLobbyPassPhrase(out.data()), dwKey == 123456u ? "123456" : "-10");

        // The body is the 3002 of the log-on under the cipher with that pass phrase.
        uint8_t* pPlain = nullptr;
        uint32_t cbPlain = 0;
        // Deciphering with a literal phrase checks the body independently of
        // DecodeEncryptedLobbyMessage, which must then give the same bytes.
        ASSERT_TRUE(DecryptLobbyData(out.data() + 12, cbSend - 12, dwKey == 123456u ? "123456" : "-10", &pPlain,
                                     &cbPlain, true));
        // The deciphered block belongs to the caller and goes back through std::free, so its bytes
        // are copied out first.
        const Bytes inner(pPlain, pPlain + cbPlain);
        std::free(pPlain);
        EXPECT_EQ(DecodeEncryptedLobbyMessage(out.data(), cbSend), inner);
        ASSERT_GE(inner.size(), 8u);
        EXPECT_EQ(ReadLobbyWord(inner.data()), LOBBY_PACKED);
        // With 8 bytes of 3002 header, 153 leaves the body at most 145 bytes, one more than the
        // log-on itself.
        EXPECT_LE(inner.size(), 153u);
        EXPECT_EQ(GetCompressedLobbyMessageSize(inner.data()), inner.size());
        EXPECT_EQ(DecodeCompressedLobbyMessage(inner.data(), inner.size()), logon);
    }
}

TEST_F(LobbyWrappers, NoEncryptedMessageIsBuiltWithoutTheCipher)
{
    // TearDown will release the cipher again after this, so a second release in a row has to be
    // harmless.
    ReleaseLobbyCipher();
    const Bytes logon = LogonMessage();
    // The 0xAA filling makes the zero length word below proof that the failed call wrote it.
    Bytes out(kEncryptedLobbyBufferSize, 0xAA);
    EXPECT_FALSE(BuildEncryptedLobbyMessage(out.data(), logon.data(), uint32_t(logon.size()), 5));
    EXPECT_EQ(ReadLobbyWord(out.data() + 4), 0u);
    EXPECT_EQ(GetEncryptedLobbyMessageSize(out.data()), 0u);
    // Nothing of the log-on is left in the buffer in clear.
    EXPECT_EQ(std::search(out.begin(), out.end(), logon.begin() + 80, logon.begin() + 87), out.end());
}

TEST_F(LobbyWrappers, ReceivedWrappersDeliverWhatFitsTheBytesThatArrived)
{
    Bytes twenty(20);
    for (size_t i = 0; i < twenty.size(); ++i) twenty[i] = uint8_t(i + 1);
    Bytes packedSmall;
    // PackBlock's result serves unchanged as the length word of a 3002 message; 0 would mean that
    // nothing was packed.
    const uint32_t dwPacked = PackBlock(twenty.data(), &packedSmall, 20, kPackSmall);
    ASSERT_NE(dwPacked, 0u);
    // Only the content is damaged. The length still matches the bytes received, so unpacking
    // itself has to notice.
    Bytes garbage = packedSmall;
    garbage[0] ^= 0xFF;
    struct Case {
        const char* what;
        Bytes message;
        bool bEncryptedWrapper;
        Bytes expected;
    } cases[] = {
        {"3001 in clear, 20 bytes", Cat({Word(3001), Word(20), Word(9), twenty}), true, twenty},
        {"3001 with more bytes than its length", Cat({Word(3001), Word(20), Word(9), twenty, Word(0)}), true, twenty},
        {"3001 longer than received", Cat({Word(3001), Word(21), Word(9), twenty}), true, {}},
        {"3001 past the capacity", Cat({Word(3001), Word(kLobbyEncryptedBit | 40000), Word(9), twenty}), true, {}},
        {"3001 header cut short", Cat({Word(3001), Word(0)}), true, {}},
        {"3002 copied", Cat({Word(3002), Word(20), twenty}), false, twenty},
        {"3002 packed", Cat({Word(3002), Word(dwPacked), packedSmall}), false, twenty},
        {"3002 packed, damaged", Cat({Word(3002), Word(dwPacked), garbage}), false, {}},
        {"3002 longer than received", Cat({Word(3002), Word(kPackedOwn | 30), packedSmall}), false, {}},
        {"3002 header cut short", Word(3002), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The decoders get the number of bytes that arrived as well as the declared length. A
        // declared 20 with 24 received gives 20 bytes, while a declared 21 with 20 received gives
        // nothing.
        const Bytes inner = c.bEncryptedWrapper ? DecodeEncryptedLobbyMessage(c.message.data(), c.message.size())
                                                : DecodeCompressedLobbyMessage(c.message.data(), c.message.size());
        EXPECT_EQ(inner, c.expected);
    }
}

TEST(LobbyWrapperSizes, ComeFromTheLengthWord)
{
    // A zero length word means size 0, not the size of a bare header.
    uint8_t m[12] = {};
    EXPECT_EQ(GetEncryptedLobbyMessageSize(m), 0u);
    EXPECT_EQ(GetCompressedLobbyMessageSize(m), 0u);
    WriteLobbyWord(m + 4, kLobbyEncryptedBit | 100);
    EXPECT_EQ(GetEncryptedLobbyMessageSize(m), 112u);
    // Both pack flags are masked off before the 8 header bytes are added: 100 + 8 = 108.
    WriteLobbyWord(m + 4, kPackedCabinet | kPackedOwn | 100);
    EXPECT_EQ(GetCompressedLobbyMessageSize(m), 108u);
}

} // namespace
