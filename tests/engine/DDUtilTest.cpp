/*
 * Turns small bitmap files into textures and surfaces and reads the pixels back to check row
 * order, alpha, colour key, size warnings and direct copying. The fixture starts a headless
 * display with its game folder inside a temporary directory and sends message boxes to g_boxes
 * instead of the screen. Tests write their input with Picture, load it with a descriptor from
 * Template or one filled in by hand, and look at raw memory through Pixel. Rows keep the file's
 * bottom-up order, so row 0 of a surface is the bottom of the picture.
 */
#include "3derr.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "HeadlessDisplayFixture.h"
#include "TempDir.h"
#include "TraceCapture.h"
#include "bmpconv.h"
#include "ddutil.h"
#include "directx.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Texts of the message boxes shown so far. The list is global because the handler set in SetUp
// captures nothing, and it outlives each test, so SetUp has to empty it.
std::vector<std::string> g_boxes;

class DDUtilTest : public HeadlessDisplayTest {
protected:
    void SetUp() override
    {
        HeadlessDisplayTest::SetUp();
        KvResetDeviceDescription();
        std::filesystem::create_directories(m_dir.Path("game"));
        PlatformSetFoldersForTest(m_dir.Path("game"), m_dir.Path("user"));
        ASSERT_TRUE(StartDisplay());
        g_boxes.clear();
        SetErrorMessageBox([](unsigned int, const char* text) {
            g_boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        SetErrorMessageBox(nullptr);
        HeadlessDisplayTest::TearDown();
    }
    // A picture of w x h whose top row is red and the rest blue.
    std::string Picture(const std::string& name, int w, int h, uint32_t top = 0xFF0000, uint32_t rest = 0x0000FF,
                        int bits = 24)
    {
        std::vector<uint32_t> px(size_t(w) * h, rest);
        std::fill(px.begin(), px.begin() + w, top);
        std::string path = m_dir.Path("game/" + name);
        EXPECT_TRUE(SavePictureAsBitmap(path.c_str(), w, h, px.data(), bits));
        return path;
    }
    static DDSURFACEDESC Template(const DDPIXELFORMAT& format, DWORD width = 0, DWORD caps = 0)
    {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        d.ddpfPixelFormat = format;
        d.dwWidth = width;
        d.ddsCaps.dwCaps = caps;
        return d;
    }
    // Rows are found by lPitch, as a row in memory may be longer than its pixels. Depths other
    // than 16 are read as four bytes. The failure value 0xDEADBEEF does not fit in 16 bits, so no
    // 5-6-5 or 4-4-4-4 pixel can be mistaken for it.
    static uint32_t Pixel(IDirectDrawSurface* s, int x, int y)
    {
        KvSurfaceMemory m;
        if (!KvGetSurfaceMemory(s, &m)) return 0xDEADBEEF;
        const BYTE* p = m.pBits + y * m.lPitch + x * int(m.format.dwRGBBitCount / 8);
        return m.format.dwRGBBitCount == 16 ? *reinterpret_cast<const uint16_t*>(p) : *reinterpret_cast<const uint32_t*>(p);
    }
    TempDir m_dir;
};

} // namespace

TEST_F(DDUtilTest, TextureSurfaceWithAlphaFromItsSecondPicture)
{
    const std::string tree = Picture("tree.bmp", 16, 16);
    Picture("treea.bmp", 16, 16, 0xFF0000, 0x000000, 16); // 5-6-5: top row opaque, the rest clear
    DDSURFACEDESC tmpl = Template(KvPixelFormat4444());
    IDirect3DTexture2* pTexture = nullptr;
    TraceCapture trace;
    IDirectDrawSurface* s = LoadTextureSurface(&pTexture, tree.c_str(), &tmpl, kTextureAlphaFile);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(pTexture, nullptr);
    const auto& lines = TraceCapture::Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Set alpha channel to " + m_dir.Path("game/treea.bmp") + " OK"),
              lines.end());
    // Rows lie in file order: the file's last row (the picture's top) is the surface's last.
    EXPECT_EQ(Pixel(s, 0, 15), 0xFF00u) << "red, alpha from the top row of treea.bmp";
    // The hex digits are alpha, red, green and blue: 0xFF00 is opaque red, 0x000F is blue with
    // alpha 0.
    EXPECT_EQ(Pixel(s, 0, 0), 0x000Fu) << "blue, clear";
    EXPECT_TRUE(g_boxes.empty());
    pTexture->Release();
    s->Release();
}

TEST_F(DDUtilTest, KeyedTextureKeepsItsColourKey)
{
    const std::string path = Picture("key.bmp", 8, 8, 0x000000, 0x00FF00);
    DDSURFACEDESC tmpl = Template(KvPixelFormat565());
    IDirect3DTexture2* pTexture = nullptr;
    g_bTransparency = 1;
    IDirectDrawSurface* s = LoadTextureSurface(&pTexture, path.c_str(), &tmpl, kTextureKeyBlack);
    ASSERT_NE(s, nullptr);
    // The key starts as 1 so that the 0 read below proves GetColorKey filled it in.
    DDCOLORKEY key = {1, 1};
    ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
    EXPECT_EQ(Pixel(s, 0, 0), 0x07E0u);
    pTexture->Release();
    s->Release();

    // pTexture still holds the address released above, so the null checked next shows that a
    // failed load clears the caller's pointer.
    EXPECT_EQ(LoadTextureSurface(&pTexture, m_dir.Path("game/missing.bmp").c_str(), &tmpl, 0), nullptr);
    EXPECT_EQ(pTexture, nullptr);
}

TEST_F(DDUtilTest, WarnsOfTexturesThatAreNotSquareOrAPowerOfTwoWithoutHardware)
{
    g_bHardwareRender = 0;
    // 16x8 has power-of-two sides but is not square; 48x48 is square but lies between 32 and 64;
    // 64x64 passes both checks. box is a printf pattern for the path, and an empty one means that
    // no box is expected.
    struct Case {
        int w, h;
        const char* box;
    } cases[] = {{16, 8, "%s is not square! (16x8)"}, {48, 48, "%s is not a power of two wide! (48x48)"}, {64, 64, ""}};
    for (const Case& c : cases) {
        g_boxes.clear();
        const std::string path = Picture("t.bmp", c.w, c.h);
        DDSURFACEDESC tmpl = Template(KvPixelFormat565());
        IDirect3DTexture2* pTexture = nullptr;
        IDirectDrawSurface* s = LoadTextureSurface(&pTexture, path.c_str(), &tmpl, 0);
        ASSERT_NE(s, nullptr) << c.w << "x" << c.h << ": loading goes on";
        char expected[512];
        std::snprintf(expected, sizeof expected, c.box, path.c_str());
        if (*c.box)
            EXPECT_EQ(g_boxes, std::vector<std::string>{expected});
        else
            EXPECT_TRUE(g_boxes.empty());
        pTexture->Release();
        s->Release();
    }
    // Without a name: an empty square of the template's width.
    DDSURFACEDESC tmpl = Template(KvPixelFormat565(), 32);
    IDirect3DTexture2* pTexture = nullptr;
    IDirectDrawSurface* s = LoadTextureSurface(&pTexture, nullptr, &tmpl, 0);
    ASSERT_NE(s, nullptr);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    s->GetSurfaceDesc(&d);
    EXPECT_EQ(d.dwWidth, 32u);
    EXPECT_EQ(d.dwHeight, 32u);
    pTexture->Release();
    s->Release();
}

TEST_F(DDUtilTest, CopiesABitmapFileIntoTheLockedSurface)
{
    const std::string path = Picture("copy.bmp", 4, 3);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = 4;
    d.dwHeight = 3;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    d.ddpfPixelFormat = KvPixelFormat565();
    IDirectDrawSurface* s = nullptr;
    ASSERT_EQ(g_lpDD->CreateSurface(&d, &s, nullptr), DD_OK);
    // DDCopyDIBitmap takes the descriptor by pointer, so it gets a copy and d stays as it was for
    // the second call.
    DDSURFACEDESC lock = d;
    EXPECT_EQ(DDCopyDIBitmap(s, &lock, path.c_str()), 0);
    EXPECT_EQ(Pixel(s, 0, 0), 0x001Fu) << "bottom row first: blue";
    EXPECT_EQ(Pixel(s, 3, 2), 0xF800u) << "the picture's top row last: red";

    // A bitmap of another width is left out; the surface keeps its picture.
    const std::string wide = Picture("wide.bmp", 9, 3, 0x00FF00, 0x00FF00);
    lock = d;
    EXPECT_EQ(DDCopyDIBitmap(s, &lock, wide.c_str()), 0);
    // Both calls return 0, so only the pixel tells a skipped copy from a real one: a copied green
    // would read 0x07E0.
    EXPECT_EQ(Pixel(s, 0, 0), 0x001Fu);
    s->Release();
}
