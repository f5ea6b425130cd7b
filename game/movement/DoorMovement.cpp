// The door walks units through their own navigators; a building lets units through only
// while it works (at rest, and not yet folding).
#include "movement/DoorMovement.h"

#include "economy/Building.h"
#include "movement/Navigator.h"
#include "movement/PathPlanner.h"
#include "objects/Door.h"
#include "objects/Moveable.h"

namespace {

CNavigator* NavigatorOf(CGameObject* pUnit)
{
    CMoveable* p = AsMoveable(pUnit);
    return p && p->HasNavigator() ? &p->m_Navigator : nullptr;
}

int MoveTo(CGameObject* pUnit, const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int nWhy)
{
    CNavigator* pNav = NavigatorOf(pUnit);
    return pNav ? pNav->MoveTo(pPos, fLessAmountToMove, fCloseEnoughRadius, nWhy) : 0;
}

void Stop(CGameObject* pUnit)
{
    if (CNavigator* pNav = NavigatorOf(pUnit))
        pNav->Stop();
}

void ClearPath(CGameObject* pUnit)
{
    if (CNavigator* pNav = NavigatorOf(pUnit))
        pNav->ClearPath();
}

void AddPathPoint(CGameObject* pUnit, const Vec3* pPoint, float fCloseEnoughRadius, int nMode)
{
    if (CNavigator* pNav = NavigatorOf(pUnit))
        pNav->AddPathPoint(pPoint, fCloseEnoughRadius, nMode);
}

bool GetCurrentTarget(CGameObject* pUnit, Vec3* pOut)
{
    CNavigator* pNav = NavigatorOf(pUnit);
    if (!pNav)
        return false;
    *pOut = *pNav->GetCurrentTarget();
    return true;
}

void SetPlannerFlag(CGameObject* pUnit, bool bOn)
{
    CNavigator* pNav = NavigatorOf(pUnit);
    if (!pNav || !pNav->m_pPlanner)
        return;
    if (bOn)
        pNav->m_pPlanner->m_dwFlags |= PLANNER_ACTIVE;
    else
        pNav->m_pPlanner->m_dwFlags &= ~uint32_t(PLANNER_ACTIVE);
}

// A building at rest works its door. While it begins to pack up (mode 1) the door still
// steps, for the fold waits until the unit in the door has gone; a packing building takes
// no one new in (its waiting queue refuses them).
bool IsBuildingWorking(CGameObject* pBuilding)
{
    const CBuilding* p = AsBuilding(pBuilding);
    return p && !(p->State & STATE_DESTROYED) && p->m_nPackUpMode <= 1 && p->m_nRotationState == 1;
}

} // namespace

void InstallDoorMovementHooks()
{
    DoorHooks& h = g_DoorHooks;
    h.pfnMoveTo = &MoveTo;
    h.pfnStop = &Stop;
    h.pfnClearPath = &ClearPath;
    h.pfnAddPathPoint = &AddPathPoint;
    h.pfnGetCurrentTarget = &GetCurrentTarget;
    h.pfnSetPlannerFlag = &SetPlannerFlag;
    h.pfnIsBuildingWorking = &IsBuildingWorking;
}
