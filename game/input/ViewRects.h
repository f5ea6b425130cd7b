// The two view rectangles of the match screen: the main view and the second view, a small
// inset over it. Viewport 0 draws the 3D scene and viewport 2 the top-down map; normally the
// scene fills the main view and the map sits in the second view, and the player can swap them.
// These functions answer in terms of the main and the second view whatever the swap state.
#pragma once

#include "Render.h"   // Main_Viewport, g_bViewsSwapped

#include "win/windows.h"

// The edges of the main view the second view was once pushed against (left, right, top,
// bottom): it keeps to them on every later placement, for the rest of the run.
extern bool g_abSecondViewEdge[4];
// The last value given to ShowSecondView.
extern bool g_bSecondViewShown;

// The rectangle of the main or the second view's viewport.
void GetMainViewRect(RECT* pRect);
void GetSecondViewRect(RECT* pRect);
// The main view's viewport takes the rectangle; a second view showing the map is placed again
// so that it stays inside.
void SetMainViewRect(const RECT* pRect);
// Places the second view: while it shows the map (or there is no map) it is clamped into the
// main view, keeping to the edges it once touched; otherwise the rectangle is used unchanged.
void SetSecondViewRect(const RECT* pRect);
// Whether the screen point lies over the area that shows the top-down map's view: false
// while the second viewport is inactive, without a map, with the second view hidden or while
// a selection box is dragged.
bool IsPointInSecondView(int x, int y);
// Shows or hides the second view (nothing without a map); while the views are swapped the
// map's own visibility is left alone.
void ShowSecondView(bool bShow);
bool IsSecondViewShown();
