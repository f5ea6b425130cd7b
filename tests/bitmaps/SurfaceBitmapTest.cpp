// Views of surfaces, BMP files put onto surfaces, colour keys and alpha from a key colour.
#include "3derr.h"
#include "BitmapTestSupport.h"
#include "DebugStream.h"
#include "ddutil.h"
#include "directx.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

using namespace bmptest;

namespace {

// The trace sink is a plain function pointer with no context argument, so captured lines have to
// go into a global. SetUp empties it, which lets a test index its own lines from 0.
std::vector<std::string> g_lines;
void Capture(const char* line) { g_lines.push_back(line); }

DDPIXELFORMAT Format(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof f;
    // The alpha flag follows the mask: without it the alpha mask of a DDPIXELFORMAT does not
    // count, so 5-6-5, built with a = 0, is described as having no alpha.
    f.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

const DDPIXELFORMAT k565Format = Format(16, 0xF800, 0x07E0, 0x001F);
const DDPIXELFORMAT k555Format = Format(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const DDPIXELFORMAT k4444Format = Format(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const DDPIXELFORMAT k8888Format = Format(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000);

// Indexed pixels have no channel masks; they stay zero and the palette attached to the surface
// supplies the colours.
DDPIXELFORMAT PaletteFormat()
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
    f.dwRGBBitCount = 8;
    return f;
}

// Gives each test its own DirectDraw object and keeps the list of surfaces to release. A surface
// that a test gets from somewhere other than Plain has to be pushed onto m_surfaces, or the live
// count in TearDown fails the test.
class SurfaceBitmap : public testing::Test {
protected:
    void SetUp() override
    {
        KvResetDeviceDescription();
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        g_lines.clear();
    }
    void TearDown() override
    {
        // The sink comes off first, so nothing traced during the releases reaches g_lines.
        // Surfaces go before the object that made them, and only then can the live count be
        // expected to be zero.
        SetEngineTraceSink(nullptr);
        for (IDirectDrawSurface* s : m_surfaces) s->Release();
        if (m_dd) m_dd->Release();
        EXPECT_EQ(KvLiveSurfaceCount(), 0);
    }
    // The fixture owns the returned surface, so callers must not release it. If creation fails,
    // the test is marked as failed but continues, and the result is null.
    IDirectDrawSurface* Plain(DWORD w, DWORD h, const DDPIXELFORMAT& format)
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = w;
        d.dwHeight = h;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.ddpfPixelFormat = format;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&d, &s, nullptr), DD_OK);
        if (s) m_surfaces.push_back(s);
        return s;
    }
    // Reads a pixel straight from the surface's memory, without going through the view functions
    // being tested. The bytes are joined lowest first: 00 F8 in a 16-bit surface comes back as
    // 0xF800.
    static DWORD Raw(IDirectDrawSurface* s, int x, int y)
    {
        KvSurfaceMemory m;
        KvGetSurfaceMemory(s, &m);
        // Rows are lPitch bytes apart, which may be more than width times pixel size. The
        // ptrdiff_t cast does the row product in signed pointer-sized arithmetic.
        const BYTE* p = m.pBits + ptrdiff_t(y) * m.lPitch + x * int(m.format.dwRGBBitCount / 8);
        DWORD v = 0;
        for (DWORD i = 0; i < m.format.dwRGBBitCount / 8; ++i) v |= DWORD(p[i]) << (8 * i);
        return v;
    }
    // Counterpart of Raw: stores as many low bytes of v as the pixel has and drops the rest, so
    // 0x1234 in a 16-bit surface is written as 34 12.
    static void SetRaw(IDirectDrawSurface* s, int x, int y, DWORD v)
    {
        KvSurfaceMemory m;
        KvGetSurfaceMemory(s, &m);
        BYTE* p = m.pBits + ptrdiff_t(y) * m.lPitch + x * int(m.format.dwRGBBitCount / 8);
        for (DWORD i = 0; i < m.format.dwRGBBitCount / 8; ++i) p[i] = BYTE(v >> (8 * i));
    }

    IDirectDraw* m_dd = nullptr;
    std::vector<IDirectDrawSurface*> m_surfaces;
};

} // namespace

TEST_F(SurfaceBitmap, ViewsDescribeTheSurfaceFormat)
{
    struct Case {
        DDPIXELFORMAT format;
        PixelLayout layout;
        int alpha;
    };
    const Case cases[] = {{k555Format, PixelLayout::L555, 1}, {k565Format, PixelLayout::L565, 0},
                          {k4444Format, PixelLayout::L4444, 4}, {k8888Format, PixelLayout::L8888, 8}};
    for (const Case& c : cases) {
        IDirectDrawSurface* s = Plain(5, 3, c.format);
        SurfaceDib view = GetDIB(s);
        ASSERT_NE(view.pbmi, nullptr);
        ASSERT_NE(view.pvBits, nullptr);
        EXPECT_EQ(view.pdds, s);
        EXPECT_EQ(view.pbmi->bmiHeader.biWidth, 5);
        EXPECT_EQ(view.pbmi->bmiHeader.biHeight, 3);
        EXPECT_EQ(view.pbmi->bmiHeader.biCompression, kDibBitFields);
        // The pitch may include padding, so only the minimum is fixed: five pixels need 10 bytes
        // at 16 bits and 20 at 32.
        EXPECT_GE(view.lPitch, LONG(5 * c.format.dwRGBBitCount / 8));
        int r, g, b, a;
        ASSERT_TRUE(GetPixelLayout(&r, &g, &b, &a, view.pbmi));
        EXPECT_EQ(a, c.alpha);
        EXPECT_EQ(GetDibLayout(view.pbmi), c.layout);
        // Releasing clears the header and the bits but leaves pdds set, so pdds alone does not
        // tell whether a view is still usable.
        ReleaseDIB(s, &view);
        EXPECT_EQ(view.pbmi, nullptr);
        EXPECT_EQ(view.pvBits, nullptr);
        EXPECT_EQ(view.pdds, s);
        EXPECT_EQ(g_hrLastError, DD_OK);
    }
}

TEST_F(SurfaceBitmap, PaletteSurfaceViewCarriesItsPaletteInTableOrder)
{
    IDirectDrawSurface* s = Plain(4, 2, PaletteFormat());
    PALETTEENTRY entries[256] = {};
    // Three different values, so that swapped channels show up: PALETTEENTRY starts with red,
    // whereas the RGBQUAD in the view's colour table starts with blue.
    entries[3] = PALETTEENTRY{10, 20, 30, 0};
    IDirectDrawPalette* pal = nullptr;
    ASSERT_EQ(m_dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &pal, nullptr), DD_OK);
    s->SetPalette(pal);
    // SetPalette makes the surface hold its own reference, so the local one can be dropped before
    // the view is made.
    pal->Release();
    SurfaceDib view = GetDIB(s);
    ASSERT_NE(view.pbmi, nullptr);
    EXPECT_EQ(view.pbmi->bmiHeader.biCompression, kDibRgb);
    EXPECT_EQ(view.pbmi->bmiHeader.biClrUsed, 256u);
    EXPECT_EQ(view.pbmi->bmiColors[3].rgbRed, 10);
    EXPECT_EQ(view.pbmi->bmiColors[3].rgbBlue, 30);
    int r, g, b, a;
    // Eight-bit pixels have no channel widths to report, even though the view itself is valid.
    EXPECT_FALSE(GetPixelLayout(&r, &g, &b, &a, view.pbmi));
    ReleaseDIB(s, &view);
}

TEST_F(SurfaceBitmap, LostSurfaceGivesAnEmptyViewThatEveryRoutineRefuses)
{
    IDirectDrawSurface* s = Plain(4, 4, k565Format);
    IDirectDrawSurface* other = Plain(2, 2, k565Format);
    // A lost surface cannot be locked until it is restored, which is how GetDIB is made to fail
    // here.
    KvMarkSurfaceLost(s);
    SetEngineTraceSink(Capture);
    SurfaceDib view = GetDIB(s);
    EXPECT_EQ(view.pvBits, nullptr);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines[0], "GetDIB() failed: Failed to make a BITMAPINFO struct from the surface");
    SurfaceDib good = GetDIB(other);
    // The empty view is passed as source and as destination, with a good view on the other side,
    // so each routine has to check both of its arguments.
    EXPECT_EQ(SmoothBitmap(&view), 0);
    EXPECT_FALSE(ResizeBitmap(&view, &good));
    EXPECT_FALSE(ResizeBitmapKeyed(&good, &view, 0));
    EXPECT_EQ(ConvertBitmapFormat(good, view), 0);
    ReleaseDIB(other, &good);
    ReleaseDIB(s, &view);
}

TEST_F(SurfaceBitmap, TrueColourBmpOntoAPaletteSurfaceSetsItsPalette)
{
    OwnedView pic(4, 2, 24);
    // Sets up distinct colour counts: four red pixels in row 0, then one green and three black in
    // row 1. The palette order expected below follows from 4, 3 and 1.
    for (LONG x = 0; x < 4; ++x) pic.Set24(x, 0, 0xFF0000);
    pic.Set24(0, 1, 0x00FF00);
    TempFolder dir;
    std::string path = dir.File("pic.bmp");
    ASSERT_TRUE(SaveBitmapFile(path.c_str(), pic.view));
    IDirectDrawSurface* s = Plain(4, 2, PaletteFormat());
    SurfaceDib view = GetDIB(s);
    ASSERT_TRUE(SetBitmapOntoSurface(path.c_str(), &view));
    ReleaseDIB(s, &view);
    IDirectDrawPalette* pal = nullptr;
    // The palette is read back from the surface, not from the view, which shows that the call
    // attached it. GetPalette adds a reference, hence the Release further down.
    ASSERT_EQ(s->GetPalette(&pal), DD_OK);
    PALETTEENTRY entries[256];
    pal->GetEntries(0, 0, 256, entries);
    pal->Release();
    EXPECT_EQ(entries[0].peRed, 0);
    // Red 255 keeps its top five bits: 255 >> 3 is 31, and 31 << 3 is 248.
    EXPECT_EQ(entries[1].peRed, 248); // the most frequent colour, through 5-5-5
    EXPECT_EQ(Raw(s, 1, 0), 1u);      // rows in file order: the file's first row is red
    EXPECT_EQ(Raw(s, 1, 1), 2u);      // black (three pixels) before green (one)
    EXPECT_EQ(Raw(s, 0, 1), 3u);
    EXPECT_FALSE(SetBitmapOntoSurface(dir.File("missing.bmp").c_str(), &view));
    EXPECT_FALSE(SetBitmapOntoSurface(HFILE_ERROR, &view));
}

TEST_F(SurfaceBitmap, StretchedPicturesComeOutUpright)
{
    OwnedView pic(64, 64, 24);
    // Row 0 of a DIB with positive height is its bottom row, whereas row 0 of a surface is its
    // top. Blue for y < 32 therefore has to arrive in the lower half of the surface.
    for (LONG y = 0; y < 64; ++y)
        for (LONG x = 0; x < 64; ++x) pic.Set24(x, y, y < 32 ? 0x0000FF : 0xFF0000); // bottom half blue
    TempFolder dir;
    std::string path = dir.File("pic.bmp");
    ASSERT_TRUE(SaveBitmapFile(path.c_str(), pic.view));
    // The picture passes through a system-memory surface made on the display's object.
    IDirectDrawSurface* s = Plain(64, 64, k565Format);
    SurfaceDib view = GetDIB(s);
    // This relies on g_lpDD being null on entry, so a test that sets the global has to clear it
    // again before it ends.
    EXPECT_FALSE(StretchBitmapOntoSurface(path.c_str(), &view)) << "no DirectDraw object to make it on";
    ReleaseDIB(s, &view);
    // QueryInterface returns a reference of its own, released at the end of the test. g_lpDDemu
    // only borrows the same pointer, so there is one Release for the two globals.
    ASSERT_EQ(m_dd->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&g_lpDD)), DD_OK);
    g_lpDDemu = g_lpDD;
    // 64 matches the picture's size and 128 doubles it, so both the one-to-one and the enlarging
    // case must keep the picture upright.
    for (DWORD side : {64u, 128u}) {
        s = Plain(side, side, k565Format);
        // Counted after the destination is created, so that any difference after the call comes
        // from the stretching.
        const int nSurfaces = KvLiveSurfaceCount();
        view = GetDIB(s);
        ASSERT_TRUE(StretchBitmapOntoSurface(path.c_str(), &view));
        ReleaseDIB(s, &view);
        EXPECT_EQ(Raw(s, 0, 0), 0xF800u) << side;          // top row red
        EXPECT_EQ(Raw(s, 0, int(side) - 1), 0x001Fu) << side; // bottom row blue
        EXPECT_EQ(KvLiveSurfaceCount(), nSurfaces) << "the system-memory surface is gone again";
    }
    // A header that claims more rows than the file holds makes no surface at all.
    std::vector<BYTE> bytes = EncodeBitmapFile(pic.view);
    const LONG huge = 16000;
    // The height is 8 bytes into the info header, which follows the 14-byte file header. memcpy is
    // used because offset 22 is not a multiple of four. At 192 bytes a row, 16000 rows would need
    // 3,072,000 bytes, while the file holds 12,288.
    std::memcpy(&bytes[14 + 8], &huge, 4);
    std::string lying = dir.File("lying.bmp");
    std::ofstream(lying, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    s = Plain(64, 64, k565Format);
    view = GetDIB(s);
    EXPECT_FALSE(StretchBitmapOntoSurface(lying.c_str(), &view));
    ReleaseDIB(s, &view);
    g_lpDD->Release();
    // Cleared so that no later test sees a pointer to the object that TearDown is about to
    // release.
    g_lpDD = nullptr;
    g_lpDDemu = nullptr;
}

TEST_F(SurfaceBitmap, AlphaPictureOntoASurface)
{
    OwnedView mask(2, 1, 16, k555[0], k555[1], k555[2]);
    // Full five-bit red in the second pixel; the first is left at zero. 31 widens to 31 << 3,
    // which is the 0xF8 expected in the alpha byte below.
    mask.Set16(1, 0, WORD(31 << 10));
    TempFolder dir;
    std::string path = dir.File("treea.bmp");
    ASSERT_TRUE(SaveBitmapFile(path.c_str(), mask.view));
    IDirectDrawSurface* s = Plain(2, 1, k8888Format);
    SurfaceDib view = GetDIB(s);
    ASSERT_TRUE(SetAlphaBitsOntoSurface(path.c_str(), &view));
    ReleaseDIB(s, &view);
    EXPECT_EQ(Raw(s, 0, 0) >> 24, 0u);
    EXPECT_EQ(Raw(s, 1, 0) >> 24, 0xF8u);
}

TEST_F(SurfaceBitmap, MatchingAColourLeavesTheFirstPixel)
{
    IDirectDrawSurface* s = Plain(2, 2, k565Format);
    // A value that neither red (0xF800) nor green (0x07E0) converts to, so a pixel overwritten
    // during matching and not put back would be noticed.
    SetRaw(s, 0, 0, 0x1234);
    EXPECT_EQ(MatchSurfaceColor(s, RGB(255, 0, 0)), 0xF800u);
    EXPECT_EQ(Raw(s, 0, 0), 0x1234u);
    // With CLR_INVALID there is no colour to convert, and the pixel already in the corner is
    // returned as it is.
    EXPECT_EQ(MatchSurfaceColor(s, CLR_INVALID), 0x1234u);
    ASSERT_EQ(SetSurfaceColorKey(s, RGB(0, 255, 0)), DD_OK);
    DDCOLORKEY key = {};
    ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    // Low and high are equal, so the key covers a single colour and not a range.
    EXPECT_EQ(key.dwColorSpaceLowValue, 0x07E0u);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0x07E0u);
    KvMarkSurfaceLost(s);
    EXPECT_EQ(MatchSurfaceColor(s, RGB(255, 0, 0)), CLR_INVALID);
    EXPECT_LT(SetSurfaceColorKey(s, RGB(255, 0, 0)), 0);
}

TEST_F(SurfaceBitmap, AlphaFromAKeyColour)
{
    IDirectDrawSurface* s = Plain(3, 1, k4444Format);
    // Black with alpha 15, red with alpha 0, and black with alpha 5. Both blacks must match the
    // key, so the comparison has to ignore the alpha nibble; red must become opaque, 0xFF00.
    SetRaw(s, 0, 0, 0xF000);
    SetRaw(s, 1, 0, 0x0F00); // red
    SetRaw(s, 2, 0, 0x5000);
    SetEngineTraceSink(Capture);
    ASSERT_EQ(SetAlphaFromColorKey(s, RGB(0, 0, 0)), DD_OK);
    EXPECT_EQ(Raw(s, 0, 0), 0x0000u);
    EXPECT_EQ(Raw(s, 1, 0), 0xFF00u);
    EXPECT_EQ(Raw(s, 2, 0), 0x0000u);
    // One opaque pixel is enough to keep the warning below from being traced.
    EXPECT_TRUE(g_lines.empty());

    // All black: every alpha nibble cleared, and the trace says so.
    SetRaw(s, 1, 0, 0x0000);
    ASSERT_EQ(SetAlphaFromColorKey(s, RGB(0, 0, 0)), DD_OK);
    EXPECT_EQ(Raw(s, 1, 0), 0x0000u);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], "Failed to set alpha channels correctly: All were transparent");

    IDirectDrawSurface* noAlpha = Plain(1, 1, k565Format);
    // 5-6-5 uses all 16 bits for colour, so there is nowhere to store alpha, and the call reports
    // an error even though the surface can be locked.
    EXPECT_EQ(SetAlphaFromColorKey(noAlpha, RGB(0, 0, 0)), E_UNEXPECTED);
    KvMarkSurfaceLost(s);
    EXPECT_LT(SetAlphaFromColorKey(s, RGB(0, 0, 0)), 0); // a failed lock is a failure
}

TEST(BitmapPaletteEntries, DefaultCubeAndPaletteFiles)
{
    PALETTEENTRY entries[256];
    ASSERT_EQ(LoadBitmapPaletteEntries(entries, nullptr), 0);
    EXPECT_EQ(entries[255].peRed, 255);
    EXPECT_EQ(entries[255].peGreen, 255);
    EXPECT_EQ(entries[255].peBlue, 255);
    EXPECT_EQ(entries[0].peRed, 0);
    // The default table treats the index as 3-3-2 bits. The top three bits, 101, give red 5 of 7,
    // so 5 * 255 / 7 = 182.
    EXPECT_EQ(entries[0b10100110].peRed, 5 * 255 / 7);

    // A file claiming far more colours than a table holds fills 256 entries, no more.
    BmpBytes b = MakeBmp(2, 2, 8);
    // Offset 46 is the colour count: 14 bytes of file header plus 32 into the info header.
    b.Put32(46, 100000);
    TempFolder dir;
    WriteWholeFile(dir.File("pal.bmp"), b.bytes);
    PALETTEENTRY guarded[257];
    // A marker just past the 256 entries; one entry too many would overwrite its sevens.
    guarded[256] = PALETTEENTRY{7, 7, 7, 7};
    LoadBitmapPaletteEntries(guarded, dir.File("pal.bmp").c_str());
    EXPECT_EQ(guarded[1].peRed, 0x01); // colour word 0x010203: blue 03, green 02, red 01
    EXPECT_EQ(guarded[1].peBlue, 0x03);
    EXPECT_EQ(guarded[256].peRed, 7);
}

TEST_F(SurfaceBitmap, BitmapFilesReloadIntoSurfaces)
{
    OwnedView pic(2, 2, 24);
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 2; ++x) pic.Set24(x, y, 0x00FF00);
    TempFolder dir;
    std::string path = dir.File("g.bmp");
    ASSERT_TRUE(SaveBitmapFile(path.c_str(), pic.view));
    IDirectDrawSurface* s = Plain(4, 4, k565Format);
    ASSERT_EQ(ReloadBitmapIntoSurface(s, path.c_str()), DD_OK);
    // The 2x2 picture has to be stretched over the whole 4x4 surface for the far corner to be
    // green.
    EXPECT_EQ(Raw(s, 3, 3), 0x07E0u);
    EXPECT_EQ(ReloadBitmapIntoSurface(s, dir.File("missing.bmp").c_str()), E_FAIL);
}

TEST_F(SurfaceBitmap, PlainSurfacesAndPalettesOnTheDisplayObject)
{
    // Borrowed without an added reference, so it is only set back to null at the end; TearDown
    // does the one release.
    g_lpDD = m_dd;
    IDirectDrawSurface* s = CreatePlainSurface(8, 4, DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(s, nullptr);
    m_surfaces.push_back(s);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    s->GetSurfaceDesc(&d);
    EXPECT_EQ(d.dwWidth, 8u);
    EXPECT_EQ(d.ddsCaps.dwCaps & DDSCAPS_OFFSCREENPLAIN, DDSCAPS_OFFSCREENPLAIN);
    SetEngineTraceSink(Capture);
    // A zero width is refused with a null result, and the trace line gives the size that was asked
    // for.
    EXPECT_EQ(CreatePlainSurface(0, 4, 0), nullptr);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.back(), "Could not create a 0x4 surface");

    OwnedView pic(3, 2, 24);
    pic.Set24(2, 1, 0xFF0000);
    TempFolder dir;
    std::string path = dir.File("logo.bmp");
    ASSERT_TRUE(SaveBitmapFile(path.c_str(), pic.view));
    // Zero for width and height takes the size from the picture, hence 3 by 2 below.
    IDirectDrawSurface* fromBitmap = CreateSurfaceFromBitmap(path.c_str(), 0, 0, DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(fromBitmap, nullptr);
    m_surfaces.push_back(fromBitmap);
    fromBitmap->GetSurfaceDesc(&d);
    EXPECT_EQ(d.dwWidth, 3u);
    EXPECT_EQ(d.dwHeight, 2u);
    EXPECT_EQ(CreateSurfaceFromBitmap(dir.File("none.bmp").c_str(), 0, 0, 0), nullptr);

    IDirectDrawPalette* pal = LoadBitmapPalette(nullptr);
    ASSERT_NE(pal, nullptr);
    PALETTEENTRY entries[256];
    pal->GetEntries(0, 0, 256, entries);
    EXPECT_EQ(entries[255].peBlue, 255);
    EXPECT_EQ(entries[7].peFlags, 0x40);
    // The fixture tracks surfaces only, so a test has to release its palettes itself.
    pal->Release();
    g_lpDD = nullptr;
}
