// The simulation's maths functions for the landscape code.
#pragma once

#if __has_include("SimMath.h")
#include "SimMath.h"
#else
#include <cmath>
inline float SimAsin(float f) { return std::asin(f); }
inline float SimAtan2(float y, float x) { return std::atan2(y, x); }
inline float SimSin(float f) { return std::sin(f); }
inline float SimCos(float f) { return std::cos(f); }
#endif
