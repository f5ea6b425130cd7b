/*
 * Turns what lies under a click or inside a selection box into a changed selection or an order. A
 * record starts with working copies of the two global selections, and Mark sorts each hit into own
 * units, own buildings or others. Filter then leaves at most one of these sets filled,
 * ExpandSameKind may widen it, and SetMode must come last because it looks at the count.
 * ExecuteClick and ApplyBoxSelection take the finished record: selection changes touch the copies
 * until WriteBack publishes them, while orders go out through g_OwnSelection and so act on the
 * published selection.
 */
#include "input/ClickTargets.h"

#include "economy/Deposits.h"
#include "input/Keyboard.h"
#include "interface/CommandPanel.h"
#include "interface/InterfaceKinds.h"
#include "interface/InterfaceSeams.h"
#include "interface/ObjectIdList.h"
#include "interface/RadioMessages.h"
#include "interface/SelectionHistory.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "Camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Serves both as a bit tested in an object's Type and as the index of the buildings' list in
// m_ByGroup.
constexpr uint32_t kTypeBuilding = 0x100;
// Two bits, 0x2000000 and 0x200. Mark refuses an object when both are set; one alone leaves it
// pickable.
constexpr uint32_t kTypeUnpickable = 0x2000200;
constexpr uint8_t kKeySpace = 57;
// Radio events: a unit joined the selection; a deposit's report.
constexpr int kRadioSelected = 21;
constexpr int kRadioDeposit = 11;

bool IsOwnedLocally(const CGameObject* p) { return p->m_wPlayer == g_nLocalPlayer; }

// The approximate distance without a square root.
float OctagonalDistance(const Vec3& a, const Vec3& b)
{
    const float dx = std::fabs(a.x - b.x), dz = std::fabs(a.z - b.z), dy = std::fabs(a.y - b.y);
    // The longer side plus half the shorter: dx 3 and dz 4 give 3 + 4 - 1.5 = 5.5 where the true
    // length is 5. The next line folds in the height the same way. The result is not below the
    // true distance, so Overlap leans towards "apart".
    const float g = dx + dz - std::min(dx, dz) / 2.0f;
    return dy + g - std::min(dy, g) / 2.0f;
}

bool Overlap(CGameObject* a, CGameObject* b)
{
    // The comparison is strict: two spheres that just touch do not overlap.
    return a->fRadius + b->fRadius > OctagonalDistance(*a->GetWorldPosition(), *b->GetWorldPosition());
}

// Drawn in the main view last frame, not in a tunnel, seen by the camera.
bool IsSameKindCandidate(CGameObject* p)
{
    // The line of sight test looks the id up through LiveClickObject, so a dead object fails here
    // too.
    return IsOwnedLocally(p) && p->IsVisible() && !(p->State & ui::kStateInTunnel) && IsInCameraLineOfSight(p->m_oi);
}

void AddUnfiltered(const CObjectList& list, std::set<uint16_t>& target)
{
    for (CGameObject* p : list)
        if (p) target.insert(p->m_oi);
}

// The player's objects of the same kind as pObject: by its type code or by its unit record.
void CollectSameKind(CGameObject* pObject, bool bByType, int nPlayer, std::vector<CGameObject*>* pOut)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return;
    if (bByType) {
        // The per-group lists are filed by type bit, not by type code: the chain holds them all.
        int nSteps = 0;
        // The step count ends the walk after kMaxObjects objects even if the chain should run in a
        // circle.
        for (CGameObject* p = GetPlayerFirstObject(nPlayer); p && nSteps < kMaxObjects;
             p = GetNextPlayerObject(p), ++nSteps)
            if (p->Type == pObject->Type) pOut->push_back(p);
        return;
    }
    // Without a unit record there is nothing to compare by, so nothing is added, not even pObject
    // itself.
    if (!pObject->m_pSpec) return;
    auto& bySpec = g_aPlayers[nPlayer].m_ObjectsBySpec.m_BySpec;
    // Looked up with find, because operator[] would add an empty list for a kind the player does
    // not have.
    const auto it = bySpec.find(pObject->m_pSpec->nIndex);
    if (it == bySpec.end()) return;
    for (CGameObject* p : it->second)
        if (p) pOut->push_back(p);
}

void SendAttackIfHostile(const CClickTargets& targets)
{
    // However many objects were hit, one is attacked: the lowest id of the first set that is not
    // empty.
    const uint16_t oiTarget = targets.FirstId();
    CGameObject* pTarget = LiveClickObject(oiTarget);
    if (!pTarget) return;
    if (ArePlayersAllied(int(pTarget->m_wPlayer), int(g_nLocalPlayer)) || g_bPlayingReplay) return;
    g_OwnSelection.SendAttackOrder(oiTarget, false);
}

// A snapshot of the selection committed with the given own selection (null: as it stands),
// which files the one it replaces in the selection history.
void RecordSelectionSnapshot(const std::set<uint16_t>* pSelected)
{
    // Capture comes first, since the default own selection and the sticky set handed back to
    // Commit are both read from it.
    CSelectionSnapshot snapshot;
    snapshot.Capture();
    const CIdSet selected = pSelected ? CIdSet(pSelected->begin(), pSelected->end()) : snapshot.m_Selected;
    const CIdSet sticky = snapshot.m_Sticky;
    snapshot.Commit(selected, sticky);
}

} // namespace

CGameObject* LiveClickObject(uint16_t oi)
{
    // An id may outlive its object, so every way of being gone (no id, no object, flagged dead,
    // not alive) ends in the same null.
    if (oi == kNoObject) return nullptr;
    CGameObject* p = GetGameObject(oi);
    if (!p || (p->dwFlags & NODE_DEAD) || !p->IsAlive()) return nullptr;
    return p;
}

bool IsInCameraLineOfSight(uint16_t oi)
{
    CGameObject* p = LiveClickObject(oi);
    if (!p) return false;
    Vec3 eye;
    MainEngineCamera().GetPosition(&eye);
    const Vec3& at = *p->GetWorldPosition();
    // The grid test takes the two ground coordinates first and the height last, hence x, z, y.
    return GridLineOfSight(eye.x, eye.z, eye.y, at.x, at.z, at.y);
}

bool IsAltKeyDown() { return IsKeyDown(56) || IsKeyDown(184); }

CClickTargets::CClickTargets()
{
    // The sets drop duplicates and sort by id, so a later WriteBack fills the global selections in
    // ascending id order, not in the order they were picked.
    for (int i = 0; i < g_OwnSelection.GetCount(); ++i) SelOwn.insert(g_OwnSelection[i]);
    for (int i = 0; i < g_OtherSelection.GetCount(); ++i) SelOther.insert(g_OtherSelection[i]);
}

void CClickTargets::Mark(uint16_t oi)
{
    CGameObject* p = LiveClickObject(oi);
    if (!p || (p->Type & kTypeUnpickable) == kTypeUnpickable) return;
    // A part standing on its parent (a turret on its hull) counts as the parent.
    if (CGameObject* pParent = LiveClickObject(p->m_oiParent);
        pParent && pParent != p && pParent->m_oiParent == kNoObject && Overlap(p, pParent)) {
        // The recursion goes one level deep: the parent has no parent of its own, so the second
        // call files it directly. The parent still has to pass the pickable test and is sorted by
        // its own owner and type.
        Mark(pParent->m_oi);
        return;
    }
    if (!IsOwnedLocally(p))
        Others.insert(oi);
    else if (p->Type & kTypeBuilding)
        OwnBuildings.insert(oi);
    else
        OwnUnits.insert(oi);
}

void CClickTargets::Filter()
{
    // With 3 own units, 1 own building and 2 foreign objects hit, the 3 units remain; with Ctrl
    // held the 2 foreign objects remain. Ctrl over own objects alone changes nothing more than
    // this line does.
    if (!OwnUnits.empty()) OwnBuildings.clear();
    if (!IsCtrlKeyDown()) {
        if (!OwnUnits.empty() || !OwnBuildings.empty()) Others.clear();
    } else if (!Others.empty()) {
        OwnUnits.clear();
        OwnBuildings.clear();
    }
}

void CClickTargets::ExpandSameKind()
{
    if (!IsKeyDown(kKeySpace)) return;
    // The loops run over copies because AddSameKindObjects inserts into the very sets being
    // expanded; otherwise the added objects would be visited and expanded as well.
    const std::set<uint16_t> units = OwnUnits;
    const std::set<uint16_t> buildings = OwnBuildings;
    for (uint16_t oi : units) {
        CGameObject* p = LiveClickObject(oi);
        if (!p) continue;
        AddSameKindObjects(p, g_bAltHeld, OwnUnits, int(g_nLocalPlayer));
    }
    for (uint16_t oi : buildings)
        if (CGameObject* p = LiveClickObject(oi)) AddSameKindObjects(p, g_bAltHeld, OwnBuildings, int(g_nLocalPlayer));
}

void AddSameKindObjects(CGameObject* pObject, bool bByType, std::set<uint16_t>& target, int nPlayer)
{
    if (!pObject || nPlayer < 0 || nPlayer >= kPlayerCount) return;
    // A held Alt forces the match by type code even when the caller asked for the unit record.
    bByType = bByType || g_bAltHeld;
    if (pObject->Type & kTypeBuilding) {
        // Buildings skip the candidate test, so those out of sight are added too.
        AddUnfiltered(g_aPlayers[nPlayer].m_ObjectsBySpec.m_ByGroup[int(kTypeBuilding)], target);
        return;
    }
    std::vector<CGameObject*> candidates;
    CollectSameKind(pObject, bByType, nPlayer, &candidates);
    // The candidate test also asks for local ownership, so another player's units are not added
    // here whatever nPlayer says.
    for (CGameObject* p : candidates)
        if (IsSameKindCandidate(p)) target.insert(p->m_oi);
}

void CClickTargets::SetMode(int32_t n)
{
    // The hits are counted at the moment of the call; marking or filtering afterwards does not
    // correct the mode.
    nMode = (n == 2 && Count() == 0) ? 0 : n;
}

uint16_t CClickTargets::FirstId() const
{
    // The sets are sorted, so this is the lowest id: units 12 and 40 give 12, even if building 3
    // was hit as well.
    if (!OwnUnits.empty()) return *OwnUnits.begin();
    if (!OwnBuildings.empty()) return *OwnBuildings.begin();
    if (!Others.empty()) return *Others.begin();
    return kNoObject;
}

CGameObject* CClickTargets::FirstObject() const { return GetGameObject(FirstId()); }

bool CClickTargets::AnyNotSelected() const
{
    for (uint16_t oi : OwnUnits)
        if (!SelOwn.count(oi)) return true;
    for (uint16_t oi : OwnBuildings)
        if (!SelOwn.count(oi)) return true;
    for (uint16_t oi : Others)
        if (!SelOther.count(oi)) return true;
    // An empty record ends here too, so ToggleSelection then takes its removing branch and removes
    // nothing.
    return false;
}

void CClickTargets::AddToSelection()
{
    SelOwn.insert(OwnUnits.begin(), OwnUnits.end());
    // One event for the whole group, carrying its lowest id; buildings and others join without
    // one.
    if (!OwnUnits.empty()) PostRadioEvent(kRadioSelected, *OwnUnits.begin());
    SelOwn.insert(OwnBuildings.begin(), OwnBuildings.end());
    SelOther.insert(Others.begin(), Others.end());
}

void CClickTargets::RemoveFromSelection()
{
    for (uint16_t oi : OwnUnits) SelOwn.erase(oi);
    for (uint16_t oi : OwnBuildings) SelOwn.erase(oi);
    for (uint16_t oi : Others) SelOther.erase(oi);
}

void CClickTargets::ReplaceSelection()
{
    // Both copies are emptied first, so a record without hits deselects everything.
    SelOwn.clear();
    SelOther.clear();
    AddToSelection();
    // The selection history keeps the choice (the global selections still hold the old one).
    if (IsStickyIconsOptionOn()) RecordSelectionSnapshot(&SelOwn);
}

void CClickTargets::ToggleSelection()
{
    if (!AnyNotSelected()) {
        RemoveFromSelection();
        return;
    }
    // The side already selected decides what may join. With own unit 5 selected, a foreign object
    // 9 is dropped from the hits and the selection stays as it was.
    if (!SelOwn.empty()) Others.clear();
    if (!SelOther.empty()) {
        OwnUnits.clear();
        OwnBuildings.clear();
    }
    AddToSelection();
}

void CClickTargets::WriteBack()
{
    // Until this call the global selections still hold the old choice, which is why callers change
    // the copies first and write back last.
    ClearCommandPanelGroup();
    g_OwnSelection.Clear();
    g_OtherSelection.Clear();
    for (uint16_t oi : SelOwn) g_OwnSelection.Add(oi);
    for (uint16_t oi : SelOther) g_OtherSelection.Add(oi);
}

void ExecuteClick(CClickTargets& t)
{
    switch (t.GetMode()) {
    case 2: {
        if (!t.HasNoOthers()) {
            // With own objects selected, a click on a foreign object is an attack attempt and
            // leaves the selection alone, even if the target is allied and no order goes out. With
            // none selected it selects the object.
            if (!g_OwnSelection.IsEmpty()) {
                SendAttackIfHostile(t);
            } else {
                t.ReplaceSelection();
                t.WriteBack();
            }
            return;
        }
        if (IsShiftKeyDown()) {
            t.ToggleSelection();
            t.WriteBack();
            return;
        }
        CGameObject* pFirst = t.FirstObject();
        if (IsCtrlKeyDown()) {
            // With Ctrl the object gets its click, but the selection stays whatever OnClick
            // returns.
            if (pFirst) pFirst->OnClick();
            return;
        }
        // A true result means the object used the click itself; otherwise the click selects it.
        if (!pFirst || !pFirst->OnClick()) {
            t.ReplaceSelection();
            t.WriteBack();
        }
        return;
    }
    case 1: IssueGroundOrder(t.GetPosition()); return;
    case 3: ReportDepositClick(t.GetTarget()); return;
    default: return;
    }
}

void ApplyBoxSelection(CClickTargets& t)
{
    if (IsShiftKeyDown()) {
        t.ToggleSelection();
        t.WriteBack();
    } else if (!IsCtrlKeyDown() && t.GetMode() != 2) {
        // Neither Shift nor Ctrl, and no objects in the box: replacing with the empty sets clears
        // both selections.
        t.ReplaceSelection();
        t.WriteBack();
    } else if (!t.HasNoOthers() || IsCtrlKeyDown()) {
        if (!g_OwnSelection.IsEmpty()) {
            // Ctrl can lead here with an empty box, which must not send an order.
            if (t.Count() != 0) SendAttackIfHostile(t);
        } else {
            t.ReplaceSelection();
            t.WriteBack();
        }
    } else {
        // A box around a single own object acts like a click on it; two or more are selected
        // without asking OnClick.
        CGameObject* pOnly = t.Count() == 1 ? t.FirstObject() : nullptr;
        if (!pOnly || !pOnly->OnClick()) {
            t.ReplaceSelection();
            t.WriteBack();
        }
    }
    // Runs after the branches above, so the snapshot captures the selection as written back.
    if (g_bAltHeld) RecordSelectionSnapshot(nullptr);
}

void IssueGroundOrder(const Vec3& point)
{
    const int nLocal = int(g_nLocalPlayer);
    // Stands before the camera branch, so outside the player's turn a ground click does not turn
    // the camera either.
    if (g_GameRules.IsTurnBased() && !g_GameRules.IsPlayersTurn(nLocal)) return;
    if (g_OwnSelection.IsEmpty() && g_OtherSelection.IsEmpty()) {
        _Terrain_Camera* pCamera = g_CameraController->Camera();
        pCamera->Set_Look_At_Mode(false);
        pCamera->Face_Point(point);
        return;
    }
    if (g_OwnSelection.IsEmpty() || g_bPlayingReplay) return;
    const bool bShift = IsShiftKeyDown(), bAlt = IsAltKeyDown(), bCtrl = IsCtrlKeyDown();
    // Shift alone, or with one of Alt and Ctrl, adds a waypoint; all three send group order 3.
    // Without Shift, Alt sends group order 1 and Alt with Ctrl 2, no key is a plain move, and Ctrl
    // alone sends the two orders of the last branch.
    if (bShift && !(bAlt && bCtrl)) {
        g_OwnSelection.SendAddWaypointOrder(point, false);
    } else if (bShift) {
        g_OwnSelection.SendGroupOrder(point, 3);
    } else if (bAlt) {
        g_OwnSelection.SendGroupOrder(point, bCtrl ? 2 : 1);
    } else if (!bCtrl) {
        g_OwnSelection.SendMoveOrder(point, false);
    } else {
        g_OwnSelection.SendGotoOrUnloadOrder(point);
        g_OwnSelection.SendPlaceMinesOrder(point, false);
    }
}

void ReportDepositClick(CGameObject* pObject)
{
    // The cast also turns a null or an object of another class into null, so callers need not
    // check the target.
    auto* pDeposit = dynamic_cast<CResourceDeposit*>(pObject);
    if (!pDeposit) return;
    int nText = 0;
    // Maps the resource to the text of its report; a deposit of any other resource stays silent.
    switch (pDeposit->m_resource) {
    case 4: nText = 126; break;
    case 7: nText = 127; break;
    case 9: nText = 128; break;
    case 5: nText = 129; break;
    default: return;
    }
    if (g_pRadioMsgWindow) g_pRadioMsgWindow->PostTextValue(kRadioDeposit, GetGameText(nText), pDeposit->m_lReserve);
}
