#include "OrderGroups.h"
#include "match/PlayerOrders.h"

void OnCommandResign(const CGameMessage*) {}
void OnCommandChat(const CGameMessage*) {}
void OnCommandNop114(const CGameMessage*) {}
void OnCommandNop115(const CGameMessage*) {}
void OnCommandPlayerLeaves(const CGameMessage*) {}

OrderGroup PlayerOrderGroup() { return {}; }
