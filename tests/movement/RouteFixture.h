// A small route graph built in memory over a 3000 x 3000 world: node records with their
// links, over an object grid of 10-unit cells that is land west of the lake edge and water east of it.
#pragma once

#include "movement/ObjectGrid.h"
#include "movement/RouteGraph.h"
#include "movement/RouteSearch.h"
#include "landscape/LandscapeFile.h"
#include "match/GameRand.h"
#include "match/MapSquares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

struct NodeSpec {
    int nId;
    float x, y, z;
    std::vector<LndRouteLink> links;
    int nRegion = 0;
};

class RouteGraphFixture : public ::testing::Test {
protected:
    // x at or beyond this is water (a multiple of the cell size).
    static inline float s_fLakeEdge = 1e9f;
    static inline uint32_t s_dwLand = 0;
    static inline uint32_t s_dwWater = 0;
    static constexpr float kCell = 10.0f;

    void SetUp() override
    {
        g_WorldBounds[0] = 0.0f;
        g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = 3000.0f;
        g_WorldBounds[3] = 3000.0f;
        s_dwLand = 0x01 | 0x800;
        s_dwWater = 0x20 | 0x1000;
        s_fLakeEdge = 1e9f;
        delete g_pObjectGrid;
        g_pObjectGrid = new CObjectGrid(nullptr, kCell);
        SeedGameRand(12345);
    }

    void TearDown() override
    {
        FreeRouteGraph();
        delete g_pObjectGrid;
        g_pObjectGrid = nullptr;
        FreeMapSquares();
        for (float& f : g_WorldBounds) f = 0.0f;
    }

    // The grid's cells: land west of the lake edge, water from it on, all at height 0.
    static void PaintGrid()
    {
        CObjectGrid& grid = *g_pObjectGrid;
        for (int r = 0; r < grid.nCells; ++r)
            for (int c = 0; c < grid.nCells; ++c) {
                CGridCell* pCell = grid.Cell(c, r);
                pCell->dwFlags = float(c) * kCell >= s_fLakeEdge ? s_dwWater : s_dwLand;
                pCell->fHeight = 0.0f;
            }
    }

    // A ridge across the columns around x blocks the sight along the z lines that cross it.
    static void SetRidge(float x, bool bRaised)
    {
        CObjectGrid& grid = *g_pObjectGrid;
        const int c0 = grid.ColumnOf(x);
        for (int r = 0; r < grid.nCells; ++r)
            for (int c = std::max(c0 - 5, 0); c <= std::min(c0 + 5, grid.nCells - 1); ++c)
                grid.Cell(c, r)->fHeight = bRaised ? 1000.0f : 0.0f;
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
        PaintGrid();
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
};

// Links both ways with value 0.
inline LndRouteLink To(int nId, float fValue = 0.0f) { return LndRouteLink{nId, fValue}; }
