// The ground transport: an armed vehicle that carries its owner's infantry (type 0x1A01).
// It runs the carrier protocol as it stands: it meets each listed soldier halfway (20 short
// of the meeting point, or calls him straight over from within 25), lets its units out 3
// behind itself towards a random point 7.5 to 20 away, and when a blast destroys it every
// unit aboard comes out alive. Its top speed falls with its load, to no less than 7.
#pragma once

#include "objects/ArmedVehicle.h"
#include "units/Carrier.h"

constexpr uint32_t TYPE_TRANSPORT_VEHICLE = 0x1A01;

class CTransportVehicle : public TCarrierObject<CArmedVehicle> {
public:
    CTransportVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CTransportVehicle() override;
};

// The object factory's constructor of the ground transport.
CGameObject* ConstructTransportVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
