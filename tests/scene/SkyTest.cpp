// The sky: clouds seeded over the area, kinds that share one random sequence, refused
// kinds, spawning at the interval and clouds deleted when they arrive; the backdrop's grid
// as the camera turns and tilts.
#include "Camera.h"
#include "RenderStates.h"
#include "Sky.h"
#include "Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class SkyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_RenderStates = CRenderStates();
        g_pCurrentCamera = &m_Camera;
        g_pSkyViewer = nullptr;
        g_dwFrameTime = 0;
    }
    void TearDown() override
    {
        g_pCurrentCamera = nullptr;
        g_pSkyViewer = nullptr;
    }
    // A landscape node whose box spans -w/2..w/2 in x and z.
    static void Landscape(C3DObject& n, float w)
    {
        n.aBox[0] = Vec3(-w / 2, 0, -w / 2);
        n.aBox[7] = Vec3(w / 2, 100, w / 2);
    }
    static std::vector<CSkyCloud*> Clouds(const CSky& sky)
    {
        std::vector<CSkyCloud*> v;
        for (C3DObject* c = sky.pFirstChild; c; c = c->pNext)
            v.push_back(static_cast<CSkyCloud*>(c));
        return v;
    }
    CCamera m_Camera;
};

TEST_F(SkyTest, AWideLandscapeGetsAHundredCloudsPerKind)
{
    CSky sky;
    C3DObject land;
    Landscape(land, 5000);
    sky.SetBounds(&land);
    EXPECT_EQ(-2500.0f, sky.m_vAreaMin.x);
    EXPECT_EQ(2500.0f, sky.m_vAreaMax.x);
    ASSERT_TRUE(sky.AddCloudKind(300.0f, 1000, 20.0f));
    EXPECT_EQ(100u, Clouds(sky).size());
    ASSERT_TRUE(sky.AddCloudKind(400.0f, 1000, 20.0f));
    const auto clouds = Clouds(sky);
    ASSERT_EQ(200u, clouds.size());
    // The second kind starts from the same random sequence.
    EXPECT_EQ(clouds[0]->vPos.x, clouds[100]->vPos.x);
    EXPECT_EQ(clouds[0]->vPos.z, clouds[100]->vPos.z);
    EXPECT_EQ(400.0f, clouds[100]->vPos.y);
    EXPECT_EQ(clouds[0]->m_Vertices[0].tu, clouds[100]->m_Vertices[0].tu);
    EXPECT_EQ(clouds[0]->m_Vertices[2].tv, clouds[100]->m_Vertices[2].tv);
    // Every cloud ends at the far edge plus its depth and moves in +z.
    for (CSkyCloud* c : clouds) {
        Vec3 end;
        c->m_Track.GetEndPosition(&end);
        EXPECT_EQ(3000.0f, end.z);
    }
}

TEST_F(SkyTest, SixthKindAndStillCloudsAreRefused)
{
    CSky sky;
    C3DObject land;
    Landscape(land, 100);
    sky.SetBounds(&land);
    EXPECT_FALSE(sky.AddCloudKind(10.0f, 100, 0.0f));
    EXPECT_FALSE(sky.AddCloudKind(10.0f, 100, -3.0f));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(sky.AddCloudKind(10.0f, 100, 1.0f));
    EXPECT_FALSE(sky.AddCloudKind(10.0f, 100, 1.0f));
    EXPECT_EQ(5, sky.m_nKinds);
}

TEST_F(SkyTest, CloudsSpawnAtTheIntervalAndAreDeletedWhenTheyArrive)
{
    CSky sky;
    C3DObject land;
    Landscape(land, 600);   // one initial cloud
    sky.SetBounds(&land);
    ASSERT_TRUE(sky.AddCloudKind(50.0f, 0xFFFFFF00u, 10.0f));
    sky.Show();
    auto clouds = Clouds(sky);
    ASSERT_EQ(1u, clouds.size());
    const uint32_t end = clouds[0]->m_Track.GetDuration();
    ASSERT_GT(end, 100u);
    g_dwFrameTime = end - 1;
    sky.Render();
    EXPECT_EQ(1u, Clouds(sky).size());
    EXPECT_EQ(&m_Camera, g_pSkyViewer) << "the first sky drawn takes the current camera";
    g_dwFrameTime = end + 50;
    sky.Render();
    EXPECT_TRUE(Clouds(sky).empty()) << "arrived: deleted in the same pass";

    // A kind with a short interval sends a new cloud in from the low-z edge.
    CSky sky2;
    sky2.SetBounds(&land);
    ASSERT_TRUE(sky2.AddCloudKind(50.0f, 100, 10.0f));
    sky2.Show();
    const size_t before = Clouds(sky2).size();
    sky2.SpawnCloud(99, 0);
    EXPECT_EQ(before, Clouds(sky2).size());
    sky2.SpawnCloud(100, 0);
    ASSERT_EQ(before + 1, Clouds(sky2).size());
    CSkyCloud* fresh = Clouds(sky2).back();
    EXPECT_EQ(-800.0f, fresh->vPos.z);
    EXPECT_GE(fresh->vPos.y, 50.0f);
    EXPECT_LE(fresh->vPos.y, 55.0f);
    EXPECT_EQ(100u, sky2.m_Kinds[0].dwLastSpawn);
}

// The backdrop's grid for cameras looking round the compass and up and down: the band's
// columns follow the heading without a jump anywhere (also across the seam behind a camera
// looking along -z), its rows and its share follow the height above the horizon, and the
// horizon and everything below it are left to the background colour alone.
TEST_F(SkyTest, BackdropGridFollowsHeadingAndHeight)
{
    CViewport view;
    view.m_rcScreen = {0, 0, 640, 480};
    view.SetProjection(1.0f, 1000.0f);
    const float horizon = 0.5f / 256.0f;   // the picture's bottom row
    const struct {
        const char* name;
        Vec3 look;
        float centreTurn;   // the heading at the view's centre, in turns
        bool sky;        // any of the view above the horizon
    } cases[] = {
        {"north", Vec3(0, 0, 1), 0.0f, true},
        {"east", Vec3(1, 0, 0), 0.25f, true},
        {"south, across the seam", Vec3(0, 0, -1), 0.5f, true},
        {"west", Vec3(-1, 0, 0), 0.75f, true},
        {"up to the north-east", Vec3(1, 1.4f, 1), 0.125f, true},
        {"steeply down", Vec3(0, -2, 1), 0.0f, false},
    };
    constexpr int kCols = CSky::kBackdropColumns + 1, kRows = CSky::kBackdropRows + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_Camera.LookAt(Vec3(10, 50, -20), Vec3(10, 50, -20) + c.look);
        std::vector<CSkyBackdropVertex> grid;
        ASSERT_TRUE(CSky::MakeBackdropGrid(view, m_Camera, &grid));
        ASSERT_EQ(size_t(kCols * kRows), grid.size());
        EXPECT_EQ(0.0f, grid.front().x);
        EXPECT_EQ(0.0f, grid.front().y);
        EXPECT_EQ(640.0f, grid.back().x);
        EXPECT_EQ(480.0f, grid.back().y);
        const CSkyBackdropVertex& centre = grid[size_t(kRows / 2 * kCols + kCols / 2)];
        const float repeats = float(CSky::kBandRepeats);
        const float turn = std::fmod(centre.u - c.centreTurn * repeats + 2.0f * repeats, repeats);
        EXPECT_NEAR(0.0f, std::min(turn, repeats - turn), 1e-4f) << centre.u;
        bool sky = false;
        for (int row = 0; row < kRows; ++row)
            for (int col = 0; col < kCols; ++col) {
                const CSkyBackdropVertex& v = grid[size_t(row * kCols + col)];
                sky = sky || v.fElevation > 0.0f;
                // Columns matter where the band is drawn: near and above the horizon.
                if (col > 0 && v.fElevation > -0.2f && grid[size_t(row * kCols + col - 1)].fElevation > -0.2f) {
                    const float du = v.u - grid[size_t(row * kCols + col - 1)].u;
                    EXPECT_GT(du, 0.0f) << "row " << row << " col " << col;
                    EXPECT_LT(du, 0.25f) << "row " << row << " col " << col;
                }
                if (row > 0) {   // higher on the screen: higher in the sky, nearer the zenith's row
                    const CSkyBackdropVertex& below = v;
                    const CSkyBackdropVertex& above = grid[size_t((row - 1) * kCols + col)];
                    EXPECT_GT(above.fElevation, below.fElevation);
                    EXPECT_GE(above.v, below.v);
                }
                if (v.fElevation <= 0.0f) {
                    EXPECT_EQ(0u, v.nBand);
                    EXPECT_EQ(horizon, v.v);
                } else if (v.fElevation >= CSky::kHazeRise) {
                    EXPECT_EQ(255u, v.nBand);
                } else if (v.fElevation > 0.01f) {
                    EXPECT_GT(v.nBand, 0u);
                    EXPECT_LT(v.nBand, 255u);
                }
            }
        EXPECT_EQ(c.sky, sky);
    }
    // A level camera has the horizon across the middle of the view, in the background colour.
    m_Camera.LookAt(Vec3(0, 50, 0), Vec3(0, 50, 100));
    std::vector<CSkyBackdropVertex> grid;
    ASSERT_TRUE(CSky::MakeBackdropGrid(view, m_Camera, &grid));
    for (int col = 0; col < kCols; ++col)
        EXPECT_EQ(0u, grid[size_t(kRows / 2 * kCols + col)].nBand) << col;

    view.m_rcScreen = {100, 100, 100, 300};
    EXPECT_FALSE(CSky::MakeBackdropGrid(view, m_Camera, &grid)) << "a view without width";
}

} // namespace
