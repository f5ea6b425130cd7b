// The hooks later subsystems install for the game objects.
#include "objects/ObjectSeams.h"

ObjectInterfaceHooks g_ObjectInterfaceHooks;
ObjectUnitHooks g_ObjectUnitHooks;

void ResetObjectSeams()
{
    g_ObjectInterfaceHooks = {};
    g_ObjectUnitHooks = {};
}
