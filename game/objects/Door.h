// The animated door of a building that takes units in: it plays its opening and closing
// animation and walks one unit at a time from the waiting point in front of the entrance
// to the inner point and, when the building lets it go, out again. The building keeps the
// queue of waiting units and calls the door; the door moves the unit with the unit's
// navigator (through g_DoorHooks until the movement code installs its own).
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
};

// The door record after the node record: state, five points, angle, unit id.
constexpr uint32_t DOOR_FIELDS_BYTES = 4 + 60 + 4 + 2;

// Services of the movement code and the buildings that a door uses. Their owners install
// them; tests install scripted ones. A missing hook does nothing (queries answer "no").
// Sending a unit away from a point is the objects' own navigator hook (ObjectSeams.h).
struct DoorHooks {
    // The unit's navigator (MoveTo refuses a position with a NaN coordinate).
    int (*pfnMoveTo)(CGameObject* pUnit, const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius,
                     int nWhy) = nullptr;
    void (*pfnStop)(CGameObject* pUnit) = nullptr;
    void (*pfnClearPath)(CGameObject* pUnit) = nullptr;
    void (*pfnAddPathPoint)(CGameObject* pUnit, const Vec3* pPoint, float fCloseEnoughRadius, int nMode) = nullptr;
    // The first path step not yet reached, or the unit's own position.
    bool (*pfnGetCurrentTarget)(CGameObject* pUnit, Vec3* pOut) = nullptr;
    // Planner flag 1: the unit takes part in the object grid.
    void (*pfnSetPlannerFlag)(CGameObject* pUnit, bool bOn) = nullptr;
    // The building works (its state is 1).
    bool (*pfnIsBuildingWorking)(CGameObject* pBuilding) = nullptr;
    // The game objects filed in the object-grid cell under (x, z), in cell order.
    void (*pfnGetCellObjects)(float x, float z, std::vector<CGameObject*>* pOut) = nullptr;
};
extern DoorHooks g_DoorHooks;

// Ground distance by the octagonal measure: for |dx| and |dz|, dx + dz - min(dx, dz) / 2.
float DoorGroundDistance(const Vec3& a, const Vec3& b);
