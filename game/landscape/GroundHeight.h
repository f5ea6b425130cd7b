// The ground under the cameras: a constant-time height per cell of the world's object grid,
// and the few facts of the current landscape the cameras need (whether there is one, its
// exact height, its bounding box). The landscape and the world grid set them when a level is
// built and take them away when it is freed; tests set grounds of their own.
#pragma once

#include <cstdint>
#include <vector>

// The current landscape as the cameras see it.
class CameraGround {
public:
    virtual ~CameraGround() = default;
    // True while the landscape exists.
    virtual bool HasLandscape() { return true; }
    // The exact ground height at (x, z), the landscape's base height where it has no ground.
    virtual float GetHeight(float x, float z) = 0;
    // The landscape's bounding box: the x and z ranges and the top; false when it has none.
    virtual bool GetBounds(float* /*pMinX*/, float* /*pMaxX*/, float* /*pMinZ*/, float* /*pMaxZ*/, float* /*pTop*/)
    {
        return false;
    }
};
// The ground the cameras see (not owned): the level's landscape while one is built, none
// (null) without a landscape.
void SetCameraGround(CameraGround* pGround);

// The cell heights of the world's object grid: N x N cells in rows from z, each holding the
// average ground height of its square.
struct GroundHeightGrid {
    float fOriginX = 0.0f;     // world x of the corner of cell 0
    float fOriginZ = 0.0f;     // world z of the corner of cell 0
    float fCellsPerUnit = 0.0f;
    int32_t nCells = 0;        // N
    std::vector<float> heights;
};

// The grid GetGroundHeight reads (not owned; null while the world has no grid yet).
void SetGroundHeightGrid(const GroundHeightGrid* pGrid);
const GroundHeightGrid* GetGroundHeightGrid();

bool HasLandscape();
// The landscape's bounding box; false without a landscape or without bounds.
bool GetLandscapeBounds(float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ, float* pTop);
// The landscape's exact height at (x, z); 0 without a landscape.
float GetLandscapeHeight(float x, float z);
// The ground height for a camera at (x, z): the grid cell's average height (border cells
// answer for points outside), the exact height while there is no grid yet, 100 without a
// landscape.
float GetGroundHeight(float x, float z);
