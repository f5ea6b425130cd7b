// Merit and veterancy: the merit sum, the ranks and their limits, the ratio and the record
// of the best unit.
#include "ArmedTestWorld.h"
#include "match/GameRules.h"
#include "objects/Weapon.h"
#include "units/Projectile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kAircraft = 0x10A01;

// The current settings are copied, changed and handed back whole. The unit flags are replaced
// rather than merged, so other unit flags are cleared too. The increase is in tenths: 10 stands
// for a factor of 1.
void SetMeritRules(bool bEnabled, int nIncreaseTenths)
{
    CGameSettings settings = g_GameRules.GetSettings();
    settings.m_nUnitFlags = bEnabled ? UNITFLAG_VETERANCY : 0;
    settings.m_nUnitIncrease = nIncreaseTenths;
    g_GameRules.SetSettings(settings);
}

// The rows differ from the first in one or two figures, which isolates each term: 10 points of
// enemy damage add 5000, or 5000 / 4 = 1250 with a firepower of 4, a friendly kill takes 1000
// away, and an aircraft keeps 0.55 of the sum.
TEST(Merit, SumOfTheFigures)
{
    struct Case {
        const char* what;
        bool bEnabled;
        int32_t type;
        int firepower;
        int32_t enemyDamage;
        int32_t friendlyKills;
        float expected;
    };
    // Every unit has travelled 1000 and lived 100 s: 700 + 80 = 780 with S = 1.
    const Case cases[] = {
        {"travel and age", true, kArmedVehicle, 0, 0, 0, 780.0f},
        {"disabled", false, kArmedVehicle, 0, 10, 0, 0.0f},
        {"aircraft", true, kAircraft, 0, 0, 0, 780.0f * 0.55f},
        {"no weapons: damage undivided", true, kArmedVehicle, 0, 10, 0, 780.0f + 5000.0f},
        {"damage per firepower", true, kArmedVehicle, 4, 10, 0, 780.0f + 1250.0f},
        {"friendly kill", true, kArmedVehicle, 0, 0, 1, 780.0f - 1000.0f},
    };
    for (const Case& c : cases) {
        ArmedTestWorld world;
        SetMeritRules(c.bEnabled, 10);
        CArmed* pUnit = world.BirthArmed(0, c.type, 100.0f, 100.0f);
        ShellSpec shell;
        shell.nDamage = c.firepower;
        // A weapon is mounted only for a non-zero firepower, so the other rows cover the undivided
        // damage. The weapon points at the local shell record, which outlives the unit because the
        // unit is deleted within the same loop pass.
        if (c.firepower) {
            pUnit->m_apWeapons[0] = CreateWeapon(0x601);
            pUnit->m_apWeapons[0]->m_pShellSpec = &shell;
            pUnit->m_nWeapons = 1;
        }
        pUnit->m_fDistTravelled = 1000.0f;
        pUnit->enemy_dammage = c.enemyDamage;
        pUnit->num_friendly_kills = c.friendlyKills;
        // The clock is in milliseconds: 100000 is 100 s, which at 0.8 a second gives the 80 in the
        // expected sum.
        g_dwGameTime = 100000;
        // The products round toward zero like the whole simulation: 0.7 x 1000 is a hair
        // below 700.
        EXPECT_NEAR(CArmed::ComputeMerit(pUnit), c.expected, 0.01f) << c.what;
        ArmedTestWorld::Delete(pUnit);
    }
}

// A limit belongs to the higher rank: 9999 is rank 0 and 10000 is rank 1. The ratio is merit /
// 100000 held between 0 and 1, so it is full at 159999 while the rank is still 3. A NaN gives the
// top rank but a ratio of 0, so neither result can be derived from the other.
TEST(Merit, RanksAndRatio)
{
    struct Case {
        float merit;
        int rank;
        float ratio;
    };
    const Case cases[] = {
        {0.0f, 0, 0.0f},           {9999.0f, 0, 0.09999f},    {10000.0f, 1, 0.1f},
        {24999.0f, 1, 0.24999f},   {25000.0f, 2, 0.25f},      {159999.0f, 3, 1.0f},
        {160000.0f, 4, 1.0f},      {250000.0f, 4, 1.0f},      {-500.0f, 0, 0.0f},
        {std::nanf(""), 4, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetVeterancyRank(c.merit), c.rank) << c.merit;
        ArmedTestWorld world;
        CArmed* pUnit = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
        pUnit->merit = c.merit;
        EXPECT_FLOAT_EQ(CArmed::GetMeritRatio(pUnit), c.ratio) << c.merit;
        ArmedTestWorld::Delete(pUnit);
    }
}

// Units are offered to the record as they are deleted, so the order of the Delete calls decides
// the outcome. The second unit ties at 500 and replaces the first; the third, with 499, comes last
// and changes nothing. The distance of 42 shows that the other figures come from the winner as
// well.
TEST(Merit, BestUnitRecordTakesTheLaterOfEqualUnits)
{
    ArmedTestWorld world;
    g_aUnitSpecs[0][0].pszName = nullptr;
    CArmed* pFirst = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    CArmed* pSecond = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    CArmed* pWeaker = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    g_aUnitSpecs[0][0].pszName = "Lancer";
    g_aUnitSpecs[0][1].pszName = "Warden";
    g_aUnitSpecs[0][2].pszName = "Pike";
    pFirst->merit = pSecond->merit = 500.0f;
    pSecond->m_fDistTravelled = 42.0f;
    pWeaker->merit = 499.0f;
    ArmedTestWorld::Delete(pFirst);
    ArmedTestWorld::Delete(pSecond);
    ArmedTestWorld::Delete(pWeaker);
    EXPECT_STREQ(g_BestUnit.szName, "Warden");
    EXPECT_EQ(g_BestUnit.fMerit, 500.0f);
    EXPECT_EQ(g_BestUnit.fDistance, 42.0f);

    // Units of other players and units without a unit record name are not offered.
    CArmed* pForeign = world.BirthArmed(1, kArmedVehicle, 100.0f, 100.0f);
    // Far above the 500 on record, so only the owner, player 1, keeps this unit out.
    pForeign->merit = 9000.0f;
    ArmedTestWorld::Delete(pForeign);
    EXPECT_STREQ(g_BestUnit.szName, "Warden");
    g_BestUnit.Reset();
    EXPECT_STREQ(g_BestUnit.szName, "Unknown");
}

}  // namespace
