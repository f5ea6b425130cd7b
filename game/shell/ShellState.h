#pragma once
// State and services of the program shell that the window toolkit and the menu screens rely on.
// The shell defines them (main window, activation, main loop); the toolkit only calls them.

#include "win/windows.h"

#include <string>

class CDDWindow;

extern BOOL g_bQuitProgram;      // set when the main window closes; ends every message loop
extern BOOL g_bAppActive;        // last activation state seen by the main window (1 once the window
                                 // is first shown); in full screen drawing follows it, windowed a
                                 // program in the background still draws: test g_bScreenReady
                                 // for whether drawing is allowed
extern uint8_t g_bScreenReady;   // drawing to the screen is allowed (follows activation in full screen)

// Runs the program's one message loop until *pbQuit or g_bQuitProgram is set. *ppWindow is the current
// top-level window: it sees each message first and gets the idle turn.
void RunMessageLoop(BOOL* pbQuit, CDDWindow** ppWindow);

// Presents what has been drawn: 0 when nothing may be drawn, else the result of the last blit-queue step.
HRESULT UpdateScreen();

// Sets the mouse cursor; -1 hides it.
void SetGameCursor(int nCursor);

// Saves the back buffer as "screenshots\capNNNNN.bmp" of the data folder (the menus' F11 and
// the key map's capture action call it); the name written, or empty when nothing was written.
std::string CaptureScreen();
