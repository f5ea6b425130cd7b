// The para-drop plane (type 0x19A02): an aircraft that takes its owner's infantry or one
// land vehicle aboard on the ground and drops them in flight. An unload order (only while
// airborne) plans a run across the target that ends 100 beyond it; once the plane is
// within the drop zone of the run's end the units jump one every 600 ms as parachutists,
// then the plane flies back to an airfield. A drop whose parachutist cannot be born keeps
// its unit aboard and tries again at the next jump.
#pragma once

#include "3dmath.h"
#include "units/Aircraft.h"
#include "units/Carrier.h"

#include <cstdint>
#include <vector>

class CGameObject;
class CMoveable;
class CRecordReader;
struct ObjectBirthMessage;
struct UnitSpec;

class CParaDropPlane : public TCarrierObject<CAircraft> {
public:
    CParaDropPlane(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CParaDropPlane() override;

    bool CanCarry(CGameObject* pUnit) override;
    // State 1: a listed unit within 32 walks to the plane; else the plane waits where it
    // stands and calls every listed unit over.
    void ApproachNext() override;
    void WaitForBoarding() override;
    // Commands 73 and 24: only while airborne.
    void PrepareUnload() override;
    void UnloadAt(const Vec3* pPoint) override;
    int HookMoveTo(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why) override;
    void GoToUnloadPoint() override;
    // State 5 runs the drop.
    void UnloadNext() override { DropNext(); }

    // The run towards the target T: it ends 100 beyond T; a T nearer than 120, or behind
    // the plane and nearer than 160, is replaced by the point 140 ahead.
    void PlanDropRun(const Vec3& vTarget);
    // The plane is within (m_nUnloadAmount / 2) x 18 + 160 (octagonal) of the run's end.
    bool IsInDropZone() const;
    // One jump (at most every 600 ms) once the drop has begun or the zone is reached.
    void DropNext();
    // The first unit aboard jumps as a parachutist 5 below the plane; false when none
    // could be born (the record stays aboard).
    bool DropOne();

    // Interface slots of their own.
    bool OnClick() override;
    bool OnDoubleClick() override;
    int GetCursorId() override;
    int GetCursorIdFor(CGameObject* pObject) override;

    // The maximum of the information bar: 1 while a vehicle is aboard.
    int32_t InfoBarMaximum() const override;

    int32_t m_bLoadedTank = 0;
    int32_t m_bDropping = 0;

protected:
    void SaveOwn(std::vector<uint8_t>& out, int nPlace) const override;
    bool ReadOwn(CRecordReader& in, int nPlace, bool bApply) override;
    uint32_t ChecksumOwn(uint32_t dwSum, int nPlace) const override;
    void OnBoarded(CMoveable* pUnit) override;
    void OnUnloadEnded() override;
};

// The object factory's constructor of the para-drop plane.
CGameObject* ConstructParaDropPlane(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
