/*
 * Tests the player record: its stocks, statistics snapshots, object lists and chains, unit limit,
 * searches for the nearest object, scouting radius and saved-game block. The tests work on the
 * global player, unit record and object tables, so the fixture resets these before and after each
 * test. A typical test makes a unit record with AddSpec, hangs objects on it with AddObject, and
 * then calls the player's methods. The loading tests also enter objects in the global object
 * table, because a saved block names its objects by index.
 */
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MapSquares.h"
#include "match/Player.h"
#include "objects/ObjectRecord.h"
#include "campaign/Career.h"
#include "economy/Building.h"
#include "economy/Deposits.h"
#include "landscape/LandscapeFile.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// With 500 of each stock, the first test's 200 falls well short, 500 is met exactly and 499 misses
// by one.
constexpr int32_t kCost[kStockCount] = {500, 500, 500, 500, 500};

// Each test starts from fresh records, rules, seams and unit record tables.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    // The order matters. The lists per unit record hold plain pointers, so they are emptied while
    // the objects still exist. The table slots are nulled so that no later test finds a freed
    // object, and the unit record counts are zeroed last, when no object of the fixture refers to
    // a record any more.
    void TearDown() override
    {
        for (auto& p : m_apObjects) p->m_wPlayer = kNoObject;
        for (int i = 0; i < kPlayerCount; ++i) g_aPlayers[i].m_ObjectsBySpec.Clear();
        m_apObjects.clear();
        for (uint16_t oi : m_aTableIds) g_apObjects[oi] = nullptr;
        Fresh();
    }

    static void Fresh()
    {
        ClearDivisionOverride();
        ResetDivisionCache();
        ResetGameRules();
        ResetPlayers();
        // Zeroing the count is enough to drop the old records, since AddSpec overwrites a slot
        // with a blank UnitSpec before it hands out its index.
        for (auto& n : g_anUnitSpecCount) n = 0;
    }

    // A unit record of the player with that type code; its index.
    static int AddSpec(int nPlayer, int32_t nType)
    {
        const int n = g_anUnitSpecCount[nPlayer]++;
        g_aUnitSpecs[nPlayer][n] = UnitSpec();
        g_aUnitSpecs[nPlayer][n].nIndex = n;
        g_aUnitSpecs[nPlayer][n].nTypeCode = nType;
        return n;
    }

    // A plain object of the player's unit record, filed as the object birth files it.
    CGameObject* AddObject(int nPlayer, int nSpec, uint16_t oi, float x = 0.0f, float z = 0.0f)
    {
        // The object is built without birth message or unit record, so the fields the tests rely
        // on are set by hand. The unit record must be in place before the object is added to the
        // lists, because an object without one is not filed. This does not link the object into
        // the player's chain of all objects; CPlayer::AddObject does that.
        auto p = std::make_unique<CGameObject>(nullptr, nullptr);
        p->m_pSpec = &g_aUnitSpecs[nPlayer][nSpec];
        p->Type = uint32_t(p->m_pSpec->nTypeCode);
        p->m_wPlayer = uint16_t(nPlayer);
        p->m_oi = oi;
        p->vPos = Vec3(x, 0.0f, z);
        g_aPlayers[nPlayer].m_ObjectsBySpec.Add(p.get());
        m_apObjects.push_back(std::move(p));
        return m_apObjects.back().get();
    }

    // Makes the object findable by its index. The index is remembered because the table does not
    // own the object and TearDown has to null the slot.
    void PutInTable(CGameObject* p)
    {
        g_apObjects[p->m_oi] = p;
        m_aTableIds.push_back(p->m_oi);
    }

    // Owns the test objects. The raw pointers that AddObject returns stay valid when the vector
    // grows, because only the unique_ptrs move.
    std::vector<std::unique_ptr<CGameObject>> m_apObjects;
    std::vector<uint16_t> m_aTableIds;
};

TEST_F(PlayerTest, StocksNeverGoNegativeAndUnlimitedStaysUnlimited)
{
    CPlayer& p = g_aPlayers[0];
    const int32_t aStocks[kStockCount] = {-1, 200, 500, 499, 0};
    std::copy(std::begin(aStocks), std::end(aStocks), p.m_anStocks);
    EXPECT_FALSE(p.CanAfford(kCost));  // 200 and 499 fall short
    const int32_t aSmall[kStockCount] = {1000000, 200, 0, 0, 0};
    EXPECT_TRUE(p.CanAfford(aSmall));  // unlimited covers any cost
    // Stocks {-1, 200, 500, 499, 0} less 500 each: -1 means unlimited and stays, 500 comes to
    // exactly 0, and the three that fall short stop at 0 instead of going negative.
    p.SubtractCost(kCost);
    const int32_t aAfter[kStockCount] = {-1, 0, 0, 0, 0};
    for (int i = 0; i < kStockCount; ++i) EXPECT_EQ(p.m_anStocks[i], aAfter[i]) << i;
    const int32_t aRefund[kStockCount] = {7, 7, 7, 7, 7};
    p.AddStock(aRefund);
    EXPECT_EQ(p.m_anStocks[STOCK_STEEL], -1);
    EXPECT_EQ(p.m_anStocks[STOCK_AMMO], 7);
    // A huge cost or amount does not wrap round.
    const int32_t aHuge[kStockCount] = {INT32_MIN, INT32_MIN, INT32_MAX, 0, 0};
    p.SubtractCost(aHuge);
    EXPECT_EQ(p.m_anStocks[STOCK_AMMO], INT32_MAX);
    EXPECT_EQ(p.m_anStocks[STOCK_FUEL], 0);
}

TEST_F(PlayerTest, ComputerPlayersGetTheDivisionBonus)
{
    // The career's division (the division's own code refuses any outside 1..5).
    const struct {
        int nDivision;
        int32_t nSteel;
    } aCases[] = {{1, 40000}, {2, 30000}, {5, 24000}};
    for (const auto& c : aCases) {
        ASSERT_TRUE(SetDivisionOverride(c.nDivision));
        ResetDivisionCache();
        CPlayer& p = g_aPlayers[1];
        p.ResetForGame();
        // Set after ResetForGame and before StartGame, to show that the bonus leaves an unlimited
        // stock at -1 instead of scaling it.
        p.m_anStocks[STOCK_POWER] = -1;
        p.StartGame(1);
        EXPECT_EQ(p.m_anStocks[STOCK_STEEL], c.nSteel) << "division " << c.nDivision;
        EXPECT_EQ(p.m_anStocks[STOCK_POWER], -1) << "division " << c.nDivision;
        EXPECT_EQ(p.m_bComputer, 1);
    }
    // A human keeps the stocks of the settings.
    g_aPlayers[0].ResetForGame();
    g_aPlayers[0].StartGame(0);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_STEEL], 20000);
    EXPECT_EQ(g_aPlayers[0].m_bComputer, 0);
}

TEST_F(PlayerTest, SnapshotsSkipGonePlayersOnlyWhenAsked)
{
    CPlayer& p = g_aPlayers[2];
    p.m_bGone = 1;
    p.m_anPeriod[STAT_KILLS] = 3;
    // With the argument 1 a gone player is passed over entirely: no snapshot is made and the
    // period's counters keep their values. With 0 the same player gets a snapshot, which takes
    // over the counters and sets them back to zero.
    p.TakeStatsSnapshot(1);
    EXPECT_EQ(p.m_pFirstSnapshot, nullptr);
    EXPECT_EQ(p.m_anPeriod[STAT_KILLS], 3);
    g_dwGameTime = 60000;
    p.TakeStatsSnapshot(0);
    p.m_anPeriod[STAT_MINED] = 9;
    g_dwGameTime = 120000;
    p.TakeStatsSnapshot(0);
    ASSERT_NE(p.m_pFirstSnapshot, nullptr);
    EXPECT_EQ(p.m_anPeriod[STAT_KILLS], 0);
    // Offsets are in bytes into a snapshot: 0 is the game time, 4 the kills and 48 the mined
    // amount. The 3 kills fall in the first snapshot and the 9 mined in the second, hence {3, 0}
    // and {0, 9}. Offset 2, which is not on a four-byte boundary, and offset 52 read as zeros, yet
    // still give one value per snapshot.
    const struct {
        int nOffset;
        std::vector<int32_t> values;
    } aCases[] = {{0, {60000, 120000}}, {4, {3, 0}}, {48, {0, 9}}, {2, {0, 0}}, {52, {0, 0}}};
    for (const auto& c : aCases) {
        int n = -1;
        // The caller owns the returned array and must free it with delete[].
        std::unique_ptr<int32_t[]> pValues(p.GetStatsSeries(&n, c.nOffset));
        ASSERT_EQ(n, 2) << c.nOffset;
        EXPECT_EQ(std::vector<int32_t>(pValues.get(), pValues.get() + n), c.values) << c.nOffset;
    }
    // The game time is a global that this test moved, so it is put back for the tests that follow.
    g_dwGameTime = 0;
}

TEST_F(PlayerTest, StatsSeriesStopsAtTheRulesCapacity)
{
    CPlayer& p = g_aPlayers[0];
    g_GameRules.m_nNextSnapshotMinute = 2;  // capacity 12, series of 22 at most
    // 30 snapshots are more than the 22 the series may hold, so the cut takes effect. Only the
    // length is checked here, not which snapshots are kept.
    for (int i = 0; i < 30; ++i) p.TakeStatsSnapshot(0);
    int n = 0;
    std::unique_ptr<int32_t[]> pValues(p.GetStatsSeries(&n, 0));
    EXPECT_EQ(n, 22);
}

TEST_F(PlayerTest, GroupListsFollowTheTypeBits)
{
    // A key holds the bit itself together with the bits of the wider kinds it belongs to: 0x400
    // gives 0x400 + 0x200 = 0x600, and 0x2000 gives 0x8000 + 0x2000 + 0x800 + 0x200 = 0xAA00. The
    // bits 0x80 and 0x1000000, just outside the range of groups, give 0.
    const struct {
        uint32_t dwBit;
        int nKey;
    } aCases[] = {{0x100, 0x100},    {0x400, 0x600},     {0x2000, 0xAA00},   {0x4000, 0xC200},
                  {0x40000, 0x60100}, {0x400000, 0x408200}, {0x800000, 0x80C200}, {0x80, 0},
                  {0x1000000, 0}};
    for (const auto& c : aCases) EXPECT_EQ(GroupKeyOfTypeBit(c.dwBit), c.nKey) << std::hex << c.dwBit;

    // 0xA01 contains the bits 0x800 and 0x200 but not 0x100, so one object is counted in two
    // groups, and a single Remove has to take it out of both as well as out of its unit record's
    // list.
    const int nSpec = AddSpec(3, 0xA01);
    CGameObject* pObject = AddObject(3, nSpec, 3 * 1024 + 5);
    EXPECT_EQ(CountPlayerObjectsOfSpec(3, nSpec), 1);
    EXPECT_EQ(CountPlayerObjectsOfGroup(3, 0x200), 1);
    EXPECT_EQ(CountPlayerObjectsOfGroup(3, 0x800), 1);
    EXPECT_EQ(CountPlayerObjectsOfGroup(3, 0x100), 0);
    EXPECT_EQ(CountPlayerObjectsOfType(3, 0xA01), 1);
    g_aPlayers[3].m_ObjectsBySpec.Remove(pObject);
    EXPECT_EQ(CountPlayerObjectsOfSpec(3, nSpec), 0);
    EXPECT_EQ(CountPlayerObjectsOfGroup(3, 0x200), 0);
    EXPECT_EQ(CountPlayerObjectsOfGroup(3, 0x800), 0);
    // An object without unit record is not filed.
    CGameObject plain(nullptr, nullptr);
    plain.Type = 0x200;
    g_aPlayers[3].m_ObjectsBySpec.Add(&plain);
    EXPECT_EQ(CountPlayerObjectsOfGroup(3, 0x200), 0);
}

TEST_F(PlayerTest, LookingUpAnAbsentSpecLeavesAnEmptyList)
{
    EXPECT_TRUE(GetPlayerObjectsOfSpec(4, 17).empty());
    // The lookup itself creates the entry, so asking for an absent unit record changes the map,
    // although the list stays empty.
    EXPECT_EQ(g_aPlayers[4].m_ObjectsBySpec.m_BySpec.count(17), 1u);
    EXPECT_TRUE(GetPlayerObjectsOfSpec(8, 0).empty());
    EXPECT_EQ(CountPlayerObjects(-1), 0);
}

TEST_F(PlayerTest, ChainOfAllObjectsIsDoublyLinked)
{
    CPlayer& p = g_aPlayers[0];
    CGameObject a(nullptr, nullptr), b(nullptr, nullptr), c(nullptr, nullptr);
    // Walks the chain forwards and checks at each step that the next object points back, so a
    // half-mended link fails even when the forward order looks right.
    auto chain = [&] {
        std::vector<CGameObject*> v;
        for (CGameObject* q = p.GetFirstObject(); q; q = q->m_pNextOwned) {
            if (q->m_pNextOwned) {
                EXPECT_EQ(q->m_pNextOwned->m_pPrevOwned, q);
            }
            v.push_back(q);
        }
        return v;
    };
    // New objects go in at the head, so adding a, b, c reads back as c, b, a. The removals then
    // take one from the middle, the head, and the last one left. All three must be out before the
    // test ends, since they are locals and the player would keep pointers to them.
    p.AddObject(&a);
    p.AddObject(&b);
    p.AddObject(&c);
    EXPECT_EQ(chain(), (std::vector<CGameObject*>{&c, &b, &a}));
    p.RemoveObject(&b);
    EXPECT_EQ(chain(), (std::vector<CGameObject*>{&c, &a}));
    EXPECT_EQ(b.m_pNextOwned, nullptr);
    EXPECT_EQ(b.m_pPrevOwned, nullptr);
    p.RemoveObject(&c);
    EXPECT_EQ(chain(), (std::vector<CGameObject*>{&a}));
    EXPECT_EQ(a.m_pPrevOwned, nullptr);
    p.RemoveObject(&a);
    EXPECT_EQ(p.GetFirstObject(), nullptr);
}

TEST_F(PlayerTest, BuildingChainHoldsEachBuildingOnce)
{
    // Buildings join their owner's chain as they are made; building C is another player's.
    const int nSpec = AddSpec(0, 0x102);
    const int nOther = AddSpec(1, 0x102);
    auto make = [](int nPlayer, int nKind) {
        const ObjectBirthMessage m = MakeBirthMessage(kNoObject, nPlayer, nKind, Vec3(), 0.0f);
        return std::make_unique<CBuilding>(&m, &g_aUnitSpecs[nPlayer][nKind]);
    };
    const auto pA = make(0, nSpec);
    const auto pB = make(0, nSpec);
    const auto pC = make(1, nOther);
    CPlayer& p = g_aPlayers[0];
    // A joined the chain when it was made, so this second call must change nothing. Were it linked
    // again, A would become the head and B would no longer be first.
    p.AddBuilding(pA.get());
    EXPECT_EQ(p.GetFirstBuilding(), pB.get());
    EXPECT_EQ(pB->GetNextBuilding(), pA.get());
    EXPECT_EQ(pA->GetNextBuilding(), nullptr);
    // C is in player 1's chain, so player 0's chain has to come through this call unchanged.
    p.RemoveBuilding(pC.get());  // not in the chain
    p.RemoveBuilding(pA.get());
    EXPECT_EQ(p.GetFirstBuilding(), pB.get());
    EXPECT_EQ(pB->GetNextBuilding(), nullptr);
}

TEST_F(PlayerTest, UnitLimit)
{
    const int nTank = AddSpec(0, 0xA01);
    const int nMine = AddSpec(0, 0x2000201);
    CObjectsBySpec& lists = g_aPlayers[0].m_ObjectsBySpec;
    const struct {
        int nUnits;
        int nMines;
        int nUnitMax;
        bool bReached;
    } aCases[] = {
        {1023, 0, 5000, true},  // a whole range of indices whatever "Unit.Max" says
        {1022, 0, 5000, false},
        {10, 0, 10, true},
        {9, 0, 10, false},
        {9, 5, 10, false},  // land mines do not count against "Unit.Max"
    };
    for (const auto& c : aCases) {
        // Only the lengths of the lists count towards the limit, so null pointers serve as units.
        // In the last case 9 units and 5 mines make 14, over the maximum of 10, but the mines are
        // left out and 9 is below it.
        lists.m_BySpec[nTank].assign(size_t(c.nUnits), nullptr);
        lists.m_BySpec[nMine].assign(size_t(c.nMines), nullptr);
        g_GameRules.m_Settings.m_nUnitMax = c.nUnitMax;
        EXPECT_EQ(g_aPlayers[0].IsUnitLimitReached(), c.bReached) << c.nUnits << " " << c.nMines;
    }
    lists.Clear();
}

TEST_F(PlayerTest, NearestSupplyShipSkipsDestroyedAndPrefersTheEarlierOnATie)
{
    const int nShip = AddSpec(1, 0x80201);
    // Seen from the origin the ships are 500, 10, 100 and 100 away. The one at 10 is destroyed,
    // and of the two at 100 the one filed first wins. Seen from x = 600 the first ship is only 100
    // away and is chosen.
    CGameObject* pFar = AddObject(1, nShip, 1025, 500.0f, 0.0f);
    CGameObject* pNearDead = AddObject(1, nShip, 1026, 10.0f, 0.0f);
    CGameObject* pTieA = AddObject(1, nShip, 1027, 0.0f, 100.0f);
    AddObject(1, nShip, 1028, 100.0f, 0.0f);
    pNearDead->State |= STATE_DESTROYED;
    const Vec3 vFrom(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(g_aPlayers[1].FindNearestSupplyShip(&vFrom), pTieA->m_oi);
    EXPECT_EQ(g_aPlayers[1].FindNearestRepairVehicle(&vFrom), 0xFFFF);  // no such unit record
    const Vec3 vFar(600.0f, 0.0f, 0.0f);
    EXPECT_EQ(g_aPlayers[1].FindNearestSupplyShip(&vFar), pFar->m_oi);
}

TEST_F(PlayerTest, ScoutingRadiusReachesTheNearestCoal)
{
    // The base centre, not the start position (0, 0): the player's only object, at (1000, 1000);
    // the coal deposits of the level around it.
    CGameSettings settings;
    settings.SetDefaults();
    settings.m_nInitialDeposit = 10;
    g_GameRules.SetSettings(settings);
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    CResourceDeposit::UpdateSectorSize();
    CGameObject* pBase = AddObject(0, AddSpec(0, 0xAA01), kNoObject, 1000.0f, 1000.0f);
    // The fixture's AddObject sets only vPos, so the world position is filled in here. The object
    // is then linked into the player's own chain as well, which filing by unit record does not do.
    pBase->vWorldPos = pBase->vPos;
    g_aPlayers[0].AddObject(pBase);
    constexpr int kLevelCoal = 1;
    // The distance is an estimate without a square root: the larger of the two offsets plus half
    // the smaller. For (300, 400) that is 400 + 150 = 550, where the exact distance is 500. Coal
    // 100 away, or no coal at all, gives the lower bound of 300.
    const struct {
        bool bCoal;
        Vec3 vCoal;
        float fRadius;
    } aCases[] = {
        {true, Vec3(1450.0f, 0.0f, 1000.0f), 450.0f},
        {true, Vec3(1300.0f, 0.0f, 1400.0f), 550.0f},  // 300 + 400 - 150
        {true, Vec3(1100.0f, 0.0f, 1000.0f), 300.0f},
        {false, Vec3(), 300.0f},
    };
    for (const auto& c : aCases) {
        // Coal left from the case before would still be found, and the last case needs a map
        // without any.
        g_DepositGrid.ClearDeposits();
        if (c.bCoal) {
            const LndDeposit record{0, c.vCoal.x, c.vCoal.z, 0, kLevelCoal};
            CResourceDeposit::AddFromLevel(&record);
        }
        g_aPlayers[0].ComputeScoutingRadius();
        EXPECT_EQ(g_aPlayers[0].m_fScoutingRadius, c.fRadius);
    }
    // The chain must let go of the base before TearDown frees it.
    g_aPlayers[0].RemoveObject(pBase);
    g_DepositGrid.ClearDeposits();
}

// ---- The saved-game block -------------------------------------------------------------

std::vector<uint8_t> Block(uint16_t oiFirst)
{
    // Builds a version 1 block with at most one object; 0xFFFF stands for none and leaves out the
    // index as well as the flag. The index takes two bytes, low byte first, while the other fields
    // are four bytes wide, so a block with an object is 126 bytes long and one without is 124.
    std::vector<uint8_t> b;
    PutU32(b, 0);
    PutU32(b, 0);  // no planner
    PutU32(b, 0);
    PutU32(b, 0);  // no computer player data
    PutU32(b, 0);
    PutU32(b, oiFirst == 0xFFFF ? 0 : 1);
    if (oiFirst != 0xFFFF) {
        b.push_back(uint8_t(oiFirst));
        b.push_back(uint8_t(oiFirst >> 8));
    }
    PutU32(b, 0);  // no building
    PutU32(b, 0);  // no truck
    for (int32_t n : {100, -1, 300, 400, 500}) PutU32(b, uint32_t(n));
    for (int i = 0; i < 15; ++i) PutU32(b, uint32_t(i));
    PutU32(b, 1);
    PutU32(b, 45);
    PutU32(b, 0xABCD);
    return b;
}

TEST_F(PlayerTest, LoadReadsTheBlock)
{
    const int nSpec = AddSpec(2, 0xA01);
    CGameObject* pObject = AddObject(2, nSpec, 2 * 1024 + 1);
    // Load turns the index in the block into a pointer through the global table, so the object has
    // to be there first.
    PutInTable(pObject);
    const std::vector<uint8_t> b = Block(pObject->m_oi);
    CPlayer& p = g_aPlayers[2];
    size_t cbUsed = 0;
    std::string strError;
    ASSERT_TRUE(p.Load(b.data(), b.size(), 1, &cbUsed, &strError)) << strError;
    EXPECT_EQ(cbUsed, b.size());
    EXPECT_EQ(p.GetFirstObject(), pObject);
    EXPECT_EQ(p.m_anStocks[0], 100);
    EXPECT_EQ(p.m_anStocks[1], -1);
    // The block's fifteen values run from 0 to 14. The first eleven fill m_anPriorities, and the
    // other four, 11 to 14, go to m_anPriorityExtra, whose last element is therefore 14.
    EXPECT_EQ(p.m_anPriorities[10], 10);
    EXPECT_EQ(p.m_anPriorityExtra[3], 14);
    EXPECT_EQ(p.m_bAutoSale, 1);
    EXPECT_EQ(p.m_nAutoSalePercent, 45);
    EXPECT_EQ(p.m_nReportedChecksum, 0xABCD);
    // Load left the player's chain pointing at an object that TearDown frees, so the chain is cut
    // here.
    p.m_pFirstObject = nullptr;
}

TEST_F(PlayerTest, DamagedBlockRefusedAndPlayerUnchanged)
{
    const int nSpec = AddSpec(2, 0xA01);
    CGameObject* pOwn = AddObject(2, nSpec, 2 * 1024 + 1);
    PutInTable(pOwn);
    const int nOther = AddSpec(3, 0xA01);
    CGameObject* pForeign = AddObject(3, nOther, 3 * 1024 + 1);
    PutInTable(pForeign);
    const std::vector<uint8_t> good = Block(pOwn->m_oi);

    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> b;
    };
    std::vector<Case> aCases;
    // The cuts fall inside the first field, inside the object flag at bytes 20 to 23, right after
    // the object's index, and one byte before the end. The last one shows that even the final
    // field is checked before the player is changed.
    for (size_t n : {size_t(0), size_t(3), size_t(22), size_t(26), good.size() - 1})
        aCases.push_back({"cut short", std::vector<uint8_t>(good.begin(), good.begin() + long(n))});
    // This index lies in player 2's own range, but its table slot is empty. 9000 lies beyond the
    // eight ranges of 1024, and the third index names a real object that belongs to player 3.
    aCases.push_back({"object index of no object", Block(2 * 1024 + 9)});
    aCases.push_back({"object index past the table", Block(9000)});
    aCases.push_back({"another player's object", Block(pForeign->m_oi)});
    std::vector<uint8_t> withPlanner = good;
    withPlanner[4] = 1;
    aCases.push_back({"a planner without a reader", withPlanner});
    std::vector<uint8_t> withBuilding = good;
    withBuilding[30] = 1;  // a building index follows, none is there
    aCases.push_back({"a building flag without its index", withBuilding});

    for (const Case& c : aCases) {
        CPlayer& p = g_aPlayers[2];
        // These differ from the 100 and 0xABCD that the block carries, so a field stored before
        // the refusal would show.
        p.m_anStocks[0] = 77;
        p.m_nReportedChecksum = 5;
        std::string strError;
        EXPECT_FALSE(p.Load(c.b.data(), c.b.size(), 1, nullptr, &strError)) << c.pszWhat;
        EXPECT_FALSE(strError.empty()) << c.pszWhat;
        EXPECT_EQ(p.m_anStocks[0], 77) << c.pszWhat;
        EXPECT_EQ(p.m_nReportedChecksum, 5) << c.pszWhat;
        EXPECT_EQ(p.GetFirstObject(), nullptr) << c.pszWhat;
    }
}

// A whole-state block's snapshot count larger than what the block still holds is damage, told
// as such before anything is sized from it.
TEST_F(PlayerTest, ASnapshotCountTheBlockCannotHoldIsRefused)
{
    const int nSpec = AddSpec(2, 0xA01);
    CGameObject* pOwn = AddObject(2, nSpec, 2 * 1024 + 1);
    PutInTable(pOwn);
    std::vector<uint8_t> b = Block(pOwn->m_oi);
    for (int i = 0; i < 4; ++i) PutU32(b, 0);                // start position, scouting radius
    for (int i = 0; i < kPeriodCounters; ++i) PutU32(b, 0);  // this period's counters
    PutU32(b, 60000);                                        // snapshots, none of them there
    // The 20 bytes that follow are far too few for 60000 snapshots, so the count can be refused by
    // comparing it with the bytes left.
    for (int i = 0; i < 5; ++i) PutU32(b, 0);
    std::string strError;
    EXPECT_FALSE(g_aPlayers[2].Load(b.data(), b.size(), kWholeStateRecordVersion, nullptr, &strError));
    // The exact text is compared so that a refusal for some other reason does not pass the test.
    EXPECT_EQ(strError, "player block's statistics are damaged");
    EXPECT_EQ(g_aPlayers[2].GetFirstObject(), nullptr);
}

TEST_F(PlayerTest, ResetPlayersRestoresTheProgramStart)
{
    CPlayer& p = g_aPlayers[5];
    p.m_bComputer = 1;
    p.m_anStocks[0] = 9;
    p.m_bQuit = 1;
    p.m_nAutoSalePercent = 80;
    p.TakeStatsSnapshot(0);
    // The number is changed on purpose: the reset must give each player the number of its own
    // slot, here 5, and not merely leave the field as it was.
    p.m_nPlayerNumber = 2;
    ResetPlayers();
    EXPECT_EQ(p.m_bComputer, 0);
    EXPECT_EQ(p.m_anStocks[0], 0);
    EXPECT_EQ(p.m_bQuit, 0);
    EXPECT_EQ(p.m_nAutoSalePercent, 30);
    EXPECT_EQ(p.m_pFirstSnapshot, nullptr);
    EXPECT_EQ(p.m_bResynced, 1);
    EXPECT_EQ(p.m_anPriorities[0], 5);
    EXPECT_EQ(p.m_nPlayerNumber, 5);
}

} // namespace
