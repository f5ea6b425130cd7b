// The land mine: the fall, the trigger test, the explosion, who sees it and its record.
#include "../support/EffectRecorder.h"
#include "LandMineTestWorld.h"

#include "effects/EffectEmitter.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"

#include <gtest/gtest.h>

namespace {

// Steps single mines by hand through falling, armed and gone, and checks what they do to units and
// records on the way. A test births a mine through the world's Mine, either already armed or still
// to be dropped, sets the game clock and runs one slice; the slice lands the mine or lets it
// explode. The clock and the ground height are shared globals, so a test sets the ground before it
// drops a mine and the time before it steps one.
class LandMineTest : public ::testing::Test, public LandMineTestWorld {
protected:
    // Full slice updates at each of the game times.
    static int StepAt(CLandMine* p, uint32_t dwTime)
    {
        g_dwGameTime = dwTime;
        // The result is 1 while the mine lives on and 0 in the slice that removes it; after a 0
        // the tests use the id and leave the pointer alone.
        return p->UpdateSlice(1);
    }
};

TEST_F(LandMineTest, DroppedFromTwelveAboveLandsAfterTwoSecondsAndOnlyThenCanFire)
{
    s_fGround = 5.0f;
    g_dwGameTime = 1000;
    CLandMine* pMine = Mine(0, 600.0f, 600.0f, false);
    // The id is kept now because the last check comes after the mine has been removed, when only
    // the id can still be looked up.
    const uint16_t oi = pMine->m_oi;
    pMine->Drop(Vec3(600.0f, 17.0f, 600.0f));
    // A moving enemy stands right over the falling mine.
    Unit(1, 600.0f, 600.0f, 5.0f, true);

    EXPECT_EQ(StepAt(pMine, 2000), 1);
    EXPECT_EQ(pMine->m_nMineState, MINE_FALLING);
    // The fall is even, 6 units a second: 17 down to the ground at 5 is 12 units, so 2000 ms from
    // the drop at 1000. Half way, at 2000, the mine is at 17 - 6 = 11.
    EXPECT_FLOAT_EQ(pMine->vPos.y, 11.0f);
    EXPECT_EQ(StepAt(pMine, 2999), 1);
    EXPECT_EQ(pMine->m_nMineState, MINE_FALLING);
    // The landing slice only arms the mine. The enemy overhead has been there all along, yet it
    // takes the next slice, at 3100, to set the mine off.
    EXPECT_EQ(StepAt(pMine, 3000), 1);
    EXPECT_EQ(pMine->m_nMineState, MINE_ARMED);
    EXPECT_FLOAT_EQ(pMine->vPos.y, 5.0f);
    // Armed, it is hidden from everyone but its owner (player 0 is local here).
    EXPECT_TRUE(pMine->IsVisible());
    EXPECT_EQ(GetGameObject(oi), pMine);

    EXPECT_EQ(StepAt(pMine, 3100), 0);
    EXPECT_EQ(GetGameObject(oi), nullptr);
}

TEST_F(LandMineTest, ArmedMineOfAnotherPlayerIsHiddenHere)
{
    CLandMine* pMine = Mine(1, 600.0f, 600.0f, false);
    // Dropped from where it already lies, the mine has no way to fall, so a single slice arms it.
    pMine->Drop(pMine->vPos);
    StepAt(pMine, 100);
    EXPECT_EQ(pMine->m_nMineState, MINE_ARMED);
    EXPECT_FALSE(pMine->IsVisible());
}

TEST_F(LandMineTest, MineReleasedBelowTheGroundLandsAtOnce)
{
    s_fGround = 20.0f;
    CLandMine* pMine = Mine(0, 600.0f, 600.0f, false);
    pMine->Drop(Vec3(600.0f, 12.0f, 600.0f));
    // The release point at 12 is under the ground at 20. The track gets a length of zero instead
    // of a negative one, and the first slice lifts the mine to the ground.
    EXPECT_EQ(pMine->m_Navigator.m_Spline.GetDuration(), 0u);
    StepAt(pMine, 0);
    EXPECT_EQ(pMine->m_nMineState, MINE_ARMED);
    EXPECT_FLOAT_EQ(pMine->vPos.y, 20.0f);
}

TEST(LandMineTrigger, WhoSetsAMineOff)
{
    struct Case {
        const char* pszName;
        int nPlayer;       // the unit's owner; the mine is player 0's
        float fRadius;
        float dx, dz;      // the unit's offset from the mine
        bool bMoving;
        bool bDetected;    // the unit's owner has detected the mine
        bool bAlly;        // the unit's owner is on player 0's team
        bool bFires;
    };
    // A unit sets the mine off when its distance is no more than its radius plus 3: radius 8
    // reaches 11.0 but not 11.5. The distance is octagonal, the longer offset plus half the
    // shorter, so (8, 8) counts as 8 + 4 = 12, which radius 9 just reaches and radius 8 does not.
    const Case cases[] = {
        {"radius 8 at 11.0", 1, 8.0f, 11.0f, 0.0f, true, false, false, true},
        {"radius 8 at 11.5", 1, 8.0f, -11.5f, 0.0f, true, false, false, false},
        {"radius 9 at octagonal 12 on the diagonal", 1, 9.0f, 8.0f, -8.0f, true, false, false, true},
        {"radius 8 at octagonal 12 on the diagonal", 1, 8.0f, 8.0f, 8.0f, true, false, false, false},
        {"standing enemy", 1, 8.0f, 0.0f, 0.0f, false, false, false, false},
        {"enemy who detected it", 1, 8.0f, 0.0f, 0.0f, true, true, false, false},
        {"own unit", 0, 8.0f, 0.0f, 0.0f, true, false, false, false},
        {"allied unit", 2, 8.0f, 0.0f, 0.0f, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case gets a world of its own, since a unit left on the grid by one case could set
        // off the mine of the next.
        LandMineTestWorld world;
        if (c.bAlly)
            JoinTeamOf(c.nPlayer, 0);
        // 615 is the middle of a 30-unit cell (600 to 630), so the offsets used here keep the unit
        // in the mine's own cell and only the distance decides.
        CLandMine* pMine = world.Mine(0, 615.0f, 615.0f);
        pMine->SetDetected(c.nPlayer, c.bDetected);
        world.Unit(c.nPlayer, 615.0f + c.dx, 615.0f + c.dz, c.fRadius, c.bMoving);
        EXPECT_EQ(pMine->IsTriggered(), c.bFires);
    }
}

TEST_F(LandMineTest, TriggerLooksAtTheCellsAroundOnly)
{
    // A mine in the corner cell reads no cells outside the grid; a unit two cells away is
    // not looked at even when its radius reaches.
    CLandMine* pCorner = Mine(0, 1.0f, 1.0f);
    // At x = 70 the unit is in column 2 and the mine in column 0. Its radius of 80 covers the
    // distance of 69, so only the choice of cells keeps the mine quiet.
    Unit(1, 70.0f, 1.0f, 80.0f, true);
    EXPECT_FALSE(pCorner->IsTriggered());
    // x = 40 is column 1, next to the mine's cell, and 39 units away is well within a radius of
    // 40.
    Unit(1, 40.0f, 1.0f, 40.0f, true);
    EXPECT_TRUE(pCorner->IsTriggered());
}

TEST_F(LandMineTest, ExplosionDamagesAroundAndTakesTheMineAway)
{
    CLandMine* pMine = Mine(0, 615.0f, 615.0f);
    const uint16_t oi = pMine->m_oi;
    // The near unit moves, 2 units away, and so is the trigger; the far one stands 25 units off
    // and shows where the damage ends.
    CGameObject* pNear = Unit(1, 617.0f, 615.0f, 1.0f, true);
    CGameObject* pFar = Unit(1, 640.0f, 615.0f, 1.0f, false);
    std::vector<EffectSpawnInfo> effects;
    const EffectRecorder recorder(effects);

    EXPECT_EQ(StepAt(pMine, 100), 0);
    EXPECT_EQ(GetGameObject(oi), nullptr);
    EXPECT_LT(pNear->GetHitPoints(), 1000u);
    EXPECT_EQ(pFar->GetHitPoints(), 1000u);
    // The size is asserted because the lines below index both effects.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].adwWords[1], 3u);
    EXPECT_EQ(effects[0].adwWords[0], 0x702u);
    EXPECT_EQ(effects[1].adwWords[1], 6u);
    EXPECT_EQ(effects[1].adwWords[0], 0xD000000Eu);
}

TEST_F(LandMineTest, OnlyTheOwnerAndDetectingPlayersSeeIt)
{
    CLandMine* pMine = Mine(1, 600.0f, 600.0f);
    pMine->SetDetected(2, true);
    pMine->SetDetected(9, true);  // no such player: ignored
    // The numbers -1 and 8 lie outside the players and must give a plain no, not a read beyond the
    // detection flags.
    const struct {
        int nPlayer;
        bool bVisible;
    } cases[] = {{1, true}, {2, true}, {0, false}, {3, false}, {-1, false}, {8, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nPlayer);
        EXPECT_EQ(pMine->IsVisibleTo(c.nPlayer), c.bVisible);
        EXPECT_EQ(IsMineVisibleTo(pMine, c.nPlayer), c.bVisible);
    }
    // SetSeenBy keeps a player only if he may see the mine: player 0 is turned down, player 2 has
    // detected it, so bit 2 alone is set.
    pMine->SetSeenBy(0);
    pMine->SetSeenBy(2);
    EXPECT_EQ(pMine->m_dwSeenBy, 1u << 2);
    // Cursors for the local player 0: 0 while hidden, 7 once detected, 1 over his own.
    EXPECT_EQ(pMine->GetCursorId(), 0);
    pMine->SetDetected(0, true);
    EXPECT_EQ(pMine->GetCursorId(), 7);
    EXPECT_EQ(Mine(0, 700.0f, 700.0f)->GetCursorId(), 1);
}

TEST_F(LandMineTest, MineTakesNoMoveOrders)
{
    CLandMine* pMine = Mine(0, 600.0f, 600.0f);
    const Vec3 vTo(900.0f, 0.0f, 900.0f);
    // The mine's navigator answers 0 and builds no path, where a mine layer's MoveTo accepts the
    // same kind of order with 1.
    EXPECT_EQ(pMine->m_Navigator.MoveTo(&vTo, 0.0f, 10.0f, 1), 0);
    EXPECT_EQ(pMine->m_Navigator.m_path.nSteps, 0);
}

TEST_F(LandMineTest, RecordSavesLoadsAndSavesTheSame)
{
    CLandMine* pMine = Mine(3, 600.0f, 600.0f);
    pMine->SetDetected(1, true);
    pMine->SetDetected(6, true);
    const std::vector<uint8_t> first = SaveOf(pMine);

    // The copy starts unarmed and elsewhere, so the armed state and the flags found in it
    // afterwards can only come from the record.
    CLandMine* pCopy = Mine(3, 650.0f, 650.0f, false);
    ASSERT_TRUE(LoadInto(pCopy, first));
    EXPECT_EQ(pCopy->m_nMineState, MINE_ARMED);
    EXPECT_EQ(pCopy->m_abDetected[1], 1);
    EXPECT_EQ(pCopy->m_abDetected[6], 1);
    EXPECT_EQ(SaveOf(pCopy), first);
    // The detection flags are part of the checksum.
    pCopy->ComputeChecksum();
    const uint32_t dwBefore = pCopy->Checksum;
    pCopy->SetDetected(2, true);
    pCopy->ComputeChecksum();
    EXPECT_NE(pCopy->Checksum, dwBefore);
}

TEST_F(LandMineTest, MineReadBackWhileFallingLandsWhereItIs)
{
    s_fGround = 4.0f;
    CLandMine* pMine = Mine(0, 600.0f, 600.0f, false);
    pMine->Drop(Vec3(600.0f, 40.0f, 600.0f));
    const std::vector<uint8_t> saved = SaveOf(pMine);

    CLandMine* pCopy = Mine(0, 600.0f, 600.0f, false);
    // The copy gets a fall track of its own first, to show that loading clears it.
    pCopy->Drop(Vec3(600.0f, 90.0f, 600.0f));
    ASSERT_TRUE(LoadInto(pCopy, saved));
    EXPECT_EQ(SaveOf(pCopy), saved);
    // The fall track is not restored from the record. With no keys left, the next slice puts the
    // mine on the ground at 4 and arms it, whatever height it was saved at.
    EXPECT_EQ(pCopy->m_Navigator.m_Spline.GetKeyCount(), 0u);
    StepAt(pCopy, 50);
    EXPECT_EQ(pCopy->m_nMineState, MINE_ARMED);
    EXPECT_FLOAT_EQ(pCopy->vPos.y, 4.0f);
}

TEST_F(LandMineTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    CLandMine* pMine = Mine(0, 600.0f, 600.0f);
    pMine->SetDetected(2, true);
    const std::vector<uint8_t> good = SaveOf(pMine);
    // The mine's own part is the last RECORD_BYTES of the record and starts with the state, so the
    // byte at this offset can be spoilt without touching the base part.
    const size_t nState = good.size() - size_t(CLandMine::RECORD_BYTES);

    std::vector<uint8_t> badState = good;
    badState[nState] = 7;
    std::vector<uint8_t> shortRecord(good.begin(), good.end() - 3);

    for (const auto* pBytes : {&badState, &shortRecord}) {
        CLandMine* pTarget = Mine(0, 700.0f, 700.0f, false);
        // The target is saved before the attempt, so a load that fails half way but has already
        // written something shows up as a difference.
        const std::vector<uint8_t> before = SaveOf(pTarget);
        EXPECT_FALSE(LoadInto(pTarget, *pBytes));
        EXPECT_EQ(SaveOf(pTarget), before);
    }
}

} // namespace
