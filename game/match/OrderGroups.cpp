#include "OrderGroups.h"

#include <array>

std::span<const OrderGroup> AllOrderGroups()
{
    static const std::array<OrderGroup, 13> groups = {
        MovementOrderGroup(), CombatOrderGroup(),  ProductionOrderGroup(),
        WorkerOrderGroup(),   PlayerOrderGroup(),  InitialUnitsOrderGroup(),
        FactoryOrderGroup(),  ServiceOrderGroup(), TradeOrderGroup(),
        TransportOrderGroup(), MineOrderGroup(), AirfieldOrderGroup(),
        AIBaseOrderGroup(),
    };
    return groups;
}
