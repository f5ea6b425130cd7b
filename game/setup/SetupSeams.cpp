#include "SetupSeams.h"

// Asked by the shell, the front end and the toolkit.

#include "shell/Shell.h"

void RunGameTypeScreen() { ReportMissingScreen("The game type screen"); }
void RunPlayerSetupScreen() { ReportMissingScreen("The player set-up screen"); }
void RunLandscapeSelectScreen() { ReportMissingScreen("The landscape selection screen"); }

// Asked by the match session and its slices.

void RenderUnitIcons() {}

void UnitIconSlice() {}

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

InterfaceWindow* CreateDesignerWindow() { return nullptr; }
