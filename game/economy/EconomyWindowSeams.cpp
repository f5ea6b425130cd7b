/*
 * Creates the economy's windows on request; two requests still yield null.
 */
#include "economy/EconomyWindowSeams.h"

#include "economy/windows/TradeWindows.h"

InterfaceWindow* CreateResourcePriorityWindow() { return nullptr; }
InterfaceWindow* CreateBuildingManagementWindow() { return nullptr; }
// Each call allocates another toolbar.
InterfaceWindow* CreateDiplomacyWindow() { return new CTradeToolbar(); }
