#include "InputSeams.h"

#include "input/KeyCommands.h"
#include "input/SelectionBox.h"
#include "input/ViewMouse.h"

#include "Render.h"

// Asked by the shell, the front end and the toolkit.

void CreateCameraController() {}
void DestroySelectionBox() { g_SelectionBox.DestroyBoxObject(); }
void OnViewMouse(uint32_t uMsg, int x, int y) { OnViewMouseMessage(uMsg, x, y); }
void EnterRecordedView() {}
void JumpCameraToPlacement() {}
bool IsAltPending() { return false; }

bool GetSelectionBox(RECT* pRect, bool* pbOtherView)
{
    if (g_SelectionBox.nDragButton.load() == 0) return false;
    if (pRect) g_SelectionBox.GetRect(pRect);
    if (pbOtherView) *pbOtherView = bool(g_bPressInSmallView) != bool(g_bViewsSwapped);
    return true;
}

bool IsSelectionRightDrag() { return g_SelectionBox.IsDragging(2); }

void PickObjectsInBox(const RECT* pRect, std::vector<uint16_t>* pOut)
{
    if (pRect) CollectObjectsInRect(pOut, *pRect, true);
}

void ResetMatchPointer()
{
    g_SelectionBox.DestroyBoxObject();
    g_SelectionBox.Reset(true);
    ResetViewMouse();
}

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

bool HasInputOrderFlag() { return false; }

// Asked by the unit kinds, the landscape and the cameras.

#include "landscape/CameraController.h"

#include <atomic>

namespace {
// Read by the keyboard thread as well.
std::atomic<MatchInputStandIn*> s_pInputStandIn{nullptr};
}

void SetMatchInputStandIn(MatchInputStandIn* pStandIn) { s_pInputStandIn = pStandIn; }

void SetCameraControllerMode(int32_t nMode) { GetCameraController()->m_nMode = nMode; }

void ClearCameraDragOptions() {}

void SetSecondViewRect(const RECT* pRect)
{
    if (MatchInputStandIn* p = s_pInputStandIn.load()) p->SetSecondViewRect(pRect);
}

void DispatchKeyCommand(CKeyMap* pMap, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt, bool bPressed,
                        bool bReleased)
{
    if (MatchInputStandIn* p = s_pInputStandIn.load()) {
        p->DispatchKeyCommand(pMap, nKey, bCtrl, bShift, bAlt, bPressed, bReleased);
        return;
    }
    RunKeyCommand(pMap, nKey, bCtrl, bShift, bAlt, bPressed, bReleased);
}

void MarkEdgeKeys(uint8_t* pSample)
{
    if (MatchInputStandIn* p = s_pInputStandIn.load()) {
        p->MarkEdgeKeys(pSample);
        return;
    }
    MarkPointerEdgeKeys(pSample);
}

void ShowSecondView(bool) {}
