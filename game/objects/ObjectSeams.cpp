// The hooks later subsystems install for the game objects.
#include "objects/ObjectSeams.h"

ObjectUnitHooks g_ObjectUnitHooks;

void ResetObjectSeams()
{
    g_ObjectUnitHooks = {};
}
