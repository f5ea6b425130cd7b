// The check every game command passes before its handler runs: sizes, counts, object ids,
// players, and what the sender may order. One table, a row per command type.
#pragma once

#include "GameMessage.h"

#include <cstdint>
#include <vector>

// The shape of a command's body.
enum class CommandShape : uint8_t {
    Any,        // no row: only the header is checked
    Fixed,      // exactly nSize bytes
    AtLeast,    // at least nSize bytes
    IdList,     // u16 count at nCountOffset, u16 ids from nIdsOffset; size = ids end
    Bundle,     // a nested bundle of commands
    Camera,     // 16 + 4 per set flag bit
    Counted,    // i32 count at nCountOffset (0..nMaxCount), entries of nEntrySize bytes from
                // nIdsOffset; size = entries end (nSize: the smallest)
};

// A type's own check of its body, after the shape and the player and object fields:
// false refuses the command (the check traces why).
typedef bool (*PfnCheckCommand)(const CGameMessage* pMessage, int nSender);

struct CommandRule {
    int32_t nType = 0;
    CommandShape shape = CommandShape::Any;
    int32_t nSize = 0;
    int32_t nCountOffset = -1;
    int32_t nIdsOffset = -1;
    int32_t nPlayerOffset = -1;   // a u16 player number (0..7) in the body, -1 none
    bool bSenderOnly = false;     // the player named must be the sender
    int32_t nObjectOffset = -1;   // one u16 object id the sender must be allowed to order, -1 none
    int32_t nEntrySize = 0;       // Counted: bytes per entry
    int32_t nMaxCount = 0;        // Counted: the most entries the body may hold
    PfnCheckCommand pfnCheck = nullptr;
    // Offsets of the points (x, y, z floats) in the body that must lie near the map, -1 none.
    int32_t anPointOffsets[2] = {-1, -1};
};

// The row with the points at the offsets (x, y, z floats) that must lie near the map.
inline CommandRule WithPoints(CommandRule rule, int32_t nFirst, int32_t nSecond = -1)
{
    rule.anPointOffsets[0] = nFirst;
    rule.anPointOffsets[1] = nSecond;
    return rule;
}

// The row of a type (the order groups' rows first, then the dispatcher's own), or null.
const CommandRule* FindCommandRule(int32_t nType);
// Traces why a command is refused; returns false so that checks can end with it.
bool RefuseCommand(const CGameMessage* pMessage, const char* pszWhy);

enum class CommandVerdict { Run, Drop };

// Checks the message (nSize bytes, already known to lie within what arrived) and builds
// in out the message the handler gets: the id list without ids the sender may not order
// and without ids that are not live. Drop: the message is malformed (traced) and nothing runs.
CommandVerdict ValidateCommand(const CGameMessage* pMessage, std::vector<uint8_t>& out);
// Whether a whole message of cbMessage bytes (aligned) says that size and its size fits its
// type's rule; the sender and the ids are not looked at.
bool CommandHasItsShape(const CGameMessage* pMessage, size_t cbMessage);

// A point a command may carry: finite, with x and z on the map or off it by no more than the
// map's width (x) or depth (z), where aircraft fly.
bool IsPointNearMap(float x, float y, float z);
// Whether every point the row of the message's type names is near the map (the points lie
// within nSize bytes of a message that passed its row's shape); a point that is not is
// traced and the message refused. The computer players' orders, which run without the rest
// of the checks, are held to it as every other command is.
bool CommandPointsAreNearMap(const CGameMessage* pMessage);

// Whether the message comes from the match's host: every command of a single-player game
// (and of its replay) does; in a network game the transport-stamped sender must be the
// host's id (in the replay of one, the host the recording names).
bool IsFromMatchHost(const CGameMessage* pMessage);

// The player a message was sent by: the local player in a single-player game (and its
// replay), the player of the stamped id in a network game (and its replay); -1 when unknown.
int SenderPlayer(const CGameMessage* pMessage);
// Whether the sender may order objects of the owner (his own, or his control partner's).
// A computer player's objects, while a replay plays back, may be ordered by its recorded orders.
bool SenderMayOrder(int nSender, int nOwner);
// Whether a replay plays back and the player is a computer player, whose recorded orders speak
// for it: they have no sender of their own (nSender, the sending player, is -1 in the replay
// of a network game; a single-player game's replay has only its local player).
bool IsReplayedComputerOrder(int nPlayer, int nSender);
