// What the match asks of the camera control, the match's mouse input and the key commands before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// The camera controller of the match views, made once at the program's start; the selection
// box's 3D object, destroyed at its end; the mouse messages of the match views (message, x, y
// in client pixels).
void CreateCameraController();
void DestroySelectionBox();
void OnViewMouse(uint32_t uMsg, int x, int y);
// The main terrain camera of the replay's recorded view: chase and follow off and the local
// selection emptied on entering; a jump to the placement on leaving.
void EnterRecordedView();
void JumpCameraToPlacement();

#include <vector>

struct RECT;

// The selection box of the match views as the selection overlay asks it: an Alt key that
// went down and is not yet handled; the box being dragged (screen pixels, and whether it lies
// in the other view than the main one), false without one; a drag with the right button; the
// objects the box picks in 3D. Until the selection box is built there is none.
bool IsAltPending();
bool GetSelectionBox(RECT* pRect, bool* pbOtherView);
bool IsSelectionRightDrag();
void PickObjectsInBox(const RECT* pRect, std::vector<uint16_t>* pOut);

// What the camera's right-button focus asks of the click targets: the record of a set of
// objects (marked, filtered and expanded as for a selection), of the 3D pick at a point and of
// the 3D pick inside a box; and the end of the focus click (the box ended at the point with
// the default cursor). Until the click rules are built the objects are sorted by owner and
// kind only, the pick takes the nearest object or the ground, and ending does nothing.
struct CCameraTargets;
void CameraTargetsFromObjects(const std::vector<uint16_t>& ids, CCameraTargets* pOut);
void CameraTargetsAtPoint(int x, int y, CCameraTargets* pOut);
void CameraTargetsInBox(const RECT* pRect, CCameraTargets* pOut);
void EndFocusClick(int x, int y);

// Asked by the match session and its slices.

// The match views' selection box (with its 3D object), the button handlers' and the hover's
// state, at every reset of the match's globals.
void ResetMatchPointer();

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// The input code's order flag (a click then orders the selection into the clicked object);
// never set until the key commands of a match are built.
bool HasInputOrderFlag();

// Asked by the unit kinds, the landscape and the cameras.
#include "win/windows.h"

class CKeyMap;

// The key command dispatcher; nothing is dispatched until it is built.
void DispatchKeyCommand(CKeyMap* pMap, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt, bool bPressed,
                        bool bReleased);
// Marks the arrow keys of a pointer resting on a screen edge in a keyboard sample, unless an
// edit field has the focus or a selection box is dragged (keyboard thread); nothing is marked
// until the edge scrolling is built.
void MarkEdgeKeys(uint8_t* pSample);

// A test or a tool stands in for the two calls above through one object at a time (null:
// none); they ask it first.
class MatchInputStandIn {
public:
    virtual ~MatchInputStandIn() = default;
    virtual void DispatchKeyCommand(CKeyMap* /*pMap*/, uint8_t /*nKey*/, bool /*bCtrl*/, bool /*bShift*/,
                                    bool /*bAlt*/, bool /*bPressed*/, bool /*bReleased*/) {}
    virtual void MarkEdgeKeys(uint8_t* /*pSample*/) {}
};
void SetMatchInputStandIn(MatchInputStandIn* pStandIn);
