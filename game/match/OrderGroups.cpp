#include "OrderGroups.h"

#include <array>

std::span<const OrderGroup> AllOrderGroups()
{
    static const std::array<OrderGroup, 9> groups = {
        MovementOrderGroup(), CombatOrderGroup(),  ProductionOrderGroup(),
        WorkerOrderGroup(),   PlayerOrderGroup(),  InitialUnitsOrderGroup(),
        FactoryOrderGroup(),
        TradeOrderGroup(),
        TransportOrderGroup(),
    };
    return groups;
}
