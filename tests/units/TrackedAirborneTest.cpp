// The terrain camera's airborne test of its tracked units: only an aircraft from take-off on
// counts, entries are looked at in list order and vanished ones are skipped.
#include "AircraftTestWorld.h"

#include "setup/TrackedAirborne.h"
#include "units/Paratrooper.h"

#include <gtest/gtest.h>

#include <list>

namespace {

class TrackedAirborneTest : public ::testing::Test, public AircraftTestWorld {};

TEST_F(TrackedAirborneTest, OnlyAnAircraftFromTakeOffOnCounts)
{
    CAircraft* pPlane = Aircraft();
    const int nPlane = pPlane->m_oi;
    EXPECT_FALSE(IsAnyTrackedUnitAirborne({}));
    EXPECT_FALSE(IsAnyTrackedUnitAirborne({nPlane}));   // landed: 0x10001
    const struct {
        uint32_t dwState;
        bool bAirborne;
    } aStates[] = {{PLANE_ON_GROUND, false}, {0x20001, true}, {0x20002, true}, {0x20003, true}, {0x20004, true}};
    for (const auto& c : aStates) {
        pPlane->m_PlaneState = c.dwState;
        EXPECT_EQ(IsAnyTrackedUnitAirborne({nPlane}), c.bAirborne) << std::hex << c.dwState;
    }
}

TEST_F(TrackedAirborneTest, SkippedEntriesDoNotEndTheWalk)
{
    CAircraft* pLanded = Aircraft();
    CAircraft* pFlying = Aircraft();
    pFlying->m_PlaneState = 0x20002;
    const int nGround = BirthUnit(0, AddSpec(0, 0xAA01, 100), 500.0f, 500.0f)->m_oi;
    const int nInfantry = BirthUnit(0, AddSpec(0, 0xCA01, 100), 520.0f, 500.0f)->m_oi;
    // A landed aircraft, a vanished index, 0xFFFF (with high bits the camera may keep), a
    // tank and a foot soldier in front of the aircraft in flight.
    const std::list<int> units = {int(pLanded->m_oi), 4000, 0xFFFF, 0x7FFFF, nGround, nInfantry, int(pFlying->m_oi)};
    EXPECT_TRUE(IsAnyTrackedUnitAirborne(units));
    pFlying->m_PlaneState = PLANE_ON_GROUND;
    EXPECT_FALSE(IsAnyTrackedUnitAirborne(units));
    EXPECT_EQ(units.size(), 7u);   // nothing is removed
}

TEST_F(TrackedAirborneTest, AFallingParachutistHasNoFlightState)
{
    const int nSpec = AddSpec(0, 0x1CA01, 100);
    CParatrooper* pTrooper = BirthUnit<CParatrooper>(0, nSpec, 600.0f, 600.0f);
    ASSERT_NE(pTrooper, nullptr);
    ASSERT_EQ(pTrooper->Type & 0x10200u, 0x10200u);
    EXPECT_FALSE(IsAnyTrackedUnitAirborne({int(pTrooper->m_oi)}));
}

} // namespace
