/*
 * Finds one detour point that takes a unit past the obstacles on the straight segment to its next
 * path step. BeginAvoidPass sets the segment and empties the counters; the gathering then walks
 * the grid cells round the unit and hands objects and items to AddObstacleRecord, which keeps
 * those whose circle reaches the segment. ChooseDetour sorts the kept records and writes the
 * status, the detour and its index. ValidateDetourFor comes last, because it judges that answer
 * against the segment still stored. The state lives in the globals below, so a new pass overwrites
 * the answer of the last one.
 */
#include "movement/Obstacles.h"

#include "movement/ObjectGrid.h"
#include "movement/Octagonal.h"
#include "movement/Path.h"
#include "movement/PathPlanner.h"
#include "objects/Moveable.h"
#include "shell/Console.h"
#include "3derr.h"

#include <algorithm>
#include <cmath>
#include <utility>

// Slots below g_nObstacles hold the records of the pass. The slot at g_nObstacles is scratch
// space, written before it is known whether the obstacle counts.
ObstacleRecord g_aObstacles[kObstacleSlots];
int32_t g_nObstacles = 0;
int32_t g_nObstaclesMet = 0;
Vec2 g_vAvoidStart;
Vec2 g_vAvoidGoal;
float g_fAvoidLength = 0.0f;
float g_fAvoidMargin = 0.0f;
int32_t g_bAvoidPastGoal = 0;
int32_t g_nAvoidStatus = AVOID_NOTHING;
int32_t g_nAvoidCluster = 0;
Vec2 g_vDetour;
int32_t g_nDetourIndex = 0;

namespace {

// A segment shorter than this (squared) has no direction worth projecting onto.
constexpr float kMinSegmentSquared = 16.0f;
// Closer to the centre than this, the push goes across the direction of travel.
constexpr float kMinPush = 0.05f;

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.z * b.z; }

} // namespace

float Vec2Length(Vec2 a)
{
    const float v[2] = {a.x, a.z};
    return OctagonalLength(v);
}

// Opposite pushes nearly cancel, so a sum shorter than the greater depth means opposite sides.
// Pushes (0, -5) and (0, 5) add up to length 0 and oppose at any positive depth; two pushes of (0,
// -5) add up to 10 and do not oppose when the depths are 2.
bool ObstacleRecord::Opposes(const ObstacleRecord* pOther) const
{
    return Vec2Length(Vec2Add(vPush, pOther->vPush)) < std::max(fDepth, pOther->fDepth);
}

// Must run before any gathering: AddObstacleRecord writes at g_nObstacles and projects onto the
// segment set here.
void BeginAvoidPass(Vec2 start, Vec2 goal, float fMargin, int32_t bPastGoal)
{
    g_vAvoidStart = start;
    g_vAvoidGoal = goal;
    g_fAvoidLength = Vec2Length(Vec2Sub(goal, start));
    g_fAvoidMargin = fMargin;
    g_bAvoidPastGoal = bPastGoal;
    g_nAvoidStatus = AVOID_NOTHING;
    g_nAvoidCluster = 0;
    g_nObstacles = 0;
    g_nObstaclesMet = 0;
}

bool ProjectOntoAvoidSegment(Vec2 point, Vec2 end, Vec2* pClosest)
{
    const Vec2 dir = Vec2Sub(end, g_vAvoidStart);
    const float fLengthSquared = dir.x * dir.x + dir.z * dir.z;
    // The negated comparisons here and below also refuse NaN, so a broken position yields no
    // record.
    if (!(fLengthSquared >= kMinSegmentSquared)) return false;
    // t is the place along the segment, 0 at the start and 1 at the end. From (0, 0) to (10, 0),
    // the point (4, 3) gives 40 / 100 = 0.4 and the closest point (4, 0).
    const float t = Dot(dir, Vec2Sub(point, g_vAvoidStart)) / fLengthSquared;
    if (!(t >= 0.0f) || (t > 1.0f && !g_bAvoidPastGoal)) return false;
    *pClosest = Vec2Add(g_vAvoidStart, Vec2Scale(dir, t));
    return true;
}

// Example with the segment (0, 0) to (10, 0), centre (4, 3) and radius 5: the closest point is (4,
// 0) and the push (0, -3), so the depth is 2. The push is stretched by 5 / 3 to (0, -5) and the
// escape point becomes (4, -2). The octagonal distance of the centre is 5.5, which leaves
// fDistance at 0.5.
int AddObstacleRecord(Vec2 vCentre, float fRadius, CGameObject* pObject)
{
    ++g_nObstaclesMet;
    // An early return leaves g_nObstacles as it is, so the next obstacle simply overwrites this
    // slot.
    ObstacleRecord& r = g_aObstacles[g_nObstacles];
    r.vCentre = vCentre;
    r.fRadius = fRadius;

    Vec2 vClosest;
    if (!ProjectOntoAvoidSegment(vCentre, g_vAvoidGoal, &vClosest)) return 0;
    r.vPush = Vec2Sub(vClosest, vCentre);
    float d = Vec2Length(r.vPush);
    if (!(d < fRadius)) return 0;
    if (d < kMinPush) {
        // The segment runs through the centre: pass it on the left of the direction of travel.
        r.vPush = Vec2Perp(Vec2Sub(g_vAvoidGoal, g_vAvoidStart));
        // The projection has refused segments shorter than 4, so this length is well above zero
        // and the division by d below is defined.
        d = Vec2Length(r.vPush);
    }
    r.fDepth = fRadius - d;
    r.vPush = Vec2Scale(r.vPush, fRadius / d);
    r.vEscape = Vec2Add(vCentre, r.vPush);
    r.vClosest = vClosest;
    r.fDistance = Vec2Length(Vec2Sub(vCentre, g_vAvoidStart)) - fRadius;
    r.pObject = pObject;
    // The count stops at kObstacleSlots - 1, which keeps the slot index inside the array however
    // many obstacles follow.
    if (g_nObstacles + 1 < kObstacleSlots) ++g_nObstacles;
    return 1;
}

// Moves the median of the first, middle and last key to the front, where PartitionObstacles takes
// its pivot. Keys 9, 4 and 7 swap the first record with the last, so 7 leads. Ranges of one or two
// records stay as they are.
void MedianOfThreeObstacles(ObstacleRecord* a, int n)
{
    if (n <= 2) return;
    const int nMiddle = n / 2;
    const float f = a[0].fDistance;
    const float m = a[nMiddle].fDistance;
    const float l = a[n - 1].fDistance;
    if (m <= f) {
        if (l <= m)
            std::swap(a[0], a[nMiddle]);
        else if (l <= f)
            std::swap(a[0], a[n - 1]);
    } else if (l <= m) {
        if (f < l) std::swap(a[0], a[n - 1]);
    } else {
        std::swap(a[0], a[nMiddle]);
    }
}

// Partitions round the key of a[0]: two indices close in from both ends and swap records that
// stand on the wrong side. Afterwards no key in the left part exceeds the pivot and no key in the
// right part is below it. Both scans stop at a key equal to the pivot, which keeps them inside the
// range. For n of 2 or more both parts are non-empty, so the sort always shrinks its range.
int PartitionObstacles(ObstacleRecord* a, int n)
{
    const float p = a[0].fDistance;
    int i = -1;
    int j = n;
    while (i < j) {
        do --j;
        while (a[j].fDistance > p);
        do ++i;
        while (a[i].fDistance < p);
        if (i < j) std::swap(a[i], a[j]);
    }
    return j + 1;
}

// Recurses into the left part and loops on the right one. Left parts of 10 records or fewer come
// back unsorted, so the result is in order only after InsertionSortObstacles has run over the
// whole array.
void SortObstacles(ObstacleRecord* a, int n)
{
    if (n <= 10) return;
    while (n > 1) {
        MedianOfThreeObstacles(a, n);
        const int nLeft = PartitionObstacles(a, n);
        SortObstacles(a, nLeft);
        a += nLeft;
        n -= nLeft;
    }
}

void InsertionSortObstacles(ObstacleRecord* a, int n)
{
    for (int i = 1; i < n; ++i) {
        if (!(a[i].fDistance < a[i - 1].fDistance)) continue;
        const ObstacleRecord moving = a[i];
        int j = i;
        // The strict comparison stops at an equal key, so records at the same distance keep their
        // order.
        while (j > 0 && a[j - 1].fDistance > moving.fDistance) {
            a[j] = a[j - 1];
            --j;
        }
        a[j] = moving;
    }
}

// Without a cluster the nearest record gives the detour. With one, the pushes are first brought to
// one side and the best escape point among all records is taken. The index stored refers to the
// sorted array.
int ChooseDetour()
{
    g_nAvoidStatus = g_nObstaclesMet > 0 ? AVOID_NEAR : AVOID_NOTHING;
    g_nAvoidCluster = 0;
    const int n = g_nObstacles;
    // A lone record needs neither sorting nor a cluster test, and its status does not depend on
    // how many obstacles were met.
    if (n == 1) {
        g_nAvoidStatus = AVOID_DETOUR;
        g_vDetour = g_aObstacles[0].vEscape;
        g_nDetourIndex = 0;
        return g_nAvoidCluster;
    }
    if (n < 1) return g_nAvoidCluster;

    SortObstacles(g_aObstacles, n);
    InsertionSortObstacles(g_aObstacles, n);

    int nCase = AVOID_NO_CLUSTER;
    for (int i = 0; i + 1 < n; ++i) {
        const ObstacleRecord& a = g_aObstacles[i];
        const ObstacleRecord& b = g_aObstacles[i + 1];
        // Two neighbours in the sorted order form a cluster when their circles overlap, so there
        // is no way between them, and they push to opposite sides. Centres 8 apart with radii of 5
        // each overlap, as 8 < 10.
        if (Vec2Length(Vec2Sub(b.vCentre, a.vCentre)) < a.fRadius + b.fRadius && a.Opposes(&b)) {
            nCase = AVOID_CLUSTER;
            break;
        }
    }
    // Three met but only two held gives AVOID_DETOUR_MORE; two met and two held gives
    // AVOID_DETOUR.
    g_nAvoidStatus = g_nObstaclesMet != g_nObstacles ? AVOID_DETOUR_MORE : AVOID_DETOUR;

    int nChosen = 0;
    if (nCase == AVOID_CLUSTER) {
        // Round the whole cluster on the side of the nearest obstacle.
        const ObstacleRecord& first = g_aObstacles[0];
        for (int j = 1; j < n; ++j) {
            ObstacleRecord& r = g_aObstacles[j];
            if (Vec2Length(Vec2Add(r.vPush, first.vPush)) < std::max(r.fDepth, first.fDepth)) {
                // Turning the push round puts the escape point on the other side of the same
                // centre, so this record now agrees with the nearest one.
                r.vPush = Vec2Scale(r.vPush, -1.0f);
                r.vEscape = Vec2Add(r.vCentre, r.vPush);
            }
        }
        // The escape point that lies most across the line of travel. One at the unit's own
        // position has no direction and is passed over.
        const Vec2 dir = Vec2Sub(g_vAvoidGoal, g_vAvoidStart);
        float fBest = 100000.0f;
        for (int k = 0; k < n; ++k) {
            const Vec2 e = Vec2Sub(g_aObstacles[k].vEscape, g_vAvoidStart);
            const float fLength = Vec2Length(e);
            if (fLength == 0.0f) continue;
            // The smaller the value, the more sideways the escape point lies. With dir (10, 0),
            // the offset (4, -2) scores 40 / 5 = 8 and (4, -6) scores 40 / 8 = 5, so the second
            // wins. On a tie the nearer record stays chosen.
            const float v = std::fabs(Dot(dir, e) / fLength);
            if (v < fBest) {
                fBest = v;
                nChosen = k;
            }
        }
    }
    g_vDetour = g_aObstacles[nChosen].vEscape;
    g_nDetourIndex = nChosen;
    g_nAvoidCluster = nCase;
    return nCase;
}

void ResetObstacles()
{
    for (ObstacleRecord& r : g_aObstacles) r = ObstacleRecord{};
    g_nObstacles = 0;
    g_nObstaclesMet = 0;
    g_vAvoidStart = Vec2{};
    g_vAvoidGoal = Vec2{};
    g_fAvoidLength = 0.0f;
    g_fAvoidMargin = 0.0f;
    g_bAvoidPastGoal = 0;
    g_nAvoidStatus = AVOID_NOTHING;
    g_nAvoidCluster = 0;
    g_vDetour = Vec2{};
    g_nDetourIndex = 0;
}

// ---------------------------------------------------------------------------------------
// The passes.

namespace {

bool IsMoving(const CGameObject* pObject) { return (pObject->State & STATE_MOVING_KEPT) != 0; }

// One candidate of the gathering: counted as met only when its box overlaps the segment's.
void ConsiderObstacle(Vec2 vCentre, float fRadius, Vec2 vMoved, CGameObject* pObject, const float aBox[4])
{
    // The box test uses the present centre, while the record below gets the moved one. Boxes that
    // merely touch do not count.
    if (!(vCentre.z - fRadius < aBox[3] && vCentre.z + fRadius > aBox[2] && vCentre.x - fRadius < aBox[1] &&
          vCentre.x + fRadius > aBox[0]))
        return;
    AddObstacleRecord(vMoved, fRadius, pObject);
}

} // namespace

AvoidingUnit DescribeAvoidingUnit(const CPathPlanner& planner)
{
    AvoidingUnit unit;
    CMoveable* pUnit = planner.m_pUnit;
    unit.pUnit = pUnit;
    // Without a unit both speeds keep their default of zero.
    if (pUnit) {
        unit.fTopSpeed = pUnit->m_Navigator.GetSpeed();
        unit.fCurrentSpeed = pUnit->m_Navigator.m_fCurrentSpeed;
    }
    unit.fMaxRise = planner.m_fMaxRise;
    unit.fMaxDrop = planner.m_fMaxDrop;
    return unit;
}

// Reads the goal and margin of the pass already begun. The margin widens both the segment's box
// and each obstacle's radius. Without a grid or a unit nothing is gathered, but ChooseDetour still
// runs and sets the status.
void GatherObstaclesAround(CGameObject* pUnit, int bIncludeMoving, int nRadius)
{
    CObjectGrid* pGrid = g_pObjectGrid;
    if (pGrid && pUnit) {
        const float fMargin = g_fAvoidMargin;
        const Vec2 unitPos = Vec2FromVec3(pUnit->vPos);
        // The segment's box: min x, max x, min z, max z.
        const float aBox[4] = {std::min(g_vAvoidGoal.x, unitPos.x) - fMargin, std::max(g_vAvoidGoal.x, unitPos.x) + fMargin,
                               std::min(g_vAvoidGoal.z, unitPos.z) - fMargin, std::max(g_vAvoidGoal.z, unitPos.z) + fMargin};
        const int k0 = pUnit->nFieldOn;
        for (int i = -nRadius; i <= nRadius; ++i) {
            for (int j = -nRadius; j <= nRadius; ++j) {
                const int k = k0 + i * pGrid->nCells + j;
                // Near the first or last cells of the grid the index can leave the array; such
                // cells are skipped.
                if (k < 0 || k >= pGrid->nTotal) continue;
                CGridCell& cell = pGrid->pCells[k];
                for (CGameObject* pObject = cell.pFirstObject; pObject; pObject = pObject->m_pNextInCell) {
                    if (pObject == pUnit) continue;
                    const bool bMoving = IsMoving(pObject);
                    if (bMoving && !bIncludeMoving) continue;
                    const Vec2 vCentre = Vec2FromVec3(pObject->vPos);
                    Vec2 vMoved = vCentre;
                    if (bMoving) {
                        // Where a moving obstacle will be: ahead along its forward axis.
                        const float fAhead = DescribeMover(pObject).fSpeed * g_fi_fMovingSpeed;
                        vMoved = Vec2Add(vCentre, Vec2Scale(Vec2{pObject->mLocal._31, pObject->mLocal._33}, fAhead));
                    }
                    ConsiderObstacle(vCentre, pObject->fRadiusXZ + fMargin, vMoved, pObject, aBox);
                }
                for (C3DObject* pItem : cell.m_Items) {
                    const Vec2 vCentre = Vec2FromVec3(pItem->vPos);
                    // Items carry no object pointer, which is why the steering pass tests pObject
                    // before asking whether it moves.
                    ConsiderObstacle(vCentre, pItem->fRadiusXZ + fMargin, vCentre, nullptr, aBox);
                }
            }
        }
    }
    ChooseDetour();
}

// The margin is widened after BeginAvoidPass, which sets the plain value, and before the
// gathering, which reads it. A half width of 10 at half the top speed gives 10 + 20 * 0.5 = 20.
void CheckNearObstaclesFor(const AvoidingUnit& unit, PathStep* pStep)
{
    CGameObject* pUnit = unit.pUnit;
    const Vec2 start = Vec2FromVec3(pUnit->vPos);
    BeginAvoidPass(start, Vec2FromVec3(pStep->vPos), pUnit->vExtent.x, pStep->Type == STEP_PENDING);
    // A moving unit keeps more room, up to three times its half width at full speed. A unit
    // without a top speed does not move and keeps the plain margin.
    if (g_fi_bMoving != 0 && IsMoving(pUnit) && unit.fTopSpeed > 0.0f)
        g_fAvoidMargin = g_fAvoidMargin + 2.0f * g_fAvoidMargin * (unit.fCurrentSpeed / unit.fTopSpeed);

    GatherObstaclesAround(pUnit, 1, 1);

    const ObstacleRecord& first = g_aObstacles[0];
    if (g_nDetourIndex == 0 && g_nAvoidStatus == AVOID_DETOUR && first.pObject && IsMoving(first.pObject) &&
        unit.fTopSpeed < first.fDistance)
        g_nAvoidStatus = AVOID_NEAR; // the moving obstacle is still far: ignored for now

    // A pending step with several records keeps the escape point where it is. Otherwise the point
    // is moved out or in: an offset of (8, 4) has length 10, and with a segment of length 40 it
    // becomes (32, 16).
    if (g_nAvoidStatus == AVOID_DETOUR && (pStep->Type != STEP_PENDING || g_nObstacles == 1)) {
        // The detour at the step's distance from the unit, in its own direction.
        const Vec2 e = Vec2Sub(g_vDetour, start);
        const float fLength = Vec2Length(e);
        if (fLength > 0.0f) g_vDetour = Vec2Add(start, Vec2Scale(e, g_fAvoidLength / fLength));
    }
}

void CheckCloseObstaclesFor(const AvoidingUnit& unit, PathStep* pStep)
{
    CGameObject* pUnit = unit.pUnit;
    const Vec2 start = Vec2FromVec3(pUnit->vPos);
    const Vec2 goal = Vec2FromVec3(pStep->vPos);
    BeginAvoidPass(start, goal, 3.0f * pUnit->vExtent.x, pStep->Type == STEP_PENDING);
    int nRadius = 0;
    if (g_pObjectGrid) {
        // Enough cells round the unit to cover the whole segment.
        const float fReach = std::max(std::fabs(goal.x - start.x), std::fabs(goal.z - start.z));
        // An offset of (100, 40) with cells of 30 gives 100 / 30, cut to 3, plus 1: four cells
        // each way, a block of 9 by 9.
        nRadius = FloatToInt(fReach / g_pObjectGrid->fCellSize) + 1;
    }
    GatherObstaclesAround(pUnit, 0, nRadius);
}

void ValidateDetourFor(PathStep* pStep)
{
    if (g_nAvoidStatus == AVOID_DETOUR || g_nAvoidStatus == AVOID_DETOUR_MORE) {
        const float fLess = pStep->fLessAmountToMove;
        const float a = Vec2Length(Vec2Sub(g_vAvoidGoal, g_vDetour));
        const float b = g_fAvoidLength - fLess;
        const float c = Vec2Length(Vec2Sub(g_vDetour, g_vAvoidStart)) - fLess;
        // A detour is dropped when it lies within the stopping distance of the goal, is too far
        // from the goal or the start, or is too close to be worth driving to. With length 100 and
        // fLess 10, b is 90; a detour 20 from the start leaves c at 10, below 15, and the status
        // falls back to AVOID_NEAR.
        if (a < fLess || a > b || c > b || c < 15.0f) g_nAvoidStatus = AVOID_NEAR;
    }
    const Vec3& v = pStep->vPos;
    // This runs whatever the status, and it changes the path's own step, height included.
    if (v.x > 10000.0f || v.x < -10000.0f || v.z > 10000.0f || v.z < -10000.0f) {
        EngineTrace("Unexpected. navgator_collide() positiion is invalid");
        pStep->vPos = Vec3(0.0f, 0.0f, 0.0f);
    }
}

void CPathPlanner::GatherObstacles(int bIncludeMoving, int nRadius)
{
    GatherObstaclesAround(m_pUnit, bIncludeMoving, nRadius);
}

void CPathPlanner::CheckNearObstacles(PathStep* pStep)
{
    CheckNearObstaclesFor(DescribeAvoidingUnit(*this), pStep);
}

void CPathPlanner::CheckCloseObstacles(PathStep* pStep)
{
    CheckCloseObstaclesFor(DescribeAvoidingUnit(*this), pStep);
}

void CPathPlanner::ValidateDetour(PathStep* pStep)
{
    ValidateDetourFor(pStep);
}
