/*
 * Holds the one shared set of load hooks, all empty at start.
 */
#include "LevelSeams.h"

LevelSeams g_LevelSeams;

void ResetLevelSeams() { g_LevelSeams = LevelSeams(); }
