#include "InputSeams.h"

#include "input/CameraController.h"
#include "interface/InterfaceSeams.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"

#include "Render.h"
#include "Viewport.h"

// Asked by the shell, the front end and the toolkit.

void CreateCameraController()
{
    if (g_CameraController.IsEmpty()) g_CameraController.Create();
    g_CameraController->Update(0.0f);
}
void DestroySelectionBox() {}
void OnViewMouse(uint32_t, int, int) {}
void EnterRecordedView() {}
void JumpCameraToPlacement() {}
bool IsAltPending() { return false; }
bool GetSelectionBox(RECT*, bool*) { return false; }
bool IsSelectionRightDrag() { return false; }
void PickObjectsInBox(const RECT*, std::vector<uint16_t>*) {}

void CameraTargetsFromObjects(const std::vector<uint16_t>& ids, CCameraTargets* pOut)
{
    GetOwnSelection(&pOut->SelOwn);
    for (uint16_t oi : ids) {
        const CGameObject* pObject = GetGameObject(oi);
        if (!pObject) continue;
        if (pObject->m_wPlayer != g_nLocalPlayer)
            pOut->Others.push_back(oi);
        else if (pObject->Type & TYPE_STRUCTURE)
            pOut->OwnBuildings.push_back(oi);
        else
            pOut->OwnUnits.push_back(oi);
    }
    const bool bAny = !pOut->OwnUnits.empty() || !pOut->OwnBuildings.empty() || !pOut->Others.empty();
    pOut->nMode = bAny ? 2 : 0;
}

void CameraTargetsAtPoint(int x, int y, CCameraTargets* pOut)
{
    Vec3 ground;
    C3DObject* pHit = nullptr;
    if (!viewport[Main_Viewport()].Pick(&ground, x, y, &pHit)) {
        GetOwnSelection(&pOut->SelOwn);
        return;
    }
    if (CGameObject* pObject = AsGameObject(pHit)) {
        CameraTargetsFromObjects({pObject->m_oi}, pOut);
        return;
    }
    GetOwnSelection(&pOut->SelOwn);
    pOut->nMode = 1;
    pOut->vPos = ground;
}

void CameraTargetsInBox(const RECT* pRect, CCameraTargets* pOut)
{
    std::vector<uint16_t> ids;
    PickObjectsInBox(pRect, &ids);
    CameraTargetsFromObjects(ids, pOut);
}

void EndFocusClick(int, int) {}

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

void SetMatchInputStandIn(MatchInputStandIn* pStandIn) { s_pInputStandIn = pStandIn; }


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
