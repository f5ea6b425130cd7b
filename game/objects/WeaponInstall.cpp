// The armed units and the projectile factory behind the weapons' hooks. Kept apart from
// the weapons so that the weapons alone need neither.
#include "Euler.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/WeaponSeams.h"
#include "units/Projectile.h"

namespace {

void NotifyShotFired(CGameObject* pOwner, CWeapon* pWeapon)
{
    if (CArmed* pArmed = AsArmed(pOwner))
        pArmed->OnShotFired(pWeapon);
}

float ArmedMerit(CGameObject* pOwner)
{
    const CArmed* pArmed = AsArmed(pOwner);
    return pArmed ? pArmed->merit : 0.0f;
}

} // namespace

void CreateProjectileBirth(const ShellSpec* pShell, const Vec3* pMuzzle, const CEuler* pRotation, uint16_t wShooter,
                           int nValue, uint16_t wTarget, int nProjectileFigure, const Vec3* pAimPoint, int nSlot)
{
    // A weapon without a shell has nothing to launch.
    CGameObject* pShooter = GetGameObject(wShooter);
    if (!pShell || !pShooter)
        return;
    ProjectileBirthMessage msg;
    msg.wOwner = pShooter->m_wPlayer;
    msg.nShellRow = pShell->nIndex;
    msg.vPosition = *pMuzzle;
    msg.vRotation = Vec3(pRotation->x, pRotation->y, pRotation->z);
    msg.nRotationOrder = pRotation->m_nOrder;
    msg.oiShooter = wShooter;
    msg.oiTarget = wTarget;
    msg.wWeaponValue = uint16_t(nValue);
    msg.nSpeed = nProjectileFigure;
    msg.vTargetPosition = *pAimPoint;
    BirthProjectile(&msg, pShell, nSlot);
}

void InstallWeaponHooks()
{
    g_WeaponHooks.pfnOnShotFired = NotifyShotFired;
    g_WeaponHooks.pfnGetMerit = ArmedMerit;
    g_WeaponHooks.pfnCreateProjectileBirth = CreateProjectileBirth;
}
