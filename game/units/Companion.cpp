// The door half of a new building's companion vehicle (see Companion.h).
#include "units/Companion.h"

#include "economy/Building.h"
#include "objects/Door.h"
#include "objects/GameObject.h"

void BirthCompanionAtDoor(CGameObject* pBuilding, uint16_t oiCompanion)
{
    CBuilding* pOwner = AsBuilding(pBuilding);
    CDoor* pDoor = pOwner ? pOwner->GetDoor() : nullptr;
    if (!pDoor || !GetGameObject(oiCompanion))
        return;
    // The vehicle passes the door as contained by the building, then the door lets it out.
    pDoor->LetUnitIn(oiCompanion);
    pDoor->ReleaseUnit();
}
