// The production planner every computer player owns beside its computer-player record: the
// times of the worker steps and blocks that saved games carry.
#pragma once

#include <cstdint>

class CPlayer;
class CAIRecordReader;
class CAIRecordWriter;

struct ProductionOrderNode {
    virtual ~ProductionOrderNode() = default;
    virtual void Apply(int /*nArg*/) {}
    ProductionOrderNode* next = nullptr;
    int32_t kind = 0;
    int32_t value = 0;
};

class CProductionPlanner {
public:
    CPlayer* m_pPlayer = nullptr;
    int32_t m_nReserved0 = 0;              // restored with saved games only
    uint32_t m_dwLastHireTime = 0;
    uint32_t m_dwLastRestTime = 0;         // gates both worker steps
    int32_t m_nReserved1 = 0;              // restored with saved games only
    ProductionOrderNode* m_pOrders = nullptr;
    uint8_t m_abBlock10[20][10] = {};      // opaque, restored with saved games
    uint8_t m_abBlock20[16][20] = {};      // opaque, restored with saved games

    explicit CProductionPlanner(CPlayer* pPlayer);
    ~CProductionPlanner() { FreeOrders(); }
    CProductionPlanner(const CProductionPlanner&) = delete;
    CProductionPlanner& operator=(const CProductionPlanner&) = delete;

    // Deletes the order chain, first node first.
    void FreeOrders();
    bool Load(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
};
