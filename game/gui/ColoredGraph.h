// A bar of a value 0..100 in a colour that moves from a start colour to an end colour with
// the value: the strengths of the player set-up, the unit information and the lobby's bars.
#pragma once

#include "RangeControls.h"

class ColoredGraph : public CDDRangeControl {
public:
    // Colours are 0x00BBGGRR; the graph is visible, its range 0..100, its text colour 0 and
    // its background 0x0F0A0A (SetColors changes them: -1, -1 leaves the bar alone on the
    // parent's picture).
    ColoredGraph(int left, int top, int right, int bottom, int nId, COLORREF crStart, COLORREF crEnd);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "ColoredGraph"); }
    void DrawContents() override;

    // The bar's colour at a fraction 0..1: each component blended, then scaled so that the
    // bar keeps the brightness of the brighter end colour. 0x00BBGGRR.
    COLORREF BlendedColour(float fFraction) const;
    // The position without the range's clamp: a value past the maximum is a full bar.
    void SetPercent(int nPercent) { m_nPos = nPercent; }
    // The bar's length in pixels (none for a maximum of 0) and its colour for the position.
    int BarLength() const;
    COLORREF BarColour() const;

    int32_t m_nStartRed = 0, m_nStartGreen = 0, m_nStartBlue = 0;
    int32_t m_nEndRed = 0, m_nEndGreen = 0, m_nEndBlue = 0;
};
