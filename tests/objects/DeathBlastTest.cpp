// What a destroyed object leaves behind in its death step: the blast of a moving unit's
// load or of a turret's rounds decides whether crew survive; a unit that went aboard a
// transport leaves nothing; armed survivors share the record of the armed object they left.
#include "ArmedTestWorld.h"

#include "match/Player.h"
#include "objects/Moveable.h"
#include "units/Infantry.h"
#include "units/Projectile.h"

#include <gtest/gtest.h>

namespace {

class DeathWorld : public ArmedTestWorld {
public:
    // The kinds go into one player's table, so a test builds the world for the same player whose
    // object is to die.
    explicit DeathWorld(int nPlayer)
    {
        // The survivors' kinds, born as infantry.
        AddSpec(nPlayer, 0xCA01, 50);
        AddSpec(nPlayer, 0xCA03, 50);
        AddSpec(nPlayer, 0xCA04, 50);
    }

    // A moving unit of its own class holding the fuel of its record.
    CMoveable* BirthMover(int nPlayer, int32_t nType, int32_t nFuel)
    {
        const int nSpec = AddSpec(nPlayer, nType, 100);
        g_aUnitSpecs[nPlayer][nSpec].nFuelCapacity = nFuel;
        // The id is fixed, so a world can hold one such unit per player.
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 900);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(1500.0f, 0.0f, 1500.0f), 0.0f);
        auto* p = new CMoveable(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    // Destroys the object and runs its death step; the objects born meanwhile.
    static int DieAndCountBirths(CGameObject* pObject)
    {
        const int nBefore = g_nObjects;
        pObject->Destroy();
        EXPECT_EQ(pObject->UpdateSlice(1), 0);
        // The dead object has left the count by now, and the 1 makes up for it. With one object
        // before and one survivor after, 1 - 1 + 1 gives 1; with no survivor, 0 - 1 + 1 gives 0.
        return g_nObjects - nBefore + 1;
    }
};

TEST(DeathBlast, AMovingUnitLeavesCrewOnlyWhenItsLoadBlowsUp)
{
    struct Case {
        const char* what;
        int32_t nFuel;
        float fFuelUsed;
        int32_t bEnteredTransport;
        int nSurvivors;
    };
    // What counts is the capacity less the fuel used: 20 - 19 leaves 1 and still blows up, 20 - 20
    // leaves nothing. The last row has a full tank, so only the transport flag can hold the
    // survivor back.
    const Case cases[] = {
        {"fuel in its tank blows up", 20, 0.0f, 0, 1},
        {"some fuel left is enough", 20, 19.0f, 0, 1},
        {"an empty tank does not", 20, 20.0f, 0, 0},
        {"a kind without a tank does not", 0, 0.0f, 0, 0},
        {"a unit that went aboard is no death", 20, 0.0f, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so that the survivors of one are not counted in the next and
        // the fixed id is free again.
        DeathWorld world(2);
        CMoveable* pTruck = world.BirthMover(2, 0x201, c.nFuel);
        pTruck->fRadiusXZ = 4.0f;
        pTruck->m_fFuelGuzzled = c.fFuelUsed;
        pTruck->m_bEnteredTransport = c.bEnteredTransport;
        EXPECT_EQ(DeathWorld::DieAndCountBirths(pTruck), c.nSurvivors);
        // The survivors must be people, and the truck itself must be gone from the player's list.
        // Where nobody survives, the loop has nothing to look at.
        for (CGameObject* p = GetPlayerFirstObject(2); p; p = GetNextPlayerObject(p))
            EXPECT_TRUE(HasType(p->Type, TYPE_PERSON));
    }
}

TEST(DeathBlast, ATurretBlowsUpWithTheRoundsOfItsShells)
{
    // Static, so that the pointers handed to the cases and the weapons stay good for the whole
    // test.
    static const ShellSpec s_Shell = [] {
        ShellSpec s;
        s.nDamage = 30;
        return s;
    }();
    struct Case {
        const char* what;
        uint16_t nRounds;
        const ShellSpec* pShell;
        int nSurvivors;
    };
    const Case cases[] = {
        {"rounds of a shell that deals damage", 5, &s_Shell, 1},
        {"no rounds left", 0, &s_Shell, 0},
        {"a weapon without a shell", 5, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeathWorld world(1);
        CArmed* pTurret = world.BirthArmed(1, 0x8801, 1500.0f, 1500.0f);
        ASSERT_EQ(pTurret->Type, 0x8801u);
        pTurret->fRadius = 5.0f;
        ArmedTestWorld::AddWeapon(pTurret, c.nRounds, 10, c.pShell);
        // Rounds times damage: 5 x 30 gives 150, and no rounds or no shell gives 0. It is asked
        // before the death step, while the turret still exists.
        EXPECT_FLOAT_EQ(pTurret->GetWeaponsBlast(), c.pShell ? 30.0f * float(c.nRounds) : 0.0f);
        EXPECT_EQ(DeathWorld::DieAndCountBirths(pTurret), c.nSurvivors);
    }
}

TEST(DeathBlast, ArmedSurvivorsShareTheRecordOfWhatTheyLeft)
{
    DeathWorld world(3);
    // An armed structure without workers leaves two of its crew.
    CArmed* pPost = world.BirthArmed(3, 0x901, 1500.0f, 1500.0f);
    pPost->friendly_dammage = 51;
    pPost->num_friendly_kills = 3;
    pPost->enemy_dammage = 1001;
    pPost->num_enemy_kills = 5;
    pPost->m_num_shots_fired = 11;
    pPost->m_time_created = 77;
    // Later than the post's own creation time of 77, so a crew member that shows 77 must have
    // taken it from the post and not from its birth.
    g_dwGameTime = 5000;
    const int nBefore = g_nObjects;
    // Called directly, without destroying the post. The post therefore stays in the count and in
    // the player's list, which is why no 1 is added below and the loop passes over it.
    SpawnSurvivors(pPost);
    ASSERT_EQ(g_nObjects - nBefore, 2);
    int nChecked = 0;
    for (CGameObject* p = GetPlayerFirstObject(3); p; p = GetNextPlayerObject(p)) {
        if (p == pPost) continue;
        const CArmed* pCrew = AsArmed(p);
        ASSERT_NE(pCrew, nullptr);
        EXPECT_EQ(pCrew->friendly_dammage, 15);   // 51 x 0.3
        EXPECT_EQ(pCrew->num_friendly_kills, 3);
        EXPECT_EQ(pCrew->enemy_dammage, 150);     // 1001 x 0.3 / 2
        // Enemy figures and shots are halved and cut to whole numbers: 5 kills become 2, 11 shots
        // become 5. Friendly kills are handed on in full, 3 to each.
        EXPECT_EQ(pCrew->num_enemy_kills, 2);
        EXPECT_EQ(pCrew->m_num_shots_fired, 5);
        EXPECT_EQ(pCrew->m_time_created, 77u);
        ++nChecked;
    }
    // Without this the test would also pass if the loop had met no crew at all.
    EXPECT_EQ(nChecked, 2);
}

TEST(DeathBlast, AnUnarmedObjectLeavesItsSurvivorsTheirOwnRecord)
{
    DeathWorld world(3);
    CGameObject* pHut = world.Birth(3, world.AddSpec(3, 0x101, 100), 1500.0f, 1500.0f);
    g_dwGameTime = 5000;
    SpawnSurvivors(pHut);
    int nChecked = 0;
    for (CGameObject* p = GetPlayerFirstObject(3); p; p = GetNextPlayerObject(p)) {
        const CArmed* pCrew = AsArmed(p);
        // The hut is still in the list, but it is not armed and drops out here.
        if (!pCrew) continue;
        EXPECT_EQ(pCrew->enemy_dammage, 0);
        // The birth time, since the hut has no record to hand on.
        EXPECT_EQ(pCrew->m_time_created, 5000u);
        ++nChecked;
    }
    EXPECT_EQ(nChecked, 2);
}

} // namespace
