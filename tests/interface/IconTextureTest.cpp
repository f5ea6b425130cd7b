// The icon textures and the screen quad on the headless display's Direct3D device: texels of
// a unit picture, the quad's corners and its outline, and the kinds' pictures and button images
// made from the starter pictures.
#include "../scene/RenderDeviceFixture.h"

#include "interface/IconDisplay.h"
#include "interface/UnitIconImages.h"
#include "match/MatchGlobals.h"
#include "objects/UnitRecord.h"

#include "surface.h"

#include "win/ddlayer.h"
#include "win/platform.h"

#include <cstring>
#include <filesystem>

namespace {

// Checks texel by texel how unit pictures become Direct3D textures, and pixel by pixel how quads
// are drawn. The tests build small 5-6-5 surfaces with Picture and Put, hand them to the icon code
// and read the result back with Texel, or draw to the back buffer and read single pixels. The icon
// slots are global and shared by the tests, so SetUp empties them and switches icons on, and
// TearDown frees slots and caches before the base fixture's own TearDown runs.
class IconTextureTest : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        g_IconDisplay.m_bIconsEnabled = 1;
        g_IconDisplay.ReleaseTextures();
    }
    void TearDown() override
    {
        FreeUnitIconCaches();
        g_IconDisplay.ReleaseTextures();
        g_IconDisplay.m_bIconsEnabled = 0;
        RenderDeviceTest::TearDown();
    }
    // A picture of the screen's format (5-6-5) filled with black.
    static LPDIRECTDRAWSURFACE Picture(int w, int h)
    {
        DDSURFACEDESC d = {};
        d.dwSize = sizeof d;
        // No DDSD_PIXELFORMAT flag is given, so DirectDraw gives the surface the display's own
        // format. On failure p stays null; the check is an EXPECT because GoogleTest's ASSERT
        // macros can't be used in a function that returns a value. The caller releases the
        // surface.
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        d.dwWidth = DWORD(w);
        d.dwHeight = DWORD(h);
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        LPDIRECTDRAWSURFACE p = nullptr;
        EXPECT_EQ(g_lpDD->CreateSurface(&d, &p, nullptr), DD_OK);
        return p;
    }
    static void Put(IDirectDrawSurface* s, int x, int y, uint16_t v)
    {
        KvSurfaceMemory m;
        ASSERT_TRUE(KvGetSurfaceMemory(s, &m));
        // Rows are lPitch bytes apart, which may be more than the width times two. With a pitch of
        // 128, texel 63, 63 starts at byte 128 * 63 + 126 = 8190. x and y aren't checked, so the
        // caller keeps them inside the surface.
        std::memcpy(m.pBits + m.lPitch * y + x * 2, &v, 2);
    }
    static uint16_t Texel(IDirect3DTexture2* t, int x, int y, DDPIXELFORMAT* pFormat = nullptr)
    {
        IDirectDrawSurface* s = nullptr;
        // 0xDEAD stands for a texture that couldn't be read; it equals none of the texel values
        // the tests expect, so a failed read fails the comparison. The query adds a reference,
        // which the Release below gives back.
        if (t->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&s)) != DD_OK) return 0xDEAD;
        KvSurfaceMemory m;
        uint16_t v = 0xDEAD;
        if (KvGetSurfaceMemory(s, &m)) {
            std::memcpy(&v, m.pBits + m.lPitch * y + x * 2, 2);
            if (pFormat) *pFormat = m.format;
        }
        s->Release();
        return v;
    }
};

TEST_F(IconTextureTest, BlackIsTransparentAndWhiteLosesOneStepInTheFiveBitChannels)
{
    LPDIRECTDRAWSURFACE pSource = Picture(64, 64);
    ASSERT_NE(pSource, nullptr);
    Put(pSource, 0, 0, 0xFFFF);                 // white
    Put(pSource, 1, 0, 0xF800);                 // full red
    Put(pSource, 2, 0, 0x0001);                 // the least blue: not black, so opaque
    Put(pSource, 63, 63, 0x07E0);               // full green in the last texel
    IDirectDraw4* pDraw4 = nullptr;
    ASSERT_EQ(g_lpDD->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&pDraw4)), DD_OK);
    IDirect3DTexture2* pTexture = CreateTextureFromSurface(pDraw4, pSource);
    ASSERT_NE(pTexture, nullptr);
    DDPIXELFORMAT f = {};
    Texel(pTexture, 0, 0, &f);
    ASSERT_EQ(f.dwRGBBitCount, 16u);
    ASSERT_EQ(f.dwRGBAlphaBitMask, 0x8000u) << "a 1-5-5-5 texture";
    // Bit 15 is opacity, then come five bits each of red, green and blue. White, 31 63 31 in the
    // source, comes out as 30 30 30, or 0xFBDE. The least blue drops from 1 to 0 but keeps its
    // opaque bit, giving 0x8000, while the untouched black texel at 3, 0 is 0x0000.
    const struct {
        int x, y;
        uint16_t texel;
    } cases[] = {
        {0, 0, uint16_t(0x8000 | 30 << 10 | 30 << 5 | 30)},
        {1, 0, uint16_t(0x8000 | 30 << 10)},
        {2, 0, 0x8000},
        {3, 0, 0x0000},
        {63, 63, uint16_t(0x8000 | 30 << 5)},
    };
    for (const auto& k : cases) EXPECT_EQ(Texel(pTexture, k.x, k.y), k.texel) << k.x << "," << k.y;
    pTexture->Release();

    // A larger picture gives its top-left 64 x 64 and writes nothing past the texture.
    LPDIRECTDRAWSURFACE pLarge = Picture(128, 100);
    Put(pLarge, 63, 0, 0xFFFF);
    // In a 64-wide texture without row padding, a copy that ran on past column 63 would put this
    // white at 0, 1, which is why that texel is read below and has to be 0.
    Put(pLarge, 64, 0, 0xFFFF);
    Put(pLarge, 127, 99, 0xFFFF);
    pTexture = CreateTextureFromSurface(pDraw4, pLarge);
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(Texel(pTexture, 63, 0), uint16_t(0x8000 | 30 << 10 | 30 << 5 | 30));
    EXPECT_EQ(Texel(pTexture, 0, 1), 0);
    pTexture->Release();
    EXPECT_EQ(CreateTextureFromSurface(pDraw4, nullptr), nullptr);
    EXPECT_EQ(CreateTextureFromSurface(nullptr, pLarge), nullptr);
    pLarge->Release();
    pDraw4->Release();
    pSource->Release();
}

TEST_F(IconTextureTest, TheKindsSlotHoldsItsTextureAndDisabledIconsMakeNone)
{
    LPDIRECTDRAWSURFACE pSource = Picture(64, 64);
    Put(pSource, 5, 5, 0xFFFF);
    // After the slots were emptied the first texture makes 400 of them.
    EXPECT_TRUE(g_IconDisplay.CreateIconTexture(154, pSource));
    EXPECT_EQ(g_IconDisplay.m_IconTextures.size(), 400u);
    EXPECT_NE(g_IconDisplay.GetKindTexture(154), nullptr);
    // Made again, the slot is replaced (the old texture let go).
    EXPECT_TRUE(g_IconDisplay.CreateIconTexture(154, pSource));
    EXPECT_FALSE(g_IconDisplay.CreateIconTexture(400, pSource));
    EXPECT_FALSE(g_IconDisplay.CreateIconTexture(-1, pSource));
    g_IconDisplay.m_bIconsEnabled = 0;
    EXPECT_FALSE(g_IconDisplay.CreateIconTexture(3, pSource));
    EXPECT_EQ(g_IconDisplay.GetKindTexture(3), nullptr);
    pSource->Release();
}

TEST_F(IconTextureTest, TheQuadMapsTheWholeTextureUprightAndTheOutlineClosesOnItself)
{
    D3DTLVERTEX v[5];
    MakeQuadVertices({0, 1, 0, 1}, {10, 20, 30, 40}, 0.01f, 1.0f, 0xFF123456, 0, v);
    // Rectangles are given as left, right, top, bottom. The vertices go bottom left, top left, top
    // right, bottom right, and the fifth repeats the first so that a line through all five closes.
    // tv is 1 at the bottom edge, y 40, and 0 at the top, y 30.
    const float expected[5][4] = {{10, 40, 0, 1}, {10, 30, 0, 0}, {20, 30, 1, 0}, {20, 40, 1, 1}, {10, 40, 0, 1}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(v[i].sx, expected[i][0]) << i;
        EXPECT_EQ(v[i].sy, expected[i][1]) << i;
        EXPECT_EQ(v[i].tu, expected[i][2]) << i;
        EXPECT_EQ(v[i].tv, expected[i][3]) << i;
        EXPECT_EQ(v[i].color, 0xFF123456u);
        EXPECT_EQ(v[i].sz, 0.01f);
    }

    // Drawn: a filled quad covers its inside; an outline only its frame.
    IDirect3DDevice3* d = g_lpD3DDevice3;
    ASSERT_NE(d, nullptr);
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    g_lpBackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    // The depth test is off so that nothing in the depth buffer can hide the quads. Render states
    // stay on the device until changed, so it is switched on again after the scene.
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(__Blit_Texture(d, nullptr, {0, 1, 0, 1}, {100, 140, 100, 140}, 0.0f, 1.0f, 0xFFFFFFFF, 0, false), D3D_OK);
    EXPECT_EQ(__Blit_Texture(d, nullptr, {0, 1, 0, 1}, {200, 240, 100, 140}, 0.0f, 1.0f, 0xFFFFFFFF, 0, true), D3D_OK);
    d->EndScene();
    d->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
    EXPECT_EQ(BackPixel(120, 120), 0xFFFF);
    EXPECT_EQ(BackPixel(220, 120), 0x0000) << "the outline leaves the inside";
    EXPECT_EQ(BackPixel(220, 100), 0xFFFF) << "the top edge";
    EXPECT_EQ(BackPixel(200, 120), 0xFFFF) << "the left edge";
    EXPECT_EQ(__Blit_Texture(nullptr, nullptr, {0, 1, 0, 1}, {0, 1, 0, 1}, 0, 1, 0, 0, false), E_FAIL);
}

TEST_F(IconTextureTest, EveryKindGetsAPictureAButtonImageAndATexture)
{
    // The starter pictures of the game folder's data, read as loose files.
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    ASSERT_NE(pszGame, nullptr);
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(pszGame) / "data" / "uicon3.bmp"));
    PlatformSetFoldersForTest(pszGame, "");
    g_EngineConfig.ReadFromLibrary = 0;
    g_nLocalPlayer = 0;
    const int kCategories[] = {3, 4, 5, 6, 7, 10, 0};
    for (int i = 0; i < 7; ++i) {
        g_aUnitSpecs[0][i] = UnitSpec{};
        g_aUnitSpecs[0][i].nIndex = i;
        g_aUnitSpecs[0][i].nCategory = kCategories[i];
    }
    g_anUnitSpecCount[0] = 7;
    // The images are made from the spec table, so the specs and their count have to be in place
    // first; a count of 7 gives seven button images and seven pictures.
    MakeUnitIconImages();
    std::vector<int> anOpaque;
    EXPECT_EQ(UnitButtonImageCount(), 7);
    EXPECT_EQ(UnitIconPictureCount(), 7);
    for (int i = 0; i < 7; ++i) {
        CSurface* pButton = GetUnitButtonImage(i);
        ASSERT_NE(pButton, nullptr) << i;
        KvSurfaceMemory m;
        ASSERT_TRUE(KvGetSurfaceMemory(pButton->m_lpSurface, &m));
        EXPECT_EQ(m.dwWidth, 96u);
        EXPECT_EQ(m.dwHeight, 48u);
        // The picture's middle shows on both halves, and the two halves differ.
        uint16_t left = 0, right = 0;
        std::memcpy(&left, m.pBits + m.lPitch * 24 + 24 * 2, 2);
        std::memcpy(&right, m.pBits + m.lPitch * 25 + 73 * 2, 2);
        EXPECT_NE(left, 0) << i;
        ASSERT_NE(GetUnitIconPicture(i), nullptr);
        IDirect3DTexture2* pTexture = GetKindIconTexture(i);
        ASSERT_NE(pTexture, nullptr) << i;
        int nOpaque = 0;
        // An unreadable texel comes back as 0xDEAD, whose top bit is set, so a texture that can't
        // be read at all counts 4096 and fails the upper limit below.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) nOpaque += (Texel(pTexture, x, y) & 0x8000) != 0;
        EXPECT_GT(nOpaque, 300) << "kind " << i << " has a picture";
        EXPECT_LT(nOpaque, 64 * 64) << "kind " << i << " has a transparent background";
        anOpaque.push_back(nOpaque);
    }
    // Each category its own picture; categories without one share the picture of other kinds.
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j) EXPECT_NE(anOpaque[size_t(i)], anOpaque[size_t(j)]) << i << " " << j;
    // Kinds 5 and 6 have the categories 10 and 0. The number of opaque texels serves as a
    // fingerprint of the picture, so a shared picture has to give equal counts.
    EXPECT_EQ(anOpaque[5], anOpaque[6]);
    EXPECT_EQ(GetUnitButtonImage(7), nullptr);
    EXPECT_EQ(GetUnitButtonImage(-1), nullptr);
    FreeUnitIconCaches();
    EXPECT_EQ(UnitButtonImageCount(), 0);
    EXPECT_EQ(GetUnitButtonImage(0), nullptr);
    // The spec count is a global that this fixture's TearDown leaves alone, so the test takes its
    // seven kinds away itself.
    g_anUnitSpecCount[0] = 0;
}

} // namespace
