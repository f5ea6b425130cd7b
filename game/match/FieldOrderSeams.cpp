/*
 * Defines the shared hook set and restores it to its default-constructed state.
 */
#include "match/FieldOrderSeams.h"

FieldOrderHooks g_FieldOrderHooks;

void ResetFieldOrderSeams() { g_FieldOrderHooks = FieldOrderHooks(); }
