/*
 * Holds the single shared hook table; resetting assigns a default-built one, so every pointer
 * returns to null.
 */
#include "PlayerSeams.h"

PlayerSeams g_PlayerSeams;

void ResetPlayerSeams() { g_PlayerSeams = PlayerSeams(); }
