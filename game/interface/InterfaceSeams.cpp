#include "InterfaceSeams.h"

// Asked by the shell, the front end and the toolkit.
void DrawFrameMarkersAndIcons() {}
uint16_t HoveredIconObject(int) { return 0xFFFF; }
void ObjectsInIconRect(const RECT*, std::vector<uint16_t>*) {}
bool TopDownMapShown() { return false; }
void UnitsOnTopDownMap(const RECT*, std::vector<uint16_t>*) {}
void DrawSelectionMarkers(IDirect3DDevice3*, uint16_t, int, float) {}

// Asked by the match session and its slices.

namespace {
CMatchInterfaceStandIn* s_pMatchStandIn = nullptr;
} // namespace

void SetMatchInterfaceStandIn(CMatchInterfaceStandIn* pStandIn) { s_pMatchStandIn = pStandIn; }

void SetupMatchCamera() {}

void ShowCountdownBox(bool) {}

void OpenSaveReplayWindow()
{
    if (s_pMatchStandIn) s_pMatchStandIn->OpenSaveReplayWindow();
}

void MarkEndOfMatchButton() {}

void StartEndSequence(int nValue1, int nValue2, int nWinner)
{
    if (s_pMatchStandIn) s_pMatchStandIn->StartEndSequence(nValue1, nValue2, nWinner);
}

void ShowRulesCountdownBox(const char* pszText, uint32_t dwColour)
{
    if (s_pMatchStandIn) s_pMatchStandIn->ShowRulesCountdownBox(pszText, dwColour);
}

void HideRulesCountdownBox() {}

void ClearUnitInfo() {}

void ShowDesignCountdown(const char*, int, int) {}

void ClearOwnSelection() {}

void ToggleBarButton(int) {}

void SetBarButtonEnabled(int nId, bool bEnable)
{
    if (s_pMatchStandIn) s_pMatchStandIn->SetBarButtonEnabled(nId, bEnable);
}

void RefreshBuildPanelIfOpen()
{
    if (s_pMatchStandIn) s_pMatchStandIn->RefreshBuildPanelIfOpen();
}

void UpdateReplayBar() {}

void RefreshUnitPanels()
{
    if (s_pMatchStandIn) s_pMatchStandIn->RefreshUnitPanels();
}

void RefreshFramePanels() {}

void SelectNextUnit(int) {}

// Asked by the game commands and the economy.

namespace {
OrderInterfaceListener* s_pOrderListener = nullptr;
} // namespace

void SetOrderInterfaceListener(OrderInterfaceListener* pListener) { s_pOrderListener = pListener; }

void PostRadioEventPair(int nEvent, uint16_t oiFirst, uint16_t oiSecond)
{
    if (s_pOrderListener) s_pOrderListener->PostRadioEventPair(nEvent, oiFirst, oiSecond);
}

void PostRadioEventValue(int nEvent, uint16_t oi, int32_t nValue)
{
    if (s_pOrderListener) s_pOrderListener->PostRadioEventValue(nEvent, oi, nValue);
}

void PushRadioText(const char* pszText)
{
    if (s_pOrderListener) s_pOrderListener->PushRadioText(pszText);
}

void PostChatLine(const char* pszText)
{
    if (s_pOrderListener) s_pOrderListener->PostChatLine(pszText);
}

void RefreshProductionPanel(CGameObject*) {}

void UpdateUnitButtonInfo(int nWhat, int32_t nTypeCode, int nProduct)
{
    if (s_pOrderListener) s_pOrderListener->UpdateUnitButtonInfo(nWhat, nTypeCode, nProduct);
}

int32_t GetProductionItemKey(int nSpecIndex)
{
    return s_pOrderListener ? s_pOrderListener->GetProductionItemKey(nSpecIndex) : -1;
}

void AddProductionItemFactory(int32_t nKey, uint16_t oiFactory)
{
    if (s_pOrderListener) s_pOrderListener->AddProductionItemFactory(nKey, oiFactory);
}

void UpdateProductionItem(int32_t nKey, uint16_t oiFactory)
{
    if (s_pOrderListener) s_pOrderListener->UpdateProductionItem(nKey, oiFactory);
}

void SetProductionItemProgress(int32_t nKey, int nPercent)
{
    if (s_pOrderListener) s_pOrderListener->SetProductionItemProgress(nKey, nPercent);
}

void EditProductionItem(int32_t nKey, uint16_t oiFactory, int bAdd)
{
    if (s_pOrderListener) s_pOrderListener->EditProductionItem(nKey, oiFactory, bAdd);
}

void SendJoinGroupCommand(int nGroup, uint16_t oiUnit, uint16_t oiFactory)
{
    if (s_pOrderListener) s_pOrderListener->SendJoinGroupCommand(nGroup, oiUnit, oiFactory);
}

// Asked by the game objects and movement.

namespace {
ObjectInterfaceListener* s_pObjectInterfaceListener = nullptr;
} // namespace

void SetObjectInterfaceListener(ObjectInterfaceListener* pListener) { s_pObjectInterfaceListener = pListener; }

void PostRadioEvent(int nEvent, uint16_t oi)
{
    if (s_pObjectInterfaceListener) s_pObjectInterfaceListener->PostRadioEvent(nEvent, oi);
}

void RemoveFromUnitGroups(CGameObject*) {}
void UnitGroupsChanged() {}
void DeselectObject(CGameObject*) {}
void ChangeUnitButtonCount(const UnitSpec*, bool) {}
void UpdateBuildCount(CGameObject*) {}

bool MapShowsPings() { return s_pObjectInterfaceListener && s_pObjectInterfaceListener->MapShowsPings(); }

void AddMapPing(int nKind, float fSize, const Vec3* pPos, uint32_t dwColour)
{
    if (s_pObjectInterfaceListener) s_pObjectInterfaceListener->AddMapPing(nKind, fSize, pPos, dwColour);
}

uint32_t PlayerMapColour(int) { return 0; }

bool IsInfoPanelShown() { return s_pObjectInterfaceListener && s_pObjectInterfaceListener->IsInfoPanelShown(); }

void AddInfoPanelText(const char* pszLabel, const char* pszText)
{
    if (s_pObjectInterfaceListener) s_pObjectInterfaceListener->AddInfoPanelText(pszLabel, pszText);
}

void AddInfoPanelBar(const char* pszLabel, int nValue, int nMax, int nColour1, int nColour2)
{
    if (s_pObjectInterfaceListener) s_pObjectInterfaceListener->AddInfoPanelBar(pszLabel, nValue, nMax, nColour1, nColour2);
}

void AddInfoPanelBarF(const char* pszLabel, float fValue, float fMax, int nColour1, int nColour2)
{
    if (s_pObjectInterfaceListener)
        s_pObjectInterfaceListener->AddInfoPanelBarF(pszLabel, fValue, fMax, nColour1, nColour2);
}

void SelectSingleObject(CGameObject* pObject, bool bFeedback)
{
    if (s_pObjectInterfaceListener) s_pObjectInterfaceListener->SelectSingleObject(pObject, bFeedback);
}

void AddToSelection(CGameObject* pObject)
{
    if (s_pObjectInterfaceListener) s_pObjectInterfaceListener->AddToSelection(pObject);
}

void OrderSelectionToAttack(CGameObject* pTarget)
{
    if (s_pObjectInterfaceListener) s_pObjectInterfaceListener->OrderSelectionToAttack(pTarget);
}

bool OrderSelectionToEnter(CGameObject* pTarget)
{
    return s_pObjectInterfaceListener && s_pObjectInterfaceListener->OrderSelectionToEnter(pTarget);
}

void RegisterProductionBuilding(CGameObject* pBuilding)
{
    if (s_pObjectInterfaceListener) s_pObjectInterfaceListener->RegisterProductionBuilding(pBuilding);
}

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

void MarkBlastOnTopDownMap(int, float, const Vec3*, int) {}

void ResetInterfaceGlobals() {}
