// Camera keyboard control: the key table, the speed ramps and the short moves each
// keyboard step appends to the spline camera's tracks.
#include "Camera.h"

#include "StatsOverlay.h"

#include "win/dinput.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>

namespace {

using KeyState = std::array<uint8_t, 256>;

KeyState Keys(std::initializer_list<int> keys)
{
    KeyState state{};
    for (int k : keys)
        state[size_t(k)] = 0x80;
    return state;
}

// Flat ground at one height everywhere.
class FlatGround : public CLandscapeBase {
public:
    explicit FlatGround(float fHeight) : m_fHeight(fHeight) {}
    float GetHeight(float, float, float) override { return m_fHeight; }
    float GetBaseHeight() override { return m_fHeight; }
    void GetExtent(float* pX0, float* pZ0, float* pX1, float* pZ1) override
    {
        *pX0 = *pZ0 = -10000.0f;
        *pX1 = *pZ1 = 10000.0f;
    }
    float m_fHeight;
};

class CameraKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pSaved = g_pCurrentCamera;
        m_fSavedRate = g_fCurrentFrameRate;
        g_fCurrentFrameRate = 20.0f;  // moves of 100 ms, step 0.1
        ResetCameraAxes();
        g_bCameraKeysActive = 0;
        m_pCamera = std::make_unique<CSplineCamera>();
        m_pCamera->m_dwCamFlags |= CAMF_ACTIVE;
        m_pCamera->SetScene(nullptr, nullptr);
    }
    void TearDown() override
    {
        m_pCamera.reset();
        g_pCurrentCamera = m_pSaved;
        g_fCurrentFrameRate = m_fSavedRate;
        ResetCameraAxes();
        g_bCameraKeysActive = 0;
    }
    CSplineCamera& Camera() { return *m_pCamera; }
    void Step(const KeyState& state, uint32_t dwNow) { Camera().StepKeys(state.data(), dwNow); }
    CEuler OrbitEnd()
    {
        CEuler e;
        Camera().m_OrbitTrack.GetEndRotation(&e);
        return e;
    }
    Vec3 LookAtEnd()
    {
        Vec3 v;
        Camera().m_LookAtTrack.GetEndPosition(&v);
        return v;
    }

    CCamera* m_pSaved = nullptr;
    float m_fSavedRate = 0.0f;
    std::unique_ptr<CSplineCamera> m_pCamera;
};

TEST_F(CameraKeysTest, TableIsSortedByKeyMostSpecificFirst)
{
    for (int i = 1; i < kCameraKeyCount; ++i) {
        const CCameraKey& a = g_CameraKeys[i - 1];
        const CCameraKey& b = g_CameraKeys[i];
        ASSERT_LE(a.byKey, b.byKey) << i;
    }
    int nLeft = 0;
    while (g_CameraKeys[nLeft].byKey != DIK_LEFT)
        ++nLeft;
    EXPECT_EQ(CAMKEY_TURN_NEG, g_CameraKeys[nLeft].dwAction);
    EXPECT_EQ(CAMKEY_HEADING_NEG, g_CameraKeys[nLeft + 1].dwAction);
    EXPECT_EQ(CAMKEY_LEFT, g_CameraKeys[nLeft + 2].dwAction);
}

TEST_F(CameraKeysTest, OnlyTheMostSpecificBindingOfAKeyActs)
{
    const struct {
        const char* pszName;
        KeyState state;
        uint32_t dwWant;
    } cases[] = {
        {"Ctrl+Shift+Left turns in place", Keys({DIK_LCONTROL, DIK_LSHIFT, DIK_LEFT}), CAMKEY_TURN_NEG},
        {"Ctrl+Alt+Shift+Left still turns", Keys({DIK_RCONTROL, DIK_LMENU, DIK_RSHIFT, DIK_LEFT}), CAMKEY_TURN_NEG},
        {"Ctrl+Left orbits", Keys({DIK_LCONTROL, DIK_LEFT}), CAMKEY_HEADING_NEG},
        {"Left moves", Keys({DIK_LEFT}), CAMKEY_LEFT},
        {"Shift+Left moves", Keys({DIK_LSHIFT, DIK_LEFT}), CAMKEY_LEFT},
        {"Ctrl+Shift+Numpad 6 turns", Keys({DIK_LCONTROL, DIK_LSHIFT, DIK_NUMPAD6}), CAMKEY_TURN_POS},
        {"Alt+Up zooms in", Keys({DIK_RMENU, DIK_UP}), CAMKEY_ZOOM_IN},
        // Up's Ctrl and Alt bindings need one modifier each: the table's sort (its partition
        // pass, then the insertion sort) leaves the Alt binding first.
        {"Ctrl+Alt+Up: the first of two as specific", Keys({DIK_LCONTROL, DIK_LMENU, DIK_UP}), CAMKEY_ZOOM_IN},
        {"Ctrl+A zooms in", Keys({DIK_LCONTROL, DIK_A}), CAMKEY_ZOOM_IN},
        {"A raises", Keys({DIK_A}), CAMKEY_RAISE},
        {"Minus zooms out", Keys({DIK_MINUS}), CAMKEY_ZOOM_OUT},
        {"Page up and down", Keys({DIK_PRIOR, DIK_NEXT}), CAMKEY_RAISE | CAMKEY_LOWER},
        {"Two arrows", Keys({DIK_UP, DIK_RIGHT}), CAMKEY_FORWARD | CAMKEY_RIGHT},
        {"Modifiers alone", Keys({DIK_LCONTROL, DIK_LSHIFT}), 0},
        {"Nothing", Keys({}), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.dwWant, CameraKeyActions(c.state.data())) << c.pszName;
}

// The first step of a held key moves nothing; the zoom reaches 75 after 400 ms and its
// top of 150 after 800 ms; the forward move reaches 400 after 1500 ms.
TEST_F(CameraKeysTest, SpeedsRampUpWhileAKeyIsHeld)
{
    const KeyState zoom = Keys({DIK_ADD});
    const struct {
        uint32_t dwNow;
        float fSpeed;
    } zoomSteps[] = {{1000, 0.0f}, {1400, 75.0f}, {1800, 150.0f}, {1801, 150.0f}, {5000, 150.0f}};
    for (const auto& s : zoomSteps) {
        SCOPED_TRACE(s.dwNow);
        Step(zoom, s.dwNow);
        EXPECT_FLOAT_EQ(s.fSpeed, g_CameraAxes[0].fSpeed);
    }
    // The zoom's step is speed x 0.1 at 20 frames a second, over a 100 ms move.
    Vec3 end;
    Camera().m_OrbitTrack.GetEndPosition(&end);
    Vec3 start = Camera().m_OrbitTrack.GetKeys().front().m_vPosition;
    EXPECT_NEAR(15.0f, end.z - start.z, 1e-4f);
    EXPECT_EQ(100u, Camera().m_OrbitTrack.GetDuration());

    const KeyState forward = Keys({DIK_UP});
    Step(forward, 10000);
    EXPECT_FLOAT_EQ(0.0f, g_CameraAxes[3].fSpeed);
    EXPECT_FLOAT_EQ(1.0f, g_CameraAxes[0].fSpeed) << "the released zoom rests";
    Step(forward, 10750);
    EXPECT_FLOAT_EQ(200.0f, g_CameraAxes[3].fSpeed);
    Step(forward, 11500);
    EXPECT_FLOAT_EQ(400.0f, g_CameraAxes[3].fSpeed);
}

TEST_F(CameraKeysTest, OpposedKeysTheFirstTestedActs)
{
    // Raise and lower at once raise.
    Step(Keys({DIK_PRIOR, DIK_NEXT}), 100);
    Step(Keys({DIK_PRIOR, DIK_NEXT}), 500);
    EXPECT_GT(LookAtEnd().y, Camera().m_vLookAt.y);

    // Ctrl+Left and Ctrl+Right at once turn the heading the negative way.
    Step(Keys({DIK_LCONTROL, DIK_LEFT, DIK_RIGHT}), 1000);
    Step(Keys({DIK_LCONTROL, DIK_LEFT, DIK_RIGHT}), 1400);
    EXPECT_LT(OrbitEnd().y, Camera().m_eOrbit.y);
    EXPECT_EQ(513, OrbitEnd().m_nOrder);
}

TEST_F(CameraKeysTest, ReleasingAllKeysStopsTheOrbitAndResetsTheRamps)
{
    g_fCurrentFrameRate = 2.0f;  // moves of 1000 ms
    Step(Keys({DIK_LCONTROL, DIK_UP, DIK_RIGHT}), 100);
    Step(Keys({DIK_LCONTROL, DIK_UP, DIK_RIGHT}), 500);
    Step(Keys({DIK_UP}), 600);
    ASSERT_NE(0u, Camera().m_OrbitTrack.GetKeyCount());
    ASSERT_NE(0u, Camera().m_LookAtTrack.GetKeyCount());
    EXPECT_EQ(1, g_bCameraKeysActive);
    Step(Keys({}), 610);
    EXPECT_EQ(0u, Camera().m_OrbitTrack.GetKeyCount()) << "an orbit move stops at once";
    EXPECT_NE(0u, Camera().m_LookAtTrack.GetKeyCount()) << "a look-at move ends on its own";
    EXPECT_EQ(0, g_bCameraKeysActive);
    for (const CCameraAxis& axis : g_CameraAxes) {
        EXPECT_EQ(0u, axis.dwStartTime);
        EXPECT_FLOAT_EQ(1.0f, axis.fSpeed);
    }
}

TEST_F(CameraKeysTest, PitchAndDistanceStayInTheirLimits)
{
    // A slow frame rate makes big steps: one second of step each.
    g_fCurrentFrameRate = 2.0f;
    for (uint32_t t = 100; t < 3000; t += 100) {
        Step(Keys({DIK_LCONTROL, DIK_DOWN, DIK_SUBTRACT}), t);
        Camera().m_eOrbit = OrbitEnd();
        Camera().m_OrbitTrack.GetEndPosition(&Camera().m_vOffset);
    }
    EXPECT_FLOAT_EQ(1.4835298f, Camera().m_eOrbit.x);
    EXPECT_FLOAT_EQ(-405.0f, Camera().m_vOffset.z);
    for (uint32_t t = 5000; t < 8000; t += 100) {
        Step(Keys({DIK_LCONTROL, DIK_UP, DIK_ADD}), t);
        Camera().m_eOrbit = OrbitEnd();
        Camera().m_OrbitTrack.GetEndPosition(&Camera().m_vOffset);
    }
    EXPECT_FLOAT_EQ(-1.4835298f, Camera().m_eOrbit.x);
    EXPECT_FLOAT_EQ(-5.0f, Camera().m_vOffset.z);
}

TEST_F(CameraKeysTest, LoweringNeverGoesMoreThanTwoBelowTheGround)
{
    FlatGround ground(50.0f);
    Camera().SetScene(&ground, nullptr);
    Camera().Update(1);
    ASSERT_FLOAT_EQ(50.0f, Camera().m_vLookAt.y);
    Step(Keys({DIK_NEXT}), 100);
    Step(Keys({DIK_NEXT}), 105);  // 5 ms of an 800 ms ramp: 0.05 lower, still within 2
    EXPECT_FLOAT_EQ(50.0f - 0.5f * 0.1f, LookAtEnd().y);
    Step(Keys({DIK_NEXT}), 900);  // at top speed: 8 lower, so put on the ground
    EXPECT_FLOAT_EQ(50.0f, LookAtEnd().y);
}

TEST_F(CameraKeysTest, MoveKeysStopFollowingAndZoomDoesNot)
{
    C3DObject unit;
    Camera().m_pFollowed = &unit;
    Step(Keys({DIK_ADD}), 100);
    EXPECT_EQ(&unit, Camera().m_pFollowed);
    Step(Keys({DIK_RIGHT}), 200);
    EXPECT_EQ(nullptr, Camera().m_pFollowed);
}

// The move along and across the view follows the view's heading; the turn goes into the
// look-at track's rotation and plays as a turn in place.
TEST_F(CameraKeysTest, MovesFollowTheViewHeading)
{
    Camera().m_eOrbit.y = 1.5707964f;  // the camera looks along world -x
    Camera().m_dwCamFlags |= CAMF_ORBIT;
    Camera().Update(1);
    Step(Keys({DIK_UP}), 100);
    Step(Keys({DIK_UP}), 850);  // forward at 200: a step of 20
    const Vec3 end = LookAtEnd();
    const float fHeading = std::atan2(Camera().m_mCamera._13, Camera().m_mCamera._33);
    EXPECT_NEAR(-20.0f * std::sin(fHeading), end.x, 1e-3f);
    EXPECT_NEAR(20.0f * std::cos(fHeading), end.z, 1e-3f);

    Step(Keys({DIK_LCONTROL, DIK_LSHIFT, DIK_RIGHT}), 2000);
    Step(Keys({DIK_LCONTROL, DIK_LSHIFT, DIK_RIGHT}), 2500);
    CEuler e;
    Camera().m_LookAtTrack.GetEndRotation(&e);
    EXPECT_NEAR(2.0943952f * 0.5f * 0.1f, e.y, 1e-6f);
    const float fHeadingBefore = Camera().m_eOrbit.y;
    Camera().Update(2600);
    EXPECT_LT(Camera().m_eOrbit.y, fHeadingBefore) << "the heading turns by the played angle";
}

// On the keyboard thread a step plays the tracks but leaves a followed object to the frame.
TEST_F(CameraKeysTest, KeyboardThreadStepsLeaveTheFollowedObjectToTheFrame)
{
    C3DObject unit;
    unit.aBox[7] = Vec3(1, 4, 1);
    unit.SetPosition(30, 0, 40);
    Camera().m_pFollowed = &unit;
    g_bKeyboardThreadRunning = 1;
    Step(Keys({DIK_ADD}), 100);
    g_bKeyboardThreadRunning = 0;
    EXPECT_FLOAT_EQ(0.0f, Camera().m_vLookAt.x);
    EXPECT_NE(0u, Camera().m_OrbitTrack.GetKeyCount());
    Camera().Update(200);
    EXPECT_FLOAT_EQ(30.0f, Camera().m_vLookAt.x);
    EXPECT_FLOAT_EQ(2.0f, Camera().m_vLookAt.y);
}

TEST_F(CameraKeysTest, InactiveCameraIgnoresKeys)
{
    Camera().m_dwCamFlags &= ~CAMF_ACTIVE;
    Step(Keys({DIK_UP}), 100);
    EXPECT_EQ(0u, Camera().m_LookAtTrack.GetKeyCount());
    EXPECT_EQ(0, g_bCameraKeysActive);
}

} // namespace
