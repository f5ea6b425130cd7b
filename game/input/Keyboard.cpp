// Key events, modifier states and the keyboard thread.
#include "input/Keyboard.h"

#include "input/CameraKeys.h"
#include "input/InputSeams.h"
#include "input/KeyConfigScreen.h"
#include "interface/InterfaceSeams.h"

#include "landscape/TerrainCamera.h"
#include "objects/GameObject.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "Camera.h"
#include "gui/DDControls.h"
#include "keyboard.h"

#include "win/windows.h"

#include <array>

bool g_bCtrlHeld = false;
bool g_bShiftHeld = false;
bool g_bAltHeld = false;
bool g_bSpaceHeld = false;
std::atomic<uint8_t> g_abKeyboardState[256];
std::atomic<uint8_t> g_abPrevKeyboardState[256];
std::atomic<uint8_t> g_bKeyboardThreadRun{1};
uint32_t g_dwLastEnterTime = 0;
int g_nEnterDepth = 0;
std::atomic<uint8_t> g_bKeyPollInMatch{0};
std::atomic<uint8_t> g_bEditFieldFocused{0};
std::atomic<uint8_t> g_bTerrainCameraActive{0};

namespace {

constexpr uint8_t kKeyEnter = 28;
constexpr uint32_t kEnterWalkMs = 2000;
constexpr DWORD kPollPeriodMs = 40;

bool g_abHistoryCycling[2] = {false, false};

// The Enter presses the keyboard thread noted and the main thread has not yet run: a ring
// with one writer (the thread) and one reader (the frame). A press that finds it full is
// dropped; at 25 samples a second and one frame to empty it, it never is.
struct EnterPresses {
    static constexpr uint32_t kSize = 16;
    std::array<std::atomic<uint32_t>, kSize> adwTimes{};
    std::atomic<uint32_t> dwHead{0};   // next to write
    std::atomic<uint32_t> dwTail{0};   // next to read

    void Push(uint32_t dwTime)
    {
        const uint32_t h = dwHead.load(std::memory_order_relaxed);
        if (h - dwTail.load(std::memory_order_acquire) >= kSize)
            return;
        adwTimes[h % kSize].store(dwTime, std::memory_order_relaxed);
        dwHead.store(h + 1, std::memory_order_release);
    }
    bool Pop(uint32_t* pdwTime)
    {
        const uint32_t t = dwTail.load(std::memory_order_relaxed);
        if (t == dwHead.load(std::memory_order_acquire))
            return false;
        *pdwTime = adwTimes[t % kSize].load(std::memory_order_relaxed);
        dwTail.store(t + 1, std::memory_order_release);
        return true;
    }
};
EnterPresses g_EnterPresses;

// What wakes the thread early from its wait when it is to stop, and the thread, which a
// program that leaves without shutting its display down still stops on its way out. The
// wait is the platform's, so that a run on the virtual clock samples the keys at the same
// moments of its time however fast the machine is.
HANDLE g_hKeyboardStop = nullptr;
HANDLE g_hKeyboardThread = nullptr;
struct KeyboardThreadHolder {
    ~KeyboardThreadHolder() { StopKeyboardThread(); }
};
KeyboardThreadHolder g_KeyboardThreadHolder;

// Alt pressed: both histories cycle; Alt released: each that cycled stops and its newest
// entry (when it has one) is stamped with the time in seconds.
void AltStep(bool bPressed)
{
    for (int h = 0; h < 2; ++h) {
        if (bPressed) {
            g_abHistoryCycling[h] = true;
        } else if (g_abHistoryCycling[h]) {
            g_abHistoryCycling[h] = false;
            if (!IsSelectionHistoryEmpty(h))
                StampNewestHistoryEntry(h, timeGetTime() / 1000);
        }
    }
}

std::atomic<KeyboardStateSource*> g_pKeyboardStateSource{nullptr};

int ReadKeyboardState(uint8_t* pState)
{
    if (KeyboardStateSource* pSource = g_pKeyboardStateSource.load())
        return pSource->Read(pState);
    return g_Keyboard.GetState(pState);
}

DWORD WINAPI KeyboardThreadProc(LPVOID)
{
    TracePrint(1, "Keyboard Thread starts...");
    g_bKeyboardThreadRunning = 1;
    while (g_bKeyboardThreadRun.load()) {
        PollKeyboardWithEdgeScroll();
        if (MsgWaitForMultipleObjects(1, &g_hKeyboardStop, FALSE, kPollPeriodMs, 0) != WAIT_TIMEOUT)
            break;
    }
    g_bKeyboardThreadRunning = 0;
    TracePrint(1, "Keyboard Thread exits...");
    return 0;
}

} // namespace

void OnKeyboardEvent(const DIDEVICEOBJECTDATA* pRecord)
{
    // Typing into an edit field is not play: no modifier changes, no commands.
    if (!pRecord || IsEditFocused())
        return;
    if (pRecord->dwOfs > 255)
        return;
    const uint8_t nKey = uint8_t(pRecord->dwOfs);
    const bool bPressed = (pRecord->dwData & 0x80) != 0;
    switch (nKey) {
    case 29:
    case 157: g_bCtrlHeld = bPressed; break;
    case 42:
    case 54: g_bShiftHeld = bPressed; break;
    case 56:
    case 184:
        g_bAltHeld = bPressed;
        AltStep(bPressed);
        break;
    case 57: g_bSpaceHeld = bPressed; break;
    default: break;
    }
    if (g_pKeyMap)
        DispatchKeyCommand(g_pKeyMap, nKey, g_bCtrlHeld, g_bShiftHeld, g_bAltHeld, bPressed, !bPressed);
}

void SetKeyboardStateSource(KeyboardStateSource* pSource) { g_pKeyboardStateSource = pSource; }

bool IsHistoryCycling(int nHistory) { return nHistory >= 0 && nHistory < 2 && g_abHistoryCycling[nHistory]; }

void InitKeyboardInput() { g_InputDispatcher.m_pfnFallback = OnKeyboardEvent; }

void PollKeyboard()
{
    PollAndDispatchInput();
    // An automatic demonstration blocks the player's input: its pointer scrolls nothing either.
    g_bKeyPollInMatch = (g_bMatchRunning && !g_bDemoMode) ? 1 : 0;
    g_bTerrainCameraActive = g_bGameCamera ? 1 : 0;
    g_bEditFieldFocused = IsEditFocused() ? 1 : 0;
    RunPendingEnterJumps();
}

void StartKeyboardThread()
{
    if (g_hKeyboardThread)
        return;
    g_hKeyboardStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!g_hKeyboardStop)
        return;
    g_bKeyboardThreadRun = 1;
    g_hKeyboardThread = CreateThread(nullptr, 0, KeyboardThreadProc, nullptr, 0, nullptr);
    if (!g_hKeyboardThread) {
        CloseHandle(g_hKeyboardStop);
        g_hKeyboardStop = nullptr;
    }
}

void StopKeyboardThread()
{
    g_bKeyboardThreadRun = 0;
    if (!g_hKeyboardThread)
        return;
    SetEvent(g_hKeyboardStop);
    WaitForSingleObject(g_hKeyboardThread, INFINITE);
    CloseHandle(g_hKeyboardThread);
    CloseHandle(g_hKeyboardStop);
    g_hKeyboardThread = g_hKeyboardStop = nullptr;
}

bool IsKeyDown(uint8_t nKey) { return g_abKeyboardState[nKey].load(std::memory_order_relaxed) != 0; }

bool IsCtrlKeyDown() { return IsKeyDown(0x1D) || IsKeyDown(0x9D); }

bool IsShiftKeyDown() { return IsKeyDown(42) || IsKeyDown(54); }

bool KeyWentDown(uint8_t nKey)
{
    return (g_abKeyboardState[nKey].load(std::memory_order_relaxed) & 0x80) &&
           !(g_abPrevKeyboardState[nKey].load(std::memory_order_relaxed) & 0x80);
}

void PollKeyboardWithEdgeScroll()
{
    if (!g_bKeyPollInMatch.load())
        return;
    uint8_t abSample[256] = {};
    ReadKeyboardState(abSample);
    MarkEdgeKeys(abSample);
    ProcessKeyboardState(abSample);
}

void ProcessKeyboardState(const uint8_t* pSample)
{
    if (!g_bTerrainCameraActive.load())
        g_Cameras[0].HandleKeys(pSample);
    for (int k = 0; k < 256; ++k) {
        g_abPrevKeyboardState[k].store(g_abKeyboardState[k].load(std::memory_order_relaxed), std::memory_order_relaxed);
        g_abKeyboardState[k].store(pSample[k], std::memory_order_relaxed);
    }
    if (KeyWentDown(kKeyEnter))
        g_EnterPresses.Push(timeGetTime());
}

void RunPendingEnterJumps()
{
    uint32_t dwTime = 0;
    while (g_EnterPresses.Pop(&dwTime))
        EnterJump(dwTime);
}

void EnterJump(uint32_t dwNow)
{
    const int n = RadioMessageCount();
    if (n <= 0)
        return;
    if (dwNow - g_dwLastEnterTime >= kEnterWalkMs)
        g_nEnterDepth = 1;
    else
        g_nEnterDepth = g_nEnterDepth + 1 < n ? g_nEnterDepth + 1 : n;
    g_dwLastEnterTime = dwNow;
    const uint16_t oi = RadioMessageObject(n - g_nEnterDepth);
    if (oi == 0xFFFF || oi >= kMaxObjects || !g_apObjects[oi])
        return;
    if (!g_bGameCamera) {
        g_Cameras[0].LookAtObject(g_apObjects[oi], timeGetTime());
    } else if (g_pMainCamera) {
        g_pMainCamera->_Tracked_Units.clear();
        g_pMainCamera->Add_Tracked_Unit(oi);
        g_pMainCamera->Set_Follow_Mode(true);
    }
}

void ResetKeyboardState()
{
    g_bCtrlHeld = g_bShiftHeld = g_bAltHeld = g_bSpaceHeld = false;
    for (int k = 0; k < 256; ++k) {
        g_abKeyboardState[k] = 0;
        g_abPrevKeyboardState[k] = 0;
    }
    g_abHistoryCycling[0] = g_abHistoryCycling[1] = false;
    g_dwLastEnterTime = 0;
    g_nEnterDepth = 0;
    uint32_t dwTime = 0;
    while (g_EnterPresses.Pop(&dwTime)) {
    }
}

