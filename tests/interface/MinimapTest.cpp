// The minimap: its scroll limits, the patterns turned with a unit's heading, which units the
// local player sees on it and finds under the pointer, the mines he has found, the known
// tunnels, the clicks, boxes and drags of the mouse, a missing or hostile thumbnail, and its
// picture.
#include "MapTestWorld.h"

#include "economy/Deposits.h"
#include "input/ClickTargets.h"
#include "interface/ObjectIdList.h"
#include "interface/map/IconMap.h"
#include "match/MapSquares.h"
#include "match/Teams.h"
#include "units/LandMine.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"

#include "Camera.h"
#include "Viewport.h"
#include "win/gdi.h"

#include <cmath>
#include <memory>

namespace {

using namespace uitest;

// Headings in the game are radians, while the cases below are written in degrees; 80 degrees times
// this is about 1.396.
constexpr float kDeg = 3.14159265f / 180.0f;

// Packs a point as mouse messages carry it, x in the low word and y in the high word: At(20, 20)
// is 0x00140014. Both must lie between 0 and 65535, since a negative x would overwrite y.
LPARAM At(int x, int y) { return LPARAM(uint32_t(x) | (uint32_t(y) << 16)); }

// A 3000-unit landscape (the world's squares), the map at the screen's top-left corner, 148
// pixels a side, on a thumbnail of two colours: zoom 1 shows 148 of its 256 pixels.
class MinimapTest : public MapScreen {
protected:
    void SetUp() override
    {
        MapScreen::SetUp();
        // The viewport table is global and outlives the test, so its camera is kept here and put
        // back in TearDown.
        m_pSavedCamera = viewport[0].m_pCamera;
        viewport[0].m_pCamera = &m_Camera;
        m_Camera.LookAt(Vec3(1500.0f, 400.0f, 2500.0f), Vec3(1500.0f, 0.0f, 2900.0f));
        g_aPlayers[0].SetColour(255, 0, 0);
        g_aPlayers[1].SetColour(0, 0, 255);
        ASSERT_TRUE(m_Thumb.Create(256, 256));
        // Neither thumbnail colour passes IsRed or IsBlue: the most red is 96 and the most blue
        // 32, both under 0xC0 (192). A red or blue pixel in a test therefore comes from something
        // plotted.
        m_Thumb.FillArea(0, 0, 256, 256, RGB(0, 96, 0));
        m_Thumb.FillArea(128, 0, 256, 128, RGB(96, 64, 32));
        m_pMap = std::make_unique<CIconMap>(0, 0, 148, 148, &m_Thumb);
    }
    void TearDown() override
    {
        // The map was built on a pointer to m_Thumb, so it goes before the surface is released.
        m_pMap.reset();
        m_Thumb.Release();
        for (CPlayer& player : g_aPlayers) player.ReleaseColourMaterial();
        // m_Camera dies with the fixture; left in place, the viewport would point at a dead
        // object.
        viewport[0].m_pCamera = m_pSavedCamera;
        MapScreen::TearDown();
    }

    // The map at the world's north-west corner: window pixel = world / 11.71875, z from 3000.
    void AtNorthWest()
    {
        // With following on, drawing centres the map on the camera and the scroll of 0, 0 would be
        // lost.
        m_pMap->m_bFollowCamera = 0;
        m_pMap->Scroll(0, 0);
    }
    // The inverse of that scale, valid only at zoom 1 and scroll 0. The 5 units put the point
    // inside its pixel and off the border, where rounding could tip it over: World(20, 20) is
    // (239.375, 0, 2760.625), and 239.375 / 11.71875 is 20.4, pixel 20.
    static Vec3 World(int x, int y) { return Vec3(float(x) * 11.71875f + 5.0f, 0.0f, 3000.0f - float(y) * 11.71875f - 5.0f); }
    COLORREF PixelAt(int x, int y)
    {
        HDC hdc = m_pMap->GetPicture()->GetDC();
        // Without a device context the result is CLR_INVALID, whose colour bytes are all 0xFF, so
        // it counts as neither red nor blue and a test expecting a plotted unit fails.
        const COLORREF c = hdc ? GetPixel(hdc, x, y) : CLR_INVALID;
        if (hdc) m_pMap->GetPicture()->ReleaseDC(hdc);
        return c;
    }
    // The bounds allow for a surface that rounds its colours: 255 cut to 248 in a five-bit channel
    // still passes.
    static bool IsRed(COLORREF c) { return GetRValue(c) > 0xC0 && GetGValue(c) < 0x40 && GetBValue(c) < 0x40; }
    static bool IsBlue(COLORREF c) { return GetBValue(c) > 0xC0 && GetRValue(c) < 0x40 && GetGValue(c) < 0x40; }
    void Render()
    {
        m_pMap->m_nMode = 1;
        m_pMap->Render();
    }

    CCamera m_Camera;
    CCamera* m_pSavedCamera = nullptr;
    CSurface m_Thumb;
    std::unique_ptr<CIconMap> m_pMap;
};

TEST_F(MinimapTest, ScrollRequestsStayOnTheMap)
{
    ASSERT_EQ(m_pMap->m_bActive, 1);
    ASSERT_EQ(m_pMap->m_nWidth, 148);
    struct Case {
        int nZoom, x, y, nWantX, nWantY;
    };
    // The largest scroll is the zoomed thumbnail less the window: 256 - 148 = 108 at zoom 1, 512 -
    // 148 = 364 at zoom 2. So 500 stops at 108, -40 at 0, and 363, one short of the limit, stays.
    const Case cases[] = {
        {1, -40, -1, 0, 0},         {1, 50, 60, 50, 60},        {1, 500, 500, 108, 108},
        {1, 108, 107, 108, 107},    {2, 900, 10, 512 - 148, 10}, {2, 363, 0, 363, 0},
    };
    for (const Case& c : cases) {
        m_pMap->m_bFollowCamera = 0;
        // The zoom comes before the scroll because the limit depends on it.
        m_pMap->SetZoom(c.nZoom);
        m_pMap->Scroll(c.x, c.y);
        EXPECT_EQ(m_pMap->m_nScrollX, c.nWantX) << c.nZoom << " " << c.x;
        EXPECT_EQ(m_pMap->m_nScrollY, c.nWantY) << c.nZoom << " " << c.y;
        // The source rectangle is in thumbnail pixels, the scroll in zoomed ones: at zoom 2 a
        // scroll of 363 starts at 181 by whole division and shows 74 pixels.
        EXPECT_EQ(m_pMap->m_rcSource.left, c.nWantX / c.nZoom);
        EXPECT_EQ(m_pMap->m_rcSource.right - m_pMap->m_rcSource.left, 148 / c.nZoom);
    }
}

TEST_F(MinimapTest, PatternsTurnByQuartersAndFramesWithTheHeading)
{
    struct Case {
        float fDegrees;
        int nFrames, c, t, nFrame;
    };
    // Each frame is centred on its heading. With two frames a frame spans 45 degrees: frame 0 runs
    // from -22.5 to 22.5, frame 1 from there to 67.5, where the next quarter starts again at frame
    // 0. With one frame the quarters change at 45. Full turns drop out, so 440 gives the same as
    // 80.
    const Case cases[] = {
        {0.0f, 2, 0, 1, 0},     {30.0f, 2, 0, 1, 1},    {67.4f, 2, 0, 1, 1},    {67.6f, 2, -1, 0, 0},
        {80.0f, 2, -1, 0, 0},   {-80.0f, 2, 1, 0, 0},   {179.0f, 2, 0, -1, 0},  {-170.0f, 2, 0, -1, 0},
        {44.9f, 1, 0, 1, 0},    {45.1f, 1, -1, 0, 0},   {440.0f, 2, -1, 0, 0},  {-140.0f, 1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        const PatternTurn turn = TurnPattern(c.fDegrees * kDeg, c.nFrames);
        EXPECT_EQ(turn.c, c.c) << c.fDegrees;
        EXPECT_EQ(turn.t, c.t) << c.fDegrees;
        EXPECT_EQ(turn.nFrame, c.nFrame) << c.fDegrees;
    }
    // A quarter turn to the left: the pattern's top row becomes its left column.
    const PatternTurn quarter = TurnPattern(80.0f * kDeg, 2);
    const POINT top = TurnedCell(quarter, 3, 0);
    EXPECT_EQ(top.x, -3);
    EXPECT_EQ(top.y, 0);
    for (float f : {NAN, INFINITY, -INFINITY}) EXPECT_EQ(TurnPattern(f, 2).t, 1) << "a heading that is no number is 0";
    // The first record whose mask the type holds; record 6 is never reached past record 0.
    EXPECT_EQ(FindUnitPattern(0xA01), &g_UnitPatterns[7]);
    // Addresses are compared, so the order of the table matters: moving a record changes which one
    // a type with several matching masks gets.
    EXPECT_EQ(FindUnitPattern(0x200101), &g_UnitPatterns[1]);
    EXPECT_EQ(FindUnitPattern(0x80C201), &g_UnitPatterns[0]);
    EXPECT_EQ(FindUnitPattern(0x1), &g_UnitPatterns[13]);
    EXPECT_EQ(FindResourcePattern(5)->crColour, RGB(150, 0, 0));
    // A kind without a record gives null, so a caller has to test the result before using it.
    EXPECT_EQ(FindResourcePattern(3), nullptr);
}

TEST_F(MinimapTest, WhatTheLocalPlayerSeesAndFinds)
{
    AtNorthWest();
    JoinTeamOf(2, 0);
    CGameObject* pOwn = Birth(0, kTank, World(20, 20).x, World(20, 20).z);
    CGameObject* pAlly = Birth(2, kTank, World(40, 20).x, World(40, 20).z);
    CGameObject* pHidden = Birth(1, kTank, World(60, 20).x, World(60, 20).z);
    CGameObject* pSeen = Birth(1, kTank, World(80, 20).x, World(80, 20).z);
    ASSERT_TRUE(pOwn && pAlly && pHidden && pSeen);
    pSeen->m_dwSeenBy = 1u << 16;
    // SetUp colours only players 0 and 1; the ally needs a colour that IsRed recognises.
    g_aPlayers[2].SetColour(255, 0, 0);
    Render();
    struct Case {
        int x;
        bool bPlotted;
        CGameObject* pFound;
    };
    // Being plotted and being found differ for the ally: his tank is drawn, but ObjectAt does not
    // return it. The unseen enemy is neither drawn nor found, the seen one is both.
    const Case cases[] = {{20, true, pOwn}, {40, true, nullptr}, {60, false, nullptr}, {80, true, pSeen}};
    for (const Case& c : cases) {
        const COLORREF px = PixelAt(c.x, 20);
        EXPECT_EQ(IsRed(px) || IsBlue(px), c.bPlotted) << c.x;
        // The point lies 2 right and 1 down of the tank, about 2.2 pixels off and within the reach
        // of 6; the tanks stand 20 apart, so no other can answer.
        EXPECT_EQ(m_pMap->ObjectAt(c.x + 2, 21, 6), c.pFound) << c.x;
    }
    // Two objects as near to the point: the one met later in the squares wins.
    CGameObject* pTwin = Birth(0, kTank, World(20, 20).x, World(20, 20).z);
    EXPECT_EQ(m_pMap->ObjectAt(20, 20, 6), pTwin);
    EXPECT_EQ(m_pMap->ObjectAt(30, 30, 6), nullptr) << "beyond six pixels";
}

// A mine is one pixel, left of the middle of its 6 x 6 pattern.
TEST_F(MinimapTest, AnEnemyMineSeenIsPlottedOnlyOnceTheLocalPlayerHasFoundIt)
{
    AtNorthWest();
    // Birth makes its object from the player's spec, so the repair slot is given the mine's type
    // for both players; the casts below confirm that mines came out.
    g_aUnitSpecs[1][kRepair].nTypeCode = int32_t(CLandMine::TYPE);
    g_aUnitSpecs[0][kRepair].nTypeCode = int32_t(CLandMine::TYPE);
    CLandMine* pEnemy = dynamic_cast<CLandMine*>(Birth(1, kRepair, World(20, 40).x, World(20, 40).z));
    CLandMine* pOwn = dynamic_cast<CLandMine*>(Birth(0, kRepair, World(60, 40).x, World(60, 40).z));
    ASSERT_TRUE(pEnemy && pOwn);
    const struct {
        const char* pszCase;
        bool bFound;
        uint32_t dwSeenBy;
        bool bPlotted;
    } cases[] = {
        {"seen, not found", false, 1u << 16, false},
        {"seen and found", true, 1u << 16, true},
        {"found, not seen now", true, 0, false},
    };
    // All cases use the same mine and picture. The last expects no blue after the second has drawn
    // it, so each drawing must also clear what the one before left.
    for (const auto& c : cases) {
        pEnemy->SetDetected(0, c.bFound);
        pEnemy->m_dwSeenBy = c.dwSeenBy;
        Render();
        EXPECT_EQ(IsBlue(PixelAt(19, 40)), c.bPlotted) << c.pszCase;
        EXPECT_TRUE(IsRed(PixelAt(59, 40))) << c.pszCase << ": the player's own mine";
    }
}

TEST_F(MinimapTest, ClicksSelectAndOrderBoxesSelectRightDragsScroll)
{
    AtNorthWest();
    CGameObject* pTank = Birth(0, kTank, World(20, 20).x, World(20, 20).z);
    CGameObject* pOther = Birth(0, kTank, World(30, 24).x, World(30, 24).z);
    ASSERT_TRUE(pTank && pOther);
    // A click on the tank selects it alone.
    m_pMap->WndProc(WM_LBUTTONDOWN, 0, At(20, 20));
    m_pMap->WndProc(WM_LBUTTONUP, 0, At(20, 20));
    ASSERT_EQ(g_OwnSelection.GetCount(), 1);
    EXPECT_EQ(g_OwnSelection[0], pTank->m_oi);
    // Releasing the button has to give up the mouse capture, or later mouse messages would still
    // go to the map.
    EXPECT_EQ(g_pCaptureWnd, nullptr);
    // A click on open ground orders the selection there.
    ResetLocalDelivery();
    // The tank is still selected from the first click, and (100, 90) is far from both tanks, so
    // the click finds ground. Press and release together must send exactly one command.
    m_pMap->WndProc(WM_LBUTTONDOWN, 0, At(100, 90));
    m_pMap->WndProc(WM_LBUTTONUP, 0, At(100, 90));
    const auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    // A box over both selects both.
    m_pMap->WndProc(WM_LBUTTONDOWN, 0, At(10, 10));
    // The box from (10, 10) to (40, 35) takes in the tanks at (20, 20) and (30, 24).
    m_pMap->WndProc(WM_MOUSEMOVE, 0, At(25, 20));
    m_pMap->WndProc(WM_MOUSEMOVE, 0, At(40, 35));
    m_pMap->WndProc(WM_LBUTTONUP, 0, At(40, 35));
    EXPECT_EQ(g_OwnSelection.GetCount(), 2);
    // A right drag scrolls the map and stops its following of the camera for good.
    m_pMap->m_bFollowCamera = 1;
    m_pMap->Scroll(50, 50);
    m_pMap->WndProc(WM_RBUTTONDOWN, 0, At(60, 60));
    m_pMap->WndProc(WM_MOUSEMOVE, 0, At(50, 55));
    m_pMap->WndProc(WM_MOUSEMOVE, 0, At(40, 50));
    m_pMap->WndProc(WM_RBUTTONUP, 0, At(40, 50));
    EXPECT_EQ(m_pMap->m_bFollowCamera, 0);
    // The ground moves with the pointer, so the scroll goes the other way: 20 pixels left and 10
    // up turn 50, 50 into 70, 60, still under the limit of 108.
    EXPECT_EQ(m_pMap->m_nScrollX, 70);
    EXPECT_EQ(m_pMap->m_nScrollY, 60);
    // Neither centring nor drawing may switch the following back on.
    m_pMap->CenterOnCamera();
    m_pMap->Render();
    EXPECT_EQ(m_pMap->m_bFollowCamera, 0);
}

TEST_F(MinimapTest, ACameraAtNorthWestCentresTheMapOnIt)
{
    m_Camera.LookAt(Vec3(300.0f, 400.0f, 2700.0f), Vec3(300.0f, 0.0f, 2800.0f));
    m_pMap->m_bFollowCamera = 1;
    Render();
    // (300, 2700) is map pixel (25, 25): the scroll would be negative and stops at 0.
    EXPECT_EQ(m_pMap->m_nScrollX, 0);
    EXPECT_EQ(m_pMap->m_nScrollY, 0);
    m_Camera.LookAt(Vec3(1500.0f, 400.0f, 1500.0f), Vec3(1500.0f, 0.0f, 1600.0f));
    // Centring works at once, without a drawing. It takes the camera's own position and not the
    // point it looks at, whose z of 1600 would give map row 119 instead of 127; 74 is half the
    // window's 148 pixels.
    m_pMap->CenterOnCamera();
    // 1500 x (256 / 3000) is 127.99999 in single precision, truncated to map pixel 127.
    EXPECT_EQ(m_pMap->m_nScrollX, 127 - 74);
    EXPECT_EQ(m_pMap->m_nScrollY, 127 - 74);
}

TEST_F(MinimapTest, KnownTunnelSectionsAreLinesInTheirLevelsPen)
{
    AtNorthWest();
    CTunnelEntrance* pEntrance = AsTunnelEntrance(Birth(1, kTunnel, World(20, 60).x, World(20, 60).z));
    ASSERT_NE(pEntrance, nullptr);
    pEntrance->MakeTunnel();
    CTunnel* pTunnel = pEntrance->GetTunnel();
    ASSERT_NE(pTunnel, nullptr);
    struct Case {
        int y, nLevel;
        bool bKnown;
        COLORREF cr;
    };
    // A level beyond the pens' range draws in the last pen.
    const Case cases[] = {{60, 3, true, RGB(0, 90, 0)}, {80, 12, true, RGB(250, 0, 0)}, {100, 8, false, 0}};
    for (const Case& c : cases) {
        CTunnelSection* pSection = pTunnel->AppendSection(World(120, c.y));
        ASSERT_NE(pSection, nullptr);
        // The ends are set by hand so that the section is a level line from pixel 40 to 120, and
        // the pixel read at 80 lies in its middle.
        pSection->m_vEndA = World(40, c.y);
        pSection->m_vEndB = World(120, c.y);
        pSection->m_nDisplayLevel = c.nLevel;
        // The tunnel is player 1's, so the local player knows a section only when it is marked for
        // him.
        if (c.bKnown) pSection->SetKnownTo(0);
    }
    Render();
    for (const Case& c : cases) {
        const COLORREF px = PixelAt(80, c.y);
        if (c.bKnown) {
            EXPECT_NEAR(GetRValue(px), GetRValue(c.cr), 8) << c.y;
            EXPECT_NEAR(GetGValue(px), GetGValue(c.cr), 8) << c.y;
        } else {
            // Six rows lower is bare thumbnail of the same colour, so equal pixels mean that no
            // line was drawn.
            EXPECT_EQ(px, PixelAt(80, c.y + 6)) << "a section the player does not know is not drawn";
        }
    }
}

TEST_F(MinimapTest, AMissingOrHostileLandscapeGivesABlankThumbnail)
{
    for (const char* pszName : {"nosuchland", "../../etc/passwd", "a\\b"}) {
        // A name that yields no thumbnail must still leave an active map with a full 256 x 256
        // surface, so that drawing and scrolling have something to work on.
        CIconMap map(0, 0, 148, 148, pszName);
        EXPECT_EQ(map.m_bActive, 1) << pszName;
        DDSURFACEDESC2 desc = {};
        // DirectDraw requires the structure's size to be filled in before GetSurfaceDesc.
        desc.dwSize = sizeof desc;
        ASSERT_NE(map.GetThumbnail()->m_lpSurface, nullptr) << pszName;
        map.GetThumbnail()->m_lpSurface->GetSurfaceDesc(&desc);
        EXPECT_EQ(desc.dwWidth, 256u);
        EXPECT_EQ(desc.dwHeight, 256u);
    }
}

TEST_F(MinimapTest, Picture)
{
    AtNorthWest();
    // Following is off, so moving the camera leaves the scroll at 0. Its position falls on map
    // pixel (76, 93), inside the 148-pixel window.
    m_Camera.LookAt(Vec3(900.0f, 400.0f, 1900.0f), Vec3(1300.0f, 0.0f, 2300.0f));
    CGameObject* pTank = Birth(0, kTank, World(30, 30).x, World(30, 30).z);
    CGameObject* pTruck = Birth(0, kTruck, World(50, 40).x, World(50, 40).z);
    CGameObject* pEnemy = Birth(1, kTank, World(110, 40).x, World(110, 40).z);
    ASSERT_TRUE(pTank && pTruck && pEnemy);
    // At 80 degrees the truck's pattern is turned a quarter to the left, so the picture covers
    // turned patterns too.
    pTruck->eRot.y = 80.0f * kDeg;
    pEnemy->m_dwSeenBy = 1u << 0;
    pEnemy->eRot.y = 135.0f * kDeg;
    CResourceDeposit::UpdateSectorSize();
    auto* pDeposit = new CResourceDeposit(World(20, 120).x, World(20, 120).z, 0);
    g_DepositGrid.Append(pDeposit, false);
    // The deposit's place is marked explored for player 0, the local player, before the map is
    // drawn.
    CResourceDeposit::MarkExplored(0, pDeposit->m_vPos);
    Render();
    guitest::ExpectPicture(m_pMap->GetPicture()->m_lpSurface, RECT{0, 0, 148, 148}, "minimap");
}

} // namespace
