/*
 * Runs a linear congruential generator: equal seeds give equal sequences of draws.
 */
#include "GameRand.h"

uint32_t g_nRandSeed = 0;

int GameRand()
{
    g_nRandSeed = g_nRandSeed * 214013u + 2531011u;
    return int((g_nRandSeed >> 16) & 0x7FFF);
}

void SeedGameRand(int32_t nSeed) { g_nRandSeed = uint32_t(nSeed); }
