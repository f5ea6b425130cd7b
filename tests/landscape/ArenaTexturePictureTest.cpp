// The stadium of the small starter level drawn headless by the level set-up, once in its own
// texture and once in an arena texture received into the lobby folder, compared exactly with
// tests/landscape/ref/arena_stadium.png and arena_lobby_texture.png.
#include "StarterLevelPicture.h"

#include "ArenaTexture.h"
#include "ReferencePicture.h"
#include "ScratchFolder.h"

#include "landscape/Landscape.h"
#include "landscape/LandscapeScene.h"

#include "win/platform.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const std::string kRef = std::string(KV_LANDSCAPE_TEST_DIR) + "/ref";

// The rows the far stand and its corners fill in the pictures, below the sky and above the grass.
constexpr int kStandTop = 240, kStandRows = 120;
kvtest::Picture StandRows(const kvtest::Picture& picture)
{
    kvtest::Picture part;
    part.width = picture.width;
    part.height = kStandRows;
    const auto first = picture.pixels.begin() + std::ptrdiff_t(kStandTop) * picture.width;
    part.pixels.assign(first, first + std::ptrdiff_t(kStandRows) * picture.width);
    return part;
}

class ArenaTexturePicture : public StarterLevelPicture {
protected:
    void SetUp() override
    {
        StarterLevelPicture::SetUp();
        // The game folder, and with it the lobby folder beside the program, is the test's own;
        // the level's files still come from the starter data's folder.
        PlatformSetFoldersForTest(m_Folder.Path().string(), std::string());
    }
    void TearDown() override
    {
        SetArenaTexture("stadium.bmp");
        StarterLevelPicture::TearDown();
    }

    // The level built with the arena texture as the match's level set-up builds it, seen from
    // above its middle towards the stand along its edge of greatest z.
    kvtest::Picture Draw(const char* pszTexture)
    {
        Start();
        EXPECT_TRUE(SetArenaTexture(pszTexture));
        LoadPocket(Vec3(0, 40, 0), Vec3(0, 40, 100), false);
        const Vec3 lo = g_pLandscape->aBox[0], hi = g_pLandscape->aBox[7];
        g_Cameras[0].LookAt(Vec3(0, hi.y + 60, lo.z + 0.3f * (hi.z - lo.z)), Vec3(0, hi.y, hi.z));
        g_bSceneChanged = 1;
        EXPECT_EQ(1, RenderFrame(1000));
        return ScenePictureOf(g_lpBackBuffer);
    }

    ScratchFolder m_Folder{"arena-texture"};
};

TEST_F(ArenaTexturePicture, TheStadiumInItsOwnTexture)
{
    const kvtest::Picture picture = Draw("stadium.bmp");
    kvtest::ExpectReferencePicture(kRef, "arena_stadium", picture);
    // The crowd, boards and concrete show neither of the received texture's colours.
    const kvtest::ArenaColourCount count = kvtest::CountArenaColours(StandRows(picture));
    EXPECT_LT(count.nMagenta + count.nGreen, picture.pixels.size() / 100);
}

TEST_F(ArenaTexturePicture, AReceivedTextureCoversTheStands)
{
    std::filesystem::create_directories(m_Folder / "lobby");
    std::ofstream(m_Folder / "lobby" / "floor.bmp", std::ios::binary) << kvtest::ArenaTextureBytes();
    const kvtest::Picture picture = Draw("floor.bmp");
    kvtest::ExpectReferencePicture(kRef, "arena_lobby_texture", picture);
    // The stands wear the received squares, lit: much of their rows magenta, much green.
    const kvtest::Picture stand = StandRows(picture);
    const kvtest::ArenaColourCount count = kvtest::CountArenaColours(stand);
    EXPECT_GT(count.nMagenta, stand.pixels.size() / 4);
    EXPECT_GT(count.nGreen, stand.pixels.size() / 4);
    // Against the stadium in its own texture: the sky above and the grass below are the same,
    // the stands' rows differ.
    kvtest::Picture own;
    std::string error;
    ASSERT_TRUE(kvtest::ReadPngFile(std::filesystem::path(kRef) / "arena_stadium.png", &own, &error)) << error;
    ASSERT_EQ(own.pixels.size(), picture.pixels.size());
    EXPECT_NE(StandRows(own), stand);
    const size_t nAbove = size_t(kStandTop) * size_t(picture.width);
    EXPECT_TRUE(std::equal(own.pixels.begin(), own.pixels.begin() + std::ptrdiff_t(nAbove), picture.pixels.begin()));
    const size_t nBelow = size_t(kStandTop + kStandRows) * size_t(picture.width);
    EXPECT_TRUE(std::equal(own.pixels.begin() + std::ptrdiff_t(nBelow), own.pixels.end(),
                           picture.pixels.begin() + std::ptrdiff_t(nBelow)));
}

} // namespace
