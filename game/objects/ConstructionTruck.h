// The vehicle that turns into a building: it drives to its build position, unpacks, shows
// the building growing, has the building created and removes itself. A truck packed up
// from a building carries its stocks, workers and a turret's rounds.
#pragma once

#include "objects/ObjectFactory.h"
#include "objects/Vehicle.h"

#include <cstdint>
#include <memory>

// A worker as buildings hold it: 22 bytes in a record.
struct WorkerRecord {
    float m_fStartWorkEfficiency = 0.0f;
    float m_fCurrentWorkEfficiency = 0.0f;
    int32_t m_nSkillLevel = 0;
    int32_t m_nStamina = 0;
    uint16_t m_oiEmployer = 0xFFFF;
    int32_t m_nMorale = 0;
};
constexpr int kWorkerRecordBytes = 22;

class CRecordReader;
// A worker record's 22 bytes in a saved record, read back (false when the bytes end), and
// its part of a building's checksum.
void PutWorkerRecord(std::vector<uint8_t>& out, const WorkerRecord& w);
bool ReadWorkerRecord(CRecordReader& in, WorkerRecord* pOut);
uint32_t ChecksumWorkerRecord(uint32_t dwSum, const WorkerRecord& w);

// A copy of the records with nAdd zeroed records after them.
std::vector<WorkerRecord> GrowWorkerArray(const std::vector<WorkerRecord>& old, int nAdd);

enum : int32_t {
    TRUCK_WAITING = 0,
    TRUCK_UNPACKING = 1,
    TRUCK_PLACING = 2,
    TRUCK_GROWING = 3,
    TRUCK_FINAL = 4,
    TRUCK_CREATING = 8,
};

class ConstructionTruck : public CVehicle {
public:
    ConstructionTruck(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, const ObjectBirthMessage* pBuildingBirth,
                      const UnitSpec* pBuildingSpec);
    ~ConstructionTruck() override;

    bool SetState(uint32_t dwBits) override;
    void Remove() override;
    void ShowInfo() override;
    void Dump(int nLevel) override;
    // The plain game object's cursor: a truck is never serviced.
    int GetCursorIdFor(CGameObject* pHovered) override { return CGameObject::GetCursorIdFor(pHovered); }
    int UpdateSlice(int bStep) override;
    void ComputeChecksum() override;
    // The mode, the vehicle's record, then the truck's fields and worker records.
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;
    // The vehicle's rest, then the building's birth (companion flag, orientation, extra word),
    // the packed building's stocks, the marker flag and the growth's start.
    void SaveRest(std::vector<uint8_t>& out) const override;
    bool ReadRest(CRecordReader& in, bool bApply) override;

    void SetBuildPosition(const Vec3* pPos, const Vec3* pRot);
    void SetBuildPositionAt(CGameObject* pObject);
    bool IsNearBuildPosition(float fDist) const;
    void BeginConstruction();
    // The truck is ordered to build: on its owner's machine the placement tool opens for it
    // with its building's model, and the place the player confirms reaches every machine as
    // its build position (command 89). The order itself changes nothing in the world, and
    // nothing while the truck already builds.
    void StartBuilding();
    void StartUnpacking();
    void PlaceBuildingModel();
    void ApplyPackedContents(CGameObject* pBuilding);
    void OnCancel();
    // Gives the building its index and creates it; true when the truck removed itself.
    bool CreateBuilding();
    // The truck's pending build jobs: 1 while it raises its building, 0 while it waits (a
    // truck with a job ignores move and follow orders).
    int PendingBuildJobs() const { return m_nConstructionMode != TRUCK_WAITING ? 1 : 0; }
    // The amount of a resource (0..10) in its build record, the stocks of the packed
    // building; 0 for any other index.
    int32_t BuildRecordAmount(int nResource) const
    {
        return nResource >= 0 && nResource < 11 ? m_alInitial[nResource] : 0;
    }

    int32_t m_bBirthFlag = 1;
    int32_t m_nAmmo = 0;
    Vec3 m_eBuildRotation;             // angles; the order code is kept apart
    int32_t m_nBuildRotationOrder = 513;
    int32_t m_bBuildRotationSet = 0;
    int32_t m_bPlacedMarker = 0;       // the translucent copy at the build position is shown
    ObjectBirthMessage m_BuildingBirth;
    const UnitSpec* m_pBuildingSpec = nullptr;
    Vec3 m_vBuildPosition;
    CGameObject* m_pBuildTarget = nullptr;
    int32_t m_bBuildPosSet = 0;
    int32_t m_bBeenPacked = 0;
    int32_t m_nConstructionMode = TRUCK_WAITING;
    int32_t m_alInitial[11] = {};
    std::vector<WorkerRecord> m_Workers;
    uint32_t m_dwAnimStart = 0;        // game time the running animation started
    ConstructionTruck* m_pNextTruck = nullptr; // the owner's truck chain
};

// The building's resource index for an extractor unit record, else 0.
int GetBuildingResource(const UnitSpec* pSpec);
// Whether the truck of a packed building of type dwType (whose resource index is nResource)
// carries its stock of resource nStock, and gives it back as the building rises.
bool CarriesPackedStock(uint32_t dwType, int nResource, int nStock);
