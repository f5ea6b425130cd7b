// The plain ground vehicle, and the constructors of the moving unit classes for the
// object factory.
#include "objects/Vehicle.h"

#include "objects/ConstructionTruck.h"
#include "objects/Detector.h"
#include "objects/FactorySeams.h"
#include "objects/Worker.h"

#include <new>

CVehicle::CVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CMoveable(pMsg, pSpec)
{
    StartMovementAnimation();
}

CVehicle::~CVehicle() = default;

bool CVehicle::SetState(uint32_t dwBits)
{
    const bool bChanged = CMoveable::SetState(dwBits);
    UpdateMovementAnimation();
    return bChanged;
}

namespace {

template <class T> CGameObject* Construct(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new (std::nothrow) T(pMsg, pSpec);
}

CGameObject* ConstructTruck(const ObjectBirthMessage* pTruckMsg, const UnitSpec* pTruckSpec,
                            const ObjectBirthMessage* pReceived, const UnitSpec* pRequested)
{
    return new (std::nothrow) ConstructionTruck(pTruckMsg, pTruckSpec, pReceived, pRequested);
}

} // namespace

void InstallMoverClasses()
{
    g_FactoryHooks.apfnConstruct[BirthVehicle] = &Construct<CVehicle>;
    g_FactoryHooks.apfnConstruct[BirthWorker] = &Construct<CWorker>;
    g_FactoryHooks.apfnConstruct[BirthDetectorVehicle] = &Construct<CDetectorVehicle>;
    g_FactoryHooks.apfnConstruct[BirthArmedDetector] = &Construct<CArmedDetector>;
    g_FactoryHooks.pfnConstructionTruck = &ConstructTruck;
}
