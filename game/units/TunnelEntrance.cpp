// The tunnel entrance (see TunnelEntrance.h).
#include "interface/InterfaceSeams.h"
#include "input/Keyboard.h"
#include "units/TunnelEntrance.h"

#include "3derr.h"
#include "RecordBytes.h"
#include "ai/CompPlayer.h"
#include "economy/RepairVehicle.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "shell/Shell.h"
#include "match/ObjectRemoval.h"
#include "match/Teams.h"
#include "objects/ConstructionTruck.h"
#include "objects/Door.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"
#include "units/Burrower.h"
#include "units/TunnelFight.h"
#include "units/OfficialEntryDoor.h"
#include "units/Tunnel.h"

#include <cstdio>
#include <new>

// Runs a building's door as one end of a tunnel: it lets waiting units in, lets arrived ones out,
// and takes its end of the tunnel down when the building goes. Each slice, UpdateSlice steps the
// tunnel and then calls ServeTunnelDoor, which works on one transit item at a time, held in
// m_pDoorItem. Items going in are handed to the tunnel; items coming out are taken from
// m_ExitQueue by PickExitItem. Teardown undoes these links in a fixed order and runs once.
// Entrances also form a doubly linked list, kept in g_TunnelEntrances, whose order is saved and
// restored through the reference records.
TunnelEntranceList g_TunnelEntrances;

namespace {


// The unit's navigator stops and forgets its path (bit 0 of the path flags cleared).
void StopUnitPath(CGameObject* pUnit)
{
    IDoorUnitDriver& navigators = NavigatorDoorDriver();
    navigators.Stop(pUnit);
    navigators.SetPlannerFlag(pUnit, false);
    navigators.ClearPath(pUnit);
}

// The item is deleted; its unit no longer names it.
void DeleteItem(CTunnel_Item* pItem)
{
    if (!pItem) return;
    // The back link is cleared before the delete because the item's destructor disposes of a unit
    // that still names it while the item is in a hiding state. Cleared first, the unit outlives
    // its item.
    if (CGameObject* pUnit = pItem->Unit())
        if (pUnit->m_ptItem == pItem) pUnit->m_ptItem = nullptr;
    delete pItem;
}

// The object is one of the registry's (checked by address, without touching it).
bool IsInRegistry(const CTunnelObject* pObject)
{
    // The step count bounds the walk, so a chain that loops back on itself ends with false instead
    // of hanging. The pointer asked about is compared and not followed, so it may already be
    // dangling.
    int nSteps = 0;
    for (const CTunnelObject* p = g_TunnelObjects.First(); p && nSteps <= kMaxTunnelObjects; p = p->m_pNextObject, ++nSteps)
        if (p == pObject) return true;
    return false;
}

// Shown to the machine's own player or the army he controls as partner.
bool IsLocalSide(int nOwner)
{
    return nOwner == int(g_nLocalPlayer) || g_GameRules.IsControlPartnerOf(g_nLocalPlayer, nOwner);
}

// A reference to a registry object in a record: flag, then the id when set.
void PutRegistryRef(std::vector<uint8_t>& out, const CTunnelObject* pObject)
{
    // An empty reference takes 4 bytes and a set one 8, so a reader has to go by the flag to stay
    // in step.
    PutU32(out, pObject ? 1u : 0u);
    if (pObject) PutU32(out, uint32_t(pObject->m_nId));
}

void PutEntranceRef(std::vector<uint8_t>& out, const CTunnelEntrance* pEntrance)
{
    // The same layout as a registry reference, but with a 16-bit object id: 4 bytes when empty, 6
    // when set.
    PutU32(out, pEntrance ? 1u : 0u);
    if (pEntrance) PutU16(out, pEntrance->m_oi);
}

bool ReadRegistryRef(CRecordReader& in, int32_t* pnId)
{
    uint32_t dwFlag = 0;
    *pnId = 0;
    // A flag other than 0 or 1 means the stream is damaged or out of step. With flag 0 the id
    // stays 0, which FindRegistryObject turns into null.
    if (!in.ReadU32(&dwFlag) || dwFlag > 1) return false;
    return dwFlag == 0 || in.ReadI32(pnId);
}

bool ReadEntranceRef(CRecordReader& in, uint16_t* poi)
{
    uint32_t dwFlag = 0;
    *poi = kNoObject;
    if (!in.ReadU32(&dwFlag) || dwFlag > 1) return false;
    return dwFlag == 0 || in.ReadU16(poi);
}

template <class T>
T* FindRegistryObject(int32_t nId)
{
    // Id 0, an unknown id and an object of another class all come back as null, so callers need
    // one test.
    return nId ? dynamic_cast<T*>(g_TunnelObjects.Find(nId)) : nullptr;
}

void LinkEntrance(CTunnelEntrance* p)
{
    TunnelEntranceList& l = g_TunnelEntrances;
    p->m_pNextEntrance = nullptr;
    p->m_pPrevEntrance = l.pLast;
    if (l.pLast) l.pLast->m_pNextEntrance = p;
    else l.pFirst = p;
    l.pLast = p;
    ++l.nCount;
}

bool IsLinked(const CTunnelEntrance* p)
{
    // The first entrance has no predecessor, so it is recognised by the list head instead.
    return p->m_pPrevEntrance || g_TunnelEntrances.pFirst == p;
}

void UnlinkEntrance(CTunnelEntrance* p)
{
    // Without this test an entrance that is not in the list, with both links null, would overwrite
    // pFirst and pLast with null and lose the whole list.
    if (!IsLinked(p)) return;
    TunnelEntranceList& l = g_TunnelEntrances;
    if (p->m_pPrevEntrance) p->m_pPrevEntrance->m_pNextEntrance = p->m_pNextEntrance;
    else l.pFirst = p->m_pNextEntrance;
    if (p->m_pNextEntrance) p->m_pNextEntrance->m_pPrevEntrance = p->m_pPrevEntrance;
    else l.pLast = p->m_pPrevEntrance;
    // Null links are what makes IsLinked answer false from here on, so a second call does nothing.
    p->m_pNextEntrance = p->m_pPrevEntrance = nullptr;
    --l.nCount;
}

// Puts the entrance right after pAfter (at the front when null).
void LinkEntranceAfter(CTunnelEntrance* p, CTunnelEntrance* pAfter)
{
    // The entrance must be out of the list already. With the list A, B and pAfter = A, pNext is B
    // and the result is A, C, B for a new C; with pAfter null, C becomes the head.
    TunnelEntranceList& l = g_TunnelEntrances;
    CTunnelEntrance* pNext = pAfter ? pAfter->m_pNextEntrance : l.pFirst;
    p->m_pPrevEntrance = pAfter;
    p->m_pNextEntrance = pNext;
    if (pAfter) pAfter->m_pNextEntrance = p;
    else l.pFirst = p;
    if (pNext) pNext->m_pPrevEntrance = p;
    else l.pLast = p;
    ++l.nCount;
}

} // namespace

// ---- Construction ------------------------------------------------------------------------------

CTunnelEntrance::CTunnelEntrance(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, bool bLoaded,
                                 bool bMakeTunnel)
    : CBuilding(pMsg, pSpec)
{
    // A loaded entrance makes no tunnel here, because ReadTunnelItemRef points it at the saved
    // one. It still joins the list at the end, and its saved place is restored later.
    if (bMakeTunnel && !bLoaded) MakeTunnel();
    LinkEntrance(this);
}

CTunnelEntrance::~CTunnelEntrance()
{
    // An entrance removed without its teardown (the end of a match, a removal order) lets go
    // of its items: none keeps a link into the queue that goes with it.
    KillExitQueue();
    // The door item only while the registry still holds it (emptying the registry first
    // takes it away).
    if (m_pDoorItem && IsInRegistry(m_pDoorItem)) DeleteItem(m_pDoorItem);
    m_pDoorItem = nullptr;
    m_pTunnel = nullptr;
    UnlinkEntrance(this);
}

void CTunnelEntrance::MakeTunnel()
{
    // When memory runs out m_pTunnel stays null, and UpdateSlice tries again in its next full
    // pass.
    CTunnel* pTunnel = new (std::nothrow) CTunnel(this);
    if (!pTunnel) return;
    m_pTunnel = pTunnel;
    // The first section lies at the entrance itself, with no length yet.
    CTunnelSection* pSection = pTunnel->AppendSection(pTunnel->m_vOrigin);
    if (pSection) {
        pSection->m_vEndA = pTunnel->m_vOrigin;
        pSection->m_vEndB = pTunnel->m_vOrigin;
        pSection->m_fLength = 0.0f;
        pSection->m_fDistFromOrigin = 0.0f;
    }
    m_pEndSection = pSection;
}

CTunnelEntrance* AsTunnelEntrance(CGameObject* pObject)
{
    // The type is tested first, so the cast is tried for the two tunnel kinds alone. Callers may
    // pass null.
    if (!pObject || (pObject->Type != TYPE_TUNNEL && pObject->Type != TYPE_OFFICIAL_TUNNEL)) return nullptr;
    return dynamic_cast<CTunnelEntrance*>(pObject);
}

// ---- The slice ---------------------------------------------------------------------------------

int CTunnelEntrance::UpdateSlice(int bStep)
{
    // In any other rotation state just the plain building runs: no door, no tunnel step and no
    // exits.
    if (m_nRotationState != 1) return CBuilding::UpdateSlice(bStep);
    if (!CBuilding::UpdateSlice(bStep)) return 0;
    if (!bStep || m_bTornDown) return 1;
    // While packing up is in modes 2 to 6 the door and the tunnel are left alone for the slice.
    if (m_nPackUpMode >= 2 && m_nPackUpMode <= 6) return 1;
    if (m_pDoor) m_pDoor->Update(true);
    RefreshWaitingPriorities();
    SortWaiting();
    // A dying tunnel is let go before the end section is looked at, so a Destroy just below finds
    // no tunnel to notify. If the end section is still sound, a new tunnel is made further down in
    // the same slice.
    if (m_pTunnel && m_pTunnel->IsDying()) m_pTunnel = nullptr;
    if (m_pEndSection && m_pEndSection->IsDying()) {
        // The collapse has reached this end: the entrance goes with it.
        m_pEndSection = nullptr;
        // m_pEndSection is already null here, so Teardown does not schedule a collapse for a
        // section that is dying anyway.
        Destroy();
        return 1;
    }
    if (m_pTunnel)
        m_pTunnel->Step();
    else
        MakeTunnel();
    ServeTunnelDoor();
    return 1;
}

// Prefers the earliest item that is neither a burrower nor held. With a burrower first and a tank
// second, both arrived, the tank leaves first. When the loop finds nothing, a queue head that is
// not held must be a burrower, and it may go.
CTunnel_Item* CTunnelEntrance::PickExitItem() const
{
    for (CTunnel_Item* p = m_ExitQueue.m_pFirst; p; p = CTunnelItemQueue::Next(p))
        if (!(p->m_dwState & ITEM_BURROWER) && p->m_State != TRANSIT_HELD) return p;
    CTunnel_Item* pFirst = m_ExitQueue.m_pFirst;
    return pFirst && pFirst->m_State != TRANSIT_HELD ? pFirst : nullptr;
}

void CTunnelEntrance::ServeTunnelDoor()
{
    const uint32_t dwNow = g_dwGameTime;
    // An entrance without a door object counts as having a free door.
    const bool bDoorFree = !m_pDoor || m_pDoor->GetUnit() == kNoObject;
    if (!m_pDoorItem && bDoorFree) {
        // Leaving comes before entering. After an exit at time 20000 the next is due at 25000: a
        // slice at 24900 calls in a waiting unit instead, and one at 25000 looks at the exit queue
        // again.
        CTunnel_Item* pPicked = m_dwNextExitTime <= dwNow ? PickExitItem() : nullptr;
        if (pPicked) {
            RemoveFromExitQueue(pPicked);
            if (pPicked->Unit()) {
                ExitItem(pPicked);
                m_pDoorItem = pPicked;
            } else {
                // The unit vanished while its item was queued. Nothing comes out, yet the interval
                // below starts all the same.
                DeleteItem(pPicked);
            }
            m_dwNextExitTime = dwNow + kTunnelExitInterval;
        } else {
            // This may put a unit into the door, so the door's unit is read again afterwards. The
            // new item has no tunnel yet; it gets one when the unit stands inside.
            CallFirstWaiting();
            CGameObject* pUnit = m_pDoor ? GetGameObject(m_pDoor->GetUnit()) : nullptr;
            if (pUnit) {
                CTunnel_Item* pItem = pUnit->Type == kTypeBurrower
                                          ? new (std::nothrow) CBurrower_Item(pUnit, this, nullptr, -1, 0)
                                          : new (std::nothrow) CTunnel_Item(pUnit, this, nullptr, -1, 0);
                if (pItem) {
                    pItem->m_State = TRANSIT_OUTSIDE;
                    m_pDoorItem = pItem;
                }
            }
        }
        return;
    }
    if (!m_pDoorItem) return;
    CGameObject* pUnit = m_pDoorItem->Unit();
    // The unit was removed while passing the door. Its item goes too, or the door would stay
    // occupied for good.
    if (!pUnit) {
        DeleteItem(m_pDoorItem);
        m_pDoorItem = nullptr;
        return;
    }
    if (m_pDoorItem->m_State == TRANSIT_COMING_OUT) {
        // ExitItem marked the unit as contained by this entrance. Until that mark changes the unit
        // is still in the doorway, and no other item is served.
        if (pUnit->m_oiContainedBy == m_oi) return;
        if (IsOfficialDoor()) static_cast<COfficial_Entry_Door*>(this)->SendToRallyPoint(pUnit->m_oi);
        DeleteItem(m_pDoorItem);
        m_pDoorItem = nullptr;
        return;
    }
    // Going in: once the unit stands inside the door it leaves the map for the tunnel.
    if (pUnit->m_oiContainedBy != m_oi || !m_pTunnel || !m_pEndSection) return;
    CTunnel_Item* pItem = m_pDoorItem;
    DeselectObject(pUnit);
    pUnit->ClearRenderCallback();
    StopUnitPath(pUnit);
    // Hide takes the unit off its map square and sets the item to TRANSIT_TRAVELLING, so the item
    // reaches the tunnel ready to move.
    pItem->Hide();
    m_pTunnel->AddItem(pItem);
    pItem->EnterSection(m_pEndSection);
    // The direction follows from which end this door has. In a chain S1, S2, S3 the door at S3
    // sees a previous section and sends the item backwards; the door at S1 sees none and sends it
    // forward.
    if (m_pEndSection->Previous())
        pItem->m_dwState &= ~ITEM_FORWARD;
    else
        pItem->m_dwState |= ITEM_FORWARD;
    // Out of the waiting queue without the door letting it out again; then the door is free.
    RemoveWaitingId(pUnit->m_oi);
    if (m_pDoor) m_pDoor->LetUnitIn(kNoObject);
    // The item belongs to the tunnel from here on, so the pointer is dropped without deleting it.
    m_pDoorItem = nullptr;
}

uint16_t CTunnelEntrance::DoorItemUnit() const { return m_pDoorItem ? m_pDoorItem->m_oiUnit : kNoObject; }

void CTunnelEntrance::ClearDoorItem()
{
    if (!m_pDoorItem) return;
    DeleteItem(m_pDoorItem);
    m_pDoorItem = nullptr;
}

void CTunnelEntrance::ExitItem(CTunnel_Item* pItem)
{
    CGameObject* pUnit = pItem ? pItem->Unit() : nullptr;
    // Nothing happens unless this entrance is still the object registered under its own id.
    if (!pUnit || GetGameObject(m_oi) != this) return;
    pItem->m_State = TRANSIT_COMING_OUT;
    // The unit is placed at the entrance before Show, because Show works out the map square from
    // the unit's position.
    pUnit->CopyTransform(this);
    pUnit->SetPosition(vWorldPos);
    StopUnitPath(pUnit);
    if (CRepairVehicle* pRepair = int32_t(pUnit->Type) == kTypeRepairVehicle ? AsRepairVehicle(pUnit) : nullptr)
        pRepair->ResetService(false);
    pItem->Show();
    if (m_pDoor) m_pDoor->LetUnitIn(pUnit->m_oi);
    // ServeTunnelDoor waits for this mark to change before it frees the door.
    pUnit->m_oiContainedBy = m_oi;
    RemoveWaiting(pUnit);
    // The computer player is told of a new armed unit when it leaves the official door. The range
    // test on m_wPlayer guards the array index after it.
    if (IsOfficialDoor() && !g_bDemoMode && m_wPlayer < kPlayerCount && g_aPlayers[m_wPlayer].m_bComputer &&
        HasType(pUnit->Type, TYPE_ARMED))
        OnComputerUnitBuilt(m_wPlayer, pUnit);
}

void CTunnelEntrance::EnqueueForExit(CTunnel_Item* pItem, int32_t nState)
{
    if (!pItem) return;
    // The state decides when the item may leave: TRANSIT_HELD keeps PickExitItem from taking it
    // until somebody changes it.
    pItem->m_State = nState;
    m_ExitQueue.Append(pItem);
}

void CTunnelEntrance::RemoveFromExitQueue(CTunnel_Item* pItem)
{
    m_ExitQueue.Remove(pItem);
}

void CTunnelEntrance::AddWaiting(CGameObject* pUnit)
{
    if (pUnit) CBuilding::AddWaiting(pUnit->m_oi);
}

bool CTunnelEntrance::SetDigTarget(const Vec3& vPos)
{
    // Without a tunnel the order is accepted but has no effect; a locked target is the one case
    // that is refused.
    if (!m_pTunnel) return true;
    if (m_pTunnel->m_dwFlags & TUNNEL_TARGET_LOCKED) return false;
    ::SetDigTarget(m_pTunnel, vPos);
    return true;
}

// ---- Leaving the game --------------------------------------------------------------------------

void CTunnelEntrance::Destroy()
{
    // Teardown runs after the building's own destruction. Its guard makes it harmless if it has
    // run before.
    CBuilding::Destroy();
    Teardown();
}

void CTunnelEntrance::KillExitQueue()
{
    // Each round unlinks the head before marking it, so the loop ends even though the items
    // themselves are not deleted here.
    while (CTunnel_Item* pItem = m_ExitQueue.m_pFirst) {
        m_ExitQueue.Remove(pItem);
        // A construction vehicle that waited for its site loses the site's ghost first.
        if (ConstructionTruck* pTruck = dynamic_cast<ConstructionTruck*>(pItem->Unit())) pTruck->m_bPlacedMarker = 0;
        pItem->MarkDead();
    }
}

void CTunnelEntrance::Teardown()
{
    // The flag is set before any work, so a nested call returns at once and UpdateSlice stops
    // serving the door.
    if (m_bTornDown) return;
    m_bTornDown = true;
    if (m_pDoorItem) {
        // The unit in the doorway is put outside and survives, unlike the queued ones, whose items
        // are marked dead next.
        ExitItem(m_pDoorItem);
        // Nothing serves this door any more: the unit is out and the item goes.
        DeleteItem(m_pDoorItem);
        m_pDoorItem = nullptr;
    }
    KillExitQueue();
    if (m_pTunnel) {
        StopDigging(m_pTunnel);
        // The tunnel is told while this entrance still fills its door slot:
        // CTunnel_Item::OnDoorLost compares the lost door with DoorA and DoorB to find the one
        // that remains. Clearing the slot first would break that.
        m_pTunnel->OnDoorLost(this);
    }
    // A section that already has a trigger keeps its own countdown.
    if (m_pEndSection && !m_pEndSection->HasTrigger())
        m_pEndSection->Schedule(g_nAISlice, kTunnelCollapseCountdown);
    m_pEndSection = nullptr;
    if (m_pTunnel) {
        if (m_pTunnel->m_pDoorA == this)
            m_pTunnel->SetDoorA(nullptr);
        else if (m_pTunnel->m_pDoorB == this)
            m_pTunnel->SetDoorB(nullptr);
    }
    // The entrance is out of the game: it keeps no reference into the tunnel network.
    m_pTunnel = nullptr;
}

// ---- Interface ---------------------------------------------------------------------------------

void CTunnelEntrance::ShowInfo()
{
    CBuilding::ShowInfo();
    if (!IsLocalSide(m_wPlayer) || !m_pTunnel) return;
    // With a door at both ends there is nothing left to dig, so the digging rows are dropped.
    if (m_pTunnel->DoorA() && m_pTunnel->DoorB()) return;
    const uint32_t dwFlags = m_pTunnel->m_dwFlags;
    if (!IsOfficialDoor()) {
        if (!(dwFlags & TUNNEL_TARGET_SET)) {
            AddInfoText("", GetGameText(kTextDigHelp1));
            AddInfoText("", GetGameText(kTextDigHelp2));
        }
        char sz[32];
        std::snprintf(sz, sizeof sz, "%d", int(m_pTunnel->m_QueueB.m_nCount));
        AddInfoText("Burrowers", sz);
        std::snprintf(sz, sizeof sz, "%d", int(m_pTunnel->m_QueueA.m_nCount));
        AddInfoText("Units", sz);
    }
    if (dwFlags & TUNNEL_TARGET_LOCKED)
        AddInfoBarF(GetGameText((dwFlags & TUNNEL_DIGGING) ? kTextDigging : kTextDigStopped), m_pTunnel->m_fDug,
                    m_pTunnel->m_fDigDistance, 255, 65280);
}

bool CTunnelEntrance::OnClick()
{
    // Ctrl is tested first, so it forces an attack even on an own entrance. Without Ctrl, a
    // selection that has own units is sent in, and otherwise the click is handled as on a plain
    // object.
    if (IsCtrlKeyDown()) {
        OrderSelectionToAttack(this);
        return true;
    }
    if (!FirstOwnSelected()) return CGameObject::OnClick();
    OrderSelectionToEnter(this);
    return true;
}

int CTunnelEntrance::GetCursorIdFor(CGameObject* pObject)
{
    if (!pObject && !IsOfficialDoor() && m_pTunnel && !(m_pTunnel->m_dwFlags & TUNNEL_TARGET_LOCKED))
        return kCursorDigTarget;
    return CGameObject::GetCursorIdFor(pObject);
}

void CTunnelEntrance::Dump(int nLevel)
{
    CBuilding::Dump(nLevel);
    // The number printed is a game time in milliseconds, compared with g_dwGameTime, and not a
    // slice count.
    if (nLevel > 1) TracePrint(nLevel, " Min AISlice to Exit=%d", int(m_dwNextExitTime));
}

// ---- Records -----------------------------------------------------------------------------------

void CTunnelEntrance::Save(std::vector<uint8_t>& out) const
{
    CBuilding::Save(out);
    PutU32(out, m_dwNextExitTime);
}

bool CTunnelEntrance::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CBuilding::ReadRecord(in, nLength, bApply)) return false;
    // A record without contents is accepted and leaves the exit time as it was.
    if (nLength <= 0) return true;
    uint32_t dwNextExit = 0;
    if (!in.ReadU32(&dwNextExit)) return false;
    if (bApply) m_dwNextExitTime = dwNextExit;
    return true;
}

void CTunnelEntrance::WriteTunnelItemRef(std::vector<uint8_t>& out) const
{
    CBuilding::WriteTunnelItemRef(out);
    // ReadTunnelItemRef must read these six in the same order. They take 24 bytes when all are
    // empty and 44 when all are set.
    PutRegistryRef(out, m_pTunnel);
    PutRegistryRef(out, m_pEndSection);
    PutRegistryRef(out, m_pDoorItem);
    PutRegistryRef(out, m_pSpareItem);
    PutEntranceRef(out, m_pNextEntrance);
    PutEntranceRef(out, m_pPrevEntrance);
}

bool CTunnelEntrance::ReadTunnelItemRef(CRecordReader& in, int nLength)
{
    if (!CBuilding::ReadTunnelItemRef(in, nLength)) return false;
    // The references are checked whole before anything changes.
    CRecordReader check = in;
    int32_t nTunnel = 0, nSection = 0, nDoorItem = 0, nSpare = 0;
    uint16_t oiNext = kNoObject, oiPrev = kNoObject;
    if (!(ReadRegistryRef(check, &nTunnel) && ReadRegistryRef(check, &nSection) &&
          ReadRegistryRef(check, &nDoorItem) && ReadRegistryRef(check, &nSpare) && ReadEntranceRef(check, &oiNext) &&
          ReadEntranceRef(check, &oiPrev))) {
        EngineTrace("Object %d: its tunnel references are damaged and were not read", int(m_oi));
        return false;
    }
    in = check;
    // An id that names nothing of the right kind is none.
    m_pTunnel = FindRegistryObject<CTunnel>(nTunnel);
    m_pEndSection = FindRegistryObject<CTunnelSection>(nSection);
    m_pDoorItem = FindRegistryObject<CTunnel_Item>(nDoorItem);
    // The spare id is read just to keep the stream in step.
    m_pSpareItem = nullptr;
    // The place in the list of entrances: after the previous one when it is an entrance
    // already in the list, else before the next one, else where it is.
    CTunnelEntrance* pPrev = oiPrev != kNoObject ? AsTunnelEntrance(GetGameObject(oiPrev)) : nullptr;
    CTunnelEntrance* pNext = oiNext != kNoObject ? AsTunnelEntrance(GetGameObject(oiNext)) : nullptr;
    // With the list A, B, C and a record for C that names A as previous, the result is A, C, B. A
    // neighbour that is not in the list cannot serve as an anchor.
    if (pPrev && pPrev != this && IsLinked(pPrev)) {
        UnlinkEntrance(this);
        LinkEntranceAfter(this, pPrev);
    } else if (pNext && pNext != this && IsLinked(pNext)) {
        UnlinkEntrance(this);
        // This entrance was unlinked first, so the predecessor read here cannot be this entrance
        // itself.
        LinkEntranceAfter(this, pNext->m_pPrevEntrance);
    }
    return true;
}

void CTunnelEntrance::RebuildExitQueue()
{
    // Emptying the queue first lets the call be repeated without entering an item twice.
    m_ExitQueue.Clear();
    for (CTunnelObject* p = g_TunnelObjects.First(); p; p = p->m_pNextObject) {
        CTunnel_Item* pItem = dynamic_cast<CTunnel_Item*>(p);
        if (!pItem || pItem->IsDying() || pItem->m_oiHeading != m_oi) continue;
        if (pItem->m_State != TRANSIT_HELD && pItem->m_State != TRANSIT_ARRIVED && pItem->m_State != TRANSIT_AT_EXIT)
            continue;
        // An item that already stands in some queue stays there, since it has one queue link and
        // cannot be in two.
        if (pItem->m_QueueLink.pList) continue;
        m_ExitQueue.Append(pItem);
    }
}

CGameObject* ConstructTunnelEntrance(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // Made without a tunnel, which follows in the slice update. Null is returned when memory runs
    // out.
    return new (std::nothrow) CTunnelEntrance(pMsg, pSpec, false, false);
}
