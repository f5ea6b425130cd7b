// The smoke and fire of damaged objects by the hit points they keep, and the State bits that
// record them whatever the options.
#include "effects/DamageEffects.h"
#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"

#include "../objects/GameObjectTestWorld.h"

#include "EngineConfig.h"

#include <gtest/gtest.h>

namespace {

// Checks how an object's smoke and fire follow the share of hit points it has left. A test gets a
// shown unit with 1000 hit points, lowers them through SetRatio, which also runs the damage
// update, and then reads two results: the State bits and the attached emitters, found under 6 for
// smoke and 4 for fire. The global effects option is switched on before each test and put back
// afterwards, because the outcome depends on it.
class DamageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dwEffects = g_EngineConfig.Effects;
        g_EngineConfig.Effects |= 1;
    }
    void TearDown() override { g_EngineConfig.Effects = m_dwEffects; }
    CGameObject* Unit(int32_t nType = 0x201)
    {
        CGameObject* p = m_World.Birth(0, m_World.AddSpec(0, nType, 1000), 50.0f, 50.0f);
        p->fRadius = 4.0f;
        p->Show();
        return p;
    }
    static void SetRatio(CGameObject* p, float r)
    {
        // The scale of 1000 matches the hit points Unit puts in the spec. The added half rounds to
        // the nearest point, so 0.55 gives 550 even if the product falls just short.
        p->m_dwCurrentHitPoints = uint32_t(r * 1000.0f + 0.5f);
        p->UpdateDamageEffects();
    }
    static int SmokeRate(CGameObject* p)
    {
        CEffectEmitter* e = p->FindEffect(6);
        // The period is in milliseconds, so 500 gives a rate of 2. Zero means that no smoke
        // emitter is attached.
        return e ? int(1000 / e->GetPeriod()) : 0;
    }
    GameObjectTestWorld m_World;
    uint32_t m_dwEffects = 0;
};

TEST_F(DamageTest, SmokeRisesWithTheDamageAndFireComesBelowAFifth)
{
    CGameObject* p = Unit();
    const struct {
        float r;
        int nRate;
        bool bFire;
    } kSteps[] = {
        {0.65f, 0, false},   // nothing yet
        {0.55f, 1, false},   // the smoke, one puff a second
        {0.45f, 2, false},
        {0.05f, 6, true},
        {0.45f, 2, true},    // repaired: slower smoke, the fire stays
        {0.7f, 2, true},     // above 0.6 nothing changes here
    };
    // The rows share one object and depend on their order: 0.45 has no fire in the third row but
    // keeps it in the fifth, after the drop to 0.05.
    for (const auto& s : kSteps) {
        SetRatio(p, s.r);
        EXPECT_EQ(SmokeRate(p), s.nRate) << s.r;
        EXPECT_EQ((p->State & STATE_DAMAGE_SMOKE) != 0, s.nRate > 0) << s.r;
        EXPECT_EQ((p->State & STATE_DAMAGE_FIRE) != 0, s.bFire) << s.r;
        EXPECT_EQ(p->FindEffect(4) != nullptr, s.bFire) << s.r;
    }
    EXPECT_EQ(p->m_nEffects, 2) << "each attached once";
}

TEST_F(DamageTest, ADropToAFifthInOneHitStartsSmokeAtOneAndFire)
{
    CGameObject* p = Unit();
    SetRatio(p, 0.15f);
    EXPECT_EQ(SmokeRate(p), 1) << "the rate rises only at the next change";
    EXPECT_NE(p->FindEffect(4), nullptr);
    SetRatio(p, 0.14f);
    EXPECT_EQ(SmokeRate(p), 5);
}

TEST_F(DamageTest, TheBitsAreSetWithoutEffectsOrSight)
{
    const struct {
        const char* what;
        bool bEffects;
        bool bVisible;
    } kCases[] = {{"effects off", false, true}, {"out of sight", true, false}};
    for (const auto& c : kCases) {
        g_EngineConfig.Effects = c.bEffects ? (m_dwEffects | 1) : (m_dwEffects & ~1u);
        CGameObject* p = Unit();
        // Unit has already shown the object, so it must be hidden before the ratio drops.
        if (!c.bVisible)
            p->Hide();
        SetRatio(p, 0.1f);
        EXPECT_EQ(p->m_nEffects, 0) << c.what;
        EXPECT_TRUE(p->State & STATE_DAMAGE_SMOKE) << c.what;
        EXPECT_TRUE(p->State & STATE_DAMAGE_FIRE) << c.what;
        // Later the object is seen with effects on: nothing is attached after all.
        g_EngineConfig.Effects = m_dwEffects | 1;
        p->Show();
        // Both bits are set from the first drop, and a further drop does not make up for the
        // missing emitters.
        SetRatio(p, 0.05f);
        EXPECT_EQ(p->m_nEffects, 0) << c.what;
    }
}

TEST_F(DamageTest, MinesAndObjectsWithoutHitPointsShowNothing)
{
    CGameObject* pMine = Unit(0x2000200);
    SetRatio(pMine, 0.1f);
    EXPECT_EQ(pMine->State & (STATE_DAMAGE_SMOKE | STATE_DAMAGE_FIRE), 0u);
    CGameObject* p = Unit();
    p->m_dwMaxHitPoints = 0;
    p->m_dwCurrentHitPoints = 0;
    p->UpdateDamageEffects();
    EXPECT_EQ(p->State & (STATE_DAMAGE_SMOKE | STATE_DAMAGE_FIRE), 0u) << "no ratio, no division by 0";
}

TEST_F(DamageTest, TheFireStandsOnTheObjectAndLights)
{
    CGameObject* p = Unit(0x201);
    // With a radius of 4 and a top of 6, the height is max(4, 6) = 6 and the light range 8 is
    // twice the radius.
    p->aBox[7] = Vec3(3.0f, 6.0f, 3.0f);
    p->AddFireEffect(true);
    CEffectEmitter* e = p->FindEffect(4);
    ASSERT_NE(e, nullptr);
    const EffectSpawnInfo& f = e->GetEffect();
    EXPECT_EQ(f.m_dwFlags, 0x20000302u);
    EXPECT_EQ(f.m_fWidth, 4.0f);
    EXPECT_EQ(f.m_fHeight, 6.0f) << "the larger of the radius and the box's top";
    EXPECT_EQ(f.m_vPos.y, 6.0f);
    EXPECT_EQ(f.m_fLightRange, 8.0f);
    EXPECT_EQ(e->GetPeriod(), 500u);
    p->AddFireEffect(false);
    EXPECT_EQ(p->m_nEffects, 1) << "once";
}

TEST(DamageSmokeRate, ByRatio)
{
    // A band includes its lower edge: 0.099 gives 6 but 0.1 gives 5. Zero from 0.5 upwards is not
    // an end of smoke, since a unit at 0.55 still gives one puff a second.
    const struct {
        float r;
        int n;
    } kCases[] = {{0.0f, 6}, {0.099f, 6}, {0.1f, 5}, {0.25f, 4}, {0.3f, 3}, {0.45f, 2}, {0.5f, 0}, {0.59f, 0}};
    for (const auto& c : kCases)
        EXPECT_EQ(DamageSmokeRate(c.r), c.n) << c.r;
}

} // namespace
