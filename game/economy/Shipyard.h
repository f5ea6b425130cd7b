// The shipyard: a factory that builds ships behind a wider door facing the water, and the
// home port of the supply ships, which sign on and are called in through the door one at a
// time.
#pragma once

#include "economy/Factory.h"

#include <cstdint>
#include <vector>

class CFactoryVariant : public CFactory {
public:
    CFactoryVariant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CFactoryVariant() override;

    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    void ComputeChecksum() override;
    void PlaceDoorPoints() override;
    int CanProduce(int nTypeCode) override;

    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // A supply ship signs on to be called in (appended to the visitor list).
    void AddDockingShip(uint16_t oi);
    // Removes the first entry of that id from the visitor list.
    void RemoveVisitor(uint16_t oi);
    // The door lets the ship out when it is the unit the door holds: a supply ship calls it
    // once restocked.
    void ReleaseShip(uint16_t oi);

    std::vector<uint16_t> m_Visitors;
};

// The most visitors a shipyard record may hold.
constexpr int32_t kMaxShipyardVisitors = 1024;
