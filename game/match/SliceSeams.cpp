/*
 * Holds the shared hook table; resetting it nulls every hook.
 */
#include "SliceSeams.h"

SliceHooks g_SliceHooks;

void ResetSliceHooks() { g_SliceHooks = SliceHooks{}; }
