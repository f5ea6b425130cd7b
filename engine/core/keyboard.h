// The DirectInput system keyboard: created, acquired and released with a match's
// display; its immediate 256-key state is read by the keyboard thread and its buffered
// records, once a frame, by the input dispatcher.
#pragma once

#include "InputDispatcher.h"

#include "win/dinput.h"

#include <atomic>
#include <cstdint>

class CKeyboardDevice {
public:
    int Create();
    void Acquire();
    void Unacquire();
    void Release();
    // 1 when the buffer holds the current state, else 0 (after a lost device it
    // acquires the device again and answers 0 once).
    int GetState(uint8_t* pBuffer);

    LPDIRECTINPUTDEVICE m_pDevice = nullptr;
    // Touched from the keyboard thread and the main thread.
    std::atomic<int32_t> m_bAcquired{0};
};

extern CKeyboardDevice g_Keyboard;
extern LPDIRECTINPUTDEVICE g_pKeyboardDevice;

// Reads the keyboard's buffered records into the dispatcher's queue. When the device
// reports that its buffer overflowed, the records of that read are kept and a second
// read is appended to them.
HRESULT PollKeyboardBuffer();
// PollKeyboardBuffer, then the dispatcher hands the records out; returns the poll's result.
HRESULT PollAndDispatchInput();
