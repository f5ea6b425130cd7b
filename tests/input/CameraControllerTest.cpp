// The camera controller: its shared handles, the camera keys timed from the key events, the
// zoom buttons, the mouse modes and the focus operations.
#include "../landscape/CameraFixture.h"

#include "input/CameraController.h"
#include "input/MouseEngine.h"
#include "interface/CameraBar.h"
#include "interface/InterfaceSeams.h"
#include "shell/Shell.h"

#include "Viewport.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr int kPageDown = 209, kPageUp = 201, kHome = 199, kEnd = 207, kLeftCtrl = 29, kRightCtrl = 157;

class CameraControllerTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        g_bCameraInHeld = g_bCameraOutHeld = false;
        g_MouseEngine.m_nX = 320;
        g_MouseEngine.m_nY = 240;
    }
    void TearDown() override
    {
        g_bCameraInHeld = g_bCameraOutHeld = false;
        CameraTest::TearDown();
    }

    // The controller with its camera standing at (0, 0, 0) above flat ground, 100 high and
    // 200 away, neither tied to the other, unfiltered.
    CCameraController* Controller()
    {
        InstallGround(&m_Ground);
        _Terrain_Camera& camera = Camera(false);
        camera._Filter_On = false;
        camera.Set_Height(100.0f);
        camera.Set_Distance(200.0f);
        camera.Set_Position(Vec3());
        return g_CameraController.Get();
    }

    // A key held from t for the span, then one frame at t + 1 that began at t.
    void HoldKeys(std::initializer_list<int> keys, float fSpan)
    {
        CCameraController* pController = g_CameraController.Get();
        const float t = 100.0f;
        pController->m_fTime = t;
        for (int nKey : keys) {
            Key(nKey, true, t);
            Key(nKey, false, t + fSpan);
        }
        pController->Update(t + 1.0f);
    }

    void Follow(std::initializer_list<int> ids, bool bChase)
    {
        _Terrain_Camera& camera = *g_CameraController->Camera();
        m_Objects.Keep(std::set<int>(ids));
        for (int n : ids) camera.Add_Tracked_Unit(n);
        if (bChase)
            camera.Set_Chase_Mode(true);
        else
            camera.Set_Follow_Mode(true);
    }

    TestGround m_Ground;
};

} // namespace

// ---- handles ----------------------------------------------------------------------------------

TEST_F(CameraControllerTest, TerrainCameraCopiesKeepTheCameraUntilTheLastIsReleased)
{
    CTerrainCameraPtr first;
    _Terrain_Camera* pCamera = first.Get();
    CTerrainCameraPtr second = first;
    EXPECT_EQ(first.RefCount(), 2);
    first.Release();
    EXPECT_TRUE(first.IsEmpty());
    EXPECT_EQ(second.Peek(), pCamera);
    EXPECT_EQ(second.RefCount(), 1);
    second.Release();
    EXPECT_TRUE(second.IsEmpty());
}

TEST_F(CameraControllerTest, ANewControllerReplacesTheOnlyOneWithAFreshCameraAndMode0)
{
    CCameraController* pOld = Controller();
    pOld->m_nMode = CAMERA_MODE_ROTATE;
    CTerrainCameraPtr kept;
    pOld->GetCamera(&kept);
    g_CameraController.Create();
    CCameraController* pNew = g_CameraController.Peek();
    EXPECT_FALSE(pNew->HasCamera());
    EXPECT_EQ(pNew->GetMode(), CAMERA_MODE_NORMAL);
    // The copy taken from the old controller keeps its camera alive, alone.
    EXPECT_EQ(kept.RefCount(), 1);
    CTerrainCameraPtr none;
    pNew->GetCamera(&none);
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(CameraControllerTest, HeightFieldsSharedAndClearedKeepWhatOthersHold)
{
    auto pField = std::make_shared<HeightField>();
    pField->nCellsX = pField->nCellsZ = 2;
    pField->fMinX = -10.0f;
    pField->fMaxX = 10.0f;
    pField->heights = {1.0f, 2.0f, 3.0f, 4.0f};
    g_pHeightField.Set(pField);
    const std::shared_ptr<const HeightField> pOther = g_pHeightField.Get();
    ResetHeightField(&g_pHeightField);
    EXPECT_EQ(pOther->nCellsX, 2);
    EXPECT_TRUE(g_pHeightField.Get()->IsEmpty());
    // The reset between games: no cells, no bounds, the samples kept.
    g_pHeightField.Set(pField);
    ClearHeightField();
    const std::shared_ptr<const HeightField> pCleared = g_pHeightField.Get();
    EXPECT_EQ(pCleared->nCellsX, 0);
    EXPECT_EQ(pCleared->fMinX, 0.0f);
    EXPECT_EQ(pCleared->heights.size(), 4u);
    EXPECT_EQ(pField->nCellsX, 2);
}

// ---- keys and buttons -------------------------------------------------------------------------

TEST_F(CameraControllerTest, CameraKeysMoveByTheirHeldTime)
{
    struct Case {
        const char* what;
        std::initializer_list<int> keys;
        float fSpan;
        float fHeight, fDistance;   // afterwards
    };
    // The lower key held for long stops at the terrain camera's own floor of 10, above the
    // controller's 5. Both zoom keys held alike give no zoom.
    const Case cases[] = {
        {"raise 0.5 s", {kPageDown}, 0.5f, 175.0f, 200.0f},
        {"lower 0.2 s", {kPageUp}, 0.2f, 70.0f, 200.0f},
        {"lower 0.9 s", {kPageUp}, 0.9f, 10.0f, 200.0f},
        {"both zoom keys", {kHome, kEnd}, 0.5f, 100.0f, 200.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controller();
        Vec3 before;
        g_pMainCamera->Get_Position(&before);
        HoldKeys(c.keys, c.fSpan);
        EXPECT_NEAR(g_pMainCamera->_Height, c.fHeight, 1e-3f);
        EXPECT_NEAR(g_pMainCamera->_Distance, c.fDistance, 1e-3f);
        Vec3 after;
        g_pMainCamera->Get_Position(&after);
        EXPECT_NEAR(after.x, before.x, 1e-4f);
        EXPECT_NEAR(after.z, before.z, 1e-4f);
        ResetAll();
    }
}

TEST_F(CameraControllerTest, AKeyHeldAsTheMatchStartsCountsFromTheStart)
{
    // The controller's first step ran at the program's start-up (time 0); the raise key went
    // down half a second before the match's camera started and is still held at its first
    // frame, 0.2 s on: the camera rises by those 0.2 s, not by all the time since start-up.
    CCameraController* pController = Controller();
    pController->Update(0.0f);
    // The frames' clock (the program's own) must have run past the press.
    while (timeGetTime() < 600) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    StartGameCamera(Vec3());
    // At or a little after the start (a loaded machine may take a while between the two).
    const float t = float(timeGetTime()) / 1000.0f;
    Key(kPageDown, true, t - 0.5f);
    const float fStart = g_pMainCamera->_Height;
    pController->Update(t + 0.2f);
    Key(kPageDown, false, t + 0.2f);
    EXPECT_GE(g_pMainCamera->_Height - fStart, 0.2f * 150.0f - 0.01f);
    EXPECT_LT(g_pMainCamera->_Height - fStart, 0.3f * 150.0f);
    g_bGameCamera = false;
}

TEST_F(CameraControllerTest, TheZoomKeyLengthensTheFollowDistance)
{
    Controller();
    Follow({5}, false);
    const float d = g_pMainCamera->_Distance;
    HoldKeys({kHome}, 0.5f);
    EXPECT_TRUE(g_pMainCamera->_Follow_Mode);
    EXPECT_NEAR(g_pMainCamera->_Distance, d + 75.0f, 1e-3f);
}

TEST_F(CameraControllerTest, ZoomButtonsMoveATenthOfTheDistancePerFrame)
{
    struct Case {
        const char* what;
        int nMode;        // 0 free, 1 follow, 2 chase
        bool bIn;         // the zoom-in button, else zoom-out
        float fFactor;    // distance afterwards over before (following)
        float fForward;   // the free camera's move along its view, in tenths of the distance
    };
    const Case cases[] = {
        {"chase, zoom in: closer", 2, true, 0.9f, 0.0f},
        {"chase, zoom out: further", 2, false, 1.1f, 0.0f},
        {"follow, zoom in: further", 1, true, 1.1f, 0.0f},
        {"follow, zoom out: closer", 1, false, 0.9f, 0.0f},
        {"free over the sky, zoom in: forward", 0, true, 1.0f, 1.0f},
        {"free over the sky, zoom out: back", 0, false, 1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCameraController* pController = Controller();
        if (c.nMode) Follow({5}, c.nMode == 2);
        const float d = g_pMainCamera->_Distance;
        Vec3 before;
        g_pMainCamera->Get_Position(&before);
        (c.bIn ? g_bCameraInHeld : g_bCameraOutHeld) = true;
        pController->m_fTime = 50.0f;
        pController->Update(50.02f);
        (c.bIn ? g_bCameraInHeld : g_bCameraOutHeld) = false;
        Vec3 after;
        g_pMainCamera->Get_Position(&after);
        if (c.nMode) {
            EXPECT_NEAR(g_pMainCamera->_Distance, d * c.fFactor, 1e-3f);
        } else {
            // Nothing lies under the screen centre: the camera moves along its view (+z).
            EXPECT_NEAR(after.z - before.z, c.fForward * 0.1f * d, 1e-3f);
            EXPECT_NEAR(after.x, before.x, 1e-4f);
        }
        ResetAll();
    }
}

// ---- key activity of the frame ----------------------------------------------------------------

TEST_F(CameraControllerTest, TheCamerasOwnKeysEndItsAutomaticModes)
{
    struct Case {
        const char* what;
        bool bMoved, bTurned;
        bool bFollow, bChase;   // afterwards, from a chase
    };
    const Case cases[] = {
        {"nothing held", false, false, true, true},
        {"turned: the chase ends, the follow stays", false, true, true, false},
        {"moved: every mode ends", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCameraController* pController = Controller();
        Follow({5}, true);
        // The terrain camera's own update does not run outside a match: the flags stay as set.
        g_pMainCamera->_Input_Flags[0] = c.bMoved;
        g_pMainCamera->_Input_Flags[1] = c.bTurned;
        pController->Update(pController->m_fTime + 0.02f);
        EXPECT_EQ(g_pMainCamera->_Follow_Mode, c.bFollow);
        EXPECT_EQ(g_pMainCamera->_Chase_Mode, c.bChase);
        // A camera that no longer follows lets its tracked units go.
        EXPECT_EQ(g_pMainCamera->_Tracked_Units.empty(), !c.bFollow);
        ResetAll();
    }
}

TEST_F(CameraControllerTest, DuringPlaybackTheCameraKeysEndTheAlternateView)
{
    // The recorded view of a replay gives way once the player steers the camera himself; in a
    // match that is not played back the alternate view stays whatever the keys do.
    struct Case {
        const char* what;
        bool bReplay, bMoved, bTurned;
        bool bAltViewAfter;
    };
    const Case cases[] = {
        {"playback, nothing held", true, false, false, true},
        {"playback, the camera moved", true, true, false, false},
        {"playback, the camera turned", true, false, true, false},
        {"no playback, the camera moved", false, true, false, true},
    };
    const int32_t bRecordBefore = g_bRecordReplay, bPlayingBefore = g_bPlayingReplay;
    const uint8_t bAltBefore = g_bAltView;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCameraController* pController = Controller();
        g_bRecordReplay = 0;
        g_bPlayingReplay = c.bReplay;
        g_bAltView = 1;
        g_pMainCamera->_Input_Flags[0] = c.bMoved;
        g_pMainCamera->_Input_Flags[1] = c.bTurned;
        pController->Update(pController->m_fTime + 0.02f);
        EXPECT_EQ(g_bAltView != 0, c.bAltViewAfter);
        g_bAltView = bAltBefore;
        g_bPlayingReplay = bPlayingBefore;
        g_bRecordReplay = bRecordBefore;
        ResetAll();
    }
}

// ---- mouse modes ------------------------------------------------------------------------------

TEST_F(CameraControllerTest, MouseModesCaptureThePointerAndGiveItBack)
{
    CCameraController* pController = Controller();
    g_pMainCamera->Look_At(Vec3(50.0f, 0.0f, 50.0f));
    g_MouseEngine.m_nX = 100;
    g_MouseEngine.m_nY = 80;
    pController->SetMode(CAMERA_MODE_PAN);
    EXPECT_FALSE(g_pMainCamera->_Look_At_Mode);
    EXPECT_EQ(g_MouseEngine.m_nX, 320);
    EXPECT_EQ(g_MouseEngine.m_nY, 240);
    EXPECT_FLOAT_EQ(pController->m_vModeFactors.x, 6.5f);
    // The same mode again changes nothing, not even factors set since.
    pController->m_vModeFactors = Vec3(1.0f, 2.0f, 3.0f);
    pController->SetMode(CAMERA_MODE_PAN);
    EXPECT_FLOAT_EQ(pController->m_vModeFactors.y, 2.0f);
    pController->SetMode(CAMERA_MODE_NORMAL);
    EXPECT_EQ(g_MouseEngine.m_nX, 100);
    EXPECT_EQ(g_MouseEngine.m_nY, 80);
    EXPECT_FLOAT_EQ(pController->m_vModeFactors.x, 0.2f);
    // One mouse mode replacing another saves the pointer of that moment, the centre.
    pController->SetMode(CAMERA_MODE_PAN);
    pController->SetMode(CAMERA_MODE_ROTATE);
    EXPECT_FLOAT_EQ(pController->m_vModeFactors.x, 0.23f);
    EXPECT_FLOAT_EQ(pController->m_vModeFactors.y, 0.21f);
    EXPECT_EQ(g_ptCameraSavedCursor.x, 320);
}

TEST_F(CameraControllerTest, PanAndRotateFollowThePointersOffsetFromTheCentre)
{
    struct Case {
        const char* what;
        int nMode;
        bool bInvert;
        int dx, dy;
        float fPitch, fYaw;   // the rotation's change
        float fX, fZ;         // the position's change
    };
    // Rotation: a step of 20 pixels down is 0.16, applied doubled to within 1/65536
    // (0.16 + 10485/65536), times the mode's factor 0.23; 10 pixels right 0.12 doubled
    // (0.12 + 7864/65536) times 0.21.
    const float fPitch = (0.16f + 10485.0f / 65536.0f) * 0.23f;
    const float fYaw = (0.12f + 7864.0f / 65536.0f) * 0.21f;
    const Case cases[] = {
        {"rotate down: the view tilts down", CAMERA_MODE_ROTATE, false, 0, 20, fPitch, 0.0f, 0.0f, 0.0f},
        {"rotate down, inverted: up", CAMERA_MODE_ROTATE, true, 0, 20, -fPitch, 0.0f, 0.0f, 0.0f},
        {"rotate right: the view turns right", CAMERA_MODE_ROTATE, false, 10, 0, 0.0f, fYaw, 0.0f, 0.0f},
        {"pan right: the camera moves right", CAMERA_MODE_PAN, false, 10, 0, 0.0f, 0.0f, 23.0f, 0.0f},
        {"pan down: the camera moves back", CAMERA_MODE_PAN, false, 0, 10, 0.0f, 0.0f, 0.0f, -23.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCameraController* pController = Controller();
        g_pMainCamera->Set_Rotation(Vec3(0.3f, 0.0f, 0.0f));
        pController->m_Options.m_bInvertPitch = c.bInvert;
        pController->SetMode(c.nMode);
        Vec3 rotation, position;
        g_pMainCamera->Get_Rotation(&rotation);
        g_pMainCamera->Get_Position(&position);
        g_MouseEngine.m_nX = 320 + c.dx;
        g_MouseEngine.m_nY = 240 + c.dy;
        pController->Update(pController->m_fTime + 0.02f);
        Vec3 r, p;
        g_pMainCamera->Get_Rotation(&r);
        g_pMainCamera->Get_Position(&p);
        EXPECT_NEAR(r.x - rotation.x, c.fPitch, 1e-5f);
        EXPECT_NEAR(r.y - rotation.y, c.fYaw, 1e-5f);
        EXPECT_NEAR(p.x - position.x, c.fX, 1e-3f);
        EXPECT_NEAR(p.z - position.z, c.fZ, 1e-3f);
        // The pointer is back at the centre for the next frame.
        EXPECT_EQ(g_MouseEngine.m_nX, 320);
        EXPECT_EQ(g_MouseEngine.m_nY, 240);
        pController->SetMode(CAMERA_MODE_NORMAL);
        ResetAll();
    }
}

// ---- focus ------------------------------------------------------------------------------------

TEST_F(CameraControllerTest, CentringJumpsNearLooksFarOrSwings)
{
    struct Case {
        const char* what;
        Vec3 point;
        int nKey;            // held during the centring (0 none)
        bool bLookAt;        // the option of centring by look-at
        bool bMoves, bLooks;
    };
    const Case cases[] = {
        {"100 away: a jump", Vec3(100.0f, 0.0f, 0.0f), 0, true, true, false},
        {"500 away: a look", Vec3(500.0f, 0.0f, 0.0f), 0, true, false, true},
        {"500 away without look-at: a swing", Vec3(500.0f, 0.0f, 0.0f), 0, false, true, false},
        {"left Ctrl: a turn on the spot", Vec3(500.0f, 0.0f, 0.0f), kLeftCtrl, true, false, false},
        {"right Ctrl: no turn", Vec3(500.0f, 0.0f, 0.0f), kRightCtrl, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCameraController* pController = Controller();
        pController->m_Options.m_bCentreByLookAt = c.bLookAt;
        // Looking up before: a swing keeps the pitch but at least 5 degrees down.
        g_pMainCamera->Set_Rotation(Vec3(-0.3f, 0.0f, 0.0f));
        if (c.nKey) Key(c.nKey, true, 1.0f);
        Vec3 position, rotation;
        g_pMainCamera->Get_Position(&position);
        g_pMainCamera->Get_Rotation(&rotation);
        pController->CentreOn(&c.point);
        if (c.nKey) Key(c.nKey, false, 2.0f);
        Vec3 p, r;
        g_pMainCamera->Get_Position(&p);
        g_pMainCamera->Get_Rotation(&r);
        const Vec3 moved = p - position;
        EXPECT_EQ(DotProduct(moved, moved) > 1.0f, c.bMoves);
        EXPECT_EQ(g_pMainCamera->_Look_At_Mode, c.bLooks);
        if (c.nKey == kLeftCtrl) {
            EXPECT_NEAR(r.y, 1.5707964f, 1e-4f);   // facing +x
        } else if (c.bMoves && !c.bLookAt) {
            EXPECT_NEAR(r.x, 0.0872664601f, 1e-6f);
            EXPECT_NEAR(r.y, 1.5707964f, 1e-4f);
            // On the camera's own side of the point, r = 0.85 x height away.
            EXPECT_NEAR(p.x, 500.0f - 85.0f, 1e-2f);
        } else if (c.bMoves) {
            EXPECT_NEAR(r.y, rotation.y, 1e-6f);
            EXPECT_NEAR(r.x, rotation.x, 1e-6f);
        }
        ResetAll();
    }
}

TEST_F(CameraControllerTest, FollowingTargetsChasesUnitsAndFollowsBuildings)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> units, others, buildings;
        bool bChase, bFollow;
        std::list<int> tracked;
    };
    const Case cases[] = {
        {"two own tanks", {5, 6}, {}, {}, true, true, {5, 6}},
        {"two tanks and a building", {5, 6}, {}, {7}, false, true, {5, 6}},
        {"another player's unit", {}, {8}, {}, true, true, {8}},
        {"nothing: follow refused", {}, {}, {}, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCameraController* pController = Controller();
        m_Objects.Keep({5, 6, 7, 8});
        CCameraTargets t;
        t.nMode = 2;
        t.OwnUnits = c.units;
        t.Others = c.others;
        t.OwnBuildings = c.buildings;
        pController->FollowTargets(&t);
        EXPECT_EQ(g_pMainCamera->_Chase_Mode, c.bChase);
        EXPECT_EQ(g_pMainCamera->_Follow_Mode, c.bFollow);
        EXPECT_EQ(g_pMainCamera->_Tracked_Units, c.tracked);
        ResetAll();
    }
}

TEST_F(CameraControllerTest, FocusOnATurretFollowsItsVehicle)
{
    CCameraController* pController = Controller();
    m_Objects.Keep({5, 6});
    CGameObject* pVehicle = GetGameObject(5);
    CGameObject* pTurret = GetGameObject(6);
    pTurret->pParent = pVehicle;
    const Vec3 ground(10.0f, 0.0f, 10.0f);
    pController->FocusOn(pTurret, &ground);
    pTurret->pParent = nullptr;
    EXPECT_EQ(g_pMainCamera->_Tracked_Units, (std::list<int>{5}));
    EXPECT_TRUE(g_pMainCamera->_Follow_Mode);
    // No object: the camera centres on the point (near: a jump, no follow).
    pController->FocusOn(nullptr, &ground);
    EXPECT_FALSE(g_pMainCamera->_Follow_Mode);
}

namespace {

// A map shown in the second view that finds no object under the pointer and gives a ground
// point for every screen point.
class GroundOnlyMap : public TopDownMapStandIn {
public:
    void ScreenToWorld(int x, int y, Vec3* pOut) override { *pOut = Vec3(float(x) - 400.0f, 0.0f, float(y) - 300.0f); }
};

} // namespace

TEST_F(CameraControllerTest, ARightClickOnTheMapsEmptyGroundCentresTheCameraThere)
{
    GroundOnlyMap map;
    SetTopDownMapStandIn(&map);
    const RECT saved = viewport[2].m_rcScreen;
    viewport[2].m_rcScreen = {400, 300, 600, 450};
    viewport[2].m_bActive = 1;
    CCameraController* pController = Controller();
    // Over the map at (450, 350): the ground point (50, 0, 50), near enough for a jump that
    // keeps the rotation and stands back along the view (+z).
    pController->FocusAtCursor(450, 350);
    Vec3 p;
    g_pMainCamera->Get_Position(&p);
    EXPECT_NEAR(p.x, 50.0f, 1e-3f);
    EXPECT_LT(p.z, 50.0f);
    // Over the 3D view, where nothing is picked: the camera stays.
    pController->FocusAtCursor(100, 100);
    Vec3 q;
    g_pMainCamera->Get_Position(&q);
    EXPECT_NEAR(q.x, p.x, 1e-4f);
    EXPECT_NEAR(q.z, p.z, 1e-4f);
    viewport[2].m_bActive = 0;
    viewport[2].m_rcScreen = saved;
    SetTopDownMapStandIn(nullptr);
}

namespace {

// A map that keeps the scroll position and zoom it is given.
class ScrolledMap : public TopDownMapStandIn {
public:
    void GetScroll(float* pX, float* pY) override { *pX = x, *pY = y; }
    void SetScroll(float fX, float fY) override { x = fX, y = fY; }
    float GetZoom() override { return fZoom; }
    void SetZoom(float f) override { fZoom = f; }
    float x = 100.0f, y = 100.0f, fZoom = 0.5f;
};

} // namespace

TEST_F(CameraControllerTest, TheMouseMovesTheMapInItsScrollAndDragZoomModes)
{
    struct Case {
        const char* what;
        int nMode;
        bool bDragZoom, bSpace;
        int dx, dy;               // from the centre (the saved pointer for the drag zoom)
        float fX, fY, fZoom;      // the map afterwards
    };
    const Case cases[] = {
        {"scroll right and down", CAMERA_MODE_MAP, false, false, 10, 10, 123.0f, 77.0f, 0.5f},
        {"scroll: a still pointer leaves the map", CAMERA_MODE_MAP, false, false, 0, 0, 100.0f, 100.0f, 0.5f},
        {"drag zoom with Space: the map's zoom", CAMERA_MODE_ROTATE, true, true, 0, 20, 100.0f, 100.0f, 0.7f},
        {"drag zoom held to 1.0", CAMERA_MODE_ROTATE, true, true, 0, 90, 100.0f, 100.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScrolledMap map;
        SetTopDownMapStandIn(&map);
        CCameraController* pController = Controller();
        pController->SetMode(c.nMode);
        pController->m_Options.m_bDragZoom = c.bDragZoom;
        g_bSpaceHeld = c.bSpace;
        const CameraPoint from = c.bDragZoom ? g_ptCameraSavedCursor : CameraPoint{320, 240};
        g_MouseEngine.m_nX = from.x + c.dx;
        g_MouseEngine.m_nY = from.y + c.dy;
        pController->Update(pController->m_fTime + 0.02f);
        g_bSpaceHeld = false;
        EXPECT_NEAR(map.x, c.fX, 1e-4f);
        EXPECT_NEAR(map.y, c.fY, 1e-4f);
        EXPECT_NEAR(map.fZoom, c.fZoom, 1e-5f);
        pController->SetMode(CAMERA_MODE_NORMAL);
        SetTopDownMapStandIn(nullptr);
        ResetAll();
    }
}
