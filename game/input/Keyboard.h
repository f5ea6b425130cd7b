// The keyboard in a match: the buffered key events of each frame with the states of Ctrl,
// Shift, Alt and Space, and the keyboard thread that samples the whole keyboard every 40 ms
// into the state arrays that IsKeyDown reads from any thread.
#pragma once

#include "input/KeyMap.h"

#include "win/dinput.h"

#include <atomic>
#include <cstdint>

// Modifier states as the key events report them; main thread only. Either key of a pair
// overwrites the common state.
extern bool g_bCtrlHeld;    // 29, 157
extern bool g_bShiftHeld;   // 42, 54
extern bool g_bAltHeld;     // 56, 184
extern bool g_bSpaceHeld;   // 57

// The keyboard thread's latest sample and the one before it (bit 0x80: the key is down).
// Written by the keyboard thread, read anywhere.
extern std::atomic<uint8_t> g_abKeyboardState[256];
extern std::atomic<uint8_t> g_abPrevKeyboardState[256];
// The thread's run flag; the thread's "inside its loop" flag is the engine's
// g_bKeyboardThreadRunning (the spline camera reads it).
extern std::atomic<uint8_t> g_bKeyboardThreadRun;

// The Enter jump, done by the main thread: time (ms) of the last jump and how many radio
// messages back it went (1 = newest).
extern uint32_t g_dwLastEnterTime;
extern int g_nEnterDepth;

// The handler of each buffered key event (installed in the engine's input dispatcher).
void OnKeyboardEvent(const DIDEVICEOBJECTDATA* pRecord);
// Once a frame on the main thread: reads and dispatches the key events, then runs the
// Enter jumps the keyboard thread noted and publishes what the thread reads of the match.
void PollKeyboard();
// Installs OnKeyboardEvent in the engine's dispatcher.
void InitKeyboardInput();

void StartKeyboardThread();
// Returns only once the thread has left its loop, so the device can be released after it.
void StopKeyboardThread();

bool IsKeyDown(uint8_t nKey);
// Either Ctrl key (DIK codes 0x1D, 0x9D) or either Shift key (42, 54) in the polled state.
bool IsCtrlKeyDown();
bool IsShiftKeyDown();
// Down in the latest sample and up in the one before (keyboard thread only).
bool KeyWentDown(uint8_t nKey);
// One poll step of the thread: outside a running match nothing; else the sample is read,
// the edge marks are added and the sample is processed.
void PollKeyboardWithEdgeScroll();
// A new sample: the spline camera gets it while the terrain camera is not in use, the
// arrays move on, and a press of the main Enter key is noted for the main thread.
void ProcessKeyboardState(const uint8_t* pSample);
// The Enter jumps noted since the last frame, one per press, with its time (main thread).
void RunPendingEnterJumps();
void EnterJump(uint32_t dwNow);

// The cycling flag of a selection history (0 the selection, 1 the sticky-icon set), set
// while Alt is held; the pointer hover pauses while history 0 cycles.
bool IsHistoryCycling(int nHistory);

// Where the keyboard thread reads the keyboard's 256-byte state: the DirectInput keyboard,
// or the source a test sets (null: the keyboard again). Read answers 1 when it filled in the
// current state.
class KeyboardStateSource {
public:
    virtual ~KeyboardStateSource() = default;
    virtual int Read(uint8_t* pState) = 0;
};
void SetKeyboardStateSource(KeyboardStateSource* pSource);

// What the main thread publishes each frame for the keyboard thread.
extern std::atomic<uint8_t> g_bKeyPollInMatch;        // a match runs
extern std::atomic<uint8_t> g_bTerrainCameraActive;   // the match's terrain camera is in use
extern std::atomic<uint8_t> g_bEditFieldFocused;      // an edit field has the keyboard focus

// Forgets the modifier states, the samples, the histories' flags and the noted presses (tests).
void ResetKeyboardState();
