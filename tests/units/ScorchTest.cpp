// Scorch marks of shells that come down on open ground: which impacts mark, the square
// and the map marker, the bitmap of each weapon kind, and the bitmaps read once as
// 5-5-5 texels.
#include "units/Projectile.h"
#include "units/ProjectileEffects.h"
#include "units/ScorchMarks.h"

#include "../engine/TempDir.h"
#include "../scene/RenderDeviceFixture.h"

#include "DataLibrary.h"
#include "Direct3DDevice.h"
#include "Material.h"
#include "ReferencePicture.h"
#include "Texture.h"
#include "bmpconv.h"
#include "interface/InterfaceSeams.h"
#include "landscape/LandscapeDecals.h"
#include "shell/Shell.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One recorded call of AddMapPing. The position is stored by value, so a test can still read it
// after the vector passed by pointer is gone.
struct Ping {
    int nKind;
    float fSize;
    Vec3 vPos;
};
std::vector<Ping> g_Pings;
// The answer MapShowsPings gives. SetUp puts it back to true, because WhichImpactsMark changes it
// from row to row.
bool g_bMapShown = true;

// The top-down map as the marks see it: shown or not, and the pings it takes.
struct MapPings final : ObjectInterfaceListener {
    bool MapShowsPings() override { return g_bMapShown; }
    void AddMapPing(int nKind, float fSize, const Vec3* pPos, uint32_t) override
    {
        g_Pings.push_back({nKind, fSize, *pPos});
    }
};

class ScorchTest : public RenderDeviceTest {
protected:
    // Globals that TearDown restores are saved just before they are overwritten. The folders are
    // redirected into the temporary directory first, since the texture path and both bitmaps
    // written at the end lie below it.
    void SetUp() override
    {
        m_dir.UseAsGameFolders();
        RenderDeviceTest::SetUp();
        std::snprintf(g_EngineConfig.Textures, sizeof(g_EngineConfig.Textures), "%s",
                      PlatformGamePathOf(m_dir.Path("game/textures")).c_str());
        // Bitmaps are to come from the loose files written below. ScorchPicture switches this on
        // again once it has opened a texture library.
        g_EngineConfig.ReadFromLibrary = 0;
        m_nSavedCache = g_bTextureCacheEnabled;
        g_bTextureCacheEnabled = 0;
        InitMaterials();
        // Answers a material error box with OK at once, so that a failed load cannot hold up the
        // run waiting for a click.
        SetMaterialMessageBox([](const char*, unsigned) { return IDOK; });
        SetObjectInterfaceListener(&m_MapPings);
        g_Pings.clear();
        g_bMapShown = true;
        m_bSavedDecals = g_LandscapeDecals.m_bEnabled;
        g_LandscapeDecals.m_bEnabled = true;
        m_nSavedFull = g_bTextureResolutionFull;
        g_bTextureResolutionFull = 1;
        // The marks' state is global and would carry over between tests; the load-once test relies
        // on finding its slots empty.
        ResetScorchMarks();
        // Left half red, right half blue; 5-6-5 in the file.
        WriteBitmap("sc_imp1.bmp", 0xFF0000, 0x0000FF);
        // Green and white, so the first texel tells this bitmap from the red and blue one.
        WriteBitmap("sc_imp3.bmp", 0x00FF00, 0xFFFFFF);
    }
    void TearDown() override
    {
        // The bitmaps are let go before the materials are freed, and the base fixture is torn down
        // last, the reverse of SetUp.
        ReleaseScorchBitmaps();
        ResetScorchMarks();
        FreeAllMaterials();
        SetMaterialMessageBox(nullptr);
        g_bTextureCacheEnabled = m_nSavedCache;
        SetObjectInterfaceListener(nullptr);
        g_LandscapeDecals.m_bEnabled = m_bSavedDecals;
        g_bTextureResolutionFull = m_nSavedFull;
        RenderDeviceTest::TearDown();
    }
    // Writes an 8 x 8 picture from two 0xRRGGBB colours, stored with 16 bits a pixel.
    void WriteBitmap(const std::string& name, uint32_t left, uint32_t right)
    {
        std::vector<uint32_t> p(64);
        // i % 8 is the column: columns 0 to 3 take the left colour, 4 to 7 the right. All rows are
        // alike, so a check of texels 0 and 7 holds whichever way up the rows are stored.
        for (int i = 0; i < 64; ++i)
            p[size_t(i)] = i % 8 < 4 ? left : right;
        ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/textures/" + name).c_str(), 8, 8, p.data(), 16));
    }
    // Finds a slot by its bitmap's file name and hands out the bare pointer without taking a
    // reference. Null means either that the slot is not loaded or that no slot has that name, so a
    // misspelt name looks like an unloaded bitmap.
    static CDecalBitmap* Slot(const char* pszName)
    {
        for (int i = 0; i < kScorchBitmaps; ++i)
            if (std::strcmp(g_apszScorchBitmapNames[i], pszName) == 0)
                return g_aScorchBitmaps[i].Get();
        return nullptr;
    }

    TempDir m_dir;
    int32_t m_nSavedCache = 0;
    MapPings m_MapPings;
    bool m_bSavedDecals = false;
    int32_t m_nSavedFull = 0;
};

} // namespace

TEST_F(ScorchTest, BitmapsAreReadAsFiveFiveFiveTexels)
{
    CDecalBitmapPtr bitmap;
    // The loader returns the address of the handle it was given.
    EXPECT_EQ(LoadDecalBitmap(&bitmap, "sc_imp1.bmp"), &bitmap);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->m_nWidth, 8);
    ASSERT_EQ(bitmap->m_nHeight, 8);
    // Full red is 31 in five bits: 31 << 10 = 0x7C00. Full blue in the last column is 31 = 0x001F.
    EXPECT_EQ(bitmap->GetTexels()[0], 0x7C00);
    EXPECT_EQ(bitmap->GetTexels()[7], 0x001F);
    EXPECT_EQ(bitmap->m_nRefs, 1) << "the loader keeps no reference of its own";
    EXPECT_TRUE(g_Materials.empty()) << "the temporary material is removed again";
}

TEST_F(ScorchTest, WhichImpactsMark)
{
    // bMarksOn goes into g_bTextureResolutionFull and bDecals into the decals' own switch.
    // Painting and pinging are expected separately, because a mark can be painted without a map
    // marker.
    struct Case {
        const char* what;
        float fY;
        bool bFlagged, bDecals, bMarksOn, bVisible, bMapShown;
        bool bPainted, bPing;
    };
    // The first three rows vary only the height, around the limit of 5. Each later row changes one
    // input of an impact that would otherwise both mark and ping, so a failing row points at a
    // single condition.
    const Case cases[] = {
        {"4.9 above the ground still marks", 4.9f, false, true, true, true, true, true, true},
        {"4.9 below it too", -4.9f, false, true, true, true, true, true, true},
        {"5.0 above does not", 5.0f, false, true, true, true, true, false, false},
        {"a flagged cell", 0.0f, true, true, true, true, true, false, false},
        {"ground marks off", 0.0f, false, false, true, true, true, false, false},
        {"texture resolution not 0", 0.0f, false, true, false, true, true, false, false},
        {"a hidden shell marks without a marker", 0.0f, false, true, true, false, true, true, false},
        {"no map shown", 0.0f, false, true, true, true, false, true, false},
    };
    for (const Case& c : cases) {
        g_Pings.clear();
        g_LandscapeDecals.m_bEnabled = c.bDecals;
        g_bTextureResolutionFull = c.bMarksOn;
        g_bMapShown = c.bMapShown;
        // The local and world positions differ by 100 in x and 200 in z. A ping at x = 110
        // therefore proves that the marker uses the world position.
        const Vec3 vLocal(10, c.fY, 20), vWorld(110, c.fY, 220);
        EXPECT_EQ(PaintScorchMark(nullptr, &vLocal, &vWorld, 0, 10.0f, c.bFlagged, c.bVisible, 12), c.bPainted)
            << c.what;
        // Stops the test on a wrong count, because g_Pings[0] is read next. The radius of 10 gives
        // a ping of size 6, and the 12 passed in comes back as its kind.
        ASSERT_EQ(g_Pings.size(), c.bPing ? 1u : 0u) << c.what;
        if (c.bPing) {
            EXPECT_EQ(g_Pings[0].nKind, 12) << c.what;
            EXPECT_FLOAT_EQ(g_Pings[0].fSize, 6.0f) << c.what;
            EXPECT_FLOAT_EQ(g_Pings[0].vPos.x, 110.0f) << c.what;
        }
    }
}

TEST_F(ScorchTest, TheBitmapsAreLoadedOnceAtTheFirstQualifyingImpact)
{
    const Vec3 vAt(0, 0, 0);
    g_bTextureResolutionFull = 0;   // loaded all the same
    // With the decals off the impact does not qualify, so it must leave the slots empty.
    g_LandscapeDecals.m_bEnabled = false;
    PaintScorchMark(nullptr, &vAt, &vAt, 0, 10.0f, false, true, 12);
    EXPECT_EQ(Slot("sc_imp1.bmp"), nullptr) << "no qualifying impact yet";
    g_LandscapeDecals.m_bEnabled = true;
    PaintScorchMark(nullptr, &vAt, &vAt, 0, 10.0f, false, true, 12);
    CDecalBitmap* pFirst = Slot("sc_imp1.bmp");
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetTexels()[0], 0x7C00);
    // Weapon 0 uses only sc_imp1, yet this slot is filled too: one qualifying impact loads more
    // than the bitmap it needs.
    ASSERT_NE(Slot("sc_imp3.bmp"), nullptr);
    // Full green in five bits: 31 << 5 = 0x03E0.
    EXPECT_EQ(Slot("sc_imp3.bmp")->GetTexels()[0], 0x03E0);
    g_bTextureResolutionFull = 1;
    PaintScorchMark(nullptr, &vAt, &vAt, 0, 10.0f, false, true, 12);
    // Compares the object itself, not its texels, since a second load would give equal texels in a
    // new bitmap.
    EXPECT_EQ(Slot("sc_imp1.bmp"), pFirst) << "not loaded again";
}

TEST(ScorchSquare, ASquareOfOnePointFourRadiiAndTheWeaponsBitmap)
{
    const Vec3 vAt(100, 3, 50);
    // Half the side is 0.7 of the radius: 0.7 * 10 = 7, so x runs from 100 - 7 = 93 to 107 and z
    // from 43 to 57. The height of 3 plays no part in the square.
    const ScorchRequest r = MakeScorchRequest(0, &vAt, 10.0f);
    EXPECT_FLOAT_EQ(r.x1, 93.0f);
    EXPECT_FLOAT_EQ(r.z1, 43.0f);
    EXPECT_FLOAT_EQ(r.x2, 107.0f);
    EXPECT_FLOAT_EQ(r.z2, 57.0f);
    EXPECT_FLOAT_EQ(r.fPingSize, 6.0f);

    struct Case {
        int nIndex;
        const char* pszBitmap;
    };
    // 31 sits next to 32 and must not share its bitmap; 31 and 47 get the same one as weapon 0.
    const Case cases[] = {{0, "sc_imp1.bmp"},  {27, "sc_imp3.bmp"}, {28, "sc_imp3.bmp"}, {41, "sc_imp3.bmp"},
                          {42, "sc_imp3.bmp"}, {32, "sc_pol.bmp"},  {31, "sc_imp1.bmp"}, {47, "sc_imp1.bmp"}};
    for (const Case& c : cases)
        EXPECT_STREQ(g_apszScorchBitmapNames[ScorchBitmapOfWeapon(c.nIndex)], c.pszBitmap) << c.nIndex;
}

namespace {

// A ground texture of the starter data's scorch marks, read from the built texture library.
class ScorchPicture : public ScorchTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first; the layout is changed only afterwards and restored before
        // the base is torn down.
        ScorchTest::SetUp();
        m_nSavedLayout = g_nTexture16Layout;
        g_nTexture16Layout = 3;   // 5-5-5 ground textures
    }
    void TearDown() override
    {
        // QueryInterface gave this pointer a reference of its own, so both interfaces have to be
        // released. Either is null if the test stopped before creating it.
        if (m_pGround4)
            m_pGround4->Release();
        if (m_pGround)
            m_pGround->Release();
        g_TextureLibrary.Close();
        g_EngineConfig.ReadFromLibrary = 0;
        g_nTexture16Layout = m_nSavedLayout;
        ScorchTest::TearDown();
    }

    // 256 x 256 5-5-5 ground of a few browns and greens.
    void MakeGround()
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = 256;
        d.dwHeight = 256;
        // The ground lies in system memory, where the texels are written and read back directly.
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 16;
        // Five bits for each colour; the top bit of the word belongs to none.
        d.ddpfPixelFormat.dwRBitMask = 0x7C00;
        d.ddpfPixelFormat.dwGBitMask = 0x03E0;
        d.ddpfPixelFormat.dwBBitMask = 0x001F;
        ASSERT_EQ(g_lpDD1->CreateSurface(&d, &m_pGround, nullptr), DD_OK);
        // PaintDecalIntoTile takes this interface, while the test reaches the texels through the
        // first one. Both stand for the same surface.
        ASSERT_EQ(m_pGround->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&m_pGround4)), DD_OK);
        KvSurfaceMemory m;
        ASSERT_TRUE(KvGetSurfaceMemory(m_pGround, &m));
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                // The ranges are r 13 to 17, g 15 to 18 and b 8 to 9, so each fits its five bits
                // and none spills into its neighbour. At x = 1, y = 0 they are 15, 16 and 8, which
                // packs to 0x3E08. The pattern depends on x and y alone, so the picture is the
                // same in each run.
                const int r = 13 + (x * 7 + y * 13) % 5, g = 15 + ((x ^ y) & 3), b = 8 + (x / 32 + y / 32) % 2;
                // lPitch counts bytes and may exceed the 512 bytes of a row, so the row is found
                // on the byte pointer before the cast to texels.
                reinterpret_cast<uint16_t*>(m.pBits + ptrdiff_t(y) * m.lPitch)[x] = uint16_t(r << 10 | g << 5 | b);
            }
    }

    // Copies the ground out as 0xRRGGBB pixels, row by row. If the surface memory cannot be had,
    // the picture keeps its size but has no pixels.
    kvtest::Picture GroundPicture() const
    {
        kvtest::Picture p;
        p.width = 256;
        p.height = 256;
        KvSurfaceMemory m;
        if (!KvGetSurfaceMemory(m_pGround, &m))
            return p;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const uint16_t w = reinterpret_cast<const uint16_t*>(m.pBits + ptrdiff_t(y) * m.lPitch)[x];
                // Widens five bits to eight by repeating the top three below: 31 gives 248 | 7 =
                // 255, 16 gives 128 | 4 = 132, and 0 stays 0.
                auto c = [](int v) { return uint32_t(v << 3 | v >> 2); };
                p.pixels.push_back(c((w >> 10) & 31) << 16 | c((w >> 5) & 31) << 8 | c(w & 31));
            }
        return p;
    }

    IDirectDrawSurface* m_pGround = nullptr;
    IDirectDrawSurface4* m_pGround4 = nullptr;
    int32_t m_nSavedLayout = 0;
};

} // namespace

TEST_F(ScorchPicture, StarterScorchMarksOnAGroundTile)
{
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    ASSERT_NE(pszGame, nullptr);
    const std::string library = std::string(pszGame) + "/textures.QBL";
    ASSERT_TRUE(g_TextureLibrary.Open(library.c_str())) << "the starter data is built with the program: " << library;
    g_EngineConfig.ReadFromLibrary = 1;
    MakeGround();

    // The tile covers the world square (0, 0)-(128, 128): two texels a world unit.
    struct Mark {
        int nIndex;
        Vec3 vAt;
        float fRadius;
    };
    // At two texels a unit the first mark is 28 texels wide. The last spans x = 117 to 131 and the
    // tile ends at 128, so 11 of its 14 units, 22 texel columns, land on it.
    const Mark marks[] = {
        {0, Vec3(30, 0, 30), 10.0f},     // a shell: 14 x 14
        {28, Vec3(80, 0, 40), 25.0f},    // a heavy impact
        {32, Vec3(45, 0, 95), 18.0f},    // a flame's burn
        {0, Vec3(124, 0, 100), 10.0f},   // across the tile's edge: its part on this tile
    };
    const char darken[2] = {0, 1};
    for (const Mark& mark : marks) {
        const ScorchRequest r = MakeScorchRequest(mark.nIndex, &mark.vAt, mark.fRadius);
        // Loading and painting are called directly here, so neither the shared slots nor the
        // conditions of PaintScorchMark come into play.
        CDecalBitmapPtr bitmap;
        LoadDecalBitmap(&bitmap, g_apszScorchBitmapNames[r.nBitmap]);
        ASSERT_TRUE(bitmap) << g_apszScorchBitmapNames[r.nBitmap];
        ASSERT_GT(bitmap->m_nWidth, 0);
        // The marks are painted one after another onto the same surface. The one across the edge
        // must also report success.
        EXPECT_TRUE(PaintDecalIntoTile(bitmap.Get(), r.x1, r.z1, r.x2, r.z2, 0, 0, 128, 128, m_pGround4, darken));
    }
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/units/ref", "scorch_tile", GroundPicture());
}
