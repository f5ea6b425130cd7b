// The mouse over the match views: the button handlers that turn presses and releases over the
// 3D view and the top-down map into picks, selection boxes, clicks and camera focus; the
// pointer's hover, which finds the object under it and chooses the cursor; the edge marks the
// keyboard thread adds for a pointer resting on a screen edge; and the mouse drag mode.
#pragma once

#include "win/windows.h"

#include <atomic>
#include <cstdint>
#include <vector>

class CClickTargets;
class CGameObject;
struct Vec3;

// State of the button handlers.
extern uint8_t g_bMapDrag;          // a right press on the map view started a camera drag
extern uint8_t g_bRightButtonDown;  // a right press this code saw, until its release
extern POINT g_ptLastDrag;
extern POINT g_ptRightPress;

// State of the hover. The pointer is read by the keyboard thread as well.
extern std::atomic<int32_t> g_ptMouseX;
extern std::atomic<int32_t> g_ptMouseY;
// The client size as the hover last saw it, for the keyboard thread's edge test.
extern std::atomic<int32_t> g_nEdgeClientWidth;
extern std::atomic<int32_t> g_nEdgeClientHeight;
extern uint16_t g_nHoveredObject;   // 0xFFFF none
extern uint8_t g_bMouseDragMode;    // a right drag steers the camera or drags over the map

// Every mouse message of the match views (WM_MOUSEMOVE .. WM_RBUTTONUP, client pixels).
void OnViewMouseMessage(uint32_t uMsg, int x, int y);

void OnViewLButtonDown(int x, int y);
void OnViewLButtonUp(int x, int y);
void OnViewLButtonDblClk(int x, int y);
void OnViewRButtonDown(int x, int y);
void OnViewRButtonUp(int x, int y);
void OnViewMouseMove(int x, int y);

// The 3D view's picks: under a point, and inside a box.
void PickAtPoint(CClickTargets& targets, int x, int y);
void PickInBox(CClickTargets& targets, const RECT& box);
// An object's screen rectangle counts for a box when it touches a box narrower or lower than
// 5 pixels, or when more than a tenth of its area lies inside the box.
bool IsRectInBox(const RECT& object, const RECT& box);
// What a box being dragged would catch (the frame's preview): with bArea every drawn object
// overlapping it, units before buildings; without, the object under its top-left corner.
void CollectObjectsInRect(std::vector<uint16_t>* pOut, const RECT& rect, bool bArea);

// A right click or box while the match's terrain camera is not in use: the spline camera
// looks at the point, the object or the deposit.
void FocusCameraOnClick(CClickTargets& targets);
void FocusCameraOnBox(CClickTargets& targets);
// A click on the minimap: the camera looks at the object or the point.
void FocusCameraOnMapClick(CGameObject* pObject, const Vec3& point, bool bRightButton);

// Flips the mouse drag mode and says so on screen (texts 1280 and 1281).
void ToggleDragMode();

// The keyboard thread's edge marks: a pointer on a screen edge holds the arrow key of that
// edge in the sample, unless a selection box is dragged or an edit field has the focus.
void MarkPointerEdgeKeys(uint8_t* pSample);

// Forgets the handlers' and the hover's state (level start, tests).
void ResetViewMouse();
