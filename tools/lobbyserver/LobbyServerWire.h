// What the stand-in lobby server's answers are built of: little-endian words and the 64-byte
// name fields (cut to 63 characters and terminated).
#pragma once

#include "lobby/LobbyMessages.h"
#include "lobby/LobbyWrappers.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline void PutLobbyWord(std::vector<uint8_t>* pOut, uint32_t dw)
{
    uint8_t b[4];
    WriteLobbyWord(b, dw);
    pOut->insert(pOut->end(), b, b + 4);
}

inline void PutLobbyName(std::vector<uint8_t>* pOut, const std::string& name)
{
    uint8_t sz[kLobbyNameField] = {};
    std::memcpy(sz, name.data(), std::min(name.size(), kLobbyNameField - 1));
    pOut->insert(pOut->end(), sz, sz + kLobbyNameField);
}
