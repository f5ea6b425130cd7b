/*
 * Puts text over the match picture in two ways. The message functions format their text into a
 * buffer on the stack and hand it to a panel added to g_pMasterInterface, after taking out and
 * destroying the panel of the same kind that is still there. The icon label uses no window: it is
 * measured, placed by PlacePopupText and written with GDI onto the back buffer. Its two fonts are
 * made on the first draw and kept in globals until ReleasePopupTextFonts.
 */
#include "ScreenMessage.h"

#include "InGameSeams.h"
#include "MessagePanels.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "3derr.h"
#include "DebugStream.h"
#include "directx.h"

#include "win/gdi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

CCentredMessagePanel* g_pCentredMessage = nullptr;
HFONT g_hPopupFont = nullptr;
HFONT g_hPopupFontSmall = nullptr;

namespace {

// Longest formatted message without its terminator; vsnprintf cuts anything longer.
constexpr int kMessageChars = 4095;

} // namespace

void ShowScreenMessage(const char* pszFormat, ...)
{
    char text[kMessageChars + 1];
    va_list args;
    va_start(args, pszFormat);
    // A null format skips vsnprintf, so the buffer must already hold a valid empty string.
    text[0] = '\0';
    if (pszFormat)
        std::vsnprintf(text, sizeof(text), pszFormat, args);
    va_end(args);
    if (!g_pMasterInterface)
        return;
    // The previous message goes at once: taken out of the screen and destroyed, which stops
    // its timer.
    if (CDDWindow* old = g_pMasterInterface->FindChild(kScreenMessageId)) {
        if (CDDWindow* parent = old->GetParent()) parent->RemoveChild(old);
        delete old;
    }
    RECT view;
    GetMainViewRect(&view);
    const RECT r = {10, 100, view.right - 10, 125};
    CTimedMessagePanel* panel = new CTimedMessagePanel(kScreenMessageMs, &r, text, 0xFFFFFFFF, WS_VISIBLE | 1);
    // The next call finds this panel by its id alone; without it the old strip would stay under
    // the new one.
    panel->SetId(kScreenMessageId);
    g_pMasterInterface->AddChild(panel);
}

void ShowCentredMessage(int nDurationMs, const char* pszFormat, ...)
{
    char text[kMessageChars + 1];
    va_list args;
    va_start(args, pszFormat);
    text[0] = '\0';
    if (pszFormat)
        std::vsnprintf(text, sizeof(text), pszFormat, args);
    va_end(args);
    if (!g_pMasterInterface)
        return;
    // Unlike the strip, the centred panel is found through its global pointer, not through a
    // window id.
    if (CCentredMessagePanel* old = g_pCentredMessage) {
        if (CDDWindow* parent = old->GetParent()) parent->RemoveChild(old);
        delete old; // clears g_pCentredMessage
    }
    // A negative duration becomes 0, because -1 cast to UINT would keep the message for about 49
    // days.
    g_pCentredMessage = new CCentredMessagePanel(static_cast<UINT>(nDurationMs < 0 ? 0 : nDurationMs), text,
                                                 0xFFFFFFFF);
    g_pMasterInterface->AddChild(g_pCentredMessage);
}

// ---- the icon label ----------------------------------------------------------------------------

PopupTextPlacement PlacePopupText(const CIconLabel& label, SIZE main, SIZE second)
{
    // Both lines are centred on the icon's span. With a span of 100..140, an anchor of 200, a main
    // text of 60 x 14 and a second 30 wide, the centre is 120, x is 90 and x2 is 105. The anchor
    // less 8.4 truncates to 191, a second line lifts that to 181, and y2 is 195.
    PopupTextPlacement p;
    const float centre = label.fLeft + (label.fRight - label.fLeft) * 0.5f;
    const float fx = centre - static_cast<float>(main.cx) * 0.5f;
    // The minimum of 2 leaves room for the box, which starts two pixels left of the text.
    p.x = fx < 2.0f ? 2 : static_cast<int>(fx);
    p.y = static_cast<int>(label.fAnchorY - static_cast<float>(main.cy) * 0.6f);
    if (label.nSecondLength > 0)
        p.y -= 10;
    p.x2 = static_cast<int>(centre - static_cast<float>(second.cx) * 0.5f);
    p.y2 = p.y + main.cy;
    return p;
}

void DrawPopupTextBox(const CIconLabel* pLabel)
{
    if (!g_bAppActive || !pLabel || !g_lpBackBuffer)
        return;
    if (!g_hPopupFont)
        g_hPopupFont = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                   CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, "Arial");
    if (!g_hPopupFontSmall)
        g_hPopupFontSmall = CreateFontA(12, 0, 0, 0, FW_NORMAL, 1, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH, "Arial");
    HDC hdc = nullptr;
    // GetDC holds the surface until ReleaseDC, so nothing past the error check may return early.
    const HRESULT hr = g_lpBackBuffer->GetDC(&hdc);
    if (FAILED(hr) || !hdc) {
        DebugStreamPrintf(g_DebugStream, "Popup Text Box(36): Error:   _  %d\n", static_cast<int>(hr));
        DebugStreamPrintf(g_DebugStream, "g_lpBackBuffer->GetDC(&hdc): %s\n", GetDirectXErrorText(hr));
        return;
    }
    const char* text = pLabel->pszText ? pLabel->pszText : "";
    // The stored lengths are kept within the texts themselves.
    const int len = pLabel->pszText && pLabel->nTextLength > 0
                        ? static_cast<int>(strnlen(pLabel->pszText, static_cast<size_t>(pLabel->nTextLength)))
                        : 0;
    const int len2 = pLabel->pszSecond && pLabel->nSecondLength > 0
                         ? static_cast<int>(strnlen(pLabel->pszSecond, static_cast<size_t>(pLabel->nSecondLength)))
                         : 0;
    const bool two = len2 > 0;
    HGDIOBJ oldFont = SelectObject(hdc, g_hPopupFont);
    SetTextColor(hdc, 0x00FAFAFA);
    SetBkColor(hdc, 0);
    SetBkMode(hdc, OPAQUE);
    SIZE main = {0, 0}, second = {0, 0};
    // Each text is measured with the font that later writes it, hence the switch to the small font
    // and back.
    GetTextExtentPoint32A(hdc, text, len, &main);
    if (two) {
        SelectObject(hdc, g_hPopupFontSmall);
        GetTextExtentPoint32A(hdc, pLabel->pszSecond, len2, &second);
        SelectObject(hdc, g_hPopupFont);
    }
    CIconLabel label = *pLabel;
    // A positive stored length can belong to a null or empty text; zeroing it in the copy keeps
    // PlacePopupText from lifting the main line for nothing.
    if (!two) label.nSecondLength = 0;
    const PopupTextPlacement p = PlacePopupText(label, main, second);
    const RECT box = {p.x - 2, p.y - 2, p.x + main.cx + 2, p.y + main.cy + 2};
    ExtTextOutA(hdc, p.x, p.y, 0, &box, text, static_cast<UINT>(len), nullptr);
    if (two) {
        SelectObject(hdc, g_hPopupFontSmall);
        ExtTextOutA(hdc, p.x2, p.y2, 0, nullptr, pLabel->pszSecond, static_cast<UINT>(len2), nullptr);
    }
    // The device context gets its own font back, so that the label fonts are free to be deleted
    // later.
    SelectObject(hdc, oldFont);
    g_lpBackBuffer->ReleaseDC(hdc);
}

void ReleasePopupTextFonts()
{
    if (g_hPopupFont) DeleteObject(g_hPopupFont);
    if (g_hPopupFontSmall) DeleteObject(g_hPopupFontSmall);
    // Cleared handles make a second call harmless and let the next label create the fonts again.
    g_hPopupFont = g_hPopupFontSmall = nullptr;
}
