/*
 * Turns clicks, keys and buttons into changes of two selections, g_OwnSelection for the local
 * player's objects and g_OtherSelection for other players', and turns the own selection into
 * orders. Selecting on one side here empties the other. The first id of a selection is its current
 * object: stepping starts from it, and several orders judge by it whether they apply. Ids are
 * looked up again at use, because an object may have gone since it was selected. A registered
 * ObjectInterfaceListener takes over four of the entry points completely.
 */
#include "interface/SelectionCommands.h"

#include "interface/CommandPanel.h"
#include "interface/InterfaceKinds.h"
#include "interface/ObjectIdList.h"
#include "input/Keyboard.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "match/MatchGlobals.h"
#include "match/Teams.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "shell/Shell.h"

#include "3dmath.h"
#include "win/dinput.h"

namespace {

CGameObject* Live(uint16_t oi) { return GetGameObject(oi); }

bool IsOwnedLocally(const CGameObject* p) { return p->m_wPlayer == g_nLocalPlayer; }

// The object before pObject in its owner's chain, wrapping to the tail.
CGameObject* PreviousInChain(CGameObject* pObject)
{
    // The chain is walked forwards with a trailing pointer. With A, B, C the object before B is A;
    // for the head A no trailing pointer exists yet, so the walk runs on to the tail C. A lone
    // object gets itself back. The step count bounds the walk.
    CGameObject* pHead = GetPlayerFirstObject(pObject->m_wPlayer);
    CGameObject* pPrev = nullptr;
    int nSteps = 0;
    for (CGameObject* p = pHead; p && nSteps < kMaxObjects; p = GetNextPlayerObject(p), ++nSteps) {
        if (p == pObject && pPrev) return pPrev;
        pPrev = p;
    }
    return pPrev; // the tail: pObject was the head
}

CGameObject* NextInChain(CGameObject* pObject)
{
    // The tail wraps to the head, so a caller must stop on returning to its start; a lone object
    // is its own successor.
    CGameObject* pNext = GetNextPlayerObject(pObject);
    return pNext ? pNext : GetPlayerFirstObject(pObject->m_wPlayer);
}

bool IsEngaging(CGameObject* p)
{
    // The type bit is tested before the object is asked for its armed side, and a null answer
    // counts as not engaging.
    if (!(p->Type & TYPE_ARMED)) return false;
    const CArmed* pArmed = p->AsArmedObject();
    return pArmed && pArmed->IsAttacking();
}

// The camera sees the object: it is in the scene, shown in the main view and not culled.
bool IsVisibleFromCamera(CGameObject* p) { return p->IsVisible() && !p->IsCulled(); }

} // namespace

void SelectSingleObject(CGameObject* pObject, bool bFocus)
{
    if (ObjectInterfaceListener* pStandIn = GetObjectInterfaceListener()) {
        pStandIn->SelectSingleObject(pObject, bFocus);
        return;
    }
    // The tests come before the clearing, so a refused object leaves both selections and the
    // command panel as they were.
    if (!pObject || ui::RefusesSelection(pObject->Type) || !IsValidObjectId(pObject->m_oi)) return;
    ClearCommandPanelGroup();
    g_OwnSelection.Clear();
    g_OtherSelection.Clear();
    if (IsOwnedLocally(pObject)) {
        g_OwnSelection.Add(pObject->m_oi);
        // Only an own object fills the command panel; for another player's object the panel group
        // stays cleared.
        g_OwnSelection.UpdateCommandPanel();
        if (bFocus) g_OwnSelection.FocusCamera();
    } else {
        g_OtherSelection.Add(pObject->m_oi);
        if (bFocus) g_OtherSelection.FocusCamera();
    }
}

void AddToSelection(CGameObject* pObject)
{
    if (ObjectInterfaceListener* pStandIn = GetObjectInterfaceListener()) {
        pStandIn->AddToSelection(pObject);
        return;
    }
    if (!pObject || ui::RefusesSelection(pObject->Type)) return;
    const bool bOwn = IsOwnedLocally(pObject);
    CSelection& side = bOwn ? g_OwnSelection : g_OtherSelection;
    // An object already selected changes nothing, not even the order, so the current object stays
    // current.
    if (side.Contains(pObject->m_oi)) return;
    side.Add(pObject->m_oi);
    // The newcomer goes to the front and so becomes the current object that later orders judge by.
    side.MoveToFront(pObject->m_oi);
    (bOwn ? g_OtherSelection : g_OwnSelection).Clear();
}

void DeselectObject(uint16_t oi)
{
    // The id alone is enough, so this also works once the object itself can no longer be looked
    // up. It need not be known which selection holds it.
    g_OwnSelection.Remove(oi);
    g_OtherSelection.Remove(oi);
    if (_Terrain_Camera* pCamera = g_CameraController->Camera()) pCamera->Remove_Tracked_Unit(oi);
}

void DeselectObject(CGameObject* pObject)
{
    if (pObject) DeselectObject(pObject->m_oi);
}

void SelectVisibleUnits()
{
    const bool bToggle = IsKeyDown(DIK_LSHIFT) || IsKeyDown(DIK_RSHIFT);
    // The current object is remembered before the clearing, so that it can lead again if it is
    // still selected at the end; the walk would otherwise leave the order to the owner's chain.
    const uint16_t oiFirst = g_OwnSelection.First();
    if (!bToggle) g_OwnSelection.Clear();
    g_OtherSelection.Clear();
    int nSteps = 0;
    for (CGameObject* p = GetPlayerFirstObject(g_nLocalPlayer); p && nSteps < kMaxObjects;
         p = GetNextPlayerObject(p), ++nSteps) {
        if (!IsVisibleFromCamera(p)) continue;
        // With A and B selected and B and C in view, Shift leaves A and C: units out of view keep
        // their state.
        if (bToggle && g_OwnSelection.Contains(p->m_oi))
            g_OwnSelection.Remove(p->m_oi);
        else
            g_OwnSelection.Add(p->m_oi);
    }
    if (oiFirst != kNoObject && g_OwnSelection.Contains(oiFirst)) g_OwnSelection.MoveToFront(oiFirst);
}

CGameObject* GetCurrentObject(int nPlayer)
{
    // A first id that no longer leads to an object falls through to the head of the player's
    // chain, so the result need not be selected.
    if (nPlayer == int(g_nLocalPlayer) && !g_OwnSelection.IsEmpty())
        if (CGameObject* p = Live(g_OwnSelection.First())) return p;
    if (nPlayer != int(g_nLocalPlayer) && !g_OtherSelection.IsEmpty())
        if (CGameObject* p = Live(g_OtherSelection.First())) return p;
    return GetPlayerFirstObject(nPlayer);
}

void SelectNextUnit(int nPlayer, bool bEngagedOnly)
{
    CGameObject* pStart = GetCurrentObject(nPlayer);
    if (!pStart) return;
    // The start is the fallback: when a full circle finds no match, it is selected again and the
    // camera goes to it, even if it is not engaging. With A, B, C and B current, C is tried first,
    // then A.
    CGameObject* pChosen = pStart;
    int nSteps = 0;
    for (CGameObject* p = NextInChain(pStart); p && p != pStart && nSteps < kMaxObjects; p = NextInChain(p), ++nSteps) {
        if (ui::RefusesSelection(p->Type)) continue;
        if (bEngagedOnly && !IsEngaging(p)) continue;
        pChosen = p;
        break;
    }
    SelectSingleObject(pChosen, true);
}

void SelectNextUnit(int nPlayer) { SelectNextUnit(nPlayer, false); }

void SelectPreviousObject()
{
    CGameObject* pCurrent = GetCurrentObject(g_nLocalPlayer);
    if (!pCurrent) return;
    CGameObject* pPrev = PreviousInChain(pCurrent);
    // A player with a single object gets no new selection and no camera move.
    if (!pPrev || pPrev == pCurrent) return;
    SelectSingleObject(pPrev, true);
}

void SelectOfficialEntryDoor()
{
    CGameObject* pHead = GetPlayerFirstObject(g_nLocalPlayer);
    // Without an entry door the head of the chain is selected instead; the first door in the chain
    // wins.
    CGameObject* pChosen = pHead;
    int nSteps = 0;
    for (CGameObject* p = pHead; p && nSteps < kMaxObjects; p = GetNextPlayerObject(p), ++nSteps)
        if (p->Type == ui::kTypeEntryDoor) {
            pChosen = p;
            break;
        }
    if (pChosen) SelectSingleObject(pChosen, true);
}

void OrderSelectionToMove(const Vec3* pPosition)
{
    if (pPosition) g_OwnSelection.SendMoveOrder(*pPosition, false);
}

void OrderSelectionToAddWaypoint(const Vec3* pPosition)
{
    if (pPosition) g_OwnSelection.SendAddWaypointOrder(*pPosition, false);
}

void OrderSelectionToPlaceMines(const Vec3* pPosition)
{
    if (pPosition) g_OwnSelection.SendPlaceMinesOrder(*pPosition, false);
}

void OrderSelectionToAttack(CGameObject* pTarget)
{
    if (ObjectInterfaceListener* pStandIn = GetObjectInterfaceListener()) {
        pStandIn->OrderSelectionToAttack(pTarget);
        return;
    }
    // During a replay no attack order goes out.
    if (g_bPlayingReplay || !pTarget) return;
    // Ctrl skips the alliance test, so an ally can be attacked on purpose. Without it the first
    // selected unit's owner decides for the whole selection, and no living first unit means no
    // order.
    if (!IsCtrlKeyDown()) {
        const CGameObject* pCurrent = Live(g_OwnSelection.First());
        if (!pCurrent) return;
        if (ArePlayersAllied(pCurrent->m_wPlayer, pTarget->m_wPlayer)) return;
    }
    g_OwnSelection.SendAttackOrder(pTarget->m_oi, false);
}

void OrderSelectionToEnterObject(CGameObject* pTarget)
{
    if (pTarget) g_OwnSelection.SendEnterOrder(pTarget->m_oi, false);
}

bool OrderSelectionToBuilding(CGameObject* pBuilding)
{
    if (!pBuilding || !(pBuilding->Type & TYPE_STRUCTURE) || !ArePlayersAllied(pBuilding->m_wPlayer, g_nLocalPlayer))
        return false;
    // Two stages: the first selected unit decides whether the command applies at all, then the
    // units are tested one by one. An armed unit leading a worker to a building other than a stock
    // yard passes here, but only the worker is sent.
    const CGameObject* pCurrent = Live(g_OwnSelection.First());
    if (!pCurrent) return false;
    const uint32_t t = pCurrent->Type;
    const bool bTransporter = t == ui::kTypeTransporterA || t == ui::kTypeTransporterB;
    const bool bStocker = (t & TYPE_ARMED) || t == ui::kTypeMineLayer || t == ui::kTypeRepairVehicle;
    if (!ui::IsWorker(t) && !bTransporter && !bStocker && t != ui::kTypeSupplyShip) return false;
    const bool bStockYard = pBuilding->Type == ui::kTypeStockYard;
    const bool bShipYard = pBuilding->Type == ui::kTypeShipYard;
    CObjectGroup group;
    for (int i = 0; i < g_OwnSelection.GetCount(); ++i) {
        const CGameObject* p = Live(g_OwnSelection[i]);
        if (!p || !IsOwnedLocally(p)) continue;
        const uint32_t u = p->Type;
        // Workers and transporters may go to any allied structure. Armed units, mine layers and
        // repair vehicles need a stock yard and must be neither ship nor aircraft; supply ships
        // need the ship yard.
        bool bTake = ui::IsWorker(u) || u == ui::kTypeTransporterA || u == ui::kTypeTransporterB;
        if (!bTake && ((u & TYPE_ARMED) || u == ui::kTypeMineLayer || u == ui::kTypeRepairVehicle))
            bTake = bStockYard && !ui::IsShip(u) && !ui::IsAircraft(u);
        if (!bTake && u == ui::kTypeSupplyShip) bTake = bShipYard;
        if (bTake) group.Add(p->m_oi);
    }
    // False means no order was sent.
    if (group.IsEmpty()) return false;
    group.SendAssignToBuildingOrder(pBuilding->m_oi, false);
    return true;
}

bool OrderSelectionToEnter(CGameObject* pCarrier)
{
    if (ObjectInterfaceListener* pStandIn = GetObjectInterfaceListener()) return pStandIn->OrderSelectionToEnter(pCarrier);
    if (!pCarrier || !(pCarrier->Type & ui::kTypeCarrierBit) || !ArePlayersAllied(pCarrier->m_wPlayer, g_nLocalPlayer))
        return false;
    const CGameObject* pCurrent = Live(g_OwnSelection.First());
    // A selection led by a carrier is refused, so one carrier is not ordered into another on its
    // leader's account.
    if (!pCurrent || (pCurrent->Type & ui::kTypeCarrierBit)) return false;
    auto isVehicle = [](uint32_t t) { return HasType(t, 0xAA00) || HasType(t, 0xA00); };
    if (!ui::IsInfantry(pCurrent->Type) && !isVehicle(pCurrent->Type)) return false;
    const uint32_t c = pCarrier->Type;
    // Despite its name this covers the sea carrier too: these three take infantry and vehicles,
    // the ground transport infantry only. A vehicle leading infantry to a ground transport
    // therefore passes the test above but stays behind, and vehicles alone give an empty group and
    // false.
    const bool bAir = c == ui::kTypeCarrierAir || c == ui::kTypeTransportAircraft || c == ui::kTypeCarrierSea;
    CObjectGroup group;
    for (int i = 0; i < g_OwnSelection.GetCount(); ++i) {
        const CGameObject* p = Live(g_OwnSelection[i]);
        if (!p) continue;
        const bool bInfantry = ui::IsInfantry(p->Type);
        if ((c == ui::kTypeGroundTransport && bInfantry) || (bAir && (bInfantry || isVehicle(p->Type))))
            group.Add(p->m_oi);
    }
    if (group.IsEmpty()) return false;
    group.SendLoadOrder(pCarrier->m_oi, false);
    return true;
}

void ToggleSelectionKamikaze() { g_OwnSelection.SendKamikazeToggleOrder(false); }
