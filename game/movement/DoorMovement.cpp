// The door's driver: it walks units through their own navigators; a building lets units
// through only while it works (at rest, and not yet folding).
#include "economy/Building.h"
#include "movement/Navigator.h"
#include "movement/PathPlanner.h"
#include "objects/Door.h"
#include "objects/Moveable.h"

namespace {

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

IDoorUnitDriver& NavigatorDoorDriver()
{
    static CNavigatorDoorDriver s_Driver;
    return s_Driver;
}
