/*
 * Allocates a transport from a birth message and a unit spec, passing both to the carrier base
 * with the constant CarrierTransportVehicle.
 */
#include "units/TransportVehicle.h"

#include "objects/ObjectFactory.h"

CTransportVehicle::CTransportVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : TCarrierObject<CArmedVehicle>(pMsg, pSpec, CarrierTransportVehicle)
{
}

CTransportVehicle::~CTransportVehicle() = default;

CGameObject* ConstructTransportVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CTransportVehicle(pMsg, pSpec);
}
