#include "OrderGroups.h"

#include <array>

std::span<const OrderGroup> AllOrderGroups()
{
    static const std::array<OrderGroup, 11> groups = {
        MovementOrderGroup(), CombatOrderGroup(),  ProductionOrderGroup(),
        WorkerOrderGroup(),   PlayerOrderGroup(),  InitialUnitsOrderGroup(),
        FactoryOrderGroup(),  ServiceOrderGroup(), TradeOrderGroup(),
        TransportOrderGroup(), MineOrderGroup(),
    };
    return groups;
}
