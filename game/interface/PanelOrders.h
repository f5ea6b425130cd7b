// The production panels' game commands: the shared army's panel event (84), queue edits
// (90, 91, 93) and factory assignment (94), and the factory order (92). The builders send a
// command for the local player; the handlers run on every machine in the command's slice
// and act only where the player they name sits.
#pragma once

#include <cstdint>

struct CGameMessage;

constexpr int32_t kPanelEventSize = 22;
constexpr int32_t kQueueEditASize = 26;
constexpr int32_t kQueueRemoveSize = 22;
constexpr int32_t kFactoryOrderEditSize = 22;
constexpr int32_t kQueueAddSize = 20;

// 84 {button, player to act, unit record}.
void SendPanelEvent(int32_t nButtonId, uint16_t nPlayer, int32_t nSpec);
// 90 {player A, player B, button, object, add}.
void SendQueueEditA(uint16_t nPlayerA, uint16_t nPlayerB, int32_t nButtonId, uint16_t oi, int32_t bAdd);
// 91 {player, button, unit record}.
void SendQueueRemove(uint16_t nPlayer, int32_t nButtonId, int32_t nSpec);
// 92 or 93 {factory, button, unit record}.
void SendFactoryOrderEdit(int32_t nType, uint16_t oiFactory, int32_t nButtonId, int32_t nSpec);
// 94 {player, factory, button}.
void SendQueueAdd(uint16_t nPlayer, uint16_t oiFactory, int32_t nButtonId);

void OnCommandPanelEvent(const CGameMessage* pMessage);
void OnCommandQueueRemove(const CGameMessage* pMessage);
void OnCommandQueueEditB(const CGameMessage* pMessage);
void OnCommandQueueAdd(const CGameMessage* pMessage);
