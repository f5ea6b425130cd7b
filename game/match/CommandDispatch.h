// The table of game command types: what the dispatcher does with each type.
#pragma once

#include "GameMessage.h"

#include <cstdint>
#include <vector>

typedef void (*CommandHandler)(const CGameMessage* pMessage);

enum class CommandKind : uint8_t {
    NotACommand,   // traced as unhandled and ignored
    Accepted,      // known, does nothing
    Handled,       // runs its handler
};

struct CommandEntry {
    CommandKind kind = CommandKind::NotACommand;
    CommandHandler pfnHandler = nullptr;   // null for a handler of a later part: nothing happens
};

// The entry of a type (NotACommand outside 1..kLastCommandType).
CommandEntry GetCommandEntry(int32_t nType);

// A computer player's order: recorded into the replay (record only), then its handler runs.
// An order given while the slice's objects update (a factory starting the next unit of its
// queue, a new unit filed into a task) waits for the start of the next slice and is recorded
// there: a replay runs each slice's records at its start, so an order run in the middle of a
// slice would make the playback part from the match. An order with a point far off the map
// is refused (traced), as its playback would refuse it: false.
bool GiveComputerOrder(const CGameMessage* pMessage, CommandHandler pfnRun);
// The slice marks the span of its objects' update.
void SetObjectsPhase(bool bObjects);
// The number of the objects' update that is running (each one gets the next, from 1); 0 outside one.
uint32_t CurrentObjectsPhase();
// At the start of a slice, where a replay runs its records: the orders that waited, in the
// order given. Nothing during playback.
void RunWaitingComputerOrders();
void ForgetWaitingComputerOrders();
// The orders waiting for the next slice, each whole message in the order given (a saved game
// keeps them), and putting a saved game's back: each then runs through the handler of its
// type, as a replay runs it; one of a type without a handler is left out.
std::vector<std::vector<uint8_t>> WaitingComputerOrders();
// Whether a saved order is of a type that is run and has the size its type has.
bool IsRunnableComputerOrder(const std::vector<uint8_t>& bytes);
void PutBackWaitingComputerOrders(const std::vector<std::vector<uint8_t>>& orders);
