// The plain ground vehicle: a moving unit whose movement animation runs while it drives.
#pragma once

#include "objects/Moveable.h"

class CVehicle : public CMoveable {
public:
    CVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CVehicle() override;

    bool SetState(uint32_t dwBits) override;
};

// Installs the constructors of the vehicle, truck, worker and detector vehicle kinds.
void InstallMoverClasses();
