/*
 * Exercises the engine's surface classes on the platform layer's DirectDraw: filling, colour
 * mapping, bitmap loading, resizing, blitting and recovery after a loss. The fixture starts
 * DirectDraw on a fresh temporary game folder for each test, then compares the number of live
 * surfaces with the count taken beforehand, so a leaked surface fails the test that made it.
 * Results are checked in raw pixel memory through KvGetSurfaceMemory, and failures are provoked
 * with KvMarkSurfaceLost.
 */
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "TempDir.h"
#include "bmpconv.h"
#include "directx.h"
#include "surface.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KvResetDeviceDescription();
        // Counted before InitDirectDraw, so any surface made during start-up must also be gone
        // when TearDown compares.
        m_nSurfaces = KvLiveSurfaceCount();
        std::filesystem::create_directories(m_dir.Path("game/data"));
        PlatformSetFoldersForTest(m_dir.Path("game"), m_dir.Path("user"));
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        ASSERT_EQ(InitDirectDraw(), 1);
        g_nScreenWidth = 640;
    }
    void TearDown() override
    {
        // The fixture's surfaces outlive the test body, so they are released by hand before
        // DirectDraw shuts down and the count is compared. Surfaces local to a test have already
        // been destroyed by then.
        m_a.Release();
        m_b.Release();
        DoneDirectX();
        EXPECT_EQ(KvLiveSurfaceCount(), m_nSurfaces);
    }
    void WriteBmp(const std::string& path, int w, int h)
    {
        std::vector<uint32_t> px(size_t(w) * h);
        // The remainder is at most 96, so the low byte runs from 0x80 to 0xE0 and never carries
        // into the other colours.
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = 0x00204080u + uint32_t(i % 97);
        ASSERT_TRUE(SavePictureAsBitmap(path.c_str(), w, h, px.data(), 24));
    }
    TempDir m_dir;
    CSysMemSurface m_a, m_b;
    int m_nSurfaces = 0;
};

} // namespace

TEST_F(SurfaceTest, FillsColoursAndBoxes)
{
    ASSERT_TRUE(m_a.Create(16, 16));
    EXPECT_TRUE(m_a.Fill(0));
    EXPECT_TRUE(m_a.FillRect(RECT{5, 5, 5, 9}, RGB(255, 255, 255))) << "empty: nothing drawn, still true";
    EXPECT_TRUE(m_a.FillBox(10, 10, 10, 10, RGB(255, 255, 255)));
    KvSurfaceMemory mem;
    ASSERT_TRUE(KvGetSurfaceMemory(m_a.m_lpSurface, &mem));
    int lit = 0;
    // Rows are stepped by lPitch, since a row in memory may be longer than its pixels; each pixel
    // is read as 16 bits.
    for (DWORD y = 0; y < mem.dwHeight; ++y)
        for (DWORD x = 0; x < mem.dwWidth; ++x)
            lit += *reinterpret_cast<uint16_t*>(mem.pBits + y * mem.lPitch + x * 2) != 0;
    EXPECT_EQ(lit, 1) << "the box includes its right and bottom edge: exactly one pixel";
    // White in 555 is 31<<10 | 31<<5 | 31 = 0x7FFF, and red in 565 is 31<<11 = 0xF800. A palette
    // format is expected to give 0 even for a real colour.
    struct Case {
        DDPIXELFORMAT f;
        COLORREF c;
        DWORD v;
    } cases[] = {{KvPixelFormat555(), RGB(255, 255, 255), 0x7FFF}, {KvPixelFormat565(), RGB(255, 255, 255), 0xFFFF},
                 {KvPixelFormat888(), RGB(255, 255, 255), 0xFFFFFF}, {KvPixelFormat565(), RGB(255, 0, 0), 0xF800},
                 {KvPixelFormatPalette8(), RGB(255, 0, 0), 0}};
    for (const Case& k : cases)
        EXPECT_EQ(MapRGBToPixelFormat(k.f, k.c), k.v);
}

TEST_F(SurfaceTest, LoadsBitmapsCappedAtTheScreenWidth)
{
    WriteBmp(m_dir.Path("game/data/wide.bmp"), 1024, 100);
    g_EngineConfig.ReadFromLibrary = 0;
    ASSERT_TRUE(m_a.LoadBitmap("wide.bmp"));
    const RECT r = m_a.GetRect();
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 100);
    EXPECT_FALSE(m_b.LoadBitmap("missing.bmp"));
    EXPECT_FALSE(m_b.LoadTextureBitmap("wide.bmp")) << "textures come only from the texture library";
    EXPECT_EQ(m_b.m_lpSurface, nullptr);

    // From the data library when the settings say so.
    std::ifstream in(m_dir.Path("game/data/wide.bmp"), std::ios::binary);
    // The extra parentheses around the first iterator keep this line from being parsed as a
    // function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The member's name differs in case from the one requested below, so finding it in the library
    // needs a match that ignores case.
    ASSERT_TRUE(WriteDataLibrary(m_dir.Path("lib.qbl").c_str(), {{"Wide.BMP", bytes}}, nullptr));
    ASSERT_EQ(g_DataLibrary.Open(m_dir.Path("lib.qbl").c_str()), 1);
    g_EngineConfig.ReadFromLibrary = 1;
    ASSERT_TRUE(m_b.LoadBitmap("wide.bmp"));
    EXPECT_EQ(m_b.GetRect().right, 640);
    g_DataLibrary.Close();
}

TEST_F(SurfaceTest, SmoothAndResizeStopOnALockedOutSurfaceAndKeepThePicture)
{
    ASSERT_TRUE(m_a.Create(8, 8));
    ASSERT_TRUE(m_a.Fill(RGB(200, 100, 50)));
    EXPECT_TRUE(m_a.Smooth());
    EXPECT_TRUE(m_a.Resize(4, 4));
    EXPECT_EQ(m_a.GetRect().right, 4);
    // Comparing pointers shows that a failed resize leaves the same surface in place: the
    // replacement has to exist before the old one is let go.
    LPDIRECTDRAWSURFACE before = m_a.m_lpSurface;
    EXPECT_FALSE(m_a.Resize(0, 4)) << "the new surface cannot be made";
    EXPECT_EQ(m_a.m_lpSurface, before) << "the old picture stays";
    KvMarkSurfaceLost(m_a.m_lpSurface);
    EXPECT_FALSE(m_a.Smooth()) << "a lost surface cannot be locked";
    EXPECT_FALSE(m_a.ResizeKeyed(2, 2, RGB(255, 0, 255)));
    EXPECT_EQ(m_a.m_lpSurface, before);
}

TEST_F(SurfaceTest, RestorableSurfacesBlitCopyAndReportLoss)
{
    CRestorableSurface dst, src;
    ASSERT_TRUE(dst.Create(16, 16));
    ASSERT_TRUE(src.Create(16, 16));
    RECT r = {0, 0, 8, 8};
    EXPECT_TRUE(dst.BltFrom(&r, src, &r, DDBLT_WAIT));

    // Without system-memory blits in either direction the rows are copied by hand.
    const BOOL saved = g_bSysMemBlits;
    // Both the flag and the capabilities are globals, so they are saved here and put back once the
    // copy by hand has been checked.
    const DDDeviceInfo savedCaps = g_2DDeviceInfo;
    g_bSysMemBlits = 0;
    g_2DDeviceInfo.Caps.dwSSBCaps = g_2DDeviceInfo.HELCaps.dwSSBCaps = 0;
    KvSurfaceMemory s;
    ASSERT_TRUE(KvGetSurfaceMemory(src.m_lpSurface, &s));
    // Two different bytes fill the first 16-bit pixel, so a half-copied or byte-swapped pixel
    // would show.
    s.pBits[0] = 0x12;
    s.pBits[1] = 0x34;
    EXPECT_TRUE(dst.BltFrom(&r, src, &r, DDBLT_WAIT));
    KvSurfaceMemory d;
    ASSERT_TRUE(KvGetSurfaceMemory(dst.m_lpSurface, &d));
    EXPECT_EQ(d.pBits[0], 0x12);
    EXPECT_EQ(d.pBits[1], 0x34);
    g_bSysMemBlits = saved;
    g_2DDeviceInfo = savedCaps;

    // A lost destination is restored, but the blit did not happen: it says so.
    g_bSysMemBlits = 1;
    KvMarkSurfaceLost(dst.m_lpSurface);
    EXPECT_FALSE(dst.Blt(&r, src.m_lpSurface, &r, DDBLT_WAIT, 0));
    EXPECT_EQ(dst.m_lpSurface->IsLost(), DD_OK) << "restored for the next blit";
    EXPECT_TRUE(dst.Blt(&r, src.m_lpSurface, &r, DDBLT_WAIT, 0));
    g_bSysMemBlits = saved;
}

TEST_F(SurfaceTest, RestorableSurfaceReloadsItsBitmapAfterALoss)
{
    WriteBmp(m_dir.Path("game/data/cursor.bmp"), 8, 8);
    CRestorableSurface s;
    ASSERT_TRUE(s.LoadBitmapFile(PlatformGamePathOf(m_dir.Path("game/data/cursor.bmp")).c_str()));
    KvSurfaceMemory mem;
    ASSERT_TRUE(KvGetSurfaceMemory(s.m_lpSurface, &mem));
    const uint8_t first = mem.pBits[0];
    KvMarkSurfaceLost(s.m_lpSurface);
    EXPECT_TRUE(s.Restore());
    // The memory is asked for again because a pointer obtained before the loss need not be valid
    // for the restored surface.
    ASSERT_TRUE(KvGetSurfaceMemory(s.m_lpSurface, &mem));
    EXPECT_EQ(mem.pBits[0], first);
    CRestorableSurface missing;
    EXPECT_FALSE(missing.LoadBitmapFile("none.bmp"));
}
