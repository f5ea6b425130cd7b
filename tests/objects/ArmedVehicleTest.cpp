// The armed vehicle and ship classes: engine sounds, the ship's turret arc and its wake.
#include "AttackTestWorld.h"
#include "EngineConfig.h"
#include "effects/EffectEmitter.h"
#include "objects/ArmedVehicle.h"
#include "objects/ObjectFactory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// These table-driven tests birth armed vehicles and ships and check the sound ids they answer, the
// arc their turrets may aim in, their wake effects and the class the factory picks for a type.
// Each case builds a fresh AttackTestWorld, adds a unit record that carries one shell, and births
// the unit from the index of that record, so the record has to be complete before the birth. Two
// globals are changed along the way, a record's part pointer and the effects setting, and each is
// reset by hand at the end of its case.
constexpr float kDegree = 0.017453292f;

TEST(ArmedVehicle, EngineSoundsByEngineKind)
{
    struct Case {
        int32_t nKind;
        int nSound;
    };
    // Kinds 0 to 3 have ids of their own; from 4 to 9 even kinds answer 27 and odd ones 30. The
    // last two rows lie just outside the range on either side and answer -1.
    const Case cases[] = {{0, 25}, {1, 28}, {2, 26}, {3, 29}, {4, 27}, {5, 30}, {6, 27},
                          {7, 30}, {8, 27}, {9, 30}, {10, -1}, {-1, -1}};
    for (const Case& c : cases) {
        AttackTestWorld world;
        UnitPartRecord part;
        part.nEngineKind = c.nKind;
        const int nSpec = world.AddArmedSpec(0, 0xAA01, {world.AddShell(0x601)});
        g_aUnitSpecs[0][nSpec].pPartRecord = &part;
        auto* p = world.BirthUnit<CArmedVehicle>(0, nSpec, 100.0f, 100.0f, 1);
        for (int nEvent = 0; nEvent <= 3; ++nEvent)
            EXPECT_EQ(p->GetSoundId(nEvent), c.nSound) << c.nKind << " " << nEvent;
        // Other events are the moving unit's.
        EXPECT_EQ(p->GetSoundId(4), p->CMoveable::GetSoundId(4));
        // The qualified call bypasses the override, so the expected value is the base class's
        // answer for this same object and not a fixed id.
        EXPECT_EQ(p->GetSoundId(7), p->CMoveable::GetSoundId(7));
        EXPECT_EQ(p->m_aAirTargets[0], 0x10200u);
        // The record is global while part dies at the end of this iteration, before world does, so
        // the pointer is cleared to keep the world's teardown from seeing a dead record.
        g_aUnitSpecs[0][nSpec].pPartRecord = nullptr;
    }
}

TEST(ArmedVehicle, SoundsOfTheOtherClasses)
{
    struct Case {
        int nClass;  // 0 second vehicle class, 1 ship
        int32_t nType;
        int nEvent0, nEvent2;
    };
    const Case cases[] = {
        {0, 0x100A04, 13, 14}, {1, 0x80A01, 30, 30}, {1, 0x81A01, 30, 30}, {1, 0x180A01, 13, 13}, {1, 0x80A02, -1, -1},
    };
    for (const Case& c : cases) {
        AttackTestWorld world;
        const int nSpec = world.AddArmedSpec(0, c.nType, {world.AddShell(0x601)});
        // The casts give both branches one type. The calls below then go through a CArmed pointer
        // and still have to reach the class's own override.
        CArmed* p = c.nClass == 0 ? static_cast<CArmed*>(world.BirthUnit<CArmedVehicleB>(0, nSpec, 100.0f, 100.0f, 1))
                                  : static_cast<CArmed*>(world.BirthUnit<CArmedShip>(0, nSpec, 100.0f, 100.0f, 1));
        EXPECT_EQ(p->GetSoundId(0), c.nEvent0) << std::hex << c.nType;
        EXPECT_EQ(p->GetSoundId(2), c.nEvent2) << std::hex << c.nType;
        EXPECT_EQ(p->GetSoundId(7), p->CMoveable::GetSoundId(7)) << std::hex << c.nType;
    }
}

TEST(ArmedVehicle, ShipTurretsAimWithin120Degrees)
{
    struct Case {
        float fShipHeading, fTurretHeading, fOff;
        int nAnswer;
    };
    // fOff: the target's angle from the turret's heading; the ship's heading stays the
    // reference, across the wrap at pi.
    const Case cases[] = {
        {0.0f, 0.0f, 119.0f, 1},   {0.0f, 0.0f, 121.0f, 0},   {0.0f, 0.0f, -119.0f, 1},
        {0.0f, 0.0f, -121.0f, 0},  {0.0f, 1.0f, 100.0f, 0},   {3.0f, -3.0f, 0.0f, 1},
        {3.0f, 3.0f, 119.0f, 1},
    };
    // The angle that counts is turret heading plus offset minus ship heading, wrapped at pi. In
    // the fifth row 1 radian is 57.3 degrees, so the target is 157.3 degrees off the bow and
    // refused, though only 100 from the turret. In the sixth -3 - 3 = -6 wraps to 0.283, about 16
    // degrees, and is allowed.
    for (const Case& c : cases) {
        AttackTestWorld world;
        const int nSpec = world.AddArmedSpec(0, 0x80A01, {world.AddShell(0x601)});
        auto* pShip = world.BirthUnit<CArmedShip>(0, nSpec, 100.0f, 100.0f, 1);
        UnitSpec turretSpec;
        CArmed turret(nullptr, &turretSpec, 2);
        pShip->eWorldRot.y = c.fShipHeading;
        turret.eWorldRot.y = c.fTurretHeading;
        EnemyInfo e;
        e.ti.A = c.fOff * kDegree;
        // This repeats the wrapped angle only for the failure message; the check itself uses the
        // answer from the table.
        const float fExpected = std::fabs(std::remainder(c.fTurretHeading + e.ti.A - c.fShipHeading, 6.2831855f));
        EXPECT_EQ(pShip->CanAimAt(&turret, &e), c.nAnswer) << c.fShipHeading << " " << c.fTurretHeading << " " << c.fOff
                                                          << " (" << fExpected / kDegree << " degrees)";
    }
}

TEST(ArmedVehicle, OneWakeWhileTheShipMoves)
{
    struct Case {
        int32_t nType;
        int nWakes;
    };
    const Case cases[] = {{0x80A01, 1}, {0x180A01, 1}, {0x80A02, 0}};
    for (const Case& c : cases) {
        AttackTestWorld world;
        const uint32_t dwEffects = g_EngineConfig.Effects;
        g_EngineConfig.Effects |= 1;
        const int nSpec = world.AddArmedSpec(0, c.nType, {world.AddShell(0x601)});
        auto* pShip = world.BirthUnit<CArmedShip>(0, nSpec, 100.0f, 100.0f, 1);
        pShip->Show();
        // Movement starts four times here, alternating between the two moving states with an
        // engagement between, and once more below. A wake added on each start would leave five, so
        // the count of one shows that starts do not pile up.
        for (int i = 0; i < 4; ++i) {
            pShip->SetState(i % 2 ? STATE_MOVING_KEPT : STATE_MOVING);
            pShip->SetState(STATE_ENGAGE_1);
        }
        pShip->SetState(STATE_MOVING);
        int nWakes = 0;
        for (int i = 0; i < pShip->m_nEffects; ++i) {
            const EffectSpawnInfo& info = pShip->m_pEffects[i].GetEffect();
            if (info.adwWords[1] == 7 && info.adwWords[12] == 12 && info.adwWords[13] == 15) ++nWakes;
        }
        EXPECT_EQ(nWakes, c.nWakes) << std::hex << c.nType;
        pShip->SetState(STATE_STOPPED);
        // Stopping must remove the wake; for the type that never had one the lookup is null as
        // well.
        EXPECT_EQ(pShip->FindEffect(7), nullptr) << std::hex << c.nType;
        g_EngineConfig.Effects = dwEffects;
    }
}

TEST(ArmedVehicle, FactoryBuildsTheClassesByType)
{
    struct Case {
        int32_t nType;
        const char* pszClass;
    };
    const Case cases[] = {{0xAA01, "CArmedVehicle"}, {0x100A04, "CArmedVehicleB"}, {0x80A01, "CArmedShip"}};
    for (const Case& c : cases) {
        AttackTestWorld world;
        const int nSpec = world.AddArmedSpec(0, c.nType, {world.AddShell(0x601)});
        const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(1 + nSpec), 0, nSpec, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
        CGameObject* p = BirthObject(&msg);
        ASSERT_NE(p, nullptr);
        // A dynamic_cast also accepts classes derived from the one named, so the name check below
        // covers the mapping from type to class separately.
        const bool bRightClass = (c.nType == 0xAA01 && dynamic_cast<CArmedVehicle*>(p)) ||
                                 (c.nType == 0x100A04 && dynamic_cast<CArmedVehicleB*>(p)) ||
                                 (c.nType == 0x80A01 && dynamic_cast<CArmedShip*>(p));
        EXPECT_TRUE(bRightClass) << c.pszClass;
        EXPECT_STREQ(GetBirthClassName(GetBirthClass(c.nType)), c.pszClass);
    }
}

} // namespace
