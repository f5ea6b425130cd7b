// The animated door of a building that takes units in: it plays its opening and closing
// animation and walks one unit at a time from the waiting point in front of the entrance
// to the inner point and, when the building lets it go, out again. The building keeps the
// queue of waiting units and calls the door; the door moves the unit with the unit's
// navigator (IDoorUnitDriver).
//
// The door's walk, its animation and its record are part of the simulation: they run on
// game time only and go into the building's checksum.
#pragma once

#include "3DObject.h"

#include <cstdint>
#include <vector>

class C3DModel;
class CGameObject;

enum : int32_t {
    DOOR_IDLE = 0,       // nobody at the door
    DOOR_APPROACH = 1,   // a unit is called and walks to the door
    DOOR_ENTERING = 2,   // the unit walks in to the inner point
    DOOR_CLOSING = 3,    // the unit is inside, the door closes
    DOOR_INSIDE = 4,     // the unit is held in the building
    DOOR_LEAVING = 5,    // the door opens and the unit walks out
    DOOR_RELEASED = 6,   // the unit is clear of the door
};

// The five points the building sets from its model.
enum : int {
    DOOR_POINT_DOOR = 0,       // p0: the door itself
    DOOR_POINT_INSIDE = 1,     // p1: where a unit stops inside
    DOOR_POINT_THRESHOLD = 2,  // p2
    DOOR_POINT_WAITING = 3,    // p3: the outer waiting point
    DOOR_POINT_LEAVE = 4,      // p4: where a leaving unit is sent
    DOOR_POINTS = 5,
};

class CDoor : public C3DObject {
public:
    // Attaches itself to the building, shows itself and stands closed and idle.
    CDoor(C3DModel* pClosedModel, C3DModel* pOpenModel, CGameObject* pBuilding, float fAngle);
    ~CDoor() override;

    // Drawing shows the frame the door's walk has reached: the open and close animation
    // is moved on by the simulation (Update) on game time only, never by the frame.
    int Animate(DWORD dwTime) override;

    // The door's part of the building's record, little-endian.
    virtual void SaveRecord(std::vector<uint8_t>& out) const;
    // Reads a record written by SaveRecord from at most dwLength bytes. False, with the
    // door unchanged, when the record does not fit or is damaged.
    virtual bool LoadRecord(const uint8_t* pData, uint32_t dwLength);

    void Reset();
    void Open();
    void Close();
    void CallUnit(uint16_t oi);
    void SendUnitToDoor(uint16_t oi);
    void LetUnitIn(uint16_t oi);
    void ReleaseUnit();
    void CancelUnit();
    bool IsUnitAtDoor(uint16_t oi);
    void Update(bool bStep);

    uint32_t ComputeChecksum() const;
    void Dump(int nLevel) const;

    void SetPoint(int i, const Vec3& v) { m_avPoints[i] = v; }
    const Vec3& GetPoint(int i) const { return m_avPoints[i]; }
    int GetState() const { return m_nState; }
    uint16_t GetUnit() const { return m_oiUnit; }
    // True while the node carries the open (animated) model.
    bool IsAnimated() const { return pModelAnim != nullptr; }

    C3DModel* m_pClosedModel = nullptr;
    C3DModel* m_pOpenModel = nullptr;
    Vec3 m_avPoints[DOOR_POINTS];
    float m_fAngle = 0.0f;
    uint16_t m_oiUnit = 0xFFFF;
    int32_t m_nState = DOOR_IDLE;
    int32_t m_dwTimeout = 5000;
    uint32_t m_dwLastOpened = 0;
    CGameObject* m_pBuilding = nullptr;

private:
    CGameObject* GetLiveUnit() const;
    void AnimateToGameTime();
    void ApproachStep(CGameObject* pUnit);
    void EnteringStep(CGameObject* pUnit);
    void InsideStep(CGameObject* pUnit);
    void LeavingStep(CGameObject* pUnit);
    void ReleaseStep(CGameObject* pUnit);
    void ClearTheWay(CGameObject* pUnit, const Vec3& vCell, float fDistance);
    // The waiting point and the leave point as the unit may drive to them: for a ground unit
    // a point on the water is drawn in towards the door point, to the first cell it can drive on;
    // a waiting point with water all the way to the door, on from the door to the inside point.
    Vec3 WaitingPointFor(CGameObject* pUnit);
    Vec3 LeavePointFor(CGameObject* pUnit);
};

// The door record after the node record: state, five points, angle, unit id.
constexpr uint32_t DOOR_FIELDS_BYTES = 4 + 60 + 4 + 2;

// What a door asks of the world around it: the units it walks move by their own navigators,
// and its building lets units through only while it works. The navigators and the buildings
// answer (NavigatorDoorDriver, DoorMovement.cpp); a test that drives its units on a script
// puts one object of its own in their place (SetDoorUnitDriver).
class IDoorUnitDriver {
public:
    // The unit's navigator; a unit without one stays where it is. MoveTo refuses a position
    // with a NaN coordinate.
    virtual void MoveTo(CGameObject* pUnit, const Vec3& vPos, float fLessAmountToMove, float fCloseEnoughRadius,
                        int nWhy) = 0;
    virtual void Stop(CGameObject* pUnit) = 0;
    virtual void ClearPath(CGameObject* pUnit) = 0;
    virtual void AddPathPoint(CGameObject* pUnit, const Vec3& vPoint, float fCloseEnoughRadius, int nMode) = 0;
    // The first path step not yet reached; the unit's own position without a navigator.
    virtual Vec3 CurrentTarget(CGameObject* pUnit) = 0;
    // Planner flag 1: the unit takes part in the object grid.
    virtual void SetPlannerFlag(CGameObject* pUnit, bool bOn) = 0;
    // Sends the unit fDistance straight away from vFrom.
    virtual void MoveAway(CGameObject* pUnit, const Vec3& vFrom, float fDistance) = 0;
    // The building works: at rest and not folding up.
    virtual bool IsBuildingWorking(CGameObject* pBuilding) = 0;
    // Where a ground unit is led instead of a door point it cannot drive on (a shipyard's
    // door points lie on the water): the first point on the line from that point towards
    // vToward, and on from vToward to vThen, whose cell the unit may drive on. The point
    // itself for ships, aircraft, units without a planner, a point the unit may drive on, or
    // lines without such a cell.
    virtual Vec3 DrivablePointToward(CGameObject* /*pUnit*/, const Vec3& vPos, const Vec3& /*vToward*/,
                                     const Vec3& /*vThen*/)
    {
        return vPos;
    }
    // Whether the unit, where it stands, is as near to vPos as its path planner lets it come:
    // vPos lies on a cell the unit may not drive into (a tree, a rock, a building, water) and
    // the unit stands on that cell or on one of its eight neighbours, where the planner stops
    // a unit short of a closed cell. False for ships, aircraft, units without a planner and
    // without a grid.
    virtual bool IsAsNearAsItMay(CGameObject* /*pUnit*/, const Vec3& /*vPos*/) { return false; }

protected:
    ~IDoorUnitDriver() = default;
};

// The navigators of the units and the buildings (DoorMovement.cpp).
IDoorUnitDriver& NavigatorDoorDriver();
// Puts a test's driver in the place of the navigators (null: the navigators again).
void SetDoorUnitDriver(IDoorUnitDriver* pDriver);

// Ground distance by the octagonal measure: for |dx| and |dz|, dx + dz - min(dx, dz) / 2.
float DoorGroundDistance(const Vec3& a, const Vec3& b);
