// The small starter level rendered headless with ground marks: a scorch mark across the
// border of two tiles and vehicle tracks running over two tiles, compared exactly with
// tests/landscape/ref/ground_marks.png.
#include "StarterLevelPicture.h"

#include "landscape/DecalBitmap.h"
#include "landscape/Decorations.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "landscape/Tracks.h"

#include "DataLibrary.h"
#include "SimMath.h"
#include "Model.h"
#include "RenderStates.h"

#include "win/platform.h"

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {

class GroundMarksPicture : public StarterLevelPicture {
protected:
    void SetUp() override
    {
        StarterLevelPicture::SetUp();
        g_LandscapeDecals = CLandscapeDecals();
        g_bTrackDefineRead = false;
        g_dwLastTrackPaint = 0;
    }

    void LoadPocket() { StarterLevelPicture::LoadPocket(Vec3(0, 330, -430), Vec3(0, 20, -140), false); }

    void Frame(DWORD dwTime)
    {
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(dwTime));
    }

};

// The test's own figures are worked out in round-to-nearest, the mode the compiler
// assumes when it works them out beforehand; in the game's mode (toward zero) a build
// that computes them at run time would draw other pixels than one that does not.
class CNearestRounding {
public:
    CNearestRounding() { std::fesetround(FE_TONEAREST); }
    ~CNearestRounding() { std::fesetround(m_nSaved); }

private:
    int m_nSaved = std::fegetround();
};

// A round scorch mark: darkest in the middle, nothing at its rim.
CDecalBitmap* MakeScorch(int nSize)
{
    CNearestRounding nearest;
    std::vector<uint16_t> texels;
    const float fHalf = float(nSize - 1) * 0.5f;
    for (int y = 0; y < nSize; ++y)
        for (int x = 0; x < nSize; ++x) {
            const float dx = float(x) - fHalf, dy = float(y) - fHalf;
            const float d = std::sqrt(dx * dx + dy * dy) / fHalf;
            const int k = d >= 1.0f ? 0 : int((1.0f - d) * 14.0f);
            texels.push_back(uint16_t(k << 11 | (2 * k) << 5 | k));
        }
    auto* pBitmap = new CDecalBitmap;
    pBitmap->Set(nSize, nSize, texels.data());
    return pBitmap;
}

} // namespace

TEST_F(GroundMarksPicture, TracksAndAScorchMarkAcrossTiles)
{
    Start();
    LoadPocket();
    ASSERT_TRUE(g_LandscapeDecals.m_bEnabled);
    ASSERT_EQ(g_LandscapeDecals.m_Tiles.size(), 16u);

    // The scorch mark straddles the border x = 0 between the two near tiles.
    CDecalBitmapPtr scorch(MakeScorch(32));
    const char darken[2] = {0, 1};
    g_LandscapeDecals.Paint(scorch.Get(), -45, -215, 45, -125, darken);

    // A vehicle winds along z = -240 from x -250 to 250, one segment per slice; the
    // pass is driven twelve times so that the line shows.
    for (int nPass = 0; nPass < 12; ++nPass) {
        CNearestRounding nearest;
        for (float x = -250; x < 250; x += 6) {
            const Vec3 from(x, 0, -240 + 30 * SimSin(x / 80)), to(x + 6, 0, -240 + 30 * SimSin((x + 6) / 80));
            if (CLandscapeTile* pTile = g_pLandscape->FindTile(&from))
                pTile->m_Tracks.push_back({from, to, 1.0f});
        }
    }
    // One tile takes its tracks per 900 ms: sixteen tiles.
    for (DWORD t = 1000; t <= 1000 + 900 * 16; t += 900)
        Frame(t);
    for (CLandscapeTile* pTile : g_LandscapeTiles)
        EXPECT_TRUE(pTile->m_Tracks.empty());
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/landscape/ref", "ground_marks", ScenePictureOf(g_lpBackBuffer));
}

// The scene's end frees every model the level brought, its level models among them, so
// that one level after another does not pile them up.
TEST_F(GroundMarksPicture, FreeingTheSceneFreesTheLevelsModels)
{
    Start();
    // The first level also loads the resource models, which stay for the program's life.
    LoadPocket();
    ASSERT_GT(m_Level.m_nLevelModels, 0) << "the small level has level models";
    FreeLandscapeScene();
    FreeTreeAndRockModels();
    const size_t nBetweenLevels = g_Models.size();
    LoadPocket();
    ASSERT_GT(g_Models.size(), nBetweenLevels);
    FreeLandscapeScene();
    FreeTreeAndRockModels();
    EXPECT_EQ(g_Models.size(), nBetweenLevels);
}
