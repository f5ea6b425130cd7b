// The map window: its size for the screen, the hidden minimap that gives the top-down map its
// rectangle, the five buttons, the options' map switch and what destroying the window leaves;
// and its picture.
#include "MapTestWorld.h"

#include "gui/DDControls.h"
#include "gui/InterfaceWindow.h"
#include "gui/InGameSeams.h"
#include "input/ViewMouse.h"
#include "input/ViewRects.h"
#include "interface/CommandPanel.h"
#include "interface/InGameOptions.h"
#include "interface/InterfaceSeams.h"
#include "interface/IconDisplay.h"
#include "interface/MapWindow.h"
#include "interface/ProductionPanel.h"
#include "interface/map/IconMap.h"
#include "interface/map/TopdownMap.h"

#include "Render.h"
#include "Viewport.h"

#include <algorithm>

namespace {

using namespace uitest;

class MapWindowTest : public MapScreen {
protected:
    void SetUp() override
    {
        MapScreen::SetUp();
        for (const auto& [n, psz] : {std::pair<int, const char*>{285, "Zoom in"}, {286, "Zoom out"}, {882, "Follow"},
                                    {1013, "Swap views"}, {1014, "Drag mode"}, {288, "Map"}})
            SetGameText(n, psz);
    }
    static CMapWindow* MapWindow()
    {
        return g_pMasterInterface ? dynamic_cast<CMapWindow*>(g_pMasterInterface->FindChild(kMapWindowId)) : nullptr;
    }
    static void Press(CMapWindow* p, int nId) { DDSendMessage(p, WM_COMMAND, WPARAM(nId), 0); }
};

TEST_F(MapWindowTest, TheMapSideFollowsTheScreen)
{
    struct Case {
        int w, h, nSide;
    };
    const Case cases[] = {{640, 480, 148}, {800, 600, 256}, {1024, 768, 256}, {700, 480, 148}, {720, 540, 208}, {320, 200, 148}};
    for (const Case& c : cases) EXPECT_EQ(MapSideForScreen(c.w, c.h), c.nSide) << c.w << "x" << c.h;
    ASSERT_NE(Screen(), nullptr);
    CMapWindow* pWindow = MapWindow();
    ASSERT_NE(pWindow, nullptr);
    const RECT r = pWindow->GetScreenRect();
    EXPECT_EQ(r.right - r.left, 168);
    EXPECT_EQ(r.bottom - r.top, 156);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.bottom, 480);
    // The minimap is the map window's hidden child, and the second view lies over it.
    ASSERT_NE(g_pIconMap, nullptr);
    EXPECT_EQ(g_pIconMap->GetParent(), pWindow);
    EXPECT_FALSE(g_pIconMap->m_dwStyle & WS_VISIBLE);
    const RECT mini = g_pIconMap->GetScreenRect();
    EXPECT_EQ(mini.left, 640 - 168 + 4);
    EXPECT_EQ(mini.right - mini.left, 148);
    RECT second;
    GetSecondViewRect(&second);
    EXPECT_EQ(second.left, mini.left);
    EXPECT_EQ(second.top, mini.top);
    EXPECT_EQ(second.right, mini.right);
    EXPECT_EQ(second.bottom, mini.bottom);
    ASSERT_NE(g_pTopdownMap, nullptr);
    EXPECT_TRUE(g_pTopdownMap->m_bHasView);
    // The start camera showed the map and docked it: the pings of lost units and blasts reach it.
    EXPECT_TRUE(g_bTopdownMapShown);
    EXPECT_TRUE(MapShowsPings());
    EXPECT_FALSE(g_pTopdownMap->m_bOwnViewRect);
    EXPECT_TRUE(pWindow->IsShown()) << "without a settings file the options show the map";
    EXPECT_TRUE(IsSecondViewShown());
    for (int nId : {IDC_MAP_ZOOM, IDC_MAP_ZOOM2, IDC_MAP_CAMERA, IDC_MAP_VIEW, IDC_MAP_DRAG}) {
        CDDWindow* pButton = pWindow->FindChild(nId);
        ASSERT_NE(pButton, nullptr) << nId;
        EXPECT_EQ(pButton->GetScreenRect().left, mini.right) << nId;
    }
}

TEST_F(MapWindowTest, TheButtonsZoomFollowSwapAndDrag)
{
    ASSERT_NE(Screen(), nullptr);
    CMapWindow* pWindow = MapWindow();
    _Topdown_Map* pMap = g_pTopdownMap;
    ASSERT_TRUE(pWindow && pMap);
    pMap->Set_Zoom(0.5f);
    for (int i = 0; i < 5; ++i) Press(pWindow, IDC_MAP_ZOOM2);
    EXPECT_FLOAT_EQ(pMap->m_fZoom, 1.0f);
    pMap->Set_Zoom(0.1f);
    Press(pWindow, IDC_MAP_ZOOM);
    EXPECT_FLOAT_EQ(pMap->m_fZoom, 0.1f);
    Press(pWindow, IDC_MAP_ZOOM2);
    EXPECT_FLOAT_EQ(pMap->m_fZoom, 0.12f);
    // Following the camera switches only while the map is active.
    ASSERT_TRUE(pMap->m_bActive);
    const bool bFollow = pMap->m_bFollowCamera;
    Press(pWindow, IDC_MAP_CAMERA);
    EXPECT_NE(pMap->m_bFollowCamera, bFollow);
    pMap->m_bActive = false;
    Press(pWindow, IDC_MAP_CAMERA);
    EXPECT_NE(pMap->m_bFollowCamera, bFollow) << "an inactive map keeps its following";
    pMap->m_bActive = true;
    // The views swap and swap back.
    const RECT main = viewport[0].m_rcScreen;
    Press(pWindow, IDC_MAP_VIEW);
    EXPECT_TRUE(g_bViewsSwapped);
    EXPECT_EQ(viewport[2].m_rcScreen.right, main.right);
    Press(pWindow, IDC_MAP_VIEW);
    EXPECT_FALSE(g_bViewsSwapped);
    EXPECT_EQ(viewport[0].m_rcScreen.right, main.right);
    const uint8_t bDrag = g_bMouseDragMode;
    Press(pWindow, IDC_MAP_DRAG);
    EXPECT_NE(g_bMouseDragMode, bDrag);
}

TEST_F(MapWindowTest, TheOptionsHideTheMapAndTheNextMatchStartsWithoutIt)
{
    ASSERT_NE(Screen(), nullptr);
    auto* pOptions = dynamic_cast<CInGameOptionsWindow*>(g_pMasterInterface->FindChild(kInGameOptionsId));
    ASSERT_NE(pOptions, nullptr);
    pOptions->Show();
    DDSendMessage(pOptions->GetPage(), WM_COMMAND, IDC_OPT_ICONMAP, 0);
    EXPECT_FALSE(MapWindow()->IsShown());
    EXPECT_FALSE(IsSecondViewShown());
    EXPECT_EQ(dynamic_cast<CDDToggle*>(pOptions->GetPage()->FindChild(IDC_OPT_ICONMAP))->GetCheck(), 0);
    EXPECT_EQ(int(ReadIniInt("InGameOptions", "IconMap", 1)), 0);
    DestroyMasterInterface();
    EXPECT_EQ(g_pTopdownMap, nullptr);
    ASSERT_NE(Screen(), nullptr);
    ASSERT_NE(MapWindow(), nullptr);
    EXPECT_FALSE(MapWindow()->IsShown());
    EXPECT_FALSE(IsSecondViewShown());
    ASSERT_NE(g_pTopdownMap, nullptr);
    EXPECT_FALSE(g_pTopdownMap->m_bHasView);
}

TEST_F(MapWindowTest, DestroyingTheWindowLeavesNoMapBehind)
{
    ASSERT_NE(Screen(), nullptr);
    CMapWindow* pWindow = MapWindow();
    ASSERT_NE(pWindow, nullptr);
    g_pMasterInterface->RemoveChild(pWindow);
    delete pWindow;
    EXPECT_EQ(g_pTopdownMap, nullptr);
    EXPECT_EQ(g_pIconMap, nullptr);
    EXPECT_EQ(g_pMinimapWindow, nullptr);
    EXPECT_FALSE(IsSecondViewShown());
    // The reset of the game globals finds nothing left to delete.
    ResetAllGlobals();
    EXPECT_EQ(g_pTopdownMap, nullptr);
}

TEST_F(MapWindowTest, Picture)
{
    ASSERT_NE(Screen(), nullptr);
    CMapWindow* pWindow = MapWindow();
    ASSERT_NE(pWindow, nullptr);
    Frame();
    Frame();
    guitest::ExpectPicture(g_lpBackBuffer, pWindow->GetScreenRect(), "map_window");
}

} // namespace

// The docked map lies over the right end of the command panel's row and below the right-hand
// tool windows: both keep clear of the map window the player sees, though the minimap inside
// it stays hidden, so a click on the map at y 400 reaches the map and not the panel.
TEST_F(MapWindowTest, ThePanelsKeepClearOfTheShownMap)
{
    ASSERT_NE(Screen(), nullptr);
    CMapWindow* pMap = MapWindow();
    ASSERT_NE(pMap, nullptr);
    ASSERT_TRUE(pMap->IsShown());
    ASSERT_NE(g_pCommandPanel, nullptr);
    g_pCommandPanel->Show();
    auto* pOptions = dynamic_cast<CInGameOptionsWindow*>(g_pMasterInterface->FindChild(kInGameOptionsId));
    ASSERT_NE(pOptions, nullptr);
    pOptions->Show();
    UpdateInterfaceWindows(g_pMasterInterface);
    const RECT map = pMap->GetScreenRect();
    EXPECT_EQ(map.left, 472);
    EXPECT_EQ(map.top, 324);
    const RECT panel = g_pCommandPanel->GetScreenRect();
    EXPECT_EQ(panel.right, map.left);
    EXPECT_LE(panel.top, 400);
    EXPECT_GT(panel.bottom, 400);
    EXPECT_FALSE(g_pCommandPanel->PtInWindow(map.left + 40, 400));
    EXPECT_TRUE(pMap->PtInWindow(map.left + 40, 400));
    EXPECT_EQ(pOptions->GetScreenRect().bottom, map.top);

    // Hidden, the map gives its room back to both.
    DDSendMessage(pOptions->GetPage(), WM_COMMAND, IDC_OPT_ICONMAP, 0);
    ASSERT_FALSE(pMap->IsShown());
    UpdateInterfaceWindows(g_pMasterInterface);
    EXPECT_EQ(g_pCommandPanel->GetScreenRect().right, 640);
    EXPECT_GT(pOptions->GetScreenRect().bottom, map.top);
}

// The production panel along the bottom and the unit icons' strip over the 3D view end where
// the shown map window begins; hidden (the options' box or W) it takes no clicks, and both
// reach the screen's right edge again.
TEST_F(MapWindowTest, TheProductionPanelAndTheIconStripReachTheEdgeWithoutTheMap)
{
    ASSERT_NE(Screen(), nullptr);
    CMapWindow* pMap = MapWindow();
    ASSERT_NE(pMap, nullptr);
    ASSERT_TRUE(pMap->IsShown());
    auto* pPanel = dynamic_cast<CUnitPanel*>(g_pMasterInterface->FindChild(kBuildingPanelId));
    ASSERT_NE(pPanel, nullptr);
    pPanel->Show();
    UpdateInterfaceWindows(g_pMasterInterface);
    const RECT map = pMap->GetScreenRect();
    ASSERT_EQ(map.left, 472);
    EXPECT_EQ(pPanel->GetScreenRect().right, map.left);

    // Thirty 25-pixel icons 5 apart: the first row stops short of the map.
    const int32_t nSize = g_IconDisplay.m_nIconSize, nSpacing = g_IconDisplay.m_nIconSpacing;
    g_IconDisplay.m_nIconSize = 25;
    g_IconDisplay.m_nIconSpacing = 5;
    g_IconDisplay.m_Icons.clear();
    for (uint16_t oi = 0; oi < 30; ++oi) g_IconDisplay.m_Icons.emplace_back(oi, ICON_VALID, 1.0f);
    const auto firstRowRight = [] {
        float fRight = 0.0f;
        for (const CUnitIcon& icon : g_IconDisplay.m_Icons)
            if (icon.m_bPlaced && icon.m_rcScreen.top == g_IconDisplay.m_Icons[0].m_rcScreen.top)
                fRight = std::max(fRight, icon.m_rcScreen.right);
        return fRight;
    };
    g_IconDisplay.ArrangeIcons();
    EXPECT_LE(firstRowRight(), float(map.left));
    // Each place takes an icon and its gap (30): the room left is less than two of them.
    EXPECT_GT(firstRowRight(), float(map.left - 2 * 30)) << "the row fills the room up to the map";

    // W hides the map window with the second view.
    _Topdown_Map* pTopdown = g_pTopdownMap;
    ASSERT_NE(pTopdown, nullptr);
    DDSendMessage(g_pMasterInterface, WM_COMMAND, WPARAM(kMapWindowButtonId), 0);
    ASSERT_FALSE(pMap->IsShown());
    EXPECT_FALSE(IsSecondViewShown());
    UpdateInterfaceWindows(g_pMasterInterface);
    EXPECT_EQ(pPanel->GetScreenRect().right, 640);
    g_IconDisplay.ArrangeIcons();
    EXPECT_GT(firstRowRight(), float(map.left)) << "the strip runs on where the map stood";
    // A press where the zoom button stood leaves the map's zoom alone.
    pTopdown->Set_Zoom(0.5f);
    const LPARAM at = LPARAM((339 << 16) | 632);
    g_pMasterInterface->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    g_pMasterInterface->HandleMessage(WM_LBUTTONUP, 0, at);
    EXPECT_FLOAT_EQ(pTopdown->m_fZoom, 0.5f);

    g_IconDisplay.m_Icons.clear();
    g_IconDisplay.m_nIconSize = nSize;
    g_IconDisplay.m_nIconSpacing = nSpacing;
}
