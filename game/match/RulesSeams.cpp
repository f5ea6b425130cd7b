/*
 * Holds the rules' hook table and plugs the rules into the slice and player seams.
 */
#include "RulesSeams.h"

#include "Eliminations.h"
#include "GameRules.h"
#include "Offers.h"
#include "PlayerDivision.h"
#include "PlayerSeams.h"
#include "SliceSeams.h"

RulesHooks g_RulesHooks;

// Leaves what InstallRulesHooks set in g_SliceHooks and g_PlayerSeams in place.
void ResetRulesHooks() { g_RulesHooks = RulesHooks(); }

void InstallRulesHooks()
{
    g_SliceHooks.pfnRulesUpdate = [] { g_GameRules.Update(); };
    g_SliceHooks.pfnIsGameDecided = [] { return g_GameRules.IsGameDecided(); };
    g_SliceHooks.pfnOfferUpkeep = OfferUpkeep;
    g_PlayerSeams.pfnGetPlayerDivision = GetPlayerDivision;
}
