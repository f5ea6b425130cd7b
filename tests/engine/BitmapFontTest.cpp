/*
 * Loads, measures, wraps and draws text with a made-up bitmap font whose widths are simple enough
 * to add up by hand. SetUp packs one sound font and two unusable ones into a temporary library,
 * opens that as the global library, because LoadBitmapFont is given only a name, and loads "tiny".
 * The tests then measure on a throwaway surface or draw on m_target. TearDown lets go of all of it
 * and checks that the number of live surfaces is back where it started.
 */
#include "BitmapFont.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "GlyphFile.h"
#include "PictureCompare.h"
#include "TempDir.h"
#include "directx.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const uint32_t kKey = 0x00FF00FF;

// Spaces are 5 wide, letters 10, the line feed 7 and the rest 4, so a measured sum shows which
// glyphs went into it. Code 10 is also glyph 0, which unknown codes fall back to, hence the 7
// expected for "\xC8".
int TinyWidth(int c)
{
    if (c == ' ')
        return 5;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return 10;
    if (c == '\n')
        return 7;
    return 4;
}

// Codes 10..127: boxes of a colour of their own, 8 rows high, letters 10 wide.
CGlyphFile TinyFont()
{
    CGlyphFile f;
    f.m_nFirst = 10;
    f.m_nEnd = 128;
    f.m_nCount = f.m_nEnd - f.m_nFirst;
    f.m_nHeight = 8;
    f.m_dwKey = kKey;
    for (int c = f.m_nFirst; c < f.m_nEnd; ++c) {
        CGlyphImage g;
        g.m_nWidth = TinyWidth(c);
        // Each channel has bit 0x40 set, so no box colour can equal the key, whose green is 0. For
        // 'a' (97) the products leave 0x05, 0x7B and 0x15, giving 0x457B55.
        const uint32_t colour = ((c * 37u) & 0xFF) << 16 | ((c * 91u) & 0xFF) << 8 | ((c * 53u) & 0xFF) | 0x404040;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < g.m_nWidth; ++x) {
                // The last column and rows 0 and 7 stay key-coloured, which keeps neighbouring
                // glyphs and lines apart: a letter's outline covers columns 0 to 8 and rows 1 to
                // 6.
                const bool inside = x < g.m_nWidth - 1 && y >= 1 && y <= 6;
                const bool border = inside && (x == 0 || x == g.m_nWidth - 2 || y == 1 || y == 6);
                g.m_Pixels.push_back(border ? colour : kKey);
            }
        f.m_Glyphs.push_back(g);
    }
    return f;
}

class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_nSurfaces = KvLiveSurfaceCount();
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        ASSERT_EQ(InitDirectDraw(), 1);
        const std::vector<uint8_t> tiny = TinyFont().Write();
        std::vector<uint8_t> noSpace = tiny;
        noSpace[4] = 33; // first code 33: no space glyph
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("data0.QBL").c_str(),
                                     {{"Tiny.QFT", tiny}, {"Broken.QFT", {'Q', 'F', 'N', 'T', 1}}, {"NoSpace.QFT", noSpace}},
                                     nullptr));
        ASSERT_EQ(g_DataLibrary.Open(m_dir.Path("data0.QBL").c_str()), 1);
        m_pFont = LoadBitmapFont("tiny");
        ASSERT_NE(m_pFont, nullptr);
    }
    void TearDown() override
    {
        ReleaseBitmapFont(m_pFont);
        m_target.Release();
        g_DataLibrary.Close();
        DoneDirectX();
        EXPECT_EQ(KvLiveSurfaceCount(), m_nSurfaces);
    }
    RECT Measure(const char* text, RECT r, uint32_t flags)
    {
        CSysMemSurface s;
        s.Create(4, 4);
        DrawFontText(m_pFont, &s, text, static_cast<int>(std::strlen(text)), &r, flags | FONT_MEASURE);
        s.Release();
        return r;
    }
    TempDir m_dir;
    CBitmapFont* m_pFont = nullptr;
    CSysMemSurface m_target;
    int m_nSurfaces = 0;
};

} // namespace

TEST_F(BitmapFontTest, LoadsFromTheDataLibraryAndCountsReferences)
{
    EXPECT_EQ(m_pFont->m_nHeight, 8);
    EXPECT_EQ(m_pFont->m_nGlyphs, 118);
    EXPECT_EQ(m_pFont->m_nRefs, 1);
    AddRefBitmapFont(m_pFont);
    ReleaseBitmapFont(m_pFont);
    EXPECT_EQ(m_pFont->m_nRefs, 1);
    EXPECT_EQ(m_pFont->GetTabWidth(), 25);
    EXPECT_EQ(LoadBitmapFont("Missing"), nullptr);
    EXPECT_EQ(LoadBitmapFont("Broken"), nullptr);
    EXPECT_EQ(LoadBitmapFont("NoSpace"), nullptr);
    EXPECT_EQ(LoadBitmapFont(std::string(200, 'x').c_str()), nullptr);
    AddRefBitmapFont(nullptr);
    ReleaseBitmapFont(nullptr);
}

TEST_F(BitmapFontTest, MeasuresLinesAndUnknownCharacters)
{
    SIZE s;
    MeasureFontText(m_pFont, "ab\ncd", 5, &s);
    EXPECT_EQ(s.cx, 40) << "all four widths, not the widest line";
    EXPECT_EQ(s.cy, 16);
    MeasureFontText(m_pFont, "\xC8", 1, &s);
    EXPECT_EQ(s.cx, TinyWidth(10)) << "a code outside the font is glyph 0";
    MeasureFontText(nullptr, "ab", 2, &s);
    EXPECT_EQ(s.cx, 0);
    EXPECT_EQ(s.cy, 0);
    EXPECT_EQ(MeasureFontText(m_pFont, "a b").cx, 25);

    // Measure-only drawing grows the rectangle to the text, without centring.
    RECT r = Measure("ab\ncdef", RECT{10, 20, 10, 20}, FONT_CENTER);
    // The widest line counts here, "cdef" with 4 x 10, whereas MeasureFontText above adds up the
    // widths of all lines.
    EXPECT_EQ(r.right, 10 + 40);
    EXPECT_EQ(r.bottom, 20 + 16);
    r = Measure("ab\n", RECT{0, 0, 0, 0}, 0);
    EXPECT_EQ(r.bottom, 16) << "a final line feed adds a line";
    r = Measure("a\nb", RECT{0, 0, 0, 0}, FONT_SINGLELINE);
    EXPECT_EQ(r.bottom, 8) << "with 0x20 the line feed is a glyph on the same line";
    EXPECT_EQ(r.right, 10 + 7 + 10);
}

TEST_F(BitmapFontTest, WordWrapBreaksBeforeTheWordThatDoesNotFit)
{
    struct Case {
        // "abc def" needs 30 + 5 + 30 = 65, and a width of exactly 65 still wraps, so the text
        // must be narrower than the rectangle. At 20 even "abc" does not fit, yet no word is
        // split.
        int width;
        const char* expected;
    } cases[] = {{60, "abc\ndef"}, {65, "abc\ndef"}, {66, "abc def"}, {20, "abc\ndef"}};
    for (const Case& c : cases) {
        char text[] = "abc def";
        m_pFont->WrapText(text, 7, RECT{0, 0, c.width, 100});
        EXPECT_STREQ(text, c.expected) << c.width;
    }
    char three[] = "ab  cd ef\ngh";
    m_pFont->WrapText(three, 12, RECT{0, 0, 30, 100});
    // A line feed replaces a space in place, so the length stays the same; of the two spaces after
    // "ab" the first one remains.
    EXPECT_STREQ(three, "ab \ncd\nef\ngh");
}

TEST_F(BitmapFontTest, DrawsAlignedWrappedAndClippedText)
{
    ASSERT_TRUE(m_target.Create(96, 48));
    ASSERT_TRUE(m_target.Fill(RGB(0, 0, 64)));
    RECT r = {0, 0, 96, 16};
    DrawFontText(m_pFont, &m_target, "Ab\ncd", 5, &r, FONT_CENTER | FONT_RIGHT);
    r = RECT{0, 16, 96, 32};
    DrawFontText(m_pFont, &m_target, "xy", 2, &r, FONT_RIGHT | FONT_VCENTER);
    r = RECT{0, 32, 40, 44};
    // The wrapped text overruns the rectangle both ways: "LINES" is 50 wide against 40, and two
    // lines of 8 from row 32 reach row 48 while the rectangle ends at 44.
    DrawFontText(m_pFont, &m_target, "WIDE LINES", 10, &r, FONT_CENTER | FONT_WORDWRAP);
    DrawFontTextAt(m_pFont, &m_target, -5, 40, "Qq", 2);
    ExpectMatchesReference(m_target.m_lpSurface, "font_layout");
}
