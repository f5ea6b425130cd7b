#pragma once
// The mouse engine: a thread of its own reads the mouse device's buffered records,
// keeps the pointer in client pixels, posts the mouse messages to the main window and
// draws the current cursor picture straight onto the primary surface over a save-under.
// One re-entrant lock guards the drawing and is held by the frame presentation from
// BeginPresent to EndPresent.

#include "surface.h"

#include "win/dinput.h"
#include "win/windows.h"

#include <atomic>
#include <cstdint>

class CGameCursor;

class CMouseEngine {
public:
    CMouseEngine();
    ~CMouseEngine();
    CMouseEngine(const CMouseEngine&) = delete;
    CMouseEngine& operator=(const CMouseEngine&) = delete;

    // Creates the device, events, surfaces, lock and thread; false on failure.
    bool StartMouseEngine();
    // Stops the thread and releases everything.
    void StopMouseEngine();
    void Acquire();
    void Unacquire();

    void DrawCursor();
    void RestoreBackground();
    // Changes the picture (null for none); returns the previous one.
    CGameCursor* SetCursorImage(CGameCursor* pCursor);
    void SetPosition(int x, int y);
    void Redraw();
    // Bracket the frame presentation.
    void BeginPresent();
    void EndPresent();

    // One pass of the thread over the device's records.
    void ProcessInput();
    void MoveBy(int dx, int dy);
    // Brings the current picture's animation up to date (under the lock).
    void AnimateCursor();
    // The engine's own lock (re-entrant); also used by the cursor set while it loads.
    void Lock();
    void Unlock();

    // The display facts the thread reads, copied by the main thread at start and at
    // each acquire (the shell keeps plain words).
    void RefreshDisplayFacts();

    LPDIRECTINPUTDEVICE m_pDevice = nullptr;
    HANDLE m_hThread = nullptr;
    std::atomic<int32_t> m_bAcquired{0};
    std::atomic<int32_t> m_bDrawn{0};
    std::atomic<int32_t> m_nX{0};
    std::atomic<int32_t> m_nY{0};
    int32_t m_MouseParams[3] = {0, 0, 0};
    std::atomic<int32_t> m_bMoved{0};
    CGameCursor* m_pCursor = nullptr;
    RECT m_rcSource = {0, 0, 0, 0};
    RECT m_rcScreen = {0, 0, 0, 0};
    RECT m_rcSave = {0, 0, 31, 31};
    DWORD m_dwLastLeftDown = 0;
    CRestorableSurface m_SaveA;
    CRestorableSurface m_SaveB;
    CRestorableSurface m_Work;
    CRITICAL_SECTION* m_pLock = nullptr;
    HANDLE m_hStopEvent = nullptr;
    HANDLE m_hInputEvent = nullptr;
    // The display's primary surface and back buffer.
    CRestorableSurface m_Primary;
    CRestorableSurface m_Back;

    // Read by the thread; written by the main thread.
    std::atomic<int32_t> m_nClientWidth{640};
    std::atomic<int32_t> m_nClientHeight{480};
    std::atomic<int32_t> m_nOriginX{0};
    std::atomic<int32_t> m_nOriginY{0};
    std::atomic<int32_t> m_bAppActive{1};
    std::atomic<int32_t> m_bHardwareBlits{1};
    std::atomic<int32_t> m_bFlipAllowed{0};

private:
    void UpdateCursor();
    void PostMouse(UINT uMsg);
    void AttachScreens();
};

extern CMouseEngine g_MouseEngine;

bool StartMouse();
void StopMouse();
void AcquireMouse();
void UnacquireMouse();
DWORD WINAPI MouseEngineThreadProc(LPVOID pEngine);
