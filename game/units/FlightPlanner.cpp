#include "units/FlightPlanner.h"

#include "landscape/Landscape.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct CellHeightTable {
    std::array<float, kFlightCellCount> afHeight{};
    bool bBuilt = false;
};

CellHeightTable s_CellTable;
uint32_t s_dwTurnSideCount = 0;

// The cell index along one axis: (v - lo) x 8 / (hi - lo), truncated and held in 0..7.
// An empty or inverted extent, or a coordinate that is not a number, gives cell 0.
int CellIndex(float v, float lo, float hi)
{
    const float fWidth = hi - lo;
    if (!(fWidth > 0.0f))
        return 0;
    const float f = (v - lo) * 8.0f / fWidth;
    if (!(f >= 0.0f))
        return 0;
    if (f >= 7.0f)
        return kFlightCellsPerSide - 1;
    return FloatToInt(f);
}

// How far v lies beyond [lo, hi]: negative below, positive above, 0 inside.
float DistanceBeyond(float v, float lo, float hi)
{
    if (v < lo)
        return v - lo;
    if (v > hi)
        return v - hi;
    return 0.0f;
}

}  // namespace

void GetLandscapeBounds(float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ)
{
    *pMinX = *pMaxX = *pMinZ = *pMaxZ = 0.0f;
    if (g_pLandscape)
        g_pLandscape->GetExtent(pMinX, pMinZ, pMaxX, pMaxZ);
}

float GetFlightFloorHeight(float x, float z)
{
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    if (g_pLandscape && x0 <= x && x <= x1 && z0 <= z && z <= z1)
        return g_pLandscape->GetHeight(x, z, g_pLandscape->m_fBaseHeight);
    return GetCellFloorHeight(x, z);
}

float GetCellFloorHeight(float x, float z)
{
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    const float fBase = GetCellHeightEntry(CellIndex(z, z0, z1), CellIndex(x, x0, x1));
    const float ex = std::fabs(DistanceBeyond(x, x0, x1));
    const float ez = std::fabs(DistanceBeyond(z, z0, z1));
    const float e = ez >= ex ? ez : ex;
    return fBase + std::max(1.6f * e, 300.0f);
}

void BuildCellHeightTable()
{
    s_CellTable.afHeight.fill(0.0f);
    s_CellTable.bBuilt = false;
    if (!g_pLandscape)
        return;
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    std::array<bool, kFlightCellCount> abCovered{};
    for (C3DObject* c = g_pLandscape->pFirstChild; c; c = c->pNext) {
        if (!IsLandscapeTile(c))
            continue;
        const auto* pTile = static_cast<const CLandscapeTile*>(c);
        const float fTop = pTile->aBox[7].y - pTile->m_fPadAbove;
        // The cells the tile's box reaches into, edges included.
        const int c0 = CellIndex(pTile->aBox[0].x, x0, x1);
        const int c1 = CellIndex(pTile->aBox[7].x, x0, x1);
        const int r0 = CellIndex(pTile->aBox[0].z, z0, z1);
        const int r1 = CellIndex(pTile->aBox[7].z, z0, z1);
        for (int r = r0; r <= r1; ++r)
            for (int col = c0; col <= c1; ++col) {
                const int i = r * kFlightCellsPerSide + col;
                if (!abCovered[size_t(i)] || fTop > s_CellTable.afHeight[size_t(i)])
                    s_CellTable.afHeight[size_t(i)] = fTop;
                abCovered[size_t(i)] = true;
            }
    }
    s_CellTable.bBuilt = true;
}

float GetCellHeightEntry(int nRow, int nColumn)
{
    if (!s_CellTable.bBuilt)
        BuildCellHeightTable();
    nRow = std::clamp(nRow, 0, kFlightCellsPerSide - 1);
    nColumn = std::clamp(nColumn, 0, kFlightCellsPerSide - 1);
    return s_CellTable.afHeight[size_t(nRow * kFlightCellsPerSide + nColumn)];
}

uint32_t TakeTurnSideCount() { return s_dwTurnSideCount++; }

void ResetFlightPlannerGlobals()
{
    s_CellTable = CellHeightTable();
    s_dwTurnSideCount = 0;
}
