// The presentation's own random numbers (0 to 32767): clouds, sparkles, menu pointers.
// Never used by the simulation, which has its own generator; kept apart from the C
// library's rand so that nothing else can disturb or be disturbed by it.
#pragma once

#include <cstdint>

void SeedPresentationRandom(uint32_t dwSeed);
int PresentationRandom();
