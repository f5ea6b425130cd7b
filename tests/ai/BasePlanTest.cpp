// The base plan: the order of its chain, the site searches and their fallback, the
// release of a site with the recheck of its neighbours, the construction truck's calls and
// the saved record.
#include "RecordBytes.h"
#include "ai/BasePlan.h"
#include "economy/Deposits.h"
#include "economy/Extractor.h"
#include "landscape/LandscapeFile.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "movement/GridCell.h"
#include "movement/ObjectGrid.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "setup/GameSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A 3000 x 3000 world with a grid of 100 x 100 cells of 30, open land with flat cells
// everywhere but on the outer edge.
class BasePlanTest : public ::testing::Test {
protected:
    BasePlanTest()
    {
        ResetAllGlobals();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        g_aPlayers[0].ResetForGame();
        m_nBuilding = AddSpec(0x60101);
        m_nTruck = AddSpec(0x202);
    }
    ~BasePlanTest() override
    {
        ResetAllGlobals();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
    }

    static int AddSpec(int32_t nType)
    {
        const int i = g_anUnitSpecCount[0]++;
        g_aUnitSpecs[0][i] = UnitSpec{};
        g_aUnitSpecs[0][i].nIndex = i;
        g_aUnitSpecs[0][i].nTypeCode = nType;
        g_aUnitSpecs[0][i].nHitPoints = 100;
        return i;
    }
    CBasePlan& Plan() { return *g_aPlayers[0].m_pBasePlan; }
    CObjectGrid& Grid() { return *g_pObjectGrid; }

    CGameObject* Building(float x, float z)
    {
        const uint16_t oi = m_oiNext++;
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, m_nBuilding, Vec3(x, 0.0f, z), 0.0f);
        return new CGameObject(&msg, &g_aUnitSpecs[0][m_nBuilding]);
    }
    ConstructionTruck* Truck(int nBuildingSpec, float x = 1500.0f, float z = 1500.0f)
    {
        const uint16_t oi = m_oiNext++;
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, m_nTruck, Vec3(x, 0.0f, z), 0.0f);
        const ObjectBirthMessage building = MakeBirthMessage(kNoObject, 0, nBuildingSpec, Vec3(), 0.0f);
        return new ConstructionTruck(&msg, &g_aUnitSpecs[0][m_nTruck], &building, &g_aUnitSpecs[0][nBuildingSpec]);
    }
    static CBasePlanEntry* Entry(uint16_t oi, int nColumn = 50, int nRow = 50, int nRadius = 1, uint32_t dwType = 0x60101)
    {
        auto* p = new CBasePlanEntry();
        p->m_oi = oi;
        p->m_dwTypeCode = dwType;
        p->nColumn = nColumn;
        p->nRow = nRow;
        p->m_nReserveRadius = nRadius;
        p->SetNearRing(nColumn - 1, nColumn + 1, nRow - 1, nRow + 1);
        p->SetShoreRing(nColumn - 1, nColumn + 1, nRow - 1, nRow + 1);
        return p;
    }
    std::vector<uint16_t> Chain()
    {
        std::vector<uint16_t> out;
        for (const CBasePlanEntry* p = Plan().m_pFirst; p; p = p->m_pNext)
            out.push_back(p->m_oi);
        return out;
    }
    // Only the listed cells are flat building ground.
    void OnlyFlat(const std::vector<std::pair<int, int>>& cells)
    {
        for (int i = 0; i < Grid().nTotal; ++i)
            Grid().pCells[i].dwFlags &= ~CELL_FLAT;
        for (const auto& [c, r] : cells)
            Grid().Cell(c, r)->dwFlags |= CELL_FLAT;
    }
    bool Reserved(int c, int r) { return (Grid().Cell(c, r)->dwFlags & CELL_RESERVED) != 0; }

    int m_nBuilding = 0;
    int m_nTruck = 0;
    uint16_t m_oiNext = 1;
};

// The buildings stand on a line east of the head at (1500, 1500): their distances are
// their x offsets. A distance below 0 is an entry whose object is gone.
struct InsertCase {
    const char* pszWhat;
    std::vector<float> chain;
    float fNew;
    std::vector<int> order; // positions in chain, the new entry as -1
};

TEST_F(BasePlanTest, TheInsertionWalkPutsANewEntryBehindTheFirstFartherOne)
{
    const InsertCase cases[] = {
        {"behind the first entry farther out", {0, 5, 10, 15}, 7, {0, 1, 2, -1, 3}},
        {"farther than all: appended", {0, 5, 10, 15}, 20, {0, 1, 2, 3, -1}},
        {"the last entry is never compared", {0, 15}, 12, {0, 1, -1}},
        {"a lone head is never compared either", {0}, 0, {0, -1}},
        {"an entry whose object is gone is passed over", {0, -1, 30, 40}, 12, {0, 1, 2, -1, 3}},
        {"a new entry whose object is gone counts 20", {0, 15, 25, 30}, -1, {0, 1, 2, -1, 3}},
    };
    for (const InsertCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Plan().FreeEntries();
        std::vector<uint16_t> ids;
        auto make = [&](float d) {
            if (d < 0.0f)
                return uint16_t(4000 + ids.size());
            return Building(1500.0f + d, 1500.0f)->m_oi;
        };
        for (float d : c.chain) {
            ids.push_back(make(d));
            // Built up entry by entry behind the last, as the distances are ascending.
            CBasePlanEntry** pp = &Plan().m_pFirst;
            while (*pp)
                pp = &(*pp)->m_pNext;
            *pp = Entry(ids.back());
            ++Plan().m_nEntries;
        }
        const uint16_t oiNew = make(c.fNew);
        Plan().AddBuilding(Entry(oiNew), 0);
        std::vector<uint16_t> want;
        for (int n : c.order)
            want.push_back(n < 0 ? oiNew : ids[size_t(n)]);
        EXPECT_EQ(Chain(), want);
        EXPECT_EQ(Plan().m_nEntries, int32_t(want.size()));
    }
}

TEST_F(BasePlanTest, AnInvalidHeadMeasuresFromTheStartPosition)
{
    g_aPlayers[0].m_vStartPosition = Vec3(100.0f, 0.0f, 100.0f);
    Plan().AddBuilding(Entry(kNoObject), 0);
    // Measured from the start position: a (1400) and b (900) are appended, the invalid
    // head being passed over and the last entry never compared; c (1000) goes behind a.
    const uint16_t a = Building(1500.0f, 100.0f)->m_oi;
    const uint16_t b = Building(1000.0f, 100.0f)->m_oi;
    const uint16_t c = Building(1100.0f, 100.0f)->m_oi;
    Plan().AddBuilding(Entry(a), 0);
    Plan().AddBuilding(Entry(b), 0);
    Plan().AddBuilding(Entry(c), 0);
    EXPECT_EQ(Chain(), (std::vector<uint16_t>{kNoObject, a, c, b}));
    Plan().AddBuilding(nullptr, 0);
    EXPECT_EQ(Plan().m_nEntries, 4);
}

TEST_F(BasePlanTest, ReserveRadiusByType)
{
    const std::pair<uint32_t, int> cases[] = {{0x60102, 2}, {0x60103, 2}, {0x60104, 2},
                                              {0x60101, 1}, {0x60107, 1}, {0x200102, 1}};
    for (const auto& [dwType, nRadius] : cases)
        EXPECT_EQ(CBasePlan::GetReserveRadius(dwType), nRadius) << std::hex << dwType;
}

TEST_F(BasePlanTest, AnEmptyPlanFallsBackToTheCornerCell)
{
    // The edge cells are not flat: the spiral from cell 0, 0 finds (1, 1) first.
    const BuildSiteResult r = Plan().FindBuildSite(Truck(m_nBuilding));
    EXPECT_EQ(r.nColumn, 1);
    EXPECT_EQ(r.nRow, 1);
    EXPECT_EQ(r.vPoint.x, 45.0f);
    EXPECT_EQ(r.vPoint.z, 45.0f);
    EXPECT_EQ(r.vPoint.y, 0.0f);
    EXPECT_EQ(r.nReserved, 0);
    EXPECT_EQ(Plan().m_pFirst, nullptr);
}

TEST_F(BasePlanTest, SitesComeFromTheRingsOfTheEntriesInChainOrder)
{
    CGameObject* pHead = Building(1500.0f, 1500.0f);
    Plan().AddBuilding(Entry(pHead->m_oi, 50, 50), 0);
    Plan().AddBuilding(Entry(Building(2100.0f, 1500.0f)->m_oi, 70, 50), 0);
    // The first entry's ring (four cells out) has no flat cell; the second's has two,
    // one of them on a rough edge.
    OnlyFlat({{66, 46}, {74, 50}});
    Grid().Cell(66, 46)->dwFlags |= CELL_ROUGH_EDGE;
    struct Case {
        uint32_t dwType;
        int nColumn;
    };
    const Case cases[] = {{0x60101, 66}, {0x60102, 74}, {0x60103, 74}, {0x60107, 66}};
    for (const Case& c : cases) {
        const BuildSiteResult r = Plan().FindBuildSite(Truck(AddSpec(int32_t(c.dwType))));
        EXPECT_EQ(r.nColumn, c.nColumn) << std::hex << c.dwType;
    }
}

TEST_F(BasePlanTest, WithoutARingSiteTheSearchResumesFromTheAnchorsNearRing)
{
    Plan().AddBuilding(Entry(Building(1500.0f, 1500.0f)->m_oi, 50, 50), 0);
    CBasePlanEntry* pDoor = Entry(Building(1530.0f, 1500.0f)->m_oi, 20, 20, 1, 0x200102);
    Plan().AddBuilding(pDoor, 0);
    OnlyFlat({{20, 23}});
    const BuildSiteResult r = Plan().FindBuildSite(Truck(m_nBuilding));
    EXPECT_EQ(r.nColumn, 20);
    EXPECT_EQ(r.nRow, 23);
    // The door's near ring is where the spiral stopped; the head's is untouched.
    EXPECT_EQ(std::vector<int32_t>(pDoor->aSearch, pDoor->aSearch + 4), (std::vector<int32_t>{17, 23, 17, 23}));
    EXPECT_EQ(Plan().m_pFirst->aSearch[0], 49);
}

TEST_F(BasePlanTest, ExtractorsSearchFromTheirDeposit)
{
    const int nMine = AddSpec(0x20101);
    Plan().AddBuilding(Entry(Building(1500.0f, 1500.0f)->m_oi, 50, 50), 0);
    // An oil deposit in cell (20, 80) and a coal deposit in cell (80, 20); no iron anywhere.
    CGameSettings settings;
    settings.SetDefaults();
    g_GameRules.ApplySettings(settings);
    CResourceDeposit::UpdateSectorSize();
    const LndDeposit oil{0, 615.0f, 2415.0f, 0, 3};
    const LndDeposit coal{0, 2415.0f, 615.0f, 0, 1};
    CResourceDeposit::AddFromLevel(&oil);
    CResourceDeposit::AddFromLevel(&coal);
    struct Case {
        int nResource;
        int nColumn; // of the site
        int nRow;
    };
    const Case cases[] = {
        {7, 20, 80},
        {8, 20, 80}, // searches for oil too
        {9, 80, 20},
        {5, 49, 49}, // no iron deposit: the fallback's near search from the head's ring
        {2, 46, 46}, // not bound to a deposit
    };
    for (const Case& c : cases) {
        // The mine's unit record produces the one resource of the case.
        int32_t* anRate = g_aUnitSpecs[0][nMine].anTables[SPEC_RATE];
        std::fill(anRate, anRate + 11, 0);
        anRate[c.nResource] = 10;
        const BuildSiteResult r = Plan().FindBuildSite(Truck(nMine));
        EXPECT_EQ(r.nColumn, c.nColumn) << c.nResource;
        EXPECT_EQ(r.nRow, c.nRow) << c.nResource;
    }
}

TEST_F(BasePlanTest, ANavalYardGoesToTheShoreOnlyWhereThereIsWater)
{
    const int nYard = AddSpec(0x60104);
    Plan().AddBuilding(Entry(Building(1500.0f, 1500.0f)->m_oi, 50, 50), 0);
    // No water: the ring search as for any building.
    EXPECT_EQ(Plan().FindBuildSite(Truck(nYard)).nColumn, 46);
    Grid().bHasWater = 1;
    Grid().Cell(52, 50)->dwFlags |= CELL_SHORE;
    const BuildSiteResult r = Plan().FindBuildSite(Truck(nYard));
    EXPECT_EQ(r.nColumn, 52);
    EXPECT_EQ(r.nRow, 50);
    EXPECT_EQ(Plan().m_pFirst->aShore[1], 52);
}

TEST_F(BasePlanTest, ANavalYardWithoutAnAnchorSearchesTheShoreFromTheCorner)
{
    Grid().bHasWater = 1;
    Grid().Cell(3, 0)->dwFlags |= CELL_SHORE;
    const BuildSiteResult r = Plan().FindBuildSite(Truck(AddSpec(0x60104)));
    EXPECT_EQ(r.nColumn, 3);
    EXPECT_EQ(r.nRow, 0);
    EXPECT_EQ(Plan().m_pFirst, nullptr);
}

TEST_F(BasePlanTest, RemovingASiteReservesOnlyTheNeighboursWithinTwoCells)
{
    CBasePlanEntry* a = Entry(11, 50, 50, 2);
    CBasePlanEntry* near = Entry(12, 52, 50, 2);
    CBasePlanEntry* far = Entry(13, 47, 50, 2);
    for (CBasePlanEntry* p : {a, near, far}) {
        Plan().AddBuilding(p, 0);
        p->ReserveArea();
    }
    EXPECT_TRUE(Plan().RemoveBuilding(11));
    // Columns 48 and 49 were shared with the far site (3 cells away): released for good.
    // Columns 50..52 are the near site's again.
    for (int r = 48; r <= 52; ++r) {
        EXPECT_FALSE(Reserved(48, r));
        EXPECT_FALSE(Reserved(49, r));
        EXPECT_TRUE(Reserved(50, r));
        EXPECT_TRUE(Reserved(45, r));
    }
    EXPECT_EQ(Chain(), (std::vector<uint16_t>{12, 13}));
    EXPECT_EQ(Plan().m_nEntries, 2);
    EXPECT_FALSE(Plan().RemoveBuilding(11));
    EXPECT_EQ(Plan().m_nEntries, 2);
}

TEST_F(BasePlanTest, RemovingTheHeadMovesTheBaseCentre)
{
    const uint16_t a = Building(1500.0f, 1500.0f)->m_oi;
    const uint16_t b = Building(1000.0f, 1500.0f)->m_oi;
    const uint16_t c = Building(1900.0f, 1500.0f)->m_oi;
    const uint16_t d = Building(1400.0f, 1500.0f)->m_oi;
    Plan().AddBuilding(Entry(a), 0);
    Plan().AddBuilding(Entry(b), 0);
    Plan().AddBuilding(Entry(c), 0);
    ASSERT_EQ(Chain(), (std::vector<uint16_t>{a, b, c}));
    EXPECT_TRUE(Plan().RemoveBuilding(a));
    // Measured from b, d (400) is appended behind c, b being nearer and c the last; from
    // the old centre a (d at 100) it would have gone behind b (500).
    Plan().AddBuilding(Entry(d), 0);
    EXPECT_EQ(Chain(), (std::vector<uint16_t>{b, c, d}));
}

TEST_F(BasePlanTest, TheTruckRegistersItsSiteAndHandsItToTheBuilding)
{
    ConstructionTruck* pTruck = Truck(AddSpec(0x60102), 1515.0f, 1545.0f);
    EXPECT_EQ(g_aPlayers[0].GetFirstConstructionTruck(), pTruck);
    EXPECT_EQ(Plan().FindEntryByObject(pTruck->m_oi), nullptr);
    AddTruckSite(0, pTruck);
    AddTruckSite(0, pTruck);
    ASSERT_EQ(Plan().m_nEntries, 1);
    const CBasePlanEntry* p = Plan().m_pFirst;
    EXPECT_EQ(p->m_oi, pTruck->m_oi);
    EXPECT_EQ(p->m_dwTypeCode, 0x60102u);
    EXPECT_EQ(p->nColumn, 50);
    EXPECT_EQ(p->nRow, 51);
    EXPECT_EQ(p->m_nReserveRadius, 1); // a human player's plan, whatever the type
    EXPECT_EQ(std::vector<int32_t>(p->aSearch, p->aSearch + 4), (std::vector<int32_t>{49, 51, 50, 52}));
    EXPECT_TRUE(Reserved(49, 50) && Reserved(51, 52));
    EXPECT_FALSE(Reserved(48, 51));

    SetTruckBuilding(0, pTruck, 77);
    EXPECT_EQ(Plan().m_pFirst->m_oi, 77);
    // The truck that leaves has no entry any more; the building's stays.
    RemoveFromBasePlan(0, pTruck->m_oi);
    EXPECT_EQ(Plan().m_nEntries, 1);
    RemoveFromBasePlan(0, 77);
    EXPECT_EQ(Plan().m_nEntries, 0);
    EXPECT_FALSE(Reserved(50, 51));

    // A computer player's plan reserves two cells around a truck's own site.
    Plan().SetComputerRadius();
    SetTruckBuilding(0, pTruck, 78);
    EXPECT_EQ(Plan().m_pFirst->m_nReserveRadius, 2);
    EXPECT_TRUE(Reserved(48, 49));

    // The truck leaves its owner's chain as it goes.
    RemoveObjectById(pTruck->m_oi);
    EXPECT_EQ(g_aPlayers[0].GetFirstConstructionTruck(), nullptr);
}

// ---- The saved record ----------------------------------------------------------------------

class BasePlanRecordTest : public BasePlanTest {
protected:
    std::vector<uint8_t> TwoEntryRecord()
    {
        CBasePlanEntry* a = Entry(Building(1500.0f, 1500.0f)->m_oi, 50, 50, 2, 0x60102);
        a->m_nResource = 0;
        CBasePlanEntry* b = Entry(Building(1560.0f, 1500.0f)->m_oi, 0, 99, 1, 0x20101);
        b->m_nResource = 9;
        b->SetShoreRing(-3, 4, 95, 104);
        for (CBasePlanEntry* p : {a, b}) {
            Plan().AddBuilding(p, 0);
            p->ReserveArea();
        }
        std::vector<uint8_t> out;
        Plan().Write(out);
        return out;
    }
};

TEST_F(BasePlanRecordTest, SaveLoadSaveIsByteIdenticalAndRestoresTheCellFlags)
{
    const std::vector<uint8_t> first = TwoEntryRecord();
    ASSERT_EQ(first.size(), 48u + 2u * 90u);
    for (size_t i = 0; i < 44; ++i)
        EXPECT_EQ(first[i], 0) << i;
    EXPECT_EQ(GetU32(&first[44]), 2u);
    // The second entry's cell column 0 is clamped: its first flag word is cell (0, 97).
    EXPECT_EQ(GetU32(&first[48 + 90 + 54]), Grid().Cell(0, 97)->dwFlags);
    EXPECT_EQ(GetU32(&first[48 + 90 + 54 + 8]), Grid().Cell(0, 99)->dwFlags);

    // Into a fresh grid and plan, with another entry to be replaced.
    delete g_pObjectGrid;
    g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
    Plan().FreeEntries();
    Plan().AddBuilding(Entry(999), 0);
    EXPECT_FALSE(Reserved(50, 50));
    EXPECT_EQ(Plan().Load(first.data(), first.size()), first.size());
    EXPECT_EQ(Plan().m_nEntries, 2);
    // The flag words put back carry the reservation (only the nine recorded cells).
    EXPECT_TRUE(Reserved(48, 48) && Reserved(50, 50) && Reserved(52, 52));
    EXPECT_FALSE(Reserved(49, 49));
    std::vector<uint8_t> second;
    Plan().Write(second);
    EXPECT_EQ(second, first);
}

TEST_F(BasePlanRecordTest, ADamagedRecordIsRefusedAndChangesNothing)
{
    const std::vector<uint8_t> good = TwoEntryRecord();
    auto withI32 = [&](size_t at, int32_t v) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
        return bytes;
    };
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"shorter than the header", std::vector<uint8_t>(good.begin(), good.begin() + 47)},
        {"negative count", withI32(44, -1)},
        {"count past any player's objects", withI32(44, 1024)},
        {"huge count", withI32(44, 0x7FFFFFFF)},
        {"count past the bytes", withI32(44, 3)},
        {"last entry cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"negative radius", withI32(48 + 50, -1)},
        {"huge radius", withI32(48 + 90 + 50, 0x40000000)},
        {"cell far off the grid", withI32(48 + 42, 0x7FFFFFF0)},
        {"near ring far off the grid", withI32(48 + 90 + 10, -0x7FFFFFF0)},
    };
    std::vector<uint32_t> flagsBefore;
    for (int i = 0; i < Grid().nTotal; ++i)
        flagsBefore.push_back(Grid().pCells[i].dwFlags);
    for (const Case& c : cases) {
        EXPECT_EQ(Plan().Load(c.bytes.data(), c.bytes.size()), SIZE_MAX) << c.pszWhat;
        std::vector<uint8_t> after;
        Plan().Write(after);
        EXPECT_EQ(after, good) << c.pszWhat;
    }
    for (int i = 0; i < Grid().nTotal; ++i)
        ASSERT_EQ(Grid().pCells[i].dwFlags, flagsBefore[size_t(i)]) << i;
    EXPECT_EQ(Plan().Load(nullptr, 0), SIZE_MAX);
    // A record followed by more of the player's block: only the plan's bytes are used.
    std::vector<uint8_t> longer = good;
    longer.resize(good.size() + 12, 0xAB);
    EXPECT_EQ(ReadBasePlanBlock(&Plan(), longer.data(), longer.size(), 1), good.size());
}

TEST_F(BasePlanRecordTest, AnEmptyPlanWritesItsHeaderOnly)
{
    std::vector<uint8_t> out;
    Plan().Write(out);
    EXPECT_EQ(out, std::vector<uint8_t>(48, 0));
    EXPECT_EQ(Plan().Load(out.data(), out.size()), 48u);
    EXPECT_EQ(Plan().m_pFirst, nullptr);
}

TEST_F(BasePlanTest, MarkingBuildingSitesFlagsFlatLandAndShores)
{
    for (int i = 0; i < Grid().nTotal; ++i)
        Grid().pCells[i].dwFlags = CELL_LAND;
    Grid().Cell(10, 10)->dwFlags = CELL_WATER;
    Grid().bHasWater = 0;
    MarkBuildingSites();
    EXPECT_TRUE(Grid().Cell(20, 20)->dwFlags & CELL_FLAT);
    EXPECT_FALSE(Grid().Cell(0, 20)->dwFlags & CELL_FLAT);
    EXPECT_TRUE(Grid().Cell(10, 10)->dwFlags & CELL_OPEN_WATER);
    EXPECT_TRUE(Grid().Cell(11, 10)->dwFlags & CELL_SHORE_ONE);
}

} // namespace
