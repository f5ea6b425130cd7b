#include "InputSeams.h"

#include "input/CameraController.h"
#include "input/ClickTargets.h"
#include "input/KeyCommands.h"
#include "input/SelectionBox.h"
#include "input/ViewMouse.h"
#include "interface/InterfaceSeams.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"

#include "Render.h"
#include "Viewport.h"

// Asked by the shell, the front end and the toolkit.

void CreateCameraController()
{
    // The controller is made on the first call only; the update by zero seconds runs on each call.
    if (g_CameraController.IsEmpty()) g_CameraController.Create();
    g_CameraController->Update(0.0f);
}
void DestroySelectionBox() { g_SelectionBox.DestroyBoxObject(); }
void OnViewMouse(uint32_t uMsg, int x, int y) { OnViewMouseMessage(uMsg, x, y); }
void EnterRecordedView() {}
void JumpCameraToPlacement() {}
bool IsAltPending() { return false; }

bool GetSelectionBox(RECT* pRect, bool* pbOtherView)
{
    // Button 0 means that no box is being dragged; both outputs are then left untouched.
    if (g_SelectionBox.nDragButton.load() == 0) return false;
    if (pRect) g_SelectionBox.GetRect(pRect);
    // True when exactly one of the two flags is set: a press in the small view while the views are
    // swapped counts as the main view. The casts make any two non-zero values equal.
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

namespace {

// What the camera reads of a click-targets record.
void ToCameraTargets(const CClickTargets& t, CCameraTargets* pOut)
{
    pOut->nMode = t.GetMode();
    pOut->vPos = t.GetPosition();
    // Without a deposit vDeposit keeps its old value, so it has meaning only when the record has a
    // target.
    if (const CGameObject* pDeposit = t.GetTarget()) pOut->vDeposit = pDeposit->vWorldPos;
    pOut->OwnUnits.assign(t.OwnUnits.begin(), t.OwnUnits.end());
    pOut->OwnBuildings.assign(t.OwnBuildings.begin(), t.OwnBuildings.end());
    pOut->Others.assign(t.Others.begin(), t.Others.end());
    pOut->SelOwn.assign(t.SelOwn.begin(), t.SelOwn.end());
}

} // namespace

void CameraTargetsFromObjects(const std::vector<uint16_t>& ids, CCameraTargets* pOut)
{
    CClickTargets t;
    for (uint16_t oi : ids) t.Mark(oi);
    // Filtering comes before expanding, so just the surviving kind is widened. The mode is set
    // last and falls back to 0 when nothing was left.
    t.Filter();
    t.ExpandSameKind();
    t.SetMode(2);
    ToCameraTargets(t, pOut);
}

void CameraTargetsAtPoint(int x, int y, CCameraTargets* pOut)
{
    CClickTargets t;
    PickAtPoint(t, x, y);
    ToCameraTargets(t, pOut);
}

void CameraTargetsInBox(const RECT* pRect, CCameraTargets* pOut)
{
    CClickTargets t;
    // A null box gives an empty record with mode 0, but still the current own selection.
    if (pRect) PickInBox(t, *pRect);
    ToCameraTargets(t, pOut);
}

void EndFocusClick(int x, int y) { g_SelectionBox.End(x, y, 0); }

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

bool HasInputOrderFlag() { return false; }

// Asked by the unit kinds, the landscape and the cameras.


#include <atomic>

namespace {
// Read by the keyboard thread as well.
std::atomic<MatchInputStandIn*> s_pInputStandIn{nullptr};
}

// Only the pointer is stored: the object must live until another or null is set and no call into
// it is running.
void SetMatchInputStandIn(MatchInputStandIn* pStandIn) { s_pInputStandIn = pStandIn; }


void DispatchKeyCommand(CKeyMap* pMap, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt, bool bPressed,
                        bool bReleased)
{
    // Loaded once into a local, so a change by another thread between the test and the call cannot
    // leave a null pointer here.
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
