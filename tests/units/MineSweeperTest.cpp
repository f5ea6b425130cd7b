// The mine sweeper: its looks detect mines for its owner and forget those out of reach;
// its removal and its record.
#include "LandMineTestWorld.h"

#include "match/MapSquares.h"
#include "match/ObjectRemoval.h"

#include <gtest/gtest.h>

namespace {

class MineSweeperTest : public ::testing::Test, public LandMineTestWorld {
protected:
    static constexpr int32_t kTypeSweeper = int32_t(CMineSweeper::TYPE);

    MineSweeperTest() { g_nLocalPlayer = 1; }

    CMineSweeper* Sweeper(int nPlayer, float x, float z)
    {
        CMineSweeper* p = BirthUnit<CMineSweeper>(nPlayer, AddSpec(nPlayer, kTypeSweeper, 500), x, z);
        p->fRadiusXZ = 5.0f;
        p->fRadius = 5.0f;
        return p;
    }
    static void MoveTo(CGameObject* p, float x, float z)
    {
        p->SetPosition(x, 0.0f, z);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        p->UpdateSquare();
    }
    static void Look(CMineSweeper* p) { p->RevealAround(p->m_wSquare); }
};

TEST_F(MineSweeperTest, FirstLookDetectsButMarksNoSightingTheNextDoes)
{
    CLandMine* pMine = Mine(0, 1000.0f, 1000.0f);
    CMineSweeper* pSweeper = Sweeper(1, 1200.0f, 1000.0f);

    Look(pSweeper);
    EXPECT_EQ(pMine->m_abDetected[1], 1);
    EXPECT_EQ(pMine->m_dwSeenBy & (1u << 1), 0u);
    EXPECT_EQ(pSweeper->MineList(), std::vector<uint16_t>{pMine->m_oi});
    EXPECT_TRUE(pSweeper->NewMineList().empty());

    Look(pSweeper);
    EXPECT_NE(pMine->m_dwSeenBy & (1u << 1), 0u);
    EXPECT_TRUE(pMine->IsVisible());
}

TEST_F(MineSweeperTest, DetectionLastsWhileInReachAndEndsAtTheLookAfterLeaving)
{
    CLandMine* pNear = Mine(0, 1000.0f, 1000.0f);
    CLandMine* pOwn = Mine(1, 1010.0f, 1000.0f);
    CMineSweeper* pSweeper = Sweeper(1, 1200.0f, 1000.0f);
    Look(pSweeper);
    Look(pSweeper);
    EXPECT_EQ(pNear->m_abDetected[1], 1);
    EXPECT_EQ(pOwn->m_abDetected[1], 0);  // its own mines are not listed

    // 454 away: beyond radius 5 + 450, still within the nine squares.
    MoveTo(pSweeper, 1454.0f, 1000.0f);
    Look(pSweeper);
    EXPECT_EQ(pNear->m_abDetected[1], 1) << "still within reach";
    MoveTo(pSweeper, 1456.0f, 1000.0f);
    Look(pSweeper);
    EXPECT_EQ(pNear->m_abDetected[1], 0);
    EXPECT_TRUE(pSweeper->MineList().empty());
}

TEST_F(MineSweeperTest, AnotherSweeperOfTheOwnerKeepsNoFlagWhenOneForgets)
{
    // Detection is one flag per player: the sweeper that loses sight of a mine clears it even
    // when a second sweeper of the owner still lists it, until that one's next look.
    CLandMine* pMine = Mine(0, 1000.0f, 1000.0f);
    CMineSweeper* pA = Sweeper(1, 1100.0f, 1000.0f);
    CMineSweeper* pB = Sweeper(1, 900.0f, 1000.0f);
    Look(pA);
    Look(pB);
    MoveTo(pA, 2500.0f, 2500.0f);
    Look(pA);
    EXPECT_EQ(pMine->m_abDetected[1], 0);
    Look(pB);
    EXPECT_EQ(pMine->m_abDetected[1], 1);
}

TEST_F(MineSweeperTest, RemovalClearsTheOwnersDetectionsOnly)
{
    CLandMine* pMine = Mine(0, 1000.0f, 1000.0f);
    pMine->SetDetected(2, true);
    CMineSweeper* pSweeper = Sweeper(1, 1100.0f, 1000.0f);
    Look(pSweeper);
    CLandMine* pGoneLater = Mine(0, 1050.0f, 1050.0f);
    Look(pSweeper);
    const uint16_t oiGone = pGoneLater->m_oi;
    RemoveObjectById(oiGone);  // a listed mine that no longer exists is skipped
    pSweeper->Remove();
    EXPECT_EQ(pMine->m_abDetected[1], 0);
    EXPECT_EQ(pMine->m_abDetected[2], 1);
}

TEST_F(MineSweeperTest, RecordSavesLoadsAndSavesTheSame)
{
    Mine(0, 1000.0f, 1000.0f);
    Mine(0, 1020.0f, 1000.0f);
    CMineSweeper* pSweeper = Sweeper(1, 1100.0f, 1000.0f);
    Look(pSweeper);
    pSweeper->m_Mines.m_NewPingList = {7, 9};
    const std::vector<uint8_t> saved = SaveOf(pSweeper);

    CMineSweeper* pCopy = Sweeper(1, 300.0f, 300.0f);
    ASSERT_TRUE(LoadInto(pCopy, saved));
    EXPECT_EQ(pCopy->MineList(), pSweeper->MineList());
    EXPECT_EQ(pCopy->NewMineList(), (std::vector<uint16_t>{7, 9}));
    EXPECT_EQ(SaveOf(pCopy), saved);
}

TEST_F(MineSweeperTest, RecordWithAHugeListIsRefused)
{
    CMineSweeper* pSweeper = Sweeper(1, 1100.0f, 1000.0f);
    std::vector<uint8_t> bytes = SaveOf(pSweeper);
    // The tail: list count, new-list count, last sweep time, all 4 bytes.
    const size_t nCount = bytes.size() - 12;
    const uint32_t aCounts[] = {0x7FFFFFFFu, 0x80000000u, 3u, 8193u};
    for (uint32_t n : aCounts) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> bad = bytes;
        for (int i = 0; i < 4; ++i)
            bad[nCount + size_t(i)] = uint8_t(n >> (8 * i));
        CMineSweeper* pTarget = Sweeper(1, 200.0f, 200.0f);
        const std::vector<uint8_t> before = SaveOf(pTarget);
        EXPECT_FALSE(LoadInto(pTarget, bad));
        EXPECT_EQ(SaveOf(pTarget), before);
    }
}

TEST_F(MineSweeperTest, KindWithoutADesignPartHasNoDetectorNode)
{
    EXPECT_EQ(Sweeper(1, 100.0f, 100.0f)->m_pDetector, nullptr);
}

} // namespace
