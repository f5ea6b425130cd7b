// Services of the in-game interface, the camera control and the game rules that the toolkit's
// in-game panels use before their owners exist. Each is the smallest form the panels need; the
// owners replace or fill them.
#pragma once

#include "win/windows.h"

#include <cstdint>

// The main view's rectangle (GetMainViewRect, SetMainViewRect) belongs to the view rectangles.
#include "input/ViewRects.h"

// The map window of the in-game interface (the window that holds the minimap) while it exists,
// else null: the tool windows reach down to its top and the command panel ends at its left edge.
extern class CDDWindow* g_pMinimapWindow;

// The map window's screen rectangle while the player sees it (shown, and visible with its
// parents); false while it is hidden or there is none.
bool GetShownMapWindowRect(RECT* pRect);

// Set by the master interface around the construction of its preview window: a model shown
// then is placed with the fixed scale of the preview's view.
extern uint8_t g_bBuildingInterface;
// Set by the unit-icon renderer around the render of an icon: preview backdrops do not draw.
extern uint8_t g_bRenderingUnitIcon;
