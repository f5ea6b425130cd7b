// The octagonal length that movement measures with instead of the Euclidean one: for a
// difference (a, b), |a| + |b| - min(|a|, |b|) / 2, every intermediate kept as a float so
// that every machine computes the same value.
#pragma once

float OctagonalLength(const float v[2]);
float OctagonalLength(float a, float b);
// The 3D form: the octagonal length of (d, dy), d being the length of (dx, dz).
float OctagonalLength3D(float dx, float dy, float dz);
