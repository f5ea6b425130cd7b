// The stock yard: a processing plant that only stocks ammunition and fuel for the service
// units. It makes nothing; what sets it apart lives with the code that meets it (the door,
// packing up, the consumer search, the work rate).
#pragma once

#include "economy/ProcessingPlant.h"

class CPlantVariant : public CProcessingPlant {
public:
    CPlantVariant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CPlantVariant() override;

    // The plant's update, its result reduced to 1 when it is not 0.
    int UpdateSlice(int bStep) override;
};

// The object factory's constructor of the stock yard.
CGameObject* ConstructPlantVariant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
