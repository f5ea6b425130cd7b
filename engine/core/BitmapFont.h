// Bitmap fonts: one colour-keyed system-memory surface per character, loaded from a
// ".QFT" member of the voice-set data library and shared by reference counting; text
// is drawn into a rectangle with alignment, vertical centring and word wrap, or measured.
#pragma once

#include "surface.h"

#include <cstdint>
#include <vector>

struct CBitmapGlyph {
    int32_t m_nWidth = 0;
    CSysMemSurface m_Surface;
};

enum : uint32_t {
    FONT_CENTER = 0x1,
    FONT_RIGHT = 0x2,
    FONT_VCENTER = 0x4,
    FONT_WORDWRAP = 0x10,
    FONT_SINGLELINE = 0x20,
    FONT_MEASURE = 0x400,
};

class CBitmapFont {
public:
    // Reads "<name>.QFT" from g_DataLibrary and builds the glyph surfaces.
    bool Load(const char* pszName);
    void DrawText(CSurface& target, const char* pszText, int nLength, RECT* pRect, uint32_t dwFlags);
    void DrawTextAt(CSurface& target, int x, int y, const char* pszText, int nLength);
    void MeasureText(const char* pszText, int nLength, SIZE* pSize) const;
    int TextWidth(const char* pszText, int nLength) const;
    void WrapText(char* pszBuffer, int nLength, const RECT& rect) const;
    void BlitGlyph(CBitmapGlyph& glyph, CSurface& target, int x, int y, int clipRight, int clipBottom, int height);
    int GetTabWidth() const;
    // The glyph of a character code (glyph 0 for codes the font lacks).
    const CBitmapGlyph& Glyph(unsigned char code) const;
    // Frees every glyph surface.
    void Free();

    int32_t m_nFirst = 0;
    int32_t m_nEnd = 0;
    int32_t m_nGlyphs = 0;
    int32_t m_nHeight = 0;
    std::vector<CBitmapGlyph> m_pGlyphs;
    int32_t m_nRefs = 0;
};

CBitmapFont* LoadBitmapFont(const char* pszName);
void AddRefBitmapFont(CBitmapFont* pFont);
void ReleaseBitmapFont(CBitmapFont* pFont);
void DrawFontText(CBitmapFont* pFont, CSurface* pTarget, const char* pszText, int nLength, RECT* pRect, uint32_t dwFlags);
void DrawFontTextAt(CBitmapFont* pFont, CSurface* pTarget, int x, int y, const char* pszText, int nLength);
void MeasureFontText(CBitmapFont* pFont, const char* pszText, int nLength, SIZE* pSize);
// The same measure for a whole NUL-terminated text.
SIZE MeasureFontText(CBitmapFont* pFont, const char* pszText);
