// Our own game command 124: a computer player's task sets the defence position of one of its
// armed units (the unit guards that place). Layout, 28 bytes: the header, +12 the unit's object
// index (u16), +14 two bytes 0, +16 the position (three floats x, y, z).
// Like every order of a computer player it is recorded (record-only) and run at once on every
// machine; it never travels over the network, so a copy that arrives from anywhere but a
// replay being played back is refused.
#pragma once

#include "3dmath.h"

#include <cstdint>

struct CGameMessage;

constexpr int32_t kAIDefencePositionSize = 28;

// Fills pMessage (kAIDefencePositionSize bytes) with the command for the unit and position.
void BuildAIDefencePosition(uint8_t* pMessage, uint16_t oiUnit, const Vec3& vPosition);
// Sets the position of a live armed unit of a computer player; anything else is ignored with a
// trace: a wrong size, an id that names no such unit, a position that is not a number.
void OnCommandAISetDefencePosition(const CGameMessage* pMessage);
// The validator's check of the command: only a replay that plays back may carry it.
bool CheckAISetDefencePosition(const CGameMessage* pMessage, int nSender);
