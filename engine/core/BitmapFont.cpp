// Bitmap fonts.
#include "BitmapFont.h"

#include "DataLibrary.h"
#include "GlyphFile.h"
#include "bmpconv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// DrawText cuts longer texts to this length; its stack buffer has one more place for the NUL.
const int kMaxText = 1023;

// Puts the glyph's 0x00RRGGBB pixels onto its surface through the bitmap converter.
bool FillGlyphSurface(CSurface& surface, const CGlyphImage& image, int height)
{
    // Rejects a glyph with fewer pixels than its size calls for, since the copy below reads width
    // x height of them.
    if (image.m_nWidth < 1 || height < 1 || image.m_Pixels.size() < size_t(image.m_nWidth) * size_t(height))
        return false;
    // The glyph as a top-down 8-8-8-8 picture (the top byte, unused by the glyph files,
    // cleared) over a copy of its pixels.
    std::vector<uint32_t> pixels(image.m_Pixels.begin(), image.m_Pixels.begin() + ptrdiff_t(image.m_nWidth) * height);
    for (uint32_t& px : pixels)
        px &= 0x00FFFFFFu;
    DibInfo info = {};
    info.bmiHeader.biSize = sizeof(DibInfoHeader);
    info.bmiHeader.biWidth = image.m_nWidth;
    // A negative height marks the rows as running from top to bottom.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = kDibRgb;
    SurfaceDib glyph;
    glyph.pbmi = &info;
    glyph.pvBits = pixels.data();
    glyph.lPitch = LONG(image.m_nWidth) * 4;
    SurfaceDib view = GetDIB(surface.m_lpSurface);
    const bool ok = view.pbmi && view.pvBits && ConvertBitmapFormat(glyph, view) != 0;
    // The surface is released even when the view or the conversion failed, so the result is kept
    // in ok first.
    ReleaseDIB(surface.m_lpSurface, &view);
    return ok;
}

} // namespace

// The glyph count and code range keep their old values, so Glyph must not be called afterwards.
void CBitmapFont::Free()
{
    for (CBitmapGlyph& g : m_pGlyphs)
        g.m_Surface.Release();
    m_pGlyphs.clear();
}

bool CBitmapFont::Load(const char* pszName)
{
    // A font that already holds a reference is left as it is, whatever name is passed.
    if (m_nRefs > 0)
        return true;
    // A failed load keeps this reference; LoadBitmapFont drops it through ReleaseBitmapFont, which
    // deletes the object.
    m_nRefs = 1;
    char szMember[128];
    // snprintf returns the length it needed, so 128 or more means the name was cut; up to 123
    // characters fit beside ".QFT" and the NUL.
    if (!pszName || std::snprintf(szMember, sizeof(szMember), "%s.QFT", pszName) >= static_cast<int>(sizeof(szMember)))
        return false;
    // Fonts always come from the voice-set library, whatever ReadFromLibrary says.
    const void* pData = g_DataLibrary.ReadMember(szMember);
    if (!pData)
        return false;
    CGlyphFile file;
    const bool ok = file.Read(pData, g_DataLibrary.GetCurrentSize());
    // The member is freed on success and failure alike; everything below reads only file.
    g_DataLibrary.FreeMember();
    if (!ok)
        return false;
    m_nFirst = file.m_nFirst;
    m_nEnd = file.m_nEnd;
    m_nGlyphs = file.m_nCount;
    m_nHeight = file.m_nHeight;
    m_pGlyphs.resize(static_cast<size_t>(m_nGlyphs));
    for (int i = 0; i < m_nGlyphs; ++i) {
        CBitmapGlyph& glyph = m_pGlyphs[static_cast<size_t>(i)];
        glyph.m_nWidth = file.m_Glyphs[static_cast<size_t>(i)].m_nWidth;
        if (glyph.m_nWidth == 0)
            continue; // moves the pen by nothing and draws nothing
        if (!glyph.m_Surface.Create(glyph.m_nWidth, m_nHeight)
            || !FillGlyphSurface(glyph.m_Surface, file.m_Glyphs[static_cast<size_t>(i)], m_nHeight)
            || !glyph.m_Surface.SetColorKey(file.m_dwKey)) {
            // One glyph that fails drops the whole font, including the surfaces already made.
            Free();
            return false;
        }
    }
    return true;
}

// Codes outside the font get glyph 0, so the font needs at least one glyph. With m_nFirst = 32,
// 'A' (65) is index 33 and code 10 gives -22, hence glyph 0.
const CBitmapGlyph& CBitmapFont::Glyph(unsigned char code) const
{
    const int index = static_cast<int>(code) - m_nFirst;
    if (index < 0 || index >= m_nGlyphs)
        return m_pGlyphs[0];
    return m_pGlyphs[static_cast<size_t>(index)];
}

// Counts a newline as a glyph too, so callers pass a piece of a single line. The unsigned cast
// keeps codes above 127 from turning negative.
int CBitmapFont::TextWidth(const char* pszText, int nLength) const
{
    int w = 0;
    for (int i = 0; i < nLength; ++i)
        w += Glyph(static_cast<unsigned char>(pszText[i])).m_nWidth;
    return w;
}

int CBitmapFont::GetTabWidth() const { return 5 * Glyph(' ').m_nWidth; }

// Each newline adds a line to cy and leaves cx running on; a null text measures as one line of
// width 0.
void CBitmapFont::MeasureText(const char* pszText, int nLength, SIZE* pSize) const
{
    pSize->cx = 0;
    pSize->cy = m_nHeight;
    if (!pszText)
        return;
    for (int i = 0; i < nLength; ++i) {
        const char c = pszText[i];
        if (c == '\n')
            pSize->cy += m_nHeight;
        else
            pSize->cx += Glyph(c == '\0' ? ' ' : static_cast<unsigned char>(c)).m_nWidth;
    }
}

// Wraps in place by turning spaces into newlines, so the length never changes. L is the start of
// the line, p that of the word, and R the width so far with a space after each word.
void CBitmapFont::WrapText(char* pszBuffer, int nLength, const RECT& rect) const
{
    const int W = rect.right - rect.left;
    const int S = Glyph(' ').m_nWidth;
    int L = 0, p = 0, R = 0;
    while (p < nLength) {
        int q = p;
        while (q < nLength && pszBuffer[q] != ' ' && pszBuffer[q] != '\n')
            ++q;
        R += TextWidth(pszBuffer + p, q - p) + S;
        bool bBreak = false;
        if (R > W) {
            bBreak = true;
            // Breaks before the word if it does not fit even without its trailing space. With W =
            // 40, S = 4 and a first word of 20, a second of 18 gives R - S = 42 and moves down;
            // one of 14 gives 38 and stays, with the break after it. A line's first word stays
            // even when too wide.
            if (p != L && R - S >= W)
                q = p - 1;
        } else if (q < nLength && pszBuffer[q] == '\n') {
            bBreak = true;
        } else {
            p = q + 1;
            continue;
        }
        if (bBreak) {
            if (q >= nLength)
                return;
            pszBuffer[q] = '\n';
            int next = q + 1;
            while (next < nLength && pszBuffer[next] == ' ')
                ++next;
            // After a break before a word, p stays but L now equals it, so the next round cannot
            // break there again and the loop moves on.
            p = L = next;
            R = 0;
        }
    }
}

void CBitmapFont::BlitGlyph(CBitmapGlyph& glyph, CSurface& target, int x, int y, int clipRight, int clipBottom,
                            int height)
{
    // Glyphs of width 0 were given no surface by Load.
    if (!glyph.m_Surface.m_lpSurface)
        return;
    // The target's own edges clip too, so a blit never reaches outside it.
    const RECT bounds = target.GetRect();
    clipRight = std::min<int>(clipRight, bounds.right);
    clipBottom = std::min<int>(clipBottom, bounds.bottom);
    RECT dest = {x, y, x + glyph.m_nWidth, y + height};
    if (x >= 0 && y >= 0 && dest.right <= clipRight && dest.bottom <= clipBottom) {
        target.Blt(&dest, glyph.m_Surface, nullptr, DDBLT_KEYSRC | DDBLT_WAIT);
        return;
    }
    const int rightCut = std::max<int>(0, dest.right - clipRight);
    const int bottomCut = std::max<int>(0, dest.bottom - clipBottom);
    const int leftCut = x < 0 ? -x : 0;
    const int topCut = y < 0 ? -y : 0;
    // Source and target lose the same edges, so nothing is stretched: a glyph 10 wide at x = -3
    // copies columns 3 to 10 to 0 to 7. A glyph wholly outside leaves an empty rectangle.
    const RECT src = {leftCut, topCut, glyph.m_nWidth - rightCut, height - bottomCut};
    if (src.right <= src.left || src.bottom <= src.top)
        return;
    dest = RECT{dest.left + leftCut, dest.top + topCut, dest.right - rightCut, dest.bottom - bottomCut};
    target.Blt(&dest, glyph.m_Surface, &src, DDBLT_KEYSRC | DDBLT_WAIT);
}

void CBitmapFont::DrawText(CSurface& target, const char* pszText, int nLength, RECT* pRect, uint32_t dwFlags)
{
    if (nLength <= 0 || !pszText || !pRect || m_pGlyphs.empty())
        return;
    const int n = std::min(nLength, kMaxText);
    char buffer[kMaxText + 1];
    // A text shorter than the length given leaves NULs in the copy.
    std::memset(buffer, 0, sizeof(buffer));
    std::strncpy(buffer, pszText, static_cast<size_t>(n));
    buffer[n] = '\0';

    // Wrapping changes only the copy, not the caller's text.
    if (dwFlags & FONT_WORDWRAP)
        WrapText(buffer, n, *pRect);

    int x = pRect->left, y = pRect->top;
    const int clipRight = pRect->right, clipBottom = pRect->bottom;
    if (dwFlags & FONT_VCENTER) {
        int lines = 1;
        // A newline at the very end opens no further line. Two lines of 16 in a height of 100
        // start 34 down; text taller than the rectangle starts at its top.
        for (int i = 0; i < n; ++i)
            if (buffer[i] == '\n' && i != n - 1)
                ++lines;
        const int offset = ((pRect->bottom - pRect->top) - lines * m_nHeight) / 2;
        if (offset > 0)
            y += offset;
    }
    // Measuring ignores alignment and lets every line start at the left edge.
    const bool bAlign = !(dwFlags & FONT_MEASURE) && (dwFlags & (FONT_CENTER | FONT_RIGHT));
    const int rectLeft = pRect->left, rectWidth = pRect->right - pRect->left;
    bool bLineStart = true;
    const int spaceIndex = ' ' - m_nFirst;
    for (int i = 0; i < n; ++i) {
        if (bLineStart && bAlign) {
            int end = i;
            while (end < n && buffer[end] != '\n')
                ++end;
            const int lineWidth = TextWidth(buffer + i, end - i);
            // FONT_CENTER wins when both flags are set; a line wider than the rectangle then
            // starts left of it.
            x = (dwFlags & FONT_CENTER) ? rectLeft + (rectWidth - lineWidth) / 2 : rectLeft + rectWidth - lineWidth;
        }
        bLineStart = false;
        const char c = buffer[i];
        if (c == '\n' && !(dwFlags & FONT_SINGLELINE)) {
            y += m_nHeight;
            x = rectLeft;
            bLineStart = true;
        } else {
            CBitmapGlyph& glyph = const_cast<CBitmapGlyph&>(Glyph(static_cast<unsigned char>(c)));
            // Compares glyphs, not codes: in a font that starts with the space, codes outside its
            // range also count as spaces and only move the pen.
            const bool bSpace = spaceIndex >= 0 && spaceIndex < m_nGlyphs && &glyph == &m_pGlyphs[static_cast<size_t>(spaceIndex)];
            if (!(dwFlags & FONT_MEASURE) && !bSpace)
                BlitGlyph(glyph, target, x, y, clipRight, clipBottom, m_nHeight);
            x += glyph.m_nWidth;
        }
        if (dwFlags & FONT_MEASURE) {
            // The edges only grow, so pass right = left and bottom = top to get the box around the
            // text.
            pRect->right = std::max<LONG>(pRect->right, x);
            pRect->bottom = std::max<LONG>(pRect->bottom, y + m_nHeight);
        }
    }
}

void CBitmapFont::DrawTextAt(CSurface& target, int x, int y, const char* pszText, int nLength)
{
    // The rectangle serves only to clip: text is cut 640 pixels right of x.
    RECT r = {x, y, x + 640, y + m_nHeight + 1};
    DrawText(target, pszText, nLength, &r, FONT_SINGLELINE);
}

// The caller gets the first reference and gives it back with ReleaseBitmapFont.
CBitmapFont* LoadBitmapFont(const char* pszName)
{
    CBitmapFont* pFont = new CBitmapFont;
    if (!pFont->Load(pszName)) {
        ReleaseBitmapFont(pFont);
        return nullptr;
    }
    return pFont;
}

void AddRefBitmapFont(CBitmapFont* pFont)
{
    if (pFont)
        ++pFont->m_nRefs;
}

// The last release deletes the font, so the pointer must not be used after giving up one's own
// reference.
void ReleaseBitmapFont(CBitmapFont* pFont)
{
    if (!pFont)
        return;
    if (--pFont->m_nRefs <= 0) {
        pFont->Free();
        delete pFont;
    }
}

void DrawFontText(CBitmapFont* pFont, CSurface* pTarget, const char* pszText, int nLength, RECT* pRect, uint32_t dwFlags)
{
    if (!pFont || !pTarget || !pTarget->m_lpSurface)
        return;
    pFont->DrawText(*pTarget, pszText, nLength, pRect, dwFlags);
}

void DrawFontTextAt(CBitmapFont* pFont, CSurface* pTarget, int x, int y, const char* pszText, int nLength)
{
    if (!pFont || !pTarget || !pTarget->m_lpSurface)
        return;
    pFont->DrawTextAt(*pTarget, x, y, pszText, nLength);
}

void MeasureFontText(CBitmapFont* pFont, const char* pszText, int nLength, SIZE* pSize)
{
    if (!pFont) {
        pSize->cx = pSize->cy = 0;
        return;
    }
    pFont->MeasureText(pszText, nLength, pSize);
}

// A null text counts as length 0 and still measures one line high, unless the font is null too.
SIZE MeasureFontText(CBitmapFont* pFont, const char* pszText)
{
    SIZE s = {0, 0};
    MeasureFontText(pFont, pszText, pszText ? static_cast<int>(std::strlen(pszText)) : 0, &s);
    return s;
}
