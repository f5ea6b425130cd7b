// The transcendental functions of the simulation. Every machine of a match must compute
// the same world, so the simulation never calls the C library's sin, cos, atan2 and the
// like (their last bit differs between library versions); it calls these instead.
//
// Each function is our own code in single precision: an exact argument reduction in
// integers and polynomials evaluated in float with a fixed order of operations. While a
// function runs it computes with round-to-nearest and no flush-to-zero whatever the
// calling thread has set, and it restores the thread's mode before it returns; so the
// same argument gives the same bits on every x86-64 machine, in every thread. The results
// lie within a few units in the last place of the exact values (sin, cos over any finite
// argument, asin and acos over [-1, 1], atan2 in every quadrant). Out-of-range arguments,
// infinities, zeros and NaNs are answered as the C library defines them.
//
// Square roots need nothing of this: std::sqrt is exact.
#pragma once

float SimSin(float x);
float SimCos(float x);
void SimSinCos(float x, float* pS, float* pC);
float SimTan(float x);
// NaN outside [-1, 1].
float SimAsin(float x);
float SimAcos(float x);
// The angle of (x, y) in [-pi, pi], signed zeros and infinities as C's atan2.
float SimAtan2(float y, float x);

// Several results with one change of the thread's mode (setting and restoring the control
// word is most of the cost of a single call): the same bits as the single calls, in the
// order given. The rotations of the scene nodes take three at a time.
// Sines and cosines of pX[0] to pX[n - 1].
void SimSinCosEach(int n, const float* pX, float* pS, float* pC);
// asin(fAsin) and atan2(afY[i], afX[i]) for i = 0 and 1.
void SimAsinAndTwoAtan2(float fAsin, const float afY[2], const float afX[2], float* pAsin, float afAtan2[2]);

// x - n * y for the integer n that truncates x / y: exact, with the sign of x; NaN when y
// is 0 or x is infinite.
float SimFmod(float x, float y);
