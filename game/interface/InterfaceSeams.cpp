#include "InterfaceSeams.h"

// Asked by the shell, the front end and the toolkit.
void DrawFrameMarkersAndIcons() {}
uint16_t HoveredIconObject(int) { return 0xFFFF; }
void ObjectsInIconRect(const RECT*, std::vector<uint16_t>*) {}
bool TopDownMapShown() { return false; }
void UnitsOnTopDownMap(const RECT*, std::vector<uint16_t>*) {}
void DrawSelectionMarkers(IDirect3DDevice3*, uint16_t, int, float) {}

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
