#include "SetupSeams.h"

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

void RenderUnitIcons() {}

void UnitIconSlice() {}

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
