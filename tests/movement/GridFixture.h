// A small world built in memory for the object grid: square world bounds, a field map of
// one byte per cell (or any size the test gives), ground heights from a function, and the
// grid built as the scene set-up builds it.
#pragma once

#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "match/MapSquares.h"
#include "movement/ObjectGrid.h"
#include "movement/PathPlanner.h"
#include "objects/Moveable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using GroundFn = std::function<float(float x, float z)>;

// A landscape whose ground is a function of (x, z).
class FunctionLandscape : public CLandscape {
public:
    explicit FunctionLandscape(GroundFn fn) : m_Fn(std::move(fn)) {}
    float GetHeight(float x, float z, float) override { return m_Fn(x, z); }
    GroundFn m_Fn;
};

class GridWorld {
public:
    // A world of fWidth x fWidth from the origin with a field map of nMap x nMap bytes,
    // all 0 (open land), and flat ground.
    GridWorld(float fWidth, int nMap)
    {
        g_WorldBounds[0] = 0.0f;
        g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = fWidth;
        g_WorldBounds[3] = fWidth;
        m_Level.m_TerrainMap.nWidth = nMap;
        m_Level.m_TerrainMap.nHeight = nMap;
        delete[] m_Level.m_TerrainMap.pBytes;
        m_Level.m_TerrainMap.pBytes = nMap > 0 ? new uint8_t[size_t(nMap) * size_t(nMap)]() : nullptr;
    }
    ~GridWorld()
    {
        delete g_pObjectGrid;
        g_pObjectGrid = nullptr;
        g_pLandscape = nullptr;
        for (float& f : g_WorldBounds) f = 0.0f;
    }

    uint8_t& Map(int nColumn, int nRow)
    {
        return m_Level.m_TerrainMap.pBytes[nRow * m_Level.m_TerrainMap.nWidth + nColumn];
    }
    // Lays rows of text over the field map, row 0 first: '.' land (0x01), '~' water (0x20),
    // '#' 0 (open land too), any other character leaves the byte.
    void Draw(const std::vector<const char*>& rows)
    {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; rows[r][c]; ++c) {
                const char ch = rows[r][c];
                if (ch == '.')
                    Map(int(c), int(r)) = 0x01;
                else if (ch == '~')
                    Map(int(c), int(r)) = 0x20;
                else if (ch == '#')
                    Map(int(c), int(r)) = 0x00;
            }
    }
    void SetGround(GroundFn fn)
    {
        m_pLandscape = std::make_unique<FunctionLandscape>(std::move(fn));
        g_pLandscape = m_pLandscape.get();
    }
    CObjectGrid& Build(float fWanted = 30.0f)
    {
        delete g_pObjectGrid;
        g_pObjectGrid = new CObjectGrid(&m_Level, fWanted);
        return *g_pObjectGrid;
    }

    CLandscapeFile m_Level;
    std::unique_ptr<FunctionLandscape> m_pLandscape;
};

// A moving unit as the grid sees it: of the type, with its navigator and planner (pass bits
// by its type), the planner's slope limits and the navigator's current speed set to the
// test's numbers. Registered nowhere and filed in no cell.
inline std::unique_ptr<CMoveable> MakeMovingUnit(uint32_t dwType, float x, float z, float fRadius = 5.0f,
                                                 float fSpeed = 0.0f)
{
    auto p = std::make_unique<CMoveable>(nullptr, nullptr);
    p->Type = dwType;
    p->State = 0;
    p->vPos = Vec3(x, 0.0f, z);
    p->vWorldPos = p->vPos;
    p->fRadius = fRadius;
    p->m_Navigator.Init(p.get());
    p->m_Navigator.m_pPlanner->m_fMaxRise = 25.0f;
    p->m_Navigator.m_pPlanner->m_fMaxDrop = -35.0f;
    p->m_Navigator.m_fCurrentSpeed = fSpeed;
    return p;
}
