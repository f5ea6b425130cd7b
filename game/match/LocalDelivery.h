// Delivery of game messages on this machine: without a network game every command is
// appended to the pending bundle and runs at the start of the next slice.
#pragma once

#include "GameMessage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Hands a message to the game: recordOnly only records it into a replay; without a network
// game it is delivered locally. nTo is the receiving player id (0: everyone).
void SendGameMessage(const CGameMessage* pMessage, int32_t nTo = 0, bool bRecordOnly = false);
// A message that arrived (or was delivered locally): run at once during replay playback,
// otherwise queued for the next slice. cbAvailable is the number of bytes that arrived.
void DoApplicationMessage(const CGameMessage* pMessage, size_t cbAvailable);
// Appends one command to the pending bundle; a command that does not fit waits in the
// overflow queue and goes into a later bundle (none is dropped). False when the message
// is malformed (size below 12 or past the bytes given) and was not queued.
bool AppendToPendingCommands(const CGameMessage* pMessage, size_t cbAvailable);
// Moves waiting commands into the (just emptied) pending bundle while they fit.
void RefillPendingCommands();
// Commands waiting for a later bundle.
size_t WaitingCommandCount();
// Empties the pending bundle and the overflow queue.
void ResetLocalDelivery();
// The commands queued for the next slices (the pending bundle's, then those waiting behind it),
// whole messages in their order: what a saved game keeps of them. Queuing them again in that
// order (ResetLocalDelivery, then AppendToPendingCommands for each) gives the same bundle and
// queue.
std::vector<std::vector<uint8_t>> QueuedCommands();
// The commands the local slice ran as its bundle: the pending bundle as it stood when the slice
// began to run it, with what the slice itself sent before (the favourite designs joining). A
// local slice notes them (NoteSliceBundle) as it runs the bundle; empty for any other slice
// than the last that did, and in a network game.
void NoteSliceBundle();
std::vector<std::vector<uint8_t>> SliceBundleCommands(int32_t nSlice);
