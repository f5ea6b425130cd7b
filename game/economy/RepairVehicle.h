// The service units: the repair vehicle on land and the supply ship at sea. Both work
// around a centre point, collect their owner's needy units from the reveal sweep, drive up
// to each, turn turret and arm towards it and repair, rearm and refuel it slice by slice
// from the stocks they carry; they restock at their yard (the stock yard, the shipyard).
// The two share one service machine; what differs between them is one table of
// differences (ServiceTraits), never a second copy of the states.
#pragma once

#include "movement/Navigator.h"
#include "objects/ObjectFactory.h"
#include "objects/Vehicle.h"

#include <cstdint>
#include <vector>

class CArmed;

constexpr int32_t kTypeRepairVehicle = 0x203;
constexpr int32_t kTypeSupplyShip = 0x80201;
constexpr int32_t kTypeShipYard = 0x60104;
constexpr int32_t kTypeMineLayer = 0x205;
// The cursor's action code over an object a selected service unit could serve.
constexpr int kCursorServiceAt = 31;
// The service area: octagonal distance from the centre below this.
constexpr float kServiceAreaReach = 325.0f;
// The auto-repair list holds at most this many candidates.
constexpr int kMaxAutoRepairEntries = 5;

// States of the service machine.
enum : int32_t {
    REPAIR_IDLE = 0,
    REPAIR_SEEK_YARD = 1,
    REPAIR_WAIT_ENTER = 2,
    REPAIR_RESTOCK = 3,
    REPAIR_LEAVE_YARD = 4,
    REPAIR_APPROACH = 5,
    REPAIR_AIM = 6,
    REPAIR_REPAIR = 7,
    REPAIR_REARM = 8,
    REPAIR_REFUEL = 9,
    REPAIR_FINISH = 10,
    REPAIR_PARKED = 11,   // the repair vehicle only
};

struct AutoRepairEntry {
    uint16_t oi = 0xFFFF;
    float fPriority = -1.0f;
};

class CServiceUnit;

// What the supply ship does differently from the repair vehicle: one row per class.
struct ServiceTraits {
    int32_t nOwnType;              // the unit's own type code; another of it is never collected
    int32_t nAmmoCapacity;         // ammunition carried at birth and its capacity
    int32_t nYardAmmoPerWorkRate;  // ammunition taken from the yard per slice: max(1, work rate x this)
    bool bHasParking;              // state 11 exists; a move order leaves the yard's queue
    bool bPrioritised;             // the candidates are sorted by need and distance
    bool bRevealsInside;           // reveals and collects while inside a building
    bool bRepairedInYard;          // the yard restores its hit points
    bool bServesMineLayers;        // hands mines back to mine layers
    bool bStopsToRestock;          // the navigator is stopped when it goes restocking
    bool bClearsImpact;            // a repair clears the target's pending impact
    bool bYardLossInAnyState;      // a lost yard makes it choose anew in any state (else 1 to 3)
    bool bWake;                    // a wake trails it while it moves
    int32_t nGoneState;            // aim, repair, refuel: the state when the target is gone
    // StartService's move: 2 x target radius + 3 x own radius, as the distance it stops
    // short (else as the arrival radius, stopping 0 short); the other value is 10.
    bool bStartStopsShort;
    // The approach: in reach below 2 x target radius + fApproachOwn x own radius +
    // fApproachReach; else a move whose distance (fApproachMove added) is how far it
    // stops short when bApproachStopsShort, else its arrival radius.
    float fApproachOwn;
    float fApproachReach;
    float fApproachMove;
    bool bApproachStopsShort;
    uint32_t dwRefuelSparks;       // the refuel step's spark colour
};
extern const ServiceTraits kRepairVehicleTraits;
extern const ServiceTraits kSupplyShipTraits;

// The service machine shared by the repair vehicle and the supply ship, with the repair
// vehicle's member names.
class CServiceUnit : public CVehicle, public INavigatorOrders {
public:
    CServiceUnit(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, const ServiceTraits& traits);
    ~CServiceUnit() override;

    bool SetState(uint32_t dwBits) override;
    void ShowInfo() override;
    void OnObjectRemoved(CGameObject* pGone) override;
    int UpdateSlice(int bStep) override;
    int RevealSquare(uint16_t x, uint16_t z) override;
    int GetCursorIdFor(CGameObject* pHovered) override;
    virtual bool CanServiceKind(const CGameObject* pObject) const = 0;
    // The yard of state 1 (0xFFFF: none), joining its queue, and being let out of it.
    virtual uint16_t FindYard() = 0;
    virtual void JoinYard(CGameObject* pYard) = 0;
    virtual void ReleaseFromYard(CGameObject* pYard) = 0;

    // The navigator's order hook, cancel hook and MoveTo.
    int OnMoveOrder(CNavigator& nav) override;
    int OnCancelOrder(CNavigator& nav) override;
    int MoveTo(CNavigator& nav, const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius,
               int why) override;

    bool NeedsRepair(const CGameObject* pObject) const;
    bool NeedsAmmo(const CGameObject* pObject) const;
    bool NeedsFuel(const CGameObject* pObject) const;
    bool NeedsService(uint16_t oi) const;
    bool StartService(CGameObject* pTarget, bool bSetCentre);
    bool IsBusy() const;
    void ChooseNextTarget();
    void FinishService();

    // Stepping the machine once (the per-slice update's step).
    void StepState();

    // Fuel and ammunition stocks at capacity and hit points at maximum.
    bool IsFull() const;
    // The sum a kamikaze blast adds for the carried stocks.
    int32_t CarriedBlastSum() const override;

    // Members, in order (the supply ship names them after its own words).
    uint16_t m_oiRepairing = 0xFFFF;
    int32_t m_RepairState = REPAIR_IDLE;
    uint16_t m_oiStockYard = 0xFFFF;
    CMoveable* m_pTurretPart = nullptr;
    CMoveable* m_pArmPart = nullptr;
    int32_t m_RepairRate = 0;
    float m_RefuelRate = 1.5f;
    float m_fFuelStocks = 1000.0f;
    int32_t m_nAmmoStocks = 20000;
    int32_t m_nAmmoCapacity = 20000;
    float m_fFuelCapacity = 1000.0f;
    int32_t m_AttackMode = 2;
    int32_t m_AttackStyle = 2;
    int32_t m_ArmedState = 0;
    int32_t m_bSetArmedStates = 0;
    Vec3 m_vRepairRadius;          // a position: the centre of the service area
    std::vector<AutoRepairEntry> m_pAutoRepairList;
    int32_t m_nAutoRepairList = 0;

protected:
    void StepSeekYard();
    void StepRestock();
    void StepLeaveYard();
    void StepApproach();
    void StepAim();
    void StepRepair();
    void StepRearm();
    void StepRefuel();
    void MoveBackToCentre();
    void RestoreArmedStates(CGameObject* pTarget);
    void ShowSparks(CGameObject* pTarget, uint32_t dwColour) const;
    void ClearCandidates();
    // The turret turned towards the point: false when it already faced it.
    bool TurnTurretTowards(const Vec3& vAt);
    // The move with the approach's or the start's figures towards the target.
    void MoveTowardsTarget(CGameObject* pTarget, bool bStopShort, float fFigure, float fOther);
    // The part models at "t1" on the unit and "m1" on the turret.
    void MakeParts();
    // The fields shared by both records, read after the unit's own order; false when one
    // is out of range or a number is none.
    bool CheckCommonFields(int32_t nState, int32_t nCount, const Vec3& vCentre, float fRefuel, float fFuel) const;

    const ServiceTraits& m_Traits;
};

class CRepairVehicle : public CServiceUnit {
public:
    CRepairVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CRepairVehicle() override;

    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    bool CanServiceKind(const CGameObject* pObject) const override;
    uint16_t FindYard() override;
    void JoinYard(CGameObject* pYard) override;
    void ReleaseFromYard(CGameObject* pYard) override;

    // The vehicle's record, then the service fields and the list.
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    void SetStockYard(uint16_t oiYard);
    void ResetService(bool bPark);
};

// The repair vehicle or supply ship of an object, else null.
CServiceUnit* AsServiceUnit(CGameObject* pObject);
CRepairVehicle* AsRepairVehicle(CGameObject* pObject);

// The object factory's constructor of the repair vehicle.
CGameObject* ConstructRepairVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
