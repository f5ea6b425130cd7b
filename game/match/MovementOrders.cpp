#include "OrderGroups.h"

OrderGroup MovementOrderGroup() { return {}; }
