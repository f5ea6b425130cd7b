#include "OrderGroups.h"

OrderGroup InitialUnitsOrderGroup() { return {}; }
