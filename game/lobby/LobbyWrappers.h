// The lobby's two wrapper messages: 3001 carries another lobby message encrypted (the key is
// the pass phrase made of the key number at offset 8), 3002 carries one packed. The client
// sends only its log-on encrypted: a 3001 around the 3002 of the log-on.
//
// Wrappers are received from the network: the decoders check every length word against the
// bytes that arrived and give an empty message for anything that does not fit.
#pragma once

#include "lobby/LobbyMessages.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The buffers a wrapper is built in hold at least this many bytes.
constexpr size_t kEncryptedLobbyBufferSize = kEncryptedHeaderSize + kLobbyBodyCapacity;
constexpr size_t kCompressedLobbyBufferSize = kCompressedHeaderSize + kLobbyBodyCapacity;

// Builds the 3001 of a message in pOut (kEncryptedLobbyBufferSize bytes): the message's 3002,
// encrypted with the key number's pass phrase. False (and a length word of 0) when the 3002
// cannot be built or the cipher fails: no 3001 goes out unencrypted.
bool BuildEncryptedLobbyMessage(uint8_t* pOut, const uint8_t* pMessage, uint32_t cbMessage, uint32_t dwKeyNumber);
// The inner message of a 3001 of cbMessage received bytes: decrypted when its length word has
// bit 31, else the body copied. Empty when the body does not fit the bytes received or the
// capacity, or the cipher fails.
std::vector<uint8_t> DecodeEncryptedLobbyMessage(const uint8_t* pMessage, size_t cbMessage);

// Builds the 3002 of a message in pOut (kCompressedLobbyBufferSize bytes). False (and a
// length word of 0) when the message does not pack into the body's capacity.
bool BuildCompressedLobbyMessage(uint8_t* pOut, const uint8_t* pMessage, uint32_t cbMessage);
// The inner message of a 3002: unpacked when the length word says it is packed, else the body
// copied. Empty when the body does not fit the bytes received or does not unpack.
std::vector<uint8_t> DecodeCompressedLobbyMessage(const uint8_t* pMessage, size_t cbMessage);

// The pass phrase of a 3001: its key number as signed decimal text, in a buffer of this module
// that the next call overwrites.
const char* GetLobbyPassPhrase(const uint8_t* pMessage);

// The bytes to send of a built wrapper: 0 when its length word is 0, else the header and the
// body (a 3001's length word without bit 31, a 3002's low 30 bits).
uint32_t GetEncryptedLobbyMessageSize(const uint8_t* pMessage);
uint32_t GetCompressedLobbyMessageSize(const uint8_t* pMessage);

// Little-endian words of lobby messages.
inline uint32_t ReadLobbyWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void WriteLobbyWord(uint8_t* p, uint32_t dw)
{
    p[0] = uint8_t(dw);
    p[1] = uint8_t(dw >> 8);
    p[2] = uint8_t(dw >> 16);
    p[3] = uint8_t(dw >> 24);
}
