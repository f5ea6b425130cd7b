/*
 * Start-up helpers that hold the calling thread while they poll the multimedia timer. The splash
 * routine loads a bitmap into a system-memory surface, copies it to the primary surface and then
 * spins until its time is up. It pumps platform events only when skipping is allowed, since the
 * key test depends on them.
 */
#include "SplashScreen.h"

#include "3derr.h"
#include "ShellServices.h"
#include "surface.h"

#include "win/platform.h"
#include "win/windows.h"

uint32_t g_dwWaitStart = 0;
uint32_t g_dwWaitNow = 0;

namespace {

bool KeyDown(int vKey) { return (GetAsyncKeyState(vKey) & 0x8000) != 0; }

bool SkipRequested()
{
    // The key state follows the backend's events only as they are let through.
    PlatformPumpEvents();
    return KeyDown(VK_SPACE) || KeyDown(VK_RETURN) || KeyDown(VK_ESCAPE) || (KeyDown(VK_MENU) && KeyDown(VK_F4));
}

} // namespace

void WaitMilliseconds(uint32_t dwMilliseconds)
{
    g_dwWaitStart = timeGetTime();
    // The unsigned difference stays right when the timer wraps: start 0xFFFFFFF0 and now 0x10 give
    // 32 ms.
    do {
        g_dwWaitNow = timeGetTime();
    } while (g_dwWaitNow - g_dwWaitStart < dwMilliseconds);
}

void ShowSplashScreen(const char* pszBitmap, bool bAllowSkip)
{
    CSysMemSurface splash;
    try {
        if (!splash.LoadBitmap(pszBitmap)) ThrowError("Cannot load Splash Screen Bitmap '%s'", pszBitmap ? pszBitmap : "");
    } catch (const char* pszError) {
        EngineTrace("%s", pszError);
        splash.Release();
        return;
    }
    // UpdateWindow paints at once, so the window's own painting comes before the picture and not
    // over it.
    InvalidateRect(g_hwndMain, nullptr, TRUE);
    UpdateWindow(g_hwndMain);
    g_PrimarySurface.Blt(nullptr, splash, nullptr, DDBLT_WAIT);
    const uint32_t dwStart = timeGetTime();
    while (timeGetTime() - dwStart < 3000) {
        if (bAllowSkip && SkipRequested()) break;
    }
    splash.Release();
}

bool IsProcessorSupported()
{
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    return info.dwProcessorType != PROCESSOR_INTEL_386 && info.dwProcessorType != PROCESSOR_INTEL_486;
}
