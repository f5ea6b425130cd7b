// What the engine uses of the application shell: the main window, the full-screen
// flag, the screen size and the process's DirectInput object. The shell sets them;
// they live here so the engine does not reach up into the game.
#pragma once

#include "win/dinput.h"
#include "win/windows.h"

#include <cstdint>

extern HWND g_hwndMain;
extern int32_t g_bFullScreen;
extern int32_t g_nScreenWidth;
extern int32_t g_nScreenHeight;
// Created by the shell's display set-up before any keyboard device exists.
extern LPDIRECTINPUT g_lpDI;
