/*
 * Holds the single hook table the moving units call through, and empties it by assigning a
 * default-constructed one.
 */
#include "objects/MoverSeams.h"

MoverHooks g_MoverHooks;

void ResetMoverHooks() { g_MoverHooks = MoverHooks(); }
