// The stock yard: a processing plant that only stocks.
#include "economy/StockYard.h"

#include "objects/FactorySeams.h"

CPlantVariant::CPlantVariant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CProcessingPlant(pMsg, pSpec) {}

CPlantVariant::~CPlantVariant() = default;

int CPlantVariant::UpdateSlice(int bStep) { return CProcessingPlant::UpdateSlice(bStep) != 0 ? 1 : 0; }

void InstallResourcePlantHooks()
{
    InstallProcessingPlantHooks();
    g_FactoryHooks.apfnConstruct[BirthPlantVariant] = [](const ObjectBirthMessage* pMsg,
                                                         const UnitSpec* pSpec) -> CGameObject* {
        return new CPlantVariant(pMsg, pSpec);
    };
}
