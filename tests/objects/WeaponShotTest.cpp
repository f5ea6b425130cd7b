// A weapon's shot becomes a projectile of the shell's class,
// owned by the shooter's player, with the weapon's slot as its kind.
#include "../units/ShotsTestWorld.h"

#include "match/GameRules.h"
#include "objects/Armed.h"
#include "objects/Weapon.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Fires a weapon with and without a shell and looks at what reaches the projectile list. The
// fixture supplies the weapon's record, and each test sets up the weapon on a unit, loads it and
// fires once. The economy option is on, so that a shot uses up a round.
class WeaponShotTest : public ::testing::Test, public ShotsTestWorld {
protected:
    WeaponShotTest()
    {
        g_GameRules.m_Settings.m_nOptions |= OPT_ECONOMY;
        m_Spec.nKind = 0x601;
        m_Spec.nDamage = 100;
        m_Spec.wRange = 300;
        m_Spec.nProjectileFigure = 120;
        m_Spec.dwReload = 1000;
        m_Spec.dwReloadSpread = 100;
    }
    WeaponSpec m_Spec;
};

} // namespace

TEST_F(WeaponShotTest, AShotBecomesAProjectileOfTheShell)
{
    CGameObject* pShooter = Unit(2, 0xAA01, 100, 0, 200);
    CGameObject* pTarget = Unit(1, 0xAA01, 300, 0, 200);
    ShellSpec shell = Shell(SHELL_ROCKET_A, 80, 5);
    CWeapon601 weapon;
    weapon.Setup(pShooter, &m_Spec, 4, &shell);
    // Setup clears the rounds, so they are loaded after it.
    weapon.m_nRounds = 4;
    weapon.m_nSlot = 47;
    TargetInfo info;
    info.vAim = Vec3(300, 1, 200);
    g_dwGameTime = 100;
    ASSERT_NE(weapon.Fire(0, pTarget, &info), 0);
    ASSERT_EQ(g_ProjectileList.size(), 1u);
    const CProjectile* p = g_ProjectileList.front();
    EXPECT_EQ(p->Type, uint32_t(SHELL_ROCKET_A));
    EXPECT_EQ(p->index, 47);
    EXPECT_EQ(p->m_wPlayer, 2);
    EXPECT_EQ(p->m_oiShotBy, pShooter->m_oi);
    EXPECT_EQ(p->m_oiImpendingImpact, pTarget->m_oi);
    // The damage is the shell's 80, not the 100 of the weapon's record.
    EXPECT_EQ(p->m_hpCauses, 80u);
    EXPECT_EQ(weapon.m_nRounds, 3);
}

TEST_F(WeaponShotTest, AWeaponWithoutAShellLaunchesNothing)
{
    CGameObject* pShooter = Unit(0, 0xAA01, 100, 0, 200);
    CWeapon601 weapon;
    weapon.Setup(pShooter, &m_Spec, 4, nullptr);
    weapon.m_nRounds = 4;
    g_dwGameTime = 100;
    // Fire still reports a shot: its result does not tell whether a projectile was launched.
    EXPECT_NE(weapon.Fire(0, nullptr, nullptr), 0);
    EXPECT_TRUE(g_ProjectileList.empty());
}
