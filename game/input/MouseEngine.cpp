// The mouse engine: its thread, the pointer's position and messages, and the pointer
// drawn on the primary surface over a pair of save-unders.
#include "input/MouseEngine.h"

#include "input/Cursors.h"
#include "shell/ShellState.h"

#include "3derr.h"
#include "ShellServices.h"
#include "Viewport.h"
#include "directx.h"

#include "win/ddlayer.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

// Turns buffered mouse records into a pointer position, window messages and a picture blitted onto
// the primary surface. The thread wakes on the device's event or after a time-out, ProcessInput
// gathers the records through MoveBy, and UpdateCursor moves the picture. Between updates m_SaveA
// holds the background under the pointer, m_rcScreen and m_rcSave say where it belongs, and
// m_SaveB is the spare that the next background may go into. DrawCursor has no effect until
// StartMouseEngine and then Acquire have succeeded. BeginPresent leaves the lock held, so an
// EndPresent on the same thread must follow it.
CMouseEngine g_MouseEngine;

namespace {

const char* const kSource = "mouse";
const char* const kFile = "MouseEngine";

constexpr DWORD kBlitCopy = DDBLT_WAIT;
// The source colour key leaves out the picture's transparent pixels, so the background shows
// around the pointer.
constexpr DWORD kBlitKeyed = DDBLT_WAIT | DDBLT_KEYSRC;
// Records the device keeps between two passes of the thread.
constexpr DWORD kBufferEntries = 16;
// Longest sleep of the thread, in ms: with no input it still polls the device and steps the
// animation about ten times a second.
constexpr DWORD kWaitMs = 100;

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

RECT Offset(const RECT& r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Right and bottom are exclusive, so rectangles that only touch do not overlap: one ending at x 32
// and one starting at x 32 give false. An empty rectangle overlaps nothing, which sends a first
// draw down UpdateCursor's branch for separate places.
bool Overlap(const RECT& a, const RECT& b)
{
    return !IsEmpty(a) && !IsEmpty(b) && a.left < b.right && b.left < a.right && a.top < b.bottom &&
           b.top < a.bottom;
}

// One blit of the engine; empty rectangles and missing surfaces are skipped, a failure is
// traced and drawing goes on.
void Blit(CRestorableSurface& dest, const RECT& rcDest, CRestorableSurface& source, const RECT& rcSource,
          DWORD dwFlags, int nLine)
{
    if (IsEmpty(rcDest) || IsEmpty(rcSource) || !dest.m_lpSurface || !source.m_lpSurface) return;
    RECT d = rcDest, s = rcSource;
    if (!dest.BltFrom(&d, source, &s, dwFlags)) EngineTrace("%s(%d): Failed to blit", kFile, nLine);
}

// Exchanges the roles of two save-unders by their pointers; no pixels are copied.
void SwapSurfaces(CRestorableSurface& a, CRestorableSurface& b)
{
    std::swap(a.m_lpSurface, b.m_lpSurface);
    std::swap(a.m_bInVideoMemory, b.m_bInVideoMemory);
}

// A wrapper of a surface the display owns: forgotten, never released.
void Forget(CRestorableSurface& s)
{
    s.m_lpSurface = nullptr;
    s.m_bInVideoMemory = 0;
}

// For surfaces the engine created itself. Forgetting the pointer afterwards makes a second call
// harmless, which StopMouseEngine needs after a partial start.
void Free(CRestorableSurface& s)
{
    if (s.m_lpSurface) s.m_lpSurface->Release();
    Forget(s);
}

bool CreateBlank(CRestorableSurface& s, int nSide)
{
    if (!s.Create(nSide, nSide)) return false;
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = 0;
    s.m_lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
    return true;
}

// The engine's lock for the length of a scope.
class CEngineLock {
public:
    // Scopes nest on one thread, as when DrawCursor calls UpdateCursor, because a critical section
    // counts its entries. Copying is barred so that each entry is left exactly once.
    explicit CEngineLock(CMouseEngine& engine) : m_engine(engine) { m_engine.Lock(); }
    ~CEngineLock() { m_engine.Unlock(); }
    CEngineLock(const CEngineLock&) = delete;
    CEngineLock& operator=(const CEngineLock&) = delete;

private:
    CMouseEngine& m_engine;
};

} // namespace

CMouseEngine::CMouseEngine() = default;

CMouseEngine::~CMouseEngine()
{
    // The display's own surfaces are never released here.
    Forget(m_Primary);
    Forget(m_Back);
}

void CMouseEngine::Lock()
{
    // The lock exists only from just before the thread starts until after it has ended; outside
    // that span locking does nothing.
    if (m_pLock) EnterCriticalSection(m_pLock);
}

void CMouseEngine::Unlock()
{
    if (m_pLock) LeaveCriticalSection(m_pLock);
}

void CMouseEngine::RefreshDisplayFacts()
{
    // At least 1, so that the upper bound of the position clamps, width - 1, never falls below
    // their lower bound 0.
    m_nClientWidth = std::max<int32_t>(1, g_nScreenWidth);
    m_nClientHeight = std::max<int32_t>(1, g_nScreenHeight);
    m_nOriginX = g_rcScreenClient.left;
    m_nOriginY = g_rcScreenClient.top;
    m_bAppActive = g_bAppActive ? 1 : 0;
    m_bFlipAllowed = g_bUseFlip ? 1 : 0;
}

// Must run again whenever the display replaces its surfaces, as the wrappers only borrow the
// pointers. The lock keeps the thread from drawing through a half-changed pair.
void CMouseEngine::AttachScreens()
{
    CEngineLock lock(*this);
    Forget(m_Primary);
    Forget(m_Back);
    m_Primary.Attach(g_lpPrimary);
    m_Back.Attach(g_lpBackBuffer);
}

bool CMouseEngine::StartMouseEngine()
{
    if (m_hThread) StopMouseEngine();
    RefreshDisplayFacts();
    if (!g_lpDI) return false;
    AttachScreens();
    // Each failure ends in StopMouseEngine, which tests every handle and pointer and so copes with
    // a start broken off at any step. A code of DI_OK marks a failure outside DirectInput, with no
    // DirectInput error to report.
    auto fail = [this](HRESULT hr, int nLine) {
        if (hr != DI_OK) ReportDIError(hr, kSource, nLine);
        StopMouseEngine();
        return false;
    };
    HRESULT hr = g_lpDI->CreateDevice(GUID_SysMouse, &m_pDevice, nullptr);
    if (hr != DI_OK) {
        m_pDevice = nullptr;
        return fail(hr, __LINE__);
    }
    // Data format, cooperative level, event and buffer size can be set only while the device is
    // not acquired, so all of them precede Acquire.
    if ((hr = m_pDevice->SetDataFormat(&c_dfDIMouse)) != DI_OK) return fail(hr, __LINE__);
    if ((hr = m_pDevice->SetCooperativeLevel(g_hwndMain, DISCL_EXCLUSIVE | DISCL_FOREGROUND)) != DI_OK)
        return fail(hr, __LINE__);
    m_hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hInputEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!m_hStopEvent || !m_hInputEvent) return fail(DI_OK, __LINE__);
    if ((hr = m_pDevice->SetEventNotification(m_hInputEvent)) != DI_OK) return fail(hr, __LINE__);
    DIPROPDWORD prop = {};
    prop.diph.dwSize = sizeof(DIPROPDWORD);
    prop.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    prop.diph.dwObj = 0;
    prop.diph.dwHow = DIPH_DEVICE;
    prop.dwData = kBufferEntries;
    // The default buffer size is 0, with which GetDeviceData delivers no buffered records.
    if ((hr = m_pDevice->SetProperty(DIPROP_BUFFERSIZE, &prop.diph)) != DI_OK) return fail(hr, __LINE__);
    if (!CreateBlank(m_SaveA, kMaxCursorSide) || !CreateBlank(m_SaveB, kMaxCursorSide) ||
        !CreateBlank(m_Work, 2 * kMaxCursorSide))
        return fail(DI_OK, __LINE__);
    // Fills in the user's two thresholds and the acceleration level. DirectInput reports raw
    // motion, so MoveBy has to apply them itself.
    SystemParametersInfoA(SPI_GETMOUSE, 0, m_MouseParams, 0);
    // No press yet: the first one is never a double click.
    m_dwLastLeftDown = timeGetTime() - GetDoubleClickTime();
    // The lock must be ready before the thread exists, since the thread takes it on its first
    // pass.
    m_pLock = new CRITICAL_SECTION;
    InitializeCriticalSection(m_pLock);
    m_hThread = CreateThread(nullptr, 64 * 1024, MouseEngineThreadProc, this, 0, nullptr);
    if (!m_hThread) return fail(DI_OK, __LINE__);
    return true;
}

// Must not be called between BeginPresent and EndPresent: the thread could be waiting for the lock
// the caller holds, and the wait for its end would never return.
void CMouseEngine::StopMouseEngine()
{
    // The thread goes first, because it uses the surfaces, the device, the events and the lock
    // released below.
    if (m_hThread) {
        SetEvent(m_hStopEvent);
        WaitForSingleObject(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    Free(m_SaveA);
    Free(m_SaveB);
    Free(m_Work);
    if (m_pDevice) {
        // The notification can be changed only on an unacquired device, and it must be taken off
        // before the event's handle is closed.
        if (m_bAcquired) m_pDevice->Unacquire();
        m_pDevice->SetEventNotification(nullptr);
    }
    m_bAcquired = 0;
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
    if (m_hInputEvent) CloseHandle(m_hInputEvent);
    m_hStopEvent = m_hInputEvent = nullptr;
    if (m_pDevice) m_pDevice->Release();
    m_pDevice = nullptr;
    if (m_pLock) {
        DeleteCriticalSection(m_pLock);
        delete m_pLock;
        m_pLock = nullptr;
    }
    Forget(m_Primary);
    Forget(m_Back);
    m_bDrawn = 0;
    m_nX = 0;
    m_nY = 0;
    m_bMoved = 0;
    m_pCursor = nullptr;
    m_rcSource = {0, 0, 0, 0};
    m_rcScreen = {0, 0, 0, 0};
    m_rcSave = {0, 0, 31, 31};
}

// Takes the device and places the pointer but draws nothing; DrawCursor does that.
void CMouseEngine::Acquire()
{
    RefreshDisplayFacts();
    if (!m_pDevice) return;
    if (!m_bAcquired) {
        const HRESULT hr = m_pDevice->Acquire();
        if (FAILED(hr)) ReportDIError(hr, kSource, __LINE__);
        else m_bAcquired = 1;
    }
    AttachScreens();
    // The pointer starts where the system's pointer is.
    POINT p = {0, 0};
    GetCursorPos(&p);
    // From screen to client pixels, kept inside the client area: with origin 100 and width 640, a
    // system pointer at x 700 gives 600, and one at 800 gives 700, cut to 639.
    m_nX = std::clamp<int32_t>(p.x - m_nOriginX, 0, m_nClientWidth - 1);
    m_nY = std::clamp<int32_t>(p.y - m_nOriginY, 0, m_nClientHeight - 1);
}

// Leaves the picture on the screen. RestoreBackground does nothing once m_bAcquired is 0, so a
// caller that wants the pointer gone must call it first.
void CMouseEngine::Unacquire()
{
    m_bAppActive = g_bAppActive ? 1 : 0;
    if (!m_pDevice || !m_bAcquired) return;
    m_pDevice->Unacquire();
    m_bAcquired = 0;
}

// Calls do not nest: a second one does nothing, and a single RestoreBackground takes the pointer
// off.
void CMouseEngine::DrawCursor()
{
    CEngineLock lock(*this);
    if (!m_bAcquired || m_bDrawn) return;
    // Nothing of an earlier place is put back: the screen there is the picture's own now.
    m_rcScreen = {0, 0, 0, 0};
    m_bDrawn = 1;
    m_bMoved = 1;
    UpdateCursor();
}

void CMouseEngine::RestoreBackground()
{
    CEngineLock lock(*this);
    if (!m_bAcquired || !m_bDrawn) return;
    // m_rcScreen is in client pixels and the primary surface in screen pixels, hence the offset:
    // with origin (100, 50), a corner at (20, 30) lies at (120, 80).
    Blit(m_Primary, Offset(m_rcScreen, m_nOriginX, m_nOriginY), m_SaveA, m_rcSave, kBlitCopy, __LINE__);
    // The background is back: nothing is left to put back later.
    m_rcScreen = {0, 0, 0, 0};
    m_bDrawn = 0;
}

CGameCursor* CMouseEngine::SetCursorImage(CGameCursor* pCursor)
{
    CEngineLock lock(*this);
    CGameCursor* pOld = m_pCursor;
    if (pCursor == pOld) return pOld;
    if (pCursor) {
        // Nothing is restored here: UpdateCursor puts the old background back by m_rcScreen and
        // m_rcSave, which hold whatever the picture was.
        m_pCursor = pCursor;
    } else {
        // With no picture UpdateCursor returns early and would leave the old one standing, so it
        // is removed first. DrawCursor then sets the drawn flag again, and the next picture
        // appears without a further call.
        RestoreBackground();
        m_pCursor = nullptr;
        DrawCursor();
    }
    // Forces the redraw even when the new picture has the same place, size and frame offset as the
    // old one.
    m_bMoved = 1;
    UpdateCursor();
    return pOld;
}

// The position is stored without a clamp; UpdateCursor cuts whatever part of the picture lies
// outside the client area.
void CMouseEngine::SetPosition(int x, int y)
{
    m_nX = x;
    m_nY = y;
    Redraw();
}

void CMouseEngine::Redraw()
{
    m_bMoved = 1;
    CEngineLock lock(*this);
    UpdateCursor();
}

void CMouseEngine::UpdateCursor()
{
    CEngineLock lock(*this);
    CGameCursor* pCursor = m_pCursor;
    // m_bMoved stays set on this return, so a move made meanwhile is still drawn by a later
    // update.
    if (!m_bAppActive || !m_bDrawn || !pCursor) return;
    // The new place: the position less the hot spot, cut at the left and top edges and
    // short of the last column and row; the picture at most the save-unders' size.
    const int32_t nWidth = std::min<int32_t>(pCursor->m_nWidth, kMaxCursorSide);
    const int32_t nHeight = std::min<int32_t>(pCursor->m_nHeight, kMaxCursorSide);
    RECT screen = {m_nX - pCursor->m_nHotX, m_nY - pCursor->m_nHotY, 0, 0};
    screen.right = screen.left + nWidth;
    screen.bottom = screen.top + nHeight;
    // Frames lie side by side in the surface: frame 2 of a picture 32 wide starts at x 64.
    RECT source = {pCursor->m_nShownFrame * pCursor->m_nWidth, 0, 0, 0};
    if (screen.left < 0) {
        // What is cut off the screen side is skipped in the picture too. With the pointer at x 2,
        // hot spot 5 and width 32, left is -3 and right 29; the source starts 3 columns further in
        // and 29 columns are drawn.
        source.left -= screen.left;
        screen.left = 0;
    }
    if (screen.top < 0) {
        source.top -= screen.top;
        screen.top = 0;
    }
    screen.right = std::min<LONG>(screen.right, m_nClientWidth - 1);
    screen.bottom = std::min<LONG>(screen.bottom, m_nClientHeight - 1);
    if (IsEmpty(screen)) screen = {0, 0, 0, 0};
    source.right = source.left + (screen.right - screen.left);
    source.bottom = source.top + (screen.bottom - screen.top);
    const RECT save = {0, 0, screen.right - screen.left, screen.bottom - screen.top};

    const int ox = m_nOriginX, oy = m_nOriginY;
    const RECT oldScreen = m_rcScreen, oldSave = m_rcSave;
    // The screen is shown once, with the pointer at its new place and gone from the old.
    KvHoldPresentation(true);
    // A new animation frame shows up as a different source.left, so it counts as a change even
    // when the pointer stands still.
    const bool bChanged = screen.left != oldScreen.left || screen.top != oldScreen.top ||
                          screen.right != oldScreen.right || screen.bottom != oldScreen.bottom ||
                          source.left != m_rcSource.left || source.top != m_rcSource.top;
    if (m_bHardwareBlits) {
        if (!Overlap(screen, oldScreen)) {
            // As the places are apart, the new background can be saved while the old pointer is
            // still on the screen. The swap then makes m_SaveA the current background again. On a
            // first draw the old rectangle is empty and its blit is skipped.
            Blit(m_SaveB, save, m_Primary, Offset(screen, ox, oy), kBlitCopy, __LINE__);
            Blit(m_Primary, Offset(screen, ox, oy), pCursor->m_Surface, source, kBlitKeyed, __LINE__);
            Blit(m_Primary, Offset(oldScreen, ox, oy), m_SaveA, oldSave, kBlitCopy, __LINE__);
            SwapSurfaces(m_SaveA, m_SaveB);
        } else if (bChanged || m_bMoved) {
            // Both places in one piece of the work surface, written to the screen at once.
            const RECT both = {std::min(screen.left, oldScreen.left), std::min(screen.top, oldScreen.top),
                               std::max(screen.right, oldScreen.right), std::max(screen.bottom, oldScreen.bottom)};
            // The work surface has twice the largest cursor side, and two overlapping pictures
            // always span less than that, so the piece fits.
            const RECT work = Offset(both, -both.left, -both.top);
            const RECT oldInWork = Offset(oldScreen, -both.left, -both.top);
            const RECT newInWork = Offset(screen, -both.left, -both.top);
            Blit(m_Work, work, m_Primary, Offset(both, ox, oy), kBlitCopy, __LINE__);
            // The old pointer has to be erased in the work copy before the new background is saved
            // from it; otherwise part of the old picture would be saved as background and left
            // behind by the next move.
            Blit(m_Work, oldInWork, m_SaveA, oldSave, kBlitCopy, __LINE__);
            Blit(m_SaveA, save, m_Work, newInWork, kBlitCopy, __LINE__);
            Blit(m_Work, newInWork, pCursor->m_Surface, source, kBlitKeyed, __LINE__);
            Blit(m_Primary, Offset(both, ox, oy), m_Work, work, kBlitCopy, __LINE__);
        }
    } else {
        // Without the work surface the steps run on the screen itself, in the same necessary
        // order: restore, save, draw.
        Blit(m_Primary, Offset(oldScreen, ox, oy), m_SaveA, oldSave, kBlitCopy, __LINE__);
        Blit(m_SaveA, save, m_Primary, Offset(screen, ox, oy), kBlitCopy, __LINE__);
        Blit(m_Primary, Offset(screen, ox, oy), pCursor->m_Surface, source, kBlitKeyed, __LINE__);
    }
    KvHoldPresentation(false);
    m_rcScreen = screen;
    m_rcSource = source;
    m_rcSave = save;
    m_bMoved = 0;
}

// Puts the pointer into the back buffer so that the presented frame already contains it. The lock
// is kept even on the early return, and the thread can't move the pointer until EndPresent.
void CMouseEngine::BeginPresent()
{
    Lock();
    if (!m_pCursor || !m_bDrawn) return;
    // The back buffer is addressed in client pixels, so no origin is added.
    Blit(m_SaveB, m_rcSave, m_Back, m_rcScreen, kBlitCopy, __LINE__);
    Blit(m_Back, m_rcScreen, m_pCursor->m_Surface, m_rcSource, kBlitKeyed, __LINE__);
}

void CMouseEngine::EndPresent()
{
    if (m_pCursor && m_bDrawn) {
        // After a flip the back buffer is the former screen, whose background m_SaveA
        // holds; after a blit it still holds the picture drawn over what m_SaveB keeps.
        Blit(m_Back, m_rcScreen, m_bFlipAllowed ? m_SaveA : m_SaveB, m_rcSave, kBlitCopy, __LINE__);
        // m_SaveB holds the new frame's background under the pointer, which is now what the screen
        // needs; the swap makes it m_SaveA for the next move.
        SwapSurfaces(m_SaveA, m_SaveB);
    }
    Unlock();
}

// Each axis is accelerated by itself. With thresholds 6 and 10, a step of 6 stays 6 and 7 becomes
// 14; 11 becomes 22 at level 1 and 44 at level 2. Level 0 changes nothing.
void CMouseEngine::MoveBy(int dx, int dy)
{
    auto accelerate = [this](int d) {
        const int a = std::abs(d);
        if (a > m_MouseParams[0] && m_MouseParams[2] != 0) d *= (a > m_MouseParams[1] && m_MouseParams[2] == 2) ? 4 : 2;
        return d;
    };
    dx = accelerate(dx);
    dy = accelerate(dy);
    if (dx != 0 || dy != 0) m_bMoved = 1;
    m_nX = std::clamp<int32_t>(m_nX + dx, 0, m_nClientWidth - 1);
    m_nY = std::clamp<int32_t>(m_nY + dy, 0, m_nClientHeight - 1);
}

void CMouseEngine::PostMouse(UINT uMsg)
{
    // y goes in the high word and x in the low: (300, 200) gives 0x00C8012C. The mask keeps a
    // negative x from spilling into y.
    const LPARAM lParam = LPARAM(uint32_t(uint32_t(m_nY.load()) << 16) | (uint32_t(m_nX.load()) & 0xFFFFu));
    if (uMsg == WM_MOUSEMOVE) PlatformPostLatestMessage(g_hwndMain, uMsg, 0, lParam);
    else PostMessageA(g_hwndMain, uMsg, 0, lParam);
}

void CMouseEngine::ProcessInput()
{
    if (!m_bAcquired || !m_pDevice) return;
    const int32_t nOldX = m_nX, nOldY = m_nY;
    int nButton = -1;
    bool bPressed = false;
    for (;;) {
        DIDEVICEOBJECTDATA record = {};
        DWORD dwCount = 1;
        // Takes one record out of the buffer per call; a count of 0 on return means it is empty.
        HRESULT hr = m_pDevice->GetDeviceData(sizeof(record), &record, &dwCount, 0);
        if (hr == DIERR_INPUTLOST) {
            // Motion read before the loss is still drawn and posted below, as this leaves the loop
            // and not the method.
            hr = m_pDevice->Acquire();
            if (FAILED(hr)) ReportDIError(hr, kSource, __LINE__);
            break;
        }
        if (FAILED(hr)) {
            ReportDIError(hr, kSource, __LINE__);
            return;
        }
        if (dwCount == 0) break;
        if (record.dwOfs == DIMOFS_X) {
            MoveBy(int32_t(record.dwData), 0);
        } else if (record.dwOfs == DIMOFS_Y) {
            MoveBy(0, int32_t(record.dwData));
        } else if (record.dwOfs == DIMOFS_BUTTON0 || record.dwOfs == DIMOFS_BUTTON1) {
            // One button change per pass: a press and a release never merge. The next
            // pass comes at once rather than at the time-out, so a quick click's release
            // is not held back.
            nButton = int(record.dwOfs - DIMOFS_BUTTON0);
            bPressed = (record.dwData & 0x80) != 0;
            if (m_hInputEvent) SetEvent(m_hInputEvent);
            break;
        }
    }
    // All motion of the pass gives one redraw and one move message, posted ahead of the button
    // message so that the window learns the position first.
    if (m_nX != nOldX || m_nY != nOldY) {
        Redraw();
        PostMouse(WM_MOUSEMOVE);
    }
    if (nButton == 0) {
        if (bPressed) {
            const DWORD dwNow = timeGetTime();
            // The unsigned difference survives the wrap of the clock. Only a single press stores
            // its time: at a limit of 500 ms, presses at 1000, 1300 and 1600 post a press, a
            // double click and a press.
            if (dwNow - m_dwLastLeftDown >= GetDoubleClickTime()) {
                PostMouse(WM_LBUTTONDOWN);
                m_dwLastLeftDown = dwNow;
            } else {
                PostMouse(WM_LBUTTONDBLCLK);
            }
        } else {
            PostMouse(WM_LBUTTONUP);
        }
    } else if (nButton == 1) {
        PostMouse(bPressed ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    }
    AnimateCursor();
}

void CMouseEngine::AnimateCursor()
{
    // Keeps SetCursorImage from exchanging the picture between the test and the call.
    CEngineLock lock(*this);
    if (m_pCursor) m_pCursor->Animate();
}

DWORD WINAPI MouseEngineThreadProc(LPVOID pParameter)
{
    CMouseEngine* pEngine = static_cast<CMouseEngine*>(pParameter);
    // The copies stay valid for the thread's whole life, because StopMouseEngine closes the events
    // only after the thread has ended.
    const HANDLE aEvents[2] = {pEngine->m_hStopEvent, pEngine->m_hInputEvent};
    for (;;) {
        // When both events are set the lower index is reported, so a stop wins over waiting input.
        // Mouse messages in the thread's own queue also end the wait and simply start another.
        const DWORD dwWoken = MsgWaitForMultipleObjects(2, aEvents, FALSE, kWaitMs, QS_MOUSE);
        if (dwWoken == WAIT_OBJECT_0) break;
        if (dwWoken == WAIT_OBJECT_0 + 1) {
            pEngine->ProcessInput();
        } else if (dwWoken == WAIT_TIMEOUT) {
            pEngine->ProcessInput();
            // ProcessInput returns before its own animation step while the device is not acquired
            // or a read fails; this call keeps the picture moving then.
            pEngine->AnimateCursor();
        }
    }
    EngineTrace("Mouse Engine thread closing");
    return 0;
}

bool StartMouse() { return g_MouseEngine.StartMouseEngine(); }
void StopMouse() { g_MouseEngine.StopMouseEngine(); }
void AcquireMouse() { g_MouseEngine.Acquire(); }
void UnacquireMouse() { g_MouseEngine.Unacquire(); }
