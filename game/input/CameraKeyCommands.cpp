/*
 * Turns camera and sticky-icon key actions into changes of the camera, the selection and the
 * sticky set. RunCameraKeyCommand checks the action's range, passes the mode keys on with both
 * edges, handles the stored views, and lets the remaining actions through on the press only. The
 * tracking commands move ids between the selection and the camera's tracked units, while the
 * sticky-icon commands compute two new sets from a snapshot and commit them together.
 */
#include "input/CameraKeyCommands.h"

#include "input/CameraController.h"
#include "input/CameraKeys.h"
#include "input/KeyMap.h"
#include "interface/ObjectIdList.h"
#include "interface/SelectionCommands.h"
#include "interface/SelectionHistory.h"

#include <vector>

namespace {

constexpr int KA_VIEW_STORE_8 = KA_VIEW_STORE_1 + 7;

CIdSet Without(const CIdSet& a, const CIdSet& b)
{
    CIdSet out;
    for (uint16_t oi : a)
        if (!b.count(oi)) out.insert(oi);
    return out;
}

CIdSet Together(const CIdSet& a, const CIdSet& b)
{
    CIdSet out = a;
    out.insert(b.begin(), b.end());
    return out;
}

CIdSet SelectedIds()
{
    CIdSet ids;
    for (int i = 0; i < g_OwnSelection.GetCount(); ++i) ids.insert(g_OwnSelection[i]);
    return ids;
}

// The selection U and the sticky-icon set S against each other, through one snapshot.
void RunStickyIconCommand(int nAction)
{
    CSelectionSnapshot snapshot;
    snapshot.Capture();
    CIdSet U = snapshot.m_Selected, S = snapshot.m_Sticky;
    // Both results start empty, so remove and add commit an empty selection. With U = {1, 2} and S
    // = {2, 3}, remove gives newS = {3}, add gives {1, 2, 3}, and invert selects {3} with newS =
    // {1, 2, 3}.
    CIdSet newU, newS;
    switch (nAction) {
    case KA_ICONS_REMOVE:
        newS = Without(S, U);
        break;
    case KA_ICONS_ADD:
        newS = Together(S, U);
        break;
    case KA_ICONS_SELECT:
        newU = newS = S;
        break;
    case KA_ICONS_SET:
        newU = newS = U;
        break;
    case KA_ICONS_INVERT: {
        // With no sticky icons both sets become the own units in view.
        if (S.empty()) {
            // U must be emptied too, or the units selected before would be subtracted from the
            // visible ones below.
            U.clear();
            g_OwnSelection.Clear();
            SelectVisibleUnits();
            S = SelectedIds();
        }
        const CIdSet S2 = Together(S, U);
        newU = Without(S2, U);
        newS = S2;
        break;
    }
    case KA_ICONS_SWAP:
        newU = S;
        newS = U;
        break;
    default:
        return;
    }
    snapshot.Commit(newU, newS);
}

// The selection is copied first because it is overwritten before it becomes the tracked set. With
// 1 and 2 selected and 3 tracked, a plain press selects 3 and tracks 1 and 2; with Shift nothing
// is removed and each side gains the other's ids.
void TrackSwap(bool bShift)
{
    _Terrain_Camera* pCamera = g_CameraController->Camera();
    std::vector<uint16_t> V(g_OwnSelection.Ids(), g_OwnSelection.Ids() + g_OwnSelection.GetCount());
    if (!bShift) g_OwnSelection.Clear();
    for (int oi : pCamera->_Tracked_Units) g_OwnSelection.Add(uint16_t(oi));
    if (!bShift) pCamera->_Tracked_Units.clear();
    for (uint16_t oi : V) pCamera->Add_Tracked_Unit(oi);
    if (!g_CameraController->m_Options.m_bNoAutoFollow) pCamera->Set_Chase_Mode(true);
}

// The first press starts the chase, filling an empty tracked set from the selection or, failing
// that, from the visible units. Further presses switch the view from behind on and off.
void Chase()
{
    _Terrain_Camera* pCamera = g_CameraController->Camera();
    if (pCamera->_Tracked_Units.empty()) {
        if (g_OwnSelection.IsEmpty()) SelectVisibleUnits();
        for (int i = 0; i < g_OwnSelection.GetCount(); ++i) pCamera->Add_Tracked_Unit(g_OwnSelection[i]);
    }
    if (!pCamera->_Chase_Mode)
        pCamera->Set_Chase_Mode(true);
    else
        pCamera->Set_Chase_From_Behind(!pCamera->_Chase_From_Behind);
}

} // namespace

bool RunCameraKeyCommand(int nAction, bool bPressed, bool bReleased, bool bShift)
{
    if (nAction < KA_ROTATE_MODE || nAction > KA_VIEW_STORE_8) return false;
    if (nAction == KA_ROTATE_MODE) {
        OnRotateModeKey(bPressed, bReleased);
        return true;
    }
    if (nAction == KA_PAN_MODE) {
        // The pan handler takes the release before the press, the reverse of the rotate handler.
        OnPanModeKey(bReleased, bPressed);
        return true;
    }
    if (nAction >= KA_VIEW_RECALL_1) {
        // The stored views run on the press and again on the release of their key.
        if (!bPressed && !bReleased) return true;
        _Terrain_Camera* pCamera = g_CameraController->Camera();
        // Slots count from 1: action 61 recalls view 61 - 59 + 1 = 3.
        if (nAction < KA_VIEW_STORE_1)
            pCamera->Recall_View(nAction - KA_VIEW_RECALL_1 + 1);
        else
            pCamera->Store_View(nAction - KA_VIEW_STORE_1 + 1);
        return true;
    }
    if (!bPressed) return true;
    switch (nAction) {
    case KA_LOOK_AT_TRACKED: {
        _Terrain_Camera* pCamera = g_CameraController->Camera();
        pCamera->Set_Look_At_Mode(true);
        pCamera->Look_At(GetCameraFocusPoint());
        break;
    }
    case KA_TRACK_SWAP:
        TrackSwap(bShift);
        break;
    case KA_CHASE:
        Chase();
        break;
    default:
        RunStickyIconCommand(nAction);
        break;
    }
    return true;
}
