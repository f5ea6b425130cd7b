// Sprites: their frames, motion and growth over time, the jitter's order, and what a batch
// keeps and drops in a frame.
#include "effects/EffectEmitter.h"
#include "effects/SpriteEffect.h"

#include "Camera.h"
#include "PresentationRandom.h"
#include "match/MatchGlobals.h"

#include <gtest/gtest.h>

namespace {

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_dwFrameTime = g_dwGameTime = 10000;
    }
    // Runs the frame clock to t and updates the sprite; false once it has ended.
    static bool At(CSpriteEffect& s, uint32_t t)
    {
        // Only the frame clock moves, the game clock stays at 10000. One call may cover many
        // periods, as the jump from 66 ms to 990 ms does.
        g_dwFrameTime = t;
        return s.Update() != 0;
    }
};

// Frames 0 to 15 and back make 31 steps, so 31 units give 1 a step. A step is 66 ms here: after 20
// of them the frame is 30 - 20 = 10, frame 0 comes round at step 30 and step 31 ends the sprite.
TEST_F(SpriteTest, ForwardAndBackMovesAThirtyFirstAFrame)
{
    CSpriteEffect s;
    const Vec3 from(0.0f, 0.0f, 0.0f), to(31.0f, 0.0f, 0.0f);
    s.SetUp(&from, 2.0f, 2.0f, 0, 15);
    s.SetMode(3);
    s.SetEndPosition(&to);
    s.Start(10000);
    EXPECT_FLOAT_EQ(s.m_vStep.x, 1.0f) << "2 x 15 + 1 steps to the end";
    ASSERT_TRUE(At(s, 10000 + 66));
    EXPECT_EQ(s.GetFrame(), 1);
    EXPECT_NEAR(s.m_vPos.x, 1.0f, 1e-4f);
    ASSERT_TRUE(At(s, 10000 + 66 * 15));
    EXPECT_EQ(s.GetFrame(), 15);
    ASSERT_TRUE(At(s, 10000 + 66 * 20));
    EXPECT_EQ(s.GetFrame(), 10) << "on the way back";
    EXPECT_FALSE(At(s, 10000 + 66 * 31)) << "back at its first frame it ends";
    EXPECT_EQ(s.m_fHalfWidth, 1.0f) << "no end size: the size stays";
}

TEST_F(SpriteTest, ATimedSpriteShowsOneFrameAndGrowsOverItsTime)
{
    CSpriteEffect s;
    const Vec3 at(0.0f, 0.0f, 0.0f);
    // For a timed sprite the last number is its life in milliseconds, not a last frame.
    s.SetUp(&at, 2.0f, 2.0f, 4, 20000);
    s.SetTimed();
    s.SetEndSize(42.0f, 42.0f);
    s.Start(10000);
    // The half width goes from 1 to 21 over 20000 ms: 5000 ms in, a quarter of the 20 is added and
    // gives 6. The last row's width is not checked, since the sprite has ended.
    const struct {
        uint32_t dwTime;
        bool bAlive;
        float fHalfWidth;
    } kTimes[] = {{10000, true, 1.0f}, {15000, true, 6.0f}, {20000, true, 11.0f}, {29999, true, 20.99f},
                  {30001, false, 21.0f}};
    for (const auto& t : kTimes) {
        EXPECT_EQ(At(s, t.dwTime), t.bAlive) << t.dwTime;
        if (t.bAlive) {
            EXPECT_EQ(s.GetFrame(), 4) << t.dwTime;
            EXPECT_NEAR(s.m_fHalfWidth, t.fHalfWidth, 0.01f) << t.dwTime;
        }
    }
}

// The rate is held to 1 to 1000 frames a second and the period is 1000 / rate in whole
// milliseconds; otherwise 0 would divide by zero and 1001 would give a period of 0.
TEST_F(SpriteTest, AFrameRateOutsideItsRangeIsHeldToIt)
{
    const struct {
        int nRate;
        uint32_t dwPeriod;
    } kRates[] = {{5, 200}, {0, 1000}, {1001, 1}, {100000, 1}};
    for (const auto& r : kRates) {
        CSpriteEffect s;
        s.SetRate(r.nRate);
        EXPECT_EQ(s.m_dwPeriod, r.dwPeriod) << r.nRate;
    }
}

TEST(SpriteJitter, OffsetsAreDrawnZThenYThenXAndHeightBeforeWidth)
{
    EffectSpawnInfo info;
    info.m_dwFlags = FX_POS_JITTER | FX_SIZE_JITTER;
    info.m_vPosJitter = Vec3(1.0f, 2.0f, 3.0f);
    info.m_fWidthJitter = 4.0f;
    info.m_fHeightJitter = 5.0f;
    // The five draws are taken first, then the same seed is set again so that RandomiseSpawnInfo
    // gets the same five; drawing them in another order would put a value on the wrong axis and
    // fail.
    SeedPresentationRandom(77);
    float r[5];
    for (float& f : r)
        f = float(PresentationRandom() % 32767);
    // Maps a draw of 0 to 32766 onto -range up to just under range: with range 3, 0 gives -3 and
    // 32766 about 2.9998.
    auto offset = [](float v, float range) { return v * range * 2.0f / 32767.0f - range; };
    SeedPresentationRandom(77);
    RandomiseSpawnInfo(&info);
    EXPECT_FLOAT_EQ(info.m_vPos.z, offset(r[0], 3.0f));
    EXPECT_FLOAT_EQ(info.m_vPos.y, offset(r[1], 2.0f));
    EXPECT_FLOAT_EQ(info.m_vPos.x, offset(r[2], 1.0f));
    EXPECT_FLOAT_EQ(info.m_vEndPos.x, info.m_vPos.x) << "the end moves with the start";
    EXPECT_FLOAT_EQ(info.m_fHeight, offset(r[3], 5.0f));
    EXPECT_FLOAT_EQ(info.m_fWidth, offset(r[4], 4.0f));
    EXPECT_FLOAT_EQ(info.m_fEndWidth, info.m_fWidth) << "the end size by the same offset";
}

// A batch set up by hand (no texture needed for what it keeps), the camera at the origin
// looking along +z.
class BatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_dwFrameTime = g_dwGameTime = 1000;
        m_Camera.SetCameraMatrix(C3DMatrix());
        g_pCurrentCamera = &m_Camera;
        m_Batch.m_nCapacity = kSpriteBatchCapacity;
        m_Batch.m_nColumns = m_Batch.m_nRows = 4;
        m_Batch.m_fCellU = m_Batch.m_fCellV = 0.25f;
        m_Batch.m_Vertices.resize(size_t(4 * (kSpriteBatchCapacity + 1)));
    }
    // The camera is a member of the fixture and dies with it, so the global pointer to it must not
    // outlive the test.
    void TearDown() override { g_pCurrentCamera = nullptr; }
    CSpriteEffect* Add(const Vec3& at, int nFirst = 0, int nLast = 15)
    {
        auto* p = new CSpriteEffect;
        p->SetUp(&at, 2.0f, 2.0f, nFirst, nLast);
        p->Start(g_dwGameTime);
        // The batch takes over the sprite and may delete it in Prerender, so the returned pointer
        // is good only until the sprite is dropped.
        m_Batch.AddSprite(p);
        return p;
    }
    CCamera m_Camera;
    CSpriteEffectBatch m_Batch;
};

TEST_F(BatchTest, TheTwoHundredAndFirstSpriteIsDeleted)
{
    for (int i = 0; i < 201; ++i)
        Add(Vec3(float(i % 20), 0.0f, 50.0f));
    m_Batch.Prerender();
    EXPECT_EQ(m_Batch.m_nSprites, 200);
    EXPECT_EQ(m_Batch.CountSprites(), 200) << "the newest goes for good";
}

TEST_F(BatchTest, WhatAFrameDrops)
{
    Add(Vec3(0.0f, 0.0f, 50.0f));                 // kept
    Add(Vec3(0.0f, 0.0f, -5.0f));                 // behind the camera
    Add(Vec3(0.0f, 0.0f, 0.5f));                  // nearer than 1
    Add(Vec3(6000.0f, 0.0f, 50.0f));              // beyond the far distance across
    Add(Vec3(0.0f, 0.0f, 50.0f), 16, 20);         // frames beyond the atlas
    m_Batch.Prerender();
    // The first number counts what this frame draws, the second what the batch still holds; here
    // the other four are gone from both.
    EXPECT_EQ(m_Batch.m_nSprites, 1);
    EXPECT_EQ(m_Batch.CountSprites(), 1);
    // Turning back does not bring the one behind the camera back.
    m_Batch.Prerender();
    EXPECT_EQ(m_Batch.CountSprites(), 1);
}

TEST_F(BatchTest, ACellsCornersAndAFacingQuad)
{
    CSpriteEffect* p = Add(Vec3(1.0f, 2.0f, 50.0f), 6, 6);
    (void)p;
    m_Batch.Prerender();
    ASSERT_EQ(m_Batch.m_nSprites, 1);
    const D3DLVERTEX* q = m_Batch.m_Vertices.data();
    // Frame 6 of a 4 x 4 atlas: column 2, row 1.
    EXPECT_FLOAT_EQ(q[0].tu, 0.5f);
    EXPECT_FLOAT_EQ(q[0].tv, 0.25f);
    EXPECT_FLOAT_EQ(q[2].tu, 0.75f);
    EXPECT_FLOAT_EQ(q[2].tv, 0.5f);
    // Width and height 2 about (1, 2) reach from 0 to 2 across and from 1 to 3 up; corners 0 and 2
    // are opposite.
    EXPECT_FLOAT_EQ(q[0].x, 0.0f);
    EXPECT_FLOAT_EQ(q[0].y, 1.0f);
    EXPECT_FLOAT_EQ(q[2].x, 2.0f);
    EXPECT_FLOAT_EQ(q[2].y, 3.0f);
    EXPECT_FLOAT_EQ(q[1].z, 50.0f);
}

TEST_F(BatchTest, AStripAlongTheLineOfSightIsNotDrawn)
{
    auto* p = new CSpriteEffectStrip;
    const Vec3 at(0.0f, 0.0f, 50.0f), axis(0.0f, 0.0f, 1.0f);
    // Seen end-on from the camera at the origin, this strip's axis gives no direction across in
    // which to widen it.
    p->SetUp(&at, 2.0f, 4.0f, 0, 15, &axis);
    p->Start(g_dwGameTime);
    m_Batch.AddSprite(p);
    auto* q = new CSpriteEffectStrip;
    const Vec3 up(0.0f, 1.0f, 0.0f);
    q->SetUp(&at, 2.0f, 4.0f, 0, 15, &up);
    q->Start(g_dwGameTime);
    m_Batch.AddSprite(q);
    m_Batch.Prerender();
    EXPECT_EQ(m_Batch.m_nSprites, 1) << "only the upright strip";
    EXPECT_EQ(m_Batch.CountSprites(), 2) << "the other stays for another view";
    // The strip left out takes no place in the array, so the upright one's corners come first
    // though it was added second.
    const D3DLVERTEX* v = m_Batch.m_Vertices.data();
    EXPECT_FLOAT_EQ(v[1].y, 4.0f) << "the strip reaches its full height from its foot";
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);
}

} // namespace
