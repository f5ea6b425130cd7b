// What the game objects still ask of the unit and building classes through hooks. Each owner
// installs its hooks at start-up; a missing hook does nothing and answers "none" (tests
// install their own).
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;
class CTunnel_Item;
class CAITask;
class C3DModel;
struct EffectSpawnInfo;
struct UnitSpec;

// What the later unit and building classes tell the base about themselves.
struct ObjectUnitHooks {
    // Moving units: whether it has entered a transport, and its explosive load.
    bool (*pfnEnteredTransport)(CGameObject* pUnit) = nullptr;
    float (*pfnExplosiveLoad)(CGameObject* pUnit) = nullptr;
    // Buildings: worker count, product number and the remaining amount of a plant.
    int (*pfnNumWorkers)(CGameObject* pBuilding) = nullptr;
    int (*pfnProduct)(CGameObject* pBuilding) = nullptr;
    int (*pfnRemaining)(CGameObject* pBuilding) = nullptr;
    // The deployable kind's blast: the sum of its weapons' shot damage times rounds.
    float (*pfnWeaponsBlast)(CGameObject* pObject) = nullptr;
    // Aircraft: the crash flag, and the crash site at a point.
    bool (*pfnCrashFlag)(CGameObject* pAircraft) = nullptr;
    void (*pfnCreateCrashSite)(CGameObject* pAircraft, const Vec3* pAt) = nullptr;
    // A construction truck's pending building: its unit record, null when it has none.
    const UnitSpec* (*pfnPendingBuildSpec)(CGameObject* pTruck) = nullptr;
    // Armed survivors inherit the record of the armed object they left.
    void (*pfnInheritRecord)(CGameObject* pSurvivor, CGameObject* pFrom, int nCount) = nullptr;
};
extern ObjectUnitHooks g_ObjectUnitHooks;

// Puts every hook of this file back to "none".
void ResetObjectSeams();
