#include "economy/EconomyWindowSeams.h"

#include "economy/windows/InstallationWindow.h"
#include "economy/windows/ResourcePanel.h"
#include "economy/windows/TradeWindows.h"

InterfaceWindow* CreateResourcePriorityWindow() { return new CResourcePanel(); }
InterfaceWindow* CreateBuildingManagementWindow() { return new CInstallationWindow(); }
InterfaceWindow* CreateDiplomacyWindow() { return new CTradeToolbar(); }
