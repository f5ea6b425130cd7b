// The carriers: units that take other units of their owner aboard and let them out
// elsewhere (ground transport, transport ship, transport aircraft, para-drop plane). One
// protocol serves all of them: a pick-up list of units ordered aboard, met one at a time
// nearest first; carried-unit records of the units aboard, from which each is born again
// when it leaves; five carrier states stepped in the slice; the navigator hook through
// which every move order passes; cursors, information rows, save record and checksum.
//
// CCarrier holds the protocol and its members; what the classes do differently is one
// row of the class table (CarrierTraits) plus the steps a class replaces. TCarrierObject
// joins CCarrier to a unit class: it replaces the game object's and the navigator's
// operations with the carrier's, once for every class. The local command panel's unit
// groups and selection are asked through the parachutist's interface hooks.
#pragma once

#include "3dmath.h"
#include "movement/Navigator.h"
#include "objects/Armed.h"
#include "units/CarriedUnit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CGameObject;

// The carrier classes, chosen by the carrier's own Type.
enum CarrierKind : int {
    CarrierTransportVehicle = 0,   // 0x1A01
    CarrierTransportAircraft,      // 0x19A01
    CarrierParaDropPlane,          // 0x19A02
    CarrierTransportShip,          // 0x81A01
    CarrierKindCount,
    CarrierNone = -1,
};
// The carrier class of an object by its Type, CarrierNone for any other object.
CarrierKind GetCarrierKind(const CGameObject* pObject);

class CGameObject;
class CMoveable;
class CRecordReader;
struct ObjectBirthMessage;
struct UnitSpec;

// Type bit of every carrier.
constexpr uint32_t TYPE_CARRIER = 0x1000;

// The carrier states.
enum : int32_t {
    CARRIER_COLLECTING = 1,    // ApproachNext
    CARRIER_BOARDING = 2,      // WaitForBoarding
    CARRIER_TAKING_ABOARD = 3, // TakeAboard
    CARRIER_SETTING_OUT = 4,   // GoToUnloadPoint
    CARRIER_UNLOADING = 5,     // UnloadNext
};

// Cursors of a carrier: its own cursor while it unloads or has units aboard and is
// selected, and the pointing cursor for an unload point or a unit to board.
constexpr int kCursorCarrierUnload = 10;
constexpr int kCursorCarrierPoint = 11;

// Text numbers of the information rows.
constexpr int kTextCarried = 414;
constexpr int kTextCarrierState = 790;

// The reasons of a move (the navigator's m_whyMoving).
constexpr int kCarrierMovePlayer = 1;
constexpr int kCarrierMoveSelf = 2;

// One unit ordered aboard.
struct PickUpEntry {
    uint16_t oi = 0xFFFF;
    int32_t priority = 0;   // octagonal distance to the carrier at the last sort
};
constexpr size_t kPickUpEntryRecordBytes = 6;
// A saved pick-up list never holds more entries than there are object slots.
constexpr int32_t kMaxPickUpEntries = 8192;

// What happens to the units aboard when a blast destroys the carrier.
enum CarrierLossRule : int32_t {
    CARRIER_LOSS_EVACUATE = 0,     // all come out alive: EvacuateAll, none counted
    CARRIER_LOSS_ALL = 1,          // all m_nCarrying are counted as lost
    CARRIER_LOSS_IN_FLIGHT = 2,    // lost in flight, evacuated on the ground (the class decides)
    CARRIER_LOSS_NOT_ASKED = 3,    // not counted
};

// One row of the class table: what a carrier class does differently.
struct CarrierTraits {
    bool bLimitTestOnAdd;        // AddToPickUpList does nothing while full
    bool bRemoveStopsUnit;       // RemoveFromPickUpList stops the unit
    bool bPruneBeforeEveryStep;  // else only before the steps of states 1 and 2
    float fNearDistance;         // state 1 calls a unit within this straight to the carrier
    float fMeetShort;            // the carrier stops this much short of the meeting point
    bool bDropListWhenFull;      // TakeAboard drops the rest of the list when full
    bool bSortAfterEveryBoarding; // TakeAboard sorts also when one entry or none is left
    bool bPrepareStopsAndDrops;  // PrepareUnload stops, sets state 1 and drops the list
    uint32_t dwUnloadInterval;   // ms between two unload steps
    float fUnloadNearSq;         // UnloadNext also proceeds within this squared distance of m_vUnLoad
    float fBornBehind;           // a unit is born this far behind the carrier
    bool bCancelTaskStops;       // CancelTask's fallback stops the carrier
    bool bChecksumCursorFlags;   // the checksum has m_bUnloadOrdered and m_bChoosingUnloadPoint
    CarrierLossRule loss;
};
const CarrierTraits& GetCarrierTraits(CarrierKind kind);

// Adds 7.5 x D + 12.5 x (r x D) to the vector: D a unit vector of three GameRand draws
// (drawn again while its squared length is below 0.2, at most 101 times; the 102nd is
// taken as it is), r one more draw / 32767.0. No component becomes smaller.
void RandomUnloadOffset(Vec3* pV);

// The capacity of a carrier kind: the capacity figure of the chassis record of its
// design parts; 0 for a kind without a design part record or chassis.
int32_t GetCarrierCapacity(const UnitSpec* pSpec);

// The carrier protocol. The host is the unit object the carrier is part of.
class CCarrier {
public:
    CCarrier(CArmed* pHost, CarrierKind kind);
    virtual ~CCarrier();
    CCarrier(const CCarrier&) = delete;
    CCarrier& operator=(const CCarrier&) = delete;

    CArmed* Host() const { return m_pHost; }
    CarrierKind Kind() const { return m_Kind; }
    const CarrierTraits& Traits() const { return GetCarrierTraits(m_Kind); }

    // Loading. CanCarry is the class's own test (ground transport: the owner's infantry
    // 0xCA01-0xCA06).
    virtual bool CanCarry(CGameObject* pUnit);
    void AddToPickUpList(uint16_t oi);
    void RemoveFromPickUpList(uint16_t oi);
    // False when there was no list.
    virtual bool ClearPickUpList();
    void PrunePickUpList();
    void SortPickUpList();

    // Unloading: commands 73, 74, 24 and 75.
    virtual void PrepareUnload();
    bool CancelUnload();
    virtual void UnloadAt(const Vec3* pPoint);
    void SetUnloadAmount(int32_t nAmount) { m_nUnloadAmount = nAmount; }

    // The state steps.
    virtual void ApproachNext();
    virtual void WaitForBoarding();
    virtual void TakeAboard();
    virtual void GoToUnloadPoint();
    virtual void UnloadNext();

    // The navigator hook: every move order of the carrier passes through HookMoveTo; the
    // cancel order runs CancelTask.
    virtual int HookMoveTo(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why);
    virtual int CancelTask();

    // Destruction: every carried unit comes out alive at a random offset.
    void EvacuateAll();
    // The persons lost with the destroyed carrier beyond the carrier itself.
    virtual int CountCarriedCasualties();

    // What the host's operations add to its base class's.
    // The slice step after the base's UpdateSlice (bStep non-zero).
    void RunSlice();
    void AddInfoRows();
    // The carrier's cursor, or -1 for the host's own. bLoadedCursor false: units aboard
    // of a selected carrier do not give the unload cursor (a para-drop plane on the ground).
    int CarrierCursorId(bool bLoadedCursor = true);
    int CarrierCursorIdFor();
    // Select: a second click on an unloading carrier sends command 74.
    void OnSelect();
    // OnClick: the selection is ordered aboard; false when nothing was ordered.
    bool OnCarrierClick();
    // OnDoubleClick: command 73.
    void OnCarrierDoubleClick();
    void OnCarrierObjectRemoved(CGameObject* pGone);
    void DumpCarrier(int nLevel) const;
    // The carrier's record after the host's; its reader checks (bApply false) or applies.
    void SaveCarrier(std::vector<uint8_t>& out) const;
    bool ReadCarrier(CRecordReader& in, bool bApply);
    uint32_t ChecksumCarrier(uint32_t dwSum) const;

    // Members, in the ground transport's order.
    uint32_t m_dwLastUnload = 0;
    int32_t m_CarrierState = CARRIER_COLLECTING;
    std::vector<CarriedUnit> m_Carried;
    int32_t m_nCarrying = 0;
    int32_t m_noiToPickUp = 0;
    int32_t m_nDeployed = 0;
    int32_t m_nUnloadAmount = 0;
    std::vector<PickUpEntry> m_PickUp;
    int32_t m_nLimit = 0;
    int32_t m_bReadyToUnload = 0;
    int32_t m_bAddingToPickupList = 0;
    int32_t m_bUnLoading = 0;
    int32_t m_bLoading = 0;
    int32_t m_bUnloadOrdered = 0;
    int32_t m_bChoosingUnloadPoint = 0;
    Vec3 m_vUnLoad;
    int32_t m_lWeightInside = 0;

protected:
    // The places of a class's own members in the record and the checksum: after m_vUnLoad
    // and after m_lWeightInside.
    enum OwnPlace : int { OWN_AFTER_UNLOAD_POINT = 0, OWN_AFTER_WEIGHT = 1 };
    virtual void SaveOwn(std::vector<uint8_t>& /*out*/, int /*nPlace*/) const {}
    virtual bool ReadOwn(CRecordReader& /*in*/, int /*nPlace*/, bool /*bApply*/) { return true; }
    virtual uint32_t ChecksumOwn(uint32_t dwSum, int /*nPlace*/) const { return dwSum; }
    // A unit has been recorded aboard (its weight added).
    virtual void OnBoarded(CMoveable* /*pUnit*/) {}
    // The pick-up list was dropped by ClearPickUpList (after the carrier stopped).
    virtual void OnPickUpListCleared() {}
    // An unload order has let out its last unit.
    virtual void OnUnloadEnded() {}
    // The maximum of the information bar.
    virtual int32_t InfoBarMaximum() const { return m_nLimit; }

    // Pieces the class steps share.
    CGameObject* FirstListed() const;
    void DropPickUpList();
    void RemovePickUpAt(size_t i);
    // The unit of the record is born at the point; its hit points are the record's. Null
    // when no unit could be born.
    CGameObject* BirthFromRecord(const CarriedUnit& record, const Vec3& vAt, float fHeading);
    // Groups (on the owner's machine), rounds, distance and fuel of a unit born from the
    // record.
    void RestoreFromRecord(const CarriedUnit& record, CGameObject* pUnit);
    // Removes the first record and counts the unit deployed.
    void RemoveFirstRecord();
    // RemoveFirstRecord, then ends the unload when due and notes the time of the step.
    void FinishUnloadStep();
    // The unit gets the move or stops, through its own navigator operations.
    static void GiveMove(CGameObject* pUnit, const Vec3& vTo, float fLess, float fClose, int why);
    static void StopUnit(CGameObject* pUnit);
    void StopCarrier();

    // Units of an evacuation that could not be born again.
    int32_t m_nLostInEvacuation = 0;

private:
    CArmed* m_pHost;
    CarrierKind m_Kind;
};

// The carrier of an object, or null.
CCarrier* AsCarrier(CGameObject* pObject);

// Joins the carrier protocol to a unit class (an armed unit class).
template <class Base>
class TCarrierObject : public Base, public CCarrier, public INavigatorOrders {
public:
    TCarrierObject(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, CarrierKind kind)
        : Base(pMsg, pSpec), CCarrier(this, kind)
    {
        if (this->HasNavigator()) this->m_Navigator.m_pOrders = this;
    }
    ~TCarrierObject() override { this->m_Navigator.m_pOrders = nullptr; }

    void ShowInfo() override
    {
        Base::ShowInfo();
        AddInfoRows();
    }
    void OnObjectRemoved(CGameObject* pGone) override
    {
        Base::OnObjectRemoved(pGone);
        OnCarrierObjectRemoved(pGone);
    }
    int UpdateSlice(int bStep) override
    {
        if (!Base::UpdateSlice(bStep)) return 0;
        if (bStep) RunSlice();
        return 1;
    }
    void Dump(int nLevel) override
    {
        Base::Dump(nLevel);
        DumpCarrier(nLevel);
    }
    void Select() override
    {
        OnSelect();
        CGameObject::Select();
    }
    bool OnClick() override { return OnCarrierClick() || CGameObject::OnClick(); }
    bool OnDoubleClick() override
    {
        OnCarrierDoubleClick();
        return CGameObject::OnDoubleClick();
    }
    int GetCursorId() override
    {
        const int n = CarrierCursorId();
        return n >= 0 ? n : CGameObject::GetCursorId();
    }
    int GetCursorIdFor(CGameObject* pObject) override
    {
        const int n = CarrierCursorIdFor();
        return n >= 0 ? n : CGameObject::GetCursorIdFor(pObject);
    }
    void ComputeChecksum() override
    {
        Base::ComputeChecksum();
        this->Checksum = ChecksumCarrier(this->Checksum);
    }
    void Save(std::vector<uint8_t>& out) const override
    {
        Base::Save(out);
        SaveCarrier(out);
    }
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override
    {
        if (!Base::ReadRecord(in, nLength, bApply)) return false;
        return nLength < 1 || ReadCarrier(in, bApply);
    }
    int32_t GetCargoCount() const override { return m_nCarrying; }
    int32_t GetCargoFigure() const override { return m_nLimit; }

    // The navigator's operations.
    int OnMoveOrder(CNavigator&) override { return 1; }
    int OnCancelOrder(CNavigator&) override { return CancelTask(); }
    // The hook ends in the armed unit's move (CArmed::NavMoveTo), which moves through the
    // navigator's own MoveToPoint.
    int MoveTo(CNavigator&, const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why) override
    {
        return HookMoveTo(pPos, fLessAmountToMove, fCloseEnoughRadius, why);
    }
};

// The persons lost with a destroyed object, which blast damage adds to the players'
// statistics: 1 for the object itself (none for a land mine), plus what a carrier loses with it.
int CountCasualties(CGameObject* pObject);
