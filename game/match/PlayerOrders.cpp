#include "OrderGroups.h"

OrderGroup PlayerOrderGroup() { return {}; }
