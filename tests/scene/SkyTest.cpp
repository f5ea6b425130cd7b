// The sky: clouds seeded over the area, kinds that share one random sequence, refused
// kinds, spawning at the interval and clouds deleted when they arrive.
#include "Camera.h"
#include "RenderStates.h"
#include "Sky.h"
#include "Viewport.h"

#include <gtest/gtest.h>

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

} // namespace
