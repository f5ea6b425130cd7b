// The lobby cipher against known answers and its two key-stream rules.
//
// The known answers were made apart from this code, with python3: hashlib.md5 of the pass
// phrase, its first 5 bytes and 11 zero bytes as a 16-byte key, and an RC4 of a dozen lines
// written for the purpose (key schedule over the 16 bytes, then the byte stream XORed in).
#include "lobby/LobbyCipher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using CipherBytes = std::vector<uint8_t>;

CipherBytes FromHex(const std::string& hex)
{
    CipherBytes b;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) b.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return b;
}

// The cipher's own instance, ready, so that the program's global stays as the test found it.
struct ReadyCipher {
    CLobbyCipher cipher;
    ReadyCipher() { cipher.Acquire(); }
    CipherBytes Run(bool bEncrypt, const CipherBytes& data, const char* pass)
    {
        uint8_t* pOut = nullptr;
        uint32_t cbOut = 12345;
        const bool ok = bEncrypt ? cipher.Encrypt(data.data(), uint32_t(data.size()), pass, &pOut, &cbOut, true)
                                 : cipher.Decrypt(data.data(), uint32_t(data.size()), pass, &pOut, &cbOut, true);
        EXPECT_TRUE(ok);
        CipherBytes out;
        if (ok) out.assign(pOut, pOut + cbOut);
        std::free(pOut);
        return out;
    }
};

CipherBytes Pattern(size_t n)
{
    CipherBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 7 + 3);
    return b;
}

TEST(LobbyCipher, MatchesTheKnownAnswers)
{
    struct Case {
        const char* pass;
        std::string plain;
        const char* cipherHex;
    } cases[] = {
        {"12345", "Kolvane lobby", "ccc760e40f125f5cfa647366b9"},
        {"", std::string(8, '\0'), "02957a220ca614e1"},
        {"-1075843", "logon", "8cf0767850"},
    };
    ReadyCipher rc;
    for (const Case& c : cases) {
        const CipherBytes plain(c.plain.begin(), c.plain.end());
        EXPECT_EQ(rc.Run(true, plain, c.pass), FromHex(c.cipherHex)) << c.pass;
        // Short data decrypts to itself again, by either rule.
        EXPECT_EQ(rc.Run(false, FromHex(c.cipherHex), c.pass), plain) << c.pass;
    }
}

TEST(LobbyCipher, EncryptsOneStreamAndDecryptsEachBlockAfresh)
{
    ReadyCipher rc;
    // 1,024 bytes are one block: both rules agree.
    const CipherBytes block = Pattern(1024);
    EXPECT_EQ(rc.Run(false, rc.Run(true, block, "4711"), "4711"), block);

    // 1,025 bytes: encryption runs on into the last byte, decryption starts again there.
    const CipherBytes data = Pattern(1025);
    const CipherBytes enc = rc.Run(true, data, "4711"), dec = rc.Run(false, data, "4711");
    ASSERT_EQ(enc.size(), 1025u);
    ASSERT_EQ(dec.size(), 1025u);
    EXPECT_EQ(CipherBytes(enc.begin(), enc.begin() + 8), FromHex("c8fb173e9ffda138"));
    EXPECT_EQ(CipherBytes(enc.begin() + 1023, enc.end()), FromHex("d7e2"));
    EXPECT_EQ(CipherBytes(dec.begin(), dec.begin() + 8), FromHex("c8fb173e9ffda138"));
    EXPECT_EQ(CipherBytes(dec.begin() + 1023, dec.end()), FromHex("d7c8"));
    // So only the first block comes back from a round trip.
    const CipherBytes back = rc.Run(false, enc, "4711");
    EXPECT_EQ(CipherBytes(back.begin(), back.begin() + 1024), block);
    EXPECT_NE(back[1024], data[1024]);
}

TEST(LobbyCipher, EmptyDataAndTheCallersOwnBlock)
{
    ReadyCipher rc;
    EXPECT_TRUE(rc.Run(true, {}, "x").empty());
    EXPECT_TRUE(rc.Run(false, {}, "x").empty());

    const CipherBytes plain = {'l', 'o', 'g', 'o', 'n'};
    CipherBytes out(plain.size(), 0);
    uint8_t* pOut = out.data();
    uint32_t cbOut = 0;
    ASSERT_TRUE(rc.cipher.Encrypt(plain.data(), uint32_t(plain.size()), "-1075843", &pOut, &cbOut, false));
    EXPECT_EQ(pOut, out.data());
    EXPECT_EQ(cbOut, 5u);
    EXPECT_EQ(out, FromHex("8cf0767850"));
}

TEST(LobbyCipher, FailsWithoutWritingWhileNotReadyOrWithoutAPassPhrase)
{
    CLobbyCipher cipher;
    const CipherBytes plain = Pattern(10);
    uint8_t* pOut = nullptr;
    uint32_t cbOut = 77;
    EXPECT_FALSE(cipher.Encrypt(plain.data(), 10, "x", &pOut, &cbOut, true)) << "not ready";
    EXPECT_TRUE(cipher.Acquire());
    EXPECT_FALSE(cipher.Decrypt(plain.data(), 10, nullptr, &pOut, &cbOut, true)) << "no pass phrase";
    cipher.Release();
    EXPECT_FALSE(cipher.IsReady());
    EXPECT_FALSE(cipher.Decrypt(plain.data(), 10, "x", &pOut, &cbOut, true)) << "released";
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(cbOut, 77u);
}

TEST(LobbyCipher, TheProgramsCipherIsReadyWhileTheLobbyConnectionIsOpen)
{
    const CipherBytes plain = {'a'};
    uint8_t* pOut = nullptr;
    uint32_t cbOut = 0;
    EXPECT_FALSE(EncryptLobbyData(plain.data(), 1, "x", &pOut, &cbOut, true));
    ASSERT_TRUE(AcquireLobbyCipher());
    EXPECT_TRUE(EncryptLobbyData(plain.data(), 1, "x", &pOut, &cbOut, true));
    std::free(pOut);
    pOut = nullptr;
    EXPECT_TRUE(DecryptLobbyData(plain.data(), 1, "x", &pOut, &cbOut, true));
    std::free(pOut);
    ReleaseLobbyCipher();
    EXPECT_FALSE(g_LobbyCipher.IsReady());
}

} // namespace
