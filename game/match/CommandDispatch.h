// The table of game command types: what the dispatcher does with each type.
#pragma once

#include "GameMessage.h"

#include <cstdint>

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
