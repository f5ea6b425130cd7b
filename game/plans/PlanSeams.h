// What the game asks of the battle plans and formations before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

// Reads the formation list and loads every listed formation (nothing without the list).
void LoadFormations();
// The end of a game frees the formation list and the formations.
void FreeFormations();

// The slices' parts of the plans: every formation group of the match copies its position to
// its members; the local player's battle plan moves on (nothing without plans or formations).
void UpdateFormationGroups();
void BattlePlanSlice();

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

// The battle plans take the name of the landscape whose scene is built: their folder.
void SetPlanLandscape(const char* pszName);

// The match screen's formation editor (id 11400) and battle-plan editor (id 6015, given the
// minimap).
class InterfaceWindow;
class CDDWindow;
InterfaceWindow* CreateFormationEditorWindow();
InterfaceWindow* CreatePlanEditorWindow(CDDWindow* pMinimap);
