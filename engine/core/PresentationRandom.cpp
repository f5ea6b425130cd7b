// The presentation's random numbers: a linear congruential generator of 15-bit results.
#include "PresentationRandom.h"

namespace {
uint32_t g_dwPresentationSeed = 1;
}

void SeedPresentationRandom(uint32_t dwSeed) { g_dwPresentationSeed = dwSeed; }

int PresentationRandom()
{
    g_dwPresentationSeed = g_dwPresentationSeed * 1103515245u + 12345u;
    return int((g_dwPresentationSeed >> 16) & 0x7FFF);
}
