// The economy's windows on the match screen: the resource priority and send-resources window
// (id 8700), the building management window (id 9020) and the trade toolbar (id 8101, the
// tab 10022). A window not built yet is null; the tab that opens it stays disabled meanwhile.
#pragma once

class InterfaceWindow;

InterfaceWindow* CreateResourcePriorityWindow();
InterfaceWindow* CreateBuildingManagementWindow();
InterfaceWindow* CreateDiplomacyWindow();
