// Transit items: a hidden unit's stand-in inside a tunnel. Its step, its movement along the
// sections, its headings, hiding and showing its unit, its death, and its records.
#include "units/Tunnel.h"

#include "Camera.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "units/TunnelEntrance.h"
#include "units/TunnelFight.h"

// Moves a hidden unit through a tunnel by means of an item that carries a position, a section and
// a heading in its place. Step first moves the item by the time elapsed, then acts on its state,
// from approaching through travelling and arrival to waiting at the exit. Hide and Show take the
// unit off the map and put it back, and RebuildTunnelChain keeps g_TunnelChain in line with them.
// Unit and item are tied by the item's object id and the unit's m_ptItem; both must agree before
// the unit is chained or disposed of. Records are read in two passes, plain fields first and links
// once the objects can be looked up by id.
int32_t g_nTunnelItemSerial = 0;
CGameObject* g_TunnelChain = nullptr;

namespace {

// The State bit of a unit inside a tunnel (it is then in g_TunnelChain, on no square).
constexpr uint32_t kStateHidden = 0x10000;
// Within this of its heading an item has arrived.
constexpr float kArrivalDistance = 3.0f;
// The sections an item looks ahead.
constexpr int kLookAhead = 6;

// The test relies on the order of the state values: the states between travelling and waiting at
// the exit must stay contiguous.
bool HidesUnit(int32_t nState) { return nState >= TRANSIT_TRAVELLING && nState <= TRANSIT_AT_EXIT; }

constexpr uint32_t kItemKinds = 1u << TUNNEL_KIND_ITEM | 1u << TUNNEL_KIND_BURROWER_ITEM;

}  // namespace

// g_TunnelChain holds exactly the hidden units of live items. It is relinked from the items
// whenever a unit is hidden, shown or disposed of, and before the slice reads it, so it
// never leads through a unit that was deleted behind the tunnel's back.
void RebuildTunnelChain()
{
    CGameObject* pLast = nullptr;
    g_TunnelChain = nullptr;
    for (CTunnelObject* p = g_TunnelObjects.First(); p; p = p->m_pNextObject) {
        // The kind is tested as a bit in the mask, which is what permits the static_cast below.
        if (!(kItemKinds & (1u << p->m_nKind))) continue;
        CGameObject* pUnit = static_cast<CTunnel_Item*>(p)->Unit();
        // The unit must name this very item. If two items carry the same unit id, the unit is
        // still chained once, which keeps the chain free of loops.
        if (!pUnit || !(pUnit->State & kStateHidden) || pUnit->m_ptItem != p) continue;
        // The link is cleared as the unit is added, so the last unit ends the chain without a
        // separate step.
        pUnit->m_pNextInSquare = nullptr;
        if (pLast) pLast->m_pNextInSquare = pUnit;
        else g_TunnelChain = pUnit;
        pLast = pUnit;
    }
}

namespace {

// Takes a hidden unit out of the world for good: no death effects, no score.
void DisposeOfUnit(CGameObject* pUnit)
{
    pUnit->m_ptItem = nullptr;
    // A hidden unit stands on no square; one that is not hidden yet must leave its square's
    // chain, or the chain would keep pointing at it.
    if (pUnit->m_wSquare != kNoObject && !UnlinkFromSquare(pUnit, pUnit->m_wSquare))
        ReportObjectNotOnSquare(pUnit->m_wSquare, pUnit);
    pUnit->m_wSquare = kNoObject;
    UnlinkFromObjectChain(pUnit);
    // The table slot is emptied only while it still holds this unit, so an object that has taken
    // over the id is left alone.
    if (pUnit->m_oi < kMaxObjects && g_apObjects[pUnit->m_oi] == pUnit) g_apObjects[pUnit->m_oi] = nullptr;
    // With the back link and the table slot cleared, the rebuilt chain leaves this unit out. That
    // has to happen before the delete, or the chain would lead into freed memory.
    RebuildTunnelChain();
    pUnit->m_pNextInSquare = nullptr;
    if (pUnit->pParent) pUnit->pParent->Detach(pUnit, 0);
    pUnit->C3DObject::Destroy();
    delete pUnit;
}

}  // namespace

CTunnel_Item::CTunnel_Item()
{
    m_nKind = TUNNEL_KIND_ITEM;
    g_nTunnelItemSerial = 0;
}

CTunnel_Item::CTunnel_Item(CGameObject* pUnit, CGameObject* pDoor, CTunnel* pTunnel, int32_t nOrderValue,
                           int32_t nRefund)
{
    g_TunnelObjects.Add(this);
    m_nKind = TUNNEL_KIND_ITEM;
    m_nSerial = ++g_nTunnelItemSerial;
    m_nOrderValue = nOrderValue;
    m_nRefund = nRefund;
    m_pUnit = pUnit;
    m_oiUnit = pUnit ? pUnit->m_oi : kNoObject;
    m_pTunnel = pTunnel;
    m_pHeadingDoor = pDoor;
    m_oiHeading = pDoor ? pDoor->m_oi : kNoObject;
    if (pUnit) {
        pUnit->m_ptItem = this;
        // The item starts at the unit's place and from then on keeps its own position, while the
        // hidden unit stays where it was.
        m_vVirtualPos = pUnit->vWorldPos;
        if (CMoveable* pMover = pUnit->AsMoveableObject()) m_fSpeed = pMover->m_Navigator.m_fCurrentSpeed;
    }
}

CTunnel_Item::~CTunnel_Item()
{
    // Taken before Remove, so the test at the end sees the state the item had on entry.
    const bool bRegistered = m_bRegistered;
    g_TunnelObjects.Remove(this);
    // Nothing may keep pointing here.
    LeaveQueue();
    LeaveSection();
    ReleaseAttackers();
    StopTargeting();
    if (CGameObject* pUnit = Unit()) {
        if (pUnit->m_ptItem == this) {
            // Deleting an item that hides a unit takes the unit with it. Code that wants the unit
            // to live clears its m_ptItem first, as DeleteItem does for the entrance.
            if (HidesUnit(m_State)) DisposeOfUnit(pUnit);
            else pUnit->m_ptItem = nullptr;
        }
    }
    m_pUnit = nullptr;
    // Counting starts again at 1 after this, so m_nSerial is no unique key; links between objects
    // use m_nId.
    if (bRegistered) g_nTunnelItemSerial = 0;
}

CGameObject* CTunnel_Item::Unit() const
{
    // Refreshed from the id: none when the id's table entry is empty.
    CTunnel_Item* pSelf = const_cast<CTunnel_Item*>(this);
    pSelf->m_pUnit = m_oiUnit < kMaxObjects ? g_apObjects[m_oiUnit] : nullptr;
    return m_pUnit;
}

CGameObject* CTunnel_Item::HeadingDoor() const
{
    // Pointer and id must agree with the object table. The stored pointer is compared but not
    // followed, so a door that has been deleted gives null.
    return m_pHeadingDoor && m_oiHeading < kMaxObjects && g_apObjects[m_oiHeading] == m_pHeadingDoor ? m_pHeadingDoor
                                                                                                   : nullptr;
}

CGameObject* CTunnel_Item::Get_Opposite_Door() const
{
    CGameObject* pDoor = HeadingDoor();
    if (!m_pTunnel || !pDoor) return nullptr;
    return pDoor == m_pTunnel->DoorA() ? m_pTunnel->DoorB() : m_pTunnel->DoorA();
}

void CTunnel_Item::LeaveQueue()
{
    // The link remembers which list holds the item, so no caller has to know the queue.
    if (m_QueueLink.pList) static_cast<CTunnelItemQueue*>(const_cast<void*>(m_QueueLink.pList))->Remove(this);
}

void CTunnel_Item::EnterSection(CTunnelSection* pSection)
{
    LeaveSection();
    // m_pSection is set only when the section's list took the item, so the pointer and the list
    // agree.
    if (pSection && pSection->m_Items.Append(this)) m_pSection = pSection;
}

void CTunnel_Item::LeaveSection()
{
    if (m_SectionLink.pList) static_cast<CSectionItemList*>(const_cast<void*>(m_SectionLink.pList))->Remove(this);
    m_pSection = nullptr;
}

void CTunnel_Item::StopTargeting()
{
    if (m_pTarget) m_pTarget->m_Attackers.Remove(this);
    m_pTarget = nullptr;
}

void CTunnel_Item::AddAttacker(CTunnel_Item* pItem) { m_Attackers.Append(pItem); }

void CTunnel_Item::ReleaseAttackers()
{
    while (CTunnel_Item* p = m_Attackers.m_pFirst) {
        // StopTargeting removes the attacker from this list, and the other branch removes it
        // directly. Either way the head changes, so the loop comes to an end.
        if (p->m_pTarget == this) p->StopTargeting();
        else m_Attackers.Remove(p);
    }
}

// ---- Headings ---------------------------------------------------------------------------------

namespace {

bool EndSectionHasPrevious(CGameObject* pDoor)
{
    const CTunnelEntrance* pEntrance = AsTunnelEntrance(pDoor);
    const CTunnelSection* pEnd = pEntrance ? pEntrance->GetEndSection() : nullptr;
    // True for a door at the far end of the section chain. A door that is lost, is no entrance or
    // has no end section gives false.
    return pEnd && pEnd->Previous();
}

}  // namespace

void CTunnel_Item::SetHeading(CGameObject* pDoor)
{
    m_pHeadingDoor = pDoor;
    // Without a section just the pointer changes; the direction, the position and the heading id
    // keep their values.
    if (!pDoor || !m_pSection) return;
    if (EndSectionHasPrevious(pDoor)) {
        m_dwState |= ITEM_FORWARD;
        m_vLeaving = m_pSection->m_vEndA;
    } else {
        m_dwState &= ~ITEM_FORWARD;
        m_vLeaving = m_pSection->m_vEndB;
    }
    m_vHeading = pDoor->vWorldPos;
    m_bHeading = 1;
    m_oiHeading = pDoor->m_oi;
    // The distance is counted from the end being left. In a section 40 long, an item 10 from end A
    // has 10 when moving forward, and 30 after turning round.
    m_fDistAlongSection = TunnelGroundDistance(m_vLeaving, m_vVirtualPos);
}

void CTunnel_Item::HeadForNearestDoor()
{
    if (m_pTunnel) SetHeading(m_pTunnel->GetNearestDoor(m_vVirtualPos));
}

void CTunnel_Item::HeadForFarEnd()
{
    if (!m_pTunnel) return;
    // The nearest door settles the direction: the item is sent away from it, the reverse of what
    // SetHeading would choose for that door.
    CGameObject* pNearest = m_pTunnel->GetNearestDoor(m_vVirtualPos);
    m_pHeadingDoor = nullptr;
    m_bHeading = 1;
    // A set m_bHeading together with no door id means heading for the end of the digging. Step
    // relies on this pair to tell it from a lost door.
    m_oiHeading = kNoObject;
    m_vHeading = m_pTunnel->m_vDigHead;
    if (!m_pSection) return;
    if (pNearest && EndSectionHasPrevious(pNearest)) {
        m_dwState &= ~ITEM_FORWARD;
        m_vLeaving = m_pSection->m_vEndB;
    } else {
        m_dwState |= ITEM_FORWARD;
        m_vLeaving = m_pSection->m_vEndA;
    }
    m_fDistAlongSection = TunnelGroundDistance(m_vLeaving, m_vVirtualPos);
}

void CTunnel_Item::MoveTowards(const Vec3& vPos)
{
    if (m_State != TRANSIT_TRAVELLING || !m_pTunnel) return;
    CGameObject* pA = m_pTunnel->DoorA();
    CGameObject* pB = m_pTunnel->DoorB();
    if (pA && pB) {
        // On equal distances door A is chosen.
        SetHeading(TunnelGroundDistance(pB->vWorldPos, vPos) < TunnelGroundDistance(pA->vWorldPos, vPos) ? pB : pA);
        return;
    }
    CGameObject* pDoor = pA ? pA : pB;
    if (!pDoor) return;
    // With one door the choice is between that door and the dig head, and a tie goes to the door.
    if (TunnelGroundDistance(vPos, m_pTunnel->m_vDigHead) < TunnelGroundDistance(vPos, pDoor->vWorldPos))
        HeadForFarEnd();
    else
        SetHeading(pDoor);
}

void CTunnel_Item::Stop()
{
    // A zero time keeps Move from advancing the item, and the cleared m_bHeading keeps Step from
    // starting the clock again.
    m_dwTime = 0;
    m_pHeadingDoor = nullptr;
    m_bHeading = 0;
    m_oiHeading = kNoObject;
}

void CTunnel_Item::OnDoorLost(CGameObject* pEntrance)
{
    const bool bSurvives = m_pTunnel && pEntrance && !m_pTunnel->Get_Opposite_Door(pEntrance);
    if (!bSurvives) {
        // The item is marked and its unit loses its hit points; neither is deleted here.
        m_nState = TUNNEL_OBJECT_DEAD;
        if (CGameObject* pUnit = Unit()) pUnit->m_dwCurrentHitPoints = 0;
        return;
    }
    // A survivor heading for the lost door heads for the nearest door that remains.
    if (HeadingDoor() == pEntrance || m_oiHeading == pEntrance->m_oi) {
        CGameObject* pA = m_pTunnel->DoorA();
        CGameObject* pB = m_pTunnel->DoorB();
        CGameObject* pRemaining = pA == pEntrance   ? pB
                                  : pB == pEntrance ? pA
                                                    : m_pTunnel->GetNearestDoor(m_vVirtualPos);
        if (pRemaining) SetHeading(pRemaining);
        else Stop();
    }
}

// ---- Hiding, showing and killing the unit -----------------------------------------------------

void CTunnel_Item::Hide()
{
    CGameObject* pUnit = Unit();
    if (!pUnit) return;
    // The bit is set directly: SetState treats this bit as a one-shot request and drops it.
    pUnit->State |= kStateHidden;
    if (pUnit->m_wSquare != kNoObject) {
        if (!UnlinkFromSquare(pUnit, pUnit->m_wSquare)) ReportObjectNotOnSquare(pUnit->m_wSquare, pUnit);
    }
    pUnit->m_wSquare = kNoObject;
    pUnit->m_ptItem = this;
    m_State = TRANSIT_TRAVELLING;
    // The chain takes in units that have the hidden bit and name their item, so it is rebuilt
    // after both are set.
    RebuildTunnelChain();
}

void CTunnel_Item::Show()
{
    CGameObject* pUnit = Unit();
    // A unit that is not hidden is left untouched, which keeps it from being added to its map
    // square a second time.
    if (!pUnit || !(pUnit->State & kStateHidden)) return;
    pUnit->State &= ~kStateHidden;
    int nSteps = 0;
    // Children have the bit cleared as well; the count bounds the walk over a damaged chain.
    for (CGameObject* pChild = pUnit->GetFirstGameObjectChild(); pChild && ++nSteps <= kLoopSentryLimit;
         pChild = CGameObject::NextGameObjectSibling(pChild))
        pChild->State &= ~kStateHidden;
    // The tunnel chain and the chains of the map squares share one link field. The unit must be
    // out of the first before AppendToSquare uses that field for the second.
    RebuildTunnelChain();
    pUnit->m_pNextInSquare = nullptr;
    const uint16_t wSquare = ComputeMapSquare(pUnit->vWorldPos.x, pUnit->vWorldPos.z);
    // A position without a valid square leaves the unit shown but on no square.
    if (wSquare != kNoObject) AppendToSquare(pUnit, wSquare);
    pUnit->m_wSquare = wSquare;
    pUnit->QuantizeTransform();
}

void CTunnel_Item::Kill()
{
    LeaveQueue();
    ReleaseAttackers();
    StopTargeting();
    LeaveSection();
    if (CGameObject* pUnit = Unit()) {
        // The cameras let go of the unit before it is deleted, so none is left following freed
        // memory.
        for (CSplineCamera& camera : g_Cameras) camera.ForgetObject(pUnit);
        DisposeOfUnit(pUnit);
    }
    m_pUnit = nullptr;
}

// ---- The step and the movement ----------------------------------------------------------------

void CTunnel_Item::Step(uint32_t dwNow)
{
    // Moving comes first, so the state is judged at the new position. A call makes at most one
    // step through the switch: an approaching item that gets near the door starts travelling in
    // the next call at the earliest.
    Move(dwNow);
    CGameObject* pUnit = Unit();
    switch (m_State) {
    case TRANSIT_APPROACHING:
        if (CGameObject* pDoor = HeadingDoor(); pDoor && pUnit &&
                                                TunnelGroundDistance(pDoor->vWorldPos, pUnit->vWorldPos) < 50.0f)
            m_State = TRANSIT_ENTERING_FIRST;
        break;
    case 1: case 2: case 3: case 4: case 5: {
        // Travel starts from where the unit stands, with the door it came through as the point
        // left behind. The item then turns to the opposite door, or to the dig head when there is
        // none.
        if (pUnit) m_vVirtualPos = pUnit->vWorldPos;
        if (CGameObject* pDoor = HeadingDoor()) m_vLeaving = pDoor->vWorldPos;
        m_fDistFromStart = 0.0f;
        m_dwTime = 0;
        SetHeading(Get_Opposite_Door());
        if (CGameObject* pDoor = HeadingDoor()) {
            m_vHeading = pDoor->vWorldPos;
        } else {
            m_pHeadingDoor = nullptr;
            if (m_pTunnel) m_vHeading = m_pTunnel->m_vDigHead;
            m_oiHeading = kNoObject;
            m_bHeading = 1;
        }
        m_State = TRANSIT_TRAVELLING;
        break;
    }
    case TRANSIT_TRAVELLING: {
        const bool bArmed = pUnit && (pUnit->Type & TYPE_ARMED);
        const bool bFired = bArmed && Fight(this);
        const int nOwner = pUnit ? int(pUnit->m_wPlayer) : -1;
        const bool bLocal = pUnit && pUnit->m_wPlayer == g_nLocalPlayer;
        if (m_pSection) {
            // The item's own section gets 7, or 8 when it fired, and those ahead get 6, 5, 4 and
            // so on down to 1. Ahead, the larger value wins, so an item further back does not dim
            // a section that is already brighter.
            if (bLocal) m_pSection->m_nDisplayLevel = bFired ? 8 : 7;
            m_pSection->SetKnownTo(nOwner);
            CTunnelSection* s = m_pSection;
            for (int nCount = kLookAhead; nCount > 0; --nCount) {
                s = IsForward() ? s->Next() : s->Previous();
                if (!s) break;
                if (s->IsDying()) HeadForNearestDoor();
                if (bLocal) s->m_nDisplayLevel = std::max(s->m_nDisplayLevel, int32_t(nCount));
                s->SetKnownTo(nOwner);
            }
        }
        if (!HeadingDoor() && m_oiHeading != kNoObject && m_pTunnel) {
            // The door it was heading for is gone: the nearest that remains, or it stops.
            HeadForNearestDoor();
            if (!HeadingDoor()) Stop();
        }
        if (CGameObject* pDoor = HeadingDoor()) {
            if (TunnelGroundDistance(m_vVirtualPos, pDoor->vWorldPos) < kArrivalDistance) m_State = TRANSIT_ARRIVED;
        } else if (m_bHeading && m_pTunnel && m_pTunnel->DoorA() && m_pTunnel->DoorB() &&
                   (m_dwState & ITEM_AT_HEADING)) {
            m_State = TRANSIT_ARRIVED;
            SetHeading(m_pTunnel->GetNearestDoor(m_vVirtualPos));
        }
        // A target stops the clock, so the item stands while it fights. Afterwards the clock
        // starts at the present time, and the time spent fighting is not turned into distance.
        if (m_pTarget) m_dwTime = 0;
        else if (m_dwTime == 0 && m_bHeading) m_dwTime = dwNow;
        break;
    }
    case TRANSIT_ARRIVED:
        if (m_pTunnel) {
            if (!HeadingDoor()) {
                // Its door was lost on the way out: it turns to the nearest that remains.
                HeadForNearestDoor();
                // It goes back to travelling towards the new door. With no door left it stays in
                // this state and looks again in the next step.
                if (HeadingDoor()) m_State = TRANSIT_TRAVELLING;
                break;
            }
            m_pTunnel->RemoveItem(this);
        }
        m_State = TRANSIT_AT_EXIT;
        break;
    default: break;
    }
}

void CTunnel_Item::Move(uint32_t dwNow)
{
    CGameObject* pUnit = Unit();
    if (m_dwTime != 0 && pUnit) {
        const float fSpeed = pUnit->m_pSpec ? float(pUnit->m_pSpec->ground.wSpeed) : 0.0f;
        // The speed is distance per 1000 ms: at speed 20, a step of 100 ms covers 2.
        const float d = fSpeed / 1000.0f * float(dwNow - m_dwTime);
        StepAlongSections(d);
        // This relies on the section and the distance along it that StepAlongSections has just
        // set.
        UpdatePosition(d);
        m_dwTime = dwNow;
    } else {
        // An item that stands still is not at its heading; the flag is earned anew by moving.
        m_dwState &= ~ITEM_AT_HEADING;
    }
}

void CTunnel_Item::StepAlongSections(float d)
{
    CTunnelSection* s = m_pSection;
    if (!s) return;
    // r is the way left in the current section. Example: length 40, 30 already covered and d = 15
    // give r = 10, so the item crosses into the next section, also 40 long, and r becomes 50. The
    // new distance is 15 - (50 - 40) = 5. Without a crossing, d = 5 gives 5 - (10 - 40) = 35.
    float r = s->m_fLength - m_fDistAlongSection;
    while (d > r) {
        CTunnelSection* pNext = IsForward() ? s->Next() : s->Previous();
        // At the end of the chain the item stays in the last section.
        if (!pNext) break;
        s = pNext;
        r += s->m_fLength;
    }
    EnterSection(s);
    m_fDistAlongSection = d - (r - s->m_fLength);
}

void CTunnel_Item::UpdatePosition(float d)
{
    if (m_bHeading) {
        m_fDistFromStart += d;
        const float fLeg = TunnelGroundDistance(m_vLeaving, m_vHeading);
        // A leg of no length counts as completed, which also avoids dividing by zero.
        const float f = fLeg == 0.0f ? 1.0f : m_fDistFromStart / fLeg;
        if (f >= 1.0f) {
            m_vVirtualPos = m_vHeading;
            m_dwState |= ITEM_AT_HEADING;
        } else {
            m_vVirtualPos.x = m_vLeaving.x + (m_vHeading.x - m_vLeaving.x) * f;
            m_vVirtualPos.z = m_vLeaving.z + (m_vHeading.z - m_vLeaving.z) * f;
            // On a leg of 100 with 98 covered, the item is 2 from its heading, under the limit of
            // 3, so it counts as there.
            if (TunnelGroundDistance(m_vHeading, m_vVirtualPos) < kArrivalDistance) m_dwState |= ITEM_AT_HEADING;
            else m_dwState &= ~ITEM_AT_HEADING;
        }
    }
    if (!m_pSection) return;
    // The straight line above serves to decide the arrival flag. The position that remains is the
    // one along the section, measured from the end where the item came in, so that it follows the
    // bends of the tunnel.
    if (IsForward()) PointAlong(&m_vVirtualPos, m_pSection->m_vEndA, m_pSection->m_vEndB, m_fDistAlongSection);
    else PointAlong(&m_vVirtualPos, m_pSection->m_vEndB, m_pSection->m_vEndA, m_fDistAlongSection);
}

// ---- Records ----------------------------------------------------------------------------------

void CTunnel_Item::Save(std::vector<uint8_t>& out) const
{
    CTunnelObject::Save(out);
    TunnelPutU32(out, uint32_t(g_nTunnelItemSerial));
    TunnelPutU32(out, uint32_t(m_nSerial));
    TunnelPutU32(out, uint32_t(m_State));
    TunnelPutU16(out, m_oiUnit);
    TunnelPutVec(out, &m_vVirtualPos.x);
    TunnelPutVec(out, &m_vHeading.x);
    TunnelPutVec(out, &m_vLeaving.x);
    TunnelPutU16(out, m_oiHeading);
    TunnelPutU32(out, uint32_t(m_bHeading));
    TunnelPutF32(out, m_fDistAlongSection);
    TunnelPutF32(out, m_fDistFromStart);
    TunnelPutF32(out, m_fSpeed);
    TunnelPutU32(out, m_dwTime);
    // The direction of travel, the arrival and the burrower bits: without them a loaded item
    // would travel the wrong way.
    TunnelPutU32(out, m_dwState);
    // What a purchase waiting at the official door gives back when it is handed back.
    TunnelPutU32(out, uint32_t(m_nRefund));
}

bool CTunnel_Item::Load(CRecordReader& in, int nVersion, bool bApply)
{
    if (!CTunnelObject::Load(in, nVersion, bApply)) return false;
    int32_t nCounter, nSerial, nState, bHeading;
    uint16_t oiUnit, oiHeading;
    Vec3 vPos, vHeading, vLeaving;
    float fAlong, fFromStart, fSpeed;
    uint32_t dwTime, dwState;
    int32_t nRefund = 0;
    // The fields are read into locals first, so a short record changes none of them. The order has
    // to match Save.
    if (!in.ReadI32(&nCounter) || !in.ReadI32(&nSerial) || !in.ReadI32(&nState) || !in.ReadU16(&oiUnit) ||
        !TunnelReadVec(in, &vPos.x) || !TunnelReadVec(in, &vHeading.x) || !TunnelReadVec(in, &vLeaving.x) ||
        !in.ReadU16(&oiHeading) || !in.ReadI32(&bHeading) || !in.ReadF32(&fAlong) || !in.ReadF32(&fFromStart) ||
        !in.ReadF32(&fSpeed) || !in.ReadU32(&dwTime) || !in.ReadU32(&dwState) || !in.ReadI32(&nRefund))
        return false;
    if (bApply) {
        // Reading restores the counter (the registry's reader puts it back when it refuses
        // its block).
        g_nTunnelItemSerial = nCounter;
        // The counter is also kept in the item, because reading the next item overwrites the
        // global one.
        m_nSerialCounterRead = nCounter;
        m_nSerial = nSerial;
        m_State = nState;
        m_oiUnit = oiUnit;
        m_vVirtualPos = vPos;
        m_vHeading = vHeading;
        m_vLeaving = vLeaving;
        m_oiHeading = oiHeading;
        m_bHeading = bHeading;
        m_fDistAlongSection = fAlong;
        m_fDistFromStart = fFromStart;
        m_fSpeed = fSpeed;
        m_dwTime = dwTime;
        m_dwState = dwState;
        m_nRefund = nRefund;
    }
    return true;
}

void CTunnel_Item::SaveLinks(std::vector<uint8_t>& out) const
{
    // The reference is written as empty when the id no longer names an object, whatever m_oiUnit
    // still says.
    CGameObject* pUnit = m_oiUnit < kMaxObjects ? g_apObjects[m_oiUnit] : nullptr;
    TunnelPutObjectRef(out, pUnit != nullptr, m_oiUnit);
    TunnelPutRef(out, m_pTunnel);
    CGameObject* pDoor = HeadingDoor();
    TunnelPutObjectRef(out, pDoor != nullptr, pDoor ? pDoor->m_oi : kNoObject);
    TunnelPutRef(out, m_pTarget);
    TunnelPutRef(out, m_QueueLink.pNext);
    TunnelPutRef(out, m_QueueLink.pPrev);
    TunnelPutRef(out, m_SectionLink.pNext);
    TunnelPutRef(out, m_SectionLink.pPrev);
    TunnelPutRef(out, m_AttackerLink.pNext);
    TunnelPutRef(out, m_AttackerLink.pPrev);
    TunnelPutRef(out, m_pSection);
    // The attackers are written as a count and their ids in list order, so loading gives the same
    // order back.
    TunnelPutU32(out, uint32_t(m_Attackers.m_nCount));
    for (CTunnel_Item* p = m_Attackers.m_pFirst; p; p = CAttackerList::Next(p)) TunnelPutU32(out, uint32_t(p->m_nId));
}

bool CTunnel_Item::LoadLinks(CRecordReader& in, int /*nVersion*/, bool bApply)
{
    uint16_t oiUnit, oiDoor;
    int32_t nTunnel, nTarget, anLinks[6], nSection, nCount;
    if (!TunnelReadObjectRef(in, &oiUnit) || !TunnelReadRef(in, &nTunnel) || !TunnelReadObjectRef(in, &oiDoor) ||
        !TunnelReadRef(in, &nTarget))
        return false;
    // The list links are the lists' own: their records rebuild them, so these are only checked.
    for (int32_t& n : anLinks)
        if (!TunnelReadRef(in, &n)) return false;
    if (!TunnelReadRef(in, &nSection) || !in.ReadCount(kMaxTunnelObjects, 4, &nCount)) return false;
    // The count was checked against kMaxTunnelObjects first, so a damaged record cannot ask for a
    // huge buffer.
    std::vector<int32_t> attackers(size_t(nCount), 0);
    for (int32_t& n : attackers)
        if (!in.ReadI32(&n)) return false;
    // Up to here nothing has changed, so a call with bApply false is a pure check of the record.
    if (!bApply) return true;

    m_oiUnit = oiUnit;
    // Objects are looked up by id and kind, so those named must already be in the registry. An id
    // of the wrong kind gives null, which is what makes the static_cast valid.
    m_pTunnel = static_cast<CTunnel*>(FindTunnelObjectOfKinds(nTunnel, 1u << TUNNEL_KIND_TUNNEL));
    m_pHeadingDoor = GetGameObject(oiDoor);
    auto* pTarget = static_cast<CTunnel_Item*>(FindTunnelObjectOfKinds(nTarget, kItemKinds));
    // An item that names itself is given no target, as it would otherwise stand and fire at its
    // own unit.
    m_pTarget = pTarget != this ? pTarget : nullptr;
    // An item that already has a section keeps its place there.
    if (!m_pSection) {
        if (auto* s = static_cast<CTunnelSection*>(FindTunnelObjectOfKinds(nSection, 1u << TUNNEL_KIND_SECTION)))
            EnterSection(s);
    }
    for (int32_t nId : attackers) {
        auto* p = static_cast<CTunnel_Item*>(FindTunnelObjectOfKinds(nId, kItemKinds));
        if (p && p != this) m_Attackers.Append(p);
    }
    if (CGameObject* pUnit = Unit()) {
        // Another item that already holds the unit keeps it.
        if (!pUnit->m_ptItem || pUnit->m_ptItem == this) {
            pUnit->m_ptItem = this;
            if (HidesUnit(m_State)) {
                // Hide sets the state to travelling. The saved one is put back, so an item that
                // had arrived is still recognised by RebuildExitQueue.
                const int32_t nState = m_State;
                Hide();
                m_State = nState;
            }
        }
    }
    return true;
}
