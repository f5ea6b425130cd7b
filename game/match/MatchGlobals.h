// The globals of the running match that the slices, the commands and the objects share,
// and the reset of the whole match state between matches.
#pragma once

#include <cstdint>

// Game time in ms; every time stamp of the simulation uses it.
extern uint32_t g_dwGameTime;
// Slices run so far; the slice being prepared has this number.
extern int32_t g_nAISlice;
// Game time at which the current slice began.
extern uint32_t g_dwSliceGameStart;
// Real time (the match clock) at which the current slice began.
extern uint32_t g_dwSliceRealStart;
// Length of a slice in game ms (300 at match start).
extern int32_t g_nSliceLength;
// 0, 1, 2 stepped every slice: selects the objects that get their full update.
extern int32_t g_nSlicePhase;
// Network games take object checksums every this many slices (6; not reset; the developer
// console keeps it).
extern int32_t g_nNetCheckInterval;
// How often the host reviews the slice length, in slices.
extern int32_t g_nSliceReviewInterval;
// Every object is shown (replay playback, the developer console).
extern int32_t g_bShowEnemy;
// This machine's player.
extern uint16_t g_nLocalPlayer;
// A network game runs; without one commands are delivered locally.
extern int32_t g_bNetworkGame;
// The match is ending (set by the end of match; the slices stop refreshing panels).
extern int32_t g_bMatchEnding;
// Replay state: the shell's g_bRecordReplay (recording, on by default) and g_bPlayingReplay
// (playback) are used (shell/Shell.h).

// Puts the state of every part of the match back to its start values, in a fixed order;
// called before each match is built. Two matches run one after the other in one process
// compute the same as each in a fresh process.
void ResetAllGlobals();
