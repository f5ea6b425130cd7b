// Turning a building where it stands (game command 88, and a truck setting a packed
// building up again) and packing a building up into a construction truck (game command
// 17): the members are the building's (Building.h); these are the sums they share and the
// installer of their hooks.
#pragma once

#include <cstdint>

// Turning speed: 20 degrees a second, in radians.
constexpr float kRotationRadiansPerSecond = 0.34906584f;
// The building's pack-up time is set this far after the moment its fold begins.
constexpr uint32_t kPackUpFoldTime = 13000;

// The target heading moved by whole turns until it lies within half a turn of the current
// one. A target more than a turn away is first brought within a turn by the remainder of
// the difference, so that no heading makes the turning loop run long.
float ReduceTargetHeading(float fCurrent, float fTarget);
// The time of a turn from one heading to the other, in ms: the angle at 20 degrees a
// second, at least 10 ms.
uint32_t RotationDuration(float fCurrent, float fTarget);
