// Tunnels: the per-slice step, doors, queues, the loss of a door, the recall and records.
#include "units/Tunnel.h"

#include "3DObject.h"
#include "3derr.h"
#include "ModelAnim.h"
#include "RecordBytes.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"
#include "objects/ObjectRecord.h"
#include "units/Burrower.h"
#include "units/TunnelEntrance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float TunnelGroundDistance(const Vec3& a, const Vec3& b)
{
    // Offsets of 30 and 40 give 70 - 15 = 55, where the straight line is 50. No square root is
    // taken.
    const float dx = std::fabs(a.x - b.x);
    const float dz = std::fabs(a.z - b.z);
    return dx + dz - 0.5f * std::min(dx, dz);
}

void PointAlong(Vec3* pOut, const Vec3& vFrom, const Vec3& vTo, float d)
{
    const float fLength = TunnelGroundDistance(vFrom, vTo);
    // The zero test also keeps the divisions below from dividing by zero when the two points share
    // their ground position.
    if (d > fLength || fLength == 0.0f) {
        *pOut = vTo;
        return;
    }
    // From (0, 0) to (30, 40) the length is 55, so d = 11 gives (6, 8), itself 14 - 3 = 11 away by
    // the same measure. Each line reads one axis, so pOut may be vFrom itself.
    pOut->x = vFrom.x + (vTo.x - vFrom.x) * d / fLength;
    pOut->z = vFrom.z + (vTo.z - vFrom.z) * d / fLength;
}

CTunnel_Item* CTunnelItemQueue::FindByUnit(uint16_t oiUnit) const
{
    // Compares the stored id and does not ask for the live unit, so an item whose unit has gone is
    // still found.
    for (CTunnel_Item* p = m_pFirst; p; p = Next(p))
        if (p->m_oiUnit == oiUnit) return p;
    return nullptr;
}

CTunnel_Item* CTunnelItemQueue::FindByOrder(int32_t nOrderValue) const
{
    for (CTunnel_Item* p = m_pFirst; p; p = Next(p))
        if (p->m_nOrderValue == nOrderValue) return p;
    return nullptr;
}

namespace {

// The door's object while it still lives under its id.
CGameObject* LiveDoor(CGameObject* pDoor, uint16_t oi)
{
    // The pointer is compared with the table entry and not followed, so a destroyed door is
    // recognised without touching its memory, even when another object has taken over its id. The
    // range test must come before the table is indexed.
    return pDoor && oi < kMaxObjects && g_apObjects[oi] == pDoor ? pDoor : nullptr;
}

}  // namespace

// ---- The tunnel ---------------------------------------------------------------------------------

CTunnel::CTunnel() { m_nKind = TUNNEL_KIND_TUNNEL; }

// Start, dig head and origin all begin at the entrance. The step time is set to now, so Step does
// nothing until the game time changes.
CTunnel::CTunnel(CGameObject* pEntrance)
{
    g_TunnelObjects.Add(this);
    m_nKind = TUNNEL_KIND_TUNNEL;
    SetDoorA(pEntrance);
    if (pEntrance) {
        m_vStart = pEntrance->vWorldPos;
        m_vDigHead = pEntrance->vWorldPos;
        m_vOrigin = pEntrance->vWorldPos;
    }
    m_dwLastStepTime = g_dwGameTime;
}

CTunnel::~CTunnel()
{
    // Leaves the registry first, so the walk below does not meet this tunnel. Clearing the lists
    // unlinks the members without deleting them; otherwise their links would go on naming lists
    // that die with the tunnel.
    g_TunnelObjects.Remove(this);
    m_QueueA.Clear();
    m_QueueB.Clear();
    m_Sections.Clear();
    // Items waiting at a door outside the tunnel may still name it.
    for (CTunnelObject* p = g_TunnelObjects.First(); p; p = p->m_pNextObject) {
        // The kind is tested before the cast because the registry holds sections and tunnels as
        // well as items.
        if (p->m_nKind != TUNNEL_KIND_ITEM && p->m_nKind != TUNNEL_KIND_BURROWER_ITEM) continue;
        auto* pItem = static_cast<CTunnel_Item*>(p);
        if (pItem->m_pTunnel == this) pItem->m_pTunnel = nullptr;
    }
}

CGameObject* CTunnel::DoorA() const { return LiveDoor(m_pDoorA, m_oiDoorA); }
CGameObject* CTunnel::DoorB() const { return LiveDoor(m_pDoorB, m_oiDoorB); }

void CTunnel::SetDoorA(CGameObject* pDoor)
{
    // The id is kept beside the pointer because LiveDoor needs both to tell whether the door still
    // exists.
    m_pDoorA = pDoor;
    m_oiDoorA = pDoor ? pDoor->m_oi : kNoObject;
}

void CTunnel::SetDoorB(CGameObject* pDoor)
{
    m_pDoorB = pDoor;
    m_oiDoorB = pDoor ? pDoor->m_oi : kNoObject;
}

CGameObject* CTunnel::Get_Opposite_Door(CGameObject* pDoor) const
{
    if (!pDoor) return nullptr;
    CGameObject* pA = DoorA();
    CGameObject* pB = DoorB();
    if (pDoor == pA && pB) return pB;
    return pA;
}

CGameObject* CTunnel::GetNearestDoor(const Vec3& vPos) const
{
    CGameObject* pA = DoorA();
    CGameObject* pB = DoorB();
    // With neither door alive this yields pB, which is then null.
    if (!pA || !pB) return pA ? pA : pB;
    return TunnelGroundDistance(pB->vWorldPos, vPos) < TunnelGroundDistance(pA->vWorldPos, vPos) ? pB : pA;
}

void CTunnel::MarkOccupied(int nPlayer)
{
    // Shifting a 32-bit value by 32 or more, or by a negative count, is undefined, hence the range
    // test. Player 3 sets bit 0x8.
    if (nPlayer >= 0 && nPlayer < 32) m_dwOccupants |= 1u << nPlayer;
}

bool CTunnel::IsOccupiedBy(int nPlayer) const
{
    return nPlayer >= 0 && nPlayer < 32 && (m_dwOccupants & (1u << nPlayer)) != 0;
}

void CTunnel::AddItem(CTunnel_Item* pItem)
{
    if (!pItem) return;
    pItem->m_State = TRANSIT_ENTERING;
    pItem->m_pTunnel = this;
    CGameObject* pUnit = pItem->Unit();
    // Burrowers go to queue B and other units to queue A. An item whose unit is gone counts as not
    // being a burrower.
    const bool bBurrower = pUnit && pUnit->Type == kTypeBurrower;
    CTunnelItemQueue& queue = bBurrower ? m_QueueB : m_QueueA;
    // A queue takes one item per unit. The item must leave its old queue first, because tunnel
    // queues and exit queues share one link and Append refuses a member that is already linked.
    if (!queue.FindByUnit(pItem->m_oiUnit)) {
        pItem->LeaveQueue();
        queue.Append(pItem);
    }
    m_dwFlags |= bBurrower ? TUNNEL_QUEUE_B : TUNNEL_QUEUE_A;
    if (pUnit) pUnit->m_oiParent = kNoObject;
}

void CTunnel::RemoveItem(CTunnel_Item* pItem)
{
    if (!pItem) return;
    pItem->ReleaseAttackers();
    // Remove returns true just when the item was in that queue, so a flag is dropped only by the
    // removal that empties its queue.
    if (m_QueueB.Remove(pItem) && m_QueueB.Empty()) m_dwFlags &= ~TUNNEL_QUEUE_B;
    if (m_QueueA.Remove(pItem) && m_QueueA.Empty()) m_dwFlags &= ~TUNNEL_QUEUE_A;
    pItem->m_State = TRANSIT_ARRIVED;
    // The item has to be out of the tunnel's queues by now, since an exit queue links it through
    // the same m_QueueLink. It leaves its section last.
    if (CTunnelEntrance* pDoor = AsTunnelEntrance(pItem->HeadingDoor())) pDoor->EnqueueForExit(pItem, TRANSIT_ARRIVED);
    pItem->LeaveSection();
}

void CTunnel::OnDoorLost(CGameObject* pEntrance)
{
    for (CTunnelItemQueue* pQueue : {&m_QueueB, &m_QueueA}) {
        for (CTunnel_Item* p = pQueue->m_pFirst; p;) {
            CTunnel_Item* pNext = CTunnelItemQueue::Next(p);
            if (p->m_pTunnel == this) {
                // The item decides its own fate here: one that marks itself dead is killed and
                // deleted by this loop, while the others stay queued.
                p->OnDoorLost(pEntrance);
                if (p->m_nState == TUNNEL_OBJECT_DEAD) {
                    // Killing may release others from this queue: start again from the next
                    // member that is still in it.
                    p->Kill();
                    delete p;
                }
            }
            p = pNext && pQueue->Contains(pNext) ? pNext : nullptr;
        }
    }
}

void CTunnel::Recall()
{
    // Digging is stopped before the items in both queues are turned round, burrowers included.
    if (m_dwFlags & TUNNEL_DIGGING) StopDigging(this);
    for (CTunnelItemQueue* pQueue : {&m_QueueB, &m_QueueA})
        for (CTunnel_Item* p = pQueue->m_pFirst; p; p = CTunnelItemQueue::Next(p)) p->HeadForNearestDoor();
}

CTunnelSection* CTunnel::AppendSection(const Vec3& vEndB)
{
    CTunnelSection* pLast = m_Sections.m_pLast;
    auto* pSection = new CTunnelSection(pLast ? pLast->m_vEndB : m_vOrigin, vEndB);
    // The distance is measured to the section's end B, adding up the chain: sections of length 50
    // and then 30 get 50 and 80. It relies on the constructor having set m_fLength.
    pSection->m_fDistFromOrigin = (pLast ? pLast->m_fDistFromOrigin : 0.0f) + pSection->m_fLength;
    m_Sections.Append(pSection);
    return pSection;
}

void CTunnel::UnlinkSection(CTunnelSection* pSection) { m_Sections.Remove(pSection); }

void CTunnel::Step()
{
    const uint32_t dwNow = g_dwGameTime;
    // A second call at the same game time must not move the items twice. Past this point the
    // occupant bits are rebuilt from nothing, so a player whose last unit has left drops out of
    // them.
    if (m_dwLastStepTime == dwNow) return;
    m_dwOccupants = 0;

    for (CTunnelSection* s = m_Sections.m_pFirst; s;) {
        CTunnelSection* pNext = s->Next();
        // At countdown 2 a collapsing section takes the units still inside with it. This happens
        // before the items step, so they get no last move out of it.
        if (s->IsDying() && s->m_nCountdown == 2) {
            // The loop takes the first member afresh each time, so it depends on killing and
            // deleting an item to take it out of the section.
            while (CTunnel_Item* p = s->m_Items.m_pFirst) {
                p->Kill();
                delete p;
            }
            // The section is unlinked but not deleted, as the registry owns it. Unlinking clears
            // its link, which is why pNext was fetched beforehand.
            UnlinkSection(s);
        } else {
            s->m_nDisplayLevel = 0;
            s->m_nDisplayValue2 = 0;
        }
        s = pNext;
    }

    // Queue B goes first, so burrowers step ahead of the other units.
    for (CTunnelItemQueue* pQueue : {&m_QueueB, &m_QueueA}) {
        for (CTunnel_Item* p = pQueue->m_pFirst; p;) {
            CTunnel_Item* pNext = CTunnelItemQueue::Next(p);
            if (CGameObject* pUnit = p->Unit()) {
                p->Step(dwNow);
                // The hit points are stored unsigned. Read as signed, damage beyond zero still
                // counts as death: 10 less 15 is stored as 0xFFFFFFFB and reads as -5.
                if (int32_t(pUnit->m_dwCurrentHitPoints) <= 0) {
                    p->Kill();
                    delete p;
                } else {
                    MarkOccupied(pUnit->m_wPlayer);
                }
            } else {
                // With the unit gone from the object table there is nobody left to kill, so the
                // item is just unlinked and deleted.
                pQueue->Remove(p);
                delete p;
            }
            // A step may hand its item on or kill others of the queue: a next member that
            // left the queue ends the walk for this slice.
            p = pNext && pQueue->Contains(pNext) ? pNext : nullptr;
        }
    }

    if (m_dwFlags & TUNNEL_DIGGING) DigStep(this);
    // Both conditions are needed: a new tunnel has no sections yet but lives on through its
    // entrance, and one that has lost its doors lasts until its last section is unlinked.
    if (m_Sections.Empty() && !DoorA() && !DoorB()) m_nState = TUNNEL_OBJECT_DYING;
    // Runs after DigStep, so a break-out state changed by the digging is acted on in the same
    // step.
    if (m_nBreakOutState != BREAKOUT_NONE && m_nBreakOutState != BREAKOUT_DONE) UpdateBreakOut(this);
    m_dwLastStepTime = dwNow;
}

// ---- Records ----------------------------------------------------------------------------------

void CTunnel::Save(std::vector<uint8_t>& out) const
{
    // The order of fields here is the record's layout and must match Load. Doors, sections and
    // queues are written by SaveLinks instead, because they name other objects by id.
    CTunnelObject::Save(out);
    TunnelPutU32(out, uint32_t(m_bBreakOutRequested));
    TunnelPutU32(out, uint32_t(m_nBreakOutState));
    TunnelPutVec(out, &m_vStart.x);
    TunnelPutVec(out, &m_vTarget.x);
    TunnelPutVec(out, &m_vDigHead.x);
    TunnelPutVec(out, &m_vOrigin.x);
    TunnelPutF32(out, m_fLastDigStep);
    TunnelPutF32(out, m_fDigDistance);
    TunnelPutF32(out, m_fDug);
    TunnelPutU32(out, m_dwLastStepTime);
    TunnelPutU32(out, m_dwReserved);
    TunnelPutU32(out, m_dwFlags);
    TunnelPutU32(out, m_dwOccupants);
}

bool CTunnel::Load(CRecordReader& in, int nVersion, bool bApply)
{
    if (!CTunnelObject::Load(in, nVersion, bApply)) return false;
    int32_t bRequested, nState;
    Vec3 vStart, vTarget, vHead, vOrigin;
    float fLast, fDistance, fDug;
    uint32_t dwTime, dwReserved, dwFlags, dwOccupants;
    // Everything is read into locals first, so a short record leaves this class's own fields
    // untouched, and a call with bApply false checks the record without changing them.
    if (!in.ReadI32(&bRequested) || !in.ReadI32(&nState) || !TunnelReadVec(in, &vStart.x) ||
        !TunnelReadVec(in, &vTarget.x) || !TunnelReadVec(in, &vHead.x) || !TunnelReadVec(in, &vOrigin.x) ||
        !in.ReadF32(&fLast) || !in.ReadF32(&fDistance) || !in.ReadF32(&fDug) || !in.ReadU32(&dwTime) ||
        !in.ReadU32(&dwReserved) || !in.ReadU32(&dwFlags) || !in.ReadU32(&dwOccupants))
        return false;
    if (bApply) {
        m_bBreakOutRequested = bRequested;
        m_nBreakOutState = nState;
        m_vStart = vStart;
        m_vTarget = vTarget;
        m_vDigHead = vHead;
        m_vOrigin = vOrigin;
        m_fLastDigStep = fLast;
        m_fDigDistance = fDistance;
        m_fDug = fDug;
        m_dwLastStepTime = dwTime;
        m_dwReserved = dwReserved;
        m_dwFlags = dwFlags;
        m_dwOccupants = dwOccupants;
    }
    return true;
}

namespace {

template <class List>
void PutList(std::vector<uint8_t>& out, const List& list)
{
    // Items with ids 7 and 9 are written as 2, 7, 9, and an empty list as a single 0. The reader
    // trusts the count to match the ids that follow, which holds because Append and Remove keep
    // m_nCount in step.
    TunnelPutU32(out, uint32_t(list.m_nCount));
    if (list.m_nCount > 0 && list.m_pFirst)
        for (auto* p = list.m_pFirst; p; p = List::Next(p)) TunnelPutU32(out, uint32_t(p->m_nId));
}

// Reads a saved list's ids (bounded by what is left).
bool ReadIdList(CRecordReader& in, std::vector<int32_t>* pIds)
{
    int32_t nCount;
    if (!in.ReadCount(kMaxTunnelObjects, 4, &nCount)) return false;
    pIds->assign(size_t(nCount), 0);
    for (int32_t& n : *pIds)
        if (!in.ReadI32(&n)) return false;
    return true;
}

}  // namespace

void TunnelPutItemQueue(std::vector<uint8_t>& out, const CTunnelItemQueue& queue) { PutList(out, queue); }

bool TunnelReadItemQueue(CRecordReader& in, bool bApply, CTunnelItemQueue* pQueue)
{
    std::vector<int32_t> ids;
    if (!ReadIdList(in, &ids)) return false;
    if (bApply) {
        // Appending in saved order keeps the queue's order. The registry must already hold the
        // items, since an id that is not found is dropped. pQueue may be null when bApply is
        // false.
        for (int32_t nId : ids) {
            auto* p = static_cast<CTunnel_Item*>(
                FindTunnelObjectOfKinds(nId, 1u << TUNNEL_KIND_ITEM | 1u << TUNNEL_KIND_BURROWER_ITEM));
            // An item already in a queue stays where it is.
            if (p) pQueue->Append(p);
        }
    }
    return true;
}

void CTunnel::SaveLinks(std::vector<uint8_t>& out) const
{
    // The model and its animation have separate marks, as a model can stand without an animation
    // controller.
    TunnelPutU32(out, m_pBreakOutModel ? 1u : 0u);
    TunnelPutObjectRef(out, m_pDoorA != nullptr, m_oiDoorA);
    TunnelPutObjectRef(out, m_pDoorB != nullptr, m_oiDoorB);
    PutList(out, m_Sections);
    PutList(out, m_QueueA);
    PutList(out, m_QueueB);
    // The rising break-out model's animation, so that a restored tunnel makes its far door in
    // the same slice (saved games of version 2 end before it).
    const CModelAnimController* pAnim = m_pBreakOutModel ? m_pBreakOutModel->pModelAnim : nullptr;
    TunnelPutU32(out, pAnim ? 1u : 0u);
    if (pAnim) {
        pAnim->Save(out);
        TunnelPutU32(out, pAnim->m_dwLastUpdate);
    }
}

bool CTunnel::LoadLinks(CRecordReader& in, int nVersion, bool bApply)
{
    uint32_t dwModel;
    uint16_t oiA, oiB;
    std::vector<int32_t> sections;
    if (!in.ReadU32(&dwModel) || dwModel > 1 || !TunnelReadObjectRef(in, &oiA) || !TunnelReadObjectRef(in, &oiB) ||
        !ReadIdList(in, &sections))
        return false;
    // The rest of the record is checked through a copy of the reader. The original stays at the
    // start of the queues, so they can be read again and applied once the whole record has passed.
    CRecordReader queues = in;
    if (!TunnelReadItemQueue(queues, false, nullptr) || !TunnelReadItemQueue(queues, false, nullptr)) return false;
    uint32_t bAnim = 0, dwAnimUpdate = 0;
    uint8_t abAnim[CModelAnimController::MODEL_RECORD_BYTES] = {};
    // A version 2 record ends here, leaving bAnim at 0.
    if (nVersion != kTunnelVersionWithoutModelAnim) {
        if (!queues.ReadU32(&bAnim) || bAnim > 1) return false;
        if (bAnim) {
            // Room for the animation and the 4-byte update time is tested together, so the read of
            // dwAnimUpdate below needs no check of its own.
            if (queues.Left() < sizeof abAnim + 4) return false;
            std::memcpy(abAnim, queues.Here(), sizeof abAnim);
            queues.Skip(sizeof abAnim);
            queues.ReadU32(&dwAnimUpdate);
            // The animation's range, state and mode as its own reader checks them.
            const int32_t nFirst = int32_t(GetU32(abAnim)), nLast = int32_t(GetU32(abAnim + 4));
            const uint32_t dwState = GetU32(abAnim + 20), dwMode = GetU32(abAnim + 24);
            // Rejected here, before anything is applied, because the result of loading the
            // animation further down is not looked at.
            if (nFirst > nLast || dwState < ANIM_STOPPED || dwState > ANIM_PAUSED || dwMode < 1 || dwMode > 7)
                return false;
        }
    }
    if (!bApply) {
        in = queues;
        return true;
    }
    SetDoorA(GetGameObject(oiA));
    // SetDoorA takes the id from the object it is given, or kNoObject for null. Writing the saved
    // id afterwards keeps it even when no object was found; DoorA still returns null then.
    m_oiDoorA = oiA;
    SetDoorB(GetGameObject(oiB));
    m_oiDoorB = oiB;
    // The saved order is the chain's order from the origin outwards, which AppendSection relies on
    // when it continues from the last section.
    for (int32_t nId : sections) {
        auto* p = static_cast<CTunnelSection*>(FindTunnelObjectOfKinds(nId, 1u << TUNNEL_KIND_SECTION));
        if (p) m_Sections.Append(p);
    }
    TunnelReadItemQueue(in, true, &m_QueueA);
    TunnelReadItemQueue(in, true, &m_QueueB);
    in = queues;
    // A model that was rising rises on from where it was, and one that has risen stands until
    // the far door is made; without its animation (a saved game of version 2) the digging
    // code makes the far door at once.
    const bool bModelStands = m_nBreakOutState == BREAKOUT_ANIMATING || m_nBreakOutState == BREAKOUT_CREATE_DOOR;
    if (dwModel && bAnim && bModelStands && !m_pBreakOutModel) {
        m_pBreakOutModel = MakeBreakOutModel(this);
        if (m_pBreakOutModel && m_pBreakOutModel->pModelAnim)
            m_pBreakOutModel->pModelAnim->Load(abAnim, sizeof abAnim, dwAnimUpdate);
    }
    return true;
}

// ---- The hooks --------------------------------------------------------------------------------

namespace {

CTunnel_Item* ItemOf(CGameObject* pUnit)
{
    CTunnel_Item* p = pUnit ? pUnit->m_ptItem : nullptr;
    // The unit's pointer is believed only if the item in turn names this unit.
    return p && p->Unit() == pUnit ? p : nullptr;
}

}  // namespace

CTunnel_Item* FindTunnelItem(uint32_t dwId)
{
    // The mask limits the search to the two item kinds, which is what makes the cast valid.
    return static_cast<CTunnel_Item*>(
        FindTunnelObjectOfKinds(int32_t(dwId), 1u << TUNNEL_KIND_ITEM | 1u << TUNNEL_KIND_BURROWER_ITEM));
}

uint32_t TunnelItemId(const CTunnel_Item* pItem) { return pItem ? uint32_t(pItem->m_nId) : 0u; }

uint32_t ChecksumTunnelItem(uint32_t dwSum, const CTunnel_Item* pItem)
{
    if (!pItem) return dwSum;
    uint32_t aw[6];
    // m_State is the transit state and m_dwState the item bits; both are summed. The floats go in
    // as raw bits, so even the smallest difference counts. The height of the position is left out.
    aw[0] = uint32_t(pItem->m_State);
    aw[1] = pItem->m_dwState;
    std::memcpy(&aw[2], &pItem->m_vVirtualPos.x, 4);
    std::memcpy(&aw[3], &pItem->m_vVirtualPos.z, 4);
    std::memcpy(&aw[4], &pItem->m_fDistAlongSection, 4);
    aw[5] = pItem->m_dwTime;
    for (uint32_t w : aw) dwSum = AddChecksumLanes(dwSum, w);
    return dwSum;
}

// A unit removed while hidden has left the object table but not the chain: relink first.
CGameObject* FirstTunnelObject()
{
    RebuildTunnelChain();
    return g_TunnelChain;
}

void StepTunnelObjects() { g_TunnelObjects.StepAll(); }

void RetargetTunnelItem(CGameObject* pUnit, const Vec3& vPos)
{
    if (CTunnel_Item* p = ItemOf(pUnit)) p->MoveTowards(vPos);
}

void CancelTunnelItem(CGameObject* pUnit)
{
    if (CTunnel_Item* p = ItemOf(pUnit)) p->Stop();
}

void EnterTunnelDoor(CGameObject* pUnit, CGameObject* pTarget)
{
    CTunnel_Item* p = ItemOf(pUnit);
    // The test for a null target matters: DoorA and DoorB return null for a lost door, so a null
    // target would otherwise match it and become the heading.
    if (!p || !p->m_pTunnel || !pTarget) return;
    if (pTarget == p->m_pTunnel->DoorA() || pTarget == p->m_pTunnel->DoorB()) p->SetHeading(pTarget);
}

void ResetTunnelGlobals()
{
    // The registry is emptied first, so whatever destroying its objects does to the chain or the
    // serial counter is overwritten by the two lines below.
    g_TunnelObjects.Reset();
    g_TunnelChain = nullptr;
    g_nTunnelItemSerial = 0;
}
