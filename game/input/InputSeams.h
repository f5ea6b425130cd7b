// What the match asks of the camera control, the match's mouse input and the key commands before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
#include "win/windows.h"

class CKeyMap;

// The camera controller's mouse modes as the mode keys switch them. Until the controller is
// built the mode number is set directly, and there are no drag options (drag zoom, drag
// height) to clear.
void SetCameraControllerMode(int32_t nMode);
void ClearCameraDragOptions();
// Places the second view inside the main view (the camera's Space drag); until the views
// are built it stays where it is.
void SetSecondViewRect(const RECT* pRect);
// The key command dispatcher; nothing is dispatched until it is built.
void DispatchKeyCommand(CKeyMap* pMap, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt, bool bPressed,
                        bool bReleased);
// Marks the arrow keys of a pointer resting on a screen edge in a keyboard sample, unless an
// edit field has the focus or a selection box is dragged (keyboard thread); nothing is marked
// until the edge scrolling is built.
void MarkEdgeKeys(uint8_t* pSample);

// A test or a tool stands in for the three calls above through one object at a time (null:
// none); they ask it first.
class MatchInputStandIn {
public:
    virtual ~MatchInputStandIn() = default;
    virtual void SetSecondViewRect(const RECT* /*pRect*/) {}
    virtual void DispatchKeyCommand(CKeyMap* /*pMap*/, uint8_t /*nKey*/, bool /*bCtrl*/, bool /*bShift*/,
                                    bool /*bAlt*/, bool /*bPressed*/, bool /*bReleased*/) {}
    virtual void MarkEdgeKeys(uint8_t* /*pSample*/) {}
};
void SetMatchInputStandIn(MatchInputStandIn* pStandIn);
