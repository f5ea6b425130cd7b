#include "match/UnitOrderSeams.h"

UnitOrderHooks g_UnitOrderHooks;

void ResetUnitOrderSeams() { g_UnitOrderHooks = UnitOrderHooks(); }
