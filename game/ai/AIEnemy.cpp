// The computer player's knowledge of its enemies: targets, items and key buildings.
#include "AIEnemy.h"

#include "AIRecordIO.h"
#include "AITask.h"
#include "CompPlayer.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "objects/Armed.h"
#include "objects/Detector.h"
#include "objects/EnemyList.h"
#include "objects/GameObject.h"
#include "objects/Weapon.h"
#include "shell/Shell.h"
#include "units/Projectile.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps what a computer player knows of each other player: objects seen or attacking are filed as
// items in targets, one target per map square, within one CAIEnemyInfo per enemy. OnEnemySpotted
// and OnAttacked both file through FileObject, and the object's AI slot for the observer points
// back to the target that lists it. TotalStrength rebuilds strengths, centres and base distances
// from the items, so these are as old as its last call. Saved records load in two passes: Load
// builds the chains, then LoadLinks restores the pointers between them.
constexpr uint32_t kTypeEntryDoor = 0x200102;
constexpr uint32_t kTypePowerStation = 0x60106;
constexpr uint32_t kTypeVehicleFactory = 0x60102;
constexpr uint32_t kTypeShipyard = 0x60104;
constexpr uint32_t kTypeHanger = 0x60103;
constexpr uint32_t kTypeArmedDetectorShip = 0x80A02;
constexpr uint32_t kStateDestroyed = 0x40000000;
// A target hit longer ago than this loses its priority at the next strength refresh.
constexpr uint32_t kPriorityMemory = 30000;
// Items per target and targets per enemy a saved record may hold.
constexpr int32_t kMaxSavedItems = kMaxObjects;
// A record has one target per square at most, and square numbers stay below 0xFFFF, so no valid
// record can exceed this.
constexpr int32_t kMaxSavedTargets = 0xFFFF;
constexpr int32_t kMaxSavedCandidates = 0xFFFF;
// Bytes written by CAITargetItem::Save: 2 for the id, 12 for the position and three numbers of 4.
// It has to change together with that method.
constexpr size_t kItemRecordBytes = 26;

// Compares the whole type code, not single bits. The result indexes m_aoiKeyBuilding, so callers
// must test for -1 first.
int KeySlotOfType(uint32_t dwType)
{
    switch (dwType) {
    case kTypeEntryDoor: return AI_KEY_ENTRY_DOOR;
    case kTypePowerStation: return AI_KEY_POWER_STATION;
    case kTypeVehicleFactory: return AI_KEY_VEHICLE_FACTORY;
    case kTypeShipyard: return AI_KEY_SHIPYARD;
    case kTypeHanger: return AI_KEY_HANGER;
    default: return -1;
    }
}

bool IsPlayerNumber(int n) { return n >= 0 && n < kAIPlayerSlots; }

// The computer player of a number; while a saved record is read (it is not the player's yet),
// that record for its own number.
CCompPlayer* CompPlayerOfNumber(int nPlayer)
{
    if (!IsPlayerNumber(nPlayer)) return nullptr;
    CCompPlayer* pLoading = GetLoadingCompPlayer();
    if (pLoading && pLoading->m_nPlayer == nPlayer) return pLoading;
    return g_aPlayers[nPlayer].m_pCompPlayer;
}

// Adds up the shell damage of the weapons. Empty mounts and weapons without a shell spec add
// nothing: damages of 30 and 50 beside an empty mount give 80.
int ArmedValue(const CArmed* pArmed)
{
    int nSum = 0;
    // The object's own count is capped so the loop stays inside the weapon array.
    const int nWeapons = std::min<int>(pArmed->m_nWeapons, kMaxArmedWeapons);
    for (int i = 0; i < nWeapons; ++i) {
        const CWeapon* w = pArmed->m_apWeapons[i];
        if (w && w->m_pShellSpec) nSum += w->m_pShellSpec->nDamage;
    }
    return nSum;
}

// Files an object (again) in the target of its square for the observer: refreshed when it
// stays in the square of its target, else moved from the old target to the new one.
void FileObject(CAIEnemyInfo& info, CGameObject* pObject, int nObserver)
{
    CAITarget* pTarget = GetObjectTarget(pObject, nObserver);
    if (pTarget) {
        if (pTarget->m_wSquare == pObject->m_wSquare) {
            info.RefreshObject(pObject->m_oi);
            return;
        }
        // Removal has to come first. It finds the old target through the object's slot, which
        // AddObject overwrites with the new one.
        info.RemoveObject(pObject->m_oi);
    }
    info.AddObject(pObject->m_oi);
}

// The record's player numbers, when the set-up has not given them yet.
void NameEnemyRecord(CAIEnemyInfo& info, int nPlayer, int nEnemy)
{
    // Numbers already given are kept. This has to run before an object is filed, because a new
    // target copies both numbers from the record.
    if (info.m_nPlayer < 0) info.m_nPlayer = nPlayer;
    if (info.m_nEnemy < 0) info.m_nEnemy = nEnemy;
}

} // namespace

// ---- Object pointers ------------------------------------------------------------------------

// The objects keep one pointer per observer in their AI slots; for the enemy knowledge each
// names the target that lists the object.
CAITarget* GetObjectTarget(const CGameObject* pObject, int nObserver)
{
    // The slots are declared as tasks, and for the object's own player the slot really holds one.
    // Calling this with the owner as observer would therefore treat a task as a target.
    if (!pObject || !IsPlayerNumber(nObserver)) return nullptr;
    return reinterpret_cast<CAITarget*>(pObject->m_apAITask[nObserver]);
}

void SetObjectTarget(CGameObject* pObject, int nObserver, CAITarget* pTarget)
{
    if (!pObject || !IsPlayerNumber(nObserver)) return;
    pObject->m_apAITask[nObserver] = reinterpret_cast<CAITask*>(pTarget);
}

void AITargetObjectGone(CAITask* pSlot, uint16_t oi)
{
    // The slot of the object's own player holds the task it serves in; every other slot the
    // target of an observer that lists it.
    CGameObject* pObject = GetGameObject(oi);
    if (!pSlot || !pObject) return;
    // The caller passes only the pointer, so the slot it is found in tells whether it is a task or
    // a target.
    for (int nObserver = 0; nObserver < kAIPlayerSlots; ++nObserver) {
        if (pObject->m_apAITask[nObserver] != pSlot) continue;
        if (nObserver == int(pObject->m_wPlayer)) {
            pSlot->RemoveMember(oi);
            continue;
        }
        reinterpret_cast<CAITarget*>(pSlot)->RemoveItem(oi);
        // The slot must not outlive the target (the targets go with their player's data).
        pObject->m_apAITask[nObserver] = nullptr;
    }
}

// Takes the object out of every task and target that lists it. The object must still be found by
// its id at this point, or AITargetObjectGone returns without unlisting it.
void ReleaseObjectAISlots(CGameObject* pObject)
{
    if (!pObject) return;
    for (CAITask*& pTask : pObject->m_apAITask) {
        // Must come before the slot is cleared, since the call looks for the slot that still holds
        // this pointer.
        if (pTask) AITargetObjectGone(pTask, pObject->m_oi);
        pTask = nullptr;
    }
}

// ---- Sightings and attacks ------------------------------------------------------------------

void CCompPlayer::OnEnemySpotted(uint16_t oi, int nTaskIndex)
{
    // Nothing is learned from sightings while a replay runs.
    if (g_bPlayingReplay || !IsPlayerNumber(m_nPlayer)) return;
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject || (pObject->State & kStateDestroyed) || HasType(pObject->Type, 0x600)) return;
    const int nOwner = pObject->m_wPlayer;
    // Only objects of players that are neither this one nor its allies are recorded. The range
    // check also protects the index into m_aEnemy.
    if (!IsPlayerNumber(nOwner) || nOwner == m_nPlayer || ArePlayersAllied(nOwner, m_nPlayer)) return;
    // An object of this type is noted only while IsPingedBy holds for this player; merely being
    // spotted is not enough.
    if (pObject->Type == kTypeArmedDetectorShip &&
        !IsPingedBy(pObject, m_nPlayer))
        return;

    CAIEnemyInfo& info = m_aEnemy[nOwner];
    NameEnemyRecord(info, m_nPlayer, nOwner);
    info.m_bSeen = 1;
    info.m_dwLastSeen = int32_t(g_dwGameTime);
    m_dwLastEnemySighting = int32_t(g_dwGameTime);
    if (pObject->Type & TYPE_STRUCTURE) {
        // The first structure seen sets the base position, and later only an entry door moves it
        // at this point. CAIEnemyInfo::AddObject writes it too, whenever a structure is newly
        // filed.
        if (!info.m_bBaseKnown) {
            info.m_bBaseKnown = 1;
            info.m_vBasePosition = pObject->vWorldPos;
        } else if (pObject->Type == kTypeEntryDoor) {
            info.m_vBasePosition = pObject->vWorldPos;
        }
    }
    // Without a square there is no target to file the object in, but the sighting itself has been
    // recorded above.
    if (pObject->m_wSquare == kNoObject) return;
    FileObject(info, pObject, m_nPlayer);

    // An index outside the task table means that no task is told of the sighting.
    if (nTaskIndex < 0 || nTaskIndex >= kAIMaxTasksPerPlayer) return;
    // Read after the filing, which may just have created the target or moved the object to another
    // one.
    CAITarget* pTarget = GetObjectTarget(pObject, m_nPlayer);
    CAITask* const* pRow = g_aAITasks[size_t(m_nPlayer & 7)];
    CAITask* pTask = pRow[nTaskIndex];
    // Add does not look for duplicates, so the test here keeps each target in the list once.
    if (pTarget && pTask && !pTask->m_Candidates.Contains(pTarget)) pTask->m_Candidates.Add(pTarget);
}

// Files the attacker like a sighting and raises the priority of the target that already listed it.
// TotalStrength drops that priority again when no further hit follows in time.
void CCompPlayer::OnAttacked(CGameObject* pHit, CGameObject* pAttacker, int nDamage)
{
    if (!pAttacker || !IsPlayerNumber(m_nPlayer)) return;
    const int nOwner = pAttacker->m_wPlayer;
    if (!IsPlayerNumber(nOwner) || nOwner == m_nPlayer || ArePlayersAllied(nOwner, m_nPlayer)) return;
    CAIEnemyInfo& info = m_aEnemy[nOwner];
    NameEnemyRecord(info, m_nPlayer, nOwner);
    info.m_bAttacked = 1;
    // Taken before the filing, so an attacker not listed until now is filed but raises no
    // priority. The pointer outlives the move to another square, because a target left empty is
    // not deleted.
    CAITarget* pBefore = GetObjectTarget(pAttacker, m_nPlayer);
    if (pAttacker->m_wSquare != kNoObject) FileObject(info, pAttacker, m_nPlayer);
    if (pBefore) {
        // A hit on a structure outweighs ordinary damage by far: 25 damage adds 10025 for a
        // building and 25 for a unit.
        pBefore->m_nPriority += nDamage + (pHit && (pHit->Type & TYPE_STRUCTURE) ? 10000 : 0);
        pBefore->m_dwLastHitTime = int32_t(g_dwGameTime);
    }
}

// ---- Items ----------------------------------------------------------------------------------

bool CAITargetItem::Load(CAIRecordReader& in)
{
    // Everything is read into locals first, so a failed read or a bad id leaves the item as it
    // was.
    uint16_t oi = 0xFFFF;
    Vec3 v;
    int32_t nMoved = 0, nReserved = 0, nStrength = 0;
    in.ReadU16(&oi);
    in.ReadVec3(&v);
    in.ReadI32(&nMoved);
    in.ReadI32(&nReserved);
    in.ReadI32(&nStrength);
    if (in.Failed()) return false;
    // 0xFFFF is accepted as an item without an object; any other id must fit the object table.
    if (oi != 0xFFFF && oi >= kMaxObjects) return in.Fail("enemy record: item object id out of range");
    m_oiObject = oi;
    m_vLastPosition = v;
    m_bMoved = nMoved;
    m_nReserved = nReserved;
    m_nStrength = nStrength;
    return true;
}

// The order of the fields must stay the same as in Load.
void CAITargetItem::Save(CAIRecordWriter& out) const
{
    out.WriteU16(m_oiObject);
    out.WriteVec3(m_vLastPosition);
    out.WriteI32(m_bMoved);
    out.WriteI32(m_nReserved);
    out.WriteI32(m_nStrength);
}

// Weighs an object for the strength sums. The armed bit is tested first, so an armed structure
// counts by its weapons and not by the fixed building values.
int GetItemStrength(const CGameObject* pObject)
{
    if (!pObject) return 0;
    const uint32_t t = pObject->Type;
    if (t & TYPE_ARMED) {
        const CArmed* pArmed = const_cast<CGameObject*>(pObject)->AsArmedObject();
        // A type with the armed bit but no armed object behind it weighs nothing.
        if (!pArmed) return 0;
        int nSum = ArmedValue(pArmed);
        // Armed parts attached to the object add their weapons. Only this one level of children is
        // walked.
        for (CArmed* c = pArmed->GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c))
            nSum += ArmedValue(c);
        return nSum;
    }
    if (t & TYPE_STRUCTURE) {
        // Matches complete type codes; a structure of any other type falls to 30.
        switch (t) {
        case kTypeVehicleFactory:
        case kTypeHanger:
        case kTypeShipyard: return 40;
        case kTypePowerStation: return 45;
        case kTypeEntryDoor: return 10;
        default: return 30;
        }
    }
    if (t == 0x201 || t == 0x204) return 50;
    return 5;
}

// ---- Targets --------------------------------------------------------------------------------

void CAITarget::AddObject(uint16_t oi)
{
    // Puts the object at the head of the item chain and points its slot here. It does not check
    // whether the object is already listed, so callers must take it out of its old target first,
    // as FileObject does.
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject) return;
    auto* pItem = new CAITargetItem;
    pItem->m_oiObject = oi;
    pItem->m_vLastPosition = pObject->vWorldPos;
    // The strength is measured once, at filing. RefreshItem does not measure it again.
    pItem->m_nStrength = GetItemStrength(pObject);
    pItem->m_pNext = m_pFirstItem;
    if (m_pFirstItem) m_pFirstItem->m_pPrev = pItem;
    else m_pLastItem = pItem;
    m_pFirstItem = pItem;
    ++m_nItemCount;
    SetObjectTarget(pObject, m_nObserver, this);
}

// Unlinks and deletes the item of that object. An id that is not listed leaves the chain and the
// count untouched.
void CAITarget::RemoveItem(uint16_t oi)
{
    CAITargetItem* pItem = m_pFirstItem;
    for (int nGuard = 0; pItem && pItem->m_oiObject != oi; pItem = pItem->m_pNext)
        if (++nGuard > kMaxObjects * 4) throw "loop sentry";
    if (!pItem) return;
    (pItem->m_pPrev ? pItem->m_pPrev->m_pNext : m_pFirstItem) = pItem->m_pNext;
    (pItem->m_pNext ? pItem->m_pNext->m_pPrev : m_pLastItem) = pItem->m_pPrev;
    delete pItem;
    --m_nItemCount;
    // The object no longer names a target that does not list it.
    CGameObject* pObject = GetGameObject(oi);
    // The object may be gone already, or its slot may name another target by now; in both cases
    // the slot is left alone.
    if (pObject && GetObjectTarget(pObject, m_nObserver) == this) SetObjectTarget(pObject, m_nObserver, nullptr);
}

void CAITarget::RefreshItem(uint16_t oi)
{
    CAITargetItem* pItem = m_pFirstItem;
    while (pItem && pItem->m_oiObject != oi) pItem = pItem->m_pNext;
    if (!pItem) return;
    const CGameObject* pObject = GetGameObject(oi);
    if (!pObject) return;
    const Vec3& v = pObject->vWorldPos;
    // An exact comparison: the smallest change in any coordinate marks the item as moved. The mark
    // is only set here, not cleared.
    if (v.x != pItem->m_vLastPosition.x || v.y != pItem->m_vLastPosition.y || v.z != pItem->m_vLastPosition.z) {
        pItem->m_bMoved = 1;
        pItem->m_vLastPosition = v;
    }
}

// Rebuilds the three strengths, the centre and the distance to the observer's base from the items.
// It works from stored positions, so an object seen long ago counts where it was last seen.
void CAITarget::Recompute()
{
    m_anStrength[0] = m_anStrength[1] = m_anStrength[2] = 0;
    float fSumX = 0.0f, fSumY = 0.0f, fSumZ = 0.0f;
    int nExisting = 0;
    for (CAITargetItem* pItem = m_pFirstItem; pItem; pItem = pItem->m_pNext) {
        const CGameObject* pObject = GetGameObject(pItem->m_oiObject);
        // The item of an object that no longer exists stays in the chain but adds neither strength
        // nor position.
        if (!pObject) continue;
        const uint32_t t = pObject->Type;
        // Both 0x18A00 and 0x80A00 contain the bits of 0xA00, so the plain test comes last and
        // takes what the other two left. An item that fits none of them still counts towards the
        // centre.
        if (HasType(t, 0x18A00)) m_anStrength[2] += pItem->m_nStrength;
        else if (HasType(t, 0x80A00)) m_anStrength[1] += pItem->m_nStrength;
        else if (HasType(t, 0xA00)) m_anStrength[0] += pItem->m_nStrength;
        // The centre is the mean of the last known positions of every existing item.
        fSumX += pItem->m_vLastPosition.x;
        fSumY += pItem->m_vLastPosition.y;
        fSumZ += pItem->m_vLastPosition.z;
        ++nExisting;
    }
    // Without this the mean would divide by zero. The strengths are zero by now, while centre and
    // distance keep their earlier values.
    if (nExisting == 0) return;
    const float n = float(nExisting);
    m_vCentre = Vec3(fSumX / n, fSumY / n, fSumZ / n);
    const CCompPlayer* pOwner = CompPlayerOfNumber(m_nObserver);
    // Without a computer player under that number, the distance is measured from a default
    // position.
    const Vec3 vBase = pOwner ? pOwner->m_vBasePosition : Vec3();
    const float dx = std::fabs(m_vCentre.x - vBase.x), dz = std::fabs(m_vCentre.z - vBase.z);
    // Estimates the ground distance without a square root, as the longer side plus half the
    // shorter, and ignores height. For 300 and 400 it gives 700 - 150 = 550, where the true
    // distance is 500.
    m_fBaseDistance = dx + dz - 0.5f * std::min(dx, dz);
}

bool CAITarget::NeedsForces(int nDomain) const
{
    if (nDomain < 0 || nDomain > 2) return false;
    // Strictly more: once the attached tasks have committed as much strength as the target has, no
    // further forces are wanted.
    return m_anStrength[nDomain] > m_Tasks.SumCommitted(nDomain);
}

void CAITarget::AttachTask(CAITask* pTask) { m_Tasks.Add(pTask); }

void CAITarget::DetachTask(CAITask* pTask) { m_Tasks.Remove(pTask); }

void CAITarget::FreeItems()
{
    CAITargetItem* pItem = m_pFirstItem;
    while (pItem) {
        // Read before the item is deleted. The object's slot is cleared as well, so that it does
        // not go on naming this target for items it no longer has.
        CAITargetItem* pNext = pItem->m_pNext;
        CGameObject* pObject = GetGameObject(pItem->m_oiObject);
        if (pObject && GetObjectTarget(pObject, m_nObserver) == this) SetObjectTarget(pObject, m_nObserver, nullptr);
        delete pItem;
        pItem = pNext;
    }
    m_pFirstItem = m_pLastItem = nullptr;
    m_nItemCount = 0;
}

// Reads the target and its items; the pointers wait for LoadLinks. Up to FreeItems a failure
// leaves the target unchanged. After it the target may be half filled, and CAIEnemyInfo::Load
// deletes it.
bool CAITarget::Load(CAIRecordReader& in)
{
    int32_t nReserved0 = 0, nObserver = -1, nEnemy = -1, nReserved1 = 0, nPriority = 0, nReserved2 = 0;
    int32_t anStrength[3] = {};
    Vec3 vCentre;
    float fDistance = 0.0f;
    int32_t nItems = 0;
    in.ReadI32(&nReserved0);
    in.ReadI32(&nObserver);
    in.ReadI32(&nEnemy);
    in.ReadI32(&nReserved1);
    in.ReadI32(&nPriority);
    for (int32_t& n : anStrength) in.ReadI32(&n);
    in.ReadI32(&nReserved2);
    in.ReadVec3(&vCentre);
    in.ReadF32(&fDistance);
    if (in.Failed()) return false;
    if (!IsPlayerNumber(nObserver) || !IsPlayerNumber(nEnemy)) return in.Fail("enemy record: target player out of range");
    if (!in.ReadCount(kMaxSavedItems, kItemRecordBytes, &nItems)) return false;
    FreeItems();
    m_nReserved0 = nReserved0;
    m_nObserver = nObserver;
    m_nEnemy = nEnemy;
    m_nReserved1 = nReserved1;
    m_nPriority = nPriority;
    std::copy(anStrength, anStrength + 3, m_anStrength);
    m_nReserved2 = nReserved2;
    m_vCentre = vCentre;
    m_fBaseDistance = fDistance;
    for (int32_t i = 0; i < nItems; ++i) {
        auto* pItem = new CAITargetItem;
        if (!pItem->Load(in)) {
            delete pItem;
            return false;
        }
        // Items come back in their saved order.
        pItem->m_pPrev = m_pLastItem;
        (m_pLastItem ? m_pLastItem->m_pNext : m_pFirstItem) = pItem;
        m_pLastItem = pItem;
        ++m_nItemCount;
    }
    int32_t nSquare = -1;
    if (!in.ReadI32(&nSquare)) return false;
    // 0xFFFF stands for no square and is refused. The limit of the map applies only when the
    // squares are already known, that is when their count is above zero.
    if (nSquare < 0 || nSquare >= 0xFFFF || (g_MapSquares.nCount > 0 && nSquare >= g_MapSquares.nCount))
        return in.Fail("enemy record: target square out of range");
    m_wSquare = uint16_t(nSquare);
    if (!m_Tasks.Load(in) || in.Failed()) return false;
    int32_t nLastHit = 0;
    // A record without the whole state ends before this value; the last hit then counts as time 0.
    if (in.HoldsWholeState() && !in.ReadI32(&nLastHit)) return false;
    m_dwLastHitTime = nLastHit;
    return true;
}

// Second pass, in the order SaveLinks wrote. The game objects must exist by now, since an item
// whose object is not found sets no slot.
bool CAITarget::LoadLinks(CAIRecordReader& in)
{
    if (!m_Tasks.LoadLinks(in)) return false;
    // SaveLinks writes one number after the task links. It has no use here but must be read to
    // keep the following data in step.
    int32_t nUnused = 0;
    if (!in.ReadI32(&nUnused)) return false;
    // The objects name their target again.
    for (CAITargetItem* pItem = m_pFirstItem; pItem; pItem = pItem->m_pNext)
        if (CGameObject* pObject = GetGameObject(pItem->m_oiObject)) SetObjectTarget(pObject, m_nObserver, this);
    return true;
}

void CAITarget::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_nReserved0);
    out.WriteI32(m_nObserver);
    out.WriteI32(m_nEnemy);
    out.WriteI32(m_nReserved1);
    out.WriteI32(m_nPriority);
    for (int32_t n : m_anStrength) out.WriteI32(n);
    out.WriteI32(m_nReserved2);
    out.WriteVec3(m_vCentre);
    out.WriteF32(m_fBaseDistance);
    // Counted along the chain instead of taken from m_nItemCount, so the number always agrees with
    // the items that follow.
    int32_t nItems = 0;
    for (const CAITargetItem* pItem = m_pFirstItem; pItem; pItem = pItem->m_pNext) ++nItems;
    out.WriteI32(nItems);
    for (const CAITargetItem* pItem = m_pFirstItem; pItem; pItem = pItem->m_pNext) pItem->Save(out);
    out.WriteI32(int32_t(m_wSquare));
    m_Tasks.Save(out);
    // From version 5 on: when an object of the target last hit the observer.
    out.WriteI32(m_dwLastHitTime);
}

void CAITarget::SaveLinks(CAIRecordWriter& out) const
{
    m_Tasks.SaveLinks(out);
    out.WriteI32(0);
}

// ---- A task's candidate targets -------------------------------------------------------------

void CAITaskCandidates::Add(CAITarget* pTarget)
{
    // The list owns its nodes but not the targets they point to, which belong to the enemy
    // records.
    auto* pNode = new CAITaskCandidate;
    pNode->m_pTarget = pTarget;
    pNode->m_pNext = m_pFirst;
    if (m_pFirst) m_pFirst->m_pPrev = pNode;
    else m_pLast = pNode;
    m_pFirst = pNode;
    ++m_nCount;
}

bool CAITaskCandidates::Contains(const CAITarget* pTarget) const
{
    for (const CAITaskCandidate* p = m_pFirst; p; p = p->m_pNext)
        if (p->m_pTarget == pTarget) return true;
    return false;
}

// Deletes the nodes only; the targets stay with their enemy records.
void CAITaskCandidates::Free()
{
    CAITaskCandidate* p = m_pFirst;
    while (p) {
        CAITaskCandidate* pNext = p->m_pNext;
        delete p;
        p = pNext;
    }
    m_pFirst = m_pLast = nullptr;
    m_nCount = 0;
}

// The first pass restores only the number of candidates. The nodes made here get their targets in
// LoadLinks and must not be used before it has run.
bool CAITaskCandidates::Load(CAIRecordReader& in)
{
    int32_t nCount = 0;
    if (!in.ReadI32(&nCount)) return false;
    if (nCount < 0 || nCount > kMaxSavedCandidates) return in.Fail("task record: bad candidate target count");
    Free();
    for (int32_t i = 0; i < nCount; ++i) {
        auto* pNode = new CAITaskCandidate;
        // Appended at the tail, unlike in Add, so the chain has the order in which SaveLinks wrote
        // the targets.
        pNode->m_pPrev = m_pLast;
        (m_pLast ? m_pLast->m_pNext : m_pFirst) = pNode;
        m_pLast = pNode;
        ++m_nCount;
    }
    return true;
}

// A pointer cannot be saved, so observer, enemy and square identify each target. The observer's
// enemy records must have been loaded first.
bool CAITaskCandidates::LoadLinks(CAIRecordReader& in)
{
    for (CAITaskCandidate* p = m_pFirst; p; p = p->m_pNext) {
        int32_t nObserver = -1, nEnemy = -1, nSquare = -1;
        in.ReadI32(&nObserver);
        in.ReadI32(&nEnemy);
        in.ReadI32(&nSquare);
        if (in.Failed()) return false;
        // The enemy number is checked before it indexes m_aEnemy; a bad observer number gives null
        // from the look-up itself.
        const CCompPlayer* pData = IsPlayerNumber(nEnemy) ? CompPlayerOfNumber(nObserver) : nullptr;
        CAITarget* pTarget = pData ? pData->m_aEnemy[nEnemy].GetSquareTarget(nSquare) : nullptr;
        if (!pTarget) return in.Fail("task record: candidate target not found");
        p->m_pTarget = pTarget;
    }
    return true;
}

// Writes the count alone. What the candidates point to goes into the link section through
// SaveLinks.
void CAITaskCandidates::Save(CAIRecordWriter& out) const
{
    int32_t nCount = 0;
    for (const CAITaskCandidate* p = m_pFirst; p; p = p->m_pNext) ++nCount;
    out.WriteI32(nCount);
}

void CAITaskCandidates::SaveLinks(CAIRecordWriter& out) const
{
    for (const CAITaskCandidate* p = m_pFirst; p; p = p->m_pNext) {
        const CAITarget* t = p->m_pTarget;
        out.WriteI32(t ? t->m_nObserver : -1);
        out.WriteI32(t ? t->m_nEnemy : -1);
        out.WriteI32(t ? int32_t(t->m_wSquare) : -1);
    }
}

// ---- Enemy records --------------------------------------------------------------------------

CAITarget* CAIEnemyInfo::GetSquareTarget(int nSquare) const
{
    // The table grows only as far as objects have been filed, so a square beyond its end simply
    // has no target yet.
    if (nSquare < 0 || size_t(nSquare) >= m_apSquareTarget.size()) return nullptr;
    return m_apSquareTarget[size_t(nSquare)];
}

// Files an object under its present square and creates the target for that square on first use. An
// object without a square is ignored.
void CAIEnemyInfo::AddObject(uint16_t oi)
{
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject || pObject->m_wSquare == kNoObject) return;
    const size_t nSquare = pObject->m_wSquare;
    // New entries are null, meaning no target. With 10 entries, an object in square 25 grows the
    // table to 26.
    if (nSquare >= m_apSquareTarget.size()) m_apSquareTarget.resize(nSquare + 1, nullptr);
    CAITarget* pTarget = m_apSquareTarget[nSquare];
    if (!pTarget) {
        pTarget = new CAITarget;
        pTarget->m_nObserver = m_nPlayer;
        pTarget->m_nEnemy = m_nEnemy;
        pTarget->m_wSquare = uint16_t(nSquare);
        // New targets go to the end of the chain and are also entered in the square table. Chain
        // and table must always name the same targets.
        pTarget->m_pPrev = m_pLastTarget;
        (m_pLastTarget ? m_pLastTarget->m_pNext : m_pFirstTarget) = pTarget;
        m_pLastTarget = pTarget;
        ++m_nTargetCount;
        m_apSquareTarget[nSquare] = pTarget;
    }
    pTarget->AddObject(oi);
    if (pObject->Type & TYPE_STRUCTURE) {
        // Each structure filed moves the known base position to itself, so the latest one filed
        // decides.
        m_vBasePosition = pObject->vWorldPos;
        NoteKeyBuilding(pObject);
    }
}

// Takes the object out of its target but keeps the target, even when it is now empty. FileObject
// relies on this when it moves an object to another square.
void CAIEnemyInfo::RemoveObject(uint16_t oi)
{
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject) return;
    if (CAITarget* pTarget = GetObjectTarget(pObject, m_nPlayer)) {
        pTarget->RemoveItem(oi);
        SetObjectTarget(pObject, m_nPlayer, nullptr);
    }
    // When the object is only moving to another square, the AddObject that follows notes the
    // building again.
    ForgetKeyBuilding(pObject);
}

void CAIEnemyInfo::RefreshObject(uint16_t oi)
{
    CGameObject* pObject = GetGameObject(oi);
    // A missing object yields no target here, so it needs no test of its own.
    if (CAITarget* pTarget = GetObjectTarget(pObject, m_nPlayer)) pTarget->RefreshItem(oi);
}

// One building is kept per key type; a later one of the same type replaces the earlier.
void CAIEnemyInfo::NoteKeyBuilding(CGameObject* pObject)
{
    if (!pObject) return;
    const int nSlot = KeySlotOfType(pObject->Type);
    if (nSlot >= 0) m_aoiKeyBuilding[nSlot] = pObject->m_oi;
}

void CAIEnemyInfo::ForgetKeyBuilding(CGameObject* pObject)
{
    if (!pObject) return;
    const int nSlot = KeySlotOfType(pObject->Type);
    // Only the building the slot names is forgotten.
    if (nSlot >= 0 && m_aoiKeyBuilding[nSlot] == pObject->m_oi) m_aoiKeyBuilding[nSlot] = 0xFFFF;
}

// Refreshes every target and sums the results for this enemy. The strengths and distances that
// other methods read come from here or from a saved record.
void CAIEnemyInfo::TotalStrength()
{
    m_anStrength[0] = m_anStrength[1] = m_anStrength[2] = 0;
    for (CAITarget* t = m_pFirstTarget; t; t = t->m_pNext) {
        // The time is stored signed, so it is cast back for the comparison with the game clock. A
        // target last hit at 50000 keeps its priority up to 80000 and loses it from 80001 on.
        if (uint32_t(t->m_dwLastHitTime) + kPriorityMemory < g_dwGameTime) t->m_nPriority = 0;
        // Has to run before the sum below, which reads the strengths it rebuilds.
        t->Recompute();
        for (int d = 0; d < 3; ++d) m_anStrength[d] += t->m_anStrength[d];
    }
}

int CAIEnemyInfo::GetTotalStrength() const { return m_anStrength[0] + m_anStrength[1] + m_anStrength[2]; }

// Compares the distance from the last Recompute and does not measure again. Exactly 300 no longer
// counts as near.
bool CAIEnemyInfo::HasTargetNearBase() const
{
    // A target stays in the chain when its last object is gone, with the distance it had; an
    // empty one is no enemy near the base (else one raid kept the player from ever buying).
    for (const CAITarget* t = m_pFirstTarget; t; t = t->m_pNext)
        if (t->m_nItemCount > 0 && t->m_fBaseDistance < 300.0f) return true;
    return false;
}

// Finds the listed structure nearest to the known base position. A null pointer asks only whether
// there is one. When none is found, the caller's position is not written.
bool CAIEnemyInfo::FindStandingBuilding(Vec3* pPosition) const
{
    bool bFound = false;
    float fBest = 0.0f;
    int nSteps = 0;
    for (const CAITarget* t = m_pFirstTarget; t; t = t->m_pNext) {
        for (const CAITargetItem* pItem = t->m_pFirstItem; pItem; pItem = pItem->m_pNext) {
            // The steps are counted over all targets together, not for each one.
            if (++nSteps > kLoopSentryLimit) throw "loop sentry";
            const CGameObject* pObject = GetGameObject(pItem->m_oiObject);
            if (!pObject || (pObject->State & kStateDestroyed) || !(pObject->Type & TYPE_STRUCTURE)) continue;
            // A listed building may belong to someone else by now; it then no longer counts for
            // this enemy.
            if (int(pObject->m_wPlayer) != m_nEnemy) continue;
            const float dx = pObject->vWorldPos.x - m_vBasePosition.x;
            const float dz = pObject->vWorldPos.z - m_vBasePosition.z;
            // The squared ground distance orders the buildings just as the true one would, so no
            // root is needed. Height is ignored.
            const float fDistance = dx * dx + dz * dz;
            if (!bFound || fDistance < fBest) {
                bFound = true;
                fBest = fDistance;
                if (!pPosition) return true;  // only whether one stands: the first will do
                *pPosition = pObject->vWorldPos;
            }
        }
    }
    return bFound;
}

void CAIEnemyInfo::FreeTargets()
{
    CAITarget* t = m_pFirstTarget;
    while (t) {
        CAITarget* pNext = t->m_pNext;
        delete t;
        t = pNext;
    }
    m_pFirstTarget = m_pLastTarget = nullptr;
    m_nTargetCount = 0;
    // The table holds the same pointers as the chain and would otherwise name deleted targets.
    m_apSquareTarget.clear();
}

// Reads and checks the head before anything is replaced, so a bad head leaves the record as it
// was. A failure further on leaves the targets read so far in the record.
bool CAIEnemyInfo::Load(CAIRecordReader& in)
{
    int32_t anHead[6] = {};
    Vec3 vBase;
    // The three strengths, followed by a reserved number that goes to m_nReserved0.
    int32_t anTotals[4] = {};
    int32_t nReserved1 = 0, nTargets = 0;
    for (int32_t& n : anHead) in.ReadI32(&n);
    in.ReadVec3(&vBase);
    for (int32_t& n : anTotals) in.ReadI32(&n);
    in.ReadI32(&nReserved1);
    if (in.Failed()) return false;
    const int nPlayer = anHead[0], nEnemy = anHead[1];
    // A computer player saved before its set-up has not numbered its enemy records yet.
    const bool bUnset = nPlayer == -1 && nEnemy == -1;
    // A record that already has its numbers accepts only data with the same ones, so it also
    // refuses data saved before the set-up. The first test keeps the numbers usable as indexes.
    if ((!bUnset && (!IsPlayerNumber(nPlayer) || !IsPlayerNumber(nEnemy))) ||
        (m_nPlayer >= 0 && nPlayer != m_nPlayer) || (m_nEnemy >= 0 && nEnemy != m_nEnemy))
        return in.Fail("enemy record: player out of range or not this record's");
    // The smallest target record: 56 bytes up to its item count, then the square.
    if (!in.ReadCount(kMaxSavedTargets, 60, &nTargets)) return false;
    if (bUnset && nTargets != 0) return in.Fail("enemy record: targets before the set-up");

    FreeTargets();
    m_nPlayer = nPlayer;
    m_nEnemy = nEnemy;
    m_bSeen = anHead[2];
    m_bAttacked = anHead[3];
    m_bBaseKnown = anHead[4];
    m_dwLastSeen = anHead[5];
    m_vBasePosition = vBase;
    std::copy(anTotals, anTotals + 3, m_anStrength);
    m_nReserved0 = anTotals[3];
    m_nReserved1 = nReserved1;
    for (int32_t i = 0; i < nTargets; ++i) {
        auto* pTarget = new CAITarget;
        if (!pTarget->Load(in)) {
            // The target is not in the chain yet, so it has to be deleted here.
            delete pTarget;
            return false;
        }
        // Links are found again by observer, enemy and square, so each target must carry the
        // numbers of the record that holds it.
        if (pTarget->m_nObserver != m_nPlayer || pTarget->m_nEnemy != m_nEnemy) {
            delete pTarget;
            return in.Fail("enemy record: target of another player");
        }
        const size_t nSquare = pTarget->m_wSquare;
        // The table has room for one target per square; a second would hide the first from
        // GetSquareTarget.
        if (nSquare < m_apSquareTarget.size() && m_apSquareTarget[nSquare]) {
            delete pTarget;
            return in.Fail("enemy record: two targets in one square");
        }
        if (nSquare >= m_apSquareTarget.size()) m_apSquareTarget.resize(nSquare + 1, nullptr);
        m_apSquareTarget[nSquare] = pTarget;
        pTarget->m_pPrev = m_pLastTarget;
        (m_pLastTarget ? m_pLastTarget->m_pNext : m_pFirstTarget) = pTarget;
        m_pLastTarget = pTarget;
        ++m_nTargetCount;
    }
    if (in.HoldsWholeState()) {
        // All six ids are checked before any is stored. Without the whole state the key buildings
        // keep the values they had.
        uint16_t aoi[6] = {};
        for (uint16_t& oi : aoi) {
            if (!in.ReadU16(&oi)) return false;
            if (oi != 0xFFFF && oi >= kMaxObjects) return in.Fail("enemy record: key building id out of range");
        }
        std::copy(aoi, aoi + 6, m_aoiKeyBuilding);
    }
    return true;
}

// The link data carry no target numbers, so only the order of the chain matches them up. It is the
// order of SaveLinks, because Load appends the targets as they were saved.
bool CAIEnemyInfo::LoadLinks(CAIRecordReader& in)
{
    for (CAITarget* t = m_pFirstTarget; t; t = t->m_pNext)
        if (!t->LoadLinks(in)) return false;
    return !in.Failed();
}

void CAIEnemyInfo::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_nPlayer);
    out.WriteI32(m_nEnemy);
    out.WriteI32(m_bSeen);
    out.WriteI32(m_bAttacked);
    out.WriteI32(m_bBaseKnown);
    out.WriteI32(m_dwLastSeen);
    out.WriteVec3(m_vBasePosition);
    for (int32_t n : m_anStrength) out.WriteI32(n);
    out.WriteI32(m_nReserved0);
    out.WriteI32(m_nReserved1);
    // Counted along the chain, so the number agrees with the target records written after it.
    int32_t nTargets = 0;
    for (const CAITarget* t = m_pFirstTarget; t; t = t->m_pNext) ++nTargets;
    out.WriteI32(nTargets);
    for (const CAITarget* t = m_pFirstTarget; t; t = t->m_pNext) t->Save(out);
    // From version 5 on: the key buildings seen.
    for (uint16_t oi : m_aoiKeyBuilding) out.WriteU16(oi);
}

void CAIEnemyInfo::SaveLinks(CAIRecordWriter& out) const
{
    for (const CAITarget* t = m_pFirstTarget; t; t = t->m_pNext) t->SaveLinks(out);
}
