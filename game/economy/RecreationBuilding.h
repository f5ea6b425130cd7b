// The recreation building, where tired workers rest: a resting worker is a bludger, kept as
// a worker record. The building raises each bludger's current efficiency back to its rested
// value at a rate that grows with the recreational devices bought for it and falls with the
// number of bludgers sharing them; a rested bludger walks back to its employer. It is an
// employer building itself, with its own workers, door and queue.
#pragma once

#include "economy/Building.h"

#include <cstdint>
#include <vector>

// The sixteen kinds of recreational device.
constexpr int kRecDeviceKinds = 16;
// Each kind's price in credits and rest value (kind 0..15; anything else: 0).
int32_t GetRecDeviceCost(int nKind);
int32_t GetRecDeviceValue(int nKind);
// The price of nCount devices of a kind from the table; false for a kind outside 0..15, a
// negative count or a price past the credits' range.
bool GetRecDevicePrice(int nKind, int32_t nCount, int32_t* pnPrice);

// Bounds of a saved record's counts.
constexpr int32_t kMaxBludgers = kMaxObjects;

class CRecreationBuilding : public CBuilding {
public:
    CRecreationBuilding(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CRecreationBuilding() override;

    void ShowInfo() override;
    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // A bludging worker arrives; the same for the record of one that does not walk.
    void TakeInBludger(CWorker* pWorker);
    void TakeInBludgerRecord(const WorkerRecord& record);
    void AddDevices(const int32_t* pnQuantities, int nCount);
    // Game command 69: bludger indices to release, oldest first.
    void AddWorkersToSendList(const int32_t* pIndices, int nCount);
    // True when the bludger left the building. An ordered release (the player's) does not wait
    // for the door's queue to empty, only for the door to be free.
    bool ReleaseBludger(int nIndex, bool bOrdered = false);
    int CountBludgersOf(uint16_t oiEmployer) const;
    void UpdateRate();

    int GetNumBludgers() const { return int(m_Bludgers.size()); }

    // Members, in order (the count of bludgers is the array's size).
    int32_t m_nRecreationalDevices = 1;
    std::vector<WorkerRecord> m_Bludgers;
    float m_fEfficiencyIncreaseRate = 0.25f;
    uint32_t m_dwLastEjection = 0;
    uint32_t m_dwLastCheck = 0;
    uint32_t m_dwLastEfficiencyIncrease = 0;
    int32_t m_aRecDeviceQty[kRecDeviceKinds] = {};
    // The send list's own flag (the employer building's flag guards its worker lists).
    int32_t m_bAddingWorker = 0;
    std::vector<int32_t> m_WorkersToSendList;

private:
    void GainEfficiency();
    void ReleaseStep();
};

// The object as a recreation building, null when it is none.
CRecreationBuilding* AsRecreation(CGameObject* pObject);

// The player's live worker units going to or working for the building, plus its bludgers
// in the player's first recreation building.
int CountWorkersOfEmployer(uint16_t oiEmployer, int nPlayer);

// The object factory's constructor of the recreation building.
CGameObject* ConstructRecreationBuilding(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
