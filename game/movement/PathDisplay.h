// The on-screen display of the selected unit's path: a marker at each order point and a
// line from the unit through its steps, raised over the ground. One display exists at a
// time; it only reads the path.
#pragma once

#include "3DObject.h"
#include "objects/WaypointDisplay.h"

#include <cstdint>

class CMoveable;

// The group that holds the markers and the line; destroying it clears g_pPathDisplay.
class CPathDisplayGroup : public C3DObject {
public:
    CPathDisplayGroup() = default;
    ~CPathDisplayGroup() override;
};

extern CPathDisplayGroup* g_pPathDisplay;
// Object index of the unit whose path is shown, 0xFFFF for none.
extern uint16_t g_oiPathDisplayUnit;
// The line point that follows the unit.
extern CWaypointDisplay::SegmentHandle g_PathDisplayHead;
// Lines and markers are raised this much over the ground.
extern float g_fPathDisplayHeight;

// Hides, detaches and destroys the display, if any.
void RemovePathDisplay();
// Moves the line's first point onto the unit while its path is shown.
void UpdatePathDisplayHead(CMoveable* pUnit);
