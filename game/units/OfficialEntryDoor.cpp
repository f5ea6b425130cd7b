// The official entry door (see OfficialEntryDoor.h).
#include "units/OfficialEntryDoor.h"

#include "RecordBytes.h"
#include "landscape/GroundHeight.h"
#include "landscape/Landscape.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Offers.h"
#include "match/Teams.h"
#include "interface/InterfaceSeams.h"
#include "movement/Navigator.h"
#include "objects/Armed.h"
#include "objects/Door.h"
#include "objects/ObjectRecord.h"
#include "objects/RallyMarker.h"
#include "objects/Worker.h"
#include "shell/TraceFile.h"
#include "units/Tunnel.h"

#include <new>

namespace {

constexpr uint32_t kTypeOfficialDoorButton = 0x200102;

// The owner or the army the local player controls as partner.
bool IsLocalOrPartner(int nOwner)
{
    // Shared control alone is not enough: the local player must also be the partner of that very
    // owner.
    return nOwner == int(g_nLocalPlayer) ||
           (g_GameRules.SharesControl(nOwner) && g_GameRules.IsControlPartnerOf(g_nLocalPlayer, nOwner));
}

// The unit leaves the game with its item: the item's deletion takes the hidden unit out of
// the tunnel chain, the object table and the scene.
void RemoveWithItem(CTunnel_Item* pItem)
{
    delete pItem;
}

} // namespace

COfficial_Entry_Door::COfficial_Entry_Door(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, bool bLoaded,
                                           bool bMakeTunnel)
    : CTunnelEntrance(pMsg, pSpec, bLoaded, bMakeTunnel)
{
    // The production panel can deliver now.
    if (IsLocalOrPartner(m_wPlayer)) UpdateUnitButtonInfo(1, int32_t(kTypeOfficialDoorButton), 0);
    m_bRallyPointSet = 0;
    m_bRallyOrderPending = 0;
    // The marker belongs to the local player's own view, so a partner or an opponent has none and
    // m_pRallyMarker stays null. Code that uses it has to test for that, also because the
    // allocation may fail.
    if (m_wPlayer == g_nLocalPlayer && m_oi != kNoObject) {
        m_pRallyMarker = new (std::nothrow) CRallyMarker();
        if (m_pRallyMarker) {
            m_pRallyMarker->m_oiMarkedObject = m_oi;
            m_pRallyMarker->Show();
        }
    }
    // Runs last because it reads m_bRallyPointSet and moves the marker: with the flag at 0 the
    // rally point starts at the door's waiting point. The qualified name states which version
    // runs, since overrides of a derived class are not reached from a constructor.
    COfficial_Entry_Door::PlaceDoorPoints();
}

COfficial_Entry_Door::~COfficial_Entry_Door()
{
    // Takes back what the constructor reported to the production panel, under the same ownership
    // test.
    if (IsLocalOrPartner(m_wPlayer)) UpdateUnitButtonInfo(0, int32_t(kTypeOfficialDoorButton), 0);
    RemoveRallyMarker();
}

bool COfficial_Entry_Door::TakeRallyPoint(const Vec3& vPos)
{
    // False leaves the point unused, so the caller can treat the order as an ordinary move. A
    // pending order is used up by one point, as OrderRallyPoint clears the flag.
    if (!m_bRallyOrderPending) return false;
    OrderRallyPoint(vPos);
    return true;
}

COfficial_Entry_Door* AsOfficialEntryDoor(CGameObject* pObject)
{
    // The exact type code is compared first, which also handles null; the cast then confirms the
    // class, so an object that merely carries the code gives null.
    if (!pObject || pObject->Type != TYPE_OFFICIAL_TUNNEL) return nullptr;
    return dynamic_cast<COfficial_Entry_Door*>(pObject);
}

bool COfficial_Entry_Door::OnClick()
{
    return CGameObject::OnClick();
}

// ---- Purchases ---------------------------------------------------------------------------------

void COfficial_Entry_Door::ReceiveUnit(CGameObject* pUnit, int32_t nOrderValue, int32_t nRefund, bool bHeld)
{
    // A unit that already has an item is in the tunnel system, and a second item for it is
    // refused.
    if (!pUnit || pUnit->m_ptItem) return;
    CTunnel_Item* pItem = new (std::nothrow) CTunnel_Item(pUnit, this, nullptr, nOrderValue, nRefund);
    // The allocation comes before the unit is touched, so on failure the unit keeps its path and
    // stays visible.
    if (!pItem) return;
    IDoorUnitDriver& navigators = NavigatorDoorDriver();
    // The unit's movement is ended before it is hidden; otherwise a path from before the purchase
    // could still be followed when it comes out.
    navigators.Stop(pUnit);
    navigators.SetPlannerFlag(pUnit, false);
    navigators.ClearPath(pUnit);
    pItem->Hide();
    // A held item waits until ReleaseHeldUnit changes its state; an arrived one may come out in
    // its turn.
    EnqueueForExit(pItem, bHeld ? TRANSIT_HELD : TRANSIT_ARRIVED);
}

bool COfficial_Entry_Door::CancelOrder(int32_t nOrderValue, int32_t* pnRefund)
{
    // Cleared first, so a caller that ignores the result still reads 0 when no item has that order
    // value.
    if (pnRefund) *pnRefund = 0;
    CTunnel_Item* pItem = m_ExitQueue.FindByOrder(nOrderValue);
    if (!pItem) return false;
    // The item leaves the queue before it is deleted, so the queue is not left pointing at freed
    // memory.
    RemoveFromExitQueue(pItem);
    if (CGameObject* pUnit = pItem->Unit()) {
        // A hired worker goes back on offer with the figures he had.
        if (HasType(pUnit->Type, TYPE_WORKER))
            if (const CWorker* pWorker = dynamic_cast<const CWorker*>(pUnit))
                AddOffer(pWorker->m_fWorkEfficiency, pWorker->m_fCurrentEfficiency, pWorker->m_nSkillLevel,
                         pWorker->m_nStamina, pWorker->m_nMorale);
    }
    // Has to be read before RemoveWithItem, which deletes the item that holds it.
    if (pnRefund) *pnRefund = pItem->m_nRefund;
    RemoveWithItem(pItem);
    return true;
}

int32_t COfficial_Entry_Door::Cancel_Unit(uint16_t oiUnit)
{
    CTunnel_Item* pItem = m_ExitQueue.FindByUnit(oiUnit);
    if (!pItem) return 0;
    // Copied now because the item no longer exists when the value is returned.
    const int32_t nRefund = pItem->m_nRefund;
    RemoveFromExitQueue(pItem);
    if (CGameObject* pUnit = pItem->Unit(); pUnit && pUnit->pParent) {
        TracePrint(1, "*#*# COfficial_Entry_Door::Cancel_Unit(): this shouldn't be happening! the object should be "
                      "unattached when it put in the tunnel\n");
        // A unit still attached to a parent is detached before the deletion, so that the parent
        // keeps no child that is gone.
        pUnit->pParent->Detach(pUnit, 0);
    }
    RemoveWithItem(pItem);
    return nRefund;
}

CTunnel_Item* COfficial_Entry_Door::ReleaseHeldUnit(uint16_t oiUnit)
{
    CTunnel_Item* pItem = m_ExitQueue.FindByUnit(oiUnit);
    // The item keeps its place in the queue; just its state changes, from held to ready.
    if (pItem) pItem->m_State = TRANSIT_ARRIVED;
    return pItem;
}

// ---- The rally point ---------------------------------------------------------------------------

void COfficial_Entry_Door::SetRallyPoint(const Vec3& vPos)
{
    // The height given by the caller is ignored and taken from the ground, so a point from a click
    // or a door model ends up on the terrain.
    m_vRallyPoint = Vec3(vPos.x, GetGroundHeight(vPos.x, vPos.z), vPos.z);
    if (m_pRallyMarker && m_wPlayer == g_nLocalPlayer) {
        m_pRallyMarker->SetPosition(m_vRallyPoint);
        // The tile is assigned after the move, since it depends on the marker's new position.
        if (g_pLandscape) g_pLandscape->AssignToTile(m_pRallyMarker);
    }
}

void COfficial_Entry_Door::OrderRallyPoint(const Vec3& vPos)
{
    SetRallyPoint(vPos);
    // From now on PlaceDoorPoints no longer resets the point to the door's waiting point, and
    // SendToRallyPoint starts sending units.
    m_bRallyPointSet = 1;
    m_bRallyOrderPending = 0;
}

void COfficial_Entry_Door::SendToRallyPoint(uint16_t oiUnit)
{
    // Only infantry go; every other kind stays at the door.
    CGameObject* pUnit = GetGameObject(oiUnit);
    if (m_bRallyPointSet != 1 || !pUnit || !HasType(pUnit->Type, TYPE_PERSON)) return;
    if (CNavigator* pNavigator = GetNavigator(pUnit)) {
        // The old movement is stopped first, so the walk to the rally point starts afresh.
        pNavigator->Stop();
        pNavigator->MoveTo(&m_vRallyPoint, 0.0f, kDoorRallyRadius, kDoorRallyMoveMode);
    }
    // An armed unit also gets the rally point as its defence position, so it does not remain tied
    // to the door.
    if (pUnit->Type & TYPE_ARMED)
        if (CArmed* pArmed = pUnit->AsArmedObject()) pArmed->SetDefencePosition(&m_vRallyPoint);
}

void COfficial_Entry_Door::RemoveRallyMarker()
{
    // Makes a second call harmless, as the pointer is cleared at the end. The marker is hidden and
    // detached before the deletion so that its parent holds no freed child.
    if (!m_pRallyMarker) return;
    m_pRallyMarker->Hide();
    if (m_pRallyMarker->pParent) m_pRallyMarker->pParent->Detach(m_pRallyMarker, 0);
    delete m_pRallyMarker;
    m_pRallyMarker = nullptr;
}

void COfficial_Entry_Door::PlaceDoorPoints()
{
    CBuilding::PlaceDoorPoints();
    // Until a rally point is ordered, the default follows the door whenever its points are placed
    // again. An ordered point is left alone.
    if (m_bRallyPointSet == 0 && m_pDoor) SetRallyPoint(m_pDoor->GetPoint(DOOR_POINT_WAITING));
}

// ---- Checksum and record -----------------------------------------------------------------------

void COfficial_Entry_Door::ComputeChecksum()
{
    CTunnelEntrance::ComputeChecksum();
    uint32_t s = Checksum;
    // The height is left out, as SetRallyPoint derives it from x and z. The marker is left out
    // too, since it exists just for the local owner and would make the sums of two machines
    // differ.
    s = UpdateChecksum(s, &m_vRallyPoint.x, 4, 1);
    s = UpdateChecksum(s, &m_vRallyPoint.z, 4, 1);
    s = UpdateChecksum(s, &m_bRallyOrderPending, 4, 0);
    s = UpdateChecksum(s, &m_bRallyPointSet, 4, 0);
    Checksum = s;
}

void COfficial_Entry_Door::Save(std::vector<uint8_t>& out) const
{
    CTunnelEntrance::Save(out);
    // Three floats and two flags make the 20 bytes of kOfficialDoorRecordBytes. ReadRecord reads
    // them in the same order, so a change here needs the same change there.
    PutF32(out, m_vRallyPoint.x);
    PutF32(out, m_vRallyPoint.y);
    PutF32(out, m_vRallyPoint.z);
    PutU32(out, uint32_t(m_bRallyOrderPending));
    PutU32(out, uint32_t(m_bRallyPointSet));
}

bool COfficial_Entry_Door::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CTunnelEntrance::ReadRecord(in, nLength, bApply)) return false;
    // Without a length there is no door part to read, and the members keep their values.
    if (nLength <= 0) return true;
    Vec3 v;
    int32_t nPending = 0, nSet = 0;
    if (!(in.ReadF32(&v.x) && in.ReadF32(&v.y) && in.ReadF32(&v.z) && in.ReadI32(&nPending) && in.ReadI32(&nSet)))
        return false;
    // SendToRallyPoint tests the flag against 1 and PlaceDoorPoints against 0, so a value such as
    // 2 would satisfy neither. The check comes before the door's own members are written.
    if (nPending < 0 || nPending > 1 || nSet < 0 || nSet > 1) return false;
    if (bApply) {
        m_vRallyPoint = v;
        m_bRallyOrderPending = nPending;
        m_bRallyPointSet = nSet;
        if (m_pRallyMarker) m_pRallyMarker->SetPosition(m_vRallyPoint);
    }
    return true;
}

// ---- Finding the door --------------------------------------------------------------------------

COfficial_Entry_Door* FindNearestOfficialEntryDoor(int nPlayer, const Vec3* pPos)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return nullptr;
    COfficial_Entry_Door* pBest = nullptr;
    // Also the search limit: a door at this distance or farther is not returned.
    float fBest = 100000.0f;
    int nSteps = 0;
    for (CGameObject* p = g_aPlayers[nPlayer].GetFirstObject(); p; p = p->GetNextPlayerObject()) {
        // Bounds the walk, so a list linked into a ring cannot hang the game.
        if (++nSteps > kMaxObjects) break;
        COfficial_Entry_Door* pDoor = AsOfficialEntryDoor(p);
        if (!pDoor || (pDoor->State & STATE_DESTROYED)) continue;
        if (!pPos) return pDoor;
        const float d = TunnelGroundDistance(pDoor->vWorldPos, *pPos);
        // The strict comparison keeps the earlier door when two are equally far away.
        if (d < fBest) {
            fBest = d;
            pBest = pDoor;
        }
    }
    return pBest;
}

// ---- Hooks -------------------------------------------------------------------------------------

namespace {

} // namespace

CGameObject* ConstructOfficialEntryDoor(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // Gives null when memory runs out. The door is built as a new one, not a loaded one, and makes
    // its tunnel.
    return new (std::nothrow) COfficial_Entry_Door(pMsg, pSpec, false, true);
}
