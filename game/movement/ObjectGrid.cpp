// The world's object grid: construction from the level, filing of game objects and the
// queries of movement, sight and placement.
#include "movement/ObjectGrid.h"

#include "economy/Deposits.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "match/MapSquares.h"
#include "movement/Octagonal.h"
#include "objects/GameObject.h"
#include "shell/Console.h"
#include "units/LandMine.h"

#include <algorithm>
#include <cmath>

// Lays a square grid over the world and answers movement, sight and placement questions from its
// cells, which hold terrain bits, an average ground height and a chain of the objects filed there.
// The construction passes depend on their order: the field map gives the land and water bits, the
// terrain analysis derives flat ground and open water from them, and the shore marking reads those
// results. Filing then changes the chains as objects come and go, and the queries read the cells.
// Points are clamped to the border cells, so a position outside the world still finds a cell.
CObjectGrid* g_pObjectGrid = nullptr;

namespace {

constexpr uint32_t kTypeStructure = 0x100;
constexpr uint32_t kTypeMoveable = 0x200;
// Contains the moveable bit, so a test for mines has to compare the whole mask; a plain AND would
// accept any moving unit.
constexpr uint32_t kTypeLandMine = 0x2000200;
constexpr uint32_t kStateMoving = 0x30000000;
// A finite cost, so lines can still be compared with one another: a passable line costing less
// than 10000 beats a blocked one.
constexpr float kImpossibleCost = 10000.0f;

// The ground height under a point, the landscape's base height where there is no ground;
// 0 without a landscape.
float GroundAt(float x, float z)
{
    return g_pLandscape ? g_pLandscape->GetHeight(x, z, g_pLandscape->GetBaseHeight()) : 0.0f;
}

bool IsMovingUnit(const CGameObject* p)
{
    // Either of the two state bits is enough to count as moving.
    return (p->Type & kTypeMoveable) && (p->State & kStateMoving);
}

// The object's position, moved ahead along its heading (the forward axis of its local
// matrix) while it drives.
void LookAhead(CGameObject* p, float* px, float* pz)
{
    *px = p->vPos.x;
    *pz = p->vPos.z;
    // With g_fi_bMoving off, moving objects are taken where they stand, like stopped ones.
    if (!g_fi_bMoving || !IsMovingUnit(p))
        return;
    // The speed is scaled into a distance: speed 4 with a factor of 2 puts a unit heading along +z
    // 8 units further on in z.
    const float fAhead = DescribeMover(p).fSpeed * g_fi_fMovingSpeed;
    *px = *px + p->mLocal._31 * fAhead;
    *pz = *pz + p->mLocal._33 * fAhead;
}

} // namespace

// ---- Construction ----------------------------------------------------------------------------

CObjectGrid::CObjectGrid(const CLandscapeFile* pLevel, float fWantedCellSize)
{
    // Only the x extent sizes the grid; the rows take the same count and cell size. A width of
    // 1000 with a wanted size of 30 gives 33 cells of about 30.3, so whole cells span the width.
    const float fWidth = g_WorldBounds[2] - g_WorldBounds[0];
    // A world narrower than one wanted cell still gets one cell, and a world without an
    // extent one cell of the wanted size: no division by a zero count or size.
    nCells = std::max(FloatToInt(fWidth / fWantedCellSize), 1);
    fCellSize = fWidth > 0.0f ? fWidth / float(nCells) : fWantedCellSize;
    fInvCellSize = 1.0f / fCellSize;
    nTotal = nCells * nCells;
    pCells = new CGridCell[size_t(nTotal)];
    const float fMinX = g_WorldBounds[0], fMinZ = g_WorldBounds[1];
    for (int r = 0; r < nCells; ++r)
        for (int c = 0; c < nCells; ++c) {
            CGridCell& cell = pCells[r * nCells + c];
            cell.nIndex = r * nCells + c;
            // The reference point lies 1.0 past the arithmetic middle on both axes: with cells of
            // 30 and a minimum of 0, column 0 gets 16. GetRepulsion pushes units away from this
            // point.
            cell.fCentreX = fMinX + float(c) * fCellSize + 1.0f + fCellSize / 2.0f;
            cell.fCentreZ = fMinZ + float(r) * fCellSize + 1.0f + fCellSize / 2.0f;
        }
    FillFromFieldMap(pLevel);
    SampleHeights();
    AnalyseTerrain();
    MarkShores();
}

// Frees the cells but not the objects chained in them, which the grid does not own.
CObjectGrid::~CObjectGrid()
{
    delete[] pCells;
}

void CObjectGrid::FillFromFieldMap(const CLandscapeFile* pLevel)
{
    const LndByteGrid* pMap = pLevel ? &pLevel->m_TerrainMap : nullptr;
    const bool bMap = pMap && pMap->pBytes && pMap->nWidth > 0 && pMap->nHeight > 0;
    // Map squares per cell. A map 132 wide over 33 cells gives 4, so column 2 reads squares 8 to
    // 11. Where the ratio converts to 0 the block is empty and the cell becomes land.
    const float bw = bMap ? float(pMap->nWidth) / float(nCells) : 0.0f;
    const float bh = bMap ? float(pMap->nHeight) / float(nCells) : 0.0f;
    const int nBlockW = FloatToInt(bw), nBlockH = FloatToInt(bh);
    for (int r = 0; r < nCells; ++r)
        for (int c = 0; c < nCells; ++c) {
            uint32_t dwOr = 0;
            if (bMap) {
                const int x0 = FloatToInt(float(c) * bw + 0.5f), z0 = FloatToInt(float(r) * bh + 0.5f);
                // The block never reaches past the map's own rows and columns.
                const int x1 = std::min(x0 + nBlockW, pMap->nWidth), z1 = std::min(z0 + nBlockH, pMap->nHeight);
                // The bits of all squares in the block are merged, so a cell can be land and water
                // at once. The bytes are sign-extended first: one of 0x80 or more also sets the
                // upper 24 flag bits.
                for (int z = z0; z < z1; ++z)
                    for (int x = x0; x < x1; ++x)
                        dwOr |= uint32_t(int32_t(int8_t(pMap->pBytes[size_t(z) * size_t(pMap->nWidth) + size_t(x)])));
            }
            pCells[r * nCells + c].dwFlags = dwOr ? dwOr : CELL_LAND;
        }
}

void CObjectGrid::SampleHeights()
{
    const float fMinX = g_WorldBounds[0], fMinZ = g_WorldBounds[1];
    for (int r = 0; r < nCells; ++r)
        for (int c = 0; c < nCells; ++c) {
            const float x0 = fMinX + float(c) * fCellSize + 1.0f;
            const float z0 = fMinZ + float(r) * fCellSize + 1.0f;
            // The samples run from 1.0 inside the low edge to the high edge: with cells of 30 and
            // a minimum of 0, column 0 is sampled at 1 and 30.
            const float x1 = x0 + fCellSize - 1.0f, z1 = z0 + fCellSize - 1.0f;
            float fSum = GroundAt(x0, z0);
            fSum = fSum + GroundAt(x1, z0);
            fSum = fSum + GroundAt(x1, z1);
            fSum = fSum + GroundAt(x0, z1);
            pCells[r * nCells + c].fHeight = fSum / 4.0f;
        }
}

void CObjectGrid::AnalyseTerrain()
{
    const float fMinX = g_WorldBounds[0], fMinZ = g_WorldBounds[1];
    const float fMaxX = g_WorldBounds[2], fMaxZ = g_WorldBounds[3];
    // The outermost ring is left out, so this pass gives its cells no deposit, flat or open-water
    // bit. A grid of fewer than three cells a side has no inner cells and passes through
    // unchanged.
    for (int r = 1; r <= nCells - 2; ++r)
        for (int c = 1; c <= nCells - 2; ++c) {
            const float px = fMinX + (float(c) + 0.5f) * fCellSize;
            const float pz = fMinZ + (float(r) + 0.5f) * fCellSize;
            CGridCell& cell = pCells[r * nCells + c];
            // Deposits are marked before the tests below, so an occupied or steep cell still
            // carries its deposit bit.
            switch (CResourceDeposit::GetKindAt(Vec3(px, 0.0f, pz), 40.0f)) {
            case 4: cell.dwFlags |= CELL_PHOSNIT; break;
            case 5: cell.dwFlags |= CELL_IRON; break;
            case 7: cell.dwFlags |= CELL_OIL; break;
            case 9: cell.dwFlags |= CELL_COAL; break;
            default: break;
            }
            // The row count comes from the x extent, so in a world less deep than wide some rows
            // lie past the far z edge; they stay unclassified.
            if (!(px > fMinX && px < fMaxX && pz > fMinZ && pz < fMaxZ))
                continue;
            CGridCell* pAt = CellAt(px, pz);
            if (pAt->nItems())
                continue;
            // Land is tested first, so a cell mixing land and water can become flat ground but not
            // open water. Flat means that the height differs by at most 7 over 30 units along both
            // axes: 102 against 96 passes, 104 against 96 does not.
            if (pAt->dwFlags & CELL_LAND) {
                const float dx = GroundAt(px + 15.0f, pz) - GroundAt(px - 15.0f, pz);
                if (dx < -7.0f || dx > 7.0f)
                    continue;
                const float dz = GroundAt(px, pz + 15.0f) - GroundAt(px, pz - 15.0f);
                if (dz >= -7.0f && dz <= 7.0f)
                    pAt->dwFlags |= CELL_FLAT;
            } else if (pAt->dwFlags & CELL_WATER) {
                pAt->dwFlags |= CELL_OPEN_WATER;
                bHasWater = 1;
            }
        }
}

void CObjectGrid::MarkShores()
{
    // Without open water this returns before the rough edges are marked too, so a dry level gets
    // no CELL_ROUGH_EDGE from here.
    if (!bHasWater)
        return;
    for (int r = 0; r < nCells; ++r)
        for (int c = 0; c < nCells; ++c) {
            CGridCell& cell = pCells[r * nCells + c];
            if (!(cell.dwFlags & CELL_FLAT))
                continue;
            int nWater = 0;
            for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, nCells - 1); ++rr)
                for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, nCells - 1); ++cc) {
                    const uint32_t f = pCells[rr * nCells + cc].dwFlags;
                    if (f & CELL_OPEN_WATER)
                        ++nWater;
                    // The analysis skips the outermost ring, so a flat cell beside it normally
                    // gets a rough edge as well.
                    if (!(f & (CELL_OPEN_WATER | CELL_FLAT)))
                        cell.dwFlags |= CELL_ROUGH_EDGE;
                }
            // Bits are added and not cleared: if a later run finds a second water cell, CELL_SHORE
            // joins the CELL_SHORE_ONE already set.
            if (nWater >= 2)
                cell.dwFlags |= CELL_SHORE;
            else if (nWater == 1)
                cell.dwFlags |= CELL_SHORE_ONE;
        }
}

// ---- Cells of points -------------------------------------------------------------------------

int CObjectGrid::ClampIndex(int n) const
{
    return n < 0 ? 0 : n >= nCells ? nCells - 1 : n;
}

int CObjectGrid::ColumnOfTruncating(float x) const
{
    // With cells of 30 and a minimum of -500, x = -425 gives 75 / 30 = 2.5, hence column 2.
    return ClampIndex(TruncateToInt((x - g_WorldBounds[0]) * fInvCellSize));
}

int CObjectGrid::RowOfTruncating(float z) const
{
    return ClampIndex(TruncateToInt((z - g_WorldBounds[1]) * fInvCellSize));
}

// Sets the rounding mode on each call and leaves it set, which is why loops over many points set
// it once and use the truncating variant.
int CObjectGrid::ColumnOf(float x) const
{
    SetTruncatingRounding();
    return ColumnOfTruncating(x);
}

int CObjectGrid::RowOf(float z) const
{
    SetTruncatingRounding();
    return RowOfTruncating(z);
}

int CObjectGrid::GetCellIndex(float x, float z) const
{
    return RowOf(z) * nCells + ColumnOf(x);
}

// Clamping keeps the result non-null and inside the array: a point beyond the border gives the
// nearest border cell.
CGridCell* CObjectGrid::CellAt(float x, float z)
{
    return &pCells[GetCellIndex(x, z)];
}

// ---- Filing ----------------------------------------------------------------------------------

void CObjectGrid::AddObject(CGameObject* pObject)
{
    AddObjectToCell(pObject, GetCellIndex(pObject->vPos.x, pObject->vPos.z));
}

void CObjectGrid::AddObjectToCell(CGameObject* pObject, int nIndex)
{
    if (nIndex < 0 || nIndex >= nTotal)
        nIndex = GetCellIndex(pObject->vPos.x, pObject->vPos.z);
    CGridCell* pCell = &pCells[nIndex];
    // Set before the early return below, so a structure without an object index still marks its
    // cell although it joins no chain.
    if (pObject->Type & kTypeStructure)
        pCell->dwFlags |= CELL_STRUCTURE;
    if (pObject->m_oi == kNoObject)
        return;
    // Filing an object twice in one cell would link it to itself and make each walk of the chain
    // endless.
    for (CGameObject* p = pCell->pFirstObject; p; p = p->m_pNextInCell)
        if (p == pObject)
            return;
    // An object is on one chain at most: one still filed elsewhere leaves that chain first,
    // or both chains would run through its one link.
    if (pObject->nFieldOn >= 0 && pObject->nFieldOn < nTotal) {
        for (CGameObject** pp = &pCells[pObject->nFieldOn].pFirstObject; *pp; pp = &(*pp)->m_pNextInCell)
            if (*pp == pObject) {
                *pp = pObject->m_pNextInCell;
                break;
            }
    }
    // New objects go to the head, so a chain runs from the last filed to the first. GetRepulsion
    // adds floats in this order, and changing it can change the last bits of its sums.
    pObject->m_pNextInCell = pCell->pFirstObject;
    pCell->pFirstObject = pObject;
    pObject->nFieldOn = pCell->nIndex;
}

// Takes the object off the chain of the cell in nFieldOn, not the one under its position, since it
// may have moved since it was filed. nFieldOn keeps its value afterwards.
void CObjectGrid::RemoveObject(CGameObject* pObject)
{
    if (pObject->nFieldOn >= 0 && pObject->nFieldOn < nTotal) {
        CGridCell& cell = pCells[pObject->nFieldOn];
        for (CGameObject** pp = &cell.pFirstObject; *pp; pp = &(*pp)->m_pNextInCell)
            if (*pp == pObject) {
                *pp = pObject->m_pNextInCell;
                break;
            }
        if (pObject->Type & kTypeStructure)
            cell.dwFlags &= ~CELL_STRUCTURE;
    }
    pObject->m_pNextInCell = nullptr;
}

// ---- Queries ---------------------------------------------------------------------------------

bool CObjectGrid::IsAreaFlagged(uint32_t dwMask, float fRadius, float x, float z)
{
    // Only the four corners are looked at, not the ground between them. Radius 8 at (100, 100)
    // tests 84 and 116 on both axes; radius 3 is raised to a half side of 10. One bit of the mask
    // is enough at a corner, and an empty mask fails.
    const float e = std::max(2.0f * fRadius, 10.0f);
    const float corners[4][2] = {{x - e, z - e}, {x + e, z - e}, {x - e, z + e}, {x + e, z + e}};
    for (const auto& p : corners)
        if (!(CellAt(p[0], p[1])->dwFlags & dwMask))
            return false;
    return true;
}

bool CObjectGrid::IsFootprintClear(CGameObject* pUnit, float x, float z)
{
    const GridMover m = DescribeMover(pUnit);
    // A unit whose planner does not test the grid may stand anywhere, and so may an object with a
    // blank profile.
    if (!(m.dwPlannerFlags & 1))
        return true;
    return IsAreaFlagged(m.dwPassMask, pUnit->fRadius, x, z);
}

bool CObjectGrid::HasLineOfSightSteps(float x1, float z1, float y1, float x2, float z2, float y2, bool bFine)
{
    // The rounding mode is set once: this runs for every pair of units that may see each other.
    SetTruncatingRounding();
    const int c1 = ColumnOfTruncating(x1), r1 = RowOfTruncating(z1), c2 = ColumnOfTruncating(x2),
              r2 = RowOfTruncating(z2);
    // An end below its cell's average height is lifted to it, then both are raised by 6, so the
    // cells at the two ends cannot block the line themselves.
    const float h1 = std::max(y1, pCells[r1 * nCells + c1].fHeight) + 6.0f;
    const float h2 = std::max(y2, pCells[r2 * nCells + c2].fHeight) + 6.0f;
    const int d = std::max(std::abs(c2 - c1), std::abs(r2 - r1));
    // The coarse walk takes a third of the cell distance, between 2 and 10 steps: 24 cells apart
    // gives 8 samples, 60 gives 10, about one in six cells. The fine walk samples once per cell of
    // the longer axis, and two points in one cell see each other.
    const int nSteps = bFine ? d : std::clamp(d / 3, 2, 10);
    if (nSteps <= 0)
        return true;
    const float fSteps = float(nSteps);
    const float dc = float(c2 - c1) / fSteps, dr = float(r2 - r1) / fSteps, dh = (h2 - h1) / fSteps;
    float c = float(c1), r = float(r1), h = h1;
    // The test comes before the advance, so the start cell is sampled and the end cell is not.
    for (int k = 0; k < nSteps; ++k) {
        const int nIndex = ClampIndex(TruncateToInt(r)) * nCells + ClampIndex(TruncateToInt(c));
        if (pCells[nIndex].fHeight > h)
            return false;
        c = c + dc;
        r = r + dr;
        h = h + dh;
    }
    return true;
}

bool CObjectGrid::HasLineOfSight(float x1, float z1, float y1, float x2, float z2, float y2)
{
    return HasLineOfSightSteps(x1, z1, y1, x2, z2, y2, false);
}

// Catches a ridge one cell wide that the coarse walk can step over.
bool CObjectGrid::HasLineOfSightFine(float x1, float z1, float y1, float x2, float z2, float y2)
{
    return HasLineOfSightSteps(x1, z1, y1, x2, z2, y2, true);
}

// The cost is the length plus twice the height change at each step, up or down. A length of 90
// over heights 10, 14, 11, 11 costs 90 + 2 * (4 + 3) = 104. One step too steep, or one cell
// without a bit of the mask, makes the whole line impossible.
float CObjectGrid::GetLineCost(uint32_t dwMask, float fMinStep, float fMaxStep, float x1, float z1, float x2,
                               float z2)
{
    const int c1 = ColumnOf(x1), r1 = RowOf(z1), c2 = ColumnOf(x2), r2 = RowOf(z2);
    const int d = std::max(std::abs(c2 - c1), std::abs(r2 - r1));
    float fCost = OctagonalLength(x2 - x1, z2 - z1);
    // Inside one cell neither the mask nor the slope is tested.
    if (d == 0)
        return fCost;
    const float fSteps = float(d);
    const float dc = float(c2 - c1) / fSteps, dr = float(r2 - r1) / fSteps;
    float c = float(c1), r = float(r1);
    float fPrevious = pCells[r1 * nCells + c1].fHeight;
    SetTruncatingRounding();
    for (int k = 0; k < d; ++k) {
        // Advances before testing, unlike the sight walk, so a unit standing on a cell it may not
        // drive on can still get a line out of it.
        c = c + dc;
        r = r + dr;
        const CGridCell& cell = pCells[ClampIndex(TruncateToInt(r)) * nCells + ClampIndex(TruncateToInt(c))];
        const float dh = cell.fHeight - fPrevious;
        if (dh > fMaxStep || dh < fMinStep || !(cell.dwFlags & dwMask))
            return kImpossibleCost;
        fCost = fCost + 2.0f * std::fabs(dh);
        fPrevious = cell.fHeight;
    }
    return fCost;
}

float CObjectGrid::GetUnitLineCost(CGameObject* pUnit, float x, float z)
{
    const GridMover m = DescribeMover(pUnit);
    // The drop limit is negative and goes in as the smallest step, the rise limit as the largest.
    return GetLineCost(m.dwPassMask, m.fMaxDrop, m.fMaxRise, pUnit->vWorldPos.x, pUnit->vWorldPos.z, x, z);
}

// Sums the pushes on the unit from the objects and the impassable cells in the three by three
// block around its home cell. They grow with the distance to the target and fall off with the
// distance to the obstacle. The result is an unnormalised vector in the ground plane, zero when
// nothing pushes.
void CObjectGrid::GetRepulsion(Vec3* pOut, CGameObject* pUnit, const Vec3* pTarget, Vec3* pWithoutUnits)
{
    const float fDistance = OctagonalLength(pTarget->x - pUnit->vPos.x, pTarget->z - pUnit->vPos.z);
    const float R = pUnit->fRadius;
    // An object that is no moving unit gets an empty mask, so all cells of the block push it.
    const uint32_t dwMask = (pUnit->Type & kTypeMoveable) ? DescribeMover(pUnit).dwPassMask : 0;
    float px, pz;
    LookAhead(pUnit, &px, &pz);
    // An exact comparison, not a bit test: for this one type, objects of the same player are
    // passed over below.
    const bool bSparesOwn = pUnit->Type == 0x205;
    // A unit not filed on the grid is looked at around the cell it stands on.
    const int nHome = pUnit->nFieldOn >= 0 && pUnit->nFieldOn < nTotal ? pUnit->nFieldOn
                                                                       : GetCellIndex(pUnit->vPos.x, pUnit->vPos.z);
    float fPushX = 0.0f, fPushZ = 0.0f, fRestX = 0.0f, fRestZ = 0.0f;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const int nIndex = nHome + dr * nCells + dc;
            if (nIndex < 0 || nIndex >= nTotal)
                continue;
            const CGridCell& cell = pCells[nIndex];
            for (CGameObject* o = cell.pFirstObject; o; o = o->m_pNextInCell) {
                if (o == pUnit)
                    continue;
                const bool bMine = (o->Type & kTypeLandMine) == kTypeLandMine;
                // A mine hidden from the unit's player must not bend its path.
                if (bMine && !IsMineVisibleTo(o, pUnit->m_wPlayer))
                    continue;
                if (bSparesOwn && o->m_wPlayer == pUnit->m_wPlayer)
                    continue;
                float ox, oz;
                LookAhead(o, &ox, &oz);
                const float vx = px - ox, vz = pz - oz;
                const float k = g_fi_bMoving && IsMovingUnit(o) ? g_fi_fMovingRepelStr : g_fi_fStoppedRepelStr;
                const float fExtra = bMine ? 30.0f : 0.0f;
                const float fDist = OctagonalLength(vx, vz);
                if (fDist > 0.005f) {
                    // Multiplied by the offset, this gives a push that falls with the distance,
                    // not its square. Strength 1, radii 5 and 5, target 100 away and obstacle 20
                    // away give f = 10 * 100 / 400 = 2.5, a push of 50.
                    const float f = k * (o->fRadius + fExtra + R) * fDistance / (fDist * fDist);
                    fPushX = fPushX + vx * f;
                    fPushZ = fPushZ + vz * f;
                    // Mines carry the moveable bit, so their push is left out of the second sum
                    // along with that of the units.
                    if (!(o->Type & kTypeMoveable)) {
                        fRestX = fRestX + vx * f;
                        fRestZ = fRestZ + vz * f;
                    }
                }
            }
            if (!(cell.dwFlags & dwMask)) {
                const float vx = px - cell.fCentreX, vz = pz - cell.fCentreZ;
                const float fDist = OctagonalLength(vx, vz);
                // Standing on the cell's reference point gives no direction to push in.
                if (fDist > 0.005f) {
                    // The cell acts as a circle around its square: 0.707 of the side is half the
                    // diagonal, about 21.2 for a cell of 30.
                    const float f = g_fi_fSquareRepelStr * (fCellSize * 0.707f + R) * fDistance / (fDist * fDist);
                    fPushX = fPushX + vx * f;
                    fPushZ = fPushZ + vz * f;
                    fRestX = fRestX + vx * f;
                    fRestZ = fRestZ + vz * f;
                }
            }
        }
    *pOut = Vec3(fPushX, 0.0f, fPushZ);
    if (pWithoutUnits) *pWithoutUnits = Vec3(fRestX, 0.0f, fRestZ);
}

// Covers a square of 2r + 1 cells a side, clipped at the grid's edges: r = 0 is one cell, r = 2 is
// 25.
void CObjectGrid::FlagArea(int nColumn, int nRow, int r, bool bSet)
{
    for (int row = std::max(nRow - r, 0); row <= std::min(nRow + r, nCells - 1); ++row)
        for (int c = std::max(nColumn - r, 0); c <= std::min(nColumn + r, nCells - 1); ++c) {
            uint32_t& f = pCells[row * nCells + c].dwFlags;
            f = bSet ? (f | CELL_RESERVED) : (f & ~CELL_RESERVED);
        }
}

void CObjectGrid::ReserveArea(int nColumn, int nRow, int r)
{
    FlagArea(nColumn, nRow, r, true);
}

// Needs the same column, row and r as the reservation to clear the same cells.
void CObjectGrid::ReleaseArea(int nColumn, int nRow, int r)
{
    FlagArea(nColumn, nRow, r, false);
}
