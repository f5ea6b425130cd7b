#include "InputSeams.h"

// Asked by the shell, the front end and the toolkit.

void CreateCameraController() {}
void DestroySelectionBox() {}
void OnViewMouse(uint32_t, int, int) {}
void EnterRecordedView() {}
void JumpCameraToPlacement() {}
bool IsAltPending() { return false; }
bool GetSelectionBox(RECT*, bool*) { return false; }
bool IsSelectionRightDrag() { return false; }
void PickObjectsInBox(const RECT*, std::vector<uint16_t>*) {}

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
    if (MatchInputStandIn* p = s_pInputStandIn.load())
        p->DispatchKeyCommand(pMap, nKey, bCtrl, bShift, bAlt, bPressed, bReleased);
}

void MarkEdgeKeys(uint8_t* pSample)
{
    if (MatchInputStandIn* p = s_pInputStandIn.load()) p->MarkEdgeKeys(pSample);
}

void ShowSecondView(bool) {}
