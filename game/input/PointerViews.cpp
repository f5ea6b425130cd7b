/*
 * Gives the pointer code its view rectangles and camera access by forwarding to the viewports and
 * the camera controller, holding no state of its own.
 */
#include "input/PointerViews.h"

#include "gui/InGameSeams.h"

#include "Render.h"
#include "Viewport.h"

void PointerMainViewRect(RECT* pOut) { GetMainViewRect(pOut); }

void PointerSecondViewRect(RECT* pOut)
{
    if (pOut) *pOut = viewport[GetSecondViewIndex()].m_rcScreen;
}

bool PointerSecondViewShown() { return false; }

bool PointerInSecondView(int, int) { return false; }

bool IsPointInRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

#include "input/InputSeams.h"
#include "landscape/CameraController.h"

int PointerCameraMode() { return GetCameraController()->m_nMode; }

void PointerSetCameraMode(int nMode) { SetCameraControllerMode(nMode); }

void PointerSetVerticalDrag(bool) {}

void PointerFocusAtCursor(int x, int y)
{
    Vec3 at;
    C3DObject* pHit = nullptr;
    // A missing camera is tested first and skips the pick. A pick that hits nothing leaves the
    // camera where it looked, since only a successful one fills the point.
    if (_Terrain_Camera* pCamera = GetCameraController()->GetCamera(); pCamera && viewport[0].Pick(&at, x, y, &pHit))
        pCamera->Look_At(at);
}

bool PointerRunCameraKey(int, bool, bool, bool) { return false; }
