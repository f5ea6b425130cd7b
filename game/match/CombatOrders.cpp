#include "OrderGroups.h"

OrderGroup CombatOrderGroup() { return {}; }
