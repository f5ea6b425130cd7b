#include "OrderGroups.h"

OrderGroup ProductionOrderGroup() { return {}; }
