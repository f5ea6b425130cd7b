// The camera bar: three small buttons right of the tabs under the main view. Camera in and
// camera out act while they are held; free camera swaps the arrow keys' two camera sets (with
// and without Ctrl) by rewriting the camera key table, which stays switched from one match to
// the next.
#pragma once

#include "gui/InterfaceWindow.h"

#include <atomic>
#include <cstdint>

constexpr int kCameraBarId = 8400;
enum CameraBarControl : int { IDC_CAMERA_IN = 6009, IDC_CAMERA_OUT = 6010, IDC_CAMERA_FREE = 6011 };

class CCameraBar : public InterfaceWindow {
public:
    CCameraBar();
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CCameraBar") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Refresh() override;
};

// True while camera in or camera out is held down.
extern std::atomic<bool> g_bCameraInHeld;
extern std::atomic<bool> g_bCameraOutHeld;

// The Ctrl flag of the table's first binding whose action is exactly the first pan bit (the
// state the free-camera button shows); false when there is none.
bool CameraKeysNeedCtrl();
// Swaps the pan bindings with and without Ctrl and the controller's free-camera flag.
void ToggleCameraKeySet();
