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
// The longest slice a match takes, in game ms.
constexpr int32_t kMaxSliceLength = 10000;
// The review intervals the host keeps the slice length's review within, in slices.
constexpr int32_t kMinSliceReviewInterval = 10;
constexpr int32_t kMaxSliceReviewInterval = 100;

// A slice length (1..kMaxSliceLength ms) and a review interval (10..100 slices) a match takes.
bool IsAllowedSliceLength(int32_t nLength, int32_t nInterval);
// A game speed the options offer: 1.0 to 2.5 in steps of 0.1.
bool IsAllowedGameSpeed(float fSpeed);

// CMD_SLICE_TIMING (50): +12 float game speed; refused (traced) for a speed the options do not
// offer or when the slice length would pass kMaxSliceLength.
void OnCommandSliceTiming(const CGameMessage* pMessage);
// CMD_SET_SLICE_LENGTH (45): +12 slice length in ms, +16 review interval in slices; refused
// (traced) outside the bounds of IsAllowedSliceLength.
void OnCommandSetSliceLength(const CGameMessage* pMessage);
// Clock, pacing, speed and the slice-length history back to their match-start values (the
// frame-step history, which only paces frames, keeps its values).
void ResetGameClock();
// The frame-step history back to its program-start values (tests).
void ResetGameClockHistories();
