/*
 * Runs the camera buttons. Camera in and out set a zoom bit in g_dwCameraHeldActions on press and
 * clear it on release, while the free button moves the Ctrl modifier between two groups of
 * bindings in g_CameraKeys. The key table itself is the record of the free state: WndProc compares
 * the button with CameraKeysNeedCtrl and switches only when the two differ.
 */
#include "interface/CameraBar.h"

#include "gui/DDControls.h"
#include "interface/MasterInterface.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "shell/GameText.h"

#include "Camera.h"

std::atomic<bool> g_bCameraInHeld{false};
std::atomic<bool> g_bCameraOutHeld{false};

namespace {

constexpr int kPressed = 2;
constexpr int kReleased = 3;

} // namespace

bool CameraKeysNeedCtrl()
{
    for (const CCameraKey& key : g_CameraKeys)
        if (key.dwAction == CAMKEY_HEADING_NEG) return (key.dwModifiers & CAMMOD_CTRL) != 0;
    return false;
}

void ToggleCameraKeySet()
{
    CCameraController* pController = g_CameraController.Get();
    pController->SetFreeCamera(!pController->m_bFreeCamera);
    // Read before the loop, which rewrites the very bindings this answer comes from. If it is
    // false, actions in the low four bits gain Ctrl and those in the next four lose it; if true,
    // the reverse. Other actions keep their modifiers.
    const bool bCtrl = CameraKeysNeedCtrl();
    for (CCameraKey& key : g_CameraKeys) {
        bool bSet;
        if (key.dwAction & 0xF)
            bSet = !bCtrl;
        else if (key.dwAction & 0xF0)
            bSet = bCtrl;
        else
            continue;
        if (bSet)
            key.dwModifiers |= CAMMOD_CTRL;
        else
            key.dwModifiers &= ~CAMMOD_CTRL;
    }
    // The modifiers have changed, so the table is put back in order before it is used again.
    SortCameraKeyTable();
}

CCameraBar::CCameraBar()
{
    m_dwFrameStyle = 0;
    Init(32, 32, kCameraBarId, -1);
    auto* pIn = new CDDButton(0, 0, 16, 16, "camerain.bmp", IDC_CAMERA_IN, WS_VISIBLE | 0x80);
    pIn->m_dwStyle |= BS_NOTIFY;
    pIn->SetToolTipText(GetGameText(285));
    AddChild(pIn);
    auto* pOut = new CDDButton(0, 16, 16, 32, "cameraout.bmp", IDC_CAMERA_OUT, WS_VISIBLE | 0x80);
    pOut->m_dwStyle |= BS_NOTIFY;
    pOut->SetToolTipText(GetGameText(286));
    AddChild(pOut);
    auto* pFree = new CDDCheckButton(16, 0, 32, 16, "camerafree.bmp", IDC_CAMERA_FREE, WS_VISIBLE | 0x80);
    pFree->SetToolTipText(GetGameText(287));
    pFree->SetCheck(1);
    AddChild(pFree);
    m_dwStyle |= WS_VISIBLE;
    Show();
}

LRESULT CCameraBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(wParam & 0xFFFF);
        const int nCode = int((wParam >> 16) & 0xFFFF);
        if (nId == IDC_CAMERA_IN || nId == IDC_CAMERA_OUT) {
            const uint32_t dwBit = nId == IDC_CAMERA_IN ? CAMKEY_ZOOM_IN : CAMKEY_ZOOM_OUT;
            (nId == IDC_CAMERA_IN ? g_bCameraInHeld : g_bCameraOutHeld) = nCode == kPressed;
            // Atomic bit operations change this button's bit alone and leave other held actions as
            // they are.
            if (nCode == kPressed) g_dwCameraHeldActions.fetch_or(dwBit);
            if (nCode == kReleased) g_dwCameraHeldActions.fetch_and(~dwBit);
            Draw(true);
            return kCameraBarId;
        }
        if (nId == IDC_CAMERA_FREE) {
            const bool bChecked = IsDlgButtonChecked(IDC_CAMERA_FREE) != 0;
            if (CDDWindow* pFree = GetDlgItem(IDC_CAMERA_FREE)) pFree->SetToolTipText(GetGameText(bChecked ? 820 : 287));
            // Toggling blindly on each notification would undo the switch if one arrived without a
            // change of state.
            if (bChecked != CameraKeysNeedCtrl()) ToggleCameraKeySet();
            Draw(true);
            return kCameraBarId;
        }
    }
    return InterfaceWindow::WndProc(msg, wParam, lParam);
}

void CCameraBar::Refresh()
{
    m_dwPanelFlags |= IWF_INPARENT;
    PlaceBesideTabs(this);
    Draw(true);
}
