// The shell's values the engine reads.
#include "ShellServices.h"

HWND g_hwndMain = nullptr;
int32_t g_bFullScreen = 0;
int32_t g_nScreenWidth = 640;
int32_t g_nScreenHeight = 480;
LPDIRECTINPUT g_lpDI = nullptr;
