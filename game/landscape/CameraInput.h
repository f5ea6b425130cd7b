// What the cameras read of the player's input: held-key intervals, the view direction's
// rotation, and the keyboard and mouse state the input code keeps.
#pragma once

#include "input/KeyIntervals.h"
#include "input/ViewDirection.h"

#include <cstdint>

extern bool g_bRightDrag;                // a right-button camera drag is in progress
struct MousePoint {
    int32_t x;
    int32_t y;
};
extern MousePoint g_ptLastMouse;         // the last mouse position in screen pixels
