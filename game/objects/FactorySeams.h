// What the object factory and the object information still reach through hooks: the
// classes of unit kinds and buildings, the construction truck, the build panel, the doors'
// release of a companion, and the armed rows of the information panel. Each owner installs
// its function; until then the defaults below stand in (a plain game object, no rows).
#pragma once

#include "3dmath.h"
#include "objects/ObjectFactory.h"

#include <cstdint>

class CGameObject;
class CBuilding;
struct UnitSpec;

typedef CGameObject* (*BirthConstructorFn)(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);

struct FactoryHooks {
    // Constructors by birth class (ObjectFactory.h's BirthClass); null: a plain game object.
    BirthConstructorFn apfnConstruct[BirthClassCount] = {};
    // The construction truck: built from its own message and unit record, keeping the message
    // and unit record of the structure it will raise.
    CGameObject* (*pfnConstructionTruck)(const ObjectBirthMessage* pTruckMsg, const UnitSpec* pTruckSpec,
                                         const ObjectBirthMessage* pReceived,
                                         const UnitSpec* pRequested) = nullptr;
    // The local build panel learns of a new factory or airfield.
    void (*pfnRegisterProductionBuilding)(CGameObject* pBuilding) = nullptr;
    // Lets a newly born companion out of the building's door (LetUnitIn, then ReleaseUnit).
    void (*pfnReleaseFromDoor)(CGameObject* pBuilding, uint16_t oiUnit) = nullptr;
    // GetSpecPrice (player, unit record) of the component data; without it the unit record's price field.
    int (*pfnGetSpecPrice)(int nPlayer, const UnitSpec* pSpec) = nullptr;
};
extern FactoryHooks g_FactoryHooks;

// The armed rows of the information panel.
struct ObjectInfoHooks {
    // The armed rows' values of an armed object; false when there are none yet.
    bool (*pfnGetArmedInfo)(CGameObject* pObject, struct ArmedInfo* pInfo) = nullptr;
};
extern ObjectInfoHooks g_ObjectInfoHooks;

// Resets the three hook tables to their defaults (tests).
void ResetFactorySeams();
