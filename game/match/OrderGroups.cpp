#include "OrderGroups.h"

#include <array>

std::span<const OrderGroup> AllOrderGroups()
{
    static const std::array<OrderGroup, 12> groups = {
        MovementOrderGroup(), CombatOrderGroup(),  ProductionOrderGroup(),
        WorkerOrderGroup(),   PlayerOrderGroup(),  InitialUnitsOrderGroup(),
        FactoryOrderGroup(),  ServiceOrderGroup(), TradeOrderGroup(),
        TransportOrderGroup(), MineOrderGroup(), AirfieldOrderGroup(),
    };
    return groups;
}
