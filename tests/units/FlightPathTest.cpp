// The ballistic functions, the key builder, the aim error and the tracks of the classes.
#include "ShotsTestWorld.h"

#include "Spline.h"
#include "effects/EffectSeams.h"
#include "units/FlightPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float g = kProjectileGravity;

TEST(FlightPathTest, LaunchAngleAndFlightTime)
{
    struct Case {
        float x, y, v;
        int nReach;
    } cases[] = {
        {100.0f, 0.0f, 100.0f, 1},   // level, in reach
        {300.0f, 0.0f, 150.0f, 1},
        {200.0f, 0.0f, 100.0f, 0},   // v^2 < x g: out of reach
        {100.0f, 0.0f, 0.0f, 0},     // speed 0 from data counts as 1
    };
    for (const Case& c : cases) {
        float fAngle = -1.0f;
        ASSERT_EQ(SolveLaunchAngle(c.x, c.y, c.v, &fAngle), c.nReach) << c.x << " " << c.v;
        if (!c.nReach) {
            float t;
            BallisticFlightTime(c.x, c.y, c.v, kFallbackLaunchAngle, &t);
            float v = c.v < 1.0f ? 1.0f : c.v;
            EXPECT_NEAR(t, c.x / (v * std::cos(0.7853982f)), t * 1e-5f);
            EXPECT_TRUE(std::isfinite(t));
            continue;
        }
        float fExpected = std::asin(c.x * g / (c.v * c.v)) / 2.0f;
        EXPECT_NEAR(fAngle, fExpected, 1e-5f);
        float t;
        BallisticFlightTime(c.x, c.y, c.v, fAngle, &t);
        EXPECT_NEAR(t, c.x / (c.v * std::cos(fExpected)), 1e-4f);
    }
}

TEST(FlightPathTest, BallisticRange)
{
    const float v = 100.0f, a = 0.5f;
    // Back at the start height: the whole range of the arc.
    EXPECT_NEAR(BallisticRange(0.0f, v, a), v * v * std::sin(2.0f * a) / g, 0.01f);
    // Below the start the arc goes further.
    EXPECT_GT(BallisticRange(-50.0f, v, a), BallisticRange(0.0f, v, a));
    // Never that high: the distance of the apex, a defined value.
    float fApex = v * std::cos(a) * v * std::sin(a) / g;
    EXPECT_NEAR(BallisticRange(10000.0f, v, a), fApex, 0.01f);
}

TEST(FlightPathTest, PathKeysSkipShortSegments)
{
    CSpline spline;
    CEuler rot;
    Vec3 a(0, 0, 0), b(0, 0, 0.25f), c(0, 0, 16.0f);
    AppendPathKey(&spline, 64.0f, &a, &b, &rot, 1.0f);  // 3 ms: no key
    EXPECT_EQ(spline.GetKeyCount(), 0u);
    AppendPathKey(&spline, 64.0f, &a, &c, &rot, 1.0f);  // 250 ms
    AppendPathKey(&spline, 64.0f, &a, &c, &rot, 0.5f);  // half speed: 500 ms more
    AppendPathKey(&spline, 0.0f, &a, &b, &rot, 1.0f);   // speed 0 counts as 1: 250 ms
    ASSERT_EQ(spline.GetKeyCount(), 4u);  // the track's own first key at 0
    auto it = std::next(spline.GetKeys().begin());
    EXPECT_EQ(it->m_dwTime, 250u);
    EXPECT_EQ((++it)->m_dwTime, 750u);
    EXPECT_EQ((++it)->m_dwTime, 1000u);
}

TEST(FlightPathTest, ScatterSpans)
{
    struct Case {
        uint16_t wRadius;
        bool bShooter, bAircraft;
        float fMerit;
        float fHalfXZ;   // largest error in x and z
    } cases[] = {
        {3, true, true, 0.0f, 12.5f},   // radius x 2 capped at 5, x 2.5, x 2
        {0, false, false, 0.0f, 0.75f}, // at least 1.5 wide
        {2, false, false, 0.0f, 2.0f},
        {9, false, false, 0.0f, 2.5f},
        {9, true, false, 1.0f, 0.0f},   // a perfect shooter never misses its aim
    };
    for (const Case& c : cases) {
        SeedGameRand(7);
        float fMaxXZ = 0.0f, fMaxY = 0.0f;
        for (int i = 0; i < 4000; ++i) {
            Vec3 v;
            ScatterAim(&v, c.wRadius, c.bShooter, c.bAircraft, c.fMerit);
            fMaxXZ = std::fmax(fMaxXZ, std::fmax(std::fabs(v.x), std::fabs(v.z)));
            fMaxY = std::fmax(fMaxY, std::fabs(v.y));
        }
        EXPECT_LE(fMaxXZ, c.fHalfXZ) << c.wRadius;
        EXPECT_GE(fMaxXZ, c.fHalfXZ * 0.99f) << c.wRadius;
        EXPECT_LE(fMaxY, c.fHalfXZ * 0.7f + 1e-5f) << c.wRadius;
        EXPECT_GE(fMaxY, c.fHalfXZ * 0.7f * 0.99f) << c.wRadius;
    }
}

TEST(FlightPathTest, ScatterDrawsThreeNumbersInOrder)
{
    SeedGameRand(99);
    Vec3 v;
    ScatterAim(&v, 2, false, false, 0.0f);
    SeedGameRand(99);
    float s = 4.0f;
    float x = float(GameRand()) / 32767.0f * s - s / 2.0f;
    float y = (float(GameRand()) / 32767.0f * s - s / 2.0f) * 0.7f;
    float z = float(GameRand()) / 32767.0f * s - s / 2.0f;
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

class TrackTest : public ::testing::Test, public ShotsTestWorld {
protected:
    const CSplineKey& LastKey(const CProjectile* p) { return p->m_Navigator.m_Spline.GetKeys().back(); }
};

TEST_F(TrackTest, ShellOnLevelGroundLandsAtTheTarget)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    ShellSpec shell = Shell(1);
    const float x = 300.0f, v = 150.0f;
    auto msg = Message(pShooter, nullptr, Vec3(100, 0, 100), Vec3(100, 0, 100 + x), int32_t(v));
    CProjectile* p = BirthProjectile(&msg, &shell, 0);
    float fTheta = std::asin(x * g / (v * v)) / 2.0f;
    int32_t nMs = int32_t(x / (v * std::cos(fTheta)) * 1000.0f);
    const CSplineKey& k = LastKey(p);
    EXPECT_NEAR(float(k.m_dwTime), float(nMs), 1.0f);
    EXPECT_NEAR(k.m_vPosition.z, 100 + x, 0.05f);
    EXPECT_NEAR(k.m_vPosition.y, 0.0f, 0.05f);
    // Keys every 200 ms.
    EXPECT_EQ(p->m_Navigator.m_Spline.GetKeys().size(), size_t(nMs / 200 + (nMs % 200 ? 2 : 1)));
}

TEST_F(TrackTest, ShellOutOfReachFliesTheFortyFiveDegreeArc)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    ShellSpec shell = Shell(1);
    const float x = 1000.0f, v = 100.0f;
    auto msg = Message(pShooter, nullptr, Vec3(100, 0, 100), Vec3(100, 0, 100 + x), int32_t(v));
    CProjectile* p = BirthProjectile(&msg, &shell, 0);
    int32_t nMs = int32_t(x / (v * std::cos(0.7853982f)) * 1000.0f);
    EXPECT_NEAR(float(LastKey(p).m_dwTime), float(nMs), 2.0f);
}

TEST_F(TrackTest, BombFallsTwoAndAHalfSecondsAndLandsAhead)
{
    CGameObject* pShooter = PerfectShooter(0, 0x18A01, 100, 294.2f, 100);
    ShellSpec shell = Shell(SHELL_BOMB);
    auto msg = Message(pShooter, nullptr, Vec3(100, 294.2f, 100), Vec3(100, 0, 100), 50);
    CProjectile* p = BirthProjectile(&msg, &shell, 0);
    const CSplineKey& k = LastKey(p);
    EXPECT_EQ(k.m_dwTime, 2700u);
    EXPECT_NEAR(k.m_vPosition.z, 125.0f, 0.01f);
    EXPECT_NEAR(k.m_vPosition.x, 100.0f, 0.01f);
    EXPECT_EQ(k.m_vPosition.y, 0.0f);
}

// A bomb from a bay under an aircraft takes the aircraft's speed, whether or not this
// machine's screen shows the aircraft (fog hides an enemy the local player does not see).
TEST_F(TrackTest, ABombTakesItsCarriersSpeedWhetherOrNotTheCarrierIsInSight)
{
    ShellSpec shell = Shell(SHELL_BOMB);
    for (bool bInSight : {true, false}) {
        CArmed* pCarrier = PerfectShooter(0, 0x18A01, 100, 294.2f, 100);
        pCarrier->m_Navigator.m_fCurrentSpeed = 40.0f;
        CArmed* pBay = PerfectShooter(0, 0xA801, 100, 294.2f, 100);
        m_Tile.Detach(pBay, 0);
        pCarrier->Attach(pBay, 0);
        Shape(pBay, 0, 0, 0, 2.0f, 3.0f);
        if (bInSight)
            pCarrier->Show();
        else
            pCarrier->Hide();
        auto msg = Message(pBay, nullptr, Vec3(100, 294.2f, 100), Vec3(100, 0, 100), 50);
        CProjectile* p = BirthProjectile(&msg, &shell, 0);
        EXPECT_EQ(p->m_Navigator.m_fCurrentSpeed, 40.0f) << (bInSight ? "carrier in sight" : "carrier out of sight");
        pCarrier->State |= STATE_DESTROYED;
        pBay->State |= STATE_DESTROYED;
    }
}

TEST_F(TrackTest, RocketFliesAStraightLineOfAtLeastTenMilliseconds)
{
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    ShellSpec shell = Shell(SHELL_ROCKET_A);
    struct Case { Vec3 vTo; int32_t nSpeed; uint32_t dwMs; } cases[] = {
        {Vec3(100, 0, 300), 100, 2000},
        {Vec3(100, 0, 100), 100, 10},     // zero length
        {Vec3(100, 0, 110), 0, 10000},    // speed 0 counts as 1
    };
    for (const Case& c : cases) {
        auto msg = Message(pShooter, nullptr, Vec3(100, 0, 100), c.vTo, c.nSpeed);
        CProjectile* p = BirthProjectile(&msg, &shell, 0);
        ASSERT_EQ(p->m_Navigator.m_Spline.GetKeyCount(), 2u);
        EXPECT_NEAR(float(LastKey(p).m_dwTime), float(c.dwMs), 1.0f);
        EXPECT_NEAR(LastKey(p).m_vPosition.z, c.vTo.z, 0.01f);
    }
}

TEST_F(TrackTest, MissileClimbsAboveAHighTarget)
{
    struct Case {
        Vec3 vTo;
        float fTop;        // highest point above the launch
        float fTopDistance; // horizontal distance where it levels out
        bool bLastKeyAtAim;  // false: the last dive steps are too short to make keys
    } cases[] = {
        {Vec3(100, 0, 400), 30.0f, 60.0f, true},      // far: cruise at 30, climb 30, arc ends at 60
        {Vec3(100, 50, 400), 51.0f, 102.0f, false},   // dy + 1 above the cruise height
        {Vec3(100, 30, 140), 31.0f, 40.0f / 3.0f, false},  // 2H >= d: L2 = d / 3, ends at d / 3
    };
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    ShellSpec shell = Shell(SHELL_MISSILE_A);
    for (const Case& c : cases) {
        auto msg = Message(pShooter, nullptr, Vec3(100, 0, 100), c.vTo, 100);
        CProjectile* p = BirthProjectile(&msg, &shell, 0);
        float fTop = -1e9f, fAt = 0.0f;
        for (const CSplineKey& k : p->m_Navigator.m_Spline.GetKeys())
            if (k.m_vPosition.y > fTop + 1e-4f) {
                fTop = k.m_vPosition.y;
                fAt = k.m_vPosition.z - 100.0f;
            }
        EXPECT_NEAR(fTop, c.fTop, 0.01f) << c.vTo.y;
        EXPECT_NEAR(fAt, c.fTopDistance, 0.05f) << c.vTo.y;
        if (c.bLastKeyAtAim) {
            EXPECT_NEAR(LastKey(p).m_vPosition.z, c.vTo.z, 0.01f);
            EXPECT_NEAR(LastKey(p).m_vPosition.y, c.vTo.y, 0.01f);
        }
    }
}

int g_nFlareLights = 0;
// Counts the lights the effects are asked to attach to flares.
struct FlareLights : UnitEffectStandIn {
    void AttachFlareLights(CProjectile*) override { ++g_nFlareLights; }
};

TEST_F(TrackTest, FlareRisesOverItsTargetThenDriftsDown)
{
    struct Case {
        const char* name;
        Vec3 vTo;
        size_t nRiseKeys;    // every 200 ms while below the rise time
        uint32_t dwRise;     // the rise time: the distance at 48 a second
        float fHighest;      // the highest key
        float fLastRiseZ;    // where the last rising key is
    } cases[] = {
        {"480 away on level ground: 10 s up in 50 keys", Vec3(100, 0, 580), 50, 10000, 199.92f, 570.4f},
        {"a high target lifts the peak", Vec3(100, 100, 580), 52, 10214, 299.86f, 579.34f},
        {"at its own place: no rise", Vec3(100, 0, 100), 0, 0, -4.0f, 0.0f},
    };
    FlareLights lights;
    SetUnitEffectStandIn(&lights);
    CGameObject* pShooter = PerfectShooter(0, 0xA801, 100, 0, 100);
    ShellSpec shell = Shell(SHELL_FLARE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_nFlareLights = 0;
        auto msg = Message(pShooter, nullptr, Vec3(100, 0, 100), c.vTo, 100);
        CProjectile* p = BirthProjectile(&msg, &shell, 0);
        ASSERT_NE(dynamic_cast<CFlareProjectile*>(p), nullptr);
        EXPECT_EQ(g_nFlareLights, 1);
        const auto& track = p->m_Navigator.m_Spline.GetKeys();
        const std::vector<CSplineKey> keys(track.begin(), track.end());
        // The fall takes 10 s more, in 50 keys.
        ASSERT_EQ(keys.size(), c.nRiseKeys + 50);
        const uint32_t dwRise = c.dwRise;
        EXPECT_EQ(keys.back().m_dwTime, dwRise + 9800u);
        float fHighest = -1e9f;
        for (const CSplineKey& k : keys) fHighest = std::max(fHighest, k.m_vPosition.y);
        EXPECT_NEAR(fHighest, c.fHighest, 0.01f);
        if (c.nRiseKeys) {
            EXPECT_EQ(keys[0].m_dwTime, 0u);
            EXPECT_EQ(keys[c.nRiseKeys - 1].m_dwTime, uint32_t(c.nRiseKeys - 1) * 200u);
            EXPECT_NEAR(keys[c.nRiseKeys - 1].m_vPosition.z, c.fLastRiseZ, 0.01f);
        }
        // Falling: 4 down and 0.12 back each key; the drift of 0.3 a second stops after 5 s.
        const CSplineKey& fall0 = keys[c.nRiseKeys];
        for (size_t i = c.nRiseKeys + 1; i < keys.size(); ++i) {
            const uint32_t dwInFall = keys[i].m_dwTime - dwRise;
            const bool bDrifts = dwInFall % 1000u == 0u && dwInFall <= 5000u;
            EXPECT_NEAR(keys[i].m_vPosition.y - keys[i - 1].m_vPosition.y, -4.0f, 0.001f) << dwInFall;
            EXPECT_NEAR(keys[i].m_vPosition.x - keys[i - 1].m_vPosition.x, bDrifts ? 0.18f : -0.12f, 0.001f)
                << dwInFall;
        }
        EXPECT_NEAR(keys.back().m_vPosition.x - fall0.m_vPosition.x, 49 * -0.12f + 1.5f, 0.01f);
    }
    SetUnitEffectStandIn(nullptr);
}

}  // namespace
