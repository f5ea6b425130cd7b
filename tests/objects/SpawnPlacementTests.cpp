// Ring placement around a start point, the map-edge entry point and the base centre.
#include "FactoryTestWorld.h"

#include "economy/Building.h"
#include "landscape/LandscapeFile.h"
#include "movement/GridCell.h"
#include "movement/ObjectGrid.h"
#include "movement/RouteGraph.h"
#include "match/Player.h"
#include "objects/ObjectFactory.h"
#include "objects/SpawnPlacement.h"

#include <memory>
#include <vector>

namespace {

// A map of 1000 x 1000 on a grid of cells of 4, so that one place of a ring can be blocked
// without its neighbours; land everywhere.
class Spawn : public FactoryWorld {
protected:
    void SetUp() override
    {
        FactoryWorld::SetUp();
        SetWorld(0.0f, 0.0f, 1000.0f, 1000.0f);
        g_pObjectGrid = new CObjectGrid(nullptr, 4.0f);
        Paint(CELL_LAND);
        starts[2] = Vec3(500.0f, 0.0f, 300.0f);
    }
    void TearDown() override
    {
        FreeRouteGraph();
        ResetObjectGrid();
        FactoryWorld::TearDown();
    }
    static void Paint(uint32_t dwFlags)
    {
        for (int i = 0; i < g_pObjectGrid->nTotal; ++i) g_pObjectGrid->pCells[i].dwFlags = dwFlags;
    }
    // A place is tested over the square 60 around it: a cell without land under its
    // south-west corner blocks it (and no other place of the first two rings).
    static void Block(const Vec3& v) { g_pObjectGrid->CellAt(v.x - 60.0f, v.z - 60.0f)->dwFlags = 0; }

    Vec3 starts[8];
};

TEST_F(Spawn, FirstRingHasEightCandidatesAroundTheCentre)
{
    Vec3 c[8];
    ASSERT_EQ(8, GetRingCandidates(500.0f, 300.0f, 12.0f, 0, c, 8));
    const float want[8][2] = {{-12, -12}, {-12, 0}, {-12, 12}, {0, -12}, {0, 12}, {12, -12}, {12, 0}, {12, 12}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(500.0f + want[i][0], c[i].x) << i;
        EXPECT_EQ(300.0f + want[i][1], c[i].z) << i;
        EXPECT_EQ(0.0f, c[i].y);
    }
    Vec3 ring1[16];
    ASSERT_EQ(16, GetRingCandidates(500.0f, 300.0f, 12.0f, 1, ring1, 16));
    EXPECT_EQ(476.0f, ring1[0].x);
    EXPECT_EQ(276.0f, ring1[0].z);
}

TEST_F(Spawn, PlacesFollowTheRingsAndSkipBlockedCells)
{
    Vec3 out[9];
    ASSERT_EQ(9, PlaceInRings(starts, out, 9, 2));
    EXPECT_EQ(488.0f, out[0].x);
    EXPECT_EQ(288.0f, out[0].z);
    EXPECT_EQ(476.0f, out[8].x);  // the ninth is the first of ring 1
    EXPECT_EQ(276.0f, out[8].z);
    for (int i = 0; i < 8; ++i) {
        Vec3 c[8];
        GetRingCandidates(500.0f, 300.0f, 12.0f, 0, c, 8);
        Block(c[i]);
    }
    ASSERT_EQ(1, PlaceInRings(starts, out, 1, 2));
    EXPECT_EQ(476.0f, out[0].x);
    EXPECT_EQ(276.0f, out[0].z);
}

TEST_F(Spawn, StopsOnceTheRingsLeaveTheMap)
{
    Paint(0);  // no land anywhere
    Vec3 out[4];
    EXPECT_EQ(0, PlaceInRings(starts, out, 4, 2));
    starts[2] = Vec3(-1.0e6f, 0.0f, 5.0e5f);  // far outside the map
    EXPECT_EQ(0, PlaceInRings(starts, out, 4, 2));
    // With land everywhere the rings from far outside reach the map, and every place lies
    // within the reach of the grid test: the cells at the map's edge, which answer for any
    // point beyond it, are never asked about a place outside.
    Paint(CELL_LAND);
    ASSERT_EQ(4, PlaceInRings(starts, out, 4, 2));
    for (const Vec3& v : out) {
        EXPECT_GE(v.x, -60.0f);
        EXPECT_LE(v.x, 1060.0f);
        EXPECT_GE(v.z, -60.0f);
        EXPECT_LE(v.z, 1060.0f);
    }
    SetWorld(0.0f, 0.0f, 0.0f, 0.0f);  // no world at all, and no grid
    ResetObjectGrid();
    EXPECT_EQ(0, PlaceInRings(starts, out, 4, 2));
}

TEST_F(Spawn, ShipsAndLandUnitsTakeTheirOwnPlacesInOrder)
{
    // Land and water flags everywhere, and one route node, whose kind is that of the cell
    // under it.
    Paint(CELL_LAND | CELL_WATER);
    CLandscapeFile level;
    level.AddRouteNode(200.0f, 200.0f, 1);
    ASSERT_EQ(1, CreateRouteGraph(&level));
    const int ship = AddSpec(2, 0x80A01);
    const int tank = AddSpec(2, 0xAA01);
    const int specs[8] = {tank, ship, tank, ship, tank, tank, ship, tank};
    Vec3 out[8];
    PlaceUnitsAround(starts, out, 8, 2, specs, 1);
    Vec3 water[3], land[8];
    GetRingCandidates(200.0f, 200.0f, 14.0f, 0, water, 3);
    GetRingCandidates(500.0f, 300.0f, 12.0f, 0, land, 8);
    const Vec3 want[8] = {land[0], water[0], land[1], water[1], land[2], land[3], water[2], land[4]};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(want[i].x, out[i].x) << i;
        EXPECT_EQ(want[i].z, out[i].z) << i;
    }
    EXPECT_TRUE(IsNearRouteNodeOfKind32(starts[2]));
    EXPECT_TRUE(IsNearRouteNodeOfKind32(Vec3(200.0f, 0.0f, 10199.0f)));
    EXPECT_FALSE(IsNearRouteNodeOfKind32(Vec3(200.0f, 0.0f, 10201.0f)));
    PlaceUnitsAround(starts, out, 8, 2, specs, 0);  // without water ships stand on land
    EXPECT_EQ(land[1].x, out[1].x);
    EXPECT_EQ(land[7].z, out[7].z);
    FreeRouteGraph();  // no route graph: no ship places
    EXPECT_FALSE(IsNearRouteNodeOfKind32(starts[2]));
    PlaceUnitsAround(starts, out, 8, 2, specs, 1);
    EXPECT_EQ(0.0f, out[1].x);
    EXPECT_EQ(land[0].x, out[0].x);
}

TEST_F(Spawn, EntryPointLiesOnTheNearestEdge)
{
    SetWorld(-1000.0f, -500.0f, 1000.0f, 1500.0f);
    const struct {
        Vec3 p;
        Vec3 want;
    } rows[] = {
        {Vec3(-900.0f, 0.0f, 400.0f), Vec3(-800.0f, 0.0f, 400.0f)},   // west
        {Vec3(950.0f, 7.0f, 400.0f), Vec3(800.0f, 0.0f, 400.0f)},     // east
        {Vec3(0.0f, 0.0f, 1400.0f), Vec3(0.0f, 0.0f, 1300.0f)},       // north
        {Vec3(0.0f, 0.0f, -450.0f), Vec3(0.0f, 0.0f, -300.0f)},       // south
        {Vec3(0.0f, 0.0f, 500.0f), Vec3(0.0f, 0.0f, 1300.0f)},        // north and south alike: north
        {Vec3(-900.0f, 0.0f, -400.0f), Vec3(-900.0f, 0.0f, -300.0f)}, // west and south alike: south
    };
    for (const auto& r : rows) {
        const Vec3& w = r.want;
        const Vec3 v = GetUnitEntryPoint(0, r.p);
        EXPECT_EQ(w.x, v.x) << r.p.x << "," << r.p.z;
        EXPECT_EQ(0.0f, v.y);
        EXPECT_EQ(w.z, v.z) << r.p.x << "," << r.p.z;
    }
}

TEST_F(Spawn, BaseCentreFallsBackToTheFirstObject)
{
    EXPECT_EQ(0.0f, GetPlayerBaseCentre(4).x);
    AddSpec(4, 0xAA01);
    ObjectBirthMessage m = MakeBirthMessage(GetNextObjectId(4), 4, 0, Vec3(40.0f, 2.0f, -60.0f), 0.0f);
    ASSERT_NE(nullptr, BirthObject(&m));
    const Vec3 c = GetPlayerBaseCentre(4);
    EXPECT_EQ(40.0f, c.x);
    EXPECT_EQ(2.0f, c.y);
    EXPECT_EQ(-60.0f, c.z);
}

TEST_F(Spawn, BaseCentreIsTheMiddleOfTheBuildings)
{
    AddSpec(5, 0x102);
    const Vec3 at[3] = {Vec3(100.0f, 0.0f, 100.0f), Vec3(300.0f, 10.0f, 50.0f), Vec3(200.0f, 4.0f, 400.0f)};
    // The buildings join their owner's building chain as they are made.
    std::vector<std::unique_ptr<CBuilding>> buildings;
    auto build = [&](int i) {
        const ObjectBirthMessage m = MakeBirthMessage(GetNextObjectId(5), 5, 0, at[i], 0.0f);
        buildings.push_back(std::make_unique<CBuilding>(&m, &g_aUnitSpecs[5][0]));
    };
    // One building: its own position.
    build(0);
    Vec3 c = GetPlayerBaseCentre(5);
    EXPECT_EQ(100.0f, c.x);
    EXPECT_EQ(0.0f, c.y);
    EXPECT_EQ(100.0f, c.z);
    // Three: the middle of their box, axis by axis.
    build(1);
    build(2);
    c = GetPlayerBaseCentre(5);
    EXPECT_EQ(200.0f, c.x);
    EXPECT_EQ(5.0f, c.y);
    EXPECT_EQ(225.0f, c.z);
    buildings.clear();
    EXPECT_EQ(nullptr, g_aPlayers[5].GetFirstBuilding());
}

} // namespace
