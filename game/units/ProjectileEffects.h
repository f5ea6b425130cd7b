// What a projectile shows: its vapour trail, the smoke of missiles and surface runners,
// the flamer's sheet, the burst at its impact and the kind of its marker on the top-down
// map. All of it is local presentation: it draws from the presentation generator, reads
// local settings and the local frame rate, and never touches the world.
#pragma once

#include "3dmath.h"
#include "effects/EffectEmitter.h"
#include "effects/TrailStyle.h"

#include <cstdint>

class CGameObject;
class CProjectile;
class CSurfaceProjectile;

constexpr int kNoTrail = -1;

// The trail kind of a weapon kind (kNoTrail: none); dwShellType is the shell's type code,
// read only for kind 47 (0 without a shell).
int TrailKindOfWeapon(int nIndex, uint32_t dwShellType);
// The top-down map marker kind of an impact of a weapon kind.
int MarkerKindOfWeapon(int nIndex);

// The request records of the base burst and the burst rocket, kept for the whole run.
extern EffectSpawnInfo g_BaseBurstRequest;
extern EffectSpawnInfo g_BurstRocketRequest;

// The trails switch: a copy of bit 0 of the engine setting Effects, taken at each start.
extern uint8_t g_bTrailsOn;

// Starts a trail of the kind in the handle: the style becomes a private copy of the kind's
// set in the trail manager (a kind without one gives trails that are not used) and is
// attached to the manager's pools. Returns the new trail-active byte; with trails switched
// off nothing changes and the current byte (bActive) is returned.
int StartTrailOfKind(CTrailStyleRef* pTrail, int nKind, int bActive);
// No trail outlives 0.6 of the flight time: both trails take the longer of their two
// lifetimes, cut to that; a shorter one is kept.
void SetTrailLifetime(CTrailStyleRef* pTrail, float fFlightSeconds);
// One step of the used trails between slices (an empty handle gets an empty style): the
// rotating trail follows the world matrix, the other the position and angles.
void TouchTrailStyle(CTrailStyleRef* pTrail, float fSeconds, const C3DMatrix* pWorld, const Vec3* pWorldPos,
                     const Vec3* pAngles);

// True while the frame rate is below 8 for nine bursts in ten.
bool ReduceEffects();

// The requests: every field the builder does not name is left as it was.
// The ground burst of a shell of the given radius at a heading (local matrix).
void FillGroundBurst(EffectSpawnInfo* pRequest, const C3DMatrix* pLocal, int nRadius);
// The base burst into its request record: explosion (direct) or ground burst.
void FillBaseBurst(EffectSpawnInfo* pRequest, const Vec3* pImpact, const C3DMatrix* pLocal, int nRadius, int bDirect);
// The missile's smoke at its end.
void FillMissileSmoke(EffectSpawnInfo* pRequest, const Vec3* pImpact, int nRadius);
// One of the rocket's four puffs; draws three presentation numbers.
void FillRocketPuff(EffectSpawnInfo* pRequest, const Vec3* pImpact);
// The exhaust smoke of missiles and flares, and the emitter period (ms) at a speed.
void FillExhaustRequest(EffectSpawnInfo* pRequest);
int ExhaustPeriod(float fSpeed);
// The wake of a surface runner of horizontal radius h; fZ0 the z of its box corner 0.
void FillWakeRequest(EffectSpawnInfo* pRequest, float fRadius, float fZ0, const Vec3* pHeading);
// The flame sheet from the muzzle to the aim; false (nothing filled) when the aim is the
// muzzle. fTargetBox: the distance between the target box's corners 0 and 7 (0: none).
bool FillFlameSheet(EffectSpawnInfo* pRequest, const Vec3* pMuzzle, const Vec3* pAim, float fLength,
                    float fTargetBox);
// Whether flame sheets are shown ("NOFLAME" not 1), read once.
bool FlameSheetsShown();

// The projectile's side of it. Each projectile's trail handle is kept here, beside the
// projectile, and let go with ReleaseProjectileTrail when the projectile is spent.
void StartProjectileTrail(CProjectile* p);
CTrailStyleRef* ProjectileTrail(const CProjectile* p);
void TouchProjectileTrail(CProjectile* p, float fSeconds);
void ReleaseProjectileTrail(CProjectile* p);
void ClearProjectileTrails();
// The impact's marker kind on the top-down map (12 without a projectile).
int GetImpactMarkerKind(const CProjectile* p);
// The burst of the projectile's class at its impact.
void ShowProjectileImpactBurst(CProjectile* p, int bDirect);
// The exhaust smoke of a missile or flare: returns the emitter, null when none attached.
CEffectEmitter* AttachExhaustEmitter(CProjectile* p);
// The surface runner's wake after a state change: the old wake goes, a new one comes
// while the state has a bit of 0x30000000. Returns whether the state changed.
int SetSurfaceWakeState(CSurfaceProjectile* p, uint32_t dwState);
// The flamer's sheet from its muzzle to the aim (fLength: the flame's length).
void ShowFlameSheet(CProjectile* p, const Vec3* pAim, float fLength, const CGameObject* pMarker);

// The request words this file fills.
enum EffectWord {
    EW_FLAGS = 0, EW_KIND = 1, EW_POS = 2, EW_END = 5, EW_START_SIZE = 8, EW_END_SIZE = 10,
    EW_FIRST_FRAME = 12, EW_LAST_FRAME = 13, EW_COLOUR = 14, EW_LIGHT = 15, EW_LIGHT2 = 16,
    EW_DIRECTION = 17, EW_RATE = 20, EW_POS_SPREAD = 21, EW_END_SPREAD = 24, EW_START_SPREAD = 27,
    EW_END_SIZE_SPREAD = 29,
};
