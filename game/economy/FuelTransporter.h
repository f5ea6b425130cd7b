// The fuel truck: a resource transporter that carries oil and fuel and, on the player's
// order, drives to a moving unit and pours the fuel it carries into the unit's tank at 0.1
// per slice. While it refuels its delivery trip is suspended (trip state 6).
#pragma once

#include "economy/ResourceTransporter.h"

// Refuel states.
enum : int32_t {
    REFUEL_NONE = 0,
    REFUEL_DRIVING = 1,
    REFUEL_POURING = 2,
    REFUEL_FINISHING = 3,
};

class CFuelTransporter : public CResourceTransporter {
public:
    // The fuel truck's fields after the transporter's record.
    static constexpr int RECORD_BYTES = 14;

    CFuelTransporter(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CFuelTransporter() override;

    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // Starts refuelling the unit with the amount: false when the truck carries nothing or
    // its trip cannot be cancelled.
    bool Refuel(uint16_t oiUnit, float fAmount);

    int32_t m_nRefuelState = REFUEL_NONE;
    uint16_t m_oiRefueling = kNoObject;
    float m_fRefuelAmount = 0.0f;
    float m_fFuelAdded = 0.0f;
};

// The object factory's constructor of the fuel truck.
CGameObject* ConstructFuelTransporter(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
