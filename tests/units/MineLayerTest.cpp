// The mine layer: arming a place, the point list, laying, restocking and its record.
#include "../support/InterfaceStandIn.h"
#include "LandMineTestWorld.h"

#include "economy/StockYard.h"
#include "objects/ArmedWeapons.h"

#include "interface/InterfaceSeams.h"
#include "match/GameMessage.h"
#include "match/MineOrders.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "match/Slices.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Drives mine layers through their cycle of choosing a place, laying, restocking in a building and
// driving back, and checks the commands and records that feed it. The tests put a layer straight
// into a state by setting its fields, run one slice and read the state that follows. Orders arrive
// as raw message bytes, either handed to the command handler directly or sent through the
// dispatcher, which also checks sender and size. Points are queued on the layer, and the number of
// mines placed, out of 30, decides how many are kept and when it must restock.
constexpr uint32_t kTypeStockYard = 0x60107;
constexpr uint32_t kTypePlant = 0x60101;

// A fixture of layers, buildings and hand-built messages. The world underneath is built first, so
// its mine records already exist when a test births a layer.
class MineLayerTest : public ::testing::Test, public LandMineTestWorld {
protected:
    MineLayerTest()
    {
        // In play style 1 laid mines are counted against the load; style 0 is the skirmish, where
        // they are not. Tests that need the other style set it themselves.
        SetPlayStyle(1);
    }

    CMineLayer* Layer(int nPlayer, float x, float z)
    {
        CMineLayer* p = BirthUnit<CMineLayer>(nPlayer, AddSpec(nPlayer, int32_t(CMineLayer::TYPE), 800), x, z);
        // The world position is set by hand because no transform update has run, and the layer
        // takes its return position from it.
        p->vWorldPos = p->vPos;
        return p;
    }
    // A structure is a stock-keeping building of the economy's class, with the test's work
    // rate and ammunition and fuel reserves; anything else a plain object.
    CGameObject* Building(uint32_t dwType, float x, float z)
    {
        const int nSpec = AddSpec(0, int32_t(dwType), 5000);
        if (!(dwType & TYPE_STRUCTURE))
            return Birth(0, nSpec, x, z);
        UnitSpec& spec = g_aUnitSpecs[0][nSpec];
        // The capacities are put in the record before the birth and lie far above the 100000 a
        // test stores at most, so they do not limit the reserves.
        spec.anTables[SPEC_CAPACITY][kResourceAmmunition] = 1000000;
        spec.anTables[SPEC_CAPACITY][kResourceFuel] = 1000000;
        CPlantVariant* p = BirthBuilding<CPlantVariant>(0, nSpec, x, z);
        // The fixture's values are copied at birth. Changing them later affects only buildings
        // made afterwards; a reserve of a standing building is changed on the building itself.
        p->m_fWorkRate = m_fWorkRate;
        p->SetInputReserve(kResourceAmmunition, m_nAmmo);
        p->SetInputReserve(kResourceFuel, m_nFuel);
        return p;
    }
    // Command 80 for the layers at the point.
    static void SendPlace(const Vec3& v, std::initializer_list<uint16_t> ids)
    {
        // The layout is type at 0, size at 4, the point as three floats from 12, the id count at
        // 24 and 2 bytes an id from 26. Two ids make 30 bytes.
        std::vector<uint8_t> m(26 + 2 * ids.size());
        reinterpret_cast<CGameMessage*>(m.data())->Clear(CMD_MINE_LAYER_PLACE, int32_t(m.size()));
        WriteMessageF32(m.data(), 12, v.x);
        WriteMessageF32(m.data(), 16, v.y);
        WriteMessageF32(m.data(), 20, v.z);
        WriteMessageU16(m.data(), 24, uint16_t(ids.size()));
        size_t i = 0;
        for (uint16_t oi : ids)
            WriteMessageU16(m.data(), 26 + 2 * i++, oi);
        // The handler is called directly, so the dispatcher's checks of sender and size do not run
        // here.
        OnCommandMineLayerPlace(reinterpret_cast<const CGameMessage*>(m.data()));
    }
    void Water(int c0, int r0, int c1, int r1)
    {
        // Both ends are included. Cells are 30 units wide, so columns 30 to 35 and rows 20 to 25
        // cover x 900 to 1080 and z 600 to 780; the tests' wet point (960, 690) falls in column
        // 32, row 23.
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                m_Grid.Map(c, r) = 0x20;
        // The grid is built again because the first build, in the world's constructor, came before
        // these cells were changed.
        m_Grid.Build(30.0f);
    }

    float m_fWorkRate = 1.0f;
    int32_t m_nAmmo = 100000;
    int32_t m_nFuel = 100000;
};

TEST_F(MineLayerTest, ArmedModeOneMoveOnLandChoosesThePlace)
{
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    p->m_bReadyToPlace = 1;
    const Vec3 vAt(700.0f, 0.0f, 640.0f);
    // While the layer is armed, a move order is taken as the choice of a place. It uses up the
    // armed flag at once, but driving starts only with the next slice.
    EXPECT_EQ(p->m_Navigator.MoveTo(&vAt, 0.0f, 10.0f, 1), 1);
    EXPECT_EQ(p->m_lmpState, LAYER_PLACE_CHOSEN);
    EXPECT_EQ(p->m_bReadyToPlace, 0);
    EXPECT_FLOAT_EQ(p->m_vPlacePostion.x, 700.0f);
    EXPECT_EQ(p->UpdateSlice(1), 1);
    EXPECT_EQ(p->m_lmpState, LAYER_DRIVING);
}

TEST_F(MineLayerTest, FullLayerCannotArmAPlaceAndGoesToRestock)
{
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    // All 30 mines are out, so the move order cannot choose a place, and the next slice starts the
    // search for a yard instead.
    p->m_usMinesPlaced = 30;
    p->m_bReadyToPlace = 1;
    const Vec3 vAt(700.0f, 0.0f, 640.0f);
    p->m_Navigator.MoveTo(&vAt, 0.0f, 10.0f, 1);
    EXPECT_EQ(p->m_lmpState, LAYER_IDLE);
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_lmpState, LAYER_FIND_YARD);
    // The spot where it stood is remembered when the search begins, so that the layer can drive
    // back there after restocking.
    EXPECT_FLOAT_EQ(p->m_vReturnPos.x, p->vWorldPos.x);
    // No stock yard: it waits in state 3 and looks again.
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_lmpState, LAYER_FIND_YARD);
}

TEST_F(MineLayerTest, PlaceOverWaterDropsThePointListAndOnlyDrives)
{
    Water(30, 20, 35, 25);
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    p->AddMinePoint(Vec3(620.0f, 0.0f, 620.0f));
    p->AddMinePoint(Vec3(640.0f, 0.0f, 620.0f));
    p->m_bReadyToPlace = 1;
    const Vec3 vWet(960.0f, 0.0f, 690.0f);
    p->m_Navigator.MoveTo(&vWet, 0.0f, 10.0f, 1);
    // A wet place throws away the points queued earlier as well. The armed flag stays set, so the
    // next move order can still choose a place.
    EXPECT_TRUE(p->MinePoints().empty());
    EXPECT_EQ(p->m_nMinePointList, 0);
    EXPECT_EQ(p->m_lmpState, LAYER_IDLE);
    EXPECT_EQ(p->m_bReadyToPlace, 1);
}

TEST_F(MineLayerTest, PointsBeyondTheMinesLeftAreNotKept)
{
    struct Case {
        const char* pszName;
        int nStyle;
        uint16_t usPlaced;
        size_t nKept;
    };
    const Case cases[] = {{"3 left of 5 sent", 1, 27, 3}, {"none left", 1, 30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        SetPlayStyle(c.nStyle);
        CMineLayer* p = Layer(0, 600.0f, 600.0f);
        // With 27 of 30 placed, 3 mines are left: of the five points from x = 620 to 660 the first
        // three stay and the later ones are dropped. With 30 placed no point is kept.
        p->m_usMinesPlaced = c.usPlaced;
        for (int i = 0; i < 5; ++i)
            SendPlace(Vec3(620.0f + 10.0f * float(i), 0.0f, 620.0f), {p->m_oi});
        EXPECT_EQ(p->MinePoints().size(), c.nKept);
        EXPECT_EQ(size_t(p->m_nMinePointList), c.nKept);
        if (c.nKept > 0) {
            EXPECT_FLOAT_EQ(p->MinePoints().front().x, 620.0f);
        }
    }
}

TEST_F(MineLayerTest, CommandsActOnMineLayersOnly)
{
    CMineLayer* pLayer = Layer(0, 600.0f, 600.0f);
    CGameObject* pTank = Unit(0, 650.0f, 650.0f, 5.0f, false);
    // The tank and the empty id come before the layer, so a handler that stopped at the first
    // unfit id would leave the layer without its point.
    SendPlace(Vec3(620.0f, 0.0f, 620.0f), {pTank->m_oi, kNoObject, pLayer->m_oi});
    EXPECT_EQ(pLayer->MinePoints().size(), 1u);

    // The start command has no point: the count is at 12 and the ids follow from 14, so three ids
    // make 20 bytes.
    std::vector<uint8_t> m(14 + 6);
    reinterpret_cast<CGameMessage*>(m.data())->Clear(CMD_MINE_LAYER_START, int32_t(m.size()));
    WriteMessageU16(m.data(), 12, 3);
    WriteMessageU16(m.data(), 14, pTank->m_oi);
    WriteMessageU16(m.data(), 16, 9999);
    WriteMessageU16(m.data(), 18, pLayer->m_oi);
    OnCommandMineLayerStart(reinterpret_cast<const CGameMessage*>(m.data()));
    EXPECT_EQ(pLayer->m_bReadyToPlace, 1);
}

TEST_F(MineLayerTest, PointTheLayerCannotStandOnIsNotQueued)
{
    Water(30, 20, 35, 25);
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    // A wet point sent by command is merely skipped and leaves the queue open for the dry one
    // after it, unlike a wet move order, which empties the queue.
    SendPlace(Vec3(960.0f, 0.0f, 690.0f), {p->m_oi});
    SendPlace(Vec3(620.0f, 0.0f, 620.0f), {p->m_oi});
    ASSERT_EQ(p->MinePoints().size(), 1u);
    EXPECT_FLOAT_EQ(p->MinePoints().front().x, 620.0f);
}

TEST_F(MineLayerTest, LayingUsesAMineOutsideASkirmishOnly)
{
    for (int nStyle : {1, 0}) {
        SCOPED_TRACE(nStyle);
        SetPlayStyle(nStyle);
        CMineLayer* p = Layer(0, 600.0f, 600.0f);
        p->AddMinePoint(Vec3(620.0f, 0.0f, 620.0f));
        p->m_bPlacingFromList = 1;
        // Mines from the first round are still in the world, so the count is compared with the one
        // taken just before laying.
        const int nBefore = CountPlayerMines(0);
        p->PlaceMine();
        EXPECT_EQ(CountPlayerMines(0), nBefore + 1);
        EXPECT_EQ(p->m_usMinesPlaced, nStyle == 0 ? 0 : 1);
        // Laying from the list removes the point served and ends the placing mode, so with no
        // point left the layer is idle.
        EXPECT_TRUE(p->MinePoints().empty());
        EXPECT_EQ(p->m_bPlacingFromList, 0);
        EXPECT_EQ(p->m_lmpState, LAYER_IDLE);
    }
}

TEST_F(MineLayerTest, KindWithoutAPartReleasesAtItsOwnPosition)
{
    s_fGround = 0.0f;
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    // The layer is raised to 6 over ground at 0. Without a part node the mine starts from the
    // layer's own position, and 6 units at 6 a second give the 1000 ms checked below.
    p->SetPosition(600.0f, 6.0f, 600.0f);
    p->UpdateTransform(0);
    p->vWorldPos = p->vPos;
    EXPECT_EQ(p->m_pPartNode, nullptr);
    p->PlaceMine();
    CLandMine* pMine = nullptr;
    // The layer is among the player's objects too; AsLandMine gives null for it, so only the mine
    // is picked up.
    for (CGameObject* o = GetPlayerFirstObject(0); o; o = GetNextPlayerObject(o))
        if (CLandMine* m = AsLandMine(o))
            pMine = m;
    ASSERT_NE(pMine, nullptr);
    EXPECT_FLOAT_EQ(pMine->vPos.x, 600.0f);
    EXPECT_FLOAT_EQ(pMine->vPos.y, 6.0f);
    EXPECT_EQ(pMine->m_Navigator.m_Spline.GetDuration(), 1000u);
}

TEST_F(MineLayerTest, WithoutAMineRecordNothingIsLaidNorUsed)
{
    // This drops the mine record the world added for player 1. It has to come before the layer is
    // made, since Layer adds the layer's own record to the same table.
    g_anUnitSpecCount[1] = 0;
    CMineLayer* p = Layer(1, 600.0f, 600.0f);
    p->PlaceMine();
    EXPECT_EQ(CountPlayerMines(1), 0);
    // A mine that could not be made must not be charged to the load, yet the layer still returns
    // to idle.
    EXPECT_EQ(p->m_usMinesPlaced, 0);
    EXPECT_EQ(p->m_lmpState, LAYER_IDLE);
}

TEST_F(MineLayerTest, RestockPerSliceFollowsTheWorkRate)
{
    struct Case {
        const char* pszName;
        uint32_t dwBuilding;
        float fWorkRate;
        uint16_t usPlaced;
        int32_t nAmmo;
        uint16_t usPlacedAfter;
        int32_t nState;
    };
    // A slice restocks by work rate, but at least one mine, and no more than were placed or the
    // ammunition pays for. At 200 a mine, 300 buys one, so 5 placed become 4. The slice that buys
    // the last mine stays in the restocking state; leaving takes a slice that finds nothing to do.
    const Case cases[] = {
        {"rate 0.5 gives 3", kTypeStockYard, 0.5f, 10, 100000, 7, LAYER_RESTOCKING},
        {"rate 0.1 still gives 1", kTypeStockYard, 0.1f, 10, 100000, 9, LAYER_RESTOCKING},
        {"no more than were placed", kTypePlant, 2.0f, 2, 100000, 0, LAYER_RESTOCKING},
        {"ammunition for one and a half", kTypePlant, 1.0f, 5, 300, 4, LAYER_RESTOCKING},
        {"no ammunition: leaves", kTypePlant, 1.0f, 5, 0, 5, LAYER_LEAVING},
        {"nothing to buy: leaves", kTypePlant, 1.0f, 0, 100000, 0, LAYER_LEAVING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_fWorkRate = c.fWorkRate;
        m_nAmmo = c.nAmmo;
        CGameObject* pBuilding = Building(c.dwBuilding, 300.0f, 300.0f);
        CMineLayer* p = Layer(0, 600.0f, 600.0f);
        p->m_usMinesPlaced = c.usPlaced;
        // The layer is put inside by hand: contained by the building, bound for it and in its
        // waiting list, as the restocking state expects.
        p->m_oiContainedBy = pBuilding->m_oi;
        p->m_oiBuildingToEnter = pBuilding->m_oi;
        p->m_lmpState = LAYER_RESTOCKING;
        CBuilding* pQueue = AsBuilding(pBuilding);
        pQueue->AddWaiting(p->m_oi);
        p->UpdateSlice(1);
        EXPECT_EQ(p->m_usMinesPlaced, c.usPlacedAfter);
        EXPECT_EQ(p->m_lmpState, c.nState);
        // Leaving also takes the layer off the waiting list; otherwise it would go on holding a
        // place there.
        EXPECT_EQ(pQueue->IsWaiting(p->m_oi), c.nState != LAYER_LEAVING);
    }
}

TEST_F(MineLayerTest, StockYardRepairsAndFuelAloneKeepsTheLayerInside)
{
    // With no ammunition and no mines placed, only damage and fuel are left to keep the layer in
    // the yard.
    m_nAmmo = 0;
    CGameObject* pYard = Building(kTypeStockYard, 300.0f, 300.0f);
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    p->TakeDamage(300);
    p->m_fFuelGuzzled = 50.0f;
    p->m_oiContainedBy = pYard->m_oi;
    p->m_lmpState = LAYER_RESTOCKING;
    m_fWorkRate = 1.0f;
    p->UpdateSlice(1);
    // One slice makes good all 300 points of damage and 7 units of fuel, 50 - 7 = 43. Having
    // received something, the layer stays.
    EXPECT_EQ(p->GetHitPoints(), p->GetMaxHitPoints());
    EXPECT_FLOAT_EQ(p->m_fFuelGuzzled, 43.0f);
    EXPECT_EQ(p->m_lmpState, LAYER_RESTOCKING);
    // The layer still lacks 43 units of fuel, but an empty reserve means the slice gives nothing,
    // and that is what sends it out.
    static_cast<CPlantVariant*>(pYard)->SetInputReserve(kResourceFuel, 0);
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_lmpState, LAYER_LEAVING);
}

TEST_F(MineLayerTest, GoneRestockBuildingSendsTheLayerBackToIdle)
{
    CGameObject* pYard = Building(kTypeStockYard, 300.0f, 300.0f);
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    p->m_usMinesPlaced = 4;
    p->m_oiContainedBy = pYard->m_oi;
    p->m_lmpState = LAYER_RESTOCKING;
    // The building goes while the layer is inside. The next slice must clear the container id, or
    // the layer would stay bound to an object that no longer exists.
    RemoveObjectById(pYard->m_oi);
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_lmpState, LAYER_IDLE);
    EXPECT_EQ(p->m_oiContainedBy, kNoObject);
}

TEST_F(MineLayerTest, RepairVehicleRestocksOneMineForTwoHundred)
{
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    p->m_usMinesPlaced = 2;
    EXPECT_EQ(p->RestockMines(1), 200);
    EXPECT_EQ(p->m_usMinesPlaced, 1);
    // The price follows the mines really restocked: five are asked for, one is still missing, so
    // the answer is 200 and not 1000. With none missing it is 0.
    EXPECT_EQ(p->RestockMines(5), 200);
    EXPECT_EQ(p->RestockMines(1), 0);
    EXPECT_EQ(p->m_usMinesPlaced, 0);
}

TEST_F(MineLayerTest, GoRestockAtTakesAStockYardOrAnAmmunitionPlantOnly)
{
    // The product depends on the building's position alone, so the table picks it through x: 100
    // gives product 2, which is accepted for a plant, and 300 gives 3, which is not.
    g_ObjectUnitHooks.pfnProduct = [](CGameObject* b) { return b->vPos.x < 200.0f ? 2 : 3; };
    struct Case {
        const char* pszName;
        uint32_t dwType;
        float x;
        bool bTaken;
    };
    // The yard stands at 300 and so has the refused product, yet it is taken for its type. The
    // tank at 100 has the right product but is no building.
    const Case cases[] = {
        {"stock yard", kTypeStockYard, 300.0f, true},
        {"ammunition plant", kTypePlant, 100.0f, true},
        {"steel plant", kTypePlant, 300.0f, false},
        {"tank", 0xAA01, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CGameObject* pBuilding = Building(c.dwType, c.x, 300.0f);
        CMineLayer* p = Layer(0, 600.0f, 600.0f);
        p->GoRestockAt(pBuilding->m_oi);
        EXPECT_EQ(p->m_lmpState, c.bTaken ? LAYER_WAIT_ENTRY : LAYER_IDLE);
        EXPECT_EQ(p->m_oiBuildingToEnter, c.bTaken ? pBuilding->m_oi : kNoObject);
        const CBuilding* pQueue = AsBuilding(pBuilding);
        // AsBuilding gives null for the tank, so the pointer is tested before the queue is asked.
        EXPECT_EQ(pQueue && pQueue->IsWaiting(p->m_oi), c.bTaken);
    }
}

TEST_F(MineLayerTest, LayerLeavesAndDrivesBack)
{
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    p->m_vReturnPos = Vec3(900.0f, 0.0f, 900.0f);
    p->m_oiBuildingToEnter = 77;
    p->m_lmpState = LAYER_LEAVING;
    p->m_oiContainedBy = 77;
    p->UpdateSlice(1);
    // While it is still contained the layer only waits; the order to drive back is given in the
    // first slice that finds it outside.
    EXPECT_EQ(p->m_lmpState, LAYER_LEAVING);
    p->m_oiContainedBy = kNoObject;
    p->UpdateSlice(1);
    EXPECT_EQ(p->m_lmpState, LAYER_IDLE);
    EXPECT_EQ(p->m_oiBuildingToEnter, kNoObject);
    // A path shows that it is really driving to the return position, although its state is already
    // idle.
    EXPECT_GT(p->m_Navigator.m_path.nSteps, 0);
}

TEST_F(MineLayerTest, RecordSavesLoadsAndSavesTheSame)
{
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    p->m_usMinesPlaced = 4;
    // The points differ in height as well, so a record that lost y would be noticed.
    p->AddMinePoint(Vec3(620.0f, 1.5f, 620.0f));
    p->AddMinePoint(Vec3(640.0f, 2.5f, 620.0f));
    p->m_lmpState = LAYER_DRIVING;
    p->m_vPlacePostion = Vec3(610.0f, 0.0f, 611.0f);
    p->m_vReturnPos = Vec3(1.0f, 2.0f, 3.0f);
    p->m_bPlacingFromList = 1;
    p->m_oiBuildingToEnter = 42;
    const std::vector<uint8_t> saved = SaveOf(p);

    // The copy is born elsewhere with an empty list, so what it holds after loading comes from the
    // record.
    CMineLayer* pCopy = Layer(0, 100.0f, 100.0f);
    ASSERT_TRUE(LoadInto(pCopy, saved));
    EXPECT_EQ(pCopy->MinePoints().size(), 2u);
    EXPECT_FLOAT_EQ(pCopy->MinePoints()[1].y, 2.5f);
    EXPECT_EQ(pCopy->m_oiBuildingToEnter, 42);
    EXPECT_EQ(SaveOf(pCopy), saved);
}

TEST_F(MineLayerTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    const std::vector<uint8_t> good = SaveOf(p);
    // The layer's part with no points: 2 + 2 + 4 + 12 + 4 + 4 + 4 + 12 + 2 bytes.
    const size_t nPart = good.size() - 46;
    // Writes the value's low bytes, lowest first, into a copy of the good record, so each case
    // differs from a valid one in a single field. Offsets count from the layer's part: carried at
    // 0, placed at 2, state at 4, point count at 24.
    auto patch = [&](size_t nOffset, uint32_t nValue, int nBytes) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < nBytes; ++i)
            b[nPart + nOffset + size_t(i)] = uint8_t(nValue >> (8 * i));
        return b;
    };
    // The counts probe the limit of 30 and the arithmetic behind it. At 12 bytes a point,
    // 0x40000000 points come to 0x300000000 bytes, which is 0 in 32 bits, so a size check made
    // after such a product would pass.
    const struct {
        const char* pszName;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"31 points", patch(24, 31, 4)},
        {"a huge point count", patch(24, 0x40000000u, 4)},
        {"a negative point count", patch(24, 0xFFFFFFFFu, 4)},
        {"2 points that are not there", patch(24, 2, 4)},
        {"state 7", patch(4, 7, 4)},
        {"more placed than carried", patch(2, 31, 2)},
        {"more than 30 carried", patch(0, 40, 2)},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        CMineLayer* pTarget = Layer(0, 700.0f, 700.0f);
        // The target has a point of its own, so a load that empties the list before it finds the
        // damage is caught by the comparison.
        pTarget->AddMinePoint(Vec3(5.0f, 6.0f, 7.0f));
        const std::vector<uint8_t> before = SaveOf(pTarget);
        EXPECT_FALSE(LoadInto(pTarget, c.bytes));
        EXPECT_EQ(SaveOf(pTarget), before);
    }
}

TEST_F(MineLayerTest, InformationShowsMinesLeftAndTheState)
{
    static std::vector<std::string> s_rows;
    // The list is static and outlives a run of the test, so it is emptied before use.
    s_rows.clear();
    InterfaceStandIn panel;
    panel.bPanelShown = true;
    // Text and bars go into one list in the order they are shown, and a null text becomes an empty
    // row, so positions can be counted from the end.
    panel.onText = [](const char*, const char* t) { s_rows.push_back(t ? t : ""); };
    panel.onBar = [](const char*, int v, int m, int, int) {
        s_rows.push_back(std::to_string(v) + "/" + std::to_string(m));
    };
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    p->m_usMinesPlaced = 12;
    p->m_lmpState = LAYER_RESTOCKING;
    p->ShowInfo();
    ASSERT_GE(s_rows.size(), 2u);
    // 30 carried less 12 placed leaves 18. The bar is the last row but one, with one more row
    // after it.
    EXPECT_EQ(s_rows[s_rows.size() - 2], "18/30");
}

} // namespace

namespace {

TEST_F(MineLayerTest, LayerSeesFiveHundredBeyondItsRadius)
{
    CMineLayer* p = Layer(0, 1201.0f, 1000.0f);
    // A radius of 5 gives a sight of 505, from x = 1201 to 1706. The unit at 1705 is 504 away and
    // seen; the one at 1707 is 506 away along x alone and is not.
    p->fRadiusXZ = 5.0f;
    CGameObject* pSeen = Unit(1, 1705.0f, 1000.0f, 2.0f, false);
    CGameObject* pUnseen = Unit(1, 1707.0f, 1010.0f, 2.0f, false);
    p->RevealAround(p->m_wSquare);
    // Bit 0 of the mask is player 0, the layer's owner.
    EXPECT_NE(pSeen->m_dwSeenBy & 1u, 0u);
    EXPECT_EQ(pUnseen->m_dwSeenBy & 1u, 0u);
}

} // namespace

namespace {

// Command 80 as the dispatcher gets it: the body as built, nothing checked yet.
std::vector<uint8_t> PlaceMessage(float x, float z, uint16_t nCount, std::initializer_list<uint16_t> ids)
{
    // The count is passed apart from the ids, so a message can claim more ids than it has. The
    // body is sized by the real ids, and the height at 16 stays zero.
    std::vector<uint8_t> m(26 + 2 * ids.size());
    reinterpret_cast<CGameMessage*>(m.data())->Clear(CMD_MINE_LAYER_PLACE, int32_t(m.size()));
    WriteMessageF32(m.data(), 12, x);
    WriteMessageF32(m.data(), 20, z);
    WriteMessageU16(m.data(), 24, nCount);
    size_t i = 0;
    for (uint16_t oi : ids)
        WriteMessageU16(m.data(), 26 + 2 * i++, oi);
    return m;
}

// The message cut to n bytes, its size field saying so.
std::vector<uint8_t> CutShort(std::vector<uint8_t> m, size_t n)
{
    m.resize(n);
    // The size field is corrected too, so the message is consistent in itself and fails only for
    // being too short for its command.
    WriteMessageI32(m.data(), 4, int32_t(n));
    return m;
}

TEST_F(MineLayerTest, DispatchedCommandsOrderTheSendersOwnLayersOnly)
{
    // A game without network: the local player 0 sends.
    CMineLayer* pOwn = Layer(0, 600.0f, 600.0f);
    CMineLayer* pForeign = Layer(1, 700.0f, 600.0f);
    // The cases run on the same two layers and the counts add up: the first adds one point, the
    // faulty ones leave it at 1, and the last shows that the layer still takes orders.
    const struct {
        const char* pszName;
        std::vector<uint8_t> message;
        size_t nOwnPoints;
    } cases[] = {
        {"own and foreign layer", PlaceMessage(620.0f, 620.0f, 2, {pForeign->m_oi, pOwn->m_oi}), 1},
        {"count beyond the body", PlaceMessage(630.0f, 620.0f, 3, {pOwn->m_oi, pOwn->m_oi}), 1},
        {"huge count", PlaceMessage(640.0f, 620.0f, 0xFFFF, {pOwn->m_oi}), 1},
        {"point not finite", PlaceMessage(std::numeric_limits<float>::quiet_NaN(), 620.0f, 1, {pOwn->m_oi}), 1},
        {"no ids for the count", PlaceMessage(650.0f, 620.0f, 1, {}), 1},
        {"body cut short", CutShort(PlaceMessage(655.0f, 620.0f, 1, {pOwn->m_oi}), 20), 1},
        {"own layer again", PlaceMessage(660.0f, 620.0f, 1, {pOwn->m_oi}), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::vector<uint8_t>& m = c.message;
        // This goes through the dispatcher, which sorts out the foreign layer and the malformed
        // bodies, unlike SendPlace, which calls the handler itself.
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(m.data()), false);
        EXPECT_EQ(pOwn->MinePoints().size(), c.nOwnPoints);
        EXPECT_TRUE(pForeign->MinePoints().empty());
    }
}

} // namespace

namespace {

TEST_F(MineLayerTest, ClickOnASelectedLayerArmsTheSelectedLayers)
{
    CMineLayer* pA = Layer(0, 600.0f, 600.0f);
    CMineLayer* pB = Layer(0, 640.0f, 600.0f);
    CMineLayer* pOther = Layer(0, 680.0f, 600.0f);
    CGameObject* pTank = Unit(0, 700.0f, 700.0f, 5.0f, false);
    struct Selection : UnitInterfaceStandIn {
        void GetOwnSelection(std::vector<uint16_t>* pOut) override { *pOut = ids; }
        std::vector<uint16_t> ids;
    } selection;
    // The tank must be left out and the layers keep the order of the selection, pB before pA, even
    // though pA is the one clicked.
    selection.ids = {pTank->m_oi, pB->m_oi, pA->m_oi};
    SetUnitInterfaceStandIn(&selection);
    g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
    EXPECT_TRUE(pA->OnClick());
    // The click only queues a command; no layer is armed until the bundle is run. The count is
    // asserted first because the bytes are read next.
    ASSERT_EQ(g_PendingCommands.nCount, 1);
    const uint8_t* pCommand = g_PendingCommands.abMessages;
    EXPECT_EQ(ReadMessageI32(pCommand, 0), CMD_MINE_LAYER_START);
    // 14 bytes up to the ids and two ids of 2 bytes make 18.
    EXPECT_EQ(ReadMessageI32(pCommand, 4), 18);
    EXPECT_EQ(ReadMessageU16(pCommand, 12), 2);
    EXPECT_EQ(ReadMessageU16(pCommand, 14), pB->m_oi);
    EXPECT_EQ(ReadMessageU16(pCommand, 16), pA->m_oi);
    RunCommandBundle(&g_PendingCommands);
    EXPECT_EQ(pA->m_bReadyToPlace, 1);
    EXPECT_EQ(pB->m_bReadyToPlace, 1);
    EXPECT_EQ(pOther->m_bReadyToPlace, 0);

    // A click on a layer that is not selected is the game object's own.
    g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
    pOther->OnClick();
    EXPECT_EQ(g_PendingCommands.nCount, 0);
    g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
    SetUnitInterfaceStandIn(nullptr);
}

} // namespace

namespace {

TEST_F(MineLayerTest, InASkirmishTheLayerNeverRunsEmpty)
{
    SetPlayStyle(0);
    CMineLayer* p = Layer(0, 600.0f, 600.0f);
    // One more than the 30 a layer carries, so with counting on it would have run out.
    for (int i = 0; i < 31; ++i)
        p->PlaceMine();
    EXPECT_EQ(CountPlayerMines(0), 31);
    EXPECT_EQ(p->m_usMinesPlaced, 0);
    p->UpdateSlice(1);
    // With none counted as placed the slice finds no reason to restock; a layer with 30 placed
    // would now be looking for a yard.
    EXPECT_EQ(p->m_lmpState, LAYER_IDLE);
}

} // namespace
