// Colours between two colours, for gauges and bars that shade from one to the other.
#pragma once

#include "win/windows.h"

// The colour between (r0, g0, b0) at t = 0 and (r1, g1, b1) at t = 1 (t clamped to 0..1; NaN
// counts as 0), each channel truncated toward zero; as RGB() packs it (red in the low byte).
COLORREF InterpolateColour(int r0, int g0, int b0, int r1, int g1, int b1, float t);
