// The commands that act for a whole player or the match: resignation, chat, the two empty
// commands, and a player leaving the match.
#pragma once

#include <cstdint>

struct CGameMessage;

constexpr int32_t kResignSize = 16;        // +12 i32 player
constexpr int32_t kPlayerLeavesSize = 16;  // +12 i32 player
constexpr int32_t kChatHeaderSize = 16;    // +12 i32 length, text from +16

void OnCommandResign(const CGameMessage* pMessage);        // 104
void OnCommandChat(const CGameMessage* pMessage);          // 98
void OnCommandNop114(const CGameMessage* pMessage);        // 114
void OnCommandNop115(const CGameMessage* pMessage);        // 115
// A player leaves the match (123): his initial units count as received and all his
// objects are destroyed, inside the slice. The session code of the local machine (single
// player) or the host (network game) queues it.
void OnCommandPlayerLeaves(const CGameMessage* pMessage);   // 123
// Queues command 123 for the player: it runs in the next slice on every machine.
void SendPlayerLeaves(int nPlayer);
// The game host's own 123 straight into the commands of its next slice.
void AppendPlayerLeaves(int nPlayer);
