#include "OrderGroups.h"
#include "match/CombatOrders.h"

void OnCommandAttack(const CGameMessage*) {}
void OnCommandGotoOrUnload(const CGameMessage*) {}
void OnCommandSetAttackMode(const CGameMessage*) {}
void OnCommandSetAttackModeEx(const CGameMessage*) {}
void OnCommandKamikazeToggle(const CGameMessage*) {}
int LobbingHeight(const CArmed*) { return 0; }

OrderGroup CombatOrderGroup() { return {}; }
