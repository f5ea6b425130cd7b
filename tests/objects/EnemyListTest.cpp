// The enemy list: visibility, preferences, the ranking of at most three entries, allies and
// mines, moves ordered by the player, forgetting, the refresh and the choice of the enemy.
#include "../support/InterfaceStandIn.h"
#include "ArmedTestWorld.h"
#include "match/GameRand.h"
#include "movement/GridCell.h"
#include "movement/ObjectGrid.h"
#include "objects/Detector.h"
#include "units/LandMine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// In the preference table below this type ranks 3 against 0 for kArmedVehicle, so a truck sorts
// behind a tank even when it stands nearer.
constexpr int32_t kTruck = 0x202;
constexpr int32_t kLandMine = 0x2000201;

// A unit of player 0 at (100, 100) with a range of 1000 that would follow anything near.
CArmed* Hunter(ArmedTestWorld& world)
{
    CArmed* pUnit = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    // Set after birth so that each test knows the limit: in the closed front cases 500 lies within
    // it and 1500 beyond it.
    pUnit->m_usMaxRange = 1000;
    return pUnit;
}

// Gives the ids in rank order, best first. Slots from NumEnemies on are not part of the list and
// are left out.
std::vector<uint16_t> Listed(const CArmed* pUnit)
{
    std::vector<uint16_t> ids;
    for (int i = 0; i < pUnit->NumEnemies; ++i)
        ids.push_back(pUnit->m_aEnemies[i].oi);
    return ids;
}

// With a range of 300, the table pins three limits, each exclusive. Below 100 the target is
// visible even behind a wall, below 500 it is visible given a clear line, and below 300 it is in
// range whether seen or not. So 100.0 behind the wall gives 2, and 300.0 in the open gives 1.
TEST(EnemyList, VisibilityByDistanceAndLineOfSight)
{
    struct Case {
        float d;
        bool bClearLine;
        uint32_t f;  // visible 1, in range 2
    };
    const Case cases[] = {
        {99.9f, false, 3}, {100.0f, false, 2}, {100.0f, true, 3},   {299.9f, true, 3},
        {300.0f, true, 1}, {499.9f, true, 1},  {500.0f, true, 0},   {499.9f, false, 0},
    };
    for (const Case& c : cases) {
        ArmedTestWorld world;
        world.BuildGrid();
        if (!c.bClearLine)
            world.RaiseWall(270.0f, 449.0f);
        CArmed* pUnit = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
        pUnit->m_usMaxRange = 300;
        CGameObject* pTarget = world.BirthTarget(1, kArmedVehicle, 600.0f, 600.0f);
        // The measured distance comes from this record, not from the positions, which lie about
        // 707 apart in each case. That lets distance and line of sight vary independently.
        TargetInfo t = ArmedTestWorld::At(c.d);
        // Both flags start set, so a case expecting 0 passes only if the call clears them rather
        // than merely leaving them unset.
        t.f = TARGET_VISIBLE | TARGET_IN_RANGE;
        pUnit->UpdateVisibility(pTarget->m_oi, &t);
        EXPECT_EQ(t.f, TARGET_LOOKED_AT | c.f) << c.d << " clear " << c.bClearLine;
        ArmedTestWorld::Delete(pUnit);
    }
}

// A lower number is a better target. The type that gets 16 matches none of the unit's preferences,
// and AddEnemy then refuses it even though it is an enemy in plain reach.
TEST(EnemyList, PreferencesAndUnlistedKinds)
{
    struct Case {
        int32_t type;
        int pref;
        bool bListed;
    };
    const Case cases[] = {
        {kArmedVehicle, 0, true}, {0x801, 1, true}, {0x101, 2, true}, {kTruck, 3, true}, {0x001, 16, false},
    };
    for (const Case& c : cases) {
        ArmedTestWorld world;
        CArmed* pUnit = Hunter(world);
        CGameObject* pTarget = world.BirthTarget(1, c.type, 200.0f, 200.0f);
        EXPECT_EQ(pUnit->GetPreference(pTarget->m_oi), c.pref) << std::hex << c.type;
        const TargetInfo t = ArmedTestWorld::At(100.0f);
        pUnit->AddEnemy(pTarget->m_oi, 1, &t);
        EXPECT_EQ(pUnit->FindEnemy(pTarget->m_oi) >= 0, c.bListed) << std::hex << c.type;
        ArmedTestWorld::Delete(pUnit);
    }
}

// When each mask holds a value but none fits the target, the answer is 15, the last rank, not the
// 16 that marks an unlisted kind in the test above.
TEST(EnemyList, AllSixteenMasksSetWithoutMatchRankFifteen)
{
    ArmedTestWorld world;
    CArmed* pUnit = Hunter(world);
    for (uint32_t& m : pUnit->m_aTargetPrefs)
        m = 0x40000000;
    CGameObject* pTarget = world.BirthTarget(1, kArmedVehicle, 200.0f, 200.0f);
    EXPECT_EQ(pUnit->GetPreference(pTarget->m_oi), 15);
    ArmedTestWorld::Delete(pUnit);
}

// The list holds three entries, so a fourth either pushes out the last or is dropped. The starting
// order is 10, 20, 30: a candidate at 25 lands at index 2 and the one at 30 goes. An exact tie
// with the third also takes its place, and a why of 3 comes before distance, so 99 beats 10.
TEST(EnemyList, AFourthCandidateReplacesTheThirdOnlyWhenItRanksBefore)
{
    struct Case {
        const char* what;
        int why;
        float xz;
        int newIndex;  // where the candidate ends up, -1 not listed
    };
    const Case cases[] = {
        {"farther", 1, 40.0f, -1},
        {"between", 1, 25.0f, 2},
        {"nearest", 1, 5.0f, 0},
        {"tie with the third", 1, 30.0f, 2},
        {"ordered beats nearer", 3, 99.0f, 0},
    };
    for (const Case& c : cases) {
        ArmedTestWorld world;
        CArmed* pUnit = Hunter(world);
        // Added out of order on purpose: 20 goes in first, 30 goes behind it, and 10 goes in front
        // of both, hence the expected ids 2, 0, 1.
        const float distances[3] = {20.0f, 30.0f, 10.0f};
        std::vector<uint16_t> ids;
        for (float d : distances) {
            CGameObject* p = world.BirthTarget(1, kArmedVehicle, 200.0f, 200.0f);
            const TargetInfo t = ArmedTestWorld::At(d);
            pUnit->AddEnemy(p->m_oi, 1, &t);
            ids.push_back(p->m_oi);
        }
        ASSERT_EQ(Listed(pUnit), (std::vector<uint16_t>{ids[2], ids[0], ids[1]})) << c.what;
        CGameObject* pNew = world.BirthTarget(1, kArmedVehicle, 200.0f, 200.0f);
        const TargetInfo t = ArmedTestWorld::At(c.xz);
        pUnit->AddEnemy(pNew->m_oi, c.why, &t);
        // Holds for each case, since the newcomer is either dropped or takes a slot from the entry
        // that ranked last.
        EXPECT_EQ(pUnit->NumEnemies, 3) << c.what;
        EXPECT_EQ(pUnit->FindEnemy(pNew->m_oi), c.newIndex) << c.what;
        ArmedTestWorld::Delete(pUnit);
    }
}

TEST(EnemyList, EqualKeysKeepTheirOrder)
{
    ArmedTestWorld world;
    CArmed* pUnit = Hunter(world);
    std::vector<uint16_t> ids;
    // Stops at three because the list is then full; one more at the same distance would replace
    // the third, as the tie case above shows.
    for (int i = 0; i < 3; ++i) {
        CGameObject* p = world.BirthTarget(1, kArmedVehicle, 200.0f, 200.0f);
        const TargetInfo t = ArmedTestWorld::At(50.0f);
        pUnit->AddEnemy(p->m_oi, 1, &t);
        ids.push_back(p->m_oi);
    }
    // Each later one ties with the last and takes nothing from the ones before it.
    EXPECT_EQ(Listed(pUnit), ids);
    ArmedTestWorld::Delete(pUnit);
}

// The why values here are 1 for seen, 2 for reported and 3 for ordered. Allies and mines get in
// with 3 alone, and an ordered mine is listed even when the owner has not detected it.
TEST(EnemyList, AlliesAndMinesOnlyWhenOrdered)
{
    struct Case {
        const char* what;
        int player;
        int32_t type;
        bool bMineVisible;
        int why;
        bool bListed;
    };
    const Case cases[] = {
        {"ally seen", 0, kArmedVehicle, true, 1, false},
        {"ally ordered", 0, kArmedVehicle, true, 3, true},
        {"visible mine seen", 1, kLandMine, true, 1, false},
        {"visible mine reported", 1, kLandMine, true, 2, false},
        {"mine ordered", 1, kLandMine, false, 3, true},
        {"enemy seen", 1, kArmedVehicle, true, 1, true},
    };
    for (const Case& c : cases) {
        ArmedTestWorld world;
        CArmed* pUnit = Hunter(world);
        CGameObject* pTarget = nullptr;
        if (c.type == kLandMine) {
            // A real mine, detected by the hunter's owner when it should be visible.
            const int nSpec = world.AddSpec(c.player, c.type, 100);
            // Ids are dealt in blocks of kObjectIdsPerPlayer, so the mine's id has to start from
            // its owner's block.
            const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(c.player * kObjectIdsPerPlayer + 900), c.player,
                                                            nSpec, Vec3(200.0f, 0.0f, 200.0f), 0.0f);
            auto* pMine = new CLandMine(&msg, &g_aUnitSpecs[c.player][nSpec]);
            world.m_Tile.Attach(pMine, 0);
            // A non-zero time stands for an update already run; a newly born object is not yet
            // meant to be seen.
            pMine->Time_Last_AI = 1;
            // The first argument is the player who detects, here 0, the hunter's owner.
            pMine->SetDetected(0, c.bMineVisible);
            pTarget = pMine;
        } else {
            pTarget = world.BirthTarget(c.player, c.type, 200.0f, 200.0f);
        }
        const TargetInfo t = ArmedTestWorld::At(50.0f);
        pUnit->AddEnemy(pTarget->m_oi, c.why, &t);
        EXPECT_EQ(pUnit->FindEnemy(pTarget->m_oi) >= 0, c.bListed) << c.what;
        ArmedTestWorld::Delete(pUnit);
    }
}

// Being seen or reported is not enough for this type: the hunter's own player must have pinged it.
TEST(EnemyList, AHiddenShipIsAnEnemyOnlyOncePinged)
{
    struct Case {
        const char* what;
        int32_t bPinged;   // by the hunter's owner
        int why;
        bool bListed;
    };
    const Case cases[] = {
        {"unpinged, seen", 0, 1, false},
        {"pinged, seen", 1, 1, true},
        {"pinged by another player only", 0, 2, false},
    };
    for (const Case& c : cases) {
        ArmedTestWorld world;
        CArmed* pUnit = Hunter(world);
        const int nSpec = world.AddSpec(1, TYPE_HIDDEN, 100);
        const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(kObjectIdsPerPlayer + 900), 1, nSpec,
                                                        Vec3(200.0f, 0.0f, 200.0f), 0.0f);
        auto* pShip = new CArmedDetector(&msg, &g_aUnitSpecs[1][nSpec]);
        world.m_Tile.Attach(pShip, 0);
        pShip->Time_Last_AI = 1;
        pShip->m_abPinged[0] = c.bPinged;
        // Player 2's ping is set in each case, so the unpinged rows also prove that a ping by
        // someone else does not count for player 0.
        pShip->m_abPinged[2] = 1;
        const TargetInfo t = ArmedTestWorld::At(50.0f);
        pUnit->AddEnemy(pShip->m_oi, c.why, &t);
        EXPECT_EQ(pUnit->FindEnemy(pShip->m_oi) >= 0, c.bListed) << c.what;
        ArmedTestWorld::Delete(pUnit);
    }
}

TEST(EnemyList, AClosedFrontDropsEnemiesAhead)
{
    struct Case {
        const char* what;
        float xz;
        float a;
        uint32_t cellFlags;
        bool bListed;
    };
    const Case cases[] = {
        {"out of range ahead, closed", 1500.0f, 0.0f, 0x0, false},
        {"out of range ahead, open", 1500.0f, 0.0f, 0x1, true},
        {"out of range aside, closed", 1500.0f, 0.6f, 0x0, true},
        {"within range ahead, closed: no pursuit", 500.0f, -0.5f, 0x0, false},
        {"within range aside, closed", 500.0f, 0.53f, 0x0, true},
    };
    for (const Case& c : cases) {
        ArmedTestWorld world;
        world.BuildGrid();
        world.PaintGrid(c.cellFlags);
        CArmed* pUnit = Hunter(world);
        CGameObject* pTarget = world.BirthTarget(1, kArmedVehicle, 200.0f, 200.0f);
        TargetInfo t = ArmedTestWorld::At(c.xz);
        // Distance and angle are both given by hand; the target's real place at (200, 200) plays
        // no part in what the row means.
        t.A = c.a;
        pUnit->AddEnemy(pTarget->m_oi, 1, &t);
        EXPECT_EQ(pUnit->FindEnemy(pTarget->m_oi) >= 0, c.bListed) << c.what;
        ArmedTestWorld::Delete(pUnit);
    }
}

// Adding a listed target again makes no second entry. The measurement is replaced, 50 becoming 77,
// but the weaker reason 1 does not overwrite the order 3, so a mere sighting cannot downgrade an
// ordered target.
TEST(EnemyList, SourceRecordRefreshesAListedEntry)
{
    ArmedTestWorld world;
    CArmed* pUnit = Hunter(world);
    CGameObject* pTarget = world.BirthTarget(1, kArmedVehicle, 200.0f, 200.0f);
    const TargetInfo near = ArmedTestWorld::At(50.0f);
    pUnit->AddEnemy(pTarget->m_oi, 3, &near);
    const TargetInfo far = ArmedTestWorld::At(77.0f);
    pUnit->AddEnemy(pTarget->m_oi, 1, &far);
    ASSERT_EQ(pUnit->NumEnemies, 1);
    EXPECT_EQ(pUnit->m_aEnemies[0].why, 3);
    EXPECT_EQ(pUnit->m_aEnemies[0].ti.XZ, 77.0f);
    ArmedTestWorld::Delete(pUnit);
}

TEST(EnemyList, MoveOrderedByThePlayer)
{
    ArmedTestWorld world;
    CArmed* pUnit = Hunter(world);
    ASSERT_TRUE(pUnit->HasNavigator());
    // A value of 1 marks a move ordered by the player. While it holds, a sighted enemy is turned
    // away and the value stays as it is.
    pUnit->m_Navigator.m_whyMoving = 1;
    CGameObject* pSeen = world.BirthTarget(1, kArmedVehicle, 200.0f, 200.0f);
    CGameObject* pOrdered = world.BirthTarget(1, kArmedVehicle, 300.0f, 300.0f);
    const TargetInfo t = ArmedTestWorld::At(50.0f);
    pUnit->AddEnemy(pSeen->m_oi, 1, &t);
    EXPECT_EQ(pUnit->FindEnemy(pSeen->m_oi), -1);
    EXPECT_EQ(pUnit->m_Navigator.m_whyMoving, 1);

    // An ordered target is listed, but the move goes on: nothing is picked while it runs.
    pUnit->AddEnemy(pOrdered->m_oi, 3, &t);
    EXPECT_EQ(pUnit->FindEnemy(pOrdered->m_oi), 0);
    EXPECT_EQ(pUnit->m_Navigator.m_whyMoving, 2);
    // Listing the ordered target has just turned this to 2, so it is put back to 1 to ask for a
    // candidate during a player's move.
    pUnit->m_Navigator.m_whyMoving = 1;
    // Both outputs start at values other than the expected ones, so the checks fail if the call
    // returns without writing them.
    uint16_t oi = 0;
    int32_t w = 9;
    pUnit->PickEnemyCandidate(&oi, &w);
    EXPECT_EQ(oi, kNoObject);
    EXPECT_EQ(w, 0);
    ArmedTestWorld::Delete(pUnit);
}

TEST(EnemyList, ForgettingAndRemoval)
{
    ArmedTestWorld world;
    CArmed* pUnit = Hunter(world);
    CGameObject* pA = world.BirthTarget(1, kArmedVehicle, 200.0f, 200.0f);
    // Same measured distance as the tank but a worse preference, so it is sure to come second.
    CGameObject* pB = world.BirthTarget(1, kTruck, 210.0f, 200.0f);
    const TargetInfo t = ArmedTestWorld::At(50.0f);
    pUnit->AddEnemy(pA->m_oi, 1, &t);
    pUnit->AddEnemy(pB->m_oi, 1, &t);
    ASSERT_EQ(Listed(pUnit), (std::vector<uint16_t>{pA->m_oi, pB->m_oi}));

    // Removing the first entry must close the gap: the truck moves up to slot 0 instead of leaving
    // a hole in front.
    pUnit->OnObjectRemoved(pA);
    EXPECT_EQ(Listed(pUnit), std::vector<uint16_t>{pB->m_oi});
    EXPECT_EQ(pUnit->m_aEnemies[0].oi, pB->m_oi);
    pUnit->ForgetEnemy(pB->m_oi, 0);
    EXPECT_EQ(pUnit->NumEnemies, 0);
    // The emptied list is cleared whole when the unit learns it has no enemies.
    EXPECT_EQ(pUnit->m_aEnemies[0].oi, kNoObject);
    ArmedTestWorld::Delete(pUnit);
}

TEST(EnemyList, RefreshLooksAroundAndAttacksTheBest)
{
    ArmedTestWorld world;
    g_dwGameTime = 5000;
    CArmed* pUnit = Hunter(world);
    // The nearest object of all, 20 away, but of the hunter's own player, so the refresh must pass
    // it over.
    CGameObject* pMine = world.BirthTarget(0, kArmedVehicle, 120.0f, 100.0f);
    // At 40 the truck is nearer than the tank at about 63, yet the tank is expected first:
    // preference comes before distance.
    CGameObject* pTruck = world.BirthTarget(1, kTruck, 140.0f, 100.0f);
    CGameObject* pTank = world.BirthTarget(1, kArmedVehicle, 160.0f, 120.0f);
    CGameObject* pFar = world.BirthTarget(1, kArmedVehicle, 2900.0f, 2900.0f);

    // The generator is seeded, read once, then seeded again, so that RefreshEnemies draws the very
    // number held in r. This relies on the delay being the first draw the refresh makes.
    SeedGameRand(1234);
    const int r = GameRand();
    SeedGameRand(1234);
    pUnit->RefreshEnemies();
    // The next look around comes 2000 after now, shifted by -500, 0 or 500: at time 5000 that is
    // 6500, 7000 or 7500 for a remainder of 0, 1 or 2.
    EXPECT_EQ(pUnit->reacttime, uint32_t(5000 + 2000 + 500 * ((r % 3) - 1)));
    EXPECT_EQ(Listed(pUnit), (std::vector<uint16_t>{pTank->m_oi, pTruck->m_oi}));
    EXPECT_EQ(pUnit->FindEnemy(pMine->m_oi), -1);
    EXPECT_EQ(pUnit->FindEnemy(pFar->m_oi), -1);
    // Bit 0 belongs to player 0, the hunter's owner: looking around also records who has seen the
    // target.
    EXPECT_NE(pTank->m_dwSeenBy & 1u, 0u);
    EXPECT_EQ(pUnit->m_nAttackState, 4);
    EXPECT_EQ(pUnit->foc, pTank->m_oi);
    EXPECT_EQ(pUnit->why, 1);

    // Before the next look around, only the list is measured again.
    const uint32_t dwNext = pUnit->reacttime;
    // One tick before the due time, so an unchanged reacttime shows that no new delay was drawn.
    g_dwGameTime = dwNext - 1;
    pUnit->RefreshEnemies();
    EXPECT_EQ(pUnit->reacttime, dwNext);
    ArmedTestWorld::Delete(pUnit);
}

// The hook is a plain function with no object of its own, so it leaves the last event and unit id
// in these globals for the test to read.
int g_nRadioEvent = 0;
uint16_t g_oiRadio = 0;
void RadioHook(int nEvent, uint16_t oi)
{
    g_nRadioEvent = nEvent;
    g_oiRadio = oi;
}

// Move type 2 is the direct move and 0 the normal one. Only a direct move with an enemy near is
// broken off: event 5 is sent with the unit's own id and the move type falls back to 0.
TEST(EnemyList, ScanOnADirectMoveBreaksOffWhenSomethingIsSighted)
{
    struct Case {
        const char* what;
        float enemyX;  // the enemy's x; 2900 is far outside the nine squares
        int32_t moveType;
        bool bBreaksOff;
    };
    const Case cases[] = {
        {"enemy near, direct move", 150.0f, 2, true},
        {"nothing near, direct move", 2900.0f, 2, false},
        {"enemy near, normal move", 150.0f, 0, false},
    };
    for (const Case& c : cases) {
        ArmedTestWorld world;
        // Named so that it lives to the end of the iteration; an unnamed temporary would be gone
        // before the scan runs.
        const InterfaceStandIn radio(RadioHook);
        g_nRadioEvent = 0;
        g_dwGameTime = 3000;
        CArmed* pUnit = Hunter(world);
        CGameObject* pEnemy = world.BirthTarget(1, kArmedVehicle, c.enemyX, 100.0f);
        pUnit->m_Navigator.m_mt = c.moveType;
        pUnit->ScanAround(pUnit->m_wSquare);
        // The clock stands at 3000, so the next scan has to be at least 1500 away.
        EXPECT_GE(pUnit->reacttime, 4500u) << c.what;
        EXPECT_EQ(pUnit->FindEnemy(pEnemy->m_oi), -1) << c.what;  // a scan lists nothing
        EXPECT_EQ(g_nRadioEvent, c.bBreaksOff ? 5 : 0) << c.what;
        if (c.bBreaksOff) {
            EXPECT_EQ(g_oiRadio, pUnit->m_oi) << c.what;
            EXPECT_EQ(pUnit->m_Navigator.m_mt, 0) << c.what;
        } else {
            EXPECT_EQ(pUnit->m_Navigator.m_mt, c.moveType) << c.what;
        }
        // The flag is global, so it must be down again after the scan or one unit's sighting would
        // carry over to the next.
        EXPECT_FALSE(g_bEnemySighted) << c.what;

        // Until the next scan is due nothing happens.
        g_nRadioEvent = 0;
        // Set again because the first scan may have reset it to 0; otherwise the silence could
        // come from the move type instead of the scan not being due.
        pUnit->m_Navigator.m_mt = 2;
        pUnit->ScanAround(pUnit->m_wSquare);
        EXPECT_EQ(g_nRadioEvent, 0) << c.what;
        ArmedTestWorld::Delete(pUnit);
    }
}

// The carrier hands its enemy on to the turret, turning the angle from its own frame into the
// turret's.
TEST(EnemyList, ChildrenGetTheAngleInTheirOwnFrame)
{
    ArmedTestWorld world;
    CArmed* pCarrier = Hunter(world);
    CArmed* pTurret = ArmedTestWorld::AttachTurret(pCarrier, 7);
    pTurret->m_usMaxRange = 1000;
    // The two headings are picked to force a wrap: 3.0 plus the target's 0.5 passes pi.
    pCarrier->eWorldRot.y = 3.0f;
    pTurret->eWorldRot.y = -3.0f;
    CGameObject* pTarget = world.BirthTarget(1, kArmedVehicle, 200.0f, 200.0f);
    TargetInfo t = ArmedTestWorld::At(50.0f);
    t.A = 0.5f;
    pCarrier->AddEnemy(pTarget->m_oi, 3, &t);
    // Only the carrier was told of the enemy, so the entry in the turret's own list proves it was
    // passed down.
    ASSERT_EQ(pTurret->FindEnemy(pTarget->m_oi), 0);
    // a = 3.5 wraps to 3.5 - 2 pi; A' = -3 - a wraps back into (-pi, pi].
    const float a = 3.5f - 6.2831855f;
    // In numbers, a is about -2.783, and -3 + 2.783 gives about -0.217, which already lies inside
    // the allowed span.
    const float expected = -3.0f - a;
    EXPECT_FLOAT_EQ(pTurret->m_aEnemies[0].ti.A, expected);
    ArmedTestWorld::Delete(pCarrier);
}

}  // namespace
