// What weapons need of the armed units, the projectiles and the aircraft. The owners
// install these hooks at start-up; a missing hook does nothing and answers "none" (tests
// install recording ones).
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;
struct CEuler;
struct ShellSpec;

struct WeaponHooks {
    // The owning unit is told of a shot it fired.
    void (*pfnOnShotFired)(CGameObject* pOwner) = nullptr;
    // The owning unit's merit; 0 without a hook.
    float (*pfnGetMerit)(CGameObject* pOwner) = nullptr;
    // Births one projectile of the shot: the shell, the muzzle in the world, the rotation,
    // the shooter's id, the weapon's value, the target's id (0xFFFF none), the projectile
    // figure, the aim point and the weapon's slot.
    void (*pfnCreateProjectileBirth)(const ShellSpec* pShell, const Vec3* pMuzzle, const CEuler* pRotation,
                                     uint16_t wShooter, int nValue, uint16_t wTarget, int nProjectileFigure,
                                     const Vec3* pAimPoint, int nSlot) = nullptr;
    // Aircraft: the flag word (bit 0x20000 enables the bombs) and the current target's id.
    uint32_t (*pfnAircraftFlags)(CGameObject* pAircraft) = nullptr;
    uint16_t (*pfnAircraftTarget)(CGameObject* pAircraft) = nullptr;
};
extern WeaponHooks g_WeaponHooks;

// Puts every hook back to "none".
void ResetWeaponSeams();
