#include "economy/EconomyWindowSeams.h"

InterfaceWindow* CreateResourcePriorityWindow() { return nullptr; }
InterfaceWindow* CreateBuildingManagementWindow() { return nullptr; }
InterfaceWindow* CreateDiplomacyWindow() { return nullptr; }
