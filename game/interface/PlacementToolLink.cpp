// The production panels' links to the building placement tool and the unit design file
// dialog while those are not part of the game: no tool opens, so a building purchase is
// remembered and never placed, and no design file is deleted. Their own sources define these
// and this file goes.
#include "interface/BuildingPurchase.h"
#include "interface/ProductionPanel.h"

void OpenPlacementTool(uint16_t, C3DModel*, bool) {}
bool IsPlacementToolOpen() { return false; }
int DeleteUnitDesignFile(const char*) { return 0; }
