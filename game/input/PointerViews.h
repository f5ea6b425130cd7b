// What the match's pointer handling reads of the two views' screen rectangles: the main
// view's, the small window's, whether the small window is shown and whether a point lies on
// the top-down map's view.
#pragma once

#include "win/windows.h"

void PointerMainViewRect(RECT* pOut);
void PointerSecondViewRect(RECT* pOut);
bool PointerSecondViewShown();
bool PointerInSecondView(int x, int y);
// A point inside a rectangle (right and bottom edges outside).
bool IsPointInRect(const RECT& r, int x, int y);

struct Vec3;

// What the pointer asks of the camera controller: its mouse mode (0 none, 1 the mouse steers
// the camera, 2 a vertical drag, 5 a drag over the map view), its vertical-drag setting, and
// the focus of a right click at a point of the main view while the match's camera is in use.
int PointerCameraMode();
void PointerSetCameraMode(int nMode);
void PointerSetVerticalDrag(bool bOn);
void PointerFocusAtCursor(int x, int y);
// The camera and sticky-icon key commands (actions 48-74); true when the action was taken.
bool PointerRunCameraKey(int nAction, bool bPressed, bool bReleased, bool bShift);
