// The door's driver: it walks units through their own navigators; a building lets units
// through only while it works (at rest, and not yet folding).
#include "economy/Building.h"
#include "movement/GridCell.h"
#include "movement/ObjectGrid.h"
#include "movement/Navigator.h"
#include "movement/PathPlanner.h"
#include "objects/Door.h"
#include "objects/Moveable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Each service looks up the unit's navigator anew, and a unit without one is quietly left alone.
// The driver holds no state of its own, which is why one instance can be shared.
class CNavigatorDoorDriver final : public IDoorUnitDriver {
public:
    void MoveTo(CGameObject* pUnit, const Vec3& vPos, float fLessAmountToMove, float fCloseEnoughRadius,
                int nWhy) override
    {
        if (CNavigator* pNav = GetNavigator(pUnit))
            pNav->MoveTo(&vPos, fLessAmountToMove, fCloseEnoughRadius, nWhy);
    }

    void Stop(CGameObject* pUnit) override
    {
        if (CNavigator* pNav = GetNavigator(pUnit))
            pNav->Stop();
    }

    void ClearPath(CGameObject* pUnit) override
    {
        if (CNavigator* pNav = GetNavigator(pUnit))
            pNav->ClearPath();
    }

    void AddPathPoint(CGameObject* pUnit, const Vec3& vPoint, float fCloseEnoughRadius, int nMode) override
    {
        if (CNavigator* pNav = GetNavigator(pUnit))
            pNav->AddPathPoint(&vPoint, fCloseEnoughRadius, nMode);
    }

    // Without a navigator the unit's own position is returned, so it looks as if the unit were
    // already at its target.
    Vec3 CurrentTarget(CGameObject* pUnit) override
    {
        CNavigator* pNav = GetNavigator(pUnit);
        return pNav ? *pNav->GetCurrentTarget() : pUnit->vWorldPos;
    }

    void SetPlannerFlag(CGameObject* pUnit, bool bOn) override
    {
        CNavigator* pNav = GetNavigator(pUnit);
        if (!pNav || !pNav->m_pPlanner)
            return;
        if (bOn)
            pNav->m_pPlanner->m_dwFlags |= PLANNER_ACTIVE;
        else
            pNav->m_pPlanner->m_dwFlags &= ~uint32_t(PLANNER_ACTIVE);
    }

    void MoveAway(CGameObject* pUnit, const Vec3& vFrom, float fDistance) override
    {
        if (CNavigator* pNav = GetNavigator(pUnit))
            pNav->MoveAwayFrom(&vFrom, fDistance, 1);
    }

    // Answers with vPos when the planner's pass mask fits the cell there; otherwise it searches
    // the line to vToward and then the one on to vThen for the first drivable point. Ships,
    // aircraft and units without a planner get vPos back unchecked, and a search that finds
    // nothing returns it too.
    Vec3 DrivablePointToward(CGameObject* pUnit, const Vec3& vPos, const Vec3& vToward, const Vec3& vThen) override
    {
        CNavigator* pNav = GetNavigator(pUnit);
        if (!pNav || !pNav->m_pPlanner || !g_pObjectGrid || HasType(pUnit->Type, TYPE_SHIP) ||
            HasType(pUnit->Type, TYPE_AIRCRAFT))
            return vPos;
        const uint32_t dwPass = pNav->m_pPlanner->m_dwPassMask;
        const auto drivable = [dwPass](float x, float z) {
            // A point with no cell counts as drivable, and one bit shared by the cell's flags and
            // the mask is enough.
            const CGridCell* pCell = FindGridCell(x, z);
            return !pCell || (pCell->dwFlags & dwPass) != 0;
        };
        if (drivable(vPos.x, vPos.z))
            return vPos;
        // Half a cell at a time, so that no cell on the line is passed over.
        const float fStep = g_pObjectGrid->fCellSize * 0.5f;
        const auto firstOnLine = [&](const Vec3& vFrom, const Vec3& vTo, Vec3* pOut) {
            const float dx = vTo.x - vFrom.x, dz = vTo.z - vFrom.z;
            const float fLength = std::max(std::fabs(dx), std::fabs(dz));
            // The extra step keeps the spacing within half a cell and makes a line without length
            // test its end point. With cells of 10, a line of 12 by 3 gives int(12 / 5) + 1 = 3
            // tests, 4 apart. A cell size of 0 gives no tests, which avoids a division by zero.
            const int nSteps = fStep > 0.0f ? int(fLength / fStep) + 1 : 0;
            for (int i = 1; i <= nSteps; ++i) {
                const float t = std::min(1.0f, float(i) / float(nSteps));
                const float x = vFrom.x + dx * t, z = vFrom.z + dz * t;
                if (drivable(x, z)) {
                    *pOut = Vec3(x, vPos.y, z);
                    return true;
                }
            }
            return false;
        };
        Vec3 v;
        if (firstOnLine(vPos, vToward, &v) || firstOnLine(vToward, vThen, &v))
            return v;
        return vPos;
    }

    bool IsAsNearAsItMay(CGameObject* pUnit, const Vec3& vPos) override
    {
        CNavigator* pNav = GetNavigator(pUnit);
        if (!pNav || !pNav->m_pPlanner || !g_pObjectGrid || HasType(pUnit->Type, TYPE_SHIP) ||
            HasType(pUnit->Type, TYPE_AIRCRAFT))
            return false;
        const CGridCell* pCell = FindGridCell(vPos.x, vPos.z);
        // The rule applies just to a target cell the unit cannot enter: it is then as near as it
        // may get once it stands in that cell or one of its eight neighbours. For a cell it can
        // enter the answer is false, however close it is.
        if (!pCell || pCell->CanEnter(pUnit))
            return false;
        const CObjectGrid& grid = *g_pObjectGrid;
        const Vec3& u = pUnit->vWorldPos;
        return std::abs(grid.ColumnOf(u.x) - grid.ColumnOf(vPos.x)) <= 1 &&
               std::abs(grid.RowOf(u.z) - grid.RowOf(vPos.z)) <= 1;
    }

    // A building at rest works its door. While it begins to pack up (mode 1) the door still
    // steps, for the fold waits until the unit in the door has gone; a packing building takes
    // no one new in (its waiting queue refuses them).
    bool IsBuildingWorking(CGameObject* pBuilding) override
    {
        const CBuilding* p = AsBuilding(pBuilding);
        return p && !(p->State & STATE_DESTROYED) && p->m_nPackUpMode <= 1 && p->m_nRotationState == 1;
    }
};

} // namespace

// The driver is built on the first call and kept until the program ends, so the reference may be
// stored.
IDoorUnitDriver& NavigatorDoorDriver()
{
    static CNavigatorDoorDriver s_Driver;
    return s_Driver;
}
