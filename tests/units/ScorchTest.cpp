// Scorch marks of shells that come down on open ground: which impacts mark, the square
// and the map marker, the bitmap of each weapon kind, and the bitmaps read once as
// 5-5-5 texels.
#include "units/Projectile.h"
#include "units/ProjectileEffects.h"
#include "units/ScorchMarks.h"

#include "../engine/TempDir.h"
#include "../scene/RenderDeviceFixture.h"

#include "Material.h"
#include "Texture.h"
#include "bmpconv.h"
#include "landscape/LandscapeDecals.h"
#include "objects/ObjectSeams.h"
#include "shell/Shell.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Ping {
    int nKind;
    float fSize;
    Vec3 vPos;
};
std::vector<Ping> g_Pings;
bool g_bMapShown = true;

class ScorchTest : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        fs::create_directories(m_dir.Path("game/data"));
        fs::create_directories(m_dir.Path("game/textures"));
        fs::create_directories(m_dir.Path("user"));
        PlatformSetFoldersForTest(m_dir.Path("game"), m_dir.Path("user"));
        RenderDeviceTest::SetUp();
        std::snprintf(g_EngineConfig.Textures, sizeof(g_EngineConfig.Textures), "%s",
                      PlatformGamePathOf(m_dir.Path("game/textures")).c_str());
        g_EngineConfig.ReadFromLibrary = 0;
        m_nSavedCache = g_bTextureCacheEnabled;
        g_bTextureCacheEnabled = 0;
        InitMaterials();
        SetMaterialMessageBox([](const char*, unsigned) { return IDOK; });
        m_SavedInterface = g_ObjectInterfaceHooks;
        g_ObjectInterfaceHooks.pfnMapShowsPings = [] { return g_bMapShown; };
        g_ObjectInterfaceHooks.pfnAddMapPing = [](int nKind, float fSize, const Vec3* pPos, uint32_t) {
            g_Pings.push_back({nKind, fSize, *pPos});
        };
        g_Pings.clear();
        g_bMapShown = true;
        m_bSavedDecals = g_LandscapeDecals.m_bEnabled;
        g_LandscapeDecals.m_bEnabled = true;
        m_nSavedFull = g_bTextureResolutionFull;
        g_bTextureResolutionFull = 1;
        ResetScorchMarks();
        // Left half red, right half blue; 5-6-5 in the file.
        WriteBitmap("sc_imp1.bmp", 0xFF0000, 0x0000FF);
        WriteBitmap("sc_imp3.bmp", 0x00FF00, 0xFFFFFF);
    }
    void TearDown() override
    {
        ReleaseScorchBitmaps();
        ResetScorchMarks();
        FreeAllMaterials();
        SetMaterialMessageBox(nullptr);
        g_bTextureCacheEnabled = m_nSavedCache;
        g_ObjectInterfaceHooks = m_SavedInterface;
        g_LandscapeDecals.m_bEnabled = m_bSavedDecals;
        g_bTextureResolutionFull = m_nSavedFull;
        RenderDeviceTest::TearDown();
    }
    void WriteBitmap(const std::string& name, uint32_t left, uint32_t right)
    {
        std::vector<uint32_t> p(64);
        for (int i = 0; i < 64; ++i)
            p[size_t(i)] = i % 8 < 4 ? left : right;
        ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/textures/" + name).c_str(), 8, 8, p.data(), 16));
    }
    static CDecalBitmap* Slot(const char* pszName)
    {
        for (int i = 0; i < kScorchBitmaps; ++i)
            if (std::strcmp(g_apszScorchBitmapNames[i], pszName) == 0)
                return g_aScorchBitmaps[i].Get();
        return nullptr;
    }

    TempDir m_dir;
    int32_t m_nSavedCache = 0;
    ObjectInterfaceHooks m_SavedInterface;
    bool m_bSavedDecals = false;
    int32_t m_nSavedFull = 0;
};

} // namespace

TEST_F(ScorchTest, BitmapsAreReadAsFiveFiveFiveTexels)
{
    CDecalBitmapPtr bitmap;
    EXPECT_EQ(LoadDecalBitmap(&bitmap, "sc_imp1.bmp"), &bitmap);
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->m_nWidth, 8);
    ASSERT_EQ(bitmap->m_nHeight, 8);
    EXPECT_EQ(bitmap->GetTexels()[0], 0x7C00);
    EXPECT_EQ(bitmap->GetTexels()[7], 0x001F);
    EXPECT_EQ(bitmap->m_nRefs, 1) << "the loader keeps no reference of its own";
    EXPECT_TRUE(g_Materials.empty()) << "the temporary material is removed again";
}

TEST_F(ScorchTest, WhichImpactsMark)
{
    struct Case {
        const char* what;
        float fY;
        bool bFlagged, bDecals, bMarksOn, bVisible, bMapShown;
        bool bPainted, bPing;
    };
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
        const Vec3 vLocal(10, c.fY, 20), vWorld(110, c.fY, 220);
        EXPECT_EQ(PaintScorchMark(nullptr, &vLocal, &vWorld, 0, 10.0f, c.bFlagged, c.bVisible, 12), c.bPainted)
            << c.what;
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
    g_LandscapeDecals.m_bEnabled = false;
    PaintScorchMark(nullptr, &vAt, &vAt, 0, 10.0f, false, true, 12);
    EXPECT_EQ(Slot("sc_imp1.bmp"), nullptr) << "no qualifying impact yet";
    g_LandscapeDecals.m_bEnabled = true;
    PaintScorchMark(nullptr, &vAt, &vAt, 0, 10.0f, false, true, 12);
    CDecalBitmap* pFirst = Slot("sc_imp1.bmp");
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetTexels()[0], 0x7C00);
    ASSERT_NE(Slot("sc_imp3.bmp"), nullptr);
    EXPECT_EQ(Slot("sc_imp3.bmp")->GetTexels()[0], 0x03E0);
    g_bTextureResolutionFull = 1;
    PaintScorchMark(nullptr, &vAt, &vAt, 0, 10.0f, false, true, 12);
    EXPECT_EQ(Slot("sc_imp1.bmp"), pFirst) << "not loaded again";
}

TEST(ScorchSquare, ASquareOfOnePointFourRadiiAndTheWeaponsBitmap)
{
    const Vec3 vAt(100, 3, 50);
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
    const Case cases[] = {{0, "sc_imp1.bmp"},  {27, "sc_imp3.bmp"}, {28, "sc_imp3.bmp"}, {41, "sc_imp3.bmp"},
                          {42, "sc_imp3.bmp"}, {32, "sc_pol.bmp"},  {31, "sc_imp1.bmp"}, {47, "sc_imp1.bmp"}};
    for (const Case& c : cases)
        EXPECT_STREQ(g_apszScorchBitmapNames[ScorchBitmapOfWeapon(c.nIndex)], c.pszBitmap) << c.nIndex;
}
