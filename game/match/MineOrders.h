// The mine layers' commands: arm the next placing move (79) and queue mine points (80).
#pragma once

struct CGameMessage;

void OnCommandMineLayerStart(const CGameMessage* pMessage);   // 79
void OnCommandMineLayerPlace(const CGameMessage* pMessage);   // 80
