// Names of texture cache files: one folder per pixel format, alpha formats apart from
// opaque ones, and only plain file names below the cache folder.
#include "TextureCache.h"

#include "EngineConfig.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks how a picture's name and pixel format become the path of its cache file. The format gives
// the folder, the name stripped of its folders and extension gives the file, and the path function
// joins both below the data folder. Formats are built from zeroed memory with the bit count and
// masks filled in, so the expected keys rest on those values alone.
DDPIXELFORMAT Format(DWORD dwBits, DWORD dwR, DWORD dwG, DWORD dwB, DWORD dwA)
{
    DDPIXELFORMAT pf;
    std::memset(&pf, 0, sizeof(pf));
    pf.dwSize = sizeof(pf);
    pf.dwRGBBitCount = dwBits;
    pf.dwRBitMask = dwR;
    pf.dwGBitMask = dwG;
    pf.dwBBitMask = dwB;
    pf.dwRGBAlphaBitMask = dwA;
    return pf;
}

TEST(TextureCache, FormatFolders)
{
    // A key is the bit count, then the green mask in hex, then the alpha mask when it is not 0.
    // Green 0x7E0 against 0x3E0 keeps the two opaque 16-bit formats apart.
    struct Case { DDPIXELFORMAT pf; const char* key; };
    const Case cases[] = {
        {Format(16, 0xF800, 0x7E0, 0x1F, 0), "16_7e0"},
        {Format(16, 0x7C00, 0x3E0, 0x1F, 0), "16_3e0"},
        {Format(16, 0x7C00, 0x3E0, 0x1F, 0x8000), "16_3e0_8000"},
        {Format(16, 0xF00, 0xF0, 0xF, 0xF000), "16_f0_f000"},
        {Format(8, 0, 0, 0, 0), "8_0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.key, GetTextureCacheFormatKey(c.pf));
}

TEST(TextureCache, FileNamesArePlain)
{
    struct Case { const char* name; const char* file; };
    const Case cases[] = {
        {"tank.bmp", "tank.dd"},
        {"textures\\tank.bmp", "tank.dd"},
        {"..\\..\\etc/tank.old.bmp", "tank.old.dd"},
        {"c:tank.bmp", "tank.dd"},
        {"noext", "noext.dd"},
        {"..", ""},
        {"folder\\", ""},
        {".bmp", ""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.file, GetTextureCacheFileName(c.name)) << (c.name ? c.name : "(null)");
}

TEST(TextureCache, PathWithoutTheLibrary)
{
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.ddpfPixelFormat = Format(16, 0xF800, 0x7E0, 0x1F, 0);
    std::string path;
    ASSERT_TRUE(GetTextureCachePath("art\\tank.bmp", desc, &path));
    char szData[260];
    GetDataFolder(szData);
    std::string expected = szData;
    // The separator is added just when the data folder lacks one.
    if (!expected.empty() && expected.back() != '\\')
        expected += '\\';
    EXPECT_EQ(expected + "_texcache\\16_7e0\\tank.dd", path);
    // The path still holds the first call's result here, so this also shows that a failing call
    // clears it.
    EXPECT_FALSE(GetTextureCachePath("..", desc, &path));
    EXPECT_TRUE(path.empty());
}

} // namespace
