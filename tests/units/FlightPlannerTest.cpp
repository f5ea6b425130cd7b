// The aircraft's planning pass over flat ground: keys for a little more than a slice, the
// pitch gain and limit, the floor and the ceiling, falling, the kamikaze dive, the
// turn-around pattern, following a leader and the loop sentry.
#include "../landscape/TileFixture.h"
#include "AircraftTestWorld.h"

#include "Spline.h"
#include "match/Slices.h"
#include "movement/PathPlanner.h"
#include "objects/Attack.h"
#include "units/FlightPlanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr float kPitchLimit = 0.5497787f;
constexpr float kDegree = 0.017453292f;

// Flat ground at height 0 from 0 to 4000 in x and z; it outlives the objects of the
// world, which stand on its tile while they are planned.
struct FlatGround {
    FlatGround()
    {
        m_pLand = std::make_unique<CLandscape>();
        m_pLand->Attach(MakeTile(0.0f, 0.0f, 4000.0f, [](float, float) { return 0.0f; }), 1);
        g_pLandscape = m_pLand.get();
    }
    ~FlatGround() { g_pLandscape = nullptr; }
    std::unique_ptr<CLandscape> m_pLand;
};

class FlightPlanTest : public FlatGround, public AircraftTestWorld, public ::testing::Test {
protected:
    ~FlightPlanTest() override { g_nSliceLength = 300; }

    // An aircraft of the unit record in the air at (1000, y, 1000), level, heading along +z.
    CAircraft* FlyerOf(int nSpec, float y)
    {
        CAircraft* a = Aircraft(0, nSpec);
        // The test kinds have no model: give them the figures of a small aircraft.
        a->m_fFlyTurnRadius = 50.0f;
        a->m_fMax_turn_per_sec = 0.5f;
        a->m_fMax_climb_per_sec = 0.5f;
        a->SetPlaneState(PLANE_FLYING);
        a->SetPosition(1000.0f, y, 1000.0f);
        a->UpdateTransform(0);
        a->vWorldPos = a->vPos;
        return a;
    }
    CAircraft* Flyer(float y, int32_t nType = TYPE_AIRCRAFT_GUNS) { return FlyerOf(AircraftSpec(0, nType), y); }
    // The same with one mount carrying shells of the kinds given.
    CAircraft* ArmedFlyer(float y, const std::vector<int32_t>& shells)
    {
        const int nSpec = AircraftSpec(0, TYPE_AIRCRAFT_BOMBS);
        UnitSpec& spec = g_aUnitSpecs[0][nSpec];
        spec.nMountCount = 1;
        UnitWeaponSlot& slot = spec.aWeaponSlots[0];
        for (int32_t k : shells) {
            m_Shells.emplace_back();
            m_Shells.back().nTypeCode = k;
            slot.apShells[slot.nShells++] = &m_Shells.back();
        }
        return FlyerOf(nSpec, y);
    }
    static void AddStep(CAircraft* a, const Vec3& v, int32_t nType = STEP_PENDING)
    {
        PathStep s;
        s.vPos = v;
        s.fCloseEnoughRadius = 10.0f;
        s.Type = nType;
        s.why = 2;
        a->m_Navigator.m_path.Append(s);
    }
    static std::vector<CSplineKey> Keys(const CAircraft* a)
    {
        const auto& keys = a->m_Navigator.m_Spline.GetKeys();
        return std::vector<CSplineKey>(keys.begin(), keys.end());
    }
};

TEST_F(FlightPlanTest, KeysEvery100MsForALittleMoreThanTheSlice)
{
    struct Case {
        int32_t nSlice;
        uint32_t dwLastKey;
    } cases[] = {{300, 600}, {250, 500}, {100, 300}};
    for (const Case& c : cases) {
        g_nSliceLength = c.nSlice;
        CAircraft* a = Flyer(100.0f);
        AddStep(a, Vec3(1000.0f, 100.0f, 3000.0f));
        EXPECT_EQ(a->UpdateFlight(), 1);
        const std::vector<CSplineKey> keys = Keys(a);
        ASSERT_EQ(keys.size(), size_t(c.dwLastKey / 100 + 1)) << c.nSlice;
        for (size_t k = 0; k < keys.size(); ++k) {
            EXPECT_EQ(keys[k].m_dwTime, uint32_t(k * 100)) << c.nSlice;
            // Level flight at fly height: 4 units (speed 40) every 100 ms straight ahead.
            EXPECT_NEAR(keys[k].m_vPosition.z, 1000.0f + 4.0f * float(k), 1e-3f) << c.nSlice;
            EXPECT_EQ(keys[k].m_vPosition.y, 100.0f);
        }
        // The planner only plans: the aircraft stands where it was, marked for the track.
        EXPECT_EQ(a->vPos.z, 1000.0f);
        EXPECT_EQ(a->vPos.y, 100.0f);
        EXPECT_NE(a->dwFlags & NODE_LANDING_PENDING, 0u);
        if (a->m_Navigator.m_pPlanner) {
            EXPECT_EQ(a->m_Navigator.m_pPlanner->m_dwFlags & PLANNER_ACTIVE, 0u);
        }
        // The target was not approached closer than its radius: no time of arrival.
        EXPECT_EQ(a->m_Navigator.m_path.pSteps[0].dwTime, 0u);
    }
}

TEST_F(FlightPlanTest, AStepReachedWithinTheSliceGetsItsTimeWithinTheSlice)
{
    CAircraft* a = Flyer(100.0f);
    AddStep(a, Vec3(1000.0f, 100.0f, 1016.0f));
    a->UpdateFlight();
    const PathStep& s = a->m_Navigator.m_path.pSteps[0];
    // The closest key is at 400 ms (16 ahead), the time is cut to the slice.
    EXPECT_EQ(s.dwTime, 300u);
    EXPECT_GE(s.fCloseEnoughRadius, 1.5f * a->m_fFlyTurnRadius);
}

TEST_F(FlightPlanTest, FarTargetsGetTheDampedPitchGain)
{
    // The first key's pitch is the first step's change: a target 1 higher, ahead at the
    // distance given; the 3-D distance decides the gain.
    auto FirstPitch = [this](float fAhead) {
        CAircraft* a = Flyer(200.0f);
        a->m_fMax_climb_per_sec = 1.2f;   // the change stays under its limit
        AddStep(a, Vec3(1000.0f, 201.0f, 1000.0f + fAhead));
        a->UpdateFlight();
        return Keys(a).at(1).m_Rotation.x;
    };
    const float fFull = FirstPitch(120.0f);
    ASSERT_GT(fFull, 0.0f);
    struct Case {
        float fAhead, fGain;
    } cases[] = {{199.99f, 1.0f}, {200.5f, 0.4f}, {1000.0f, 0.4f}};
    for (const Case& c : cases)
        EXPECT_NEAR(FirstPitch(c.fAhead) / fFull, c.fGain, 1e-4f) << c.fAhead;
}

TEST_F(FlightPlanTest, PitchStaysWithin31Point5DegreesUnlessDiving)
{
    struct Case {
        const char* pszName;
        float fStart, fTargetY;
        bool bDiving;
    } cases[] = {
        {"climb", 150.0f, 290.0f, false},
        {"descent", 290.0f, 100.0f, false},
        {"kamikaze dive", 290.0f, 100.0f, true},
    };
    for (const Case& c : cases) {
        CAircraft* a = Flyer(c.fStart);
        a->m_fMax_climb_per_sec = 1.5f;   // 0.15 a step: the limit is reached within the slice
        AddStep(a, Vec3(1000.0f, c.fTargetY, 4000.0f));
        if (c.bDiving) {
            a->m_dwKamikazeFlags = KAMIKAZE_ON | KAMIKAZE_GROUND;
            a->m_vKamikazeGround = Vec3(1000.0f, 0.0f, 1150.0f);
            a->m_bKamikazeDiving = 1;
        }
        a->UpdateFlight();
        float fMin = 0.0f, fMax = 0.0f;
        for (const CSplineKey& k : Keys(a)) {
            fMin = std::min(fMin, k.m_Rotation.x);
            fMax = std::max(fMax, k.m_Rotation.x);
        }
        if (c.bDiving) {
            EXPECT_LT(fMin, -kPitchLimit - 0.2f) << c.pszName;
            EXPECT_EQ(a->m_Navigator.m_path.pSteps[0].vPos.y, -200.0f) << c.pszName;
        } else {
            EXPECT_EQ(std::max(fMax, -fMin), kPitchLimit) << c.pszName;
        }
    }
}

TEST_F(FlightPlanTest, FloorCeilingAndFalling)
{
    struct Case {
        const char* pszName;
        int32_t nType;
        float fStart, fTargetY;
        bool bOutOfFuel;
        float fLowest, fHighest;   // bounds of every key's height
        float fLastBelow;          // the last key is below this
    } cases[] = {
        // Low and level: the plan lifts it, never under ground + 10.
        {"fuelled", TYPE_AIRCRAFT_GUNS, 12.0f, 100.0f, false, 10.0f, 300.0f, 1e9f},
        // Dry: it steers for -20000 with no lift and goes into the ground.
        {"dry", TYPE_AIRCRAFT_GUNS, 12.0f, 100.0f, true, -1e9f, 12.0f, 0.0f},
        // The vertical-take-off kind does not fall when dry.
        {"dry VTOL", TYPE_AIRCRAFT_VTOL, 12.0f, 100.0f, true, 10.0f, 300.0f, 1e9f},
        // Above the ceiling: held at ground + 300.
        {"too high", TYPE_AIRCRAFT_GUNS, 400.0f, 1000.0f, false, 0.0f, 300.0f, 1e9f},
    };
    for (const Case& c : cases) {
        CAircraft* a = Flyer(c.fStart, c.nType);
        a->m_fMax_climb_per_sec = 1.5f;
        a->m_bOutOfFuel = c.bOutOfFuel ? 1 : 0;
        AddStep(a, Vec3(1000.0f, c.fTargetY, 4000.0f));
        a->UpdateFlight();
        const std::vector<CSplineKey> keys = Keys(a);
        for (size_t k = 1; k < keys.size(); ++k) {
            EXPECT_GE(keys[k].m_vPosition.y, c.fLowest) << c.pszName << " key " << k;
            EXPECT_LE(keys[k].m_vPosition.y, c.fHighest) << c.pszName << " key " << k;
        }
        EXPECT_LT(keys.back().m_vPosition.y, c.fLastBelow) << c.pszName;
    }
    // The target of the aircraft above the ceiling was lowered to 5 under it.
    CAircraft* a = Flyer(400.0f);
    AddStep(a, Vec3(1000.0f, 1000.0f, 4000.0f));
    a->UpdateFlight();
    EXPECT_EQ(a->m_Navigator.m_path.pSteps[0].vPos.y, 295.0f);
}

TEST_F(FlightPlanTest, FiguresOfZeroOrWithoutLimitGiveAFinitePlan)
{
    // A kind without speed or climb rate, or without a turn radius (its rates are then
    // without limit), divides by zero in the pitch rule: the plan stays finite.
    struct Case {
        const char* pszName;
        uint16_t wSpeed;
        float fClimb, fTurn;
        float fTargetY;
    } cases[] = {
        {"no climb, level", 40, 0.0f, 0.5f, 100.0f},
        {"no speed, level", 0, 0.5f, 0.5f, 100.0f},
        {"no speed, climbing", 0, 0.5f, 0.5f, 200.0f},
        {"no limits", 40, INFINITY, INFINITY, 200.0f},
    };
    for (const Case& c : cases) {
        const int nSpec = AircraftSpec(0, TYPE_AIRCRAFT_GUNS);
        g_aUnitSpecs[0][nSpec].air.wSpeed = c.wSpeed;
        CAircraft* a = FlyerOf(nSpec, 100.0f);
        a->m_fMax_climb_per_sec = c.fClimb;
        a->m_fMax_turn_per_sec = c.fTurn;
        AddStep(a, Vec3(1300.0f, c.fTargetY, 1400.0f));
        a->UpdateFlight();
        const std::vector<CSplineKey> keys = Keys(a);
        ASSERT_EQ(keys.size(), 7u) << c.pszName;
        for (const CSplineKey& k : keys) {
            const float af[] = {k.m_vPosition.x, k.m_vPosition.y, k.m_vPosition.z,
                                k.m_Rotation.x,  k.m_Rotation.y,  k.m_Rotation.z};
            for (float f : af)
                EXPECT_TRUE(std::isfinite(f)) << c.pszName << " at " << k.m_dwTime;
        }
        EXPECT_TRUE(std::isfinite(a->m_deltay)) << c.pszName;
    }
}

TEST_F(FlightPlanTest, KamikazeDiveStartsOnlyCloseAndStraightAhead)
{
    struct Case {
        float fDistance, fDegrees;
        int nDive;
    } cases[] = {
        {150.0f, 10.0f, 1}, {150.0f, -10.0f, 1}, {150.0f, 30.0f, 0}, {150.0f, -30.0f, 0},
        {250.0f, 0.0f, 0},  {150.0f, 90.0f, 0},  {150.0f, -90.0f, 0},
    };
    for (const Case& c : cases) {
        CAircraft* a = Flyer(100.0f);
        a->m_dwKamikazeFlags = KAMIKAZE_ON | KAMIKAZE_GROUND;
        const float t = c.fDegrees * kDegree;
        a->m_vKamikazeGround =
            Vec3(1000.0f + c.fDistance * std::sin(t), 0.0f, 1000.0f + c.fDistance * std::cos(t));
        EXPECT_EQ(a->CheckKamikazeDive(), c.nDive) << c.fDistance << " at " << c.fDegrees;
    }

    // A target object counts while it lives; once it is gone there is no candidate.
    CAircraft* a = Flyer(100.0f);
    CGameObject* pTarget = Birth(1, AddSpec(1, 0x1A01, 100), 1020.0f, 1140.0f);
    pTarget->UpdateTransform(0);
    pTarget->vWorldPos = pTarget->vPos;
    a->m_dwKamikazeFlags = KAMIKAZE_ON | KAMIKAZE_TARGET;
    a->m_oiKamikazeTarget = pTarget->m_oi;
    EXPECT_EQ(a->CheckKamikazeDive(), 1);
    // An id that names no object.
    a->m_oiKamikazeTarget = uint16_t(pTarget->m_oi + 1);
    ASSERT_EQ(GetGameObject(a->m_oiKamikazeTarget), nullptr);
    EXPECT_EQ(a->CheckKamikazeDive(), 0);

    // The planning pass starts the dive and steers for 200 under the point.
    CAircraft* b = Flyer(100.0f);
    b->m_dwKamikazeFlags = KAMIKAZE_ON | KAMIKAZE_GROUND;
    b->m_vKamikazeGround = Vec3(1010.0f, 0.0f, 1150.0f);
    AddStep(b, Vec3(1010.0f, 0.0f, 1150.0f));
    b->UpdateFlight();
    EXPECT_EQ(b->m_bKamikazeDiving, 1);
    EXPECT_EQ(b->m_Navigator.m_path.pSteps[0].vPos.y, -200.0f);
}

TEST_F(FlightPlanTest, NothingLeftToReachFliesTheTurnAroundPattern)
{
    struct Case {
        const char* pszName;
        bool bReachedStep;
    } cases[] = {{"empty path", false}, {"last step reached", true}};
    for (const Case& c : cases) {
        CAircraft* a = Flyer(150.0f);
        if (c.bReachedStep)
            AddStep(a, Vec3(1000.0f, 150.0f, 1002.0f), STEP_PASSED);
        a->UpdateFlight();
        const CPath& path = a->m_Navigator.m_path;
        ASSERT_EQ(path.nSteps, 4) << c.pszName;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(path.pSteps[i].Type, STEP_VIA) << c.pszName << " " << i;
        // Unarmed: 200 ahead at its height, then further ahead 40 higher, then out to one
        // side at about its own height, and back to where it was.
        const float r = a->m_fFlyTurnRadius;
        EXPECT_EQ(path.pSteps[0].vPos.z, 1200.0f) << c.pszName;
        EXPECT_EQ(path.pSteps[0].vPos.y, 150.0f) << c.pszName;
        EXPECT_NEAR(path.pSteps[1].vPos.z, 1200.0f + 4.0f * r, 1e-3f) << c.pszName;
        EXPECT_EQ(path.pSteps[1].vPos.y, 190.0f) << c.pszName;
        EXPECT_NEAR(std::fabs(path.pSteps[2].vPos.x - 1000.0f), 2.0f * r, 1e-3f) << c.pszName;
        EXPECT_GE(path.pSteps[2].vPos.y, 0.7f * 150.0f) << c.pszName;
        EXPECT_LE(path.pSteps[2].vPos.y, 1.1f * 150.0f + 1e-3f) << c.pszName;
        EXPECT_EQ(path.pSteps[3].Type, STEP_PENDING) << c.pszName;
        EXPECT_EQ(path.pSteps[3].vPos.x, 1000.0f) << c.pszName;
        EXPECT_EQ(path.pSteps[3].vPos.z, 1000.0f) << c.pszName;
    }
}

// The ground runs from 0 to 4000 in x and z. A point the aircraft flies by, a point it is sent
// to and an enemy it chases that lie beyond the level or within its margin of the edge are
// drawn in to the margin, going home as well, whether the enemy is a point on its way or the
// step the attack run set on it. A point well inside stays where it is.
TEST_F(FlightPlanTest, ThePointsItFliesByAndWhereItIsSentLieOverTheLevel)
{
    struct Case {
        const char* pszName;
        Vec3 vStep;
        int32_t nType;
        Vec3 vThen;       // where the way leads on to (x 0: nowhere, the step is the last)
        bool bGoingHome;
        Vec3 vExpected;   // x and z of the step flown for; -1: the step's own drawn in to the margin
        int32_t nAttackState = ATTACK_IDLE;
    };
    const Vec3 vInside(2000.0f, 150.0f, 2000.0f);
    const Case cases[] = {
        {"a point to fly by beyond the edge in x", Vec3(4500.0f, 150.0f, 1500.0f), STEP_VIA, vInside, false,
         Vec3(-1.0f, 0.0f, 1500.0f)},
        {"one beyond two edges", Vec3(-300.0f, 150.0f, 4700.0f), STEP_VIA, vInside, false, Vec3(-1.0f, 0.0f, -1.0f)},
        {"one just inside the edge", Vec3(3990.0f, 150.0f, 1500.0f), STEP_VIA, vInside, false, Vec3(-1.0f, 0.0f, 1500.0f)},
        {"one well inside", Vec3(2000.0f, 150.0f, 1500.0f), STEP_VIA, vInside, false, Vec3(2000.0f, 0.0f, 1500.0f)},
        {"one on the way to a point beyond the edge", Vec3(4500.0f, 150.0f, 1500.0f), STEP_VIA,
         Vec3(4200.0f, 150.0f, 1800.0f), false, Vec3(-1.0f, 0.0f, 1500.0f)},
        {"one on the way to an enemy it chases beyond the edge", Vec3(4500.0f, 150.0f, 1500.0f), STEP_VIA,
         Vec3(4200.0f, 150.0f, 1800.0f), false, Vec3(-1.0f, 0.0f, 1500.0f), ATTACK_ENGAGING},
        {"one on the way to a ground point it attacks beyond the edge", Vec3(4500.0f, 150.0f, 1500.0f), STEP_VIA,
         Vec3(4200.0f, 150.0f, 1800.0f), false, Vec3(-1.0f, 0.0f, 1500.0f), ATTACK_GROUND},
        {"a point it is sent to beyond the edge", Vec3(4500.0f, 150.0f, 1500.0f), STEP_PENDING, Vec3(), false,
         Vec3(-1.0f, 0.0f, 1500.0f)},
        {"a point it is sent to within the margin of the edge", Vec3(3800.0f, 150.0f, 1500.0f), STEP_PENDING,
         Vec3(), false, Vec3(-1.0f, 0.0f, 1500.0f)},
        {"a point it is sent to well inside", Vec3(2000.0f, 150.0f, 1500.0f), STEP_PENDING, Vec3(), false,
         Vec3(2000.0f, 0.0f, 1500.0f)},
        {"a point to fly by going home", Vec3(4500.0f, 150.0f, 1500.0f), STEP_VIA, vInside, true,
         Vec3(-1.0f, 0.0f, 1500.0f)},
        {"an enemy it chases beyond the edge, set on the step it was sent to", Vec3(4500.0f, 150.0f, 1500.0f),
         STEP_PENDING, Vec3(), false, Vec3(-1.0f, 0.0f, 1500.0f), ATTACK_ENGAGING},
        {"an enemy it chases on going home", Vec3(4500.0f, 150.0f, 1500.0f), STEP_PENDING, Vec3(), true,
         Vec3(-1.0f, 0.0f, 1500.0f), ATTACK_ENGAGING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CAircraft* a = Flyer(150.0f);
        a->m_bReturnHome = c.bGoingHome ? 1 : 0;
        a->m_nAttackState = c.nAttackState;
        AddStep(a, c.vStep, c.nType);
        if (c.vThen.x != 0.0f)
            AddStep(a, c.vThen);
        const float m = GetKeepInMargin(a);
        // A turning circle's breadth at its turn rate and its fastest speed (diving at the
        // pitch limit, 1.7 times its speed), and the way it flies in a slice at that speed.
        const float fFastest = 1.7f * a->m_Navigator.GetSpeed();
        EXPECT_NEAR(m, 2.0f * fFastest / 0.5f + fFastest * float(g_nSliceLength) / 1000.0f, 0.05f);
        a->UpdateFlight();
        const Vec3 v = a->m_Navigator.m_path.pSteps[0].vPos;
        EXPECT_EQ(v.x, c.vExpected.x < 0.0f ? std::clamp(c.vStep.x, m, 4000.0f - m) : c.vExpected.x);
        EXPECT_EQ(v.z, c.vExpected.z < 0.0f ? std::clamp(c.vStep.z, m, 4000.0f - m) : c.vExpected.z);
    }
}

TEST_F(FlightPlanTest, SuccessivePatternsTurnToOppositeSides)
{
    ResetFlightPlannerGlobals();
    float afSide[2];
    for (float& fSide : afSide) {
        CAircraft* a = Flyer(150.0f);
        a->PlanCircleBack(&a->vWorldPos);
        fSide = a->m_Navigator.m_path.pSteps[2].vPos.x - 1000.0f;
    }
    EXPECT_LT(afSide[0] * afSide[1], 0.0f);
}

TEST_F(FlightPlanTest, TheWeaponsDecideTheHeightOfTheReturn)
{
    struct Case {
        const char* pszName;
        std::vector<int32_t> shells;
        float fHeight;   // of the third point above the ground, before the random factor
    } cases[] = {
        {"unarmed", {}, 250.0f},
        {"bombs", {0x60A}, 250.0f},
        {"guns", {0x601}, 35.0f},
        {"bombs and guns", {0x60A, 0x601}, 70.0f},
    };
    for (const Case& c : cases) {
        CAircraft* a = ArmedFlyer(250.0f, c.shells);
        a->PlanCircleBack(&a->vWorldPos);
        const float y = a->m_Navigator.m_path.pSteps[2].vPos.y;
        EXPECT_GE(y, 0.7f * c.fHeight - 1e-3f) << c.pszName;
        EXPECT_LE(y, 1.1f * c.fHeight + 1e-3f) << c.pszName;
    }
}

TEST_F(FlightPlanTest, KamikazeWithoutPathTurnsAroundWhenTheTargetIsBehind)
{
    struct Case {
        float fDegrees;
        int nSteps;   // a straight approach or the pattern
    } cases[] = {{30.0f, 1}, {-50.0f, 1}, {120.0f, 4}, {-70.0f, 4}};
    for (const Case& c : cases) {
        CAircraft* a = Flyer(150.0f);
        a->m_dwKamikazeFlags = KAMIKAZE_ON | KAMIKAZE_GROUND;
        const float t = c.fDegrees * kDegree;
        a->m_vKamikazeGround = Vec3(1000.0f + 600.0f * std::sin(t), 0.0f, 1000.0f + 600.0f * std::cos(t));
        a->UpdateFlight();
        const CPath& path = a->m_Navigator.m_path;
        ASSERT_EQ(path.nSteps, c.nSteps) << c.fDegrees;
        EXPECT_EQ(path.pSteps[c.nSteps - 1].vPos.x, a->m_vKamikazeGround.x) << c.fDegrees;
        EXPECT_EQ(path.pSteps[c.nSteps - 1].vPos.z, a->m_vKamikazeGround.z) << c.fDegrees;
    }
}

TEST_F(FlightPlanTest, FollowersFlyToTheirPlaceOnlyBehindAFlyingLeader)
{
    struct Case {
        const char* pszName;
        uint32_t dwLeaderState;   // 0: the leader is removed
        bool bFormation;          // steers for the place beside the leader
    } cases[] = {
        {"leader flying", PLANE_FLYING, true},
        {"leader on the ground", PLANE_ON_GROUND, false},
        {"leader removed", 0, false},
    };
    for (const Case& c : cases) {
        CAircraft* pLeader = Flyer(150.0f);
        pLeader->SetPosition(1300.0f, 150.0f, 1500.0f);
        pLeader->UpdateTransform(0);
        pLeader->vWorldPos = pLeader->vPos;
        CAircraft* a = Flyer(150.0f);
        AddStep(a, Vec3(1000.0f, 150.0f, 3000.0f));
        a->m_Navigator.m_mt = MOVE_FOLLOW;
        a->m_Navigator.m_pLeader = pLeader;
        a->m_Navigator.m_vFollowOffset = Vec3(-40.0f, 0.0f, 0.0f);
        if (c.dwLeaderState == 0)
            g_apObjects[pLeader->m_oi] = nullptr;
        else
            pLeader->SetPlaneState(c.dwLeaderState);
        EXPECT_EQ(a->UpdateFollowFlight(), 1) << c.pszName;
        const Vec3 T = a->m_Navigator.m_path.pSteps[0].vPos;
        if (c.bFormation) {
            EXPECT_EQ(T.x, 1260.0f) << c.pszName;
            EXPECT_EQ(T.z, 1500.0f) << c.pszName;
        } else {
            EXPECT_EQ(T.x, 1000.0f) << c.pszName;
            EXPECT_EQ(T.z, 3000.0f) << c.pszName;
        }
        EXPECT_EQ(Keys(a).size(), 7u) << c.pszName;
        if (c.dwLeaderState == 0)
            g_apObjects[pLeader->m_oi] = pLeader;
    }
}

TEST_F(FlightPlanTest, ARunawayPlanningLoopRaisesTheLoopSentry)
{
    // n + 1 passes: 10000 still run, 10001 raise the sentry for the slice's guard.
    struct Case {
        int32_t nSlice;
        bool bThrows;
    } cases[] = {{666600, false}, {666667, true}};
    for (const Case& c : cases) {
        g_nSliceLength = c.nSlice;
        CAircraft* a = Flyer(100.0f);
        AddStep(a, Vec3(1000.0f, 100.0f, 3000.0f));
        const char* pszWhat = nullptr;
        try {
            a->UpdateFlight();
        } catch (const char* psz) {
            pszWhat = psz;
        }
        if (c.bThrows)
            EXPECT_STREQ(pszWhat, "loop sentry") << c.nSlice;
        else
            EXPECT_EQ(pszWhat, nullptr) << c.nSlice;
    }
}

TEST_F(FlightPlanTest, TheSliceGuardDropsAnAircraftWhosePlanningRunsAway)
{
    struct Case {
        int32_t nSlice;
        bool bDropped;
    } cases[] = {{300, false}, {700000, true}};
    CGameObject* pOther = Birth(1, AddSpec(1, 0x1A01, 100), 500.0f, 500.0f);
    for (const Case& c : cases) {
        CAircraft* a = Flyer(100.0f);
        AddStep(a, Vec3(1000.0f, 100.0f, 3000.0f));
        const uint16_t oi = a->m_oi;
        g_nSliceLength = c.nSlice;
        EXPECT_NO_THROW(SliceAllObjects(RebuildObjectChain())) << c.nSlice;
        EXPECT_EQ(GetGameObject(oi) == nullptr, c.bDropped) << c.nSlice;
        EXPECT_EQ(GetGameObject(pOther->m_oi), pOther) << c.nSlice;
    }
}

}  // namespace
