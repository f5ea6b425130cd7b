// Services of the in-game interface, the camera control and the game rules that the toolkit's
// in-game panels use before their owners exist. Each is the smallest form the panels need; the
// owners replace or fill them.
#pragma once

#include "win/windows.h"

#include <cstdint>

// The main view's rectangle (GetMainViewRect, SetMainViewRect) belongs to the view rectangles.
#include "input/ViewRects.h"

// The minimap window of the in-game interface while it exists, else null: the tool windows
// reach down to its top.
extern class CDDWindow* g_pMinimapWindow;

// Set by the master interface around the construction of its preview window: a model shown
// then is placed with the fixed scale of the preview's view.
extern uint8_t g_bBuildingInterface;
// Set by the unit-icon renderer around the render of an icon: preview backdrops do not draw.
extern uint8_t g_bRenderingUnitIcon;
