// The plain ground vehicle: a moving unit whose movement animation runs while it drives.
#pragma once

#include "objects/Moveable.h"

class CVehicle : public CMoveable {
public:
    CVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CVehicle() override;

    bool SetState(uint32_t dwBits) override;
};

// The object factory's constructors of the vehicle, worker and detector vehicle kinds.
CGameObject* ConstructVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
CGameObject* ConstructWorker(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
CGameObject* ConstructDetectorVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
CGameObject* ConstructArmedDetector(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
// The construction truck: built from its own message and unit record, keeping the message
// and unit record of the structure it will raise.
CGameObject* ConstructConstructionTruck(const ObjectBirthMessage* pTruckMsg, const UnitSpec* pTruckSpec,
                                        const ObjectBirthMessage* pReceived, const UnitSpec* pRequested);
