// The economy's windows on the match screen: the resource priority and send-resources window
// (id 8700), the building management window (id 9020) and the trade toolbar (id 8101, the
// tab 10022), each made hidden at match start.
#pragma once

class InterfaceWindow;

InterfaceWindow* CreateResourcePriorityWindow();
InterfaceWindow* CreateBuildingManagementWindow();
InterfaceWindow* CreateDiplomacyWindow();
