// The hooks later subsystems install for the game objects.
#include "objects/ObjectSeams.h"

ObjectInterfaceHooks g_ObjectInterfaceHooks;
ObjectEffectHooks g_ObjectEffectHooks;
ObjectNavigatorHooks g_ObjectNavigatorHooks;
ObjectAIHooks g_ObjectAIHooks;
ObjectTunnelHooks g_ObjectTunnelHooks;
ObjectUnitHooks g_ObjectUnitHooks;

void ResetObjectSeams()
{
    g_ObjectInterfaceHooks = {};
    g_ObjectEffectHooks = {};
    g_ObjectNavigatorHooks = {};
    g_ObjectAIHooks = {};
    g_ObjectTunnelHooks = {};
    g_ObjectUnitHooks = {};
}
