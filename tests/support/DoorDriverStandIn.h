// A door driver for tests that look at where doors send units: a MoveTo goes to the test's
// function instead of the unit's navigator; every other call goes to the navigators and the
// buildings as in the game, but for the building's working state when the test fixes it.
#pragma once

#include "objects/Door.h"

#include <functional>
#include <optional>

class DoorDriverStandIn final : public IDoorUnitDriver {
public:
    using MoveToFn = std::function<void(CGameObject* pUnit, const Vec3& vPos, float fCloseEnoughRadius, int nWhy)>;

    explicit DoorDriverStandIn(MoveToFn onMoveTo, std::optional<bool> working = std::nullopt)
        : m_OnMoveTo(std::move(onMoveTo)), m_Working(working)
    {
    }

    void MoveTo(CGameObject* pUnit, const Vec3& vPos, float, float fCloseEnoughRadius, int nWhy) override
    {
        m_OnMoveTo(pUnit, vPos, fCloseEnoughRadius, nWhy);
    }
    void Stop(CGameObject* pUnit) override { NavigatorDoorDriver().Stop(pUnit); }
    void ClearPath(CGameObject* pUnit) override { NavigatorDoorDriver().ClearPath(pUnit); }
    void AddPathPoint(CGameObject* pUnit, const Vec3& vPoint, float fRadius, int nMode) override
    {
        NavigatorDoorDriver().AddPathPoint(pUnit, vPoint, fRadius, nMode);
    }
    Vec3 CurrentTarget(CGameObject* pUnit) override { return NavigatorDoorDriver().CurrentTarget(pUnit); }
    void SetPlannerFlag(CGameObject* pUnit, bool bOn) override { NavigatorDoorDriver().SetPlannerFlag(pUnit, bOn); }
    void MoveAway(CGameObject* pUnit, const Vec3& vFrom, float fDistance) override
    {
        NavigatorDoorDriver().MoveAway(pUnit, vFrom, fDistance);
    }
    bool IsBuildingWorking(CGameObject* pBuilding) override
    {
        return m_Working ? *m_Working : NavigatorDoorDriver().IsBuildingWorking(pBuilding);
    }

private:
    MoveToFn m_OnMoveTo;
    std::optional<bool> m_Working;
};

// Puts the driver in the doors' hands for the scope, the navigators back after it.
class ScopedDoorDriver {
public:
    explicit ScopedDoorDriver(IDoorUnitDriver& driver) { SetDoorUnitDriver(&driver); }
    ~ScopedDoorDriver() { SetDoorUnitDriver(nullptr); }
    ScopedDoorDriver(const ScopedDoorDriver&) = delete;
    ScopedDoorDriver& operator=(const ScopedDoorDriver&) = delete;
};
