#include "PlanSeams.h"

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

void LoadFormations() {}

void UpdateFormationGroups() {}

void BattlePlanSlice() {}

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

void SetPlanLandscape(const char*) {}

InterfaceWindow* CreateFormationEditorWindow() { return nullptr; }
InterfaceWindow* CreatePlanEditorWindow(CDDWindow*) { return nullptr; }
