// The hooks the factory and the object information call: all empty until their owners
// install them.
#include "objects/FactorySeams.h"

FactoryHooks g_FactoryHooks;
ObjectInfoHooks g_ObjectInfoHooks;

void ResetFactorySeams()
{
    g_FactoryHooks = FactoryHooks();
    g_ObjectInfoHooks = ObjectInfoHooks();
}
