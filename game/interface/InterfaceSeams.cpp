/*
 * Gives the rest of the game plain functions for reaching the interface, so that callers need not
 * know its windows and globals. Many calls go first to a registered object, if one is set for that
 * group of functions, and otherwise to the real window, selection or map; a few serve both. The
 * five registered pointers are independent of each other, and setting one to null returns its
 * group to the real interface. Window pointers are tested before use, and a missing window means
 * that nothing happens or that a neutral answer such as 0xFFFF, for no object, comes back.
 * ResetInterfaceGlobals clears what a match leaves behind.
 */
#include "InterfaceSeams.h"

#include "interface/ChatBar.h"
#include "interface/IconDisplay.h"
#include "interface/InGameOptions.h"
#include "interface/MapWindow.h"
#include "interface/SelectionMarkers.h"
#include "interface/UnitIconImages.h"
#include "input/ViewMouse.h"
#include "landscape/MainView.h"
#include "Direct3DDevice.h"
#include "interface/CommandPanel.h"
#include "interface/MasterInterface.h"
#include "interface/ObjectIdList.h"
#include "interface/ProductionPanel.h"
#include "interface/UnitButtonTexts.h"
#include "interface/WorkerOfferButtons.h"
#include "interface/map/IconMap.h"
#include "interface/map/TopdownMap.h"
#include "economy/Extractor.h"
#include "economy/WorkerOffers.h"
#include "interface/RadioMessages.h"
#include "interface/ReplayBar.h"
#include "interface/ResourceWindow.h"
#include "interface/SaveReplayDialog.h"
#include "interface/SelectionCommands.h"
#include "interface/SelectionHistory.h"
#include "interface/UnitInfoWindow.h"
#include "gui/InterfaceWindow.h"
#include "gui/MessagePanels.h"
#include "gui/InGameSeams.h"
#include "match/MatchGlobals.h"
#include "match/Teams.h"
#include "objects/GameObject.h"

#include <algorithm>
#include <cmath>

namespace {
bool s_bOverlaysShown = true;
} // namespace

void SetMatchOverlaysShown(bool bShown) { s_bOverlaysShown = bShown; }
bool MatchOverlaysShown() { return s_bOverlaysShown; }

// Asked by the shell, the front end and the toolkit.
void DrawFrameMarkersAndIcons()
{
    // The markers the scene's render queued, the followed units' highlights, then the icons;
    // the highlight of the next frame's icons is gathered anew after them. Without the
    // overlays the queued markers are only forgotten.
    if (s_bOverlaysShown) {
        DrawCollectedMarkers(g_lpD3DDevice3);
        DrawTrackedUnitMarkers();
        UpdateUnitIcons();
    } else {
        // Without this the queue would keep growing while the overlays are off, and old markers
        // would appear when they come back.
        g_MarkerRecords.clear();
    }
    // Runs with and without overlays, so a highlight lasts one frame and callers of
    // HighlightObjects must ask again for the next.
    g_HighlightSet.clear();
}

void HighlightObjects(const std::vector<uint16_t>& ids) { g_HighlightSet.insert(ids.begin(), ids.end()); }

// 1 asks for the hovered object and 0 for the icon under the cursor; the second needs the icons to
// be enabled, the first does not. Stored ids are checked again here because the object may have
// gone since they were noted. Other values of nWhich give 0xFFFF.
uint16_t HoveredIconObject(int nWhich)
{
    if (nWhich == 1) return IsValidObjectId(g_nHoveredObject) ? g_nHoveredObject : 0xFFFF;
    if (nWhich != 0 || !g_IconDisplay.m_bIconsEnabled) return 0xFFFF;
    return IsValidObjectId(g_oiIconUnderCursor) ? g_oiIconUnderCursor : 0xFFFF;
}

void ObjectsInIconRect(const RECT* pRect, std::vector<uint16_t>* pOut)
{
    if (!pRect || !pOut) return;
    // IconRect takes left, right, top, bottom, unlike RECT: (10, 20) to (110, 70) becomes {10,
    // 110, 20, 70}.
    const IconRect r = {float(pRect->left), float(pRect->right), float(pRect->top), float(pRect->bottom)};
    g_IconDisplay.GetObjectsInRect(r, pOut);
}
bool TopDownMapShown() { return g_pTopdownMap && g_pTopdownMap->m_bActive && g_pTopdownMap->m_bHasView; }
void UnitsOnTopDownMap(const RECT* pRect, std::vector<uint16_t>* pOut)
{
    // Without a map the caller's vector is left as it was, not emptied.
    if (g_pTopdownMap) g_pTopdownMap->Get_Units_In_Rect(pRect, pOut);
}
void DrawSelectionMarkers(IDirect3DDevice3* pDevice, uint16_t oi, int nFlag, float fValue)
{
    // The id may belong to an object that has gone, and then nothing is drawn. Otherwise a marker
    // record is made for this one call and passed to the overload that draws from records.
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject) return;
    const MarkerRecord record = MarkerRecordOf(pObject);
    ::DrawSelectionMarkers(pDevice, &record, nFlag, fValue);
}

// Asked by the match session and its slices.

namespace {
CMatchInterfaceStandIn* s_pMatchStandIn = nullptr;

// The rules' countdown box over the main view (the selection or design phase).
CCountdownBox* s_pRulesCountdown = nullptr;

InterfaceBtn* FindBarButton(int nId)
{
    CMasterInterface* pScreen = GetMasterInterface();
    return pScreen ? pScreen->FindTab(nId) : nullptr;
}
} // namespace

// The pointer is stored and not owned, so the registered object must outlive its registration;
// null ends it.
void SetMatchInterfaceStandIn(CMatchInterfaceStandIn* pStandIn) { s_pMatchStandIn = pStandIn; }

void SetupMatchCamera() { SetUpStartCamera(); }

void OpenSaveReplayWindow()
{
    if (s_pMatchStandIn) {
        s_pMatchStandIn->OpenSaveReplayWindow();
        return;
    }
    AskReplayName();
}

void MarkEndOfMatchButton() {}

void StartEndSequence(int nValue1, int nValue2, int nWinner)
{
    // There is no return after this call: the registered object is told in addition, and the
    // speech below still starts if there is a master interface.
    if (s_pMatchStandIn) s_pMatchStandIn->StartEndSequence(nValue1, nValue2, nWinner);
    // The spoken result: the scenario and its variant, the winner as the opponent to name.
    if (CMasterInterface* pScreen = GetMasterInterface()) pScreen->StartScenarioSpeech(nValue1, nValue2, false, nWinner);
}

void ShowRulesCountdownBox(const char* pszText, uint32_t dwColour)
{
    if (s_pMatchStandIn) {
        s_pMatchStandIn->ShowRulesCountdownBox(pszText, dwColour);
        return;
    }
    // Open receives the address of the pointer, as Close does in HideRulesCountdownBox, so both
    // work on the same box.
    CCountdownBox::Open(&s_pRulesCountdown, pszText, COLORREF(dwColour));
}

void HideRulesCountdownBox() { CCountdownBox::Close(&s_pRulesCountdown); }

void ClearUnitInfo()
{
    if (!g_pUnitInfoWindow) return;
    g_pUnitInfoWindow->DeleteAll();
    g_pUnitInfoWindow->FitToRows();
}

// Adds a row for nSecondsLeft out of nTotal and then refits the window. Rows already there are not
// removed here; ClearUnitInfo does that. Read as COLORREF values, the two colours are red and
// green.
void ShowDesignCountdown(const char* pszLabel, int nSecondsLeft, int nTotal)
{
    if (!g_pUnitInfoWindow) return;
    g_pUnitInfoWindow->AddRow(pszLabel, nSecondsLeft, nTotal, 0x0000FF, 0x00FF00);
    g_pUnitInfoWindow->FitToRows();
}

void ClearOwnSelection() { g_OwnSelection.Clear(); }

void ToggleBarButton(int nId)
{
    if (InterfaceBtn* pTab = FindBarButton(nId)) pTab->Toggle();
}

void SetBarButtonEnabled(int nId, bool bEnable)
{
    if (s_pMatchStandIn) {
        s_pMatchStandIn->SetBarButtonEnabled(nId, bEnable);
        return;
    }
    InterfaceBtn* pTab = FindBarButton(nId);
    if (!pTab) return;
    // A tab whose window is not built yet stays disabled.
    CMasterInterface* pScreen = GetMasterInterface();
    // Applies to enabling only. An m_nLinkedId of -1 names no window, so such a tab can be enabled
    // at once, and disabling does not depend on a linked window.
    if (bEnable && pTab->m_nLinkedId != -1 && pScreen && !pScreen->FindChild(pTab->m_nLinkedId)) return;
    if (bEnable)
        pTab->m_dwStyle &= ~WS_DISABLED;
    else
        pTab->m_dwStyle |= WS_DISABLED;
    pTab->Draw(true);
}

void RefreshBuildPanelIfOpen()
{
    if (s_pMatchStandIn) s_pMatchStandIn->RefreshBuildPanelIfOpen();
    SyncWorkerOfferButtons();
}

void RefreshUnitPanels()
{
    if (s_pMatchStandIn) s_pMatchStandIn->RefreshUnitPanels();
    // The casts give the braced list one element type, which the loop needs; panels that are not
    // built are null and skipped.
    for (CUnitPanel* pPanel : {static_cast<CUnitPanel*>(g_pBuildingPanel), static_cast<CUnitPanel*>(g_pVehiclePanel),
                               static_cast<CUnitPanel*>(g_pAircraftPanel), static_cast<CUnitPanel*>(g_pShipPanel),
                               static_cast<CUnitPanel*>(g_pManPanel)})
        if (pPanel) pPanel->Redraw();
}

void RefreshFramePanels() { UpdateResourceWindow(); }

// Asked by the game commands and the economy.

namespace {
// Takes over radio pairs, values and texts, chat lines and the production buttons. It is separate
// from the object listener further down, so setting one leaves the other's calls with the real
// interface.
OrderInterfaceListener* s_pOrderListener = nullptr;
} // namespace

void SetOrderInterfaceListener(OrderInterfaceListener* pListener) { s_pOrderListener = pListener; }
OrderInterfaceListener* GetOrderInterfaceListener() { return s_pOrderListener; }

void PostRadioEventPair(int nEvent, uint16_t oiFirst, uint16_t oiSecond)
{
    if (s_pOrderListener) {
        s_pOrderListener->PostRadioEventPair(nEvent, oiFirst, oiSecond);
        return;
    }
    if (g_pRadioMsgWindow) g_pRadioMsgWindow->PostEventPair(nEvent, oiFirst, oiSecond);
}

// Without a listener the number is passed twice: whole as the value, and clamped to 16 bits in the
// slot for a second object id. In that slot 27 stays 27, 70000 becomes 65535 and -5 becomes 0.
void PostRadioEventValue(int nEvent, uint16_t oi, int32_t nValue)
{
    if (s_pOrderListener) {
        s_pOrderListener->PostRadioEventValue(nEvent, oi, nValue);
        return;
    }
    // The value travels where the event's line reads it: a unit record's index (27).
    if (g_pRadioMsgWindow)
        g_pRadioMsgWindow->AddEvent(nEvent, oi, uint16_t(std::clamp<int32_t>(nValue, 0, 0xFFFF)), nullptr, nValue, nullptr);
}

void PushRadioText(const char* pszText)
{
    if (s_pOrderListener) {
        s_pOrderListener->PushRadioText(pszText);
        return;
    }
    // Null text is dropped here, though a listener would have been given it. 0xFFFF ties the line
    // to no object.
    if (g_pRadioMsgWindow && pszText) g_pRadioMsgWindow->PushEntry(0, pszText, 0xFFFF, false);
}

void PostChatLine(const char* pszText)
{
    if (s_pOrderListener) {
        s_pOrderListener->PostChatLine(pszText);
        return;
    }
    ShowReplayChatLine(pszText);
}

void RefreshProductionPanel(CGameObject* pBuilding)
{
    // A building of the local side came into being: the buttons it makes possible.
    if (!pBuilding || (pBuilding->m_wPlayer != g_nLocalPlayer && !AreControlPartners(g_nLocalPlayer, pBuilding->m_wPlayer)))
        return;
    // The product is read from extractors; for another kind of building the cast gives null and 0
    // is passed.
    const CExtractor* pExtractor = dynamic_cast<const CExtractor*>(pBuilding);
    // Goes through the function below instead of calling the button code directly, so that a
    // listener hears of new buildings too.
    UpdateUnitButtonInfo(1, int32_t(pBuilding->Type), pExtractor ? pExtractor->MyProduct : 0);
}

void UpdateUnitButtonInfo(int nWhat, int32_t nTypeCode, int nProduct)
{
    if (s_pOrderListener) {
        s_pOrderListener->UpdateUnitButtonInfo(nWhat, nTypeCode, nProduct);
        return;
    }
    SetUnitButtonInfo(nWhat, nTypeCode, nProduct);
}

int32_t GetProductionItemKey(int nSpecIndex)
{
    return s_pOrderListener ? s_pOrderListener->GetProductionItemKey(nSpecIndex) : GetUnitButtonIdForSpec(nSpecIndex);
}

void AddProductionItemFactory(int32_t nKey, uint16_t oiFactory)
{
    if (s_pOrderListener) {
        s_pOrderListener->AddProductionItemFactory(nKey, oiFactory);
        return;
    }
    AddProductionItem(nKey, oiFactory);
}

void UpdateProductionItem(int32_t nKey, uint16_t oiFactory)
{
    if (s_pOrderListener) {
        s_pOrderListener->UpdateProductionItem(nKey, oiFactory);
        return;
    }
    UpdateButtonProductionItem(nKey, oiFactory);
}

void SetProductionItemProgress(int32_t nKey, int nPercent)
{
    if (s_pOrderListener) {
        s_pOrderListener->SetProductionItemProgress(nKey, nPercent);
        return;
    }
    SetProductionProgress(nKey, nPercent);
}

void EditProductionItem(int32_t nKey, uint16_t oiFactory, int bAdd)
{
    if (s_pOrderListener) {
        s_pOrderListener->EditProductionItem(nKey, oiFactory, bAdd);
        return;
    }
    // Leads to the same two functions as AddProductionItemFactory and UpdateProductionItem, chosen
    // by bAdd. A listener gets a single EditProductionItem call instead.
    if (bAdd)
        AddProductionItem(nKey, oiFactory);
    else
        UpdateButtonProductionItem(nKey, oiFactory);
}

// Asked by the game objects and movement.

namespace {
ObjectInterfaceListener* s_pObjectInterfaceListener = nullptr;
} // namespace

void SetObjectInterfaceListener(ObjectInterfaceListener* pListener) { s_pObjectInterfaceListener = pListener; }
ObjectInterfaceListener* GetObjectInterfaceListener() { return s_pObjectInterfaceListener; }

// Single events go to the object listener, while pairs and values go to the order listener, so
// both must be set to receive all three kinds.
void PostRadioEvent(int nEvent, uint16_t oi)
{
    if (s_pObjectInterfaceListener) {
        s_pObjectInterfaceListener->PostRadioEvent(nEvent, oi);
        return;
    }
    if (g_pRadioMsgWindow) g_pRadioMsgWindow->PostEvent(nEvent, oi);
}

void RemoveFromUnitGroups(CGameObject* pObject)
{
    if (pObject) RemoveFromUnitGroups(pObject->m_oi);
}

void UnitGroupsChanged() {}
// Searches the building panel's children for the button of this unit kind and moves its queued
// count by one. The first match ends the search, and other panels are not looked at.
void ChangeUnitButtonCount(const UnitSpec* pSpec, bool bUp)
{
    if (!pSpec || !g_pBuildingPanel) return;
    for (CDDWindow* c = g_pBuildingPanel->GetFirstChild(); c; c = c->GetNext()) {
        // The class test must come before the cast, since the panel may hold other controls.
        if (!c->IsKindOf("UnitButton")) continue;
        auto* pButton = static_cast<UnitButton*>(c);
        if (pButton->m_nSpec != pSpec->nIndex) continue;
        // Stops at 0: a decrease with nothing queued leaves 0 instead of -1.
        pButton->m_nQueued = std::max(0, pButton->m_nQueued + (bUp ? 1 : -1));
        RedrawControl(pButton);
        return;
    }
}

void UpdateBuildCount(CGameObject* pObject)
{
    // A bought kind of the local player went: its button's price falls with the count.
    if (!pObject || !pObject->m_pSpec) return;
    const int32_t nSpec = pObject->m_pSpec->nIndex;
    int nCounted = 0;
    const int32_t nPrice = GetPurchasePrice(g_nLocalPlayer, nSpec, &nCounted);
    // A negative price leaves the button's text as it is.
    if (nPrice >= 0) SetUnitButtonPriceText(nSpec, nPrice);
}

void DockTopDownMapAtStart()
{
    if (!g_pIconMap || !g_pIconMap->GetParent()) return;
    // The call flips the state, so it is made only while the map is not shown; otherwise it would
    // switch the map off.
    if (!g_bTopdownMapShown) ToggleTopdownMap();
    if (g_pTopdownMap) g_pTopdownMap->Show(false);
}

// ---- The top-down map's pings ----------------------------------------------------------

bool MapShowsPings()
{
    // The listener's answer is final, so true does not prove that a map exists;
    // MarkBlastOnTopDownMap therefore tests the map pointer as well.
    if (s_pObjectInterfaceListener) return s_pObjectInterfaceListener->MapShowsPings();
    return g_pTopdownMap && g_bTopdownMapShown;
}

void AddMapPing(int nKind, float fSize, const Vec3* pPos, uint32_t dwColour)
{
    if (s_pObjectInterfaceListener) {
        s_pObjectInterfaceListener->AddMapPing(nKind, fSize, pPos, dwColour);
        return;
    }
    // A ping without a colour of its own: the owner's colour the caller passes is not drawn.
    if (!g_pTopdownMap || !pPos) return;
    PingInfo info;
    info.fScale = fSize;
    info.vPosition = *pPos;
    g_pTopdownMap->Add_Ping(nKind, &info);
}

// Packs the player's colour with red in the lowest byte, then green, then blue. Fractions are cut
// off: (1.0, 0.5, 0.0) gives 255, 127 and 0, that is 0x007FFF. Without a map the starting white
// remains, 0xFFFFFF.
uint32_t PlayerMapColour(int nPlayer)
{
    Vec3 c(1.0f, 1.0f, 1.0f);
    if (g_pTopdownMap) g_pTopdownMap->Get_Player_Color(&c, nPlayer);
    // The limits are tested before the conversion, because a negative float has no defined
    // unsigned value and one above 1 would spill into the next channel.
    auto byte = [](float f) { return f <= 0.0f ? 0u : (f >= 1.0f ? 255u : uint32_t(f * 255.0f)); };
    return byte(c.x) | byte(c.y) << 8 | byte(c.z) << 16;
}

bool IsInfoPanelShown()
{
    if (s_pObjectInterfaceListener) return s_pObjectInterfaceListener->IsInfoPanelShown();
    return g_pUnitInfoWindow && g_pUnitInfoWindow->IsShown();
}

void AddInfoPanelText(const char* pszLabel, const char* pszText)
{
    if (s_pObjectInterfaceListener) {
        s_pObjectInterfaceListener->AddInfoPanelText(pszLabel, pszText);
        return;
    }
    if (g_pUnitInfoWindow) g_pUnitInfoWindow->AddTextRow(pszLabel, pszText);
}

// The colours arrive as ints and become COLORREF for the window; a listener gets them unconverted.
void AddInfoPanelBar(const char* pszLabel, int nValue, int nMax, int nColour1, int nColour2)
{
    if (s_pObjectInterfaceListener) {
        s_pObjectInterfaceListener->AddInfoPanelBar(pszLabel, nValue, nMax, nColour1, nColour2);
        return;
    }
    if (g_pUnitInfoWindow) g_pUnitInfoWindow->AddRow(pszLabel, nValue, nMax, COLORREF(nColour1), COLORREF(nColour2));
}

void AddInfoPanelBarF(const char* pszLabel, float fValue, float fMax, int nColour1, int nColour2)
{
    if (s_pObjectInterfaceListener) {
        s_pObjectInterfaceListener->AddInfoPanelBarF(pszLabel, fValue, fMax, nColour1, nColour2);
        return;
    }
    if (g_pUnitInfoWindow) g_pUnitInfoWindow->AddFloatRow(pszLabel, fValue, fMax, COLORREF(nColour1), COLORREF(nColour2));
}

void RegisterProductionBuilding(CGameObject* pBuilding)
{
    if (s_pObjectInterfaceListener) {
        s_pObjectInterfaceListener->RegisterProductionBuilding(pBuilding);
        return;
    }
    AssignPendingOrders(pBuilding);
}

// Asked by the unit kinds, the landscape and the cameras.

namespace {
UnitInterfaceStandIn* s_pStandIn = nullptr;
}

void SetUnitInterfaceStandIn(UnitInterfaceStandIn* pStandIn) { s_pStandIn = pStandIn; }

void GetOwnSelection(std::vector<uint16_t>* pOut)
{
    // Cleared before either source fills it, so no ids are left over from an earlier call. pOut
    // must not be null.
    pOut->clear();
    if (s_pStandIn) {
        s_pStandIn->GetOwnSelection(pOut);
        return;
    }
    for (int i = 0; i < g_OwnSelection.GetCount(); ++i) pOut->push_back(g_OwnSelection[i]);
}

bool IsOwnSelected(uint16_t oi)
{
    if (s_pStandIn) return s_pStandIn->IsOwnSelected(oi);
    return g_OwnSelection.Contains(oi);
}

void SelectOwnObject(CGameObject* pObject)
{
    if (s_pStandIn) {
        s_pStandIn->SelectOwnObject(pObject);
        return;
    }
    if (pObject) g_OwnSelection.Add(pObject->m_oi);
}

bool IsInUnitGroup(int nGroup, uint16_t oi)
{
    if (s_pStandIn) return s_pStandIn->IsInUnitGroup(nGroup, oi);
    // The groups hang off the command panel and may be missing too, so both are tested. Contains
    // takes the id first and the group second, the reverse of this function.
    return g_pCommandPanel && g_pCommandPanel->GetUnitGroups() && g_pCommandPanel->GetUnitGroups()->Contains(oi, nGroup);
}

void AddToUnitGroup(uint16_t oi, int nGroup)
{
    if (s_pStandIn) {
        s_pStandIn->AddToUnitGroup(oi, nGroup);
        return;
    }
    if (g_pCommandPanel && g_pCommandPanel->GetUnitGroups()) g_pCommandPanel->GetUnitGroups()->AddToGroup(oi, nGroup);
}

void MarkUnitGroupButton(int nGroup)
{
    if (s_pStandIn) {
        s_pStandIn->MarkUnitGroupButton(nGroup);
        return;
    }
    if (g_pCommandPanel) g_pCommandPanel->MarkGroupButton(nGroup);
}

bool IsSelectionHistoryEmpty(int nHistory)
{
    if (s_pStandIn) return s_pStandIn->IsSelectionHistoryEmpty(nHistory);
    // 1 picks the sticky icon history and any other number the selection history;
    // StampNewestHistoryEntry chooses the same way.
    return (nHistory == 1 ? g_StickyIconHistory : g_SelectionHistory).GetSize() == 0;
}

void StampNewestHistoryEntry(int nHistory, uint32_t dwSeconds)
{
    if (s_pStandIn) {
        s_pStandIn->StampNewestHistoryEntry(nHistory, dwSeconds);
        return;
    }
    (nHistory == 1 ? g_StickyIconHistory : g_SelectionHistory).StampNewest(float(dwSeconds));
}

int RadioMessageCount()
{
    if (s_pStandIn) return s_pStandIn->RadioMessageCount();
    return g_pRadioMsgWindow ? g_pRadioMsgWindow->GetCount() : 0;
}

uint16_t RadioMessageObject(int nPosition)
{
    if (s_pStandIn) return s_pStandIn->RadioMessageObject(nPosition);
    // With three messages the positions 0 to 2 are accepted; anything else gives 0xFFFF.
    if (!g_pRadioMsgWindow || nPosition < 0 || nPosition >= g_pRadioMsgWindow->GetCount()) return 0xFFFF;
    return uint16_t(g_pRadioMsgWindow->GetEntries()[size_t(nPosition)].nObject);
}

void DrawTrackedUnitMarker(int nObject)
{
    // The range is checked before the number is cut to 16 bits. Without that, 70000 would turn
    // into 4464 and could mark an unrelated object.
    CGameObject* pObject = nObject >= 0 && nObject < 0xFFFF ? GetGameObject(uint16_t(nObject)) : nullptr;
    if (!pObject) return;
    const MarkerRecord record = MarkerRecordOf(pObject);
    ::DrawSelectionMarkers(g_lpD3DDevice3, &record, 1, 1.0f);
}

// Unlike AddMapPing, this ping carries the player's map colour and goes in through Add_Timed_Ping.
// A listener can hold it back through MapShowsPings, but is not handed the ping itself.
void MarkBlastOnTopDownMap(int nKind, float fRadius, const Vec3* pCentre, int nPlayer)
{
    if (!pCentre || !MapShowsPings() || !g_pTopdownMap) return;
    PingInfo info;
    info.fScale = fRadius;
    info.vPosition = *pCentre;
    Vec3 colour;
    g_pTopdownMap->Get_Player_Color(&colour, nPlayer);
    g_pTopdownMap->Add_Timed_Ping(nKind, &info, &colour);
}

// The parts of the interface that later work builds.

InterfaceWindow* CreateProductionPanel(int nId) { return MakeUnitPanel(nId); }
InterfaceWindow* CreateMapWindow(const char* pszLevelName) { return new CMapWindow(pszLevelName); }
// Construction already applies the saved options, so the map, command, unit info, radio and
// resource windows should be created before this call.
InterfaceWindow* CreateInGameOptionsWindow() { return new CInGameOptionsWindow(); }
bool AreUnitIconsEnabled() { return g_IconDisplay.m_bIconsEnabled != 0; }

// Object ids kept in selections, sticky icons and highlights would otherwise point at whatever has
// the same id in the next match, and markers still queued would be drawn in its first frame.
void ResetInterfaceGlobals()
{
    g_OwnSelection.Clear();
    g_OtherSelection.Clear();
    g_StickyIcons.clear();
    ResetResourceWindowValues();
    // The icons of the last match's kinds; this match's defines of their size and spacing.
    g_IconDisplay.ReleaseTextures();
    g_IconDisplay.ReadDefines();
    g_IconDisplay.m_Icons.clear();
    g_HighlightSet.clear();
    g_oiIconUnderCursor = 0xFFFF;
    FreeUnitIconCaches();
    g_MarkerRecords.clear();
    // Until the new match's start camera stands, a unit's focus does not follow it with the
    // terrain camera of the match before.
    g_bTerrainCamera = 0;
}

bool IsStickyIconsOptionOn() { return g_bStickyIcons != 0; }
uint16_t IconObjectAtPoint(int x, int y)
{
    // With the icons switched off the point hits nothing, whatever the display still holds.
    return g_IconDisplay.m_bIconsEnabled ? g_IconDisplay.HitTest(float(x), float(y)) : 0xFFFF;
}
bool IconsTakeMouseMove(int x, int y) { return g_IconDisplay.OnMouseMove(x, y); }

// Asked by the camera control and the view rectangles.

namespace {
TopDownMapStandIn* s_pTopDownMap = nullptr;
}

void SetTopDownMapStandIn(TopDownMapStandIn* pStandIn) { s_pTopDownMap = pStandIn; }
// A test's stand-in answers first; else the top-down map, while there is one.
bool TopDownMapExists() { return s_pTopDownMap ? s_pTopDownMap->Exists() : g_pTopdownMap != nullptr; }
// Asks whether the map has its own view rectangle, which is a different flag from the visibility
// that TopDownMapSecondViewVisible reads.
bool TopDownMapInSecondView()
{
    if (s_pTopDownMap) return s_pTopDownMap->InSecondView();
    return g_pTopdownMap && g_pTopdownMap->m_bOwnViewRect;
}
bool TopDownMapSecondViewVisible()
{
    if (s_pTopDownMap) return s_pTopDownMap->SecondViewVisible();
    return g_pTopdownMap && g_pTopdownMap->m_bHasView;
}
// Changes the visibility flag alone; the map's Show is not called here.
void SetTopDownMapSecondViewVisible(bool bVisible)
{
    if (s_pTopDownMap)
        s_pTopDownMap->SetSecondViewVisible(bVisible);
    else if (g_pTopdownMap)
        g_pTopdownMap->m_bHasView = bVisible;
}
uint16_t TopDownMapPickObject(int x, int y)
{
    if (s_pTopDownMap) return s_pTopDownMap->PickObject(x, y);
    return g_pTopdownMap ? g_pTopdownMap->Pick_Object(x, y) : 0xFFFF;
}
// With neither a registered object nor a map, *pOut keeps the caller's value, so it should be set
// beforehand. The map's own function takes the output first.
void TopDownMapScreenToWorld(int x, int y, Vec3* pOut)
{
    if (s_pTopDownMap)
        s_pTopDownMap->ScreenToWorld(x, y, pOut);
    else if (g_pTopdownMap)
        g_pTopdownMap->Screen_To_World(pOut, x, y);
}
// Both outputs are set to 0 first, so they are defined even without a map. The scroll position is
// the map's centre, x and then y.
void TopDownMapGetScroll(float* pX, float* pY)
{
    *pX = *pY = 0.0f;
    if (s_pTopDownMap) {
        s_pTopDownMap->GetScroll(pX, pY);
    } else if (g_pTopdownMap) {
        float c[2];
        g_pTopdownMap->Get_Centre(c);
        *pX = c[0];
        *pY = c[1];
    }
}
void TopDownMapSetScroll(float x, float y)
{
    const float pt[2] = {x, y};
    if (s_pTopDownMap)
        s_pTopDownMap->SetScroll(x, y);
    else if (g_pTopdownMap)
        g_pTopdownMap->Look_At(pt);
}
float TopDownMapGetZoom()
{
    if (s_pTopDownMap) return s_pTopDownMap->GetZoom();
    return g_pTopdownMap ? g_pTopdownMap->m_fZoom : 1.0f;
}
void TopDownMapSetZoom(float fZoom)
{
    // The registered object gets a zoom held between 0.1 and 1.0, so 3.0 arrives as 1.0 and 0.02
    // as 0.1. The real map gets the number as passed.
    if (s_pTopDownMap)
        s_pTopDownMap->SetZoom(fZoom < 0.1f ? 0.1f : (fZoom > 1.0f ? 1.0f : fZoom));
    else if (g_pTopdownMap)
        g_pTopdownMap->Set_Zoom(fZoom);
}
