// What the campaign keeps between the steps of one match.
#pragma once

// The local player's finishing-place cue of the match just ended: 91 plus the place (92 or 91
// for the first, 100 or 91 plus the place for the last); -1 for none, as every match begins.
extern int g_nPlaceCueCode;
