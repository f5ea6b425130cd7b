/*
 * Holds the shared hook table; a reset assigns a fresh all-null one.
 */
#include "economy/EconomySeams.h"

EconomyHooks g_EconomyHooks;

void ResetEconomySeams()
{
    g_EconomyHooks = EconomyHooks{};
}
