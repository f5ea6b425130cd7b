// The economy's windows on the match screen before they are built: the resource priority and
// send-resources window (id 8700), the building management window (id 9020) and the diplomacy
// and trade window (id 8101). Each is null until its window is built; the tab that opens it
// stays disabled meanwhile.
#pragma once

class InterfaceWindow;

InterfaceWindow* CreateResourcePriorityWindow();
InterfaceWindow* CreateBuildingManagementWindow();
InterfaceWindow* CreateDiplomacyWindow();
