// How a computer player gives an order. It never sends a message over the network: every
// machine runs the same computer players, so each records the order into the replay being
// recorded and runs the command's handler itself, at once.
#pragma once

struct CGameMessage;

// Records the message (record-only) and runs its handler here. False, with nothing run, for a
// null or malformed message, a type without a handler, or while a replay plays back (the
// recorded orders replay the computer players).
bool IssueComputerOrder(const CGameMessage* pMessage);
