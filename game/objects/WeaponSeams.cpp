/*
 * Keeps the one shared hook table and empties it on reset.
 */
#include "objects/WeaponSeams.h"

WeaponHooks g_WeaponHooks;

void ResetWeaponSeams()
{
    g_WeaponHooks = WeaponHooks{};
}
