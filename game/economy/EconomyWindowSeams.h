// The economy's windows on the match screen: the resource priority and send-resources window
// (id 8700), the building management window (id 9020) and the diplomacy and trade window
// (id 8101), each made hidden at match start. One that is not built yet is null; the tab that
// opens it stays disabled meanwhile.
#pragma once

class InterfaceWindow;

InterfaceWindow* CreateResourcePriorityWindow();
InterfaceWindow* CreateBuildingManagementWindow();
InterfaceWindow* CreateDiplomacyWindow();
