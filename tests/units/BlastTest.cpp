// Area damage: falloff and minimum, skill, the flame-thrower and kind factors, aircraft of
// one player, the unit that fired, excluded kinds, the widened square range, statistics and
// kills.
#include "ShotsTestWorld.h"

#include "objects/Armed.h"

#include <gtest/gtest.h>

namespace {

class BlastTest : public ::testing::Test, public ShotsTestWorld {
protected:
    static BlastInfo Blast(Vec3 c, int nDamage, uint16_t wRadius, const CGameObject* pSource = nullptr, int nPlayer = 0)
    {
        BlastInfo b;
        b.nDamage = nDamage;
        b.vCentre = c;
        b.wRadius = wRadius;
        b.oiSource = pSource ? pSource->m_oi : kNoObject;
        b.nPlayer = nPlayer;
        return b;
    }
    static int Taken(const CGameObject* p) { return 1000 - int(p->GetHitPoints()); }
};

TEST_F(BlastTest, DamageByDistanceKindAndSkill)
{
    struct Case {
        uint32_t dwAttacker;   // 0: no attacker
        float fAttackerMerit;
        uint32_t dwVictim;
        float fVictimMerit;
        float fDistance;       // from the centre to the victim's sphere
        int nDamage;
        int nExpected;
        const char* what;
    } cases[] = {
        {0, 0, 0xA801, 0, 0.0f, 100, 100, "at the centre: the full damage"},
        {0, 0, 0xA801, 0, 10.0f, 200, 100, "half way out: half"},
        {0, 0, 0xA801, 0, 0.0f, 10, 30, "below 30: raised to 30"},
        {0, 0, 0xA801, 0, 19.0f, 200, 30, "at the edge: still 30"},
        {0xA801, 100000.0f, 0xA801, 0, 0.0f, 100, 220, "a veteran attacker: (100 + 120) / 100"},
        {0xA801, 100000.0f, 0xA801, 100000.0f, 0.0f, 100, 188, "against a veteran: m - 0.45 tm"},
        {0xA801, 0.0f, 0xA801, 100000.0f, 0.0f, 100, 30, "a green attacker on a veteran: negative skill, then 30"},
        {0xCA03, 0, 0xA801, 0, 0.0f, 100, 0, "the infantry flame-thrower burns, no damage"},
        // The factors round toward zero: 0.7 is a little less than 0.7 (0.6 and 0.8 a little more).
        {0xAA03, 0, 0xA801, 0, 0.0f, 100, 69, "the vehicle flame-thrower: 0.7"},
        {0, 0, 0xCA03, 0, 0.0f, 100, 48, "a flame-thrower victim: 0.6, and 0.8 as armed infantry"},
        {0, 0, 0xCA01, 0, 0.0f, 100, 80, "armed infantry: 0.8"},
        {0, 0, 0xC201, 0, 0.0f, 100, 100, "unarmed infantry: no factor"},
        {0, 0, 0x1CA01, 0, 0.0f, 100, 0, "a parachutist is never damaged"},
        {0, 0, 0x604, 0, 0.0f, 100, 0, "excluded kinds are not damaged"},
    };
    for (const Case& c : cases) {
        CGameObject* pAttacker = c.dwAttacker ? ArmedUnit(1, c.dwAttacker, 2000, 0, 2000, c.fAttackerMerit) : nullptr;
        // A veteran victim is a real armed unit; the others need no merit.
        CGameObject* pVictim = c.fVictimMerit != 0.0f ? ArmedUnit(0, c.dwVictim, 500, 0, 500, c.fVictimMerit, 2.0f, 1.0f)
                                                      : Unit(0, c.dwVictim, 500, 0, 500, 2.0f, 1.0f);  // sphere radius 3
        const float R = pVictim->fRadius;
        BlastInfo b = Blast(Vec3(500 - c.fDistance - R * (c.fDistance > 0 ? 1.0f : 0.0f), 0, 500), c.nDamage, 20,
                            pAttacker, 1);
        ApplyBlastDamage(&b);
        EXPECT_EQ(Taken(pVictim), c.nExpected) << c.what;
        if (c.dwAttacker == 0xCA03) {
            EXPECT_FLOAT_EQ(pVictim->fImpact, 0.25f) << c.what;
        }
        // Out of the way of the next case.
        pVictim->State |= STATE_DESTROYED;
        if (pAttacker)
            pAttacker->State |= STATE_DESTROYED;
    }
}

TEST_F(BlastTest, AircraftOfOnePlayerSpareEachOtherButCountTheDamage)
{
    CArmed* pPlane = ArmedUnit(0, 0x18A01 | 0x800, 2000, 0, 2000, 0.0f);
    CGameObject* pWingman = Unit(0, 0x18A02, 500, 0, 500);
    CGameObject* pEnemy = Unit(1, 0x18A02, 505, 0, 500);
    BlastInfo b = Blast(Vec3(500, 0, 500), 100, 20, pPlane, 0);
    ApplyBlastDamage(&b);
    EXPECT_EQ(Taken(pWingman), 0);
    EXPECT_GT(Taken(pEnemy), 0);
    EXPECT_GT(pPlane->friendly_dammage, 0);
    EXPECT_EQ(pPlane->enemy_dammage, Taken(pEnemy));
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_DAMAGE_DEALT], Taken(pEnemy));
    EXPECT_EQ(g_aPlayers[1].m_anPeriod[STAT_DAMAGE_RECEIVED], Taken(pEnemy));
}

TEST_F(BlastTest, TheUnitThatFiredIsSparedByItsOwnShotButNotItsFriends)
{
    // A shell bursts between a tank and the enemy it fired at, 38 apart: the tank's bounding
    // sphere (radius 22) reaches the burst as the enemy's does, and so does a friend's beside
    // it. Only the tank that fired takes nothing, and it counts nothing for itself.
    CArmed* pTank = ArmedUnit(0, 0xAA01, 500, 0, 500, 0.0f, 15.0f, 5.0f);
    CGameObject* pFriend = Unit(0, 0xAA01, 505, 0, 520, 15.0f, 5.0f);
    CGameObject* pEnemy = Unit(1, 0xAA01, 538, 0, 500, 15.0f, 5.0f);
    ASSERT_GT(pTank->fRadius, 15.0f);
    BlastInfo b = Blast(Vec3(515, 0, 500), 100, 6, pTank, 0);
    ApplyBlastDamage(&b);
    EXPECT_EQ(Taken(pTank), 0);
    EXPECT_GT(Taken(pEnemy), 0);
    EXPECT_GT(Taken(pFriend), 0);
    EXPECT_EQ(pTank->enemy_dammage, Taken(pEnemy));
    EXPECT_EQ(pTank->friendly_dammage, Taken(pFriend));
}

TEST_F(BlastTest, OnlyTheWidenedSquaresAreSearched)
{
    // Squares of 300: a blast of radius 10 at x 150 searches 20 .. 280 (square 0 only).
    CGameObject* pInside = Unit(1, 0xA801, 270, 0, 150, 150.0f, 3.0f);
    CGameObject* pOutside = Unit(1, 0xA801, 310, 0, 150, 200.0f, 3.0f);
    BlastInfo b = Blast(Vec3(150, 0, 150), 100, 10);
    ApplyBlastDamage(&b);
    EXPECT_GT(Taken(pInside), 0);
    EXPECT_EQ(Taken(pOutside), 0);
}

TEST_F(BlastTest, AKillIsReportedOnceAndCounted)
{
    CGameObject* pVictim = Unit(1, 0xA801, 500, 0, 500, 2.0f, 3.0f, 50);
    BlastInfo b = Blast(Vec3(500, 0, 500), 100, 20, nullptr, 0);
    ApplyBlastDamage(&b);
    EXPECT_TRUE(pVictim->State & STATE_DESTROYED);
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_KILLS], 1);
    EXPECT_EQ(g_aPlayers[1].m_anPeriod[STAT_LOSSES], 1);
    ApplyBlastDamage(&b);  // already destroyed: passed over
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_KILLS], 1);
}

TEST(BlastArmedTest, ArmedAttackersKeepTheirStatistics)
{
    ShotsTestWorld world;
    const int nSpec = world.AddSpec(1, 0xA801, 100);
    const ObjectBirthMessage msg = MakeBirthMessage(1100, 1, nSpec, Vec3(2000, 0, 2000), 0.0f);
    auto* pAttacker = new CArmed(&msg, &g_aUnitSpecs[1][nSpec], 0);
    world.m_Tile.Attach(pAttacker, 0);
    pAttacker->merit = 100000.0f;
    CGameObject* pVictim = world.Unit(0, 0xA201, 500, 0, 500, 2.0f, 1.0f, 1000);
    CGameObject* pDoomed = world.Unit(0, 0xA201, 500, 0, 500, 2.0f, 1.0f, 10);
    BlastInfo b;
    b.nDamage = 100;
    b.vCentre = Vec3(500, 0, 500);
    b.wRadius = 20;
    b.oiSource = pAttacker->m_oi;
    b.nPlayer = 1;
    ApplyBlastDamage(&b);
    EXPECT_EQ(pVictim->GetHitPoints(), 780u);  // the veteran's (100 + 120) / 100
    EXPECT_EQ(pAttacker->enemy_dammage, 440);
    EXPECT_EQ(pAttacker->friendly_dammage, 0);
    EXPECT_EQ(pAttacker->num_enemy_kills, 1);
    EXPECT_TRUE(pDoomed->State & STATE_DESTROYED);
}

TEST_F(BlastTest, RadiusZeroCountsAsOne)
{
    CGameObject* pVictim = Unit(1, 0xA801, 500, 0, 500, 0.0f, 0.0f);
    pVictim->fRadius = 0.0f;
    BlastInfo b = Blast(Vec3(500.5f, 0, 500), 100, 0);
    ApplyBlastDamage(&b);
    EXPECT_EQ(Taken(pVictim), 50);
}

}  // namespace
