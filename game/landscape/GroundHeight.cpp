/*
 * Answers questions about ground height and extent from two pointers that other code installs, a
 * camera ground and a height grid. Neither is copied or freed here, so both must outlive their use
 * or be reset to null. Ground height comes from the grid when it is usable and otherwise from the
 * landscape, and without a landscape the grid is not consulted at all.
 */
#include "landscape/GroundHeight.h"

#include "3dmath.h"

#include <cstddef>

namespace {
CameraGround* g_pCameraGround = nullptr;
const GroundHeightGrid* g_pGroundGrid = nullptr;

int32_t ClampIndex(int32_t n, int32_t nCells)
{
    if (n < 0) return 0;
    if (n > nCells - 1) return nCells - 1;
    return n;
}
} // namespace

void SetGroundHeightGrid(const GroundHeightGrid* pGrid) { g_pGroundGrid = pGrid; }

const GroundHeightGrid* GetGroundHeightGrid() { return g_pGroundGrid; }

void SetCameraGround(CameraGround* pGround) { g_pCameraGround = pGround; }

bool HasLandscape() { return g_pCameraGround && g_pCameraGround->HasLandscape(); }

bool GetLandscapeBounds(float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ, float* pTop)
{
    // Without a landscape the outputs are not written.
    return HasLandscape() && g_pCameraGround->GetBounds(pMinX, pMaxX, pMinZ, pMaxZ, pTop);
}

float GetLandscapeHeight(float x, float z) { return HasLandscape() ? g_pCameraGround->GetHeight(x, z) : 0.0f; }

float GetGroundHeight(float x, float z)
{
    // This fallback is 100, whereas GetLandscapeHeight gives 0 in the same case.
    if (!HasLandscape()) return 100.0f;
    const GroundHeightGrid* pGrid = g_pGroundGrid;
    // The level's grid is built right after its landscape; until then the landscape answers.
    if (!pGrid || pGrid->nCells <= 0 || pGrid->heights.size() < size_t(pGrid->nCells) * size_t(pGrid->nCells))
        return GetLandscapeHeight(x, z);
    // Points outside the grid take the height of the nearest edge cell. Cells are stored row by
    // row along z: with nCells 4, row 2 and column 3 read entry 11.
    const int32_t nRow = ClampIndex(FloatToInt((z - pGrid->fOriginZ) * pGrid->fCellsPerUnit), pGrid->nCells);
    const int32_t nColumn = ClampIndex(FloatToInt((x - pGrid->fOriginX) * pGrid->fCellsPerUnit), pGrid->nCells);
    return pGrid->heights[size_t(nRow) * size_t(pGrid->nCells) + size_t(nColumn)];
}
