// The resource transporter: the lorry that carries one load of one resource kind at a time
// from a supplier (an extractor or a processing plant) to a consumer. It queues at the
// supplier's door, loads slice by slice, drives to the consumer, queues at its door and
// unloads everything at once. Jobs come from the transport dispatcher, from the player's
// order to a building, and from a dedicated route picked from two buildings. The load is
// shown as a pile model on the truck at its "rm" point.
#pragma once

#include "economy/Resources.h"
#include "movement/Navigator.h"
#include "objects/Vehicle.h"

#include <cstdint>
#include <memory>
#include <vector>

class C3DObject;
class CBuilding;
class CRecordReader;

// Trip states (m_nState).
enum : int32_t {
    TRIP_IDLE = 0,
    TRIP_TO_SUPPLIER = 1,
    TRIP_INSIDE_SUPPLIER = 2,
    TRIP_LOADING = 3,
    TRIP_TO_CONSUMER = 4,
    TRIP_UNLOADING = 5,
    TRIP_REFUELLING = 6,
};

constexpr int kTransportResourceKinds = 11;
// Slices a truck waits at an empty supplier before it gives up.
constexpr int32_t kTransporterSyncsToWait = 5;
// Radio events of route picking: refused, set.
constexpr int kRadioRouteRefused = 17;
constexpr int kRadioRouteSet = 18;
// Cursors over a building: the first building of a route is picked; the load can go there.
constexpr int kCursorRouteSecond = 13;
constexpr int kCursorDeliverHere = 12;

// The route class of a product kind: 1 raw (coal, iron ore, phosnit, fuel), 2 made (steel,
// ammunition), 3 kind 1, 4 every other kind.
int GetRouteClass(int nKind);
// The dedicated route two picked buildings make: true with the producer, consumer and kind
// set, false when the class rules refuse it. A and B are the first and the second pick.
bool ChooseDedicatedRoute(CGameObject* pFirst, CGameObject* pSecond, uint16_t* poiProducer, uint16_t* poiConsumer,
                          int* pnKind);

class CResourceTransporter : public CVehicle, public CResourceHolder, public INavigatorOrders {
public:
    // The transporter's fields after the vehicle's record.
    static constexpr int RECORD_BYTES = 92;

    CResourceTransporter(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CResourceTransporter() override;

    int GetSoundId(int nEvent) override;
    bool SetState(uint32_t dwBits) override;
    void ShowInfo() override;
    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    int GetCursorIdFor(CGameObject* pHovered) override;
    void ComputeChecksum() override;
    // The vehicle's record, then the 92 bytes of the transporter.
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;
    // The vehicle's rest, then whether the load's pile stands on the truck.
    void SaveRest(std::vector<uint8_t>& out) const override;
    bool ReadRest(CRecordReader& in, bool bApply) override;
    // The load as a resource holder.
    void GetResourceFields(ResourceHolderFields* pFields) override;
    CResourceHolder* AsResourceHolderObject() override { return this; }
    // The navigator's orders: a direct move (mode 1) drops a dedicated route first.
    int OnMoveOrder(CNavigator& nav) override;
    int OnCancelOrder(CNavigator& nav) override;
    int MoveTo(CNavigator& nav, const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius,
               int why) override;

    // The carry test decides by type: 0x201 carries 2, 3, 4, 5 and 9; 0x204 carries 7 and 8.
    static bool CanCarry(uint32_t dwType, int nKind);
    bool CanCarry(int nKind) const { return CanCarry(Type, nKind); }

    // Starts a trip: 1, or 0 when a building is missing or the truck is not idle.
    int AssignJob(int nKind, CGameObject* pConsumer, CGameObject* pSupplier);
    int AssignJobById(uint16_t oiProducer, uint16_t oiConsumer, int nKind);
    void SetDedicatedRoute(uint16_t oiProducer, uint16_t oiConsumer, int nKind, int bOn);
    void ClearDedicatedRoute() { SetDedicatedRoute(kNoObject, kNoObject, 0, 0); }
    // Cancels the trip to the supplier or the consumer: 0 when the truck is inside its door.
    int CancelTrip();
    int FindDestination();
    void DropLoad();
    int FindSupplier();
    void OnLoaded();
    // The player's order to a building (redirect, route picking).
    void AssignToBuilding(uint16_t oiBuilding);
    // The route's kind and producer (the transport command).
    void SetRoute(int nKind, uint16_t oiProducer);
    // Back on the trip to the consumer after a detour (trip state 4).
    void ResumeDelivery();
    // A player's direct move order while a dedicated route is set drops the route.
    void OnDirectMoveOrder();
    // The building packs up while the truck is at its door: at its supplier the truck counts
    // as loaded; the door lets it go.
    void ReleaseAtDoor(CBuilding* pBuilding);

    // The pile on the truck: built for the load kind (never for fuel), at "rm" when the
    // model has that point.
    void ShowLoadModel();
    void RemoveLoadModel();
    C3DObject* GetLoadModel() const { return m_pLoadModel; }
    // A kamikaze blast of the truck adds ten times its load.
    int32_t CarriedBlastSum() const override { return 10 * m_lCurrentLoad; }

    int32_t m_resourceCurrentLoad = 10;
    int32_t m_lCurrentLoad = 0;
    int32_t m_lCapacity = 0;
    int32_t m_lExtractionRatePerSync = 0;
    uint16_t m_oiSource = kNoObject;
    uint16_t m_oiDestination = kNoObject;
    int32_t m_nState = TRIP_IDLE;
    int32_t m_nSyncsToWait = kTransporterSyncsToWait;
    int32_t m_bReversingSoundON = 0;
    int32_t m_abCanHandleResource[kTransportResourceKinds] = {};
    int32_t m_resourceToTransfer = 0;
    uint16_t m_oiTransferFrom = kNoObject;
    uint16_t m_oiTransferTo = kNoObject;
    int32_t m_bOnDedicatedPath = 0;
    int32_t m_bGotFirstDedicated = 0;

protected:
    // The checksum of the transporter's part, for the fuel truck that adds its own after it.
    uint32_t TransporterChecksum() const;

    // The truck stands inside a building that is not destroyed.
    bool IsInsideBuilding() const;

private:
    // One trip step of the current state: false ends the slice with 0.
    bool TripStep();
    void RouteStep();
    void LoadStep();
    void UnloadStep();
    // Leaves the building's queue; the door lets the truck out when it serves it.
    void LeaveBuilding(CBuilding* pBuilding);

    C3DObject* m_pLoadModel = nullptr;   // a child of the truck's scene node
};

// The object as a resource transporter (0x201 or 0x204), else null.
CResourceTransporter* AsResourceTransporter(CGameObject* pObject);

// A resource or fuel transporter on a trip: the consumer it carries to and the kind; false
// when it is on none (or is no transporter).
bool TransporterTrip(CGameObject* pTransporter, uint16_t* poiConsumer, int* pnKind);
// Packing up begins: a building is dropped from every route of its owner's transporters,
// and a transporter in its door takes its own release step.
void ReleaseAssignedTransporter(CGameObject* pBuilding);
void ReleaseTransporterAtDoor(CGameObject* pTransporter, CGameObject* pBuilding);

// The object factory's constructor of the resource transporter.
CGameObject* ConstructTransporter(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
