#include "InterfaceSeams.h"

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

namespace {
UnitSelectionStandIn* s_pSelectionStandIn = nullptr;
}

void SetUnitSelectionStandIn(UnitSelectionStandIn* pStandIn) { s_pSelectionStandIn = pStandIn; }

void GetOwnSelection(std::vector<uint16_t>* pOut)
{
    pOut->clear();
    if (s_pSelectionStandIn) s_pSelectionStandIn->GetOwnSelection(pOut);
}

bool IsOwnSelected(uint16_t oi) { return s_pSelectionStandIn && s_pSelectionStandIn->IsOwnSelected(oi); }

void SelectOwnObject(CGameObject* pObject)
{
    if (s_pSelectionStandIn) s_pSelectionStandIn->SelectOwnObject(pObject);
}

bool IsInUnitGroup(int nGroup, uint16_t oi)
{
    return s_pSelectionStandIn && s_pSelectionStandIn->IsInUnitGroup(nGroup, oi);
}

void AddToUnitGroup(uint16_t oi, int nGroup)
{
    if (s_pSelectionStandIn) s_pSelectionStandIn->AddToUnitGroup(oi, nGroup);
}

void MarkUnitGroupButton(int nGroup)
{
    if (s_pSelectionStandIn) s_pSelectionStandIn->MarkUnitGroupButton(nGroup);
}
