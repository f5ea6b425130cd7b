/*
 * Walks the straight line from a unit to its path step cell by cell and leaves the verdict in the
 * shared obstacle working set: status, detour point and records. BeginAvoidPass has to open that
 * set for the segment before the detour helpers write to it. At each stop a centre probe and one
 * on either side are priced by distance and height. Closed ground on all three blocks the unit, a
 * clearly worse alternative yields a detour, and other closed cells become obstacles from which
 * ChooseDetour picks the way round.
 */
#include "movement/CorridorWalk.h"

#include "movement/ObjectGrid.h"
#include "movement/Path.h"
#include "movement/PathPlanner.h"
#include "match/MapSquares.h"
#include "objects/GameObject.h"

#include <algorithm>
#include <cmath>

namespace {

// Closer to the blocked centre than this, the way round goes across the line of travel.
constexpr float kMinPush = 0.05f;
// The height cost of a probe the unit cannot drive into.
constexpr float kClosedHeightCost = 10000.0f;

Vec2 CellCentre(const CGridCell* pCell) { return Vec2{pCell->fCentreX, pCell->fCentreZ}; }

// One walk: the grid, the unit and the heights it measures against.
struct CorridorProbe {
    CObjectGrid* pGrid;
    const AvoidingUnit& unit;
    Vec2 start;
    float fRef = 0.0f;

    // The cell at a float position along the line: (trunc r, trunc c), each clamped.
    CGridCell* At(float r, float c) const
    {
        return pGrid->Cell(pGrid->ClampIndex(FloatToInt(c)), pGrid->ClampIndex(FloatToInt(r)));
    }
    // The unit may drive into the cell from ground at fPrev.
    bool IsOpen(const CGridCell* pCell, float fPrev) const
    {
        // Both limits are exclusive and fMaxDrop is a signed height change, so with limits of 5
        // and -5 a step of exactly 5 either way is closed.
        const float fStep = pCell->fHeight - fPrev;
        return fStep < unit.fMaxRise && fStep > unit.fMaxDrop && pCell->CanEnter(unit.pUnit);
    }
    float HeightCost(const CGridCell* pCell, bool bOpen) const
    {
        return bOpen ? std::fabs(pCell->fHeight - fRef) : kClosedHeightCost;
    }
    float Cost(const CGridCell* pCell, float fHeightCost) const
    {
        // Height weighs five times as much as distance: an open cell 20 away and 3 off the
        // reference costs 35, while a closed one at the same distance costs 50020.
        return Vec2Length(Vec2Sub(start, CellCentre(pCell))) + 5.0f * fHeightCost;
    }
};

struct Probe {
    CGridCell* pCell;
    bool bOpen;
    float fHeightCost;
    float fCost;
};

Probe MakeProbe(const CorridorProbe& walk, float r, float c, float fPrev)
{
    Probe probe;
    probe.pCell = walk.At(r, c);
    probe.bOpen = walk.IsOpen(probe.pCell, fPrev);
    probe.fHeightCost = walk.HeightCost(probe.pCell, probe.bOpen);
    probe.fCost = walk.Cost(probe.pCell, probe.fHeightCost);
    return probe;
}

} // namespace

int AddCellObstacle(CGridCell* pCell, float fRadius)
{
    return AddObstacleRecord(CellCentre(pCell), fRadius, nullptr);
}

int SetCellDetour(CGridCell* pPass, CGridCell* pBlocked, float fRadius)
{
    return SetCellDetourAt(CellCentre(pPass), CellCentre(pBlocked), fRadius);
}

int SetCellDetourAt(Vec2 vPass, Vec2 vBlocked, float fRadius)
{
    g_nAvoidStatus = AVOID_DETOUR;
    ++g_nObstaclesMet;
    ObstacleRecord& r = g_aObstacles[g_nObstacles];
    r.vCentre = vBlocked;
    r.fRadius = fRadius;
    g_vDetour = vPass;

    Vec2 vClosest;
    if (!ProjectOntoAvoidSegment(vBlocked, vPass, &vClosest)) return 1;
    r.vPush = Vec2Sub(vClosest, vBlocked);
    float d = Vec2Length(r.vPush);
    // The nearest point of the line already clears the blocked centre by the radius, so it serves
    // as the detour itself.
    if (d >= fRadius) {
        g_vDetour = vClosest;
        return 1;
    }
    if (d < kMinPush) {
        // The line to the pass cell runs through the blocked centre: push across it.
        r.vPush = Vec2Perp(Vec2Sub(vPass, g_vAvoidStart));
        d = Vec2Length(r.vPush);
    }
    // The push is stretched to the full radius, (3, 4) becoming (6, 8) for a radius of 10. Of the
    // two opposite points on the circle, the one nearer the pass cell wins.
    r.vPush = Vec2Scale(r.vPush, fRadius / d);
    const Vec2 a = Vec2Add(vBlocked, r.vPush);
    const Vec2 b = Vec2Sub(vBlocked, r.vPush);
    g_vDetour = Vec2Length(Vec2Sub(vPass, a)) < Vec2Length(Vec2Sub(vPass, b)) ? a : b;
    return 1;
}

void WalkCorridorFor(const AvoidingUnit& unit, PathStep* pStep)
{
    CGameObject* pUnit = unit.pUnit;
    const Vec2 start = Vec2FromVec3(pUnit->vPos);
    const Vec2 goal = Vec2FromVec3(pStep->vPos);
    BeginAvoidPass(start, goal, pUnit->vExtent.x, pStep->Type == STEP_PENDING);
    CObjectGrid* pGrid = g_pObjectGrid;
    if (!pGrid) return;
    if (!std::isfinite(goal.x) || !std::isfinite(goal.z) || !std::isfinite(start.x) || !std::isfinite(start.z)) {
        // No line to walk: the unit stays where it is.
        g_nAvoidStatus = AVOID_BLOCKED;
        return;
    }

    // Half a cell's diagonal plus twice the margin, so the circle encloses the whole cell: cells
    // of 10 give 7.07 plus the margins.
    const float fReach = pGrid->fCellSize * 1.4142135f * 0.5f + 2.0f * g_fAvoidMargin;
    const float fMinX = g_WorldBounds[0];
    const float fMinZ = g_WorldBounds[1];
    const int cs = FloatToInt((start.x - fMinX) * pGrid->fInvCellSize);
    const int rs = FloatToInt((start.z - fMinZ) * pGrid->fInvCellSize);
    const int cg = FloatToInt((goal.x - fMinX) * pGrid->fInvCellSize);
    const int rg = FloatToInt((goal.z - fMinZ) * pGrid->fInvCellSize);
    // The larger of the two cell differences, so neither axis moves more than one cell a step: 8
    // columns and 3 rows give steps of 1 column and 0.375 row.
    int n = std::max(std::abs(cg - cs), std::abs(rg - rs));

    CorridorProbe walk{pGrid, unit, start};
    float fPrev = walk.At(float(rs), float(cs))->fHeight;
    CGridCell* pGoalCell = walk.At(float(rg), float(cg));
    if (n < 2) {
        // The goal lies in the unit's cell or a neighbouring one.
        if (!walk.IsOpen(pGoalCell, fPrev)) g_nAvoidStatus = AVOID_BLOCKED;
        return;
    }

    // The across-step in cells: its larger component is +1 or -1.
    const Vec2 dir = Vec2Sub(goal, start);
    const Vec2 perp = Vec2Perp(dir);
    const float fLarger = std::max(std::fabs(dir.z), std::fabs(dir.x));
    const Vec2 p{perp.x / fLarger, perp.z / fLarger};
    const float fStepC = float(cg - cs) / float(n);
    const float fStepR = float(rg - rs) / float(n);
    float c = float(cs);
    float r = float(rs);
    walk.fRef = std::min(pUnit->vPos.y, pGoalCell->fHeight);
    const float fThreshold = pUnit->fRadiusXZ * 1.0f + 8.0f;

    for (int k = 1;; ++k) {
        n = n - 1;
        if (n < 1) return; // the goal's own cell is never probed
        c += fStepC;
        r += fStepR;
        const Probe C = MakeProbe(walk, r, c, fPrev);
        const Probe L = MakeProbe(walk, r + p.z, c + p.x, fPrev);
        const Probe R = MakeProbe(walk, r - p.z, c - p.x, fPrev);
        if (!C.bOpen && !L.bOpen && !R.bOpen) {
            g_nAvoidStatus = AVOID_BLOCKED;
            return;
        }

        // The weighing leaves out the first three stops and the last one before the goal: with n
        // starting at 8, k can run from 1 to 7 and just 4, 5 and 6 get here.
        if (k > 3 && n > 1) {
            if (C.fCost < L.fCost && C.fCost < R.fCost) {
                if (std::max(L.fHeightCost, R.fHeightCost) > fThreshold) {
                    // Keep to the centre, clear of the costlier side.
                    SetCellDetour(C.pCell, L.fCost > R.fCost ? L.pCell : R.pCell, fReach);
                    return;
                }
            } else if (L.fCost < R.fCost) {
                if (std::max(C.fHeightCost, R.fHeightCost) > fThreshold) {
                    // Looks one cell further out. When that cell costs no more than L, the way
                    // round moves out to it and L becomes the cell to keep clear of.
                    const Probe L2 = MakeProbe(walk, r + 2.0f * p.z, c + 2.0f * p.x, fPrev);
                    if (L2.fCost > L.fCost)
                        SetCellDetour(L.pCell, C.pCell, fReach);
                    else
                        SetCellDetour(L2.pCell, L.pCell, fReach);
                    return;
                }
            } else if (R.fCost < L.fCost) {
                if (std::max(C.fHeightCost, L.fHeightCost) > fThreshold) {
                    const Probe R2 = MakeProbe(walk, r - 2.0f * p.z, c - 2.0f * p.x, fPrev);
                    if (R2.fCost > R.fCost)
                        SetCellDetour(R.pCell, C.pCell, fReach);
                    else
                        SetCellDetour(R2.pCell, R.pCell, fReach);
                    return;
                }
            }
        }

        if (!C.bOpen || !L.bOpen || !R.bOpen) {
            int nAdded = 0;
            for (const Probe* pProbe : {&C, &L, &R})
                if (!pProbe->bOpen) nAdded += AddCellObstacle(pProbe->pCell, fReach);
            if (nAdded > 0) {
                ChooseDetour();
                return;
            }
            // Closed cells were met, but none came within reach of the segment, so the walk goes
            // on.
            g_nAvoidStatus = AVOID_NEAR;
        }

        // Steps are measured from centre cell to centre cell, so a long even climb passes where a
        // single high ledge does not.
        fPrev = C.pCell->fHeight;
        // Ends the walk once the centre cell is closer to the goal than the step lets the unit
        // fall short; written as a negation, it also ends on a value that is not a number.
        if (!(Vec2Length(Vec2Sub(goal, CellCentre(C.pCell))) >= pStep->fLessAmountToMove)) return;
    }
}

void CPathPlanner::WalkCorridor(PathStep* pStep)
{
    WalkCorridorFor(DescribeAvoidingUnit(*this), pStep);
}
