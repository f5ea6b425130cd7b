// What the match asks of the in-game interface and the top-down map before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.
#include <vector>

struct IDirect3DDevice3;
struct RECT;

// The frame's queued selection markers (those the scene's render callback queued) and the unit
// icons over the 3D view; until the interface is built there are none.
void DrawFrameMarkersAndIcons();

// The unit icons and the top-down map as the selection overlay asks them: the object whose
// icon is hovered (nWhich 0 the first display, 1 the second; 0xFFFF none), the objects whose
// icons overlap the box, whether the map is shown and the units on it inside the box, and the
// selection markers drawn on a unit (nFlag 1 the outer pass, 0 the inner). Until the
// interface is built there are no icons, no map and no markers.
uint16_t HoveredIconObject(int nWhich);
void ObjectsInIconRect(const RECT* pRect, std::vector<uint16_t>* pOut);
bool TopDownMapShown();
void UnitsOnTopDownMap(const RECT* pRect, std::vector<uint16_t>* pOut);
void DrawSelectionMarkers(IDirect3DDevice3* pDevice, uint16_t oi, int nFlag, float fValue);

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
