// The match's random generator. Every decision that must come out the same on every
// machine of a match and in its replays draws from it, and from nothing else.
#pragma once

#include <cstdint>

// The generator's whole state.
extern uint32_t g_nRandSeed;

// seed = seed x 214013 + 2531011 (wrapping); returns (seed >> 16) & 0x7FFF, 0..32767.
int GameRand();
void SeedGameRand(int32_t nSeed);
