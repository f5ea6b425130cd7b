// The bitmap button and the shared small helpers.
#include "BitmapButton.h"

#include <algorithm>
#include <cstring>

CBitmapButton::CBitmapButton(int left, int top, int right, int bottom, int nId, const char* pszText,
                             const char* pszBitmap)
    : CDDButton(left, top, right, bottom, pszText, nId, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON)
{
    if (pszBitmap)
        SetBackgroundImage(pszBitmap, 0, 0);
    // Id -1 marks a passive picture: it loses its tab stop here, and WndProc and OnPress test the
    // same id to keep messages and presses from the base button.
    if (nId == -1)
        m_dwStyle &= ~WS_TABSTOP;
}

void CBitmapButton::DrawContents()
{
    if (!m_pszText || !m_Surface.m_lpSurface)
        return;
    RECT r = m_Surface.GetRect();
    DrawFontText(HasFocus() ? m_pHighlightFont : m_pFont, &m_Surface, m_pszText, static_cast<int>(std::strlen(m_pszText)),
                 &r, 1 | 4);
}

LRESULT CBitmapButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_nId == -1)
        return 0;
    return CDDButton::WndProc(msg, wParam, lParam);
}

void CBitmapButton::OnPress(bool bDown)
{
    if (m_nId != -1)
        CDDButton::OnPress(bDown);
}

uint32_t PackColour(const Vec3* pColour)
{
    // The clamp comes before the cast, so that no channel spills into its neighbour's byte and no
    // negative value is converted to unsigned. The cast cuts the fraction off: 0.5 gives 127.5 and
    // so 127, while 1.0 and 2.0 both give 255.
    auto channel = [](float v) {
        const float s = std::clamp(v * 255.0f, 0.0f, 255.0f);
        return static_cast<uint32_t>(s);
    };
    return channel(pColour->x) | (channel(pColour->y) << 8) | (channel(pColour->z) << 16);
}
