/*
 * Gathers the groups' handler and rule spans into one array, built on the first call and kept
 * afterwards, so the returned span stays valid between calls.
 */
#include "OrderGroups.h"

#include <array>

std::span<const OrderGroup> AllOrderGroups()
{
    static const std::array<OrderGroup, 16> groups = {
        MovementOrderGroup(), CombatOrderGroup(),  ProductionOrderGroup(),
        WorkerOrderGroup(),   PlayerOrderGroup(),  InitialUnitsOrderGroup(),
        FactoryOrderGroup(),  ServiceOrderGroup(), TradeOrderGroup(),
        TransportOrderGroup(), MineOrderGroup(), AirfieldOrderGroup(),
        AIBaseOrderGroup(),   JoinGroupOrderGroup(),
        PanelOrderGroup(),    DayOrderGroup(),
    };
    return groups;
}
