// What clicks, keys and buttons do to the two selections, and how the own selection becomes
// an order. The functions the game objects call first are declared with the interface's
// other services (InterfaceSeams.h): SelectSingleObject, AddToSelection, DeselectObject,
// OrderSelectionToAttack, OrderSelectionToEnter, SelectNextUnit.
#pragma once

#include "interface/InterfaceSeams.h"

#include <cstdint>

class CGameObject;
struct Vec3;

// An object leaves both selections and the main camera's tracked units.
void DeselectObject(uint16_t oi);
// Selects the local player's objects the main camera sees (Shift toggles them instead).
void SelectVisibleUnits();
// The local player's current object: the first own selected, another player's the first of
// the other selection; otherwise the head of the player's chain (null when he owns nothing).
CGameObject* GetCurrentObject(int nPlayer);
// Steps through the player's objects from the current one; bEngagedOnly takes only armed
// units engaging an enemy (back at the start, the start object is taken).
void SelectNextUnit(int nPlayer, bool bEngagedOnly);
void SelectPreviousObject();
void SelectOfficialEntryDoor();

void OrderSelectionToMove(const Vec3* pPosition);
void OrderSelectionToAddWaypoint(const Vec3* pPosition);
void OrderSelectionToPlaceMines(const Vec3* pPosition);
// Sends the own selection into the target without further tests (tunnel entrances).
void OrderSelectionToEnterObject(CGameObject* pTarget);
// The selected units that can work at or restock in the building go there; false when none.
bool OrderSelectionToBuilding(CGameObject* pBuilding);
void ToggleSelectionKamikaze();
