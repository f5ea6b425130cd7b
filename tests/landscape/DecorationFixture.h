// Trees and rocks on a landscape of two 100 x 100 tiles built in memory (x 0..200, z
// 0..100), an object grid of 10 x 10 cells of 20 units over x and z 0..200, and tree
// models made in memory with fire points.
#pragma once

#include "TileFixture.h"

#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"
#include "landscape/Decorations.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/ObjectGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

// A model 4 wide and 10 high with the given named points.
inline C3DModel* MakeDecorationModel(const std::vector<std::pair<const char*, Vec3>>& points)
{
    auto* pModel = new C3DModel;
    for (const Vec3& v : {Vec3(-2, 0, -2), Vec3(2, 0, -2), Vec3(2, 10, 2), Vec3(-2, 10, 2)})
        pModel->m_Vertices.push_back({v.x, v.y, v.z, 0, 1, 0, 0, 0});
    for (const auto& [pszName, vPos] : points) {
        CNamedPoint p = {};
        std::memcpy(p.m_szName, pszName, std::min(std::strlen(pszName), sizeof p.m_szName));
        p.m_vPosition = vPos;
        pModel->m_Points.push_back(p);
    }
    if (!points.empty())
        pModel->m_dwFlags |= MODELF_POINTS;
    pModel->Prepare();
    return pModel;
}

class DecorationTest : public ::testing::Test {
protected:
    static constexpr int kCells = 10;
    static constexpr float kCellSize = 20.0f;

    void SetUp() override
    {
        g_WorldBounds[0] = 0.0f;
        g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = float(kCells) * kCellSize;
        g_WorldBounds[3] = float(kCells) * kCellSize;
        ResetObjectGrid();
        g_pObjectGrid = new CObjectGrid(nullptr, kCellSize);
        SetUnitEffectStandIn(&m_Debris);
        s_nDebris = 0;
        s_dwGameTime = 0;

        m_pLandscape = new CLandscape;
        for (int i = 0; i < 2; ++i)
            m_pLandscape->Attach(MakeTile(100.0f * float(i), 0, 100, [](float, float) { return 0.0f; }, i), 0);
        g_pLandscape = m_pLandscape;
        m_pTreeModel = MakeDecorationModel({{"b1", Vec3(0, 2, 0)}, {"bh1", Vec3(1, 7, 0.5f)}});
        m_pRockModel = MakeDecorationModel({});
    }
    void TearDown() override
    {
        g_pLandscape = nullptr;
        delete m_pLandscape;
        EXPECT_EQ(g_pLandscapeObjectGroups, nullptr);
        delete m_pTreeModel;
        delete m_pRockModel;
        ResetObjectGrid();
        for (float& f : g_WorldBounds) f = 0.0f;
        SetUnitEffectStandIn(nullptr);
        s_dwGameTime = 0;
    }

    CGridCell& CellAt(float x, float z) { return *g_pObjectGrid->CellAt(x, z); }

    static int CountChildren(const C3DObject* pNode)
    {
        int n = 0;
        for (const C3DObject* c = pNode ? pNode->pFirstChild : nullptr; c; c = c->pNext)
            ++n;
        return n;
    }

    static inline int s_nDebris = 0;
    // The game clock the decorations go by.
    static inline uint32_t& s_dwGameTime = g_dwGameTime;
    // Counts the debris the effects are asked for.
    struct DebrisCounter : UnitEffectStandIn {
        void SpawnDebris(C3DObject*, uint32_t, CLandscape*, const float*, int, float, float, float) override
        {
            ++s_nDebris;
        }
    } m_Debris;

    CLandscape* m_pLandscape = nullptr;
    C3DModel* m_pTreeModel = nullptr;
    C3DModel* m_pRockModel = nullptr;
};
