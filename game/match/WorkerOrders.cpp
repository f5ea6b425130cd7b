#include "OrderGroups.h"

OrderGroup WorkerOrderGroup() { return {}; }
