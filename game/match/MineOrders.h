// The mine layers' commands: arm the next placing move (79) and queue mine points (80).
#pragma once

#include "match/OrderGroups.h"

struct CGameMessage;

void OnCommandMineLayerStart(const CGameMessage* pMessage);   // 79
void OnCommandMineLayerPlace(const CGameMessage* pMessage);   // 80

// Commands 79 and 80.
OrderGroup MineOrderGroup();
