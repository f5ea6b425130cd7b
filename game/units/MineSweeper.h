// The mine sweeper: a ground vehicle that detects the land mines around it for its owner.
// Each look marks the mines within its radius + 450 as detected and forgets those it no
// longer sees; its detector dish turns above it.
#pragma once

#include "objects/Detector.h"
#include "objects/Vehicle.h"

#include <cstdint>
#include <vector>

class C3DModel;
class CSpinningModel;

// The model of the first part of a kind's design (its first mount), null for a kind without
// a design part record or without parts.
C3DModel* FirstDesignPartModel(const UnitSpec* pSpec);
// The design part node the sweeper's dish and the layer's mine rack share: the node gets the
// first part's model in the owner's colours, sits at the point "t1" of the design's chassis
// model (of the unit's own model when the design has none) and is attached and shown. False,
// with the node untouched, for a kind without a first part.
bool AttachDesignPartNode(CGameObject* pUnit, C3DObject* pNode);

class CMineSweeper : public CVehicle {
public:
    static constexpr uint32_t TYPE = 0x206;
    static constexpr float SWEEP_REACH = 450.0f;

    CMineSweeper(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CMineSweeper() override;

    void Remove() override;
    int UpdateSlice(int bStep) override;
    int RevealAround(uint16_t wSquare) override;
    int RevealSquare(uint16_t x, uint16_t z) override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    // The vehicle's record, both mine lists and the last sweep time.
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // m_pMineList / m_pNewMineList with their counts.
    const std::vector<uint16_t>& MineList() const { return m_Mines.m_PingList; }
    const std::vector<uint16_t>& NewMineList() const { return m_Mines.m_NewPingList; }

    CPingLists m_Mines;
    CSpinningModel* m_pDetector = nullptr;   // child node, owned by the scene tree
    uint32_t m_dwLastSweepTime = 0;
};

// The object factory's constructor of the mine sweeper.
CGameObject* ConstructMineSweeper(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
