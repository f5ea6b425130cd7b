// The map window: the small panel in the bottom-right corner of the match screen that holds
// the map. It makes the minimap for the landscape and keeps it hidden (its screen rectangle is
// where the second 3D view shows the top-down map) and makes the one top-down map and docks it
// there. A column of five buttons beside the map zooms the top-down map, switches its following
// of the camera, swaps the main view with the map view and switches the mouse's drag mode.
#pragma once

#include "gui/InterfaceWindow.h"

enum : int {
    IDC_MAP_ZOOM = 8302,
    IDC_MAP_CAMERA = 8303,
    IDC_MAP_ZOOM2 = 8305,
    IDC_MAP_VIEW = 8306,
    IDC_MAP_DRAG = 8307,
};
constexpr int kMapWindowId = 8300;
constexpr int kMapWindowButtonId = 8301;

// The map's side for a screen: 148 at 640 x 480, growing with the screen up to 256.
int MapSideForScreen(int nWidth, int nHeight);

class CMapWindow : public InterfaceWindow {
public:
    explicit CMapWindow(const char* pszLandscape);
    ~CMapWindow() override;
    void DrawBackground() override { CGameDialog::DrawBackground(); }
    void DrawContents() override { CGameDialog::DrawContents(); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Hide() override;
    // Keeps the window in the screen's bottom-right corner.
    void Refresh() override;
};
