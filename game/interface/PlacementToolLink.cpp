// The building panel's link to the placement tool while the tool is not part of the game:
// no tool opens, so a building purchase is remembered and never placed. The tool's own
// source defines these two and this file goes.
#include "interface/BuildingPurchase.h"

void OpenPlacementTool(uint16_t, C3DModel*, bool) {}
bool IsPlacementToolOpen() { return false; }
