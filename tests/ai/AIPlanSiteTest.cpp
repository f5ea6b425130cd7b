// Our command 127: a computer player's base plan entries go into the replay. The messages a
// validator takes and refuses, what the handler makes of them, and a plan that a playback of
// the recorded orders rebuilds entry for entry, ring for ring, cell for cell.
#include "AIBaseTestWorld.h"
#include "../support/RecordedCommands.h"

#include "ai/AIPlanSite.h"
#include "match/CommandValidator.h"
#include "movement/GridCell.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace aibasetest;

namespace {

struct SiteFields {
    uint16_t oi = 0;
    uint16_t nPlayer = kAI;
    int32_t nColumn = 20;
    int32_t nRow = 30;
    int32_t nAnchor = -1;
    std::array<int32_t, 8> rings{};
    int32_t nSize = kAIPlanSiteSize;
};

std::vector<uint8_t> SiteBytes(const SiteFields& f)
{
    std::vector<uint8_t> b = Message(CMD_AI_PLAN_SITE, kAIPlanSiteSize);
    W16(b, 12, f.oi);
    W16(b, 14, f.nPlayer);
    W32(b, 16, f.nColumn);
    W32(b, 20, f.nRow);
    W32(b, 24, f.nAnchor);
    for (size_t i = 0; i < 8; ++i) W32(b, 28 + 4 * i, f.rings[i]);
    b.resize(size_t(f.nSize));
    W32(b, 4, f.nSize);
    return b;
}

// The plan's saved record and the grid's reserved cells.
std::vector<uint8_t> PlanState(int nPlayer)
{
    std::vector<uint8_t> out;
    g_aPlayers[nPlayer].m_pBasePlan->Write(out);
    for (int i = 0; i < g_pObjectGrid->nCells * g_pObjectGrid->nCells; ++i)
        out.push_back((g_pObjectGrid->pCells[i].dwFlags & CELL_RESERVED) ? 1 : 0);
    return out;
}


class AIPlanSiteTest : public AIBaseWorld {
protected:
    void TearDown() override
    {
        g_bPlayingReplay = 0;
        AIBaseWorld::TearDown();
    }
    CBasePlan& Plan() { return *g_aPlayers[kAI].m_pBasePlan; }
    // An entry of the plan at the cell for the truck's building (a new truck when none).
    void Anchor(int nColumn, int nRow, ConstructionTruck* pTruck = nullptr)
    {
        auto* pEntry = new CBasePlanEntry();
        pEntry->InitAtCell(nColumn, nRow, pTruck ? pTruck : TruckWith(kSpecSteel), 1);
        pEntry->ReserveArea();
        Plan().AddBuilding(pEntry, kAI);
    }
};

TEST_F(AIPlanSiteTest, GoodAndBadMessages)
{
    g_nLocalPlayer = 0;
    ConstructionTruck* pTruck = TruckWith(kSpecFactory);
    ConstructionTruck* pDead = TruckWith(kSpecCoal);
    pDead->State |= STATE_DESTROYED;
    Anchor(50, 50);
    g_aPlayers[2].m_bComputer = 1;
    const SiteFields good{pTruck->m_oi};
    auto with = [&](auto change) {
        SiteFields f = good;
        change(f);
        return SiteBytes(f);
    };
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
        bool bRuns;
    } cases[] = {
        {"a truck's site", SiteBytes(good), true},
        {"with the rings of the plan's first entry",
         with([](SiteFields& f) { f.nAnchor = 0;
                                  f.rings = {-3, 70, 0, 99, 48, 52, 48, 52}; }), true},
        {"the last cell of the grid", with([](SiteFields& f) { f.nColumn = 99;
                                                           f.nRow = 99; }), true},
        {"short", with([](SiteFields& f) { f.nSize = kAIPlanSiteSize - 2; }), false},
        {"long", with([](SiteFields& f) { f.nSize = kAIPlanSiteSize + 4; }), false},
        {"a player who is no computer player", with([](SiteFields& f) { f.nPlayer = 0; }), false},
        {"another computer player than the truck's owner", with([](SiteFields& f) { f.nPlayer = 2; }), false},
        {"player 8", with([](SiteFields& f) { f.nPlayer = 8; }), false},
        {"a column past the grid", with([](SiteFields& f) { f.nColumn = 100; }), false},
        {"a row below 0", with([](SiteFields& f) { f.nRow = -1; }), false},
        {"a destroyed truck", with([pDead](SiteFields& f) { f.oi = pDead->m_oi; }), false},
        {"no truck: the entry door", with([this](SiteFields& f) { f.oi = m_pDoor->m_oi; }), false},
        {"no such object", with([](SiteFields& f) { f.oi = 1999; }), false},
        {"an entry the plan does not have", with([](SiteFields& f) { f.nAnchor = 1; }), false},
        {"an anchor below -1", with([](SiteFields& f) { f.nAnchor = -2; }), false},
        {"a ring far outside any grid", with([](SiteFields& f) { f.nAnchor = 0;
                                                                     f.rings[1] = 5000; }), false},
    };
    g_bPlayingReplay = 1;
    for (Case& c : cases) EXPECT_EQ(Verdict(c.bytes) == CommandVerdict::Run, c.bRuns) << c.pszWhat;
    // Live, no machine may give a computer player's plan entry.
    g_bPlayingReplay = 0;
    EXPECT_EQ(Verdict(SiteBytes(good)), CommandVerdict::Drop);

    // The handler alone (a computer player runs it without the validator) changes nothing
    // for a message the validator refuses.
    const std::vector<uint8_t> before = PlanState(kAI);
    for (Case& c : cases)
        if (!c.bRuns) OnCommandAIPlanSite(reinterpret_cast<const CGameMessage*>(c.bytes.data()));
    EXPECT_EQ(PlanState(kAI), before);
}

TEST_F(AIPlanSiteTest, TheHandlerEntersTheSiteAndMovesTheRings)
{
    Anchor(50, 50);
    ConstructionTruck* pTruck = TruckWith(kSpecFactory);
    SiteFields f{pTruck->m_oi};
    f.nAnchor = 0;
    f.rings = {40, 60, 41, 59, 45, 55, 46, 54};
    const std::vector<uint8_t> b = SiteBytes(f);
    OnCommandAIPlanSite(reinterpret_cast<const CGameMessage*>(b.data()));
    ASSERT_EQ(Plan().m_nEntries, 2);
    const CBasePlanEntry* pAnchor = Plan().m_pFirst;
    EXPECT_EQ(pAnchor->aSearch[0], 40);
    EXPECT_EQ(pAnchor->aSearch[3], 59);
    EXPECT_EQ(pAnchor->aShore[0], 45);
    EXPECT_EQ(pAnchor->aShore[3], 54);
    const CBasePlanEntry* pEntry = Plan().FindEntryByObject(pTruck->m_oi);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->nColumn, 20);
    EXPECT_EQ(pEntry->nRow, 30);
    // A vehicle factory keeps two cells around it.
    EXPECT_EQ(pEntry->m_nReserveRadius, 2);
    EXPECT_TRUE(g_pObjectGrid->Cell(22, 32)->dwFlags & CELL_RESERVED);
    EXPECT_FALSE(g_pObjectGrid->Cell(23, 30)->dwFlags & CELL_RESERVED);
}

TEST_F(AIPlanSiteTest, ATruckForWhichNoSiteIsFoundKeepsNoneAndAsksAgainLater)
{
    // No cell of the map is buildable: the searches answer cell 0, 0. The truck is sent
    // nowhere (that answer's point is the middle of the map, on strait the channel) and
    // enters nothing in the plan; asking again at later steps adds no order once the search
    // rings have stopped moving. Once a cell is free again the truck gets it.
    CObjectGrid& grid = *g_pObjectGrid;
    for (int i = 0; i < grid.nTotal; ++i) grid.pCells[i].dwFlags &= ~uint32_t(CELL_FLAT);
    Anchor(50, 50);
    ConstructionTruck* pTruck = TruckWith(kSpecSteel);
    g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = 0;   // nothing is bought in the steps
    const int nEntries = Plan().m_nEntries;
    size_t nLastStepOrders = 0;   // plan orders of the last step (the anchor's truck asks too)
    for (int nStep = 0; nStep < 3; ++nStep) {
        RecordedCommands recorded;
        m_pAI->DevelopBase();
        recorded.Stop();
        EXPECT_TRUE(recorded.OfType(CMD_TRUCK_ORDER).empty()) << nStep;
        EXPECT_FALSE(pTruck->m_bBuildPosSet) << nStep;
        EXPECT_EQ(Plan().FindEntryByObject(pTruck->m_oi), nullptr) << nStep;
        EXPECT_EQ(Plan().m_nEntries, nEntries) << nStep;
        nLastStepOrders = recorded.OfType(CMD_AI_PLAN_SITE).size();
    }
    EXPECT_EQ(nLastStepOrders, 0u);
    // A message for cell 0, 0 moves the rings it carries and makes no entry.
    SiteFields f{pTruck->m_oi};
    f.nColumn = f.nRow = 0;
    f.nAnchor = 0;
    f.rings = {40, 60, 41, 59, 45, 55, 46, 54};
    const std::vector<uint8_t> b = SiteBytes(f);
    OnCommandAIPlanSite(reinterpret_cast<const CGameMessage*>(b.data()));
    EXPECT_EQ(Plan().m_nEntries, nEntries);
    EXPECT_EQ(Plan().m_pFirst->aSearch[0], 40);

    // A free cell on the ring four cells around the plan's entry.
    const int c = 54, r = 50;
    grid.Cell(c, r)->dwFlags |= CELL_FLAT;
    m_pAI->DevelopBase();
    ASSERT_TRUE(pTruck->m_bBuildPosSet);
    EXPECT_EQ(grid.ColumnOf(pTruck->m_vBuildPosition.x), c);
    EXPECT_EQ(grid.RowOf(pTruck->m_vBuildPosition.z), r);
    EXPECT_NE(Plan().FindEntryByObject(pTruck->m_oi), nullptr);
}

// The computer player chooses sites live; a playback runs only the recorded orders. Both
// leave the same plan and the same reserved cells.
TEST_F(AIPlanSiteTest, APlaybackOfTheRecordedOrdersRebuildsThePlan)
{
    ConstructionTruck* pAnchorTruck = TruckWith(kSpecSteel, 1500.0f, 1520.0f);
    auto start = [this, pAnchorTruck]() {
        Plan().FreeEntries();
        Plan().m_nEntries = 0;
        for (int i = 0; i < g_pObjectGrid->nCells * g_pObjectGrid->nCells; ++i)
            g_pObjectGrid->pCells[i].dwFlags &= ~uint32_t(CELL_RESERVED);
        Anchor(50, 50, pAnchorTruck);
    };
    start();
    ConstructionTruck* pCoal = TruckWith(kSpecCoal, 900.0f, 900.0f);      // no deposit: around the anchor
    ConstructionTruck* pSteel = TruckWith(kSpecSteel, 1500.0f, 1500.0f);  // next to a plan entry
    ConstructionTruck* pTurret = TruckWith(kSpecTurret);                  // a defence site
    m_pAI->m_Prefs.m_aDomains[0].m_aTemplates[0].m_nSpec = kSpecTurret;
    m_pAI->m_anDefenceSiteCount[0] = 1;
    m_pAI->m_avDefenceSite[0][0] = Vec3(600.0f, 0.0f, 600.0f);

    RecordedCommands recorded;
    const std::vector<uint8_t> before = PlanState(kAI);
    for (ConstructionTruck* pTruck : {pCoal, pSteel, pTurret}) m_pAI->OrderTruckToBuild(pTruck, m_pDoor);
    recorded.Stop();
    const std::vector<uint8_t> live = PlanState(kAI);
    ASSERT_EQ(Plan().m_nEntries, 4);
    ASSERT_NE(live, before);
    int nSites = 0, nRingsMoved = 0;
    for (const RecordedCommands::Record& r : recorded.OfType(CMD_AI_PLAN_SITE)) {
        ++nSites;
        nRingsMoved += ReadMessageI32(r.bytes.data(), 24) != -1;
    }
    EXPECT_EQ(nSites, 3);
    // The coal mine's search around the anchor moved its ring.
    EXPECT_GE(nRingsMoved, 1);

    start();
    ASSERT_EQ(PlanState(kAI), before);
    g_bPlayingReplay = 1;
    for (const RecordedCommands::Record& r : recorded.All()) ExecuteGameCommand(r.Message(), false);
    g_bPlayingReplay = 0;
    EXPECT_EQ(PlanState(kAI), live);
    for (ConstructionTruck* pTruck : {pCoal, pSteel, pTurret}) EXPECT_TRUE(pTruck->m_bBuildPosSet);
}

} // namespace
