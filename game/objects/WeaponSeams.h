// What weapons need of the armed units, the projectiles and the aircraft. The program
// installs the armed units' and the projectiles' hooks at start-up (InstallWeaponHooks);
// the aircraft hooks stand in for the aircraft until they are built. A missing hook does
// nothing and answers "none"; tests install recording ones.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;
class CWeapon;
struct CEuler;
struct ShellSpec;

struct WeaponHooks {
    // The owning unit is told of a shot one of its weapons fired.
    void (*pfnOnShotFired)(CGameObject* pOwner, CWeapon* pWeapon) = nullptr;
    // The owning unit's merit.
    float (*pfnGetMerit)(CGameObject* pOwner) = nullptr;
    // Births one projectile of the shot: the shell, the muzzle in the world, the rotation,
    // the shooter's id, the weapon's value, the target's id (0xFFFF none), the projectile
    // figure, the aim point and the weapon's slot.
    void (*pfnCreateProjectileBirth)(const ShellSpec* pShell, const Vec3* pMuzzle, const CEuler* pRotation,
                                     uint16_t wShooter, int nValue, uint16_t wTarget, int nProjectileFigure,
                                     const Vec3* pAimPoint, int nSlot) = nullptr;
};
extern WeaponHooks g_WeaponHooks;

// The projectile of one shot: fills the projectile birth message (never sent) and runs the
// projectile factory with the slot as the weapon kind number.
void CreateProjectileBirth(const ShellSpec* pShell, const Vec3* pMuzzle, const CEuler* pRotation, uint16_t wShooter,
                           int nValue, uint16_t wTarget, int nProjectileFigure, const Vec3* pAimPoint, int nSlot);

// The armed units and the projectile factory behind the hooks.
void InstallWeaponHooks();
// Puts every hook back to "none".
void ResetWeaponSeams();
