// The vehicle factory: builds one vehicle at a time from the steel, ammunition and fuel of
// its input reserves, lets it out through its door and sends it to the rally point or into
// a group. The base of the airfield and the shipyard. Orders that wait for the factory stay
// in its queue on the machine where they were given; only the production command (39) and
// the drop command (3) reach every machine.
#pragma once

#include "economy/ProcessingPlant.h"

#include <cstdint>
#include <vector>

class CRallyMarker;

// One waiting order: the unit record index and the production panel's key (-1 none).
struct FactoryOrder {
    int32_t nSpecIndex = -1;
    int32_t nPanelKey = -1;
};

// m_ConstructionState.
enum : int32_t {
    FACTORY_BUILDING = 0,   // idle or building
    FACTORY_COMPLETE = 1,   // all materials are in: the vehicle waits to be born
    FACTORY_LEAVING = 2,    // the vehicle is inside and leaves through the door
};

// The most orders a factory record may hold in its queue.
constexpr int32_t kMaxFactoryQueue = 1024;

class CFactory : public CProcessingPlant {
public:
    // Built from the birth message; the building's door turns to the class's door angle
    // (90 degrees; 180 for the shipyard). Sets up the door points and, on the owner's
    // machine, the rally marker.
    CFactory(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, float fDoorAngle = 90.0f);
    ~CFactory() override;

    void ShowInfo() override;
    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    int UpdateAnimations() override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    void PlaceDoorPoints() override;
    int CanProduce(int nTypeCode) override;
    bool HasVehicleOnOrder() const override { return m_nVehicleOnOrder != -1; }

    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;
    // The plant's rest, then the computer player's new vehicle, the halt and the pending costs
    // and command.
    void SaveRest(std::vector<uint8_t>& out) const override;
    bool ReadRest(CRecordReader& in, bool bApply) override;

    // Production (the factory's own steps; the orders and queue are below).
    void SetBuildCosts();
    void SetRallyPoint(const Vec3& vPos);
    // m_bAutoMove; while it is 1 a move order's point becomes the rally point and the
    // vehicles drive there.
    void SetAutoMove(int32_t nValue) override { m_bAutoMove = nValue; }
    bool TakeRallyPoint(const Vec3& vPos) override;
    void RemoveRallyMarker();
    void ReleaseNewVehicle(uint16_t oi);
    int CountOrders(int32_t nSpecIndex) const;

    // Orders and the production queue.
    int32_t OrderUnit(int32_t nSpecIndex, int32_t nPanelKey, int bForce);
    void AppendOrder(int32_t nSpecIndex, int32_t nPanelKey);
    void StartFirstQueued();
    int RemoveQueuedOrder(int32_t nSpecIndex);
    // The body of command 39: false, with nothing changed, when the factory cannot take the
    // order (a vehicle is already on order, no such unit record, a kind it does not build).
    bool SetOrder(int32_t nSpecIndex);
    // The second half of command 39: the costs of the order SetOrder has just taken.
    void RestartProduction();
    // The body of command 3 (and of a halt): DropOrder on every machine, then on the
    // owner's machine StartNextOrder.
    void NextOrder();
    // The current order is dropped; the materials already moved into a vehicle that was not
    // born go back into the input reserves.
    void DropOrder();
    // Starts the first queued entry with force (the owner's machine, not halted).
    void StartNextOrder();
    // The unit record of that index is one this factory builds.
    bool CanOrder(int32_t nSpecIndex);
    // The building's halt (pack-up): the door hides, the factory builds nothing more and
    // drops its current order.
    void Halt();

    // Members, in order.
    int32_t m_nVehicleOnOrder = -1;
    uint16_t m_oiComputerNewVehicle = 0xFFFF;
    uint16_t m_oiNewVehicleInside = 0xFFFF;
    int32_t m_lWeightAmmoNeeded = 0;
    int32_t m_lWeightChassisNeeded = 0;
    int32_t m_lWeightFuelNeeded = 0;
    int32_t m_lAmtSteelForBuild = 0;
    int32_t m_lAmtAmmoForBuild = 0;
    int32_t m_lAmtFuelForBuild = 0;
    std::vector<FactoryOrder> m_Queue;
    int32_t m_nPanelKey = -1;
    int32_t m_bAutoMove = 0;
    int32_t m_bMoveToDest = 0;
    Vec3 m_vAutoMoveDest;
    int32_t m_nProgressShown = -1;
    int32_t m_bJoinGroup = 0;
    int32_t m_nGroupNumber = 0;
    int32_t m_ConstructionState = FACTORY_BUILDING;
    int32_t m_bHalted = 0;
    CRallyMarker* m_pRallyMarker = nullptr;
    Vec3 m_vInsidePoint;

protected:
    // The door points from the model's "v" and "d" through the building's transform;
    // false when the model has neither (the building's centre stands in).
    bool GetDoorModelPoints(Vec3* pV, Vec3* pD) const;
    // Gives the door its inside, outside, five-out and own points (in the building's frame,
    // transformed here) and places the door node; the inside point is where vehicles are born.
    void SetDoorPoints(const Vec3& vInside, const Vec3& vOutside, const Vec3& vFiveOut, const Vec3& vDoor,
                       const Vec3& vDoorNode);

    // The machine shows this factory's production panel: the owner's or his control
    // partner's.
    bool IsPanelMachine() const;

private:
    void BuildStep();
    void BirthVehicle();
    // One material's step before the bonus: the standard amount per 300 ms slice with full
    // power, the computer's low-power step and the computer's bias with full power.
    int32_t MaterialStep(int32_t nStandard, int32_t nLowComputer, int32_t nComputerBias) const;
    // Moves the step (or the rest still needed) from the reserve of the kind into the
    // vehicle; a reserve below the step holds the material back.
    void MoveMaterial(int nKind, int32_t nStep, int32_t* pnStill);
    // The owner's idle factories of this type and the busy ones.
    void CountFactories(int32_t* pnIdle, int32_t* pnBusy) const;
    // Gives command 39 for this factory: sent to the game host, or for a computer owner
    // recorded and run here.
    void SendProduce(int32_t nSpecIndex);
    // The orders of a lost factory go to the owner's other factory of the type.
    void HandOverOrders();

    // Set by an accepted production command until its costs are set.
    bool m_bCostsDue = false;
    // A production command was given here and has not run yet (local, like the queue).
    bool m_bProducePending = false;
};

// The idle-factory bonus: a step grows by step x idle / busy (integer arithmetic); with
// no busy factory the step stays as it is.
int32_t FactoryBonusStep(int32_t nStep, int32_t nIdle, int32_t nBusy);
// A computer owner's material need: v - (v / 40) x (5 - division).
int32_t ComputerMaterialNeed(int32_t nValue, int nDivision);

// The building becomes the primary one of its type for the owner (state bit 0x1000): the
// one that carried the mark loses it.
void SetPrimary(CGameObject* pBuilding, int nPlayer, int32_t nTypeCode);

// The factory that an object is, null for any other object.
CFactory* AsFactory(CGameObject* pObject);

// The object factory's constructors of the factory and of the shipyard.
CGameObject* ConstructFactory(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
CGameObject* ConstructShipyard(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
