// How a computer player gives an order. It never sends a message over the network: every
// machine runs the same computer players, so each records the order into the replay being
// recorded and runs the command's handler itself, at once.
#pragma once

#include <cstdint>

struct CGameMessage;

// Records the message (record-only) and runs its handler here. False, with nothing run, for a
// null or malformed message, a type without a handler, an order with a point far off the map, or
// while a replay plays back (the recorded orders replay the computer players).
bool IssueComputerOrder(const CGameMessage* pMessage);

// The id the player's next new object will take, 0xFFFF when his range is full. A purchase's
// handler reports nothing, so a computer player asks this before buying; the look-up leaves
// the id ranges and cursors exactly as they were, so that a replay, which runs only the
// recorded purchase, finds the same ids.
uint16_t PeekNextObjectId(int nPlayer);
