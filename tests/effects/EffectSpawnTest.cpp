// The spawn request's layout, the emitter's cadence and placement, and the light flash's
// time and course.
#include "effects/EffectEmitter.h"
#include "effects/EffectLight.h"
#include "effects/EffectSeams.h"

#include "../support/EffectRecorder.h"

#include "match/MatchGlobals.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// A word is four bytes, so word n starts at byte 4n. Neighbouring rows also pin sizes: m_vPos at 2
// and m_vEndPos at 5 leave exactly three words, a Vec3 without padding.
TEST(EffectSpawnInfo, NamedMembersSitOnTheirWords)
{
    // Callers and records that number the words rely on these places.
    const struct {
        size_t nOffset;
        int nWord;
    } kPlaces[] = {
        {offsetof(EffectSpawnInfo, m_dwFlags), 0},         {offsetof(EffectSpawnInfo, m_nKind), 1},
        {offsetof(EffectSpawnInfo, m_vPos), 2},            {offsetof(EffectSpawnInfo, m_vEndPos), 5},
        {offsetof(EffectSpawnInfo, m_fWidth), 8},          {offsetof(EffectSpawnInfo, m_fEndHeight), 11},
        {offsetof(EffectSpawnInfo, m_nFirstFrame), 12},    {offsetof(EffectSpawnInfo, m_nLastFrame), 13},
        {offsetof(EffectSpawnInfo, m_dwLightColour), 14},  {offsetof(EffectSpawnInfo, m_fLightRange), 15},
        {offsetof(EffectSpawnInfo, m_fLightEndRange), 16}, {offsetof(EffectSpawnInfo, m_vAxis), 17},
        {offsetof(EffectSpawnInfo, m_nFrameRate), 20},     {offsetof(EffectSpawnInfo, m_vPosJitter), 21},
        {offsetof(EffectSpawnInfo, m_vEndPosJitter), 24},  {offsetof(EffectSpawnInfo, m_fWidthJitter), 27},
        {offsetof(EffectSpawnInfo, m_fEndHeightJitter), 30},
    };
    for (const auto& p : kPlaces)
        EXPECT_EQ(p.nOffset, size_t(4 * p.nWord)) << "word " << p.nWord;
    EffectSpawnInfo info;
    info.m_vAxis = Vec3(0.0f, 1.0f, 0.0f);
    // The axis starts at word 17, so its y is word 18.
    EXPECT_EQ(info.GetFloat(18), 1.0f);
    EXPECT_EQ(info.m_nKind, 0) << "a new request is all zero";
}

TEST(EffectEmitter, PeriodOfARate)
{
    // The period is 1000 divided by the rate in whole numbers, with the rate held between 1 and
    // 1000: 1000 / 15 gives 66 and the rest is dropped.
    const struct {
        int nRate;
        uint32_t dwPeriod;
    } kCases[] = {
        {15, 66}, {6, 166}, {1, 1000}, {1000, 1},
        {0, 1000},      // no rate: taken as one a second, never a division by 0
        {-4, 1000},
        {5000, 1},      // above 1000 a period of 0 would divide the next step by 0
    };
    for (const auto& c : kCases) {
        CEffectEmitter emitter;
        emitter.SetRate(c.nRate);
        EXPECT_EQ(emitter.GetPeriod(), c.dwPeriod) << c.nRate;
    }
    EXPECT_EQ(CEffectEmitter().GetPeriod(), 66u) << "15 a second unless told";
}

class EmitterTest : public ::testing::Test {
protected:
    void SetUp() override { g_dwGameTime = 1000; }
    // Declaration order matters: the recorder is built with a reference to this vector, so the
    // vector must be constructed first and destroyed last.
    std::vector<EffectSpawnInfo> m_Spawns;
    EffectRecorder m_Recorder{m_Spawns};
};

TEST_F(EmitterTest, SpawnsOncePerTickThatChangesTheFrame)
{
    EffectSpawnInfo info;
    info.m_nKind = 0;
    CEffectEmitter emitter;
    emitter.SetEffect(&info);
    emitter.SetRate(10);   // 100 ms a spawn
    emitter.Init(0, 10, 2);
    emitter.Start(1000);
    m_Spawns.clear();
    // Time short of a full 100 ms is carried over. At 1450, 350 ms make three steps to frame 4
    // with 50 left; at 1550, 150 ms make one step to frame 5, again with 50 left. At 2650, 1150 ms
    // make eleven steps, and 5 + 11 = 16 wraps to 5: the frame is unchanged, so nothing spawns.
    const struct {
        uint32_t dwTime;
        size_t nSpawned;
    } kTicks[] = {
        {1050, 0},   // half a period: no frame yet
        {1100, 1},   // the remainder carried: one frame
        {1450, 2},   // three and a half frames at once: one spawn
        {1550, 3},   // the half carried completes the next
        {2650, 3},   // eleven frames: the loop of 11 comes back onto the same frame
    };
    for (const auto& t : kTicks) {
        emitter.Update(t.dwTime);
        EXPECT_EQ(m_Spawns.size(), t.nSpawned) << t.dwTime;
    }
}

TEST_F(EmitterTest, AnEmitterWithoutAKindNeverSpawns)
{
    CEffectEmitter emitter;
    // An emitter starts with kind -1, unlike the 0 of a new request, since 0 is a real kind that
    // spawns.
    EXPECT_EQ(emitter.GetEffect().m_nKind, -1);
    emitter.Init(0, 10, 2);
    emitter.Start(1000);
    // Each step of 100 ms is longer than the default period of 66, so frames do change and only
    // the missing kind holds the spawns back.
    for (uint32_t t = 1000; t <= 3000; t += 100)
        emitter.Update(t);
    EXPECT_TRUE(m_Spawns.empty());
}

TEST_F(EmitterTest, TheOffsetTurnsWithItsObject)
{
    C3DObject object;
    object.SetPosition(100.0f, 0.0f, 200.0f);
    object.RotateY(-1.5707964f);
    object.UpdateTransform(0);
    ASSERT_NEAR(object.mLocal._31, 1.0f, 1e-5f) << "the object faces along +x";
    EffectSpawnInfo info;
    info.m_nKind = 3;
    info.m_vPos = Vec3(0.0f, 0.0f, 5.0f);
    info.m_vEndPos = Vec3(0.0f, 2.0f, 0.0f);
    CEffectEmitter emitter;
    emitter.SetEffect(&info);
    emitter.SetObject(&object);
    // Called directly, without the clock, to get one spawn: the offset of 5 along z turns to +x
    // and is added to (100, 0, 200), giving (105, 0, 200).
    emitter.OnFrameChanged(true);
    ASSERT_EQ(m_Spawns.size(), 1u);
    EXPECT_NEAR(m_Spawns[0].m_vPos.x, 105.0f, 1e-3f);
    EXPECT_NEAR(m_Spawns[0].m_vPos.z, 200.0f, 1e-3f);
    EXPECT_NEAR(m_Spawns[0].m_vEndPos.y, 2.0f, 1e-3f);
    // If the turned position were written back, the next spawn would turn it and add the object's
    // place a second time.
    EXPECT_EQ(emitter.GetEffect().m_vPos.z, 5.0f) << "the stored offset stays as it was";
}

TEST(LightFlash, DurationOfARequest)
{
    // The duration is frames times 1000 over the rate, rounded down: 16000 / 15 gives 1066, and
    // frames 0 to 5 count as five steps, 5000 / 15 = 333. Bit 0x1000 brings in the request's own
    // rate, held between 1 and 1000. The timed row takes its last frame, 500, as the milliseconds
    // themselves.
    const struct {
        const char* what;
        uint32_t dwFlags;
        int nFirst, nLast, nRate;
        uint32_t dwMs;
    } kCases[] = {
        {"16 frames at 15 a second", 0x702, 0, 0, 0, 1066},
        {"frames 0 to 5", 0x70A, 0, 5, 0, 333},
        {"timed for its last frame", 0x1000070F, 1, 500, 0, 500},
        {"its own rate", 0x1702, 0, 0, 5, 3200},
        {"a rate of 0 counts as 1", 0x1702, 0, 0, 0, 16000},
        {"a rate over 1000 counts as 1000", 0x170A, 0, 100, 50000, 100},
        {"a backward frame range lasts nothing", 0x70A, 9, 2, 0, 0},
    };
    for (const auto& c : kCases) {
        EffectSpawnInfo info;
        info.m_dwFlags = c.dwFlags;
        info.m_nFirstFrame = c.nFirst;
        info.m_nLastFrame = c.nLast;
        info.m_nFrameRate = c.nRate;
        EXPECT_EQ(LightFlashDuration(&info), c.dwMs) << c.what;
    }
}

TEST(LightFlash, GrowsMovesAndGoesOutOnTheGameClock)
{
    CEffectLight light;
    light.m_StartDesc.m_fRange = 100.0f;
    light.m_StartDesc.m_vPosition = Vec3(0.0f, 0.0f, 0.0f);
    light.m_EndDesc.m_fRange = 500.0f;
    light.m_EndDesc.m_vPosition = Vec3(0.0f, 40.0f, 0.0f);
    light.m_dwDuration = 1066;
    g_dwGameTime = 5000;
    // The flash ages by the time since its last call, so this must match the clock before the
    // first Prerender, or the first row would find it already aged.
    light.m_dwLastTime = g_dwGameTime;
    // Range and height run in a straight line from start to end: 533 of 1066 ms is half, so 100 +
    // 0.5 * 400 = 300. At 1066 ms the flash is hidden and keeps the values of the frame before, so
    // the end range of 500 is not reached.
    const struct {
        uint32_t dwTime;
        float fRange;
        float fHeight;
        bool bVisible;
    } kFrames[] = {
        {5000, 100.0f, 0.0f, true},
        {5533, 300.0f, 20.0f, true},
        {5533, 300.0f, 20.0f, true},   // paused: the clock stands, so does the flash
        {6065, 499.6248f, 39.96248f, true},
        {6066, 499.6248f, 39.96248f, false},   // its time is up: hidden, switched off
    };
    for (const auto& f : kFrames) {
        g_dwGameTime = f.dwTime;
        light.Prerender();
        EXPECT_NEAR(light.GetRange(), f.fRange, 0.01f) << f.dwTime;
        EXPECT_NEAR(light.vPos.y, f.fHeight, 0.01f) << f.dwTime;
        EXPECT_EQ(light.IsVisible(), f.bVisible) << f.dwTime;
    }
}

TEST(LightFlash, NoneAtALowFrameRateNorWithoutALevel)
{
    EffectSpawnInfo info;
    info.m_dwFlags = 0x702;
    EXPECT_EQ(AddLightFlash(&info), nullptr) << "no landscape to stand on";
    info.m_dwFlags = 0x2;
    EXPECT_EQ(AddLightFlash(&info), nullptr) << "no light asked for";
    EXPECT_TRUE(g_EffectLights.empty());
}

TEST(LightFlash, FinishedFlashesGoAtTheSlice)
{
    auto* pLit = new CEffectLight;
    auto* pOut = new CEffectLight;
    g_EffectLights = {pLit, pOut};
    // Hidden stands for finished, the state Prerender leaves when the time is up. With false only
    // the hidden flash is removed; with true the lit one goes too.
    pOut->Hide();
    RemoveFinishedLightFlashes(false);
    ASSERT_EQ(g_EffectLights.size(), 1u);
    EXPECT_EQ(g_EffectLights[0], pLit);
    RemoveFinishedLightFlashes(true);
    EXPECT_TRUE(g_EffectLights.empty());
}

} // namespace
