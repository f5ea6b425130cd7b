// The walking person of the economy: it exists as an object only between buildings,
// walks to the building it is told to enter, queues at its door and hands itself over.
#pragma once

#include "objects/Moveable.h"

enum : int32_t {
    WORKER_IDLE = 0,
    WORKER_GOING = 1,
    WORKER_ENTERING = 2,
};

class CWorker : public CMoveable {
public:
    static constexpr int RECORD_BYTES = 32;

    CWorker(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CWorker() override;

    int GetSoundId(int nEvent) override;
    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    void SetBuildingToEnter(uint16_t oi);
    uint16_t GetBuildingToEnter() const { return m_oiBuildingToEnter; }
    void LeaveBuildingQueue();

    uint16_t m_oiBuildingToEnter = kNoObject;
    uint16_t m_oiEmployer = kNoObject;
    int32_t m_nState = WORKER_IDLE;
    float m_fWorkEfficiency = 0.0f;
    float m_fCurrentEfficiency = 0.0f;
    int32_t m_nSkillLevel = 0;
    int32_t m_nStamina = 0;
    int32_t m_bBludging = 0;
    int32_t m_nMorale = 0;
};
