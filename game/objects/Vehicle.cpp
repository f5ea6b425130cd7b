// The plain ground vehicle, and the constructors of the moving unit classes for the
// object factory.
#include "objects/Vehicle.h"

#include "objects/ConstructionTruck.h"
#include "objects/Detector.h"
#include "objects/Worker.h"

#include <new>

// Starts the movement animation when a vehicle is built and refreshes it on each state change. The
// factory functions below share one pattern: each allocates its class and passes the birth message
// and specification on to the constructor.
CVehicle::CVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CMoveable(pMsg, pSpec)
{
    StartMovementAnimation();
}

CVehicle::~CVehicle() = default;

bool CVehicle::SetState(uint32_t dwBits)
{
    // The base applies the bits first; the animation is then updated even when nothing changed,
    // and the caller still gets the base's answer.
    const bool bChanged = CMoveable::SetState(dwBits);
    UpdateMovementAnimation();
    return bChanged;
}

CGameObject* ConstructVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // With nothrow, a failed allocation returns null and skips the constructor, so callers must
    // check.
    return new (std::nothrow) CVehicle(pMsg, pSpec);
}

CGameObject* ConstructWorker(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new (std::nothrow) CWorker(pMsg, pSpec);
}

CGameObject* ConstructDetectorVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new (std::nothrow) CDetectorVehicle(pMsg, pSpec);
}

CGameObject* ConstructArmedDetector(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new (std::nothrow) CArmedDetector(pMsg, pSpec);
}

CGameObject* ConstructConstructionTruck(const ObjectBirthMessage* pTruckMsg, const UnitSpec* pTruckSpec,
                                        const ObjectBirthMessage* pReceived, const UnitSpec* pRequested)
{
    return new (std::nothrow) ConstructionTruck(pTruckMsg, pTruckSpec, pReceived, pRequested);
}
