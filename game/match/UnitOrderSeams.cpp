/*
 * Holds the shared table of order hooks and counts a truck's pending build jobs, from the
 * installed hook or the truck's own construction mode.
 */
#include "match/UnitOrderSeams.h"

#include "objects/ConstructionTruck.h"

UnitOrderHooks g_UnitOrderHooks;

int PendingBuildJobs(CGameObject* pTruck)
{
    if (g_UnitOrderHooks.pfnPendingBuildJobs) return g_UnitOrderHooks.pfnPendingBuildJobs(pTruck);
    const auto* p = dynamic_cast<const ConstructionTruck*>(pTruck);
    return p && p->m_nConstructionMode != TRUCK_WAITING ? 1 : 0;
}

void ResetUnitOrderSeams() { g_UnitOrderHooks = UnitOrderHooks(); }
