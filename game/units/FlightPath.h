// Flight tracks of projectiles: the ballistic functions, the aim error and the key
// builder the launch operations use. All of it is simulation: single precision, the
// simulation's maths and GameRand only.
#pragma once

#include "3dmath.h"
#include "Euler.h"

class CSpline;

// Gravity of projectiles, world units per second squared.
constexpr float kProjectileGravity = 58.8399f;
// The arc used when the target is out of reach: 45 degrees.
constexpr float kFallbackLaunchAngle = 0.7853982f;

// The low trajectory that reaches (x, y) at speed v: 1 and the angle, or 0 out of reach.
int SolveLaunchAngle(float x, float y, float v, float* pAngle);
// The time an arc launched at angle a and speed v needs for the horizontal distance x.
void BallisticFlightTime(float x, float y, float v, float fAngle, float* pTime);
// Horizontal distance at which the arc passes height h on its way down; when it never
// gets there, the distance of its apex.
float BallisticRange(float h, float v, float fAngle);
// Appends a key at |to - from| / v / speedFactor after the last one unless that is 5 ms
// or less.
void AppendPathKey(CSpline* pSpline, float v, const Vec3* pFrom, const Vec3* pTo, const CEuler* pRot,
                   float fSpeedFactor);
// The value at t of the quadratic through (t0, y0), (t1, y1), (t2, y2).
float Lagrange3(float t, float t0, float t1, float t2, float y0, float y1, float y2);

// The flare's speeds, world units per second: on its way up and while it drifts down.
constexpr float kFlareRiseSpeed = 48.0f;
constexpr float kFlareFallSpeed = 20.0f;
// How far above the higher of its start and target the flare's arc peaks.
constexpr float kFlarePeakHeight = 200.0f;

// The speed the flight functions divide by: speeds below 1 (bad data) count as 1.
float FlightSpeed(float v);

// The aim error: s = radius x 2 clamped to 1.5..5, widened for aircraft shooters and
// narrowed by the shooter's merit ratio; three GameRand draws (x, y, z).
void ScatterAim(Vec3* pAim, uint16_t wDamageRadius, bool bShooter, bool bAircraftShooter, float fMeritRatio);
