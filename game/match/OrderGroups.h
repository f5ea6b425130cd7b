// The game commands' handlers come in groups, each group in a file of its own: the
// dispatcher's table and the validator take every group's handlers and rows from here.
#pragma once

#include "CommandDispatch.h"
#include "CommandValidator.h"

#include <cstdint>
#include <span>

struct OrderHandler {
    int32_t nType = 0;
    CommandHandler pfnHandler = nullptr;
};

struct OrderGroup {
    std::span<const OrderHandler> handlers;
    std::span<const CommandRule> rules;
};

// The row of a command that lists the objects it orders: a u16 count at nCount, the ids
// from nIds, the body at least nSize bytes; the type's own check, if any.
inline CommandRule IdRule(int32_t nType, int32_t nSize, int32_t nCount, int32_t nIds,
                          PfnCheckCommand pfnCheck = nullptr)
{
    CommandRule rule;
    rule.nType = nType;
    rule.shape = CommandShape::IdList;
    rule.nSize = nSize;
    rule.nCountOffset = nCount;
    rule.nIdsOffset = nIds;
    rule.pfnCheck = pfnCheck;
    return rule;
}

// The row of a command of one fixed size: an object id at nObject the sender must be allowed
// to order (-1 none), the type's own check, if any.
inline CommandRule FixedRule(int32_t nType, int32_t nSize, int32_t nObject, PfnCheckCommand pfnCheck = nullptr)
{
    CommandRule rule;
    rule.nType = nType;
    rule.shape = CommandShape::Fixed;
    rule.nSize = nSize;
    rule.nObjectOffset = nObject;
    rule.pfnCheck = pfnCheck;
    return rule;
}

// Moving units: move, follow, waypoints, speed and path modes, cancel.
OrderGroup MovementOrderGroup();
// Attacks, attack modes, kamikaze runs.
OrderGroup CombatOrderGroup();
// Factories, purchases, designs, trucks and buildings.
OrderGroup ProductionOrderGroup();
// Workers, carriers and tunnels.
OrderGroup WorkerOrderGroup();
// Removal, resignation, chat, groups and the slice length.
OrderGroup PlayerOrderGroup();
// The units that the players chose before the match.
OrderGroup InitialUnitsOrderGroup();
// Trade with the market and between players, gifts of units, the trickle sale's values.
OrderGroup TradeOrderGroup();

// Factory queues: the panel's queue edits and the owner's factory orders.
OrderGroup FactoryOrderGroup();
// Repair vehicles and supply ships told to serve an object.
OrderGroup ServiceOrderGroup();

// Resource transporters and fuel trucks (game/economy/TransportOrders.cpp).
OrderGroup TransportOrderGroup();

// Mine layers: arming a placing move and queueing mine points (MineOrders.cpp).
OrderGroup MineOrderGroup();

// Command 37: aircraft sent home to an airfield (AirfieldOrders.cpp).
OrderGroup AirfieldOrderGroup();

// The computer player's binding of a construction truck to a deposit (game/ai/AIBuildSites.cpp).
OrderGroup AIBaseOrderGroup();

// Command 108: a factory's new unit joins a unit group (game/interface/JoinGroupOrder.cpp).
OrderGroup JoinGroupOrderGroup();

// Commands 84, 91, 93 and 94: the production panels' shared-army bookkeeping
// (game/interface/PanelOrders.cpp).
OrderGroup PanelOrderGroup();

// Command 128: the console's day length and time of day (game/effects/DayOrders.cpp).
OrderGroup DayOrderGroup();

// Every group, in a fixed order.
std::span<const OrderGroup> AllOrderGroups();
