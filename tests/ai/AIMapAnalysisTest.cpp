// The computer player's map analysis over a small route graph: which start positions a
// ground route reaches, the terrain flags of its home ground and the domains they give.
#include "../movement/RouteFixture.h"

#include "ai/CompPlayer.h"
#include "match/LevelLoad.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"

#include <memory>

namespace {

class AIMapAnalysisTest : public RouteGraphFixture {
protected:
    void SetUp() override
    {
        RouteGraphFixture::SetUp();
        g_nHumanPlayers = 0;
        g_nComputerPlayers = 0;
        for (Vec3& v : g_avOfficialTunnels) v = Vec3();
        g_dwGameTime = 4000;
        m_pAI = std::make_unique<CCompPlayer>(1);
        m_pAI->m_vBasePosition = Vec3(500.0f, 0.0f, 1500.0f);
    }
    void TearDown() override
    {
        for (RoutePoint*& p : m_pAI->m_apGroundRoute) {
            FreeRoutePoints(p);
            p = nullptr;
        }
        for (RoutePoint*& p : m_pAI->m_apSeaRoute) {
            FreeRoutePoints(p);
            p = nullptr;
        }
        m_pAI.reset();
        for (Vec3& v : g_avOfficialTunnels) v = Vec3();
        g_dwGameTime = 0;
        RouteGraphFixture::TearDown();
    }
    // Four land nodes in a row along z = 1500, 500 apart, and with bSecondRegion a lone node
    // of another region far to the north.
    void BuildRow(bool bSecondRegion)
    {
        std::vector<NodeSpec> nodes = {
            {1, 500.0f, 0.0f, 1500.0f, {To(2)}},
            {2, 1000.0f, 0.0f, 1500.0f, {To(1), To(3)}},
            {3, 1500.0f, 0.0f, 1500.0f, {To(2), To(4)}},
            {4, 2000.0f, 0.0f, 1500.0f, {To(3)}},
        };
        if (bSecondRegion) nodes.push_back({5, 2900.0f, 0.0f, 2900.0f, {}, 7});
        Build(nodes);
    }
    std::unique_ptr<CCompPlayer> m_pAI;
};

TEST_F(AIMapAnalysisTest, AGroundRouteMustEndWithin300OfTheStartPosition)
{
    BuildRow(false);
    g_avOfficialTunnels[0] = Vec3(2300.0f, 0.0f, 1500.0f);   // 300 past the last node
    g_avOfficialTunnels[1] = Vec3(2301.0f, 0.0f, 1500.0f);   // 301 past it
    m_pAI->PlanGroundRoutes();
    ASSERT_NE(m_pAI->m_apGroundRoute[0], nullptr);
    EXPECT_EQ(m_pAI->m_apGroundRoute[1], nullptr);
    EXPECT_EQ(m_pAI->m_adwGroundRouteTime[0], 4000u);
    EXPECT_EQ(m_pAI->GetRouteEnd(0)->x, 2000.0f);
    // The other six slots (all at the map origin, 1750 from the nearest node) reach nothing.
    EXPECT_EQ(m_pAI->m_nGroundReachable, 1);
    ExpectSearchIdle();
}

TEST_F(AIMapAnalysisTest, TerrainFlagsOfALandMap)
{
    struct Case {
        const char* pszWhat;
        bool bSecondRegion;
        Vec3 vBase;
        uint32_t dwFlags;
    } cases[] = {
        // Home ground 1500 wide but 0 deep: neither small (both below 900) nor wide (both above 1500).
        {"one region, base far from the origin", false, Vec3(500.0f, 0.0f, 1500.0f), 0x08},
        {"a second land region", true, Vec3(500.0f, 0.0f, 1500.0f), 0x08 | 0x10},
        // Octagonal 300 + 300 - 150 = 450 from (0, 0), below 900.
        {"base near the origin", false, Vec3(300.0f, 0.0f, 300.0f), 0x04},
    };
    for (const Case& c : cases) {
        BuildRow(c.bSecondRegion);
        m_pAI->m_vBasePosition = c.vBase;
        m_pAI->AnalyseTerrain();
        EXPECT_EQ(m_pAI->m_dwTerrainFlags, c.dwFlags) << c.pszWhat;
        m_pAI->ChooseDomains();
        EXPECT_EQ(m_pAI->m_anDomain[0], 0) << c.pszWhat;
        EXPECT_EQ(m_pAI->m_anDomain[1], 2) << c.pszWhat;
        EXPECT_EQ(m_pAI->m_anDomain[2], 0) << c.pszWhat;
    }
}

TEST_F(AIMapAnalysisTest, ASmallHomeGroundIsFlagged)
{
    Build({{1, 500.0f, 0.0f, 1500.0f, {To(2)}}, {2, 700.0f, 0.0f, 1600.0f, {To(1)}}});
    m_pAI->AnalyseTerrain();
    EXPECT_EQ(m_pAI->m_dwTerrainFlags & 0x03u, 0x01u);
}

TEST_F(AIMapAnalysisTest, NoSeaRouteWithoutWaterNodes)
{
    BuildRow(false);
    m_pAI->PlanSeaRoutes();
    EXPECT_EQ(m_pAI->m_nSeaReachable, 0);
    for (RoutePoint* p : m_pAI->m_apSeaRoute) EXPECT_EQ(p, nullptr);
}

} // namespace
