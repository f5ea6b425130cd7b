// A vapour trail over the small starter level, drawn headless by the trail pass after the
// scene and compared exactly: laid by an emitter flying across the view, then detached, it
// fades out from its tail while the pass ages it.
#include "../landscape/StarterLevelPicture.h"

#include "effects/EffectSeams.h"
#include "effects/EffectSpawn.h"
#include "effects/TrailManager.h"

#include "Render.h"

#include <cstdlib>

namespace {

class TrailPicture : public StarterLevelPicture {
protected:
    void TearDown() override
    {
        g_TrailManager.ClearAtMatchEnd();
        g_pSmokeTexture = nullptr;
        g_pfnDrawEffectLists = m_pfnSavedPass;
        StarterLevelPicture::TearDown();
    }

    EffectsPassFn m_pfnSavedPass = g_pfnDrawEffectLists;
};

} // namespace

TEST_F(TrailPicture, ADetachedTrailFadesFromItsTail)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(0, 90, -330), Vec3(0, 30, -150), false);
    g_pfnDrawEffectLists = DrawEffectLists;
    // Without the level's effects the trails are drawn untextured.
    g_pSmokeTexture = nullptr;
    g_TrailManager.ClearAtMatchEnd();

    // Kind 8, the widest trail (lifetime 3.5 s), laid by an emitter flying along x at a
    // height of 45, heading along +x (its z axis), over two seconds.
    CTrailStyleRef style;
    style.AssignSet(g_TrailManager[TrailKindKey{8, 0}]);
    g_TrailManager.AttachStyle(style.Get(), true);
    RotatingVaporTrail* pTrail = style.Get()->m_Set.m_Rotating.Get();
    for (int i = 0; i <= 20; ++i) {
        C3DMatrix m(1);
        m._11 = 0.0f;
        m._13 = -1.0f;
        m._31 = 1.0f;
        m._33 = 0.0f;
        m._41 = -120.0f + 12.0f * float(i);
        m._42 = 45.0f;
        m._43 = -150.0f;
        pTrail->Update(float(i) * 0.1f, m);
    }
    ASSERT_GT(pTrail->m_nVertexCount, 4 * 15);

    // The emitter is gone at 2 s: its trail fades on in the pool until 5.5 s.
    g_TrailManager.AttachStyle(style.Get(), false);
    style.Release();
    ASSERT_EQ(g_TrailManager.GetRotatingPool()->m_Detached.size(), 1u);
    // At 4.5 s the points laid before 1 s have aged out: the tail starts half way, at x = 0.
    const CRotatingTrailRef kept = g_TrailManager.GetRotatingPool()->m_Detached.front();
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(4500));
    ASSERT_EQ(g_TrailManager.GetRotatingPool()->m_Detached.size(), 1u) << "fading, still drawn";
    EXPECT_FLOAT_EQ(kept.Body()->trail.m_Points.front().m_Matrix._41, 0.0f);
    EXPECT_FLOAT_EQ(kept.Body()->trail.m_Points.front().m_fTime, 1.0f);
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/effects/ref", "trail_fading", ScenePictureOf(g_lpBackBuffer));

    // Past the newest point's life the pass lets it go without drawing it.
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(5600));
    EXPECT_TRUE(g_TrailManager.GetRotatingPool()->m_Detached.empty());
    EXPECT_EQ(kept.Body()->nRefs, 1) << "only the test's handle is left";
}
