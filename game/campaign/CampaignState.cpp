/*
 * Defines the campaign's finishing-place cue, which starts at -1 for none.
 */
#include "CampaignState.h"

int g_nPlaceCueCode = -1;
