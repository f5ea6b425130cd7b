/*
 * Restarts a timer on the main window at each key or mouse message and raises the demo flag when
 * the period runs out. The screen must pass its messages through FilterMessage and call Restart
 * once itself, since the constructor starts nothing.
 */
#include "IdleDemoTimer.h"

#include "shell/Shell.h"

#include "3derr.h"

CIdleDemoTimer::CIdleDemoTimer(uint32_t dwPeriodMs) : m_dwPeriodMs(dwPeriodMs) {}

CIdleDemoTimer::~CIdleDemoTimer() { Stop(); }

void CIdleDemoTimer::Restart()
{
    Stop();
    // The object's address gives each instance its own id on the shared main window.
    const UINT_PTR nId = reinterpret_cast<UINT_PTR>(this);
    if (!SetTimer(g_hwndMain, nId, m_dwPeriodMs, nullptr)) {
        ReportSystemError(__FILE__, __LINE__);
        return;
    }
    m_nTimerId = nId;
}

void CIdleDemoTimer::Stop()
{
    if (m_nTimerId) KillTimer(g_hwndMain, m_nTimerId);
    m_nTimerId = 0;
}

void CIdleDemoTimer::OnTimeout()
{
    // A window timer repeats until it is killed, so it is stopped before the demo flag goes up.
    Stop();
    if (g_bMatchRunning) CleanUp();
    g_bDemoMode = 1;
}

bool CIdleDemoTimer::FilterMessage(UINT msg, WPARAM wParam, LPARAM)
{
    if (g_bDemoMode || g_bMatchRunning) return false;
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // Input is only observed: returning false lets the screen handle the message as usual.
        Restart();
        return false;
    case WM_TIMER:
        // Other timers on the same window fail this comparison and pass through.
        if (m_nTimerId && static_cast<UINT_PTR>(wParam) == m_nTimerId) {
            OnTimeout();
            return true;
        }
        return false;
    default: return false;
    }
}
