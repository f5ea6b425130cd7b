// The loading screen: a full-screen picture ("LoadScreen.bmp") with a progress bar
// ("LoadBar.bmp" revealed from the left) and a caption under it, shown while a match is
// built. The loaders draw it directly (no message loop runs meanwhile): every change
// redraws and reaches the display (in a window, whose flips wait for the display's refresh,
// at most twenty times a second), and the loaders' steps pump the window's paint and pointer
// so that the window answers. One screen at most, g_pLoadScreen.
#pragma once

#include "gui/DDDialog.h"
#include "gui/RangeControls.h"

#include "surface.h"

class CLoadBar : public CDDProgress {
public:
    CLoadBar(const RECT* pRect, uint32_t dwStyle);
    ~CLoadBar() override;
    // The bar picture's part up to the position; the plain bar without a picture.
    void DrawContents() override;

    CSysMemSurface m_Picture;
    bool m_bHasPicture = false;
};

class CLoadScreen : public CDDDialog {
public:
    CLoadScreen();
    // The plain window draw (no frame); idle does nothing.
    void Draw(bool bErase) override;
    void OnIdle() override {}

    CLoadBar* m_pBar = nullptr;
    CDDStatic* m_pCaption = nullptr;
};

extern CLoadScreen* g_pLoadScreen;

// The bar's rectangle on a screen of that size (left, top, right, bottom).
RECT GetLoadBarRect(int nWidth, int nHeight);

// Creates the screen (or redraws the one shown), resets the bar to 0 of nRange and sets
// the caption; nothing while the screen is switched off.
void ShowLoadScreen(const char* pszCaption, int nRange);
// Moves the bar; nothing without a screen.
void SetLoadProgress(int nValue);
// Switches the loading screen off (false) or on again (on at start): a test or a benchmark
// that loads levels or armies without showing the program's screens loads them without it.
void EnableLoadScreen(bool bEnable);
// Deletes the screen and clears the display.
void CloseLoadScreen();

