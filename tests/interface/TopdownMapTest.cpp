// The top-down map object and its operations: construction for a match, zoom, centre and the
// smooth scroll, screen points and world points, picks and boxes, pings, the views' swap, the
// recovery of a failed frame and the night lights; and the geometry and vector functions the
// map's passes share.
#include "InterfaceTestWorld.h"

#include "../engine/TraceCapture.h"

#include "interface/map/IconMap.h"
#include "interface/map/MapGeometry.h"
#include "interface/map/TopdownMap.h"
#include "interface/map/TopdownTexture.h"

#include "gui/DDControls.h"
#include "input/CameraController.h"
#include "input/CameraHandles.h"
#include "landscape/CameraInput.h"
#include "landscape/Landscape.h"
#include "match/LightPointSets.h"
#include "match/MatchStart.h"

#include "EngineConfig.h"
#include "LightObject.h"
#include "Render.h"
#include "Viewport.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace uitest;

namespace {

// A landscape 6000 wide, centred on the origin; the minimap's place on a parent window (the
// map window's stand-in) at the bottom right of the screen.
class TopdownMapTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        // Corners 0 and 7 are the low and the high end of the box. Half the width, 3000, is the
        // number most expected values below are derived from.
        m_Land.aBox[0] = Vec3(-3000.0f, 0.0f, -3000.0f);
        m_Land.aBox[7] = Vec3(3000.0f, 100.0f, 3000.0f);
        g_pLandscape = &m_Land;
        m_pParent = new CDDStatic(0, 0, 640, 480, "", WS_VISIBLE);
        m_pMinimap = new CIconMap(480, 320, 640, 480, "pocket");
        m_pParent->AddChild(m_pMinimap);
        g_pIconMap = m_pMinimap;
        // The index comes from the element's address, so m_aSavedRects must have as many places as
        // viewport has elements. The tests move these shared rectangles and TearDown puts them
        // back.
        for (const CViewport& v : viewport) m_aSavedRects[&v - viewport] = v.m_rcScreen;
        // The atlas size test writes its own defines over the engine's, so the whole buffer is
        // kept.
        std::memcpy(m_szDefines, g_EngineConfig.Defines, sizeof m_szDefines);
        // A match of one human and one computer player.
        m_nSavedHumans = g_nHumanPlayers;
        m_nSavedComputers = g_nComputerPlayers;
        // The player counts make the program look as if a match were running, which decides how a
        // new map starts: inactive and with a view.
        g_nHumanPlayers = 1;
        g_nComputerPlayers = 1;
    }
    void TearDown() override
    {
        // The map goes first, while the minimap and the landscape it works with still exist. Their
        // globals are cleared after that, and the parent window is deleted before the base class
        // takes down the screen.
        DeleteTopdownMap();
        ResetViewSwap();
        g_bTopdownMapShown = false;
        g_pIconMap = nullptr;
        delete m_pParent;
        g_pLandscape = nullptr;
        // The map made its view with this test's device.
        viewport[kTopdownViewport].Release();
        for (int i = 0; i < 4; ++i) viewport[i].m_rcScreen = m_aSavedRects[i];
        std::memcpy(g_EngineConfig.Defines, m_szDefines, sizeof m_szDefines);
        g_nHumanPlayers = m_nSavedHumans;
        g_nComputerPlayers = m_nSavedComputers;
        InterfaceScreen::TearDown();
    }

    // A map made as the map window makes it: active, shown, docked, in a 256-pixel view.
    _Topdown_Map* DockedMap()
    {
        g_pTopdownMap = new _Topdown_Map();
        g_pTopdownMap->Activate(true);
        g_pTopdownMap->m_bHasView = true;
        const float rc[4] = {100.0f, 356.0f, 100.0f, 356.0f};
        g_pTopdownMap->Set_View_Rect(rc);
        return g_pTopdownMap;
    }

    CLandscape m_Land;
    CDDWindow* m_pParent = nullptr;
    CIconMap* m_pMinimap = nullptr;
    RECT m_aSavedRects[4] = {};
    char m_szDefines[sizeof g_EngineConfig.Defines] = {};
    int32_t m_nSavedHumans = 0, m_nSavedComputers = 0;
};

// One triangle in the ground plane around the origin, pointing towards +z. A marker's fSize scales
// it: with size 10 the tip lies 20 units from the marker's place.
const std::vector<Vec3> kArrow = {Vec3(-1, 0, -1), Vec3(0, 0, 2), Vec3(1, 0, -1)};

} // namespace

TEST_F(TopdownMapTest, AMapMadeDuringAMatchStartsInactiveWithItsViewAndTheLevelsValues)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    EXPECT_FALSE(map->m_bActive);
    EXPECT_TRUE(map->m_bHasView);
    EXPECT_FLOAT_EQ(1.0f, map->m_fZoom);
    EXPECT_FLOAT_EQ(100.0f, map->m_fPingHeight);
    EXPECT_FLOAT_EQ(1.0f, map->m_fUnitScanInterval);
    EXPECT_FLOAT_EQ(60.0f, map->m_fTextureInterval);
    EXPECT_TRUE(map->m_bSmoothScroll);
    EXPECT_TRUE(map->m_bFollowCamera);
    EXPECT_EQ(kTopdownMarkerCapacity, int(map->m_Markers.Records.size()));
    // The marker records are allocated up front and carry 0xFFFF as long as no unit uses them.
    EXPECT_EQ(0xFFFF, map->m_Markers.Records.back().wObject);
    ASSERT_NE(map->m_pLights, nullptr);
    // The lights hang from the map's own node, so they belong to its object tree and not to the
    // main scene's.
    EXPECT_EQ(static_cast<C3DObject*>(map), map->m_pLights->m_pNode->pParent);
    ASSERT_NE(map->m_pSunLight, nullptr);
    EXPECT_EQ(kTopdownViewport, map->m_pSunLight->m_nViewport);
    DeleteTopdownMap();

    // Without a minimap the closing switch-off finds nothing to switch: the map stays marked
    // active.
    g_pIconMap = nullptr;
    g_pTopdownMap = new _Topdown_Map();
    EXPECT_TRUE(g_pTopdownMap->m_bActive);
}

TEST_F(TopdownMapTest, TheZoomStaysWithinATenthAndTheWholeLandscape)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    // The range is 0.1 to 1. The NaN row matters because NaN fails every ordinary comparison: a
    // plain clamp would let it through as the zoom, and it would spread into every later size and
    // position.
    const struct {
        float fAsked, fKept;
    } kCases[] = {{5.0f, 1.0f}, {0.05f, 0.1f}, {0.5f, 0.5f}, {0.1f, 0.1f}, {std::nanf(""), 0.1f}, {-2.0f, 0.1f}};
    for (const auto& c : kCases) {
        map->Set_Zoom(c.fAsked);
        EXPECT_FLOAT_EQ(c.fKept, map->m_fZoom) << c.fAsked;
    }
}

TEST_F(TopdownMapTest, TheCentreIsKeptInsideTheLandscape)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    // With the inset, half the visible width is kept free at each side. At zoom 0.5 the map shows
    // 3000 units, so the centre may go to 3000 - 1500 = 1500 either way; at zoom 1 nothing is left
    // and it is pinned to 0. Without the inset the landscape's edges at 3000 are the limit.
    const struct {
        float fZoom;
        float ax, az;
        bool bInset;
        float ex, ez;
    } kCases[] = {
        // At zoom 1 the inset pins the centre to the landscape's middle.
        {1.0f, 2500.0f, -2900.0f, true, 0.0f, 0.0f},
        {1.0f, 2500.0f, -2900.0f, false, 2500.0f, -2900.0f},
        {0.5f, 2500.0f, -2900.0f, true, 1500.0f, -1500.0f},
        {0.5f, 9000.0f, -9000.0f, false, 3000.0f, -3000.0f},
        {0.5f, 100.0f, -200.0f, true, 100.0f, -200.0f},
    };
    for (const auto& c : kCases) {
        map->Set_Zoom(c.fZoom);
        const float pt[2] = {c.ax, c.az};
        float out[2];
        map->Clamp_Centre(out, pt, c.bInset);
        EXPECT_FLOAT_EQ(c.ex, out[0]) << c.fZoom << " " << c.ax;
        EXPECT_FLOAT_EQ(c.ez, out[1]) << c.fZoom << " " << c.az;
    }
}

TEST_F(TopdownMapTest, TheVisibleSquareIsTheZoomedWidthAboutTheCentre)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    map->Set_Zoom(0.5f);
    const float centre[2] = {100.0f, -200.0f};
    // Jump_To sets the centre at once, without the smooth scroll. The visible width is 6000 * 0.5
    // = 3000, so x runs from 100 - 1500 to 100 + 1500 and z from -200 - 1500 to -200 + 1500; the
    // result lists low x, high x, low z, high z.
    map->Jump_To(centre);
    float r[4];
    map->GetVisibleWorldRect(r);
    EXPECT_FLOAT_EQ(-1400.0f, r[0]);
    EXPECT_FLOAT_EQ(1600.0f, r[1]);
    EXPECT_FLOAT_EQ(-1700.0f, r[2]);
    EXPECT_FLOAT_EQ(1300.0f, r[3]);
}

TEST_F(TopdownMapTest, ScreenPointsOfTheViewMapToWorldPoints)
{
    _Topdown_Map* map = DockedMap();
    map->Set_Zoom(0.5f);
    const float centre[2] = {500.0f, -300.0f};
    map->Jump_To(centre);
    float u[2];
    // 3000 visible units over 256 pixels give 11.71875 units per pixel.
    map->Get_Units_Per_Pixel(u);
    EXPECT_FLOAT_EQ(11.71875f, u[0]);
    EXPECT_FLOAT_EQ(11.71875f, u[1]);
    // Screen y grows downwards while world z grows upwards on the map, so the top edge has the
    // larger z. The points 99 and 357 lie one pixel beyond the left and the bottom edge.
    const struct {
        int x, y;
        float ex, ez;
    } kCases[] = {
        {100, 100, 500.0f - 1500.0f, -300.0f + 1500.0f},   // top left
        {356, 356, 500.0f + 1500.0f, -300.0f - 1500.0f},   // the right and bottom edges are inside
        {228, 228, 500.0f, -300.0f},                       // the middle
        {99, 200, 0.0f, 0.0f},                             // outside: the origin
        {200, 357, 0.0f, 0.0f},
    };
    for (const auto& c : kCases) {
        Vec3 w;
        map->Screen_To_World(&w, c.x, c.y);
        EXPECT_FLOAT_EQ(c.ex, w.x) << c.x << "," << c.y;
        EXPECT_FLOAT_EQ(c.ez, w.z) << c.x << "," << c.y;
    }
    // An empty view has no units per pixel rather than infinitely many.
    const float empty[4] = {100.0f, 100.0f, 100.0f, 100.0f};
    map->Set_View_Rect(empty);
    map->Get_Units_Per_Pixel(u);
    EXPECT_EQ(0.0f, u[0]);
    EXPECT_EQ(0.0f, u[1]);
}

TEST_F(TopdownMapTest, TheSmoothScrollStepsATenthOfASecondAtATime)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    // The scroll uses the filter weights, and a new map's own weights are all zero; without this
    // call the centre would not move.
    map->BuildFilters();
    map->Set_Zoom(0.5f);
    // Each step shifts the offset to the target into the history as often as the step holds
    // the history's tap time (1/64 s): 0.25 s runs 0.1, 0.1 and 0.05, that is 6 + 6 + 3 taps.
    const struct {
        float dt;
        int nShifted;
    } kCases[] = {{0.25f, 15}, {0.1f, 6}, {0.01f, 0}, {-1.0f, 0}};
    for (const auto& c : kCases) {
        const float origin[2] = {0.0f, 0.0f};
        // Each case depends on a history that is all zero again. With the 15 taps of the first
        // case still in it, the 0.1 second case would count more than its own 6.
        map->Jump_To(origin);
        map->m_vScrollVelocity = Point2();
        map->m_vTargetCentre = Point2(1000.0f, 400.0f);
        // The frame time is the difference of the two clock values, set by hand here. A 0.01
        // second frame is shorter than a tap's 1/64 second and shifts nothing, and a clock that
        // ran backwards is treated the same way.
        map->m_Clock.fLast = 10.0f;
        map->m_Clock.fNow = 10.0f + c.dt;
        map->Update_Scroll();
        int nShifted = 0;
        // The target is away from the centre on both axes, so a tap that was shifted in is not
        // zero and can be counted.
        for (const Point2& p : map->m_ScrollHistory.Taps) nShifted += (p.x != 0.0f || p.y != 0.0f) ? 1 : 0;
        EXPECT_EQ(c.nShifted, nShifted) << c.dt;
        if (c.nShifted > 0) {
            EXPECT_GT(map->m_vCentre.x, 0.0f) << c.dt;
            EXPECT_GT(map->m_vCentre.y, 0.0f) << c.dt;
        }
    }
}

TEST_F(TopdownMapTest, TheMapFollowsTheGroundPointTheMainCameraLooksAt)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    _Terrain_Camera* pCamera = g_CameraController->Camera();
    ASSERT_NE(pCamera, nullptr);
    pCamera->Set_Position(Vec3(400.0f, 300.0f, -700.0f));
    pCamera->_Distance = 250.0f;
    Vec3 p;
    // Reads the position back rather than trusting the values passed in, since the expected
    // targets are relative to where the camera really stands.
    pCamera->Get_Position(&p);
    // The target is the camera's ground position plus _Distance along the horizontal part of the
    // heading, made unit length. For (3, 0, 4) the length is 5, so 250 * 3/5 = 150 in x and 250 *
    // 4/5 = 200 in z. Looking straight down leaves no horizontal part, and +z stands in instead of
    // a division by zero.
    const struct {
        Vec3 heading;
        float ex, ez;
    } kCases[] = {
        {Vec3(0.0f, -1.0f, 0.0f), p.x, p.z + 250.0f},          // straight down: towards +z
        {Vec3(0.6f, -0.5f, 0.8f), p.x + 150.0f, p.z + 200.0f},
        {Vec3(3.0f, 0.0f, 4.0f), p.x + 150.0f, p.z + 200.0f},
    };
    for (const auto& c : kCases) {
        pCamera->_Camera_Matrix._31 = c.heading.x;
        pCamera->_Camera_Matrix._32 = c.heading.y;
        pCamera->_Camera_Matrix._33 = c.heading.z;
        map->m_bFollowCamera = true;
        map->UpdateFrame();
        EXPECT_NEAR(c.ex, map->m_vTargetCentre.x, 1e-3f) << c.heading.x;
        EXPECT_NEAR(c.ez, map->m_vTargetCentre.y, 1e-3f) << c.heading.z;
    }
    // While the player drags the view the map stays where it was.
    const Point2 before = map->m_vTargetCentre;
    // Turns the heading round to -z. Were the camera still followed, the target would move to the
    // other side of the camera, so an unchanged target proves that the drag holds it.
    pCamera->_Camera_Matrix._31 = 0.0f;
    pCamera->_Camera_Matrix._33 = -1.0f;
    g_bRightDrag = true;
    map->UpdateFrame();
    // A global shared by the program's tests, so it is put back before the checks.
    g_bRightDrag = false;
    EXPECT_EQ(before.x, map->m_vTargetCentre.x);
    EXPECT_EQ(before.y, map->m_vTargetCentre.y);
}

TEST_F(TopdownMapTest, TheFiltersAreBuiltOncePerMatch)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    // A new map's own weights are 32 taps of nothing, a 64th of a second each.
    EXPECT_EQ(32u, map->m_ScrollWeights.Taps.size());
    EXPECT_FLOAT_EQ(1.0f / 64.0f, map->m_ScrollWeights.fStep);
    // Fills the weights so that they sum to 2.2 on each axis and shortens their step to 0.03/32.
    // The history keeps its step of 1/64, which Update_Scroll counts its taps by.
    map->BuildFilters();
    Point2 sum;
    for (const Point2& p : map->m_ScrollWeights.Taps) sum += p;
    EXPECT_NEAR(2.2f, sum.x, 1e-5f);
    EXPECT_NEAR(2.2f, sum.y, 1e-5f);
    EXPECT_FLOAT_EQ(0.03f / 32.0f, map->m_ScrollWeights.fStep);
    EXPECT_FLOAT_EQ(1.0f / 64.0f, map->m_ScrollHistory.fStep);
    // Clears the flag first, so that finding it set afterwards can be put down to ResetAllGlobals.
    ClearTopdownFiltersDue();
    ResetAllGlobals();
    EXPECT_EQ(g_pTopdownMap, nullptr);   // the reset deleted the map
    EXPECT_TRUE(TopdownFiltersDue());
}

TEST_F(TopdownMapTest, APickFindsTheFirstMarkerDrawnUnderThePoint)
{
    _Topdown_Map* map = DockedMap();
    CGameObject* a = Birth(0, kTank, 0.0f, 0.0f);
    CGameObject* b = Birth(0, kTank, 0.0f, 0.0f);
    ASSERT_TRUE(a && b);
    // The same triangle twice in one shape. A hit is listed per triangle, so the first tank turns
    // up twice in m_Picked, and the result is the front of that list. The marker holds a pointer
    // to this vector, which therefore has to outlive the picks.
    const std::vector<Vec3> twice = {Vec3(-1, 0, -1), Vec3(0, 0, 2), Vec3(1, 0, -1),
                                     Vec3(-1, 0, -1), Vec3(0, 0, 2), Vec3(1, 0, -1)};
    Topdown_Marker& ra = map->m_Markers.Records[0];
    // At zoom 1 a pixel covers 6000 / 256, about 23.4 units, so a marker of this size is smaller
    // than a pixel and the pick has to hit the exact middle of the view.
    ra.fSize = 10.0f;
    ra.pShape = &twice;
    ra.wObject = a->m_oi;
    Topdown_Marker& rb = map->m_Markers.Records[1];
    rb.fSize = 10.0f;
    rb.pShape = &kArrow;
    rb.wObject = b->m_oi;
    map->m_Markers.nUsed = 2;
    // The view's middle is the world's origin at zoom 1.
    EXPECT_EQ(a->m_oi, map->Pick_Object(228, 228));
    EXPECT_EQ((std::list<uint16_t>{a->m_oi, a->m_oi, b->m_oi}), map->m_Picked);
    EXPECT_EQ(228, map->m_nPickX);
    // Away from every marker nothing is picked; a map without a view picks nothing.
    EXPECT_EQ(0xFFFF, map->Pick_Object(300, 300));
    // A pick that misses also empties the list left by the pick before.
    EXPECT_TRUE(map->m_Picked.empty());
    map->m_bHasView = false;
    EXPECT_EQ(0xFFFF, map->Pick_Object(228, 228));
}

TEST_F(TopdownMapTest, ABoxOnTheMapGivesTheShownUnitsInsideWhicheverWayItWasDrawn)
{
    _Topdown_Map* map = DockedMap();
    CGameObject* inside = Birth(0, kTank, 200.0f, 300.0f);
    CGameObject* outside = Birth(0, kTank, -2000.0f, 300.0f);
    ASSERT_TRUE(inside && outside);
    inside->UpdateTransform(0);
    outside->UpdateTransform(0);
    // Fills m_Units from the living objects, and the box query looks at these shown units. The
    // first tank lands near pixel (236, 215), within the box; the other, at x -2000, lies near
    // pixel 143, left of it.
    map->ScanUnits();
    map->m_Units.push_back(0xFFFF);   // a unit that went is dropped
    // World x 0..1200, z 0..1200 is pixels 228..279 across and 177..228 down.
    const RECT kBoxes[] = {{228, 177, 280, 228}, {280, 228, 228, 177}};
    for (const RECT& box : kBoxes) {
        std::vector<uint16_t> ids;
        map->Get_Units_In_Rect(&box, &ids);
        EXPECT_EQ(std::vector<uint16_t>{inside->m_oi}, ids);
    }
    // The query also tidies the list: the id without an object is gone, and both tanks remain,
    // whether inside the box or not.
    EXPECT_EQ(2u, map->m_Units.size());
}

TEST_F(TopdownMapTest, PingsComeOnePerStyleOfTheirKindAndGoWithTheirLastKey)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    // Removes the styles the map comes with, so that the counts below depend on the test's own
    // styles alone.
    map->m_PingStyles.clear();
    std::list<Ping_Style>& three = map->m_PingStyles[5];
    for (int i = 0; i < 3; ++i) {
        three.emplace_back();
        three.back().m_Keys[0.0f] = Ping_Key(1.0f, 0.0f, Vec3(1, 1, 1));
        three.back().m_Keys[1.5f] = Ping_Key(2.0f, 0.0f, Vec3(1, 1, 1));
    }
    map->m_PingStyles[6].emplace_back();   // a style without keys
    map->m_Clock.fNow = 20.0f;
    PingInfo info;
    info.vPosition = Vec3(100.0f, 7.0f, -50.0f);
    map->Add_Ping(5, &info);
    ASSERT_EQ(3u, map->m_TimedPings.size());
    // The ping is raised by m_fPingHeight: 7 + 100 = 107.
    EXPECT_FLOAT_EQ(107.0f, map->m_TimedPings.front().Info.vPosition.y);
    EXPECT_EQ(0, map->m_TimedPings.front().bHasColour);
    EXPECT_FLOAT_EQ(20.0f, map->m_TimedPings.front().fStart);
    map->Add_Ping(57, &info);   // not registered
    EXPECT_EQ(3u, map->m_TimedPings.size());
    const Vec3 red(0.95f, 0.4465f, 0.4465f);
    // Carries its own colour, which sets bHasColour. It is accepted although its style has no
    // keys; the next expiry removes it.
    map->Add_Timed_Ping(6, &info, &red);
    ASSERT_EQ(4u, map->m_TimedPings.size());
    EXPECT_EQ(1, map->m_TimedPings.back().bHasColour);
    EXPECT_FLOAT_EQ(0.4465f, map->m_TimedPings.back().vColour.y);
    // Beyond the landscape's edge at 3000. The three pings are still added, making seven, and it
    // is the expiry that sorts them out.
    info.vPosition.x = 5000.0f;   // outside the landscape's square
    map->Add_Ping(5, &info);
    // The next expiry drops the keyless ping and the far ones; the others live to their
    // last key's time.
    map->Expire_Pings();
    EXPECT_EQ(3u, map->m_TimedPings.size());
    // The age is now 1.5, exactly the last key's time, and the pings still live; at 21.6 they are
    // past it and go.
    map->m_Clock.fNow = 21.5f;
    map->Expire_Pings();
    EXPECT_EQ(3u, map->m_TimedPings.size());
    map->m_Clock.fNow = 21.6f;
    map->Expire_Pings();
    EXPECT_TRUE(map->m_TimedPings.empty());
}

TEST_F(TopdownMapTest, APlayersColourIsThatOfTheNearestPlayerNumber)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    map->m_PlayerColours.clear();
    // The red part encodes the player number, 0.7 for player 7, so the returned colour tells which
    // entry was used. Numbers outside 0 to 7 take the nearest end.
    for (int p = 0; p < 8; ++p) map->m_PlayerColours.emplace_back(float(p) / 10.0f, 0.0f, 0.0f);
    const struct {
        int nAsked, nGiven;
    } kCases[] = {{9, 7}, {-3, 0}, {4, 4}};
    for (const auto& c : kCases) {
        Vec3 colour;
        map->Get_Player_Color(&colour, c.nAsked);
        EXPECT_FLOAT_EQ(float(c.nGiven) / 10.0f, colour.x) << c.nAsked;
    }
}

// The end of a match deletes the map while it may be shown; the next match's first swap makes
// and shows a map again.
TEST_F(TopdownMapTest, AMapDeletedWhileShownIsMadeAgainByTheNextSwap)
{
    // The swap exchanges the rectangles of viewports 0 and 2, so both need known, different places
    // first.
    viewport[0].m_rcScreen = RECT{0, 0, 640, 444};
    viewport[2].m_rcScreen = RECT{480, 320, 640, 480};
    ToggleTopdownMap();
    ASSERT_TRUE(g_bTopdownMapShown);
    DeleteTopdownMap();
    // Deleting must also clear the shown flag. Left set, it would tell the next swap that a map is
    // already on, and none would be made.
    EXPECT_FALSE(g_bTopdownMapShown);
    SwapMainAndMapViews();
    ASSERT_NE(g_pTopdownMap, nullptr);
    EXPECT_TRUE(g_bTopdownMapShown);
    EXPECT_TRUE(g_pTopdownMap->m_bActive);
    SwapMainAndMapViews();
    EXPECT_EQ(0, g_bViewsSwapped);
}

TEST_F(TopdownMapTest, SwappingTheViewsTwiceRestoresBoth)
{
    viewport[0].m_rcScreen = RECT{0, 0, 640, 444};
    viewport[2].m_rcScreen = RECT{480, 320, 640, 480};
    SwapMainAndMapViews();
    ASSERT_NE(g_pTopdownMap, nullptr);   // the first swap switched the map on
    EXPECT_TRUE(g_bTopdownMapShown);
    EXPECT_TRUE(g_pTopdownMap->m_bActive);
    // Taken after the first swap, so the two names describe the swapped state. After the second
    // and the fourth swap each viewport has to hold the rectangle the other one has here.
    const RECT main = viewport[0].m_rcScreen, second = viewport[2].m_rcScreen;
    EXPECT_EQ(1, g_bViewsSwapped);
    SwapMainAndMapViews();
    EXPECT_EQ(0, g_bViewsSwapped);
    EXPECT_EQ(second.left, viewport[0].m_rcScreen.left);
    EXPECT_EQ(main.right, viewport[2].m_rcScreen.right);
    // A second round trip shows that no rectangle drifts when the swaps are repeated.
    SwapMainAndMapViews();
    SwapMainAndMapViews();
    EXPECT_EQ(main.left, viewport[2].m_rcScreen.left);
    EXPECT_EQ(main.bottom, viewport[2].m_rcScreen.bottom);
    EXPECT_EQ(second.right, viewport[0].m_rcScreen.right);
    EXPECT_EQ(0, g_bViewsSwapped);
}

namespace {
// A map whose frame throws once.
class FailingFrameMap : public _Topdown_Map {
public:
    void OnFrameHook() override
    {
        if (m_bThrow) {
            // Disarmed before the throw, since nothing after it runs; the next frame then passes.
            m_bThrow = false;
            throw std::runtime_error("frame");
        }
    }
    bool m_bThrow = true;
};
} // namespace

TEST_F(TopdownMapTest, AFrameThatThrowsLeavesTheMapActiveAndDockedWithAFreshSetUp)
{
    auto* map = new FailingFrameMap();
    g_pTopdownMap = map;
    map->Activate(true);
    map->m_bHasView = true;
    // Docks the map: its viewport takes the minimap's place on the screen, which is the position
    // that must survive the failed frame.
    map->Show(false);
    const RECT docked = viewport[kTopdownViewport].m_rcScreen;
    EXPECT_EQ(m_pMinimap->GetScreenRect().left, docked.left);
    // Leaves traces in the unit list, the scan time and the pings, so that the checks below can
    // tell a fresh set-up from one that merely carried on.
    map->m_Units.push_back(1);
    map->m_fLastUnitScan = 33.0f;
    map->m_TimedPings.emplace_back();
    // The exception must not leave PreRender: it is caught there and the map's state is built
    // anew. An escaping exception would end the test at this call.
    map->PreRender();
    EXPECT_TRUE(map->m_bActive);
    EXPECT_TRUE(map->m_bHasView);
    EXPECT_FALSE(map->m_bOwnViewRect);
    EXPECT_EQ(docked.left, viewport[kTopdownViewport].m_rcScreen.left);
    EXPECT_EQ(docked.bottom, viewport[kTopdownViewport].m_rcScreen.bottom);
    EXPECT_TRUE(map->m_Units.empty());
    EXPECT_TRUE(map->m_TimedPings.empty());
    EXPECT_FLOAT_EQ(0.0f, map->m_fLastUnitScan);
    ASSERT_NE(map->m_pSunLight, nullptr);
    EXPECT_EQ(static_cast<C3DObject*>(map), map->m_pSunLight->pParent);
    int nSuns = 0;
    // The sun light must be linked into the map's child list once: zero would mean it was not
    // attached again, two that it was linked twice.
    for (C3DObject* c = map->pFirstChild; c; c = c->pNext) nSuns += (c == static_cast<C3DObject*>(map->m_pSunLight)) ? 1 : 0;
    EXPECT_EQ(1, nSuns);
    // The next frame runs as usual.
    map->PreRender();
    EXPECT_TRUE(map->m_bActive);

    // With the views swapped the map fills the main view and the scene sits in the small one:
    // both stay where they are.
    SwapMainAndMapViews();
    const RECT main = viewport[0].m_rcScreen, big = viewport[kTopdownViewport].m_rcScreen;
    // Arms the throw again, now with the views swapped. The expected rectangles were taken after
    // the swap, so a recovery that docked the map as before would fail here.
    map->m_bThrow = true;
    map->PreRender();
    EXPECT_EQ(main.left, viewport[0].m_rcScreen.left);
    EXPECT_EQ(main.bottom, viewport[0].m_rcScreen.bottom);
    EXPECT_EQ(big.left, viewport[kTopdownViewport].m_rcScreen.left);
    EXPECT_EQ(big.bottom, viewport[kTopdownViewport].m_rcScreen.bottom);
    EXPECT_TRUE(map->m_bActive);
}

TEST_F(TopdownMapTest, AtNightTheShownUnitsLightTheMapWithAtMostTwentyLights)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    // A grid of ten columns, 500 apart, and six rows, 900 apart. The integer division i / 10 gives
    // the row, and the last unit stands at (1700, 1700), so all of them are on the landscape.
    for (int i = 0; i < 60; ++i) {
        CGameObject* p = Birth(0, kTank, -2800.0f + float(i % 10) * 500.0f, -2800.0f + float(i / 10) * 900.0f);
        ASSERT_NE(p, nullptr);
        p->UpdateTransform(0);
    }
    map->ScanUnits();
    ASSERT_EQ(60u, map->m_Units.size());
    // Both limits count as night: lights burn at 7.0 and at 18.0, but not at 7.5 or 12.
    const struct {
        float fHour;
        bool bLights;
    } kCases[] = {{12.0f, false}, {7.0f, true}, {18.0f, true}, {22.0f, true}, {7.5f, false}};
    for (const auto& c : kCases) {
        // Starts each hour without lights, so those found afterwards come from this call and the
        // daytime rows do not see the lights of the row before.
        map->m_pLights->RemoveLights();
        map->UpdateLights(c.fHour);
        if (c.bLights) {
            EXPECT_GT(map->m_pLights->m_Lights.size(), 0u) << c.fHour;
            EXPECT_LE(map->m_pLights->m_Lights.size(), 20u) << c.fHour;
        } else {
            EXPECT_TRUE(map->m_pLights->m_Lights.empty()) << c.fHour;
        }
        // The positions and radii are working lists for building the lights and must be empty
        // again afterwards, by day as by night.
        EXPECT_TRUE(map->m_pLights->m_Positions.empty());
        EXPECT_TRUE(map->m_pLights->m_Radii.empty());
    }
    // No units at night: the lights are rebuilt as none.
    map->m_Units.clear();
    map->UpdateLights(22.0f);
    EXPECT_TRUE(map->m_pLights->m_Lights.empty());
}

TEST_F(TopdownMapTest, ALandscapeNameThatIsNotTheProgramsIsRefused)
{
    _Topdown_Map* map = g_pTopdownMap = new _Topdown_Map();
    // Must exist before the call whose output it gathers. The name holds path parts and is no
    // landscape of the program, so it is not taken over and the trace says why.
    TraceCapture trace;
    map->Load_Landscape("../../etc/passwd");
    EXPECT_TRUE(map->m_sLandscape.empty());
    bool bSaid = false;
    for (const std::string& line : TraceCapture::Lines()) bSaid |= line.find("not one of the program's") != std::string::npos;
    EXPECT_TRUE(bSaid);
}

TEST_F(TopdownMapTest, TheAtlasSizeComesFromTheDefineAndIsHalvedWhileMoreThan64)
{
    // Without tiles no surface can be made, so every size tried shows in the trace.
    g_LandscapeTiles.clear();
    // An empty define and 0 both mean the default of 512, and a huge value is cut to 2048. Each
    // failure halves the size, and a size of 64 or less is not tried: 100 is followed by 50, which
    // ends the attempts, and 64 makes none at all.
    const struct {
        const char* pszDefines;
        std::vector<int> sizes;
    } kCases[] = {
        {"", {512, 256, 128}},
        {"TOPDOWN_TEX_SIZE=0", {512, 256, 128}},
        {"TOPDOWN_TEX_SIZE=100", {100}},
        {"TOPDOWN_TEX_SIZE=64", {}},
        {"TOPDOWN_TEX_SIZE=99999999", {2048, 1024, 512, 256, 128}},
    };
    for (const auto& c : kCases) {
        std::snprintf(g_EngineConfig.Defines, sizeof g_EngineConfig.Defines, "%s", c.pszDefines);
        // A new capture for each define, so the sizes read back belong to this call alone.
        TraceCapture trace;
        Create_Topdown_Texture();
        std::vector<int> tried;
        bool bCouldNot = false;
        for (const std::string& line : TraceCapture::Lines()) {
            int n = 0;
            if (std::sscanf(line.c_str(), "Create_Topdown_Texture(%d)", &n) == 1) tried.push_back(n);
            bCouldNot |= line.find("could not make topdown texture") != std::string::npos;
        }
        EXPECT_EQ(c.sizes, tried) << c.pszDefines;
        // The closing message is expected even when no size was tried, as with 64.
        EXPECT_TRUE(bCouldNot) << c.pszDefines;
        EXPECT_EQ(g_pTopdownTexture, nullptr);
    }
}

// ---- geometry and vector functions -------------------------------------------------------

TEST(MapGeometryTest, RectanglesIncludeTheirEdgesAndTheExtentDefaultsTo3000)
{
    // The order is low x, high x, low z, high z, the same as that of the visible world rectangle.
    const float r[4] = {-10.0f, 10.0f, -5.0f, 5.0f};
    const struct {
        float x, z;
        bool bIn;
    } kCases[] = {{-10.0f, -5.0f, true}, {10.0f, 5.0f, true}, {0.0f, 5.0f, true}, {10.1f, 0.0f, false}, {0.0f, -5.1f, false}};
    for (const auto& c : kCases) {
        const float pt[2] = {c.x, c.z};
        EXPECT_EQ(c.bIn, IsPointInRect(r, pt)) << c.x << "," << c.z;
    }
    CLandscape* pSaved = g_pLandscape;
    // Without a landscape the extent falls back to a fixed value instead of reading through a null
    // pointer.
    g_pLandscape = nullptr;
    EXPECT_FLOAT_EQ(3000.0f, GetMapExtent());
    g_pLandscape = pSaved;
}

TEST(MapGeometryTest, TheTileUnderAPointIsClampedIntoTheGridAndTheList)
{
    CLandscape land;
    land.aBox[0] = Vec3(-800.0f, 0.0f, -800.0f);
    land.aBox[7] = Vec3(800.0f, 0.0f, 800.0f);
    CLandscape* pSaved = g_pLandscape;
    g_pLandscape = &land;
    std::vector<CLandscapeTile*> saved = g_LandscapeTiles;
    // These pointers own the tiles, while the global list holds plain pointers to them. The list
    // therefore has to be put back before the function ends and the tiles are freed.
    std::vector<std::unique_ptr<CLandscapeTile>> tiles;
    for (int i = 0; i < 64; ++i) tiles.push_back(std::make_unique<CLandscapeTile>());
    g_LandscapeTiles.clear();
    for (auto& t : tiles) g_LandscapeTiles.push_back(t.get());
    // The 1600 wide landscape has 8 x 8 cells of 200, and the index is row * 8 + column with rows
    // along z. The point (-600, -600) is in column 1, row 1: 9. A z far beyond the edge gives row
    // 7: 56. A NaN x counts as column 0, and z 0 is row 4: 32.
    const struct {
        float x, z;
        int nTile;
    } kCases[] = {
        {-5000.0f, -5000.0f, 0},   // left of and below the landscape: the first cell
        {5000.0f, 5000.0f, 63},    // beyond the far corner: the last
        {-799.0f, 5000.0f, 56},
        {-600.0f, -600.0f, 9},     // cells of 200
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 32},
    };
    for (const auto& c : kCases) {
        const Vec3 p(c.x, 0.0f, c.z);
        C3DObject* pTile = nullptr;
        EXPECT_TRUE(GetLandscapeTileAt(&p, &pTile));
        EXPECT_EQ(g_LandscapeTiles[size_t(c.nTile)], pTile) << c.x << "," << c.z;
    }
    // Fewer tiles than cells: a cell past the list's end gives its last tile.
    g_LandscapeTiles.resize(10);
    const Vec3 far(5000.0f, 0.0f, 5000.0f);
    C3DObject* pTile = nullptr;
    EXPECT_TRUE(GetLandscapeTileAt(&far, &pTile));
    EXPECT_EQ(g_LandscapeTiles.back(), pTile);
    g_LandscapeTiles.clear();
    EXPECT_FALSE(GetLandscapeTileAt(&far, &pTile));
    // The pointer still held a tile from the call before, so the failing call must have set it to
    // null itself.
    EXPECT_EQ(nullptr, pTile);
    g_LandscapeTiles = saved;
    g_pLandscape = pSaved;
}

TEST(MapGeometryTest, PlacementMatrices)
{
    PingInfo info;
    info.fScale = 3.0f;
    info.vPosition = Vec3(10.0f, 20.0f, 30.0f);
    C3DMatrix m;
    // The ping's own scale and the scale passed in multiply: 3 * 2 = 6 on the diagonal. With angle
    // 0 the off-diagonal terms vanish, and the position stands in the fourth row.
    Combine2(&m, &info, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(6.0f, m._11);
    EXPECT_FLOAT_EQ(6.0f, m._22);
    EXPECT_FLOAT_EQ(6.0f, m._33);
    EXPECT_FLOAT_EQ(0.0f, m._13);
    EXPECT_FLOAT_EQ(10.0f, m._41);
    EXPECT_FLOAT_EQ(30.0f, m._43);
    EXPECT_FLOAT_EQ(1.0f, m._44);

    Topdown_Placement placement;
    placement.fSize = 10.0f;
    placement.vPosition = Vec3(100.0f, 5.0f, 200.0f);
    placement.vRotation = Vec3(0.0f, -1.0f, 0.0f);
    // Takes a world point into the marker's own space. The point is (0, 0, 10) from the marker,
    // divided by the size 10 that is (0, 0, 1), and turning it by one radian about y gives (sin 1,
    // 0, cos 1) = (0.8415, 0, 0.5403).
    MakeInverseTransform(&m, &placement);
    const Vec3 world(100.0f, 5.0f, 210.0f);
    Vec3 local;
    VectorTransform(&local, &world, &m);
    EXPECT_NEAR(0.8415f, local.x, 1e-4f);
    EXPECT_NEAR(0.0f, local.y, 1e-6f);
    EXPECT_NEAR(0.5403f, local.z, 1e-4f);

    // Depth is divided by the far distance alone: _33 is 1/10000 and _43 is 0, so the near
    // distance of 1 does not enter.
    MakeOrthoProjection(&m, 1.0f, 10000.0f, 3000.0f, 1500.0f);
    EXPECT_FLOAT_EQ(2.0f / 3000.0f, m._11);
    EXPECT_FLOAT_EQ(2.0f / 1500.0f, m._22);
    EXPECT_FLOAT_EQ(1.0f / 10000.0f, m._33);
    EXPECT_FLOAT_EQ(0.0f, m._43);
    EXPECT_FLOAT_EQ(1.0f, m._44);
    // A landscape without width gives no infinite projection.
    MakeOrthoProjection(&m, 1.0f, 10000.0f, 0.0f, 0.0f);
    EXPECT_EQ(0.0f, m._11);
    EXPECT_EQ(0.0f, m._22);
}

TEST(MapVectorTest, CirclePointsStartOnTheAxisAndGoRoundTowardsX)
{
    std::vector<Point2> pts;
    // The start, end and step are fractions of a full turn, and the end is left out: steps of 1/9
    // give nine points, not ten. Point 3 is a third of a turn along, with x from the sine and y
    // from the cosine.
    Append_Circle_Points(&pts, 50.0f, 0.0f, 1.0f, 1.0f / 9.0f);
    ASSERT_EQ(9u, pts.size());
    EXPECT_NEAR(0.0f, pts[0].x, 1e-5f);
    EXPECT_FLOAT_EQ(50.0f, pts[0].y);
    EXPECT_NEAR(50.0f * std::sin(2.0f * 3.14159265f / 3.0f), pts[3].x, 1e-3f);
    EXPECT_NEAR(50.0f * std::cos(2.0f * 3.14159265f / 3.0f), pts[3].y, 1e-3f);
    // An empty range, a reversed one, a step of zero and a NaN step. The last two would never
    // bring the angle to its end, so they must be turned away before the loop.
    const struct {
        float a0, a1, d;
    } kNone[] = {{0.5f, 0.5f, 0.1f}, {1.0f, 0.0f, 0.1f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, std::nanf("")}};
    for (const auto& c : kNone) {
        std::vector<Point2> none;
        Append_Circle_Points(&none, 50.0f, c.a0, c.a1, c.d);
        EXPECT_TRUE(none.empty()) << c.a0 << " " << c.a1 << " " << c.d;
    }
}

TEST(MapVectorTest, QueueFunctions)
{
    FloatQueue q = {1.0f, 2.0f, 3.0f};
    // Shifting by more than the length fills the queue with the new value and keeps its size at
    // three. A shift by one drops the front and appends at the back.
    Shift_History(&q, 10, 7.0f);
    EXPECT_EQ((FloatQueue{7.0f, 7.0f, 7.0f}), q);
    q = {1.0f, 2.0f, 3.0f};
    Shift_History(&q, 1, 4.0f);
    EXPECT_EQ((FloatQueue{2.0f, 3.0f, 4.0f}), q);
    const FloatQueue empty;
    // With nothing to add up the result is the start value, the last argument. With values the sum
    // is added to it: 1 + 4 + 9 + 16 = 30.
    EXPECT_FLOAT_EQ(1.5f, Inner_Product(empty.cbegin(), empty.cend(), empty.cbegin(), 1.5f));
    EXPECT_FLOAT_EQ(1.0f + 2.0f * 2.0f + 3.0f * 3.0f + 4.0f * 4.0f, Inner_Product(q.cbegin(), q.cend(), q.cbegin(), 1.0f));
    Scale_Floats(q.begin(), q.end(), 0.5f);
    EXPECT_EQ((FloatQueue{1.0f, 1.5f, 2.0f}), q);
}
