// The game clock: game time follows the real time inside a slice, paced frame by frame,
// and at most one slice's worth of game time passes per slice.
#pragma once

#include <cstdint>

struct CGameMessage;

// Expected length of one frame inside a slice (0: every frame aims at the slice end).
extern int32_t g_nFrameStep;
extern int32_t g_nFramesInSlice;
extern int32_t g_dwFrameTarget;
extern float g_fGameSpeed;

// Moves g_dwGameTime on; returns the game ms elapsed in the current slice, at most the slice length.
int UpdateGameTime();
// After every slice: adapts the frame step to the frames the slice took.
void UpdateSliceTiming();
// CMD_SLICE_TIMING (50): +12 float game speed; refused when not above 0 (or NaN).
void OnCommandSliceTiming(const CGameMessage* pMessage);
// CMD_SET_SLICE_LENGTH (45): +12 slice length in ms, +16 review interval in slices.
void OnCommandSetSliceLength(const CGameMessage* pMessage);
// Clock, pacing, speed and the slice-length history back to their match-start values (the
// frame-step history, which only paces frames, keeps its values).
void ResetGameClock();
// The frame-step history back to its program-start values (tests).
void ResetGameClockHistories();
