// The building that employs workers, and through it every economic building: extractors,
// plants, factories, the stock yard, the airfield, the recreation building and the tunnel
// buildings. It adds to the game object a door with the queue of units waiting at it, the
// records of the workers inside with the work rate they give, the sending of tired
// workers to rest and of ordered workers out, packing up into a construction truck and
// turning to a new heading.
//
// Everything here is simulation: it runs inside slices and game commands in the same
// order on every machine and goes into the object's checksum. Only the effect of a
// destroyed building and the turning marker are presentation.
#pragma once

#include "landscape/KeySort.h"
#include "objects/Attack.h"          // TYPE_STOCK_YARD
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"

#include <cstdint>
#include <vector>

class CDoor;
class CSpline;
class CWorker;
struct CEuler;

// Type codes the buildings test.
enum : uint32_t {
    TYPE_RECREATION = 0x102,
    TYPE_RESOURCE_TRUCK = 0x201,
    TYPE_CONSTRUCTION_TRUCK = 0x202,
    TYPE_FUEL_TRUCK = 0x204,
    TYPE_MINE = 0x20101,
    TYPE_RESOURCE_HOLDER = 0x20100,
    TYPE_PRODUCER = 0x60100,
    TYPE_VEHICLE_FACTORY = 0x60102,
    TYPE_HANGER = 0x60103,
    TYPE_SHIPYARD = 0x60104,
    TYPE_POWER_STATION = 0x60106,
    TYPE_TUNNEL_BUILDING = 0x200100,
    TYPE_TUNNEL = 0x200101,
    TYPE_OFFICIAL_TUNNEL = 0x200102,
};

// The bytes of one waiting entry in a record: object id (2) and priority (4).
constexpr int kWaitingEntryBytes = 6;
// Bounds of the counts a saved record may carry: a building never queues more units than
// the object table holds, and never employs more workers than that either.
constexpr int32_t kMaxWaitingEntries = kMaxObjects;
constexpr int32_t kMaxBuildingWorkers = kMaxObjects;
// The record version from which the building's own fields follow the game object's.
constexpr int kBuildingRecordVersion = 1;
// The turn's states run from 0 to this.
constexpr int32_t kLastRotationState = 5;

class CBuilding : public CGameObject {
public:
    CBuilding(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CBuilding() override;

    // Operations of the game object.
    void GetSpriteShape(SpriteShapeRecord* pOut) override;
    void ShowDestructionEffects() override;
    int GetSoundId(int nEvent) override;
    void Destroy() override;
    void Remove() override;
    void ShowInfo() override;
    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    int UpdateAnimations() override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    // The whole object record, then the building's fields (the saved-game order).
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;
    // The object's rest, then the last fatigue update, the turn with its track and the door's
    // animation time.
    void SaveRest(std::vector<uint8_t>& out) const override;
    bool ReadRest(CRecordReader& in, bool bApply) override;

    // The building's own operations: one that does nothing, and the door points, which
    // factories and the airfield extend.
    virtual void NoOp() {}
    virtual void PlaceDoorPoints();
    // The same as PlaceDoorPoints: the name the construction truck and the movement code use.
    void SetUpDoor() { PlaceDoorPoints(); }
    // The rally orders that factories and the official entry door take: the auto-move value
    // of command 18, and the point of a move order while it is set (false when the building
    // takes none). Other buildings ignore both.
    virtual void SetAutoMove(int32_t /*nValue*/) {}
    virtual bool TakeRallyPoint(const Vec3& /*vPos*/) { return false; }

    // The waiting queue.
    void AddWaiting(uint16_t oi);
    void RemoveWaitingId(uint16_t oi);
    void RemoveWaiting(CGameObject* pUnit);
    bool IsWaiting(uint16_t oi) const;
    void ClearWaiting();
    void SortWaiting();
    int RefreshWaitingPriorities();
    void CallFirstWaiting();
    bool IsQueuedOrAtDoor(const CGameObject* pUnit) const;
    int CountWaitingWorkers() const;
    // The door service of a working slice: calls in or sends on the waiting units.
    void ServeDoor();

    // Workers (BuildingWorkers.cpp).
    void TakeInWorker(CWorker* pWorker);
    // The record part of taking a worker in: the record is appended and the morale rises.
    void TakeInWorkerRecord(const WorkerRecord& record);
    // True when a worker unit left the building.
    bool EjectWorker(int nIndex);
    // Command 8: the first worker leaves through the door; false while the door is busy.
    bool EjectFirstWorker();
    bool SendWorkerToRest(int nIndex);
    void AddWorkersToSend(const int32_t* pIndices, int nCount);
    void AddEjectWorkers(const int32_t* pIndices, int nCount);
    void RestoreWorkers(const WorkerRecord* pRecords, int nCount);
    void UpdateWorkRate();
    void UpdateFatigue();
    void ManageWorkers();
    // The work-rate divisor of the building's kind: 1.4, 1.2 or 1.0.
    float GetWorkRateDivisor() const;

    // Packing up and turning (PackUp.cpp, BuildingRotation.cpp).
    void StartPackUp();
    void TransferToTruck(ConstructionTruck* pTruck);
    void StartRotation(const CEuler* pTarget);
    // The same turn to angles given in the order of a birth message (a command's or a
    // construction truck's heading).
    void StartRotation(const Vec3& vAngles);
    void StopRotation();
    // The marker of a turn's target heading, for the eyes of the local player's allies (a turn
    // restored from a saved game).
    void ShowRotationMarker();
    // One slice of packing up (modes 1 to 6) and of a rotation (states other than 1): the
    // per-slice update's result.
    int PackUpStep();
    int RotationStep();

    CDoor* GetDoor() const { return m_pDoor; }
    // The unit the door is reserved for (0xFFFF: none, or no door), and freeing the door.
    uint16_t DoorReservedFor() const;
    void ClearDoorReservation();
    int GetNumWorkers() const { return int(m_Workers.size()); }
    CBuilding* GetNextBuilding() const { return m_pNextBuilding; }

    // Members, in order. The arrays own their entries; their sizes are the counts.
    std::vector<OiKey> m_Waiting;              // units waiting at the door, key = priority
    std::vector<WorkerRecord> m_Workers;       // never empty
    int32_t m_nMorale = 100;
    std::vector<int32_t> m_EjectWorkers;       // record indices ordered out, oldest first
    int32_t m_bAddingWorker = 0;
    int32_t m_bHoldWorkers = 0;
    float m_fWorkRate = 0.0f;
    CSpline* m_pRotationSpline = nullptr;
    C3DObject* m_pRotationMarker = nullptr;
    CBuilding* m_pNextBuilding = nullptr;      // the owner's building chain
    CDoor* m_pDoor = nullptr;                  // a child node, destroyed with the children
    int32_t m_nPackUpMode = 0;
    int32_t m_nRotationState = 1;
    uint32_t m_dwLastWorkerCheck = 0;
    uint32_t m_dwLastFatigueUpdate = 0;
    uint32_t m_dwPackUpTime = 0;
    int32_t m_bFullPower = 0;
    std::vector<int32_t> m_WorkersToSend;      // record indices ordered to rest, oldest first

protected:
    // Both order lists: runs the first entry of the list and shifts the later indices when
    // a record really left.
    void RunFirstOrder(std::vector<int32_t>& list, bool bEject);
    // Builds a worker unit at the door's inside point with a record's values; null when no
    // unit can be born.
    CWorker* BirthWorkerFromRecord(const WorkerRecord& record, int32_t nMorale, uint16_t oiEmployer,
                                   int32_t bBludging);
};

// The octagonal distances of the waiting queue: in 3D at insertion, on the ground after.
int32_t WaitingPriority3D(const Vec3& vFrom, const Vec3& vTo);
int32_t WaitingPriority2D(const Vec3& vFrom, const Vec3& vTo);

// The object as a building, null when it is none.
CBuilding* AsBuilding(CGameObject* pObject);
// The object index of the player's first live recreation building, 0xFFFF when none.
uint16_t FindPlayerRecreationBuilding(int nPlayer);
// The recreation building of that index takes the worker in as a bludger.
void HandOverBludger(uint16_t oi, CWorker* pWorker);
// A new worker record as a building is born with it.
WorkerRecord MakeNewWorkerRecord(uint16_t oiEmployer);
// The record of a worker unit's values, working for the employer.
WorkerRecord RecordOfWorker(const CWorker* pWorker, uint16_t oiEmployer);
// The morale a worker leaves for rest with; a morale that falls below 30 or rises above
// 100 also changes the record's start efficiency or skill.
int32_t MoraleOnLeaving(WorkerRecord* pRecord);

