#include "OrderGroups.h"

#include <array>

std::span<const OrderGroup> AllOrderGroups()
{
    static const std::array<OrderGroup, 6> groups = {
        MovementOrderGroup(), CombatOrderGroup(),  ProductionOrderGroup(),
        WorkerOrderGroup(),   PlayerOrderGroup(),  InitialUnitsOrderGroup(),
    };
    return groups;
}
