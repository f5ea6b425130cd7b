// Materials over a temporary game folder: textures from the textures folder and from a
// texture library, colour keys, alpha bitmaps, animated frames, the shared table, the
// texture cache written at its path and used on the next load, and missing textures.
#include "../support/FileContents.h"
#include "DataLibrary.h"
#include "Material.h"
#include "NamedTexture.h"
#include "RenderDeviceFixture.h"
#include "TextureCache.h"
#include "bmpconv.h"

#include "../engine/TempDir.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A picture: left half one colour, right half another (so the row order of the
// surface does not matter).
std::vector<uint32_t> Halves(int w, int h, uint32_t left, uint32_t right)
{
    // Pixels are 0xRRGGBB here, red in the high byte, whereas material colours keep red in the low
    // byte.
    std::vector<uint32_t> p(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y * w + x)] = x < w / 2 ? left : right;
    return p;
}

uint16_t Pixel(IDirectDrawSurface* s, int x, int y)
{
    // Reads one 16-bit pixel straight from surface memory. Rows are stepped by the pitch because
    // it may exceed the width times two, and 0xDEAD stands for a surface that is missing or gives
    // no memory.
    KvSurfaceMemory m;
    if (!s || !KvGetSurfaceMemory(s, &m))
        return 0xDEAD;
    uint16_t v;
    std::memcpy(&v, m.pBits + m.lPitch * y + x * 2, 2);
    return v;
}

CMaterialDesc Desc(const char* pszTexture, DWORD flags = 0, DWORD colour = 0xFFFFFF)
{
    CMaterialDesc d;
    d.m_dwColour = colour;
    d.m_dwMaterialFlags = flags;
    // A null name gives an untextured description; a long name is cut to the field and still
    // terminated.
    if (pszTexture) {
        d.m_bTextured = 1;
        std::snprintf(d.m_szTexture, sizeof(d.m_szTexture), "%s", pszTexture);
    }
    return d;
}

class MaterialTest : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        m_dir.UseAsGameFolders();
        RenderDeviceTest::SetUp();
        std::snprintf(g_EngineConfig.Textures, sizeof(g_EngineConfig.Textures), "%s",
                      PlatformGamePathOf(m_dir.Path("game/textures")).c_str());
        g_EngineConfig.ReadFromLibrary = 0;
        g_bTextureCacheEnabled = 1;
        InitMaterials();
        s_Boxes.clear();
        // The replacement records the text and answers OK, so no window opens and a test can count
        // the boxes. It captures nothing, as a plain callback needs, and so can only reach the
        // static s_Boxes.
        SetMaterialMessageBox([](const char* pszText, unsigned) {
            s_Boxes.push_back(pszText);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The materials hold surfaces and textures of the device, so they go before the base class
        // takes the device down.
        FreeAllMaterials();
        SetMaterialMessageBox(nullptr);
        // The library and the setting that selects it are global and would carry over into the
        // next test.
        g_TextureLibrary.Close();
        g_EngineConfig.ReadFromLibrary = 0;
        RenderDeviceTest::TearDown();
    }
    // Alpha bitmaps are 16-bit (or palette) pictures.
    void WriteBitmap(const std::string& name, int w, int h, uint32_t left, uint32_t right, int bits = 24)
    {
        const std::vector<uint32_t> p = Halves(w, h, left, right);
        // A fatal failure here leaves only this helper, not the test that called it.
        ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/textures/" + name).c_str(), w, h, p.data(), bits));
    }
    std::string CachePath(const std::string& folder, const std::string& file)
    {
        // The folder names the pixel format: bit count and green mask in hex, then the alpha mask
        // if there is one. 5-6-5 gives "16_7e0" and 4-4-4-4 gives "16_f0_f000".
        return m_dir.Path("game/data/_texcache/" + folder + "/" + file);
    }
    std::string TexturePath(const char* pszName)
    {
        // Joined with a backslash, because the result is compared with the text of messages that
        // show game-style paths.
        return std::string(g_EngineConfig.Textures) + "\\" + pszName;
    }

    // Static because the message callback has no fixture to reach; SetUp empties it, so each test
    // starts at zero boxes.
    static std::vector<std::string> s_Boxes;
    TempDir m_dir;
};

std::vector<std::string> MaterialTest::s_Boxes;

// 5-6-5 values.
constexpr uint16_t kRed565 = 0xF800;
constexpr uint16_t kGreen565 = 0x07E0;
constexpr uint16_t kBlue565 = 0x001F;

} // namespace

TEST_F(MaterialTest, ColourKeyedTextureIsCachedAndReloadedFromTheCache)
{
    WriteBitmap("tank.bmp", 8, 4, 0x000000, 0xFF0000);
    CMaterialDesc desc = Desc("tank.bmp", MATF_COLORKEY | MATF_DOUBLESIDED);
    CMaterial material;
    material.Create(desc);
    EXPECT_TRUE(s_Boxes.empty());
    EXPECT_EQ(desc.m_dwRampSize, 8u) << "the caller's description is adjusted";
    ASSERT_EQ(g_Materials.size(), 1u);
    // The table entry owns the texture. The caller's CMaterial receives a copy that points at the
    // same Direct3D objects.
    const CMaterialEntry& entry = *g_Materials[0];
    IDirectDrawSurface* pSurface = entry.m_Material.m_Texture.GetSurface();
    ASSERT_NE(pSurface, nullptr);
    EXPECT_NE(material.m_pCurrentTexture, nullptr);
    EXPECT_EQ(material.m_pCurrentTexture, entry.m_Material.m_pCurrentTexture);
    EXPECT_NE(material.m_hMaterial, 0u);
    EXPECT_TRUE(material.m_Texture.GetFlags() & TEXF_SHARED) << "the caller's copy owns nothing";
    EXPECT_TRUE(entry.m_Material.m_Texture.GetFlags() & TEXF_COLORKEY);
    EXPECT_EQ(Pixel(pSurface, 1, 1), 0);
    // In an 8-pixel row the halves meet at x = 4, so x = 1 is black and x = 6 is red.
    EXPECT_EQ(Pixel(pSurface, 6, 1), kRed565);
    // Starts at a wrong value, so the zero read below must come from the surface.
    DDCOLORKEY key = {1, 1};
    ASSERT_EQ(pSurface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);

    // The cache file: header, then the rows of the 5-6-5 image.
    const std::string cache = CachePath("16_7e0", "tank.dd");
    const std::vector<uint8_t> bytes = ReadFileBytes(cache);
    KvSurfaceMemory m;
    ASSERT_TRUE(KvGetSurfaceMemory(pSurface, &m));
    // The header is a 32-bit DDSURFACEDESC of 108 bytes, and four rows of one pitch each follow
    // it. The byte offsets below are its fields: height at 8, width at 12, pitch at 16, the
    // surface pointer at 36 and the pixel format from 72.
    ASSERT_EQ(bytes.size(), 108u + size_t(m.lPitch) * 4);
    EXPECT_EQ(bytes[0], 108);
    EXPECT_EQ(bytes[8], 4) << "height";
    EXPECT_EQ(bytes[12], 8) << "width";
    EXPECT_EQ(bytes[16], uint8_t(m.lPitch));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 36, bytes.begin() + 40), std::vector<uint8_t>(4, 0))
        << "no memory address in the file";
    EXPECT_EQ(bytes[84], 16) << "bit count";
    EXPECT_EQ(bytes[92] | bytes[93] << 8, 0x7E0) << "green mask";
    EXPECT_EQ(std::memcmp(bytes.data() + 108, m.pBits, size_t(m.lPitch) * 4), 0);

    // The next run takes the image from the cache, even without the bitmap.
    FreeAllMaterials();
    // The table has been emptied and the bitmap is now gone, which leaves the cache file as the
    // only source of the image.
    fs::remove(m_dir.Path("game/textures/tank.bmp"));
    CMaterialDesc again = Desc("tank.bmp", MATF_COLORKEY);
    CMaterial second;
    second.Create(again);
    EXPECT_TRUE(s_Boxes.empty());
    ASSERT_EQ(g_Materials.size(), 1u);
    IDirectDrawSurface* pCached = g_Materials[0]->m_Material.m_Texture.GetSurface();
    EXPECT_EQ(Pixel(pCached, 1, 1), 0);
    EXPECT_EQ(Pixel(pCached, 6, 1), kRed565);
    EXPECT_TRUE(g_Materials[0]->m_Material.m_Texture.GetFlags() & TEXF_COLORKEY) << "the key is set on every load";
}

TEST_F(MaterialTest, ANewerBitmapRebuildsItsCacheFile)
{
    WriteBitmap("wall.bmp", 4, 4, 0xFF0000, 0xFF0000);
    CMaterialDesc desc = Desc("wall.bmp");
    CMaterial material;
    material.Create(desc);
    const std::string cache = CachePath("16_7e0", "wall.dd");
    ASSERT_TRUE(fs::exists(cache));
    // Without this the second Create would be answered from the table and never look at the files.
    FreeAllMaterials();

    WriteBitmap("wall.bmp", 4, 4, 0x0000FF, 0x0000FF);
    // Both files may be written within one tick of the file clock, so the bitmap is made newer by
    // a clear five seconds.
    fs::last_write_time(m_dir.Path("game/textures/wall.bmp"), fs::last_write_time(cache) + std::chrono::seconds(5));
    material.Create(desc);
    EXPECT_EQ(Pixel(g_Materials[0]->m_Material.m_Texture.GetSurface(), 0, 0), kBlue565);
    const std::vector<uint8_t> bytes = ReadFileBytes(cache);
    // Four rows of four 16-bit pixels: 108 + 4 * 8 = 140 bytes.
    ASSERT_EQ(bytes.size(), 108u + 4 * 8);
    // The first pixel is stored low byte first, right behind the header.
    EXPECT_EQ(bytes[108] | bytes[109] << 8, kBlue565) << "the cache file holds the new image";
}

TEST_F(MaterialTest, DamagedCacheFilesAreMadeAgain)
{
    WriteBitmap("crate.bmp", 4, 4, 0x00FF00, 0x00FF00);
    const std::string cache = CachePath("16_7e0", "crate.dd");
    // The damage functions capture nothing, so each converts to a plain function pointer and the
    // cases fit in one table.
    struct Case { const char* what; void (*damage)(const std::string&); };
    const Case cases[] = {
        {"truncated rows", [](const std::string& p) { fs::resize_file(p, 108 + 10); }},
        {"shorter than the header", [](const std::string& p) { fs::resize_file(p, 50); }},
        {"huge size in the header",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // Offset 8 is the height. The bytes make 0x7FFFFFFF in little-endian order, and that
             // many rows of 8 bytes no longer fit in 32 bits, so the header cannot be used for a
             // size unchecked.
             f.seekp(8);
             const char huge[4] = {'\xFF', '\xFF', '\xFF', '\x7F'};
             f.write(huge, 4);
         }},
        {"another pitch",
         [](const std::string& p) {
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             // Offset 16 is the pitch, 8 for this picture. With 16 the header would promise 64
             // bytes of rows where the file has 32.
             f.seekp(16);
             f.put(char(16));
         }},
    };
    for (const Case& c : cases) {
        CMaterialDesc desc = Desc("crate.bmp");
        CMaterial first;
        // Each round begins with a sound cache file, made or reused here. Freeing the table
        // afterwards forces the second Create to open the damaged file, which it must reject in
        // favour of the bitmap.
        first.Create(desc);
        FreeAllMaterials();
        ASSERT_TRUE(fs::exists(cache)) << c.what;
        c.damage(cache);
        CMaterial second;
        second.Create(desc);
        EXPECT_EQ(Pixel(g_Materials[0]->m_Material.m_Texture.GetSurface(), 0, 0), kGreen565) << c.what;
        EXPECT_EQ(ReadFileBytes(cache).size(), 108u + 4 * 8) << c.what << ": written again";
        FreeAllMaterials();
    }
}

TEST_F(MaterialTest, AlphaFromTheCompanionBitmap)
{
    WriteBitmap("tree.bmp", 8, 2, 0x00FF00, 0x00FF00);
    // The alpha bitmap is the texture's name with an "a" before the extension. Its left half is
    // full red, so it gives alpha 15, and its black right half gives alpha 0.
    WriteBitmap("treea.bmp", 8, 2, 0xFF0000, 0x000000, 16);
    CMaterialDesc desc = Desc("tree.bmp", MATF_ALPHA);
    CMaterial material;
    material.Create(desc);
    ASSERT_EQ(g_Materials.size(), 1u);
    const CTexture& texture = g_Materials[0]->m_Material.m_Texture;
    EXPECT_TRUE(texture.GetFlags() & TEXF_ALPHA);
    // 4-4-4-4: alpha in the top nibble, from the red channel of "treea.bmp".
    EXPECT_EQ(Pixel(texture.GetSurface(), 1, 0), 0xF0F0);
    // Green alone is 0x00F0; the left half adds the alpha nibble and becomes 0xF0F0.
    EXPECT_EQ(Pixel(texture.GetSurface(), 6, 0), 0x00F0);
    // Alpha formats have their own cache folder.
    const std::string cache = CachePath("16_f0_f000", "tree.dd");
    ASSERT_TRUE(fs::exists(cache));

    // From the cache the alpha comes with the image: the alpha bitmap is not read again.
    FreeAllMaterials();
    // The image itself is still there, so only a load that went back to the bitmaps would miss
    // this file and trace the failure searched for below.
    fs::remove(m_dir.Path("game/textures/treea.bmp"));
    TraceCapture trace;
    material.Create(desc);
    const CTexture& cached = g_Materials[0]->m_Material.m_Texture;
    EXPECT_TRUE(cached.GetFlags() & TEXF_ALPHA);
    EXPECT_EQ(Pixel(cached.GetSurface(), 1, 0), 0xF0F0);
    EXPECT_EQ(Pixel(cached.GetSurface(), 6, 0), 0x00F0);
    for (const std::string& line : TraceCapture::Lines())
        EXPECT_EQ(line.find("Failed to set Alpha"), std::string::npos) << line;
}

TEST_F(MaterialTest, MissingAlphaBitmapIsOnlyTraced)
{
    WriteBitmap("bush.bmp", 4, 4, 0x00FF00, 0x00FF00);
    // Capture starts before Create, since the line is written during the load.
    TraceCapture trace;
    CMaterialDesc desc = Desc("bush.bmp", MATF_ALPHA);
    CMaterial material;
    material.Create(desc);
    EXPECT_TRUE(s_Boxes.empty());
    const std::string expected = "Failed to set Alpha Channel using '" + TexturePath("busha.bmp") + "'";
    const auto& lines = TraceCapture::Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    // The load goes on without the alpha picture and still yields a surface.
    EXPECT_NE(g_Materials[0]->m_Material.m_Texture.GetSurface(), nullptr);
}

TEST_F(MaterialTest, AnimatedFramesAndTheirClampedChoice)
{
    const uint32_t colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080, 0xFFFFFF};
    for (int i = 0; i < 8; ++i) {
        char sz[32];
        // Frames are numbered with two digits from 00, and the search stops at the first number
        // without a file. Here 08 is missing, so 00 to 07 give eight frames.
        std::snprintf(sz, sizeof(sz), "water%02d.bmp", i);
        WriteBitmap(sz, 4, 4, colours[i], colours[i]);
    }
    WriteBitmap("water09.bmp", 4, 4, 0, 0);   // after the gap: not a frame
    CMaterialDesc desc = Desc("water00.bmp", MATF_ANIMATED);
    CMaterial material;
    material.Create(desc);
    ASSERT_NE(material.m_pAnimation, nullptr);
    ASSERT_EQ(material.m_pAnimation->m_nFrames, 8);
    // Loading the frames does not choose one; m_pCurrentTexture stays on the main texture until
    // SetFrame is called.
    IDirect3DTexture2* pMain = material.m_pCurrentTexture;
    EXPECT_NE(pMain, nullptr) << "the main texture until a frame is chosen";
    const CTexture* frames = material.m_pAnimation->m_pFrames;
    EXPECT_EQ(Pixel(frames[2].GetSurface(), 0, 0), kBlue565);
    // SetFrame limits the index to the frames there are: with eight of them -3 becomes 0 and 12
    // becomes 7, while 3 is used as it is.
    material.SetFrame(-3);
    EXPECT_EQ(material.m_pCurrentTexture, frames[0].GetTexture());
    material.SetFrame(12);
    EXPECT_EQ(material.m_pCurrentTexture, frames[7].GetTexture());
    material.SetFrame(3);
    EXPECT_EQ(material.m_pCurrentTexture, frames[3].GetTexture());
    // Frames go through the cache like any texture, each under its own name.
    EXPECT_TRUE(fs::exists(CachePath("16_7e0", "water07.dd")));

    // A copy shares the frames and chooses its own.
    CMaterial copy = material;
    // The copy points at the same frame array but has its own m_pCurrentTexture, so objects with
    // one material can show different frames.
    copy.SetFrame(5);
    EXPECT_EQ(copy.m_pCurrentTexture, frames[5].GetTexture());
    EXPECT_EQ(material.m_pCurrentTexture, frames[3].GetTexture());

    // A material without frames is left alone.
    CMaterialDesc plain = Desc(nullptr, 0, 0x123456);
    CMaterial still;
    still.Create(plain);
    // An untextured material has no animation, so SetFrame returns with nothing changed.
    still.SetFrame(2);
    EXPECT_EQ(still.m_pCurrentTexture, nullptr);
}

TEST_F(MaterialTest, SharingByDescription)
{
    WriteBitmap("hull.bmp", 4, 4, 0x000000, 0xFF0000);
    // The count before loading is the baseline that the removals at the end must reach again.
    const int nSurfaces = KvLiveSurfaceCount();

    // Differing only in specular colour, power and other flags: one entry.
    CMaterialDesc a = Desc("hull.bmp", MATF_COLORKEY, 0x102030);
    // Names are matched without regard to case, so this finds the entry made for "hull.bmp".
    CMaterialDesc b = Desc("HULL.BMP", MATF_DOUBLESIDED, 0x102030);
    b.m_dwSpecular = 0x00FF00;
    b.m_dwPower = 3;
    CMaterial ma, mb;
    ma.Create(a);
    const int nAfterFirst = KvLiveSurfaceCount();
    EXPECT_GT(nAfterFirst, nSurfaces);
    mb.Create(b);
    EXPECT_EQ(g_Materials.size(), 1u);
    EXPECT_EQ(mb.m_pMaterial, ma.m_pMaterial);
    EXPECT_EQ(mb.m_hMaterial, ma.m_hMaterial);
    // Flags come from the entry that was found, so the double-sided request of this description is
    // lost.
    EXPECT_EQ(mb.m_dwMaterialFlags, DWORD(MATF_COLORKEY)) << "the entry's flags";
    EXPECT_EQ(KvLiveSurfaceCount(), nAfterFirst);

    // Another colour with the same texture: its own Direct3D material, the other's texture
    // and texture flags (its own alpha flag is not applied).
    CMaterialDesc c = Desc("hull.bmp", MATF_ALPHA, 0x405060);
    CMaterial mc;
    mc.Create(c);
    EXPECT_EQ(g_Materials.size(), 2u);
    EXPECT_NE(mc.m_pMaterial, ma.m_pMaterial);
    EXPECT_EQ(mc.m_pCurrentTexture, ma.m_pCurrentTexture);
    // The texture was loaded with a colour key, and flags that describe a texture must follow the
    // texture actually used.
    EXPECT_EQ(mc.m_dwMaterialFlags, DWORD(MATF_COLORKEY));
    EXPECT_EQ(KvLiveSurfaceCount(), nAfterFirst) << "no second texture";
    D3DMATERIAL got = {};
    got.dwSize = sizeof(got);
    ASSERT_EQ(mc.m_pMaterial->GetMaterial(&got), D3D_OK);
    // The low byte of 0x405060 is red, so red is 0x60 and blue is 0x40.
    EXPECT_FLOAT_EQ(got.diffuse.r, float(0x60) / 255.0f);
    EXPECT_FLOAT_EQ(got.diffuse.b, float(0x40) / 255.0f);
    EXPECT_EQ(got.diffuse.a, 1.0f);
    EXPECT_EQ(got.ambient.a, 0.0f);
    EXPECT_EQ(got.dwRampSize, 8u);

    // Player-colour descriptions match whatever their colours.
    CMaterialDesc p1 = Desc("hull.bmp", MATF_PLAYERCOLOUR, 0x0000FF);
    CMaterialDesc p2 = Desc("hull.bmp", MATF_PLAYERCOLOUR, 0xFF0000);
    CMaterial mp1, mp2;
    mp1.Create(p1);
    mp2.Create(p2);
    // A player-colour description does not match the ordinary entries even with the same texture,
    // so the two together add one entry to the two already there.
    EXPECT_EQ(g_Materials.size(), 3u);
    EXPECT_EQ(mp1.m_pMaterial, mp2.m_pMaterial);

    // Removing with the adjusted description: the sharers first, then the loader.
    TraceCapture trace;
    // The entry is looked up by description, so this must be the one Create has adjusted. One call
    // removes an entry however many callers were given it: mp1 and mp2 share one, and a single
    // removal takes it out.
    RemoveMaterial(&mc, &c);
    RemoveMaterial(&mp1, &p1);
    EXPECT_EQ(g_Materials.size(), 1u);
    EXPECT_EQ(KvLiveSurfaceCount(), nAfterFirst) << "sharers hold no texture references";
    // The loader goes last because the other entries only point at its texture, and removing it
    // releases the surfaces.
    RemoveMaterial(&ma, &a);
    EXPECT_TRUE(g_Materials.empty());
    EXPECT_EQ(KvLiveSurfaceCount(), nSurfaces) << "the loader's texture is gone";
    const auto& lines = TraceCapture::Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "*** RemoveMaterial(hull.bmp)"), lines.end());
    // Removing a description that is no longer in the table must do nothing.
    RemoveMaterial(&ma, &a);   // nothing matches any more
}

TEST_F(MaterialTest, DeviceWithoutAlphaTexturesUsesColourKeys)
{
    // The capability flag is global and is put back as soon as both materials are made, before
    // anything is checked.
    const BOOL bSaved = g_bAlphaTextures;
    g_bAlphaTextures = 0;
    WriteBitmap("leaf.bmp", 4, 4, 0, 0x00FF00);
    CMaterialDesc keyed = Desc("leaf.bmp", MATF_COLORKEY);
    CMaterialDesc alpha = Desc("leaf.bmp", MATF_ALPHA);
    CMaterial m1, m2;
    m1.Create(keyed);
    m2.Create(alpha);
    g_bAlphaTextures = bSaved;
    // Create rewrites the caller's flags from alpha to colour key. The rewritten description then
    // equals the first one, which is why both get the same entry.
    EXPECT_EQ(alpha.m_dwMaterialFlags, DWORD(MATF_COLORKEY));
    EXPECT_EQ(g_Materials.size(), 1u);
    EXPECT_EQ(m1.m_pMaterial, m2.m_pMaterial);
}

TEST_F(MaterialTest, MissingTextureGetsABlankOne)
{
    // No bitmap was written, so the lookup fails, yet Create must still deliver something that can
    // be drawn: one message and a 16 by 16 surface.
    CMaterialDesc desc = Desc("tank.bmp", MATF_ALPHA);
    CMaterial material;
    material.Create(desc);
    ASSERT_EQ(s_Boxes.size(), 1u);
    EXPECT_EQ(s_Boxes[0], "Could not find texture:tank.bmp in " + TexturePath("tank.bmp"));
    ASSERT_EQ(g_Materials.size(), 1u);
    CTexture& texture = g_Materials[0]->m_Material.m_Texture;
    ASSERT_NE(texture.GetSurface(), nullptr);
    const DDSURFACEDESC* pDesc = texture.GetSurfaceDesc();
    ASSERT_NE(pDesc, nullptr);
    EXPECT_EQ(pDesc->dwWidth, 16u);
    EXPECT_EQ(pDesc->dwHeight, 16u);
    EXPECT_FALSE(fs::exists(m_dir.Path("game/data/_texcache"))) << "a blank texture is not cached";
}

TEST_F(MaterialTest, NamesWithFoldersAreNotLookedUp)
{
    // A file outside the textures folder that such a name would reach.
    const std::vector<uint32_t> p = Halves(4, 4, 0xFF0000, 0xFF0000);
    // A valid 4 by 4 bitmap, so if one of these names were followed the texture would be 4 pixels
    // wide and not 16.
    ASSERT_TRUE(SavePictureAsBitmap(m_dir.Path("game/secret.bmp").c_str(), 4, 4, p.data(), 24));
    for (const char* pszName : {"..\\secret.bmp", "../secret.bmp", "c:secret.bmp"}) {
        s_Boxes.clear();
        CMaterialDesc desc = Desc(pszName);
        CMaterial material;
        material.Create(desc);
        ASSERT_EQ(s_Boxes.size(), 1u) << pszName;
        EXPECT_EQ(s_Boxes[0].rfind("Could not find texture:", 0), 0u) << pszName;
        // The entries of earlier names stay in the table; the last one belongs to this name.
        const DDSURFACEDESC* pDesc = g_Materials.back()->m_Material.m_Texture.GetSurfaceDesc();
        EXPECT_EQ(pDesc->dwWidth, 16u) << pszName << ": the blank texture";
    }
}

TEST_F(MaterialTest, UnterminatedNameFromAFile)
{
    CMaterialDesc desc;
    desc.m_bTextured = 1;
    // Fills the whole field and leaves no terminating zero. Create has to cut the name to fit
    // before using it as a string, and the cut name is what the message shows.
    std::memset(desc.m_szTexture, 'x', sizeof(desc.m_szTexture));
    CMaterial material;
    material.Create(desc);
    ASSERT_EQ(s_Boxes.size(), 1u);
    EXPECT_EQ(s_Boxes[0], "Could not find texture:xxxxxxxxxxxxx in " + TexturePath("xxxxxxxxxxxxx"));
}

TEST_F(MaterialTest, TexturesFromTheLibrary)
{
    // 4 x 4 pictures of one colour, 16-bit 5-6-5.
    auto bmp = [](uint16_t colour) {
        SurfaceDib view = CreateBitmapView(4, 4, 16);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                std::memcpy(static_cast<BYTE*>(view.pvBits) + y * view.lPitch + x * 2, &colour, 2);
        // The encoded file is a separate buffer, so the view can be freed before returning.
        std::vector<uint8_t> bytes = EncodeBitmapFile(view);
        view.Free();
        return bytes;
    };
    std::string error;
    const std::string library = m_dir.Path("game/data/Tex1.QBL");
    // The entry "Fire00.bmp" is later asked for as "fire00.bmp", so library names must match
    // without regard to case.
    ASSERT_TRUE(WriteDataLibrary(library.c_str(),
                                 {{"Fire00.bmp", bmp(kRed565)}, {"fire01.bmp", bmp(kGreen565)},
                                  {"glass.bmp", bmp(kBlue565)}, {"glassa.bmp", bmp(kRed565)}},
                                 &error))
        << error;
    ASSERT_TRUE(g_TextureLibrary.Open(library.c_str())) << GetDataLibraryError();
    // From here on textures are looked up in the open library and not in the textures folder.
    g_EngineConfig.ReadFromLibrary = 1;

    CMaterialDesc fire = Desc("fire00.bmp", MATF_ANIMATED);
    CMaterialDesc glass = Desc("glass.bmp", MATF_ALPHA);
    CMaterialDesc missing = Desc("none.bmp");
    CMaterial m1, m2, m3;
    m1.Create(fire);
    m2.Create(glass);
    m3.Create(missing);
    ASSERT_NE(m1.m_pAnimation, nullptr);
    // The library holds fire00 and fire01 only, so the frame search ends after two.
    EXPECT_EQ(m1.m_pAnimation->m_nFrames, 2);
    EXPECT_EQ(Pixel(m1.m_pAnimation->m_pFrames[1].GetSurface(), 0, 0), kGreen565);
    // Entries keep the order of creation, so index 1 is the glass. Its alpha comes from the red of
    // "glassa.bmp", also in the library: alpha 15 and blue 15 give 0xF00F.
    EXPECT_EQ(Pixel(g_Materials[1]->m_Material.m_Texture.GetSurface(), 0, 0), 0xF00F) << "blue with full alpha";
    ASSERT_EQ(s_Boxes.size(), 1u);
    EXPECT_EQ(s_Boxes[0], "Could not find texture:none.bmp in texture library");
    // The library's name is a folder of the cache.
    EXPECT_TRUE(fs::exists(CachePath("Tex1/16_7e0", "fire00.dd")));
    // The cache file takes the requested name in lower case, and the library's folder keeps these
    // textures apart from those of the same name in the textures folder.
    EXPECT_TRUE(fs::exists(CachePath("Tex1/16_7e0", "fire01.dd")));
    EXPECT_TRUE(fs::exists(CachePath("Tex1/16_f0_f000", "glass.dd")));
}

TEST_F(MaterialTest, CacheOffWritesNothing)
{
    g_bTextureCacheEnabled = 0;
    WriteBitmap("tank.bmp", 4, 4, 0, 0xFF0000);
    CMaterialDesc desc = Desc("tank.bmp", MATF_COLORKEY);
    CMaterial material;
    material.Create(desc);
    g_bTextureCacheEnabled = 1;
    EXPECT_NE(g_Materials[0]->m_Material.m_Texture.GetSurface(), nullptr);
    // The temporary folder starts without a cache, so even an empty cache folder would show that
    // something was written.
    EXPECT_FALSE(fs::exists(m_dir.Path("game/data/_texcache")));
}

TEST_F(MaterialTest, UntexturedMaterialsShareByColour)
{
    CMaterialDesc a = Desc(nullptr, 0, 0x00FF00);
    CMaterialDesc b = Desc(nullptr, MATF_ALPHA, 0xAA00FF00);   // the top byte is not a colour
    CMaterialDesc c = Desc(nullptr, 0, 0x0000FF);
    CMaterial ma, mb, mc;
    ma.Create(a);
    mb.Create(b);
    mc.Create(c);
    // The first two are equal although one asks for alpha; without a texture only the lower 24
    // bits of the colour tell them apart.
    EXPECT_EQ(g_Materials.size(), 2u);
    EXPECT_EQ(ma.m_pMaterial, mb.m_pMaterial);
    EXPECT_EQ(ma.m_pCurrentTexture, nullptr);
    EXPECT_NE(ma.m_pMaterial, mc.m_pMaterial);
}

TEST_F(MaterialTest, TexturesByBitmapNameComeFromTheTable)
{
    WriteBitmap("smoke.bmp", 4, 4, 0x808080, 0xFFFFFF);
    IDirect3DTexture2* pFirst = LoadNamedTexture("smoke.bmp", false);
    ASSERT_NE(pFirst, nullptr);
    // Both loaders build the same description for a bitmap name, so the second call finds the
    // first one's entry, in spite of the other spelling, and returns the same texture pointer.
    EXPECT_EQ(LoadTextureByName("SMOKE.BMP", false), pFirst) << "the table's equal material is reused";
    ASSERT_EQ(g_Materials.size(), 1u);
    EXPECT_EQ(g_Materials[0]->m_Desc.m_dwMaterialFlags, 0x2000u);
    EXPECT_EQ(g_Materials[0]->m_Desc.m_dwSpecular, 0u);
    EXPECT_EQ(g_EngineConfig.ReadFromLibrary, 0) << "found at once: the setting is left alone";
}
