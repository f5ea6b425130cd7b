/*
 * Builds and opens the two wrapper messages around a lobby message. Building nests them: the
 * message is packed into a 3002, and that whole wrapper, header included, becomes the encrypted
 * body of the 3001. Decoding takes off one layer per call, so what comes out of a nested 3001
 * still has to go through the decoder for packed messages. The high bits of the length word at
 * offset 4 carry the state of the body between the builders, the size functions and the decoders.
 */
#include "lobby/LobbyWrappers.h"

#include "lobby/LobbyCipher.h"
#include "lobby/Packers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Holds the longest phrase, "-2147483648", with its terminator in 12 bytes. Building and decoding
// share it, so they must not run on two threads at once.
char g_szPassPhrase[16];
} // namespace

const char* GetLobbyPassPhrase(const uint8_t* pMessage)
{
    // The sign matters for the key: 0xFFFFFFFF gives "-1", not "4294967295".
    std::snprintf(g_szPassPhrase, sizeof g_szPassPhrase, "%d", int32_t(ReadLobbyWord(pMessage + 8)));
    return g_szPassPhrase;
}

uint32_t GetEncryptedLobbyMessageSize(const uint8_t* pMessage)
{
    const uint32_t dwLength = ReadLobbyWord(pMessage + 4);
    return dwLength == 0 ? 0 : (dwLength & ~kLobbyEncryptedBit) + kEncryptedHeaderSize;
}

uint32_t GetCompressedLobbyMessageSize(const uint8_t* pMessage)
{
    const uint32_t dwLength = ReadLobbyWord(pMessage + 4);
    return dwLength == 0 ? 0 : (dwLength & kPackedCountMask) + kCompressedHeaderSize;
}

bool BuildCompressedLobbyMessage(uint8_t* pOut, const uint8_t* pMessage, uint32_t cbMessage)
{
    WriteLobbyWord(pOut, LOBBY_PACKED);
    WriteLobbyWord(pOut + 4, 0);
    if (!pMessage || cbMessage == 0) return false;
    std::vector<uint8_t> packed;
    const uint32_t dwWord = PackBlock(pMessage, &packed, cbMessage, kPackSmall);
    const uint32_t cbPacked = dwWord & kPackedCountMask;
    if (dwWord == 0 || cbPacked > kLobbyBodyCapacity || cbPacked > packed.size()) return false;
    std::memcpy(pOut + kCompressedHeaderSize, packed.data(), cbPacked);
    // Written last, so each failure above leaves the 0 that makes the size function return 0.
    WriteLobbyWord(pOut + 4, dwWord);
    return true;
}

std::vector<uint8_t> DecodeCompressedLobbyMessage(const uint8_t* pMessage, size_t cbMessage)
{
    std::vector<uint8_t> inner;
    if (!pMessage || cbMessage < kCompressedHeaderSize) return inner;
    const uint32_t dwWord = ReadLobbyWord(pMessage + 4);
    const uint32_t cbBody = dwWord & kPackedCountMask;
    // The subtraction cannot wrap, because a message shorter than the header was turned away
    // above.
    if (cbBody > cbMessage - kCompressedHeaderSize || cbBody > kLobbyBodyCapacity) return inner;
    const uint8_t* pBody = pMessage + kCompressedHeaderSize;
    if (dwWord & (kPackedCabinet | kPackedOwn)) {
        if (UnpackBlock(pBody, &inner, dwWord) == 0) inner.clear();
    } else {
        inner.assign(pBody, pBody + cbBody);
    }
    return inner;
}

bool BuildEncryptedLobbyMessage(uint8_t* pOut, const uint8_t* pMessage, uint32_t cbMessage, uint32_t dwKeyNumber)
{
    WriteLobbyWord(pOut, LOBBY_ENCRYPTED);
    WriteLobbyWord(pOut + 4, 0);
    WriteLobbyWord(pOut + 8, dwKeyNumber);
    std::vector<uint8_t> packed(kCompressedLobbyBufferSize);
    if (!BuildCompressedLobbyMessage(packed.data(), pMessage, cbMessage)) return false;
    // This size counts the 3002's header too, so a packed body that just fits a 3002 can still be
    // too long here.
    const uint32_t cbPacked = GetCompressedLobbyMessageSize(packed.data());
    // The cipher writes as many bytes as it is given into the body.
    if (cbPacked == 0 || cbPacked > kLobbyBodyCapacity) return false;
    uint8_t* pBody = pOut + kEncryptedHeaderSize;
    uint32_t cbBody = kLobbyBodyCapacity;
    // The pass phrase is read back from pOut, so the key number must already be written at offset
    // 8.
    if (!EncryptLobbyData(packed.data(), cbPacked, GetLobbyPassPhrase(pOut), &pBody, &cbBody, false) ||
        cbBody > kLobbyBodyCapacity) {
        WriteLobbyWord(pOut + 4, 0);
        return false;
    }
    WriteLobbyWord(pOut + 4, cbBody | kLobbyEncryptedBit);
    return true;
}

std::vector<uint8_t> DecodeEncryptedLobbyMessage(const uint8_t* pMessage, size_t cbMessage)
{
    std::vector<uint8_t> inner;
    if (!pMessage || cbMessage < kEncryptedHeaderSize) return inner;
    const uint32_t dwWord = ReadLobbyWord(pMessage + 4);
    const uint32_t cbBody = dwWord & ~kLobbyEncryptedBit;
    if (cbBody > cbMessage - kEncryptedHeaderSize || cbBody > kLobbyBodyCapacity) return inner;
    const uint8_t* pBody = pMessage + kEncryptedHeaderSize;
    if (!(dwWord & kLobbyEncryptedBit)) {
        inner.assign(pBody, pBody + cbBody);
        return inner;
    }
    // An encrypted body of no bytes gives an empty message without calling the cipher.
    if (cbBody == 0) return inner;
    uint8_t* pPlain = nullptr;
    uint32_t cbPlain = 0;
    if (!DecryptLobbyData(pBody, cbBody, GetLobbyPassPhrase(pMessage), &pPlain, &cbPlain, true)) return inner;
    if (pPlain && cbPlain <= cbBody) inner.assign(pPlain, pPlain + cbPlain);
    std::free(pPlain);
    return inner;
}
