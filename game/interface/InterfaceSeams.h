// What the rest of the game asks of the in-game interface and the top-down map, in one place.
// The interface answers most of these calls itself (its selections, groups, panels, radio
// messages and windows); the rest stand in for parts of it that are not built yet (the
// production panels, the unit markers and icons, the top-down map and the map window, the
// in-game options, the building tools): their bodies are what the game does until then, and
// the work that builds them replaces the bodies; no caller changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.
#include <vector>

struct IDirect3DDevice3;
struct RECT;

// The frame's queued selection markers (those the scene's render callback queued) and the unit
// icons over the 3D view; until the interface is built there are none.
void DrawFrameMarkersAndIcons();

// The unit icons and the top-down map as the selection overlay asks them: the object under the
// cursor (nWhich 0 by its icon, 1 in the 3D view; 0xFFFF none), the objects whose
// icons overlap the box, whether the map is shown and the units on it inside the box, and the
// selection markers drawn on a unit (nFlag 1 the outer pass, 0 the inner). Until the
// interface is built there are no icons, no map and no markers.
uint16_t HoveredIconObject(int nWhich);
void ObjectsInIconRect(const RECT* pRect, std::vector<uint16_t>* pOut);
bool TopDownMapShown();
void UnitsOnTopDownMap(const RECT* pRect, std::vector<uint16_t>* pOut);
void DrawSelectionMarkers(IDirect3DDevice3* pDevice, uint16_t oi, int nFlag, float fValue);
// The objects the selection preview marks this frame: the next frame's icons show them
// highlighted.
void HighlightObjects(const std::vector<uint16_t>& ids);

// Asked by the match session and its slices.

// The match camera and view take their match settings once the local player's initial units
// stand (nothing until there is an in-game view).
void SetupMatchCamera();

// The centred countdown box of a network start: shown as the level is loaded, hidden at the
// first slice (nothing until there is an in-game view).
void ShowCountdownBox(bool bShow);

// The end screen's save-replay window of an ended recording (nothing until there is one).
void OpenSaveReplayWindow();

// The final ranking marks the end-of-match button of the in-game button bar (control 6018).
void MarkEndOfMatchButton();

// The match screen's end sequence: the spoken result of the two end values (the scenario and
// its variant), naming the winner's country when he is not the local player's ally.
void StartEndSequence(int nValue1, int nValue2, int nWinner);

// The rules' selection or design countdown box over the main 3D view, in the local player's
// colour, and its hiding (nothing until there is a main view).
void ShowRulesCountdownBox(const char* pszText, uint32_t dwColour);
void HideRulesCountdownBox();

// The unit information window: its rows deleted and the window laid out again; with the design
// countdown, a graph row of the seconds left of the total (nothing until there is the window).
void ClearUnitInfo();
void ShowDesignCountdown(const char* pszLabel, int nSecondsLeft, int nTotal);

// Empties the local player's selection (nothing until there is one).
void ClearOwnSelection();

// The in-game button bar: a button toggled (10020 closes the designer), a button enabled or
// disabled (nothing until there is a bar).
void ToggleBarButton(int nId);
void SetBarButtonEnabled(int nId, bool bEnable);

// The build panel shows the offer list again when it is open (nothing until there is one).
void RefreshBuildPanelIfOpen();

// The slices' parts of the interface: the replay bar during playback, the unit panels after
// an object of the local player was lost, and between slices the unit command panel, the
// resource window and the radio-message window (nothing until there is an interface).
void UpdateReplayBar();
void RefreshUnitPanels();
void RefreshFramePanels();

// Selects the player's next unit and centres the camera on it (a restored match; nothing until
// there is an interface).
void SelectNextUnit(int nPlayer);

// What a test sees of the calls above that it watches, while the interface is not built: one
// stand-in at a time (null: none).
class CMatchInterfaceStandIn {
public:
    virtual ~CMatchInterfaceStandIn() = default;
    virtual void OpenSaveReplayWindow() {}
    virtual void StartEndSequence(int /*nValue1*/, int /*nValue2*/, int /*nWinner*/) {}
    virtual void ShowRulesCountdownBox(const char* /*pszText*/, uint32_t /*dwColour*/) {}
    virtual void SetBarButtonEnabled(int /*nId*/, bool /*bEnable*/) {}
    virtual void RefreshBuildPanelIfOpen() {}
    virtual void RefreshUnitPanels() {}
};
void SetMatchInterfaceStandIn(CMatchInterfaceStandIn* pStandIn);

// Asked by the game commands and the economy.

class CGameObject;

// The radio-message window of the local player: a message of the event type about two
// objects (the attack report; 10 a building is full; 17 and 18 a transporter's route refused
// or set), about an object with a value (27 a factory lacks material for the unit record of
// that index), and a plain timed entry without object (the trade notices; the window drops it
// when ten messages are shown).
void PostRadioEventPair(int nEvent, uint16_t oiFirst, uint16_t oiSecond);
void PostRadioEventValue(int nEvent, uint16_t oi, int32_t nValue);
void PushRadioText(const char* pszText);
// A line without object in the radio and chat window.
void PostChatLine(const char* pszText);

// The production panel of the local player: the building's state shown anew; the unit
// buttons after a building of the type code (and product) appeared (1) or went (0); the key
// of the item of a unit record (-1: none), one more order of the item at a factory, one order
// ended or removed, its progress (-1 clears it), and command 90's edit of the item at a
// factory (bAdd 1 gains an order, 0 loses one).
void RefreshProductionPanel(CGameObject* pBuilding);
void UpdateUnitButtonInfo(int nWhat, int32_t nTypeCode, int nProduct);
int32_t GetProductionItemKey(int nSpecIndex);
void AddProductionItemFactory(int32_t nKey, uint16_t oiFactory);
void UpdateProductionItem(int32_t nKey, uint16_t oiFactory);
void SetProductionItemProgress(int32_t nKey, int nPercent);
void EditProductionItem(int32_t nKey, uint16_t oiFactory, int bAdd);

// The command panel files a unit that a factory built in one of its owner's unit groups
// (0..9) by sending the join-group command.
void SendJoinGroupCommand(int nGroup, uint16_t oiUnit, uint16_t oiFactory);

// What a test sees of the calls above, and what it answers for the interface, while the
// interface is not built: one listener at a time (null: none).
class OrderInterfaceListener {
public:
    virtual ~OrderInterfaceListener() = default;
    virtual void PostRadioEventPair(int /*nEvent*/, uint16_t /*oiFirst*/, uint16_t /*oiSecond*/) {}
    virtual void PostRadioEventValue(int /*nEvent*/, uint16_t /*oi*/, int32_t /*nValue*/) {}
    virtual void PushRadioText(const char* /*pszText*/) {}
    virtual void PostChatLine(const char* /*pszText*/) {}
    virtual void UpdateUnitButtonInfo(int /*nWhat*/, int32_t /*nTypeCode*/, int /*nProduct*/) {}
    virtual int32_t GetProductionItemKey(int /*nSpecIndex*/) { return -1; }
    virtual void AddProductionItemFactory(int32_t /*nKey*/, uint16_t /*oiFactory*/) {}
    virtual void UpdateProductionItem(int32_t /*nKey*/, uint16_t /*oiFactory*/) {}
    virtual void SetProductionItemProgress(int32_t /*nKey*/, int /*nPercent*/) {}
    virtual void EditProductionItem(int32_t /*nKey*/, uint16_t /*oiFactory*/, int /*bAdd*/) {}
    virtual void SendJoinGroupCommand(int /*nGroup*/, uint16_t /*oiUnit*/, uint16_t /*oiFactory*/) {}
};
void SetOrderInterfaceListener(OrderInterfaceListener* pListener);
OrderInterfaceListener* GetOrderInterfaceListener();

// Asked by the game objects and movement.

class CGameObject;
struct UnitSpec;
struct Vec3;

// The radio-message window of the local player: message nEvent about an object (3 and 8 a unit
// or a building attacked, 4 a unit lost, 5 an enemy sighted, 9 a building without full power,
// 23 badly damaged, 28, 29, 33 and 34 a unit's kill counts ...; 0xFFFF: about none).
void PostRadioEvent(int nEvent, uint16_t oi);
// The command panel drops the object from its unit groups; the groups changed (the frame's
// group update runs at once).
void RemoveFromUnitGroups(CGameObject* pObject);
void UnitGroupsChanged();
// The object leaves both selections.
void DeselectObject(CGameObject* pObject);
// The build panel: the unit button count of a unit record goes up or down by one, and a
// deleted object of the local player updates its kind's count.
void ChangeUnitButtonCount(const UnitSpec* pSpec, bool bUp);
void UpdateBuildCount(CGameObject* pObject);
// The top-down map: whether it exists and shows pings, a ping on it, and a player's colour
// on it.
bool MapShowsPings();
void AddMapPing(int nKind, float fSize, const Vec3* pPos, uint32_t dwColour);
uint32_t PlayerMapColour(int nPlayer);
// The unit information panel: whether it is shown (rows can be appended), and a text row, a
// bar of whole numbers and a bar of fractions appended to it.
bool IsInfoPanelShown();
void AddInfoPanelText(const char* pszLabel, const char* pszText);
void AddInfoPanelBar(const char* pszLabel, int nValue, int nMax, int nColour1, int nColour2);
void AddInfoPanelBarF(const char* pszLabel, float fValue, float fMax, int nColour1, int nColour2);
// The selections: the object becomes the own selection alone (with the feedback sound when
// asked), and the object joins the selection of its side.
void SelectSingleObject(CGameObject* pObject, bool bFeedback);
void AddToSelection(CGameObject* pObject);
// The own selection is ordered to attack the target, or into it (false: none of the selected
// units may enter it).
void OrderSelectionToAttack(CGameObject* pTarget);
bool OrderSelectionToEnter(CGameObject* pTarget);
// The local build panel learns of a new factory or airfield of the local player or its
// control partner (nothing until there is a build panel).
void RegisterProductionBuilding(CGameObject* pBuilding);

// What a test sees of the calls above, and what it answers for the interface, while the
// interface is not built: one listener at a time (null: none).
class ObjectInterfaceListener {
public:
    virtual ~ObjectInterfaceListener() = default;
    virtual void PostRadioEvent(int /*nEvent*/, uint16_t /*oi*/) {}
    virtual bool MapShowsPings() { return false; }
    virtual void AddMapPing(int /*nKind*/, float /*fSize*/, const Vec3* /*pPos*/, uint32_t /*dwColour*/) {}
    virtual bool IsInfoPanelShown() { return false; }
    virtual void AddInfoPanelText(const char* /*pszLabel*/, const char* /*pszText*/) {}
    virtual void AddInfoPanelBar(const char* /*pszLabel*/, int /*nValue*/, int /*nMax*/, int /*nColour1*/,
                                 int /*nColour2*/) {}
    virtual void AddInfoPanelBarF(const char* /*pszLabel*/, float /*fValue*/, float /*fMax*/, int /*nColour1*/,
                                  int /*nColour2*/) {}
    virtual void SelectSingleObject(CGameObject* /*pObject*/, bool /*bFeedback*/) {}
    virtual void AddToSelection(CGameObject* /*pObject*/) {}
    virtual void OrderSelectionToAttack(CGameObject* /*pTarget*/) {}
    virtual bool OrderSelectionToEnter(CGameObject* /*pTarget*/) { return false; }
    virtual void RegisterProductionBuilding(CGameObject* /*pBuilding*/) {}
};
void SetObjectInterfaceListener(ObjectInterfaceListener* pListener);
ObjectInterfaceListener* GetObjectInterfaceListener();

// Asked by the unit kinds, the landscape and the cameras.
#include <vector>

class CGameObject;

// The local player's selection (its ids in selection order) and the command panel's unit
// groups (0-9). Until the
// interface is built nothing is selected, no unit is in a group, and nothing joins a group
// or marks its button.
void GetOwnSelection(std::vector<uint16_t>* pOut);
bool IsOwnSelected(uint16_t oi);
// Selects the object: its render callback on and its id appended to the local selection.
void SelectOwnObject(CGameObject* pObject);
bool IsInUnitGroup(int nGroup, uint16_t oi);
// CUnitGroups::AddToGroup and CCommandPanel::MarkGroupButton.
void AddToUnitGroup(uint16_t oi, int nGroup);
void MarkUnitGroupButton(int nGroup);

// The selection histories (0 the selection, 1 the sticky-icon set): empty until they are
// built, and stamping the newest entry (seconds) does nothing.
bool IsSelectionHistoryEmpty(int nHistory);
void StampNewestHistoryEntry(int nHistory, uint32_t dwSeconds);
// The radio-message window: its message count (none until it is built) and the object index
// of message n, oldest first (0xFFFF: none).
int RadioMessageCount();
uint16_t RadioMessageObject(int nPosition);
// The highlight marker of a unit the main camera follows (style 1, alpha 1.0, from the
// object's own world matrix); nothing is drawn until the markers are built.
void DrawTrackedUnitMarker(int nObject);

// A test stands in for the selection, the unit groups, the histories and the radio window
// through one object at a time (null: none); the functions above ask it first.
class UnitInterfaceStandIn {
public:
    virtual ~UnitInterfaceStandIn() = default;
    virtual void GetOwnSelection(std::vector<uint16_t>* /*pOut*/) {}
    virtual bool IsOwnSelected(uint16_t /*oi*/) { return false; }
    virtual void SelectOwnObject(CGameObject* /*pObject*/) {}
    virtual bool IsInUnitGroup(int /*nGroup*/, uint16_t /*oi*/) { return false; }
    virtual void AddToUnitGroup(uint16_t /*oi*/, int /*nGroup*/) {}
    virtual void MarkUnitGroupButton(int /*nGroup*/) {}
    virtual bool IsSelectionHistoryEmpty(int /*nHistory*/) { return true; }
    virtual void StampNewestHistoryEntry(int /*nHistory*/, uint32_t /*dwSeconds*/) {}
    virtual int RadioMessageCount() { return 0; }
    virtual uint16_t RadioMessageObject(int /*nPosition*/) { return 0xFFFF; }
};
void SetUnitInterfaceStandIn(UnitInterfaceStandIn* pStandIn);

// The top-down map marks a blast of the attacker's player: a timed ping of the marker kind,
// sized by the radius, in the player's colour (nothing until the map is built).
struct Vec3;
void MarkBlastOnTopDownMap(int nKind, float fRadius, const Vec3* pCentre, int nPlayer);

// The windows of the match screen that later parts of the interface build: the five
// production panels (ids 7601..7605), the map window given the level's name (id 8300, with the
// minimap) and the in-game options (id 8401). Each is null until it is built; its tab stays
// disabled meanwhile.
class InterfaceWindow;
InterfaceWindow* CreateProductionPanel(int nId);
InterfaceWindow* CreateMapWindow(const char* pszLevelName);
InterfaceWindow* CreateInGameOptionsWindow();
// Whether the unit icons over the 3D view are on (there are none until they are built).
bool AreUnitIconsEnabled();
// A test tool (KOLVANE_OVERLAYS=0): a match shown without the unit icons and the selection
// markers, to see that they change nothing in the world. Shown unless switched off.
void SetMatchOverlaysShown(bool bShown);
bool MatchOverlaysShown();
// The building rotation tool (interface/BuildingTools.h): the object it is open for (0xFFFF:
// closed, or a building not yet bought), opening it for a building, and cancelling it.
uint16_t GetRotationToolObject();
void OpenRotationTool(uint16_t oi);
void CloseRotationTool();
// The slices' reset of the interface's state at the start of every match: both selections
// emptied, the resource window's remembered values.
void ResetInterfaceGlobals();

// The in-game option "StickyIcons" (section "InGameOptions"): every replaced selection is
// filed in the selection history. Off until the in-game options are built.
bool IsStickyIconsOptionOn();

// The unit icons as the match's pointer asks them: the object whose icon lies under a point
// (0xFFFF none), and whether the icons took a pointer move (and chose the cursor). Until they
// are built there are none.
uint16_t IconObjectAtPoint(int x, int y);
bool IconsTakeMouseMove(int x, int y);

// Asked by the camera control and the view rectangles.

// The top-down map as the views and the camera ask it: whether it exists; whether it is shown
// in the second view and whether that view is visible over the main one (and setting the
// latter); the object under a screen point of its view (0xFFFF none) and the ground point
// there; its scroll position and zoom (the zoom held to 0.1..1.0). Until the map is built
// there is none: every gesture lands on the 3D view.
bool TopDownMapExists();
bool TopDownMapInSecondView();
bool TopDownMapSecondViewVisible();
void SetTopDownMapSecondViewVisible(bool bVisible);
uint16_t TopDownMapPickObject(int x, int y);
void TopDownMapScreenToWorld(int x, int y, Vec3* pOut);
void TopDownMapGetScroll(float* pX, float* pY);
void TopDownMapSetScroll(float x, float y);
float TopDownMapGetZoom();
void TopDownMapSetZoom(float fZoom);

// The match's start camera docks the top-down map: when the map is not shown yet it is made
// and shown, then its second view is placed on the minimap's rectangle. Only a match screen
// with the map window has a minimap to dock on: without one (a demonstration's bare 3D view)
// nothing is made.
void DockTopDownMapAtStart();

// A test stands in for the top-down map through one object at a time (null: none); the
// functions above ask it first.
class TopDownMapStandIn {
public:
    virtual ~TopDownMapStandIn() = default;
    virtual bool Exists() { return true; }
    virtual bool InSecondView() { return true; }
    virtual bool SecondViewVisible() { return true; }
    virtual void SetSecondViewVisible(bool /*bVisible*/) {}
    virtual uint16_t PickObject(int /*x*/, int /*y*/) { return 0xFFFF; }
    virtual void ScreenToWorld(int /*x*/, int /*y*/, Vec3* /*pOut*/) {}
    virtual void GetScroll(float* pX, float* pY) { *pX = *pY = 0.0f; }
    virtual void SetScroll(float /*x*/, float /*y*/) {}
    virtual float GetZoom() { return 1.0f; }
    virtual void SetZoom(float /*fZoom*/) {}
};
void SetTopDownMapStandIn(TopDownMapStandIn* pStandIn);
