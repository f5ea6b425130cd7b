// What the game asks of the visual effects before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

struct IDirect3DDevice3;

// The render's effects pass after the main view (the trail pools), the landscape's
// vertex animation, the debris templates freed at the program's end, and the day cycle as the
// developer console changes it (length and time of day in minutes; false while there is no cycle).
void DrawEffectLists(IDirect3DDevice3* pDevice);
void AdvanceVertexAnimation(uint32_t dwNow);
void FreeDebrisTemplates();
bool GetDayCycle(float* pfLengthMinutes, float* pfTimeMinutes);
void SetDayLength(float fMinutes);
void SetDayTime(float fMinutes);

// Asked by the match session and its slices.

// The 3D effects of the level, loaded with its armies (nothing without effects).
void LoadEffects();

// The slices' parts of the effects: the light envelopes evaluated for the game time and the
// 3D effects' slice step (nothing until there are effects).
void EvaluateLightEnvelopes(uint32_t dwGameTime);
void UpdateEffectsSlice();

// The day cycle's time of day and the length of a day, in one unit (the light envelopes'
// clock): without a day cycle it is always noon.
uint32_t GetTimeOfDay();
uint32_t GetDayLength();
// The hour (0..24) of a time of day: time x 24 / length; 12 for a day of no length.
float HourOfDay(uint32_t dwTimeOfDay, uint32_t dwDayLength);

// The hour of the game day (0..24) at a game time, from the sun settings: without a day cycle
// it is always noon.
float GetHourOfDay(uint32_t dwGameTime);

// What a test sets for the parts above that it steers, while the effects are not built: one
// stand-in at a time (null: none).
class CMatchEffectsStandIn {
public:
    virtual ~CMatchEffectsStandIn() = default;
    virtual float GetHourOfDay(uint32_t /*dwGameTime*/) { return 12.0f; }
    virtual void EvaluateLightEnvelopes(uint32_t /*dwGameTime*/) {}
    virtual void UpdateEffectsSlice() {}
};
void SetMatchEffectsStandIn(CMatchEffectsStandIn* pStandIn);

// Asked by the game commands and the economy.

class C3DObject;
class CGameObject;
struct CEuler;
struct Vec3;

// A 3D effect of the kind at a position; the follow order's markers: 9 a formation place
// taken, 10 refused.
void SpawnEffectAt(int nKind, const Vec3* pPos);
// The wake of a ship is started or stopped.
void SetShipWake(CGameObject* pShip, bool bOn);
// The service units' sparks in the step's colour at a point above the served object.
void ShowServiceSparks(CGameObject* pTarget, const Vec3* pAt, uint32_t dwColour);
// The blended copy of a turning building that shows allies its target heading: placed at
// the position with the target rotation (pMarker null: made first); the marker the building
// keeps (null: none). Deleting it detaches it from its parent first.
C3DObject* PlaceRotationMarker(CGameObject* pBuilding, C3DObject* pMarker, const Vec3* pPos, const CEuler* pTarget);
void DeleteRotationMarker(C3DObject* pMarker);

// What a test sees of the calls above, and the marker it answers, while the effects are not
// built: one listener at a time (null: none).
class OrderEffectListener {
public:
    virtual ~OrderEffectListener() = default;
    virtual void SpawnEffectAt(int /*nKind*/, const Vec3* /*pPos*/) {}
    virtual void SetShipWake(CGameObject* /*pShip*/, bool /*bOn*/) {}
    virtual void ShowServiceSparks(CGameObject* /*pTarget*/, const Vec3* /*pAt*/, uint32_t /*dwColour*/) {}
    virtual C3DObject* PlaceRotationMarker(CGameObject* /*pBuilding*/, C3DObject* pMarker, const Vec3* /*pPos*/,
                                           const CEuler* /*pTarget*/)
    {
        return pMarker;
    }
    virtual void DeleteRotationMarker(C3DObject* /*pMarker*/) {}
};
void SetOrderEffectListener(OrderEffectListener* pListener);

// Asked by the game objects and movement.

struct EffectSpawnInfo;

// A light cone node of that size and colour (0xRRGGBB), owned by the caller as a child node;
// with bGlare clear it never adds the turning glare of a moving owner.
C3DObject* CreateHeadLight(float fSize, uint32_t dwColour, int nFlag, bool bGlare = false);
// An effect of the record's kind at its position (blasts, flashes, smoke, splashes, dust).
void SpawnEffect(const EffectSpawnInfo* pInfo);
// The damage smoke and fire of an object brought up to date with its hit points.
void UpdateDamageEffects(CGameObject* pObject);
// The match's day flag is clear; without a day cycle it is always day.
bool IsNight();

// What a test sees of the effects the game objects start, while the effects are not built:
// one listener at a time (null: none).
class ObjectEffectListener {
public:
    virtual ~ObjectEffectListener() = default;
    virtual void SpawnEffect(const EffectSpawnInfo* /*pInfo*/) {}
};
void SetObjectEffectListener(ObjectEffectListener* pListener);
// Asked by the unit kinds, the landscape and the cameras.
class C3DModel;
class C3DObject;
class CLandscape;
class CProjectile;
struct C3DMatrix;
struct EffectSpawnInfo;
struct Vec3;

// One effect of an emitter's spawn request at its object.
void EmitEffect(const EffectSpawnInfo* pInfo, C3DObject* pObject);
// Breaks the object's model into flying fragments; the break-up pieces of a model are made
// once per model and released with it.
void SpawnDebris(C3DObject* pObject, uint32_t dwTime, CLandscape* pLandscape, const float afSize[2], int nFlags,
                 float f1, float f2, float f3);
void PrepareDebrisModel(C3DModel* pModel, int nFragments);
void ReleaseDebrisModel(C3DModel* pModel);
// The flare's light and glare, children of the flare.
void AttachFlareLights(CProjectile* pFlare);

// A test stands in for the functions above through one object at a time (null: none); they
// ask it first.
class UnitEffectStandIn {
public:
    virtual ~UnitEffectStandIn() = default;
    virtual void SpawnDebris(C3DObject* /*pObject*/, uint32_t /*dwTime*/, CLandscape* /*pLandscape*/,
                             const float* /*afSize*/, int /*nFlags*/, float /*f1*/, float /*f2*/, float /*f3*/) {}
    virtual void AttachFlareLights(CProjectile* /*pFlare*/) {}
};
void SetUnitEffectStandIn(UnitEffectStandIn* pStandIn);

// A flame-thrower's blast sets the object burning: a fire emitter sized by its horizontal
// radius, once (nothing burns until the effects are built).
void StartBurning(CGameObject* pObject);

// The landscape's vertex animation, made from the landscape and the level record as the scene
// is built, and the effect sprite renderer's landscape set-up with the sun's direction when
// shadows are on, attached to the scene root (neither exists until the effects are built).
class CLandscapeFile;
void CreateLandscapeVertexAnimation(CLandscape* pLandscape, const CLandscapeFile* pLevel);
void SetUpEffectSprites(CLandscape* pLandscape, C3DObject* pRoot);

// The match's effects let go at its end, and the light envelopes of the day set up at its
// start (nothing until the effects are built).
void ReleaseAllEffects();
void ResetLightEnvelopes();

// Asked by the top-down map.

struct IDirect3DTexture2;

// The texture the 3D effects hold for one of their pictures ("expl4.bmp" .. "expl7.bmp",
// "death1.bmp", "moveto1.bmp"); null for a picture they do not hold. Until the effects are
// built the starter pictures are loaded through the material table, which keeps them until it
// is freed with the level's device objects.
IDirect3DTexture2* GetEffectTexture(const char* pszPicture);
// The ambient colour of the time of day as the light envelopes set it each frame, red in the
// low byte; until they are built, the level's ambient light.
uint32_t GetDayAmbient();
