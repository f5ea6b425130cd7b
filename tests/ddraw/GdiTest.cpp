// GDI on surfaces and bitmaps: the colour rule, lines, shapes, text and DIBs.
#include "DDrawTestSupport.h"
#include "win/gdi.h"

#include <cstring>
#include <string>

namespace {

// Device contexts taken through SurfaceDC are kept in m_dcs with their surfaces, so the tests can
// leave them out at the end. A test that calls GetDC itself must also release it.
class GdiTest : public DDrawTest {
protected:
    // A surface and its device context, released by the fixture.
    HDC SurfaceDC(DWORD width, DWORD height, const DDPIXELFORMAT& format, IDirectDrawSurface** ppSurface = nullptr)
    {
        IDirectDrawSurface* s = Plain(width, height, format);
        HDC hdc = nullptr;
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand
        // in a function that returns an HDC.
        EXPECT_EQ(s->GetDC(&hdc), DD_OK);
        m_dcs.push_back({s, hdc});
        if (ppSurface) *ppSurface = s;
        return hdc;
    }
    void TearDown() override
    {
        // The contexts go back before the base class tears down, while the surfaces are still
        // there to take them.
        for (auto& [s, hdc] : m_dcs) s->ReleaseDC(hdc);
        DDrawTest::TearDown();
    }
    // The picture as text: '#' where the pixel is not 0, '.' elsewhere.
    static std::string Picture(IDirectDrawSurface* s)
    {
        // Drawing in black cannot be told from no drawing here, since both give '.'. The tests
        // compare the result while the DC is still out.
        KvSurfaceMemory m;
        KvGetSurfaceMemory(s, &m);
        std::string out;
        for (DWORD y = 0; y < m.dwHeight; ++y) {
            for (DWORD x = 0; x < m.dwWidth; ++x) out += Pixel(s, int(x), int(y)) ? '#' : '.';
            out += '\n';
        }
        return out;
    }
    std::vector<std::pair<IDirectDrawSurface*, HDC>> m_dcs;
};

// The colour-to-pixel rule that colour keys are made with: each channel keeps
// its top bits; reading widens by shifting without replication.
TEST_F(GdiTest, SetPixelAndGetPixelFollowTheChannelRule)
{
    // pixel is the raw value expected in memory. readBack is the colour expected from both
    // SetPixel and GetPixel, which is the stored colour and not the one asked for.
    struct Case { const char* name; DDPIXELFORMAT format; COLORREF colour; DWORD pixel; COLORREF readBack; };
    const Case cases[] = {
        {"565 green", KvPixelFormat565(), RGB(0, 255, 0), 0x07E0, RGB(0, 252, 0)},
        {"565 white", KvPixelFormat565(), RGB(255, 255, 255), 0xFFFF, RGB(248, 252, 248)},
        {"565 low bits dropped", KvPixelFormat565(), RGB(7, 3, 7), 0x0000, RGB(0, 0, 0)},
        {"555 green", KvPixelFormat555(), RGB(0, 255, 0), 0x03E0, RGB(0, 248, 0)},
        {"555 mixed", KvPixelFormat555(), RGB(0x84, 0x42, 0x21), (16u << 10) | (8u << 5) | 4u, RGB(0x80, 0x40, 0x20)},
        {"1555 green", KvPixelFormat1555(), RGB(0, 255, 0), 0x03E0, RGB(0, 248, 0)},
        {"888", KvPixelFormat888(), RGB(1, 2, 3), 0x010203, RGB(1, 2, 3)},
        {"8888", KvPixelFormat8888(), RGB(0xAB, 0xCD, 0xEF), 0x00ABCDEF, RGB(0xAB, 0xCD, 0xEF)},
        {"4444", KvPixelFormat4444(), RGB(0xFF, 0x80, 0x10), 0x0F81, RGB(0xF0, 0x80, 0x10)},
    };
    // "555 mixed" shows the rule: 0x84, 0x42 and 0x21 shifted right by 3 give 16, 8 and 4, and
    // shifted left again give 0x80, 0x40 and 0x20. The formats with alpha get alpha bits of 0, so
    // 4444 stores 0x0F81 and not 0xFF81.
    for (const Case& c : cases) {
        IDirectDrawSurface* s = nullptr;
        HDC hdc = SurfaceDC(2, 2, c.format, &s);
        EXPECT_EQ(SetPixel(hdc, 1, 1, c.colour), c.readBack) << c.name;
        EXPECT_EQ(Pixel(s, 1, 1), c.pixel) << c.name;
        EXPECT_EQ(GetPixel(hdc, 1, 1), c.readBack) << c.name;
        // On a surface 2 wide, x = 2 is the first column outside, and x = -1 below is the last one
        // before it.
        EXPECT_EQ(SetPixel(hdc, 2, 0, c.colour), CLR_INVALID) << c.name;
        EXPECT_EQ(GetPixel(hdc, -1, 0), CLR_INVALID) << c.name;
    }
}

// Reading a pixel and writing the colour back restores it: the remembered
// pixel (0, 0) of a colour-key probe is put back this way.
TEST_F(GdiTest, GetPixelThenSetPixelRestoresEveryPixel)
{
    for (const DDPIXELFORMAT& format : {KvPixelFormat565(), KvPixelFormat555()}) {
        // 256 x 256 is 65536 pixels, so in 565 each 16-bit value appears once, value v at (v %
        // 256, v / 256). In 555 the mask 0x7FFF clears the unused top bit, which a COLORREF has no
        // place for and the round trip could not bring back.
        IDirectDrawSurface* s = Plain(256, 256, format);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) SetPixelRaw(s, x, y, DWORD(y * 256 + x) & (format.dwGBitMask == 0x07E0 ? 0xFFFFu : 0x7FFFu));
        HDC hdc = nullptr;
        ASSERT_EQ(s->GetDC(&hdc), DD_OK);
        // The trip is lossless because widening puts zeros in the low bits and narrowing drops
        // just those: a 5-bit 31 reads as 248, and 248 >> 3 is 31 again.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) SetPixel(hdc, x, y, GetPixel(hdc, x, y));
        ASSERT_EQ(s->ReleaseDC(hdc), DD_OK);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                ASSERT_EQ(Pixel(s, x, y), DWORD(y * 256 + x) & (format.dwGBitMask == 0x07E0 ? 0xFFFFu : 0x7FFFu));
    }
}

TEST_F(GdiTest, PaletteSurfaceTakesTheNearestEntryLowestOnTies)
{
    IDirectDrawSurface* s = Plain(2, 1, KvPixelFormatPalette8());
    PALETTEENTRY entries[256] = {};
    // The unused entries must not stay black. (0, 0, 0) is as far from (5, 5, 0) as entries 3 and
    // 7 are, so entry 0 would win the tie as the lowest.
    for (auto& e : entries) e = {200, 200, 200, 0};
    entries[3] = {10, 0, 0, 0};
    entries[7] = {0, 10, 0, 0};   // as far from (5, 5, 0) as entry 3
    entries[9] = {100, 100, 100, 0};
    IDirectDrawPalette* p = nullptr;
    ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &p, nullptr), DD_OK);
    s->SetPalette(p);
    // The surface holds its own reference to the palette, so the test can drop its one here.
    p->Release();
    HDC hdc = nullptr;
    ASSERT_EQ(s->GetDC(&hdc), DD_OK);
    // Squared distances: entry 3 gives 25 + 25 = 50 and entry 7 gives 25 + 25 = 50, so the lower
    // index is taken. The return value is the colour of that entry.
    EXPECT_EQ(SetPixel(hdc, 0, 0, RGB(5, 5, 0)), RGB(10, 0, 0));
    // Entry 9 is at 100 + 100 + 0 = 200, while the (200, 200, 200) entries are at 12100 + 8100 +
    // 10000 = 30200.
    SetPixel(hdc, 1, 0, RGB(90, 110, 100));
    ASSERT_EQ(s->ReleaseDC(hdc), DD_OK);
    EXPECT_EQ(Pixel(s, 0, 0), 3u);
    EXPECT_EQ(Pixel(s, 1, 0), 9u);
    // The DC went back above, so a second release finds none.
    EXPECT_EQ(s->ReleaseDC(hdc), DDERR_NODC);
}

TEST_F(GdiTest, LinesLeaveOutTheEndPointAndClip)
{
    IDirectDrawSurface* s = nullptr;
    HDC hdc = SurfaceDC(8, 5, KvPixelFormat565(), &s);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(hdc, pen);
    EXPECT_NE(old, nullptr);
    MoveToEx(hdc, 0, 0, nullptr);
    // Four pixels, x = 0 to 3.
    LineTo(hdc, 4, 0);
    MoveToEx(hdc, 7, 4, nullptr);
    // The line passes through (5, 3). At x = 4 it is at y = 2.5 and the picture wants row 2; the
    // end point (3, 2) stays blank.
    LineTo(hdc, 3, 2);
    // Far outside the surface: only the visible part, and quickly.
    MoveToEx(hdc, -2000000000, 4, nullptr);
    // The distance in x is 4,000,000,000, more than a signed 32-bit number holds, so the clipping
    // arithmetic has to be wider than the coordinates.
    LineTo(hdc, 2000000000, 4);
    MoveToEx(hdc, 6, -100000, nullptr);
    LineTo(hdc, 6, 100000);
    POINT at = {};
    // LineTo moves the current position to its end point even when that is outside the surface, so
    // the old position handed back is (6, 100000).
    MoveToEx(hdc, 0, 0, &at);
    EXPECT_EQ(at.x, 6);
    EXPECT_EQ(at.y, 100000);
    EXPECT_EQ(Picture(s),
              "####..#.\n"
              "......#.\n"
              "....#.#.\n"
              ".....##.\n"
              "########\n");
    // The pen is taken out of the DC before it is deleted, since GDI objects must not be deleted
    // while selected.
    SelectObject(hdc, old);
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(GdiTest, PenStylesAndWidths)
{
    IDirectDrawSurface* s = nullptr;
    HDC hdc = SurfaceDC(12, 5, KvPixelFormat555(), &s);
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    HPEN wide = CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    HPEN none = CreatePen(PS_NULL, 1, RGB(255, 0, 0));
    SelectObject(hdc, dotted);
    MoveToEx(hdc, 0, 0, nullptr);
    // The dotted pen repeats two pixels on and two off, starting with on; the gaps are left
    // untouched.
    LineTo(hdc, 12, 0);
    SelectObject(hdc, wide);
    MoveToEx(hdc, 1, 3, nullptr);
    // The thin line would cover x = 1 to 4 on row 3. Width 3 adds one pixel on each side, which
    // gives x = 0 to 5 on rows 2 to 4.
    LineTo(hdc, 5, 3);
    SelectObject(hdc, none);
    MoveToEx(hdc, 0, 4, nullptr);
    // The null pen runs over row 4, so that row must show the wide line's pixels and nothing more.
    LineTo(hdc, 12, 4);
    EXPECT_EQ(Picture(s),
              "##..##..##..\n"
              "............\n"
              "######......\n"
              "######......\n"
              "######......\n");
    // The stock pen replaces the last selected pen, which leaves all three free to be deleted.
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    for (HPEN p : {dotted, wide, none}) EXPECT_TRUE(DeleteObject(p));
}

TEST_F(GdiTest, RectanglesAndPolygons)
{
    IDirectDrawSurface* s = nullptr;
    HDC hdc = SurfaceDC(10, 8, KvPixelFormat565(), &s);
    HBRUSH brush = CreateSolidBrush(RGB(220, 220, 0));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    SelectObject(hdc, brush);
    SelectObject(hdc, pen);
    // Right and bottom are left out, so this covers x = 0 to 3 and y = 0 to 2, outline included.
    Rectangle(hdc, 0, 0, 4, 3);
    POINT triangle[3] = {{5, 1}, {9, 7}, {5, 7}};
    // Unlike a single LineTo, the closed outline reaches all its corners, so (9, 7) is drawn.
    Polygon(hdc, triangle, 3);
    EXPECT_EQ(Picture(s),
              "####......\n"
              "####.#....\n"
              "####.##...\n"
              ".....##...\n"
              ".....###..\n"
              ".....####.\n"
              ".....####.\n"
              ".....#####\n");
    // Interior of the rectangle is the brush, outline the pen.
    EXPECT_EQ(Pixel(s, 1, 1), ((220u >> 3) << 11) | ((220u >> 2) << 5));
    // The two colours differ in the raw pixel: the pen's full red and green give 0xFFE0, and the
    // brush's 220 gives 27 and 55, which is 0xDEE0.
    EXPECT_EQ(Pixel(s, 0, 0), 0xFFE0u);
    EXPECT_EQ(Pixel(s, 4, 0), 0u) << "right edge left out";
    // Clipped polygon far outside: nothing breaks, the visible part is filled.
    SelectObject(hdc, GetStockObject(NULL_PEN));
    // The null pen leaves the fill alone to paint, so all 80 pixels must now hold the brush
    // colour, even where the pen drew before.
    POINT huge[4] = {{-100000, -100000}, {100000, -100000}, {100000, 100000}, {-100000, 100000}};
    Polygon(hdc, huge, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(Pixel(s, x, y), ((220u >> 3) << 11) | ((220u >> 2) << 5));
    // Covers x = 2 to 5 and y = 2 to 4. (5, 4) is the last pixel inside and (6, 4) the first one
    // past the right edge.
    RECT r = {2, 2, 6, 5};
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(FillRect(hdc, &r, black), 1);
    EXPECT_EQ(Pixel(s, 5, 4), 0u);
    EXPECT_NE(Pixel(s, 6, 4), 0u);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    RECT frame = {0, 0, 10, 8};
    // The frame is one pixel wide just inside the rectangle, so it reaches (9, 7) and leaves the
    // black of FillRect at (5, 4).
    EXPECT_EQ(FrameRect(hdc, &frame, white), 1);
    EXPECT_EQ(Pixel(s, 9, 7), 0xFFFFu);
    EXPECT_EQ(Pixel(s, 5, 4), 0u);
    // The yellow brush is still selected at this point and has to be replaced before its deletion;
    // the pen already was, by NULL_PEN.
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_TRUE(DeleteObject(pen));
}

TEST_F(GdiTest, PolygonFillsPixelCentresInside)
{
    IDirectDrawSurface* s = nullptr;
    HDC hdc = SurfaceDC(8, 6, KvPixelFormat565(), &s);
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    // With a pen the outline would cover pixels along the slanted edge and hide what the fill rule
    // chose.
    SelectObject(hdc, GetStockObject(NULL_PEN));
    POINT triangle[3] = {{0, 0}, {8, 0}, {0, 6}};
    // The slanted edge is at x = 8 - 4y / 3. Row 0 is sampled at y = 0.5, where the edge is at
    // 7.33, so centres 0.5 to 6.5 are inside: seven pixels. Row 3, at y = 3.5, has the edge at
    // 3.33 and gets three.
    Polygon(hdc, triangle, 3);
    EXPECT_EQ(Picture(s),
              "#######.\n"
              "######..\n"
              "#####...\n"
              "###.....\n"
              "##......\n"
              "#.......\n");
}

TEST_F(GdiTest, TextExtentsAndDrawing)
{
    IDirectDrawSurface* s = nullptr;
    HDC hdc = SurfaceDC(80, 20, KvPixelFormat565(), &s);
    HFONT font = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                            DEFAULT_QUALITY, VARIABLE_PITCH, "Arial");
    ASSERT_NE(font, nullptr);
    SelectObject(hdc, font);
    TEXTMETRICA tm = {};
    ASSERT_TRUE(GetTextMetrics(hdc, &tm));
    EXPECT_EQ(tm.tmHeight, 12) << "a positive height is the cell height";
    SIZE hello = {}, h = {}, ello = {}, empty = {};
    ASSERT_TRUE(GetTextExtentPoint32(hdc, "Hello", 5, &hello));
    ASSERT_TRUE(GetTextExtentPoint32(hdc, "H", 1, &h));
    ASSERT_TRUE(GetTextExtentPoint32(hdc, "ello", 4, &ello));
    ASSERT_TRUE(GetTextExtentPoint32(hdc, "", 0, &empty));
    // Widths simply add up, with no kerning between "H" and "ello".
    EXPECT_EQ(hello.cx, h.cx + ello.cx);
    EXPECT_EQ(hello.cy, 12);
    EXPECT_EQ(empty.cx, 0);
    EXPECT_GT(hello.cx, 15);
    EXPECT_LT(hello.cx, 35);
    SIZE wide = {};
    // A negative height asks for the character height without the internal leading, so this font's
    // cell need not be 11 high.
    HFONT bold = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
    SelectObject(hdc, bold);
    ASSERT_TRUE(GetTextExtentPoint32(hdc, "Hello", 5, &wide));
    EXPECT_GE(wide.cx, hello.cx) << "bold is not narrower";

    // Opaque text fills its cell with the background colour; transparent text does not.
    SelectObject(hdc, font);
    SetTextColor(hdc, RGB(255, 255, 255));
    SetBkColor(hdc, RGB(0, 0, 255));
    SetBkMode(hdc, OPAQUE);
    // The cell starts at (2, 2) and is 12 high, so it covers rows 2 to 13.
    ASSERT_TRUE(TextOut(hdc, 2, 2, "Hello", 5));
    int white = 0, blue = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x) {
            // In 565 the text colour is 0xFFFF and the background 0x001F. A blended value inside
            // the cell would land in the last branch and fail, so glyph edges must be hard.
            DWORD p = Pixel(s, x, y);
            bool inCell = x >= 2 && x < 2 + hello.cx && y >= 2 && y < 14;
            if (p == 0xFFFF) { ++white; EXPECT_TRUE(inCell) << x << "," << y; }
            else if (p == 0x001F) { ++blue; EXPECT_TRUE(inCell); }
            else EXPECT_FALSE(inCell) << x << "," << y;
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(white + blue, hello.cx * 12);

    // Clipped text stays in its rectangle; transparent leaves the rest.
    RECT all = {0, 0, 80, 20};
    EXPECT_EQ(Fill(s, nullptr, 0), DDERR_SURFACEBUSY) << "no blits while the DC is out";
    // The refused Fill changed nothing, so the opaque text is cleared through GDI.
    FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetBkMode(hdc, TRANSPARENT);
    RECT clip = {0, 0, 6, 20};
    // The clip ends before x = 6 and the text starts at x = 2, so at most four of its columns can
    // show.
    ASSERT_TRUE(ExtTextOut(hdc, 2, 2, ETO_CLIPPED, &clip, "Hello", 5, nullptr));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            if (x >= 6) {
                ASSERT_EQ(Pixel(s, x, y), 0u);
            }
    // Text far outside the surface is clipped without trouble.
    EXPECT_TRUE(TextOut(hdc, 2000000000, -2000000000, "Hello", 5));
    // font is the one still selected; bold was replaced earlier.
    SelectObject(hdc, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_TRUE(DeleteObject(bold));
}

TEST_F(GdiTest, DefaultFontDrawsWithoutAFontSelected)
{
    HDC hdc = SurfaceDC(100, 20, KvPixelFormat565());
    SIZE size = {};
    ASSERT_TRUE(GetTextExtentPoint32(hdc, "Profile", 7, &size));
    // The DC starts with a usable font whose cell is 16 high, without any SelectObject.
    EXPECT_EQ(size.cy, 16);
    EXPECT_TRUE(TextOut(hdc, 0, 0, "Profile", 7));
}

TEST_F(GdiTest, BadHandlesFailCleanly)
{
    // No call handed out these handle values. Each function has to answer with its own failure
    // value: CLR_INVALID, FALSE or null.
    HDC bogus = reinterpret_cast<HDC>(0x1000);
    EXPECT_EQ(SetPixel(bogus, 0, 0, 0), CLR_INVALID);
    EXPECT_FALSE(LineTo(bogus, 1, 1));
    EXPECT_EQ(SelectObject(bogus, GetStockObject(BLACK_PEN)), nullptr);
    EXPECT_FALSE(DeleteObject(reinterpret_cast<HGDIOBJ>(0x2000)));
    SIZE size;
    EXPECT_FALSE(GetTextExtentPoint32(bogus, "a", 1, &size));
    // 99 is not a pen style, so no pen is made.
    EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
}

} // namespace
