// Text over the match picture: the one-line screen message strip, the centred message, and
// the GDI label of a unit icon drawn straight onto the back buffer.
#pragma once

#include "win/windows.h"

#include <cstdint>

class CCentredMessagePanel;

// Window id of the single screen-message window inside the match screen.
constexpr int kScreenMessageId = 27799;
// How long a screen message stays.
constexpr UINT kScreenMessageMs = 4000;

// The current centred message panel, or null.
extern CCentredMessagePanel* g_pCentredMessage;

// A one-line message for 4 seconds in the strip 100..125 below the top of the screen; it
// replaces the previous one. Nothing while no match screen exists.
void ShowScreenMessage(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// A message centred in the 3D view for durationMs; it replaces the previous centred message.
void ShowCentredMessage(int nDurationMs, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

// The label of a unit icon, as the icon display keeps it.
struct CIconLabel {
    float fLeft = 0.0f;   // the icon's screen span
    float fRight = 0.0f;
    float fAnchorY = 0.0f; // the label's anchor
    const char* pszText = nullptr;
    int32_t nTextLength = 0;
    const char* pszSecond = nullptr;
    int32_t nSecondLength = 0; // 0 when there is no second line
};

// Where the label's lines are written, given the sizes of their texts.
struct PopupTextPlacement {
    int x = 0, y = 0;   // main line
    int x2 = 0, y2 = 0; // second line
};
PopupTextPlacement PlacePopupText(const CIconLabel& label, SIZE main, SIZE second);

// Writes the label onto the back buffer with GDI (nothing while the program is inactive).
void DrawPopupTextBox(const CIconLabel* pLabel);
// Deletes the label fonts (when the main window is destroyed).
void ReleasePopupTextFonts();

extern HFONT g_hPopupFont;
extern HFONT g_hPopupFontSmall;
