// The stock yard: a processing plant that only stocks.
#include "economy/StockYard.h"


CPlantVariant::CPlantVariant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CProcessingPlant(pMsg, pSpec) {}

CPlantVariant::~CPlantVariant() = default;

int CPlantVariant::UpdateSlice(int bStep) { return CProcessingPlant::UpdateSlice(bStep) != 0 ? 1 : 0; }

CGameObject* ConstructPlantVariant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CPlantVariant(pMsg, pSpec);
}
