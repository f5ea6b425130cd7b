// The fighting behaviour of an armed unit from slice to slice: attack mode, stance and
// attack state, the start of attacks on objects and ground positions, the steps that turn,
// approach, back off, fire or evade, and the trips to a stock yard for ammunition. The
// operations are members of CArmed (Armed.h); this header names their values.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;

// m_nAttackState.
enum AttackState : int32_t {
    ATTACK_IDLE = 0,
    ATTACK_TO_STOCK_YARD = 1,
    ATTACK_IN_STOCK_YARD = 2,
    ATTACK_REARMED = 3,
    ATTACK_ENGAGING = 4,
    ATTACK_GROUND = 5,
    ATTACK_EVADING = 6,
};

// AM: which enemies a unit takes on.
enum AttackMode : int32_t {
    ATTACK_MODE_ALL = 0,
    ATTACK_MODE_NOT_MERELY_SEEN = 1,
    ATTACK_MODE_ORDERED_ONLY = 2,
    ATTACK_MODE_EVADE = 3,
};

// m_nStance.
enum Stance : int32_t {
    STANCE_FOLLOW = 0,
    STANCE_FOLLOW_RETURN = 1,
    STANCE_HOLD = 2,
};

// Why values of enemies.
constexpr int32_t WHY_SEEN = 1;
constexpr int32_t WHY_ORDERED = 3;
// m_whyMoving and the why of the moves that units start themselves.
constexpr int32_t WHY_MOVE_PLAYER = 1;
constexpr int32_t WHY_MOVE_SELF = 2;

constexpr uint32_t TYPE_STOCK_YARD = 0x60107;
constexpr uint32_t TYPE_SHIP_YARD = 0x60104;
constexpr uint32_t TYPE_REPAIR_VEHICLE = 0x203;
constexpr uint32_t TYPE_SUPPLY_SHIP = 0x80201;
constexpr uint32_t TYPE_TURRET_ROTATING = 0x8000;

// Text numbers of the names of the attack modes (985..988, else 989) and stances (990..992,
// else 993).
int GetAttackModeTextId(int32_t am);
int GetStanceTextId(int32_t nStance);
