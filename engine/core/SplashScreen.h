// Small start-up services of the engine: a splash picture shown for a fixed time, a busy
// wait on the multimedia timer and a check that the processor is recent enough.
#pragma once

#include <cstdint>

// Shows the bitmap (data library or data folder) on the primary surface for 3000 ms; with
// bAllowSkip, Space, Return, Escape or Alt+F4 end the wait early. A bitmap that cannot be
// loaded is traced and nothing is shown.
void ShowSplashScreen(const char* pszBitmap, bool bAllowSkip);
// Returns once that many milliseconds have passed on the multimedia timer, polling it.
void WaitMilliseconds(uint32_t dwMilliseconds);
extern uint32_t g_dwWaitStart;
extern uint32_t g_dwWaitNow;
// False for an Intel 386 or 486.
bool IsProcessorSupported();
