#include "OrderGroups.h"

#include <array>

std::span<const OrderGroup> AllOrderGroups()
{
    static const std::array<OrderGroup, 8> groups = {
        MovementOrderGroup(), CombatOrderGroup(),  ProductionOrderGroup(),
        WorkerOrderGroup(),   PlayerOrderGroup(),  InitialUnitsOrderGroup(),
        FactoryOrderGroup(),  ServiceOrderGroup(),
    };
    return groups;
}
