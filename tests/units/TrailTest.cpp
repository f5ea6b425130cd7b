// What projectiles show: trail and marker kinds, trail lifetimes, the bursts of each
// class, the exhaust period, the wake and the flame sheet.
#include "../support/EffectRecorder.h"
#include "units/Projectile.h"
#include "units/ProjectileEffects.h"

#include "EngineConfig.h"
#include "PresentationRandom.h"
#include "StatsOverlay.h"
#include "effects/EffectSeams.h"
#include "effects/TrailManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

namespace {

// The spawn requests in the order they were made. The fixture hands this vector to its
// EffectRecorder, and the burst tests read it.
std::vector<EffectSpawnInfo> g_Spawned;

// Whether the pool's list holds the trail.
template <class List, class Ref>
bool Holds(const List& list, const Ref& ref)
{
    // Compares the shared bodies, so this asks for the very same trail and not for one with equal
    // values.
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.Body() == ref.Body(); });
}

class ProjectileEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Spawned.clear();
        m_nSavedEffects = g_EngineConfig.Effects;
        m_fSavedRate = g_StatsOverlay.m_fFrameRate;
        // The pools are global; clearing them before and after keeps the trails of one test out of
        // the next.
        g_TrailManager.ClearAtMatchEnd();
        g_EngineConfig.Effects = 1;
        g_bTrailsOn = 1;   // as the last trail started with the effects on
        // Well above the low rates at which ReduceEffects starts dropping lights at random, so the
        // burst figures are fixed.
        g_StatsOverlay.m_fFrameRate = 60.0f;
        // The burst requests are globals too, and fields filled by one test would still be set in
        // the next.
        g_BaseBurstRequest = {};
        g_BurstRocketRequest = {};
    }
    void TearDown() override
    {
        // The projectiles' trail styles are let go first, because they hold handles to trails in
        // the manager's pools.
        ClearProjectileTrails();
        g_TrailManager.ClearAtMatchEnd();
        g_EngineConfig.Effects = m_nSavedEffects;
        g_StatsOverlay.m_fFrameRate = m_fSavedRate;
    }

    // Builds a projectile of the class that goes with nType. All projectiles of a test share
    // m_Shell, so a second call also changes the type and radius seen by the earlier ones, and
    // none may outlive the fixture. The specification is filled in before the birth because the
    // constructor receives it.
    std::unique_ptr<CProjectile> Make(int32_t nType, int nIndex, int nRadius = 8)
    {
        m_Shell.nTypeCode = nType;
        m_Shell.nRadius = nRadius;
        ProjectileBirthMessage msg;
        msg.vPosition = Vec3(100, 10, 200);
        std::unique_ptr<CProjectile> p(BirthKind(nType, &msg));
        p->index = nIndex;
        p->m_pShell = &m_Shell;
        // The same point as the birth position. Burst heights are counted from its y of 10.
        p->Impact = Vec3(100, 10, 200);
        return p;
    }

    // The caller owns the result; Make puts it into a unique_ptr at once. Type 0 and any code not
    // listed give a plain CProjectile.
    CProjectile* BirthKind(int32_t nType, const ProjectileBirthMessage* pMsg)
    {
        switch (nType) {
        case SHELL_MISSILE_A: return new CMissileProjectile(pMsg, &m_Shell);
        case SHELL_ARC_MISSILE: return new CArcMissileProjectile(pMsg, &m_Shell);
        case SHELL_ROCKET_A: return new CRocketProjectile(pMsg, &m_Shell);
        case SHELL_BURST_ROCKET: return new CBurstRocketProjectile(pMsg, &m_Shell);
        case SHELL_BOMB: return new CBombProjectile(pMsg, &m_Shell);
        case SHELL_SURFACE: return new CSurfaceProjectile(pMsg, &m_Shell);
        case SHELL_FLARE: return new CFlareProjectile(pMsg, &m_Shell);
        default: return new CProjectile(pMsg, &m_Shell);
        }
    }

    ShellSpec m_Shell;
    EffectRecorder m_EffectRecorder{g_Spawned};
    int32_t m_nSavedEffects = 0;
    float m_fSavedRate = 0.0f;
};

float F(const EffectSpawnInfo& r, int nWord) { return r.GetFloat(nWord); }

} // namespace

TEST(TrailKinds, WeaponKindsGiveTheirTrailAndMarker)
{
    struct Case {
        int nIndex;
        uint32_t dwShell;
        int nTrail;
        int nMarker;
    };
    // The shell code matters only for index 47: 1540 and 1541 give trail 3, 1543 gives 12 and the
    // others none, while 48 with 1540 has no trail. The marker follows from the index alone and
    // can differ from the trail, as 29 shows with trail 6 and marker 31.
    const Case cases[] = {
        {0, 0, 12, 12},          {5, 0, 12, 12},         {6, 0, 13, 13},         {11, 0, 14, 14},
        {18, 0, 13, 13},         {22, 0, 14, 14},        {25, 0, kNoTrail, 31},  {26, 0, kNoTrail, 31},
        {27, 0, 3, 3},           {28, 0, 5, 5},          {29, 0, 6, 31},         {32, 0, 8, 8},
        {37, 0, 37, 37},         {42, 0, 4, 4},          {46, 0, kNoTrail, 31},  {47, 1540, 3, 31},
        {47, 1541, 3, 31},       {47, 1543, 12, 31},     {47, 1542, kNoTrail, 31}, {47, 1544, kNoTrail, 31},
        {47, 0, kNoTrail, 31},   {48, 1540, kNoTrail, 31}, {-1, 0, kNoTrail, 31},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrailKindOfWeapon(c.nIndex, c.dwShell), c.nTrail) << c.nIndex << " " << c.dwShell;
        EXPECT_EQ(MarkerKindOfWeapon(c.nIndex), c.nMarker) << c.nIndex;
    }
    // Without a projectile the marker is the one of weapon kind 0.
    EXPECT_EQ(GetImpactMarkerKind(nullptr), 12);
}

TEST(TrailLifetime, NeverOutlivesSixTenthsOfTheFlight)
{
    // Both trails take the longer of their two lifetimes, cut to 0.6 of the flight.
    struct Case {
        const char* what;
        float fRotating, fNonRotating;
        float fFlight;
        float fLifetime;
    };
    // The result is min(max(rotating, non-rotating), 0.6 * flight). In the third row the longer
    // lifetime is 0.5 and the limit 0.6 * 10 = 6, so 0.5 stays; in the fourth 0.9 is cut to 0.6.
    const Case cases[] = {
        {"a longer lifetime is cut", 2.0f, 0.0f, 1.0f, 0.6f},
        {"a shorter one is kept", 0.3f, 0.0f, 1.0f, 0.3f},
        {"both take the longer of the two", 0.2f, 0.5f, 10.0f, 0.5f},
        {"both cut", 0.2f, 0.9f, 1.0f, 0.6f},
    };
    for (const Case& c : cases) {
        CTrailStyleRef ref;
        // Taken by reference, so the lifetimes set here are those of the style that
        // SetTrailLifetime then changes.
        CTrailSet& set = ref.Get()->m_Set;
        set.m_Rotating.Get()->SetLifetime(c.fRotating);
        set.m_NonRotating.Get()->SetLifetime(c.fNonRotating);
        SetTrailLifetime(&ref, c.fFlight);
        EXPECT_FLOAT_EQ(set.m_Rotating.Get()->m_fLifetime, c.fLifetime) << c.what;
        EXPECT_FLOAT_EQ(set.m_NonRotating.Get()->m_fLifetime, c.fLifetime) << c.what;
    }
    // A handle without a style gets one, with trails of no lifetime.
    CTrailStyleRef empty;
    SetTrailLifetime(&empty, 1.0f);
    // Checked with ASSERT because the style is dereferenced next. Its two lifetimes are 0, the
    // longer of them is 0, and that lies below the limit of 0.6.
    ASSERT_TRUE(bool(empty));
    EXPECT_EQ(empty.Peek()->m_Set.m_Rotating.Get()->m_fLifetime, 0.0f);
}

TEST(TrailStyleRef, SharedStylesGoWithTheirLastHandle)
{
    CTrailStyleRef a;
    a.Reset();
    // A bare pointer that adds no reference, so the counts below are those of the handles alone.
    CTrailStyle* pStyle = a.Get();
    {
        // Copying a handle shares the style and raises its count; no second style is made.
        CTrailStyleRef b(a);
        EXPECT_EQ(pStyle->nRefs, 2);
        const CTrailStyleRef& self = b;
        // If the old style were released before the new one was referenced, a sole handle assigned
        // to itself would destroy its own style. The count must be 2 before and after.
        b = self;   // assigning a handle to itself keeps the style alive
        EXPECT_EQ(pStyle->nRefs, 2);
    }
    // b gave back its reference when its block ended, and a still holds the style.
    EXPECT_EQ(pStyle->nRefs, 1);
}

TEST_F(ProjectileEffectsTest, TrailsStartOnlyForShownVisibleProjectilesWithTrailsOn)
{
    // bStyle says whether the projectile has a trail style after the start, bActive what its
    // m_bTrailActive must read.
    struct Case {
        const char* what;
        int nIndex;
        int32_t nEffects;
        bool bShown, bVisible;
        bool bStyle;
        uint8_t bActive;
    };
    // Only the row with trails switched off clears m_bTrailActive. A projectile that is hidden,
    // not shown or of a kind without a trail gets no style but keeps the flag at 1.
    const Case cases[] = {
        {"a shell with a trail", 0, 1, true, true, true, 1},
        {"weapon kind 25 has none", 25, 1, true, true, false, 1},
        {"trails switched off", 0, 0, true, true, false, 0},
        {"not shown", 0, 1, false, true, false, 1},
        {"not visible", 0, 1, true, false, false, 1},
        {"a kind without a set (35) still runs a style, whose trails are not used", 23, 1, true, true, true, 1},
    };
    // References to the pool's live lists, so their sizes follow each start and release.
    const std::list<CRotatingTrailRef>& attached = g_TrailManager.GetRotatingPool()->m_Attached;
    const std::list<CRotatingTrailRef>& detached = g_TrailManager.GetRotatingPool()->m_Detached;
    for (const Case& c : cases) {
        g_EngineConfig.Effects = c.nEffects;
        g_bTrailsOn = 1;
        // The switch is copied at each start; a start with effects off clears it.
        if (!c.nEffects) {
            // scratch is gone at the end of this block, before the list sizes are noted, so it
            // cannot disturb the counts.
            CTrailStyleRef scratch;
            StartTrailOfKind(&scratch, 12, 0);
        }
        auto p = Make(0, c.nIndex);
        p->m_bShown = c.bShown;
        if (!c.bVisible)
            p->Hide();
        // Trails released by earlier rows may still be fading in the detached list, so each row
        // checks the change in size and not the size itself.
        const size_t nAttached = attached.size(), nDetached = detached.size();
        StartProjectileTrail(p.get());
        CTrailStyleRef* pTrail = ProjectileTrail(p.get());
        EXPECT_EQ(pTrail != nullptr && bool(*pTrail), c.bStyle) << c.what;
        EXPECT_EQ(p->m_bTrailActive, c.bActive) << c.what;
        // Index 23 has a style but adds no trail to the pool; of the rows with a style only index
        // 0 does.
        const bool bDrawn = c.bStyle && c.nIndex == 0;
        EXPECT_EQ(attached.size(), nAttached + (bDrawn ? 1 : 0)) << c.what;
        if (bDrawn) {
            // The trail kept for kind 12 serves as a pattern. The projectile must have a body of
            // its own, or changing its lifetime would change the pattern for others.
            const CTrailSet& kind = g_TrailManager[TrailKindKey{12, 0}];
            const CTrailSet& own = pTrail->Get()->m_Set;
            EXPECT_NE(own.m_Rotating.Body(), kind.m_Rotating.Body()) << "the style's trails are its own";
            EXPECT_FLOAT_EQ(own.m_Rotating.Body()->trail.m_fLifetime, 0.12f);
            EXPECT_TRUE(Holds(attached, own.m_Rotating));
        }
        // Releasing takes the style from the projectile but does not end the trail at once: it
        // moves from the attached list to the detached one.
        ReleaseProjectileTrail(p.get());
        EXPECT_EQ(ProjectileTrail(p.get()), nullptr) << c.what;
        EXPECT_EQ(attached.size(), nAttached) << c.what;
        EXPECT_EQ(detached.size(), nDetached + (bDrawn ? 1 : 0)) << "the trail fades out: " << c.what;
    }
}

TEST_F(ProjectileEffectsTest, EachClassShowsItsBurst)
{
    struct Case {
        const char* what;
        int32_t nType;
        int bDirect;
        std::vector<uint32_t> kinds;
    };
    // The kinds are compared in spawn order, so a missile must show its smoke (6) before its
    // explosion (3). For the shell and the rocket the direct flag chooses between explosion (3)
    // and ground burst (7); the burst rocket shows 7 even on a hit.
    const Case cases[] = {
        {"a shell's explosion", 0, 1, {3}},
        {"a shell's ground burst", 0, 0, {7}},
        {"a rocket's explosion and four puffs", SHELL_ROCKET_A, 1, {3, 6, 6, 6, 6}},
        {"a rocket that missed", SHELL_ROCKET_A, 0, {7}},
        {"a burst rocket's ground burst also on a hit", SHELL_BURST_ROCKET, 1, {7}},
        {"a missile's smoke and explosion where it ends", SHELL_MISSILE_A, 0, {6, 3}},
        {"an arc missile likewise", SHELL_ARC_MISSILE, 0, {6, 3}},
        {"a bomb's ground burst", SHELL_BOMB, 0, {7}},
        {"a flare shows nothing", SHELL_FLARE, 1, {}},
    };
    for (const Case& c : cases) {
        // The recorder only appends, so the bursts of the row before have to be dropped.
        g_Spawned.clear();
        auto p = Make(c.nType, 0);
        ShowProjectileImpactBurst(p.get(), c.bDirect);
        std::vector<uint32_t> kinds;
        for (const EffectSpawnInfo& r : g_Spawned)
            kinds.push_back(r.adwWords[EW_KIND]);
        EXPECT_EQ(kinds, c.kinds) << c.what;
    }
}

TEST_F(ProjectileEffectsTest, BurstFigures)
{
    auto p = Make(SHELL_MISSILE_A, 0, 8);
    // The radius of 8 sets the sizes: the smoke grows to 2 * 8 = 16, and the blast starts at 8
    // with a second light value of 16. The impact lies at y = 10, which puts the smoke at 12.
    ShowProjectileImpactBurst(p.get(), 0);
    // Stops on any other count, as both entries are indexed below.
    ASSERT_EQ(g_Spawned.size(), 2u);
    const EffectSpawnInfo& smoke = g_Spawned[0];
    EXPECT_EQ(smoke.adwWords[EW_FLAGS], 0x5000070Eu) << "lit at a good frame rate";
    EXPECT_FLOAT_EQ(F(smoke, EW_POS + 1), 12.0f) << "two above the impact";
    EXPECT_FLOAT_EQ(F(smoke, EW_END_SIZE), 16.0f);
    EXPECT_EQ(smoke.adwWords[EW_LAST_FRAME], 1000u);
    const EffectSpawnInfo& blast = g_Spawned[1];
    EXPECT_EQ(blast.adwWords[EW_FLAGS], 0x702u);
    EXPECT_FLOAT_EQ(F(blast, EW_START_SIZE), 8.0f);
    EXPECT_FLOAT_EQ(F(blast, EW_LIGHT2), 16.0f);
    EXPECT_EQ(blast.adwWords[EW_COLOUR], 0x00FFC4u);
}

TEST(GroundBurst, RisesThreeQuartersOfTheRadiusLeaningForward)
{
    // Heading along +x, standing at (10, 0, 20).
    C3DMatrix m;
    // The third row of the matrix is the heading (1, 0, 0), the first row the side axis and the
    // fourth the position.
    m._31 = 1.0f;
    m._33 = 0.0f;
    m._11 = 0.0f;
    m._13 = -1.0f;
    m._41 = 10.0f;
    m._43 = 20.0f;
    EffectSpawnInfo r = {};
    // The burst's own height is the base for its end height: 4 + 0.75 * 16 = 16.
    r.SetFloat(EW_POS + 1, 4.0f);
    r.adwWords[EW_FLAGS] = 0x2;
    FillGroundBurst(&r, &m, 16);
    EXPECT_EQ(r.adwWords[EW_FLAGS], 0x2000Fu);
    // 10 + 0.1875 * 16 = 13 along the heading. z stays at 20 because the heading has no z part.
    EXPECT_FLOAT_EQ(r.GetFloat(EW_END), 13.0f) << "0.1875 r ahead";
    EXPECT_FLOAT_EQ(r.GetFloat(EW_END + 1), 16.0f) << "0.75 r above the burst";
    EXPECT_FLOAT_EQ(r.GetFloat(EW_END + 2), 20.0f);
    // The sizes scale with the radius of 16 as well: 0.2 * 16 = 3.2, then 1.5 * 16 = 24 and 0.75 *
    // 16 = 12.
    EXPECT_FLOAT_EQ(r.GetFloat(EW_START_SIZE), 3.2f);
    EXPECT_FLOAT_EQ(r.GetFloat(EW_END_SIZE + 1), 24.0f);
    EXPECT_FLOAT_EQ(r.GetFloat(EW_END_SPREAD + 1), 12.0f);
    EXPECT_EQ(r.adwWords[EW_FIRST_FRAME], 4u);
    EXPECT_EQ(r.adwWords[EW_LAST_FRAME], 11u);
}

TEST_F(ProjectileEffectsTest, LowFrameRatesDropTheLightOfNineBurstsInTen)
{
    g_StatsOverlay.m_fFrameRate = 60.0f;
    SeedPresentationRandom(77);
    EXPECT_FALSE(ReduceEffects());
    // Notes the first number of the seed, then seeds again and calls ReduceEffects. If the next
    // draw is still that first number, the call took none.
    SeedPresentationRandom(77);
    const int nFirst = PresentationRandom();
    SeedPresentationRandom(77);
    ReduceEffects();
    EXPECT_EQ(PresentationRandom(), nFirst) << "the generator is drawn only at low frame rates";

    // A rate low enough for ReduceEffects to draw a number at each call.
    g_StatsOverlay.m_fFrameRate = 7.9f;
    SeedPresentationRandom(5);
    std::vector<bool> expected;
    // Predicts each answer from the same seed: a draw divisible by ten keeps the light, any other
    // reduces the burst. This works only if ReduceEffects takes exactly one number a call.
    for (int i = 0; i < 200; ++i)
        expected.push_back(PresentationRandom() % 10 != 0);
    SeedPresentationRandom(5);
    int nPlain = 0;
    for (int i = 0; i < 200; ++i) {
        const bool b = ReduceEffects();
        EXPECT_EQ(b, expected[size_t(i)]);
        nPlain += b;
    }
    // About 180 of 200 are to be expected. The bounds also make sure that both answers occur in
    // the run, so the comparison above is no comparison of constants.
    EXPECT_GT(nPlain, 150);
    EXPECT_LT(nPlain, 200);
}

TEST(ExhaustPeriod, OnePuffPerTwoUnitsOfFlight)
{
    struct Case {
        float fSpeed;
        int nPeriod;
    };
    // 400: 5 computed, 10 applied; 0 and below take speed 20.
    const Case cases[] = {{400.0f, 10}, {200.0f, 10}, {150.0f, 13}, {20.0f, 100}, {0.0f, 100}, {-5.0f, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(ExhaustPeriod(c.fSpeed), c.nPeriod) << c.fSpeed;
}

TEST_F(ProjectileEffectsTest, ExhaustEmitterNeedsEffectsAndAVisibleProjectile)
{
    auto p = Make(SHELL_MISSILE_A, 0);
    // Set before the emitter is attached, because the puff period is worked out from it: speed 400
    // would give 5 ms and is raised to 10.
    p->m_Navigator.m_fCurrentSpeed = 400.0f;
    CEffectEmitter* pEmitter = AttachExhaustEmitter(p.get());
    ASSERT_NE(pEmitter, nullptr);
    EXPECT_EQ(pEmitter->GetEffect().adwWords[EW_FLAGS], 0x2100Fu);
    EXPECT_EQ(pEmitter->GetPeriod(), 10u) << "one puff each 10 ms";
    EXPECT_FLOAT_EQ(pEmitter->m_fRate, 1.0f) << "the emitter's clock runs at the game's";
    g_EngineConfig.Effects = 0;
    // A new projectile, so that the null result comes from the effects being off and not from an
    // emitter already attached.
    auto q = Make(SHELL_MISSILE_A, 0);
    EXPECT_EQ(AttachExhaustEmitter(q.get()), nullptr);
}

TEST_F(ProjectileEffectsTest, ASurfaceRunnerKeepsOneWake)
{
    auto p = Make(SHELL_SURFACE, 0);
    // The cast holds because BirthKind makes a CSurfaceProjectile for SHELL_SURFACE.
    auto* pRunner = static_cast<CSurfaceProjectile*>(p.get());
    // A state other than STATE_MOVING, so that the first call below is a real change and returns
    // 1.
    p->State = 0;
    EXPECT_EQ(SetSurfaceWakeState(pRunner, STATE_MOVING), 1);
    EXPECT_EQ(SetSurfaceWakeState(pRunner, STATE_MOVING), 0) << "no change, nothing done";
    EXPECT_EQ(SetSurfaceWakeState(pRunner, STATE_STOPPED_KEPT), 1);
    int nWakes = 0;
    // A projectile may carry other effects too, so the wake is picked out by its kind and its
    // frames 12 to 15. Two state changes must leave one, not one for each change.
    for (int i = 0; i < p->m_nEffects; ++i) {
        const EffectSpawnInfo& r = p->m_pEffects[i].GetEffect();
        if (r.adwWords[EW_KIND] == 7 && r.adwWords[EW_FIRST_FRAME] == 12 && r.adwWords[EW_LAST_FRAME] == 15) {
            ++nWakes;
            // The period is in milliseconds: 1000 / 250 = 4.
            EXPECT_EQ(p->m_pEffects[i].GetPeriod(), 250u) << "four wake sprites a second";
        }
    }
    EXPECT_EQ(nWakes, 1);
}

TEST(FlameSheet, ReachesFromTheMuzzleToJustShortOfTheTarget)
{
    struct Case {
        const char* what;
        Vec3 vAim;
        float fBox;
        bool bFilled;
        float fWidth, fLength;
    };
    // The length is the distance of 50 less a part for the target: 7 for the box of 10, but only 3
    // for the huge one. The width is a tenth of the length, so 43 gives 4.3. With no distance
    // there is no direction, and the sheet is refused.
    const Case cases[] = {
        {"no target", Vec3(0, 0, 50), 0.0f, true, 5.0f, 50.0f},
        {"a target box of 10", Vec3(0, 0, 50), 10.0f, true, 4.3f, 43.0f},
        {"a huge box counts as 3", Vec3(0, 0, 50), 200.0f, true, 4.7f, 47.0f},
        {"aimed at its own muzzle", Vec3(0, 0, 0), 0.0f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EffectSpawnInfo r = {};
        const Vec3 vMuzzle(0, 0, 0);
        ASSERT_EQ(FillFlameSheet(&r, &vMuzzle, &c.vAim, 50.0f, c.fBox), c.bFilled) << c.what;
        // A refused sheet has no figures to check.
        if (!c.bFilled)
            continue;
        EXPECT_EQ(r.adwWords[EW_KIND], 8u) << c.what;
        EXPECT_FLOAT_EQ(r.GetFloat(EW_START_SIZE), c.fWidth) << c.what;
        EXPECT_FLOAT_EQ(r.GetFloat(EW_START_SIZE + 1), c.fLength) << c.what;
        // The aim lies straight along z, so the unit direction has 1 there.
        EXPECT_FLOAT_EQ(r.GetFloat(EW_DIRECTION + 2), 1.0f) << c.what;
    }
}

TEST_F(ProjectileEffectsTest, TrailsOfProjectilesGoneFromFlightAreLetGo)
{
    // Projectiles that were spent without letting go of their trails.
    ASSERT_TRUE(g_ProjectileList.empty());
    auto first = Make(0, 0);
    StartProjectileTrail(first.get());
    // This handle keeps the trail's body alive after the projectile's style is gone, so it can
    // still be looked for in the pool's lists.
    const CRotatingTrailRef firstTrail = ProjectileTrail(first.get())->Get()->m_Set.m_Rotating;
    // Holding on to all projectiles keeps their addresses distinct. A freed address used again
    // could make ProjectileTrail find a newer projectile's trail for the first one.
    std::vector<std::unique_ptr<CProjectile>> later;
    for (int i = 0; i < 20; ++i) {
        later.push_back(Make(0, 0));
        StartProjectileTrail(later.back().get());
    }
    // first was never released by the test, so its trail can only have been dropped by the later
    // starts.
    EXPECT_EQ(ProjectileTrail(first.get()), nullptr);
    EXPECT_NE(ProjectileTrail(later.back().get()), nullptr) << "the new one keeps its trail";
    const CRotatingTrailPool* pPool = g_TrailManager.GetRotatingPool();
    // The trail must have moved from one list to the other, as it does in an ordinary release, and
    // not simply have vanished.
    EXPECT_FALSE(Holds(pPool->m_Attached, firstTrail));
    EXPECT_TRUE(Holds(pPool->m_Detached, firstTrail)) << "its trail fades out";
}
