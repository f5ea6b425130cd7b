// Deposits and their grid: level records, the two searches, mining a deposit down, the
// grid's records and the refusal of damaged ones.
#include "RecordBytes.h"
#include "economy/Deposits.h"
#include "landscape/LandscapeFile.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/ObjectGrid.h"
#include "setup/GameSettings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the global deposit grid on a map cut into 10 x 10 sectors, where each deposit belongs to
// the list of the sector it lies in. Level records go in through AddFromLevel, which picks the
// kind and the reserve. The searches then walk the sectors, mining changes the reserves along with
// the grid's totals, and SaveGrid and LoadGrid turn the whole into bytes and back. As the grid and
// the rules are global, the fixture resets them before and after a test. Map and sector size have
// to be set before the first deposit is added.
constexpr int kIron = 0, kCoal = 1, kPhosnit = 2, kOil = 3;

// A world of 1000 x 1000: sectors of 100 x 100, sector (i, j) from (100 i, 100 j).
class DepositTest : public ::testing::Test {
protected:
    DepositTest()
    {
        // The reset comes first, since it would wipe the settings and the map made below.
        ResetAllGlobals();
        SetDepositSetting(10);
        InitMapSquares(0.0f, 0.0f, 1000.0f, 1000.0f);
        // The sector size depends on the map's extent, so it is worked out after InitMapSquares:
        // 1000 / 10 = 100.
        CResourceDeposit::UpdateSectorSize();
    }
    ~DepositTest() override { ResetAllGlobals(); }

    static void SetDepositSetting(int n)
    {
        // Starts from the defaults, so a call replaces all settings and not just the deposit one.
        CGameSettings s;
        s.SetDefaults();
        s.m_nInitialDeposit = n;
        g_GameRules.ApplySettings(s);
    }
    static CResourceDeposit* Add(float x, float z, int nType)
    {
        const LndDeposit record{0, x, z, 0, nType};
        CResourceDeposit::AddFromLevel(&record);
        // New deposits are appended to their sector's list, so the last one is the one just added.
        // This holds for the four known types only: another type adds nothing, and pLast would be
        // an older deposit or null.
        const DepositSector& s = g_DepositGrid.Sector(g_DepositGrid.SectorX(x), g_DepositGrid.SectorZ(z));
        return s.pLast;
    }
    static std::vector<uint8_t> GridRecord()
    {
        std::vector<uint8_t> out;
        CResourceDeposit::SaveGrid(out);
        return out;
    }
};

TEST_F(DepositTest, LevelTypesGiveKindsAndReservesScaledBySetting)
{
    struct Case {
        int nSetting;
        int nType;
        int nKind;
        int32_t nReserve;
    } cases[] = {
        {10, kIron, 5, 5000000}, {10, kCoal, 9, 5000000}, {10, kPhosnit, 4, 5000000}, {10, kOil, 7, 300000},
        {5, kIron, 5, 2500000},  {5, kCoal, 9, 2500000},  {5, kPhosnit, 4, 2500000},  {5, kOil, 7, 150000},
    };
    for (const Case& c : cases) {
        // Clearing between cases restarts the ids at 1 and the totals at 0, so the checks below
        // see one deposit alone.
        g_DepositGrid.Clear();
        // The setting must come before Add, because the reserve is fixed when the deposit is made.
        // It counts in tenths: 5 gives oil 300000 x 5 / 10 = 150000.
        SetDepositSetting(c.nSetting);
        CResourceDeposit* p = Add(150.0f, 250.0f, c.nType);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_resource, c.nKind) << "type " << c.nType;
        EXPECT_EQ(p->m_lReserve, c.nReserve) << "type " << c.nType << " setting " << c.nSetting;
        EXPECT_EQ(p->m_lInitialReserve, c.nReserve);
        EXPECT_EQ(p->m_nRes_x, 1);
        EXPECT_EQ(p->m_nRes_z, 2);
        EXPECT_EQ(p->m_nID, 1);
        EXPECT_EQ(g_DepositGrid.anKindPresent[c.nKind], 1);
        // The kind flags are indexed by the kind itself, the totals by an index of their own.
        const int t = CResourceDepositGrid::TotalIndex(c.nKind);
        EXPECT_EQ(g_DepositGrid.anInitialTotals[t], c.nReserve);
        EXPECT_EQ(g_DepositGrid.anCurrentTotals[t], c.nReserve);
    }
}

TEST_F(DepositTest, UnknownLevelTypesCreateNothing)
{
    // The known types run from 0 to 3, so -1 and 4 are the first values outside on either side.
    for (int nType : {-1, 4, 99}) {
        const LndDeposit record{0, 100.0f, 100.0f, 0, nType};
        CResourceDeposit::AddFromLevel(&record);
    }
    EXPECT_EQ(g_DepositGrid.nDepositCount, 0);
    // An empty grid still writes 8 bytes for each of its 100 sectors.
    EXPECT_EQ(GridRecord().size(), kDepositGridHeadBytes + 100 * 8);
}

TEST_F(DepositTest, IdsCountWithinTheirSector)
{
    EXPECT_EQ(Add(10.0f, 10.0f, kIron)->m_nID, 1);
    // Ids count all kinds together: the first coal deposit of the sector gets 2, as iron holds 1.
    EXPECT_EQ(Add(20.0f, 10.0f, kCoal)->m_nID, 2);
    EXPECT_EQ(Add(510.0f, 10.0f, kCoal)->m_nID, 1);
    EXPECT_EQ(g_DepositGrid.nDepositCount, 3);
    EXPECT_EQ(CResourceDeposit::FindById(0, 0, 2)->m_resource, 9);
    EXPECT_EQ(CResourceDeposit::FindById(0, 0, 3), nullptr);
    // Columns run from 0 to 9. FindById returns null for one outside, where SectorX would clamp
    // it.
    EXPECT_EQ(CResourceDeposit::FindById(10, 0, 1), nullptr);
    EXPECT_EQ(CResourceDeposit::FindById(-1, 0, 1), nullptr);
}

TEST_F(DepositTest, SectorsOfPointsAreClampedToTheGrid)
{
    struct Case {
        float x;
        int nSector;
    } cases[] = {{0.0f, 0}, {99.9f, 0}, {100.0f, 1}, {999.9f, 9}, {1000.0f, 9}, {-50.0f, 0}, {5000.0f, 9}};
    // The map is square and starts at 0 on both axes, so one value serves for both. The far edge
    // at 1000 would give sector 10 and is clamped to 9.
    for (const Case& c : cases) {
        EXPECT_EQ(g_DepositGrid.SectorX(c.x), c.nSector) << c.x;
        EXPECT_EQ(g_DepositGrid.SectorZ(c.x), c.nSector) << c.x;
    }
}

TEST_F(DepositTest, SearchesForAKindTheLevelLacksFindNothing)
{
    Add(150.0f, 150.0f, kIron);
    EXPECT_EQ(CResourceDeposit::FindNearby(9, Vec3(150.0f, 0.0f, 150.0f)), nullptr);
    EXPECT_EQ(CResourceDeposit::FindNearest(9, Vec3(150.0f, 0.0f, 150.0f)), nullptr);
    // 42 is not a kind of deposit at all and gets the same answer as a kind the level lacks.
    EXPECT_EQ(CResourceDeposit::FindNearby(42, Vec3(150.0f, 0.0f, 150.0f)), nullptr);
}

TEST_F(DepositTest, OnlyTheFirstDepositOfASectorWithReserveIsACandidate)
{
    // Both deposits lie in sector (1, 1), and the farther one is added first to stand ahead in the
    // list.
    CResourceDeposit* pFar = Add(190.0f, 190.0f, kCoal);
    CResourceDeposit* pNear = Add(110.0f, 110.0f, kCoal);
    const Vec3 vAt(105.0f, 0.0f, 105.0f);
    // Both hold coal: the first in list order wins though the second is nearer.
    EXPECT_EQ(CResourceDeposit::FindNearby(9, vAt), pFar);
    EXPECT_EQ(CResourceDeposit::FindNearest(9, vAt), pFar);
    // The first is empty: the second is the sector's candidate.
    pFar->Take(pFar->m_lReserve);
    EXPECT_EQ(CResourceDeposit::FindNearby(9, vAt), pNear);
    EXPECT_EQ(CResourceDeposit::FindNearest(9, vAt), pNear);
    // Both empty: none.
    pNear->Take(pNear->m_lReserve);
    EXPECT_EQ(CResourceDeposit::FindNearby(9, vAt), nullptr);
    EXPECT_EQ(CResourceDeposit::FindNearest(9, vAt), nullptr);
}

TEST_F(DepositTest, NearbyLooksOnlyAtTheNeighbouringSectors)
{
    // This is sector 3 along x. From x = 250 it is a direct neighbour; from x = 150 it is two
    // sectors away, out of reach for FindNearby but not for FindNearest.
    CResourceDeposit* p = Add(350.0f, 150.0f, kIron);
    EXPECT_EQ(CResourceDeposit::FindNearby(5, Vec3(250.0f, 0.0f, 150.0f)), p);
    EXPECT_EQ(CResourceDeposit::FindNearby(5, Vec3(150.0f, 0.0f, 150.0f)), nullptr);
    EXPECT_EQ(CResourceDeposit::FindNearest(5, Vec3(150.0f, 0.0f, 150.0f)), p);
}

TEST_F(DepositTest, NearestFindsADepositInTheOwnSectorAfterScanningTheGrid)
{
    // Deposit and point share sector (5, 5), which the rings around that sector do not cover.
    CResourceDeposit* p = Add(520.0f, 530.0f, kPhosnit);
    EXPECT_EQ(CResourceDeposit::FindNearest(4, Vec3(550.0f, 0.0f, 550.0f)), p);
    // Another one far away but strictly nearer is still found by the rings.
    CResourceDeposit* q = Add(560.0f, 560.0f, kPhosnit);
    // The second deposit is nearer but lies in the same sector (5, 5), behind the first in its
    // list. The first still has reserve, so it stays the sector's only candidate.
    EXPECT_EQ(CResourceDeposit::FindNearest(4, Vec3(550.0f, 0.0f, 550.0f)), p);
    (void)q;
}

TEST_F(DepositTest, NearestSearchesRingsOneAndTwoThenStopsAfterTheFirstRingThatFound)
{
    // From (199, 150) in sector (1, 1): a ring-1 candidate at (5, 5) lies 266.5 away, a
    // ring-2 one at (301, 150) only 102: both rings are always searched.
    CResourceDeposit* pRing1 = Add(5.0f, 5.0f, kIron);
    CResourceDeposit* pRing2 = Add(301.0f, 150.0f, kIron);
    // The distances quoted are the longer side plus half the shorter one: 194 + 145 / 2 = 266.5
    // for the ring-1 deposit. The other lies straight along x, at 301 - 199 = 102.
    EXPECT_EQ(CResourceDeposit::FindNearest(5, Vec3(199.0f, 0.0f, 150.0f)), pRing2);
    (void)pRing1;

    // From (50, 50) in sector (0, 0): ring 3 finds (300, 300) at 375; the ring-4 deposit at
    // (401, 50) would be nearer (351) but the search has stopped.
    g_DepositGrid.Clear();
    CResourceDeposit* pRing3 = Add(300.0f, 300.0f, kCoal);
    // A deposit in sector (4, 0), one ring further out than the (3, 3) of the other.
    Add(401.0f, 50.0f, kCoal);
    EXPECT_EQ(CResourceDeposit::FindNearest(9, Vec3(50.0f, 0.0f, 50.0f)), pRing3);
}

TEST_F(DepositTest, KindAtAPointAndExploration)
{
    Add(150.0f, 150.0f, kOil);
    const Vec3 vNear(170.0f, 0.0f, 150.0f);
    EXPECT_EQ(CResourceDeposit::GetKindAt(vNear, 40.0f), 7);
    // The deposit is exactly 20 away, so the radius itself does not count as inside.
    EXPECT_EQ(CResourceDeposit::GetKindAt(vNear, 20.0f), 0);

    CResourceDeposit* p = g_DepositGrid.Sector(1, 1).pFirst;
    EXPECT_FALSE(p->IsExploredBy(3));
    CResourceDeposit::MarkExplored(3, vNear);
    EXPECT_TRUE(p->IsExploredBy(3));
    EXPECT_FALSE(p->IsExploredBy(2));
    // Marking a point also explores the sectors next to its own: (2, 2) touches (1, 1) at a
    // corner, (3, 3) does not.
    EXPECT_TRUE(g_DepositGrid.IsSectorExploredBy(2, 2, 3));
    EXPECT_FALSE(g_DepositGrid.IsSectorExploredBy(3, 3, 3));

    // The nearest coal deposit (the player records' scouting radius asks for it).
    EXPECT_EQ(CResourceDeposit::FindNearest(9, vNear), nullptr);
    Add(800.0f, 800.0f, kCoal);
    const CResourceDeposit* pCoal = CResourceDeposit::FindNearest(9, vNear);
    ASSERT_NE(pCoal, nullptr);
    EXPECT_EQ(pCoal->m_vPos.x, 800.0f);
    EXPECT_EQ(pCoal->m_vPos.z, 800.0f);
}

TEST_F(DepositTest, MiningShrinksTheModelAndReplenishingStopsAtTheInitialReserve)
{
    CResourceDeposit* p = Add(150.0f, 150.0f, kIron);
    // At the full reserve Replenish adds nothing and the scale stays 1.
    p->Replenish();
    EXPECT_EQ(p->m_lReserve, 5000000);
    EXPECT_EQ(p->mLocal._11, 1.0f);

    EXPECT_EQ(p->Take(3750010), 3750010);
    EXPECT_EQ(g_DepositGrid.anCurrentTotals[0], 1249990);
    EXPECT_EQ(g_DepositGrid.anInitialTotals[0], 5000000);
    // Adds 10 to the 1249990 left. That makes a quarter of the initial reserve, and the model's
    // scale is 0.5 on x and z, so its ground area is a quarter too (0.5 x 0.5).
    p->Replenish();
    EXPECT_EQ(p->m_lReserve, 1250000);
    EXPECT_EQ(p->mLocal._11, 0.5f);
    EXPECT_EQ(p->mLocal._33, 0.5f);

    // Taking more than is left takes what is left.
    EXPECT_EQ(p->Take(9000000), 1250000);
    EXPECT_EQ(p->m_lReserve, 0);
    // The sum is cut off at the initial reserve, so a deposit cannot grow beyond its first size.
    p->AddReserve(9000000);
    EXPECT_EQ(p->m_lReserve, 5000000);
}

TEST_F(DepositTest, ADepositWithoutReserveHidesItsModel)
{
    CResourceDeposit* p = Add(150.0f, 150.0f, kIron);
    // Both values are cleared, as Replenish refills up to the initial reserve and would otherwise
    // bring the deposit back.
    p->m_lReserve = p->m_lInitialReserve = 0;
    // Writing the fields does not touch the model; it is hidden by the next Replenish.
    EXPECT_TRUE(p->IsVisible());
    p->Replenish();
    EXPECT_FALSE(p->IsVisible());
}

TEST_F(DepositTest, TheDepositRecordIsFortyBytesInFieldOrder)
{
    CResourceDeposit* p = Add(150.0f, 250.0f, kCoal);
    p->SetExploredBy(2);
    // Makes the reserve differ from the initial one, so that swapped fields would show.
    p->Take(7);
    std::vector<uint8_t> out;
    p->Save(out);
    ASSERT_EQ(out.size(), kDepositRecordBytes);
    EXPECT_EQ(GetU32(out.data()), 1u);
    EXPECT_EQ(GetU32(out.data() + 4), 1u);
    EXPECT_EQ(GetU32(out.data() + 8), 2u);
    EXPECT_EQ(GetF32(out.data() + 12), 150.0f);
    EXPECT_EQ(GetF32(out.data() + 20), 250.0f);
    EXPECT_EQ(GetU32(out.data() + 24), 9u);
    EXPECT_EQ(GetU32(out.data() + 28), 4999993u);
    EXPECT_EQ(GetU32(out.data() + 32), 5000000u);
    // Player 2 is stored as a bit: 1 << 2 = 4.
    EXPECT_EQ(GetU32(out.data() + 36), 4u);

    CResourceDeposit copy;
    ASSERT_TRUE(copy.Load(out.data(), int(out.size())));
    std::vector<uint8_t> again;
    // Comparing the bytes of a second save covers the fields that are not read one by one above.
    copy.Save(again);
    EXPECT_EQ(again, out);
    EXPECT_FALSE(copy.Load(out.data(), int(out.size()) - 1));
}

TEST_F(DepositTest, TheGridRecordSavesLoadsAndSavesAgainTheSame)
{
    Add(150.0f, 250.0f, kCoal);
    // Lies in sector (1, 2) like the first, so it has id 2 and is the deposit looked up after the
    // load.
    Add(160.0f, 260.0f, kIron)->Take(1000);
    Add(950.0f, 50.0f, kOil)->SetExploredBy(5);
    CResourceDeposit::MarkExplored(1, Vec3(500.0f, 0.0f, 500.0f));
    const std::vector<uint8_t> first = GridRecord();
    EXPECT_EQ(first.size(), kDepositGridHeadBytes + 100 * 8 + 3 * kDepositRecordBytes);

    ASSERT_TRUE(CResourceDeposit::LoadGrid(first.data(), first.size()));
    EXPECT_EQ(GridRecord(), first);
    EXPECT_EQ(g_DepositGrid.nDepositCount, 3);
    EXPECT_EQ(CResourceDeposit::FindById(1, 2, 2)->m_lReserve, 4999000);
    // A deposit appended after a load follows the loaded ids.
    EXPECT_EQ(Add(170.0f, 270.0f, kPhosnit)->m_nID, 3);
}

TEST_F(DepositTest, DamagedGridRecordsAreRefusedAndTheGridKept)
{
    Add(150.0f, 250.0f, kCoal);
    Add(160.0f, 260.0f, kIron);
    const std::vector<uint8_t> good = GridRecord();
    // Sector (1, 2) holds the two deposits: its count and its first record.
    const size_t nSector = kDepositGridHeadBytes + (1 * 10 + 2) * 8;
    // Sectors are written column by column, and those before (1, 2) are empty and take 8 bytes
    // each. The count is the second word of a sector's head, and its deposits follow directly.
    const size_t nCount = nSector + 4;
    const size_t nFirst = nSector + 8;
    // Writes the value with its lowest byte first, as the record stores its words.
    auto put = [](std::vector<uint8_t>& v, size_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(w >> (8 * i));
    };
    struct Case {
        const char* pszWhat;
        size_t nAt;  // 0: no change but the length
        uint32_t dwValue;
        int nLengthChange;
    } cases[] = {
        {"empty", 0, 0, -int(good.size())},
        {"short head", 0, 0, -int(good.size()) + 20},
        {"cut in a deposit", 0, 0, -1},
        {"bytes left over", 0, 0, 4},
        {"huge sector count", nCount, 0x7FFFFFFF, 0},
        {"negative sector count", nCount, 0xFFFFFFFF, 0},
        {"count past the record", nCount, 3, 0},
        {"unknown kind", nFirst + 24, 6, 0},
        {"sector index past the grid", nFirst + 4, 10, 0},
        {"filed under another sector", nFirst + 8, 3, 0},
        {"reserve above the initial", nFirst + 28, 6000000, 0},
        {"id 0", nFirst, 0, 0},
        {"ids out of order", nFirst, 2, 0},
        {"kind flag 2", 0 + 4 * 9, 2, 0},
        {"deposit count differs", 4 * 19, 5, 0},
    };
    for (const Case& c : cases) {
        // Every case damages a new copy, so the faults do not add up.
        std::vector<uint8_t> bad = good;
        if (c.nAt) put(bad, c.nAt, c.dwValue);
        if (c.nLengthChange > 0) bad.resize(bad.size() + size_t(c.nLengthChange), 0);
        if (c.nLengthChange < 0) bad.resize(bad.size() - size_t(-c.nLengthChange));
        EXPECT_FALSE(CResourceDeposit::LoadGrid(bad.data(), bad.size())) << c.pszWhat;
        // The grid must still save to the same bytes, so LoadGrid may not change it before the
        // whole record has passed.
        EXPECT_EQ(GridRecord(), good) << c.pszWhat;
    }
    EXPECT_FALSE(CResourceDeposit::LoadGrid(nullptr, 100));
}

TEST_F(DepositTest, ClearingEmptiesTheGrid)
{
    Add(150.0f, 250.0f, kCoal);
    g_DepositGrid.Clear();
    EXPECT_EQ(g_DepositGrid.nDepositCount, 0);
    EXPECT_EQ(g_DepositGrid.anKindPresent[9], 0);
    EXPECT_EQ(g_DepositGrid.Sector(1, 2).pFirst, nullptr);
    EXPECT_EQ(CResourceDeposit::FindNearest(9, Vec3(150.0f, 0.0f, 250.0f)), nullptr);
    // Clearing resets the sector's id count too, so the first deposit gets 1 again.
    EXPECT_EQ(Add(150.0f, 250.0f, kCoal)->m_nID, 1);
}

} // namespace
