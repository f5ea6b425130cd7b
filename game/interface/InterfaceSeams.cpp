#include "InterfaceSeams.h"

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

namespace {
UnitInterfaceStandIn* s_pStandIn = nullptr;
}

void SetUnitInterfaceStandIn(UnitInterfaceStandIn* pStandIn) { s_pStandIn = pStandIn; }

void GetOwnSelection(std::vector<uint16_t>* pOut)
{
    pOut->clear();
    if (s_pStandIn) s_pStandIn->GetOwnSelection(pOut);
}

bool IsOwnSelected(uint16_t oi) { return s_pStandIn && s_pStandIn->IsOwnSelected(oi); }

void SelectOwnObject(CGameObject* pObject)
{
    if (s_pStandIn) s_pStandIn->SelectOwnObject(pObject);
}

bool IsInUnitGroup(int nGroup, uint16_t oi)
{
    return s_pStandIn && s_pStandIn->IsInUnitGroup(nGroup, oi);
}

void AddToUnitGroup(uint16_t oi, int nGroup)
{
    if (s_pStandIn) s_pStandIn->AddToUnitGroup(oi, nGroup);
}

void MarkUnitGroupButton(int nGroup)
{
    if (s_pStandIn) s_pStandIn->MarkUnitGroupButton(nGroup);
}

bool IsSelectionHistoryEmpty(int nHistory) { return !s_pStandIn || s_pStandIn->IsSelectionHistoryEmpty(nHistory); }

void StampNewestHistoryEntry(int nHistory, uint32_t dwSeconds)
{
    if (s_pStandIn) s_pStandIn->StampNewestHistoryEntry(nHistory, dwSeconds);
}

int RadioMessageCount() { return s_pStandIn ? s_pStandIn->RadioMessageCount() : 0; }

uint16_t RadioMessageObject(int nPosition) { return s_pStandIn ? s_pStandIn->RadioMessageObject(nPosition) : 0xFFFF; }

void DrawTrackedUnitMarker(int) {}
