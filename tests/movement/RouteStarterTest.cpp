// The route graphs of the starter levels as the scene set-up builds them over the object
// grid: land and water nodes take their kinds from the field map, the land ring leads round
// the lake, boats find their way across it, and every node can be handed out once.
#include "landscape/LandscapeFile.h"
#include "match/GameRand.h"
#include "match/MapSquares.h"
#include "movement/ObjectGrid.h"
#include "movement/RouteGraph.h"
#include "movement/RouteSearch.h"

#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct StarterRoute {
    const char* pszLevel;
    float fHalfWidth;  // the level's tiles centred on the origin
    int nWaterNodes;
    Vec3 vLandFrom, vLandTo;
    Vec3 vWaterFrom, vWaterTo;
};

const StarterRoute kStarters[] = {
    {"pocket", 800.0f, 2, {-250, 0, -150}, {150, 0, 250}, {-220, 0, 220}, {-180, 0, 230}},
    {"lakeland", 1600.0f, 7, {1109, 0, 459}, {-1109, 0, -459}, {250, 0, 0}, {-250, 0, 0}},
};

int CountPoints(const RouteResult& r)
{
    int n = 0;
    for (const RoutePoint* p = r.pFirst; p; p = p->pNext)
        ++n;
    return n;
}

class RouteStarterTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        FreeRouteGraph();
        delete g_pObjectGrid;
        g_pObjectGrid = nullptr;
        FreeMapSquares();
        for (float& f : g_WorldBounds) f = 0.0f;
    }
};

TEST_F(RouteStarterTest, StarterLevelsCarryUsableRoutes)
{
    for (const StarterRoute& s : kStarters) {
        SCOPED_TRACE(s.pszLevel);
        CLandscapeFile file;
        ASSERT_EQ(file.Load((GameFolder().string() + "/" + s.pszLevel + ".LND").c_str()), 1);
        InitMapSquares(-s.fHalfWidth, -s.fHalfWidth, s.fHalfWidth, s.fHalfWidth);
        delete g_pObjectGrid;
        g_pObjectGrid = new CObjectGrid(&file, 30.0f);
        ASSERT_EQ(CreateRouteGraph(&file), 1);
        ASSERT_EQ(g_pRouteGraph->NodeCount(), file.m_nRouteNodes);

        int nWater = 0;
        for (const RouteNode* p = g_pRouteGraph->m_pFirst; p; p = p->pNext)
            if ((p->byKind & 0x20) && !(p->byKind & 0x01)) ++nWater;
        EXPECT_GE(nWater, s.nWaterNodes);

        const RouteResult land = FindRoute(&s.vLandFrom, &s.vLandTo, 0x01, 10000.0f, 60.0f);
        EXPECT_EQ(land.nStatus, 0);
        EXPECT_GE(CountPoints(land), 2);
        for (const RoutePoint* p = land.pFirst; p; p = p->pNext)
            EXPECT_TRUE(g_pObjectGrid->CellAt(p->x, p->z)->dwFlags & 0x01) << p->x << "," << p->z;
        FreeRoutePoints(land.pFirst);

        const RouteResult water = FindRoute(&s.vWaterFrom, &s.vWaterTo, 0x20, 10000.0f, 60.0f);
        EXPECT_EQ(water.nStatus, 0);
        EXPECT_GE(CountPoints(water), 2);
        FreeRoutePoints(water.pFirst);

        LinkSquaresToRouteNodes();
        const MapSquare* pSquare = GetMapSquare(GetMapSquareIndex(s.vWaterFrom.x, s.vWaterFrom.z));
        ASSERT_NE(pSquare, nullptr);
        EXPECT_NE(pSquare->pWaterNode, nullptr);

        // Every node is handed out once, then none.
        SeedGameRand(7);
        std::set<int> taken;
        for (int i = 0; i < file.m_nRouteNodes; ++i) {
            const RouteNode* p = g_pRouteGraph->TakeRandomNode();
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(taken.insert(p->nId).second);
        }
        EXPECT_EQ(g_pRouteGraph->TakeRandomNode(), nullptr);
        FreeRouteGraph();
    }
}

} // namespace
