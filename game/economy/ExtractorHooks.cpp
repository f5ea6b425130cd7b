// The service units' hooks onto the resource-holding buildings. A file of its own: the attack
// header's type names and the employer building's are not meant to meet in one file.
#include "objects/Attack.h"

#include <cstdint>

class CGameObject;

// Extractor.h.
int32_t ExtractorTakeResource(CGameObject* pBuilding, int nKind, int32_t nAmount);
int32_t ExtractorStockOf(CGameObject* pBuilding, int nKind);

void InstallExtractorAttackHooks()
{
    g_AttackHooks.pfnTakeResource = ExtractorTakeResource;
    g_AttackHooks.pfnStockOf = ExtractorStockOf;
}
