/*
 * Builds the map panel from a hidden minimap, the docked top-down view, five buttons and a filler
 * strip, all sized from one side length. The constructor publishes the window and the maps through
 * globals, which the destructor clears again. Button commands arrive in WndProc and act on the
 * global top-down map, the view swap or the drag mode, while mouse messages over the second view
 * are returned unhandled.
 */
#include "interface/MapWindow.h"

#include "gui/DDControls.h"
#include "gui/InGameSeams.h"
#include "input/ViewMouse.h"
#include "input/ViewRects.h"
#include "interface/map/IconMap.h"
#include "interface/map/TopdownMap.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <algorithm>

namespace {

constexpr uint32_t kButtonStyle = 0x10000080;
constexpr uint32_t kFillerStyle = 0x1000000E;

struct MapButton {
    int nId;
    const char* pszBitmap;
    int nTip;
};
constexpr MapButton kButtons[5] = {
    {IDC_MAP_ZOOM, "mapzoom.bmp", 285},  {IDC_MAP_ZOOM2, "mapzoom2.bmp", 286}, {IDC_MAP_CAMERA, "map2cam.bmp", 882},
    {IDC_MAP_VIEW, "toggview.bmp", 1013}, {IDC_MAP_DRAG, "toggdrag.bmp", 1014},
};

} // namespace

// The smallest of the cap and the two screen terms wins, with 148 as the floor: 700 x 500 gives
// min(256, 208, 168) = 168, and 1024 x 768 stops at 256.
int MapSideForScreen(int nWidth, int nHeight) { return std::max(148, std::min({256, nWidth - 492, nHeight - 332})); }

CMapWindow::CMapWindow(const char* pszLandscape)
{
    const int s = MapSideForScreen(g_nScreenWidth, g_nScreenHeight);
    Init(s + 20, s + 8, kMapWindowId, kMapWindowButtonId);
    Refresh();
    g_pIconMap = nullptr;
    auto* pMinimap = new CIconMap(4, 4, 4 + s, 4 + s, pszLandscape);
    g_pIconMap = pMinimap;
    g_pMinimapWindow = this;
    AddChild(pMinimap);
    // A top-down map that already exists is reused and only gets the new rectangle and landscape.
    if (!g_pTopdownMap) g_pTopdownMap = new _Topdown_Map();
    _Topdown_Map* pMap = g_pTopdownMap;
    pMap->Activate(true);
    pMap->m_bHasView = true;
    const float rect[4] = {4.0f, float(4 + s), 4.0f, float(4 + s)};
    pMap->Set_View_Rect(rect);
    pMap->Load_Landscape(pszLandscape ? pszLandscape : "");
    // The last of the three docks the second view on the minimap's screen rectangle.
    pMap->Show(false);
    pMap->Show(true);
    pMap->Show(false);
    pMinimap->m_dwStyle &= ~WS_VISIBLE;
    m_dwFrameStyle = 0xF1000003u;
    SetColorKey(0);
    for (int i = 0; i < 5; ++i) {
        const MapButton& b = kButtons[i];
        auto* pButton = new CDDButton(4 + s, 4 + 22 * i, 20 + s, 26 + 22 * i, b.pszBitmap, b.nId, kButtonStyle);
        pButton->SetToolTipText(GetGameText(b.nTip));
        pButton->EnableToolTip();
        pButton->SetColorKey(0);
        AddChild(pButton);
    }
    // Five buttons of 22 pixels end at 4 + 110 = 114; the filler takes the rest of the column down
    // to the map's lower edge, 38 pixels when the side is 148.
    AddChild(new CDDStatic(4 + s, 114, 16 + s, s + 4, "mapfill.bmp", kFillerStyle));
}

CMapWindow::~CMapWindow()
{
    if (g_pTopdownMap) {
        // The second view is switched off before the map it shows is deleted.
        ShowSecondView(false);
        DeleteTopdownMap();
    }
    g_pIconMap = nullptr;
    g_pMinimapWindow = nullptr;
}

LRESULT CMapWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        _Topdown_Map* pMap = g_pTopdownMap;
        switch (int(wParam & 0xFFFF)) {
        case IDC_MAP_ZOOM:
            // Steps are relative to the current zoom: 1.0 asks for 0.8, and the opposite button
            // then asks for 0.96.
            if (pMap) pMap->Set_Zoom(pMap->m_fZoom * 0.8f);
            return 1;
        case IDC_MAP_ZOOM2:
            if (pMap) pMap->Set_Zoom(pMap->m_fZoom * 1.2f);
            return 1;
        case IDC_MAP_CAMERA:
            if (pMap && pMap->m_bActive) pMap->m_bFollowCamera = !pMap->m_bFollowCamera;
            return 1;
        case IDC_MAP_VIEW: SwapMainAndMapViews(); return 1;
        case IDC_MAP_DRAG: ToggleDragMode(); return 1;
        default: break;
        }
    }
    // Over the map the pointer belongs to the second view: the match views' handlers pick,
    // box and focus there (the panel would swallow it).
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        const int x = int(uint32_t(lParam) & 0xFFFF), y = int((uint32_t(lParam) >> 16) & 0xFFFF);
        if (IsPointInSecondView(x, y)) return 0;
    }
    return InterfaceWindow::WndProc(msg, wParam, lParam);
}

void CMapWindow::Refresh()
{
    const int w = m_rcWindow.right - m_rcWindow.left, h = m_rcWindow.bottom - m_rcWindow.top;
    MoveTo(g_nScreenWidth - w, g_nScreenHeight - h, false);
}

void CMapWindow::Hide()
{
    InterfaceWindow::Hide();
    // A bar that starts left of the panel's right edge is repainted, since the panel may have
    // covered part of it.
    if (g_pButtonBar && g_pButtonBar->GetScreenRect().left < GetScreenRect().right) g_pButtonBar->Invalidate(nullptr, true);
}
