// A small route graph built in memory over a 3000 x 3000 world: node records with their
// links, a grid stand-in that calls land everything west of the lake edge and water east of it.
#pragma once

#include "movement/GridCell.h"
#include "movement/RouteGraph.h"
#include "movement/RouteSearch.h"
#include "landscape/LandscapeFile.h"
#include "match/GameRand.h"
#include "match/MapSquares.h"
#include "objects/ObjectSeams.h"

#include <gtest/gtest.h>

#include <vector>

struct NodeSpec {
    int nId;
    float x, y, z;
    std::vector<LndRouteLink> links;
    int nRegion = 0;
};

class RouteGraphFixture : public ::testing::Test {
protected:
    // x at or beyond this is water.
    static inline float s_fLakeEdge = 1e9f;
    static inline CGridCell s_Land{};
    static inline CGridCell s_Water{};
    static inline bool s_bSight = true;

    static CGridCell* CellAt(float x, float)
    {
        return x >= s_fLakeEdge ? &s_Water : &s_Land;
    }
    static bool Sight(float, float, float, float, float, float) { return s_bSight; }

    void SetUp() override
    {
        g_WorldBounds[0] = 0.0f;
        g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = 3000.0f;
        g_WorldBounds[3] = 3000.0f;
        s_Land.dwFlags = 0x01 | 0x800;
        s_Water.dwFlags = 0x20 | 0x1000;
        s_fLakeEdge = 1e9f;
        s_bSight = true;
        m_SavedCells = g_GridCellHooks;
        m_SavedObjects = g_ObjectGridHooks;
        g_GridCellHooks.pfnCellAt = CellAt;
        g_ObjectGridHooks.pfnHasLineOfSight = Sight;
        SeedGameRand(12345);
    }

    void TearDown() override
    {
        FreeRouteGraph();
        g_GridCellHooks = m_SavedCells;
        g_ObjectGridHooks = m_SavedObjects;
        FreeMapSquares();
    }

    // Builds g_pRouteGraph from the unit records as a file of the given version would hand them over.
    void Build(const std::vector<NodeSpec>& specs, uint32_t nVersion = 9)
    {
        m_Records.clear();
        m_Specs = specs;
        for (NodeSpec& s : m_Specs) {
            LndRouteNode rec{};
            rec.nId = s.nId;
            rec.nGroup = s.nRegion;
            rec.x = s.x;
            rec.y = s.y;
            rec.z = s.z;
            rec.nLinks = int32_t(s.links.size());
            rec.pLinks = s.links.empty() ? nullptr : s.links.data();
            m_Records.push_back(rec);
        }
        FreeRouteGraph();
        g_pRouteGraph = new RouteGraph;
        g_pRouteSearch = new RouteSearch;
        g_RouteSearchPool.Reset();
        g_pRouteGraph->Load(nVersion, int(m_Records.size()), m_Records.data());
    }

    static std::vector<std::pair<float, float>> Points(const RouteResult& r)
    {
        std::vector<std::pair<float, float>> out;
        for (const RoutePoint* p = r.pFirst; p; p = p->pNext)
            out.emplace_back(p->x, p->z);
        return out;
    }

    // Between searches every record is free and no node is bound.
    static void ExpectSearchIdle()
    {
        EXPECT_EQ(g_RouteSearchPool.nTaken, 0);
        for (const RouteNode* p = g_pRouteGraph->m_pFirst; p; p = p->pNext)
            EXPECT_EQ(p->pSearch, nullptr) << "node " << p->nId;
    }

    std::vector<NodeSpec> m_Specs;
    std::vector<LndRouteNode> m_Records;
    GridCellHooks m_SavedCells;
    ObjectGridHooks m_SavedObjects;
};

// Links both ways with value 0.
inline LndRouteLink To(int nId, float fValue = 0.0f) { return LndRouteLink{nId, fValue}; }
