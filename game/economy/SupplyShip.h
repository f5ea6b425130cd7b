// The supply ship: the repair vehicle's service machine at sea (RepairVehicle.h), serving
// the owner's ships and shipyards first come, first served and restocking at a shipyard it
// docks at one at a time. Also the shipyard look-ups other units use.
#pragma once

#include "economy/RepairVehicle.h"

#include <cstdint>
#include <vector>

class CSupplyShip : public CServiceUnit {
public:
    CSupplyShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CSupplyShip() override;

    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    bool CanServiceKind(const CGameObject* pObject) const override;
    uint16_t FindYard() override;
    void JoinYard(CGameObject* pYard) override;
    void ReleaseFromYard(CGameObject* pYard) override;

    // The vehicle's record, then the service fields and the list.
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    void SetShipYard(uint16_t oiYard);

    // The ship's own words for the shared members.
    int32_t& m_ReplenishState = m_RepairState;
    uint16_t& m_oiReplenishing = m_oiRepairing;
    uint16_t& m_oiShipYard = m_oiStockYard;
    int32_t& m_ReplenishRate = m_RepairRate;
};

CSupplyShip* AsSupplyShip(CGameObject* pObject);

// The object factory's constructor of the supply ship.
CGameObject* ConstructSupplyShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);

// The first living shipyard of the player (0xFFFF: none).
uint16_t FindFirstShipYard(int nPlayer);
// The first living shipyard of the player that holds ammunition (bAmmo only), fuel (bFuel
// only) or either (both); 0xFFFF when there is none or neither flag is set.
uint16_t FindShipYardWithStock(int nPlayer, bool bAmmo, bool bFuel);
