// The world's object grid: a coarse square grid over the level that knows, for every place,
// the terrain (land, water, flat building ground, shore, deposits), the average ground
// height and the game objects standing there. Built once per level from the landscape
// file's field map and the landscape's heights; one instance, g_pObjectGrid, lives while a
// level is loaded. All of it runs in the simulation: single precision, truncating
// conversions, fixed orders.
#pragma once

#include "3dmath.h"
#include "Euler.h"
#include "movement/GridCell.h"

#include <cstdint>
#include <vector>

class CGameObject;
class CLandscapeFile;
struct CBasePlanEntry;
struct SiteResult;

// What the grid reads of a moving unit's navigator: its planner's terrain profile and its
// current speed (DescribeMover, in the navigator's file).
struct GridMover {
    uint32_t dwPlannerFlags = 0; // bit 0: the planner tests the grid
    uint32_t dwPassMask = 0;     // cell bits the unit may drive on
    float fMaxRise = 0.0f;
    float fMaxDrop = 0.0f;       // negative
    float fSpeed = 0.0f;
};

// The movement profile of a unit with a navigator and its planner; a blank profile for any
// other object.
GridMover DescribeMover(CGameObject* pUnit);

class CObjectGrid {
public:
    // Sizes the grid from g_WorldBounds and fills it from the level (field map, heights,
    // terrain analysis, shore marking). A null level leaves every cell open land.
    CObjectGrid(const CLandscapeFile* pLevel, float fWantedCellSize);
    ~CObjectGrid();
    CObjectGrid(const CObjectGrid&) = delete;
    CObjectGrid& operator=(const CObjectGrid&) = delete;

    // Below 0 gives 0, N or more gives N-1.
    int ClampIndex(int n) const;
    int ColumnOf(float x) const;
    int RowOf(float z) const;
    // The same for callers that have set the rounding mode toward zero themselves
    // (SetTruncatingRounding): loops over many points.
    int ColumnOfTruncating(float x) const;
    int RowOfTruncating(float z) const;
    // row x N + column of a point.
    int GetCellIndex(float x, float z) const;
    CGridCell* CellAt(float x, float z);
    CGridCell* Cell(int nColumn, int nRow) { return &pCells[nRow * nCells + nColumn]; }

    // Filing game objects.
    void AddObject(CGameObject* pObject);
    // Files the object in cell nIndex; an index outside the grid files it by its position.
    void AddObjectToCell(CGameObject* pObject, int nIndex);
    void RemoveObject(CGameObject* pObject);

    // Queries.
    bool IsAreaFlagged(uint32_t dwMask, float fRadius, float x, float z);
    bool IsFootprintClear(CGameObject* pUnit, float x, float z);
    bool HasLineOfSight(float x1, float z1, float y1, float x2, float z2, float y2);
    bool HasLineOfSightFine(float x1, float z1, float y1, float x2, float z2, float y2);
    float GetLineCost(uint32_t dwMask, float fMinStep, float fMaxStep, float x1, float z1, float x2, float z2);
    float GetUnitLineCost(CGameObject* pUnit, float x, float z);
    // pWithoutUnits, when given, gets the push less the part that other units (Type 0x200) give.
    void GetRepulsion(Vec3* pOut, CGameObject* pUnit, const Vec3* pTarget, Vec3* pWithoutUnits = nullptr);
    void ReserveArea(int nColumn, int nRow, int r);
    void ReleaseArea(int nColumn, int nRow, int r);

    // Terrain analysis and shore marking; they only add bits and may run again.
    void AnalyseTerrain();
    void MarkShores();

    // Building sites (BuildingSites.cpp).
    bool IsFlatAtHeight(float fHeight, int nColumn, int nRow);
    SiteResult FindFlatSite(CBasePlanEntry* pEntry, int nColumn, int nRow);
    SiteResult FindShoreSite(CBasePlanEntry* pEntry);
    SiteResult FindSiteNearEntry(int nPlayer, CBasePlanEntry* pEntry, bool bAllowRoughEdge);
    SiteResult FindSiteInRing(int nPlayer, int nColumn, int nRow, bool bAllowRoughEdge);
    bool IsReachable(int nPlayer, const Vec3* pFrom, const Vec3* pTo);
    bool IsSiteAllowed(int nColumn, int nRow, uint32_t dwTypeCode);
    bool IsSiteAllowedAt(const Vec3* pPos, uint32_t dwTypeCode);
    CEuler GetSiteFacing(int nColumn, int nRow, uint32_t dwTypeCode);
    CEuler GetSiteFacingAt(const Vec3* pPos, uint32_t dwTypeCode);
    CEuler GetFacingAlongRoute(const Vec3* pPos);

    float fCellSize = 0.0f;
    float fInvCellSize = 0.0f;
    int nCells = 0;
    int nTotal = 0;
    CGridCell* pCells = nullptr;
    int bHasWater = 0;

private:
    void FillFromFieldMap(const CLandscapeFile* pLevel);
    void SampleHeights();
    bool HasLineOfSightSteps(float x1, float z1, float y1, float x2, float z2, float y2, bool bFine);
    void FlagArea(int nColumn, int nRow, int r, bool bSet);
    SiteResult SpiralSearch(int aRect[4], int nPlayer, const Vec3& vBase, bool bShore, bool* pFoundInRing);
    SiteResult SiteAt(int nColumn, int nRow) const;
    bool IsSite(int nColumn, int nRow, bool bShore);
};

extern CObjectGrid* g_pObjectGrid;

// The heading from b towards a: atan2(-(a.x - b.x), a.z - b.z).
float HeadingBetween(const Vec3* pA, const Vec3* pB);

// Builds the grid of a level (wanted cell size 30.0) and the level's route graph, and puts
// the grid's hooks in place. Installed as the scene's world-grid step.
int CreateObjectGrid(CLandscapeFile* pLevel);
// Deletes the grid (globals reset between matches); the route graph has its own reset.
void ResetObjectGrid();

// The grid's services to the game objects. Without a grid (no level loaded) nothing is
// filed, a loaded object only keeps the cell of its record, and every line is clear.
void AddToGrid(CGameObject* pObject);
void RemoveFromGrid(CGameObject* pObject);
// Files the object in the given cell (a loaded object goes back to the cell it was filed
// in, which need not be the one under it); a cell outside the grid files it by its position.
void FileInGridCell(CGameObject* pObject, int nCell);
// Every corner of the square of half side max(2 size, 10) around (x, z) lies in a cell with
// a flag of the mask (CObjectGrid::IsAreaFlagged); without a grid nothing is flagged.
bool GridAreaFlagged(uint32_t dwMask, float fSize, float x, float z);
// A clear line between two points given as (x, z, height).
bool GridLineOfSight(float x1, float z1, float y1, float x2, float z2, float y2);
