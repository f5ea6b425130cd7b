// The aircraft: the base class of every flying unit. It plans its own motion every slice
// as a key-frame track that its navigator plays, and its behaviour is a small state
// machine held in m_PlaneState (on the ground, taking off, landing, flying, hovering).
// Its home airfield (the inherited m_oiParent) launches it, takes it back, and repairs,
// re-arms and refuels it.
//
// The flight planner's operations (UpdateFlight, UpdateFollowFlight, PlanCircleBack,
// PlanKamikazeApproach, CheckKamikazeDive) are declared here and defined with the planner.
#pragma once

#include "movement/Navigator.h"
#include "objects/Armed.h"

#include <cstdint>
#include <vector>

class CRecordReader;
struct SpriteShapeRecord;

// Plane states. Bit 0x20000 is common to every state but the first and is what airborne
// means everywhere in the program.
enum : uint32_t {
    PLANE_AIRBORNE = 0x20000,
    PLANE_ON_GROUND = 0x10001,
    PLANE_TAKING_OFF = 0x20001,
    PLANE_LANDING = 0x20002,
    PLANE_FLYING = 0x20003,
    PLANE_HOVERING = 0x20004,
};

// Bits of the aircraft node's flags word: tracks still to be built.
enum : uint32_t {
    NODE_TAKEOFF_PENDING = 0x10000000,
    NODE_LANDING_PENDING = 0x20000000,
};

// How far beyond its airfield's bounding radius a grounded aircraft taxis by itself; an order
// to a point farther away is a departure through the airfield's door.
constexpr float kAircraftTaxiReach = 125.0f;

// Rotation orders set on entering a plane state.
constexpr int kPlaneGroundOrder = 513;
constexpr int kPlaneAirOrder = 258;

// Type codes of the aircraft kinds.
enum : uint32_t {
    TYPE_AIRCRAFT_GUNS = 0x18A01,
    TYPE_AIRCRAFT_GUNS_B = 0x18A02,
    TYPE_AIRCRAFT_BOMBS = 0x18A03,
    TYPE_AIRCRAFT_BOMBS_B = 0x18A04,
    TYPE_AIRCRAFT_VTOL = 0x18A05,
    TYPE_AIRCRAFT_HEAVY = 0x118A03,
    TYPE_TRANSPORT_AIRCRAFT = 0x19A01,
    TYPE_PARA_DROP_PLANE = 0x19A02,
};

// Shell kind codes of weapons that decide an aircraft's heights and targets.
constexpr int32_t kShellKindBomb = 0x60A;

class CAircraft;

// The aircraft's replacements of the navigator's hooks: the cancel order becomes the
// aircraft's CancelOrder and Update its motion dispatch; moves keep the navigator's own
// body. A member rather than a base, so that the carrier classes built on the aircraft can
// bind hooks of their own and still reach these.
class CAircraftNavHooks final : public INavigatorOrders, public INavigatorMotion {
public:
    explicit CAircraftNavHooks(CAircraft* pAircraft) : m_pAircraft(pAircraft) {}
    int OnMoveOrder(CNavigator& nav) override;
    int OnCancelOrder(CNavigator& nav) override;
    int MoveTo(CNavigator& nav, const Vec3* pPos, float fLess, float fClose, int why) override;
    int UpdateMotion(CNavigator& nav) override;

private:
    CAircraft* m_pAircraft;
};

class CAircraft : public CArmed {
public:
    // The aircraft's part of the record, after the armed unit's: 82 bytes, then the dive
    // flag. Saved games of version 2 were written before the flag and end the part without it.
    static constexpr uint32_t RECORD_BYTES = 86;
    static constexpr uint32_t RECORD_BYTES_WITHOUT_DIVE = 82;
    static constexpr int kVersionWithoutDive = 2;

    CAircraft(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CAircraft() override;

    // Replaced operations of the game object and the armed unit.
    void GetSpriteShape(SpriteShapeRecord* pOut) override;
    int GetSoundId(int nEvent) override;
    void ShowInfo() override;
    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    int GetCursorIdFor(CGameObject* pHovered) override;
    void ComputeChecksum() override;
    int ShouldPursueEnemy(const EnemyInfo* pEntry) override;
    void OnNoEnemies() override;
    uint32_t GetFlightState() const override { return m_PlaneState; }
    // The armed unit's record, then the aircraft's part (read only when the length is at
    // least 1; without the dive flag when the length is a version 2 saved game's).
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // The motion dispatch on the plane state (the navigator's Update); returns 1.
    int DispatchMotion();

    // New operations, in slot order.
    virtual int UpdateOnGround();
    virtual int UpdateTakeOff();
    virtual int UpdateLanding();
    virtual int UpdateFlight();           // the planner
    virtual int UpdateHover();
    virtual int UpdateFollowFlight();     // the planner
    virtual void UpdateDecisions(int bAboutToFinish);
    virtual int ReservedTrue() { return 1; }
    virtual int IsReadyToLand();
    virtual void DecideOnGround(int bAboutToFinish);
    virtual void DecideTakeOff(int bAboutToFinish);
    virtual void DecideInFlight(int bAboutToFinish);
    virtual void DecideHover(int /*bAboutToFinish*/) {}
    virtual void DecideLanding(int bAboutToFinish);
    virtual int ReservedFalse(int /*a*/, int /*b*/) { return 0; }
    virtual void SetPlaneState(uint32_t dwState);
    // The navigator's cancel (command 26); returns 1.
    virtual int CancelOrder();

    // Non-virtual operations used by the other aircraft classes and the neighbours.
    // m_oiParent when it names a live object, else the owner's nearest airfield (not stored).
    CGameObject* GetHomeAirfield();
    void RecomputeRates();
    int IsNearCurrentTarget();
    int NeedsFuel();
    void EjectPilot(float x, float y, float z);
    bool IsAirborne() const { return (m_PlaneState & PLANE_AIRBORNE) != 0; }

    // The planner's operations.
    void PlanCircleBack(const Vec3* pTarget);
    void PlanKamikazeApproach(const Vec3* pTarget);
    int CheckKamikazeDive();

    // Members added by the aircraft, in order.
    float m_deltay = 0.0f;
    float m_fMax_turn_per_sec = 0.0f;
    float m_fMax_climb_per_sec = 0.0f;
    Vec3 m_vActualObjective;
    int32_t m_bReturnHome = 0;
    int32_t m_bEjected = 0;
    int32_t m_bReturnToPosition = 0;
    Vec3 m_vReturnPosition;
    int32_t m_bOwnReturnOrder = 0;
    int32_t m_bAboutToFinish = 0;
    int32_t m_bSentHome = 0;
    float m_fMinFlyHeight = 80.0f;
    float m_fFlyHeight = 100.0f;
    float m_fMaxFlyHeight = 300.0f;
    float m_fFlyTurnRadius = 0.0f;
    int32_t m_bKamikazeDiving = 0;
    int32_t m_whyOnGround = 0;
    uint16_t m_oiTargetOnGround = kNoObject;
    uint32_t m_PlaneState = PLANE_ON_GROUND;

    CAircraftNavHooks m_NavHooks{this};

    // Held only while one move order is carried out (from the navigator's move-order test to
    // its move), never saved: a grounded aircraft already on its way out through its home
    // airfield's door keeps its taxi path, which the order's path clearing would drop.
    int32_t m_bOrderOnWayOut = 0;
    CPath m_TaxiPathOnWayOut;

    // On the ground in its home airfield's door or taken-in queue: waiting for the door, called
    // to it or passing it, on the way to a take-off.
    bool IsOnWayOut();
    // A move order for an aircraft on its way out: a far destination becomes where it flies
    // once in the air and the taxi to the door goes on; returns false when the order is to be
    // carried out as a plain move.
    bool RedirectOnWayOut(const Vec3* pPos, int why);

protected:
    // The checksum of the aircraft's part, for classes that add their own after it.
    uint32_t AircraftChecksum() const;
    // A move of the navigator (the armed unit's form).
    int MoveAircraft(const Vec3* pPos, int why, float fClose, int nMode);
    // In one of its home airfield's queues or inside a building's door: being served or let
    // out, not free to leave on an errand of its own.
    bool IsInAirfieldCare();
};

// The standard aircraft (types 0x18A01, 0x18A02, 0x18A03, 0x18A04, 0x118A03): the aircraft
// unchanged.
class CAircraftStd : public CAircraft {
public:
    CAircraftStd(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CAircraftStd() override;
};

// The object as an aircraft (Type has both bits of 0x10200 and of this class), else null.
CAircraft* AsAircraft(CGameObject* pObject);
// What the fighting, the weapons and the cameras ask of an aircraft; for any other object
// nothing is done and the answers are 0, no object and false. The flight state is the
// aircraft's own SetPlaneState; the busy word keeps it from taking unordered enemies; the
// plane state word carries bit 0x20000 that enables the bombs; the ground target is the id
// its guns aim at; an object index is airborne while the aircraft flies.
void SetAircraftFlightState(CGameObject* pObject, uint32_t dwState);
int32_t AircraftBusyWord(CGameObject* pObject);
uint32_t AircraftPlaneState(CGameObject* pObject);
uint16_t AircraftGroundTarget(CGameObject* pObject);
bool IsAirborneAircraft(int nObject);
// Sets the three flags from the shell kinds of the unit's own weapons: 0x607/0x608 the
// first, 0x604-0x606/0x60B/0x60C the second, 0x60A (bombs) the third. Flags already set
// stay set, so that a unit and its armed children can be scanned in turn.
void ScanWeaponKinds(const CArmed* pUnit, int* pFirst, int* pSecond, int* pThird);
// The flags of the aircraft and all its armed children together.
void ScanAllWeaponKinds(const CArmed* pAircraft, int* pFirst, int* pSecond, int* pThird);
// When the selection phase ends every aircraft takes to the air where it stands; other
// objects are left alone.
void LaunchAircraftAtSelectionEnd(CGameObject* pObject);
// The service return of a damaged moving unit: an airborne aircraft that has not yet decided
// to go home marks itself as going home, as if it had decided so itself (after its service it
// flies back to where it is now), and gives its home airfield. Any other unit, an aircraft on
// the ground or one already going home, or one without an airfield: 0xFFFF.
uint16_t StartServiceReturnHome(CMoveable* pUnit);

// The object factory's constructor of the standard aircraft.
CGameObject* ConstructAircraftStd(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
