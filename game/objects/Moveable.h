// A game object that moves: it carries a navigator (bound for kinds with Type bit 0x200
// or 0x8000 when it has a unit record), its distance and fuel, the return for service when badly
// hit, kamikaze runs, the engine pitch and its tracks. Its slice update re-plans through
// the navigator; its frames play the navigator's track.
#pragma once

#include "movement/Navigator.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"

#include <cstdint>
#include <vector>

// Octagonal distance of two absolute differences: a + b - min(a, b) / 2.
float OctagonalDistance(float a, float b);
// The same over x and z, then over that and y.
float OctagonalDistanceXZ(const Vec3& a, const Vec3& b);
float OctagonalDistance3D(const Vec3& a, const Vec3& b);
// dx * dx + dz * dz below distSq.
bool IsWithinDistanceXZ(const Vec3* a, const Vec3* b, float fDistSq);

enum : uint32_t {
    KAMIKAZE_ON = 1,
    KAMIKAZE_TARGET = 2,
    KAMIKAZE_GROUND = 4,
};

constexpr int kCursorService = 12;

enum : int32_t {
    SERVICE_IDLE = 0,
    SERVICE_DRIVING = 1,
    SERVICE_QUEUED = 2,
    SERVICE_PARKED = 3,
};

class CMoveable : public CGameObject {
public:
    // The fields after the navigator's record.
    static constexpr int RECORD_BYTES = 68;

    CMoveable(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CMoveable() override;

    // Whether a moving object of that type word is fitted with head lights at birth: ground
    // vehicles and ships, not mines, people, aircraft, turrets, the submarine or shells.
    static bool HasHeadLights(uint32_t dwType);

    int GetSoundId(int nEvent) override;
    bool SetState(uint32_t dwBits) override;
    void ShowInfo() override;
    void Dump(int nLevel) override;
    // The base's cursor, or the service cursor over an allied building that serves this
    // kind of unit.
    int GetCursorIdFor(CGameObject* pHovered) override;
    int UpdateSlice(int bStep) override;
    // A destroyed leader hands its formation to its nearest follower (or, with none left,
    // ends it); a destroyed follower frees its slot.
    void Destroy() override;
    int UpdateAnimations() override;
    void OnObjectRemoved(CGameObject* pObject) override;
    void ComputeChecksum() override;
    CMoveable* AsMoveableObject() override { return this; }
    // The object record, the navigator record for kinds with a bound navigator, then
    // the 68 bytes of the moving unit.
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;
    // The object's rest, the navigator's (its track's times and the follow block), then
    // whether an aircraft asked for an airfield.
    void SaveRest(std::vector<uint8_t>& out) const override;
    bool ReadRest(CRecordReader& in, bool bApply) override;

    // Fuel capacity of the kind; 0 when the unit record has none.
    float GetFuelCapacity() const;
    void AddFuel(float fAmount);
    void UpdateFuel();
    // The speed row of the information panel in km/h from metres per second.
    static int SpeedToKmh(float fMetresPerSecond);

    // The movement animation: started paused at birth by the vehicle and armed classes,
    // run while the unit moves (the truck keeps its first controller for unpacking).
    void StartMovementAnimation();
    void UpdateMovementAnimation();

    // Return for service.
    void UpdateService();
    int ServiceStep();

    // Kamikaze.
    bool IsKamikaze() const { return (m_dwKamikazeFlags & KAMIKAZE_ON) != 0; }
    void ToggleKamikaze();
    void ClearKamikaze();
    void EnableKamikaze();
    bool SetKamikazeTarget(uint16_t oi);
    void SetKamikazeGround(const Vec3* pPos);
    bool IsKamikazeInRange() const;
    void KamikazeExplode();
    int GetKamikazeBlastRadius() const;
    int GetKamikazeBlastStrength() const;
    // What the carried stocks add to a kamikaze blast: a fuel transporter's load, a service
    // unit's fuel and ammunition. Nothing for other kinds.
    virtual int32_t CarriedBlastSum() const { return 0; }

    // A moving heavy ground unit's track records of this slice (from its last position to
    // the present one) on the landscape tile that carries it, at full texture detail; other
    // units leave none.
    void AddTracks();

    // The unit record's movement blocks: ground, sea and air. Null without a unit record.
    const UnitMovement* GetGroundMovement() const { return m_pSpec ? &m_pSpec->ground : nullptr; }
    const UnitMovement* GetSeaMovement() const { return m_pSpec ? &m_pSpec->water : nullptr; }
    const UnitMovement* GetAirMovement() const { return m_pSpec ? &m_pSpec->air : nullptr; }

    // What the later unit classes tell the navigator; the base answers for a plain
    // vehicle (not attacking, not flying, carrying nothing).
    virtual bool IsAttacking() const { return false; }
    virtual uint32_t GetFlightState() const { return 0; }
    virtual int32_t GetCargoCount() const { return 0; }
    virtual int32_t GetCargoFigure() const { return 0; }
    virtual int32_t GetMountFigure() const { return 0; }
    // A direct move of the aircraft that fly it themselves: start and target points.
    virtual void SetDirectFlight(const Vec3* /*pStart*/, const Vec3* /*pTarget*/) {}

    // Whether the navigator was bound to this unit.
    bool HasNavigator() const { return m_Navigator.m_pUnit != nullptr; }
    bool IsMovingState() const { return (State & STATE_MOVING_KEPT) != 0; }

    CNavigator m_Navigator;
    float m_fDistTravelled = 0.0f;
    float m_fDistTravelledAtLastFuelDeduction = 0.0f;
    float m_fFuelGuzzled = 0.0f;
    int32_t m_bOutOfFuel = 0;
    Vec3 m_vPosAtLastAI;
    void* m_pPlanMember = nullptr;
    int32_t m_nDiscoverResourceCounter = 0;
    uint16_t m_oiServiceTarget = kNoObject;
    int32_t m_nServiceThreshold = 0;
    int32_t m_nServiceState = SERVICE_IDLE;
    uint32_t m_dwKamikazeFlags = 0;
    uint16_t m_oiKamikazeTarget = kNoObject;
    Vec3 m_vKamikazeGround;
    float m_fKamikazeNearEnoughDistance = 0.0f;
    int32_t m_bEnteredTransport = 0;
    int32_t m_bAskedForAirfield = 0;
    int32_t m_nTaskState = 0;          // 0..3, stepped by the unit's slice update
    float m_fEnginePitch = 1.0f;       // presentation only

    // The viewing player owns the unit or is its owner's control partner.
    bool IsViewedByOwnerSide() const;

protected:
    // The type bits of the transports, which have one head light in the middle.
    static constexpr uint32_t kTransportTypeBits = 0x100200;
    void FitHeadLights(int nOwner);
    // The slice's formation step: a leader frees the slots of its dead followers, a follower
    // in its slot takes its idle step.
    void UpdateFormationSlot();
    // The checksum of the moving unit's part, for classes that add their own after it.
    uint32_t MoveableChecksum() const;
    // Moves to the service position of a mobile service unit.
    void MoveToService(CGameObject* pServer);
};

// The object as a moving unit, else null.
CMoveable* AsMoveable(CGameObject* pObject);
