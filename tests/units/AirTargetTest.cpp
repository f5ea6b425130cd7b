// Shots at aircraft: a unit firing at an aircraft in the air aims where the aircraft will be
// when the shot arrives, from where it is at the shot, whatever the kind of aircraft in forward
// flight; what a unit's enemy list measured up to a look around ago holds for the rest.
#include "AircraftTestWorld.h"

#include "objects/ArmedVehicle.h"
#include "objects/Weapon.h"
#include "units/AircraftExt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr uint32_t kTransportHelicopter = 0x19A01;
constexpr uint32_t kFighter = 0x18A03;
constexpr float kShotSpeed = 150.0f;

class AirTargetTest : public ::testing::Test, public AircraftTestWorld {
protected:
    ~AirTargetTest() override { DropAllProjectiles(); }

    // An armed vehicle of player 1 at (1000, 0, 1000) with one loaded gun of the shot speed.
    CArmed* Gun()
    {
        const int nSpec = AddSpec(1, 0xAA01, 500);
        UnitSpec& spec = g_aUnitSpecs[1][nSpec];
        spec.nMountCount = 1;
        m_Shells.emplace_back();
        m_Shells.back().nTypeCode = 0x601;
        m_Shells.back().nRadius = 1;
        spec.aWeaponSlots[0].apShells[0] = &m_Shells.back();
        spec.aWeaponSlots[0].nShells = 1;
        auto* p = BirthUnit<CArmedVehicle>(1, nSpec, 1000.0f, 1000.0f);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        CWeapon* w = p->m_apWeapons[0];
        w->m_nMaxRounds = w->m_nRounds = 10;
        w->m_nRange = 400;
        w->m_nProjectileFigure = int32_t(kShotSpeed);
        p->m_fShotSpeed = kShotSpeed;
        p->m_usMaxRange = 400;
        return p;
    }

    // The aim point of the shot just fired.
    static Vec3 LastShotAim()
    {
        EXPECT_FALSE(g_ProjectileList.empty());
        return g_ProjectileList.empty() ? Vec3() : g_ProjectileList.back()->m_vPrevTargetPosition;
    }
};

TEST_F(AirTargetTest, AShotAtAnAircraftInTheAirLeadsItFromWhereItIsAtTheShot)
{
    // The aircraft stands 200 ahead of the gun, 100 up, heading +x at 40 a second; the gun's
    // list holds it where it was 2 s before (80 back along its way), as one look around leaves
    // it. Lead: the flight time at the shot speed over the octagonal 3D distance (200 and 100:
    // 250), 250 / 150 s, times 40.
    const Vec3 vNow(1000.0f, 100.0f, 1200.0f);
    const Vec3 vListed(920.0f, 100.0f, 1200.0f);
    const float fLead = 250.0f / kShotSpeed * float(kAirSpeed);
    struct Case {
        const char* pszName;
        uint32_t dwType;
        uint32_t dwPlaneState;
        float fSpeed;    // its navigator speed
        Vec3 vAim;       // where the shot goes
    };
    const Case cases[] = {
        {"a fighter in flight", kFighter, PLANE_FLYING, float(kAirSpeed), Vec3(vNow.x + fLead, vNow.y, vNow.z)},
        // A vertical-take-off kind is led in forward flight like every aircraft (a transport
        // helicopter circling a base was never hit: every shot went where it had been).
        {"a helicopter in forward flight", kTransportHelicopter, PLANE_FLYING, float(kAirSpeed),
         Vec3(vNow.x + fLead, vNow.y, vNow.z)},
        {"a gunship in forward flight", TYPE_AIRCRAFT_VTOL, PLANE_FLYING, float(kAirSpeed),
         Vec3(vNow.x + fLead, vNow.y, vNow.z)},
        // Hovering it may face anywhere: it is aimed at where it is.
        {"a hovering helicopter", kTransportHelicopter, PLANE_HOVERING, float(kAirSpeed), vNow},
        {"a helicopter lifting off", kTransportHelicopter, PLANE_TAKING_OFF, float(kAirSpeed), vNow},
        // On the ground it is a target like any other: the list's record stands.
        {"a fighter on the ground", kFighter, PLANE_ON_GROUND, float(kAirSpeed), vListed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        DropAllProjectiles();
        g_dwGameTime = 10000;
        CArmed* pGun = Gun();
        const int nSpec = AircraftSpec(0, int32_t(c.dwType));
        CAircraft* pPlane = c.dwType == kFighter ? static_cast<CAircraft*>(BirthUnit<CAircraftStd>(0, nSpec, vNow.x, vNow.z))
                                                 : static_cast<CAircraft*>(BirthUnit<CAircraftExt>(0, nSpec, vNow.x, vNow.z));
        pPlane->SetPosition(vNow.x, vNow.y, vNow.z);
        pPlane->SetRotation(0.0f, -1.5707964f, 0.0f);   // heading +x
        pPlane->UpdateTransform(0);
        pPlane->vWorldPos = pPlane->vPos;
        pPlane->Time_Last_AI = 1;
        pPlane->m_PlaneState = c.dwPlaneState;
        pPlane->m_Navigator.m_fCurrentSpeed = c.fSpeed;
        pPlane->State = (pPlane->State & ~STATE_MOVING_KEPT) | STATE_MOVING;

        // The gun's list: the aircraft as measured where it was, seen and in range, dead ahead.
        pGun->foc = pPlane->m_oi;
        pGun->why = 3;
        pGun->m_nAttackState = 4;
        pGun->NumEnemies = 1;
        pGun->CurrEnemy = 0;
        EnemyInfo& e = pGun->m_aEnemies[0];
        e.oi = pPlane->m_oi;
        e.why = 3;
        e.ti = TargetInfo();
        e.ti.vAim = vListed;
        e.ti.XZ = 200.0f;
        e.ti.Y = 100.0f;
        e.ti.f = TARGET_LOOKED_AT | TARGET_VISIBLE | TARGET_IN_RANGE;
        pGun->m_TargetInfo = e.ti;
        // It faces the point it should aim at, so that the shot leaves at once.
        pGun->SetRotation(0.0f, -std::atan2(c.vAim.x - 1000.0f, c.vAim.z - 1000.0f), 0.0f);
        pGun->UpdateTransform(0);

        pGun->FireStep();
        // (It holds its fire while its aim is off the point it faces.)
        EXPECT_EQ(pGun->m_num_shots_fired, 1);
        if (pGun->m_num_shots_fired != 1) continue;
        const Vec3 vAim = LastShotAim();
        EXPECT_NEAR(vAim.x, c.vAim.x, 0.01f);
        EXPECT_NEAR(vAim.y, c.vAim.y, 0.01f);
        EXPECT_NEAR(vAim.z, c.vAim.z, 0.01f);
        // The flags of the look around stay as they were.
        EXPECT_EQ(pGun->m_aEnemies[0].ti.f, TARGET_LOOKED_AT | TARGET_VISIBLE | TARGET_IN_RANGE);
    }
}

} // namespace
