// What the match asks of the in-game interface and the top-down map before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
#include <vector>

class CGameObject;

// The local player's selection and the command panel's unit groups (0-9). Until the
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
