// Reading and writing bitmap font files.
#include "GlyphFile.h"

#include <cstring>
#include <strings.h>

namespace {

// A cursor over the caller's bytes: p and left move together, and a read that finds fewer than 4
// bytes fails without moving either.
struct Reader {
    const uint8_t* p;
    size_t left;
    bool U32(uint32_t* v)
    {
        if (left < 4)
            return false;
        *v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
            | (static_cast<uint32_t>(p[3]) << 24);
        p += 4;
        left -= 4;
        return true;
    }
    bool I32(int32_t* v)
    {
        uint32_t u;
        if (!U32(&u))
            return false;
        *v = static_cast<int32_t>(u);
        return true;
    }
};

// The counterpart of Reader::U32, low byte first whatever the machine's byte order: 0x102 is
// stored as 02 01 00 00.
void Put(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool Fail(std::string* pstrError, const char* pszWhy)
{
    if (pstrError)
        *pstrError = pszWhy;
    return false;
}

} // namespace

bool CGlyphFile::Read(const void* pData, size_t size, std::string* pstrError)
{
    // A failed read leaves the font without glyphs, while the other fields keep their former
    // values until the whole file has passed.
    m_Glyphs.clear();
    if (!pData)
        return Fail(pstrError, "no font data");
    Reader r{static_cast<const uint8_t*>(pData), size};
    // The size test comes first so that the comparison stays inside the data; the magic is
    // accepted in upper or lower case.
    if (size < 4 || strncasecmp(reinterpret_cast<const char*>(r.p), "QFNT", 4) != 0)
        return Fail(pstrError, "not a font file (wrong magic)");
    r.p += 4;
    r.left -= 4;
    int32_t first, end, height;
    uint32_t key;
    if (!r.I32(&first) || !r.I32(&end) || !r.I32(&height) || !r.U32(&key))
        return Fail(pstrError, "the font header is cut short");
    // The subtraction is done in 64 bits because two arbitrary 32-bit codes from the file could
    // overflow it. Codes 32 to 127 (one past the last) give 95 glyphs.
    const int64_t count = static_cast<int64_t>(end) - first;
    if (count < 1 || count > 255)
        return Fail(pstrError, "the glyph count is outside 1..255");
    if (first < 0 || end > 256)
        return Fail(pstrError, "the character codes lie outside 0..255");
    if (32 < first || 32 >= end)
        return Fail(pstrError, "the font has no space character");
    if (height < 1 || height > kMaxHeight)
        return Fail(pstrError, "the glyph height is outside 1..1024");

    std::vector<CGlyphImage> glyphs(static_cast<size_t>(count));
    for (CGlyphImage& g : glyphs) {
        if (!r.I32(&g.m_nWidth))
            return Fail(pstrError, "the glyphs are cut short");
        if (g.m_nWidth < 0 || g.m_nWidth > kMaxWidth)
            return Fail(pstrError, "a glyph width is outside 0..1024");
        const size_t pixels = static_cast<size_t>(g.m_nWidth) * static_cast<size_t>(height);
        // Checked before the resize, so a false width cannot claim memory the file does not back,
        // and the U32 calls below cannot fail. A width of 0 passes with no pixels.
        if (r.left / 4 < pixels)
            return Fail(pstrError, "a glyph does not fit the file");
        g.m_Pixels.resize(pixels);
        for (size_t i = 0; i < pixels; ++i)
            r.U32(&g.m_Pixels[i]);
    }
    m_nFirst = first;
    m_nEnd = end;
    m_nCount = static_cast<int32_t>(count);
    m_dwKey = key;
    m_nHeight = height;
    m_Glyphs = std::move(glyphs);
    return true;
}

std::vector<uint8_t> CGlyphFile::Write() const
{
    // The order must match Read. The count is not stored, since Read derives it from the two
    // codes; nothing is checked here, so m_Glyphs must already agree with those codes and the
    // height.
    std::vector<uint8_t> out = {'Q', 'F', 'N', 'T'};
    Put(out, static_cast<uint32_t>(m_nFirst));
    Put(out, static_cast<uint32_t>(m_nEnd));
    Put(out, static_cast<uint32_t>(m_nHeight));
    Put(out, m_dwKey);
    for (const CGlyphImage& g : m_Glyphs) {
        Put(out, static_cast<uint32_t>(g.m_nWidth));
        for (uint32_t px : g.m_Pixels)
            Put(out, px);
    }
    return out;
}
