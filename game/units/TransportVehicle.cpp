#include "units/TransportVehicle.h"

#include "objects/FactorySeams.h"
#include "objects/ObjectFactory.h"

CTransportVehicle::CTransportVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : TCarrierObject<CArmedVehicle>(pMsg, pSpec, CarrierTransportVehicle)
{
}

CTransportVehicle::~CTransportVehicle() = default;

void InstallTransportVehicleHooks()
{
    g_FactoryHooks.apfnConstruct[BirthTransportVehicle] = [](const ObjectBirthMessage* pMsg,
                                                             const UnitSpec* pSpec) -> CGameObject* {
        return new CTransportVehicle(pMsg, pSpec);
    };
}
