// Whether a camera's tracked units include an aircraft that has left the ground: the terrain
// camera then keeps the height it is given.
#pragma once

#include <list>

// Walks the list in its order: entries whose index (the low 16 bits) is 0xFFFF or names no
// object are skipped, so are objects whose type code lacks bit 0x10000 or 0x200; the first
// aircraft whose flight state has bit 0x20000 (from take-off on) answers true. Other kinds
// with both bits, such as the parachutist, have no flight state and never count.
bool IsAnyTrackedUnitAirborne(const std::list<int>& trackedUnits);
