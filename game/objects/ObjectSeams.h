// What the game objects need of subsystems that are not built yet: the in-game interface,
// the effects, the navigator, the object grid, the computer player, tunnels and the unit
// classes. Each owner installs its hooks at start-up; a missing hook does nothing and
// answers "none" (tests install their own).
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;
class CTunnel_Item;
class CAITask;
class C3DModel;
struct EffectSpawnInfo;
struct UnitSpec;

// The in-game interface: radio messages, selections, unit groups, panels, the top-down map.
struct ObjectInterfaceHooks {
    // Radio message nEvent about an object (23: badly damaged).
    void (*pfnPostRadioEvent)(int nEvent, uint16_t oi) = nullptr;
    // The command panel drops the object from its unit groups.
    void (*pfnRemoveFromUnitGroups)(CGameObject* pObject) = nullptr;
    // Removed from both selections.
    void (*pfnDeselectObject)(CGameObject* pObject) = nullptr;
    // The unit button count of a unit record goes up or down by one.
    void (*pfnChangeUnitButtonCount)(const void* pSpec, bool bUp) = nullptr;
    // A deleted object of the local player updates its kind's count on the build panel.
    void (*pfnUpdateBuildCount)(CGameObject* pObject) = nullptr;
    // A factory's or an entry door's rally marker is hidden and destroyed.
    void (*pfnDeleteRallyMarker)(CGameObject* pObject) = nullptr;
    // Whether the top-down map exists and shows pings, and a ping on it.
    bool (*pfnMapShowsPings)() = nullptr;
    void (*pfnAddMapPing)(int nKind, float fSize, const Vec3* pPos, uint32_t dwColour) = nullptr;
    // The owner's colour on the top-down map.
    uint32_t (*pfnPlayerMapColour)(int nPlayer) = nullptr;
    // The unit groups changed: the frame's group update runs at once.
    void (*pfnGroupsChanged)() = nullptr;
};
extern ObjectInterfaceHooks g_ObjectInterfaceHooks;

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
