// The airfield: its five points, the four aircraft queues and their serving, the service
// of a leaving aircraft, the click that sends the selected aircraft home, the record and
// the checksum. Command 37 is in game/match/AirfieldOrders.cpp.
#include "units/Airfield.h"

#include "economy/BuildingRegistry.h"
#include "economy/Resources.h"
#include "input/Keyboard.h"
#include "interface/InterfaceSeams.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "objects/Armed.h"
#include "objects/Attack.h"
#include "objects/Door.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "shell/TraceFile.h"
#include "units/Aircraft.h"

#include "3dmath.h"
#include "Model.h"
#include "RecordBytes.h"

#include <algorithm>
#include <cmath>


namespace {

// State bit of the repair smoke. ServiceAircraft clears the bit together with the effect, so the
// two stay in step.
constexpr uint32_t kStateRepairSmoke = 0x400000;
constexpr int kEffectRepairSmoke = 6;
constexpr int kEffectDamageSmoke = 4;
// The least fuel a paid service adds, and the amount a dry aircraft gets when the store yields
// nothing.
constexpr float kDryAircraftFuel = 10.0f;

// The heights of the points above the airfield's ground.
constexpr float kRunwayHeight = 17.0f;
constexpr float kAirHeight = 37.0f;
constexpr float kApproachHeight = 57.0f;
constexpr float kAirBeyondEnd = 40.0f;
constexpr float kApproachBeyondEnd = 120.0f;
// Multiplies the whole distance of the approach point from the centre, radius included, not just
// the stretch beyond the end.
constexpr float kWarmupFactor = 4.0f;

bool IsStanding(const CGameObject* p) { return (p->State & STATE_MOVING_KEPT) == 0; }

// Gives 0 for a null object or one that cannot move, so ProcessHangarQueue takes an object without
// flight state as being on the ground.
uint32_t FlightStateOf(CGameObject* p)
{
    CMoveable* pMover = p ? p->AsMoveableObject() : nullptr;
    return pMover ? pMover->GetFlightState() : 0;
}

// Stops at the first failed read, so on false the point may be half filled; ReadRecord therefore
// reads into locals.
bool ReadPoint(CRecordReader& in, Vec3* pOut)
{
    return in.ReadF32(&pOut->x) && in.ReadF32(&pOut->y) && in.ReadF32(&pOut->z);
}

void PutPoint(std::vector<uint8_t>& out, const Vec3& v)
{
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
}

} // namespace

// Construction --------------------------------------------------------------------------------

CAirfield::CAirfield(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CFactory(pMsg, pSpec)
{
    ComputePoints();
}

CAirfield::~CAirfield() = default;

// Lays all five points on one line in the airfield's own frame, sharing the x of model point "d",
// and turns them into world positions. With a radius of 50 the end lies at z -50, the air point at
// -90, the approach at -170 and the warm-up at 4 * -170 = -680.
void CAirfield::ComputePoints()
{
    Vec3 d, v;
    const bool bD = pModel && pModel->FindPoint("d", &d);
    const bool bV = pModel && pModel->FindPoint("v", &v);
    float x0 = 0.0f;
    float zD = 0.0f;
    // Without point "d" the line runs through x 0 and the hangar falls back to the model's largest
    // z; without a model both stay 0.
    if (bD) {
        x0 = d.x;
        zD = d.z;
    } else if (pModel) {
        Vec3 vMin, vMax;
        pModel->GetBounds(&vMin, &vMax);
        zD = vMax.z;
    }
    // Point "v" sets only the depth of the hangar point; its x is not used.
    const float z0 = bV ? v.z : zD;
    const float r = fRadius;
    TransformPoint(x0, kRunwayHeight, z0, &m_vHanger);
    TransformPoint(x0, kRunwayHeight, -r, &m_vEnd);
    TransformPoint(x0, kAirHeight, -(r + kAirBeyondEnd), &m_vAir);
    TransformPoint(x0, kApproachHeight, -(r + kApproachBeyondEnd), &m_vApproach);
    TransformPoint(x0, kApproachHeight, -kWarmupFactor * (r + kApproachBeyondEnd), &m_vApproachWarmup);
}

// The five points are world positions, so they are worked out again whenever the door points are
// placed, or they would keep the old position.
void CAirfield::PlaceDoorPoints()
{
    CFactory::PlaceDoorPoints();
    ComputePoints();
}

int CAirfield::CanProduce(int nTypeCode)
{
    return HasType(uint32_t(nTypeCode), TYPE_AIRCRAFT) ? 1 : 0;
}

// The queues ------------------------------------------------------------------------------------

int CAirfield::FindInQueue(int nQueue, uint16_t oi) const
{
    const std::vector<AirfieldQueueEntry>& q = m_aQueues[nQueue];
    for (size_t i = 0; i < q.size(); ++i)
        if (q[i].oi == oi) return int(i);
    return -1;
}

// A new entry starts with priority 0; only the door queue works out a real one, and only once it
// holds two or more.
void CAirfield::AddToQueue(int nQueue, CGameObject* pObject)
{
    if (!pObject || nQueue < 0 || nQueue >= kAirfieldQueues) return;
    // An object stands at most once in a queue.
    if (FindInQueue(nQueue, pObject->m_oi) >= 0) return;
    m_aQueues[nQueue].push_back({pObject->m_oi, 0});
}

void CAirfield::QueueAtDoor(CGameObject* pAircraft) { AddToQueue(AIRFIELD_QUEUE_DOOR, pAircraft); }

void CAirfield::QueueAtHangar(CGameObject* pAircraft) { AddToQueue(AIRFIELD_QUEUE_HANGAR, pAircraft); }

// Clears the object from all the queues, because AddToQueue guards against duplicates only within
// one queue and an object may stand in several.
void CAirfield::RemoveFromQueues(CGameObject* pObject)
{
    if (!pObject) return;
    for (std::vector<AirfieldQueueEntry>& q : m_aQueues)
        std::erase_if(q, [&](const AirfieldQueueEntry& e) { return e.oi == pObject->m_oi; });
}

int CAirfield::IsQueued(const CGameObject* pObject) const
{
    if (!pObject) return 0;
    for (int n = 0; n < kAirfieldQueues; ++n)
        if (FindInQueue(n, pObject->m_oi) >= 0) return 1;
    return 0;
}

// True for the first two places of a queue, the same two that ProcessDoorQueue handles: one called
// to the door, one sent up behind it.
int CAirfield::IsNearQueueHead(const CGameObject* pObject) const
{
    if (!pObject) return 0;
    for (int n = 0; n < kAirfieldQueues; ++n) {
        const int i = FindInQueue(n, pObject->m_oi);
        if (i == 0 || i == 1) return 1;
    }
    return 0;
}

bool CAirfield::IsLeavingByDoor(const CGameObject* pObject) const
{
    return pObject && (FindInQueue(AIRFIELD_QUEUE_DOOR, pObject->m_oi) >= 0 ||
                       FindInQueue(AIRFIELD_QUEUE_TAKEN_IN, pObject->m_oi) >= 0);
}

// Queues hold object numbers, not pointers. Dropping the entry here keeps a number that is given
// out again from standing for a different object.
void CAirfield::OnObjectRemoved(CGameObject* pObject)
{
    CFactory::OnObjectRemoved(pObject);
    RemoveFromQueues(pObject);
}

// Serving -----------------------------------------------------------------------------------------

int CAirfield::UpdateSlice(int bStep)
{
    // Kept in a local because the base update may delete this object; afterwards no member may be
    // read until the table lookup shows it is still there.
    const uint16_t oiSelf = m_oi;
    if (CFactory::UpdateSlice(bStep)) {
        if (bStep) ServeQueues();
        return 1;
    }
    // An airfield whose death ended in this slice is gone.
    if (oiSelf >= kMaxObjects || g_apObjects[oiSelf] != this) return 0;
    if (!g_GameRules.CanMine(m_wPlayer) && !(State & STATE_DESTROYED)) ServeQueues();
    return 0;
}

// The order lets an aircraft advance two stages in one call: one that has passed the door can
// start its take-off at once, and one that has landed can be serviced and released at once if it
// heads the leaving queue and the door is free.
void CAirfield::ServeQueues()
{
    ProcessDoorQueue();
    ProcessTakenInQueue();
    ProcessHangarQueue();
    ReleaseNext();
}

// Sorts the waiting aircraft by distance to the door, moves on those already inside, calls the
// nearest to the door and sends the second up behind it. The rest wait for a later call.
void CAirfield::ProcessDoorQueue()
{
    std::vector<AirfieldQueueEntry>& q = m_aQueues[AIRFIELD_QUEUE_DOOR];
    if (!m_pDoor || q.empty()) return;
    if (q.size() >= 2) {
        const Vec3& vDoor = m_pDoor->GetPoint(DOOR_POINT_DOOR);
        for (AirfieldQueueEntry& e : q) {
            const CGameObject* p = GetGameObject(e.oi);
            if (!p) continue;
            const float dx = std::fabs(p->vWorldPos.x - vDoor.x);
            const float dz = std::fabs(p->vWorldPos.z - vDoor.z);
            // Estimates the distance without a square root: the longer side plus half the shorter.
            // For 30 and 40 it gives 70 - 15 = 55, where the true distance is 50.
            e.nPriority = TruncateToInt(dx + dz - std::min(dx, dz) / 2.0f);
        }
        // Equal distances keep their order: the same on every machine.
        std::stable_sort(q.begin(), q.end(), [](const AirfieldQueueEntry& a, const AirfieldQueueEntry& b) {
            return a.nPriority < b.nPriority;
        });
    }
    size_t i = 0;
    while (i < q.size()) {
        CGameObject* p = GetGameObject(q[i].oi);
        if (p && p->m_oiContainedBy == m_oi) {
            // It has passed the door: on to the taken-in queue.
            m_pDoor->LetUnitIn(kNoObject);
            // This mark is what told the loop that the aircraft had passed the door. It is cleared
            // as the aircraft changes queue; the index stays put because the erase moves the next
            // entry into this place.
            p->m_oiContainedBy = kNoObject;
            q.erase(q.begin() + std::ptrdiff_t(i));
            AddToQueue(AIRFIELD_QUEUE_TAKEN_IN, p);
            continue;
        }
        if (i == 0) {
            // A unit walking in or out of the door (a lorry that unloaded) is let through
            // first: taking the door from it would leave it held by the building for good.
            const uint16_t oiAtDoor = m_pDoor->GetUnit();
            CGameObject* pAtDoor = GetGameObject(oiAtDoor);
            if (pAtDoor && pAtDoor != p && pAtDoor->IsAlive() && m_pDoor->GetState() >= DOOR_ENTERING) return;
            // The last test keeps an aircraft that already has the door from being called afresh
            // on every pass; the loop then goes on to the second in line.
            if (p && IsStanding(p) && oiAtDoor != p->m_oi) {
                m_pDoor->LetUnitIn(kNoObject);
                m_pDoor->CallUnit(p->m_oi);
                return;
            }
            ++i;
            continue;
        }
        // Only a standing aircraft gets the order, so one already on its way is left alone. Either
        // way the walk ends at the second entry.
        if (p && IsStanding(p)) m_pDoor->SendUnitToDoor(p->m_oi);
        return;
    }
}

// Starts at most one take-off per call, which spaces the aircraft out. The entry goes even when
// its object no longer exists, so it cannot block those behind.
void CAirfield::ProcessTakenInQueue()
{
    std::vector<AirfieldQueueEntry>& q = m_aQueues[AIRFIELD_QUEUE_TAKEN_IN];
    if (q.empty()) return;
    CGameObject* p = GetGameObject(q.front().oi);
    q.erase(q.begin());
    if (p) SetAircraftFlightState(p, PLANE_TAKING_OFF);
}

// Passes every aircraft that is no longer airborne to the leaving queue, wherever it stands in
// line; one still in the air does not hold up those behind it.
void CAirfield::ProcessHangarQueue()
{
    std::vector<AirfieldQueueEntry>& q = m_aQueues[AIRFIELD_QUEUE_HANGAR];
    size_t i = 0;
    while (i < q.size()) {
        CGameObject* p = GetGameObject(q[i].oi);
        if (p && !(FlightStateOf(p) & PLANE_AIRBORNE)) {
            q.erase(q.begin() + std::ptrdiff_t(i));
            AddToQueue(AIRFIELD_QUEUE_LEAVING, p);
            continue;
        }
        ++i;
    }
}

// Lets out one aircraft per call, and only while the door has no unit, so a leaving aircraft never
// takes the door from another. An airfield without a door does not wait.
void CAirfield::ReleaseNext()
{
    std::vector<AirfieldQueueEntry>& q = m_aQueues[AIRFIELD_QUEUE_LEAVING];
    if (q.empty() || (m_pDoor && m_pDoor->GetUnit() != kNoObject)) return;
    CGameObject* p = GetGameObject(q.front().oi);
    q.erase(q.begin());
    if (!p) return;
    ServiceAircraft(p);
    // The aircraft must count as inside before the door takes it over and releases it.
    p->m_oiContainedBy = m_oi;
    if (m_pDoor) {
        m_pDoor->LetUnitIn(p->m_oi);
        m_pDoor->ReleaseUnit();
    }
}

// Repair is free and complete, while rounds and fuel are drawn from stores and may fall short. It
// runs just before the aircraft is let out.
void CAirfield::ServiceAircraft(CGameObject* pAircraft)
{
    if (!pAircraft) return;
    if (pAircraft->m_dwCurrentHitPoints < pAircraft->m_dwMaxHitPoints) {
        pAircraft->m_dwCurrentHitPoints = pAircraft->m_dwMaxHitPoints;
        // Both smokes go only when hit points were really restored; each effect is removed only if
        // its state bit says it is there.
        if (pAircraft->State & kStateRepairSmoke) {
            pAircraft->RemoveEffects(kEffectRepairSmoke, -1, -1);
            pAircraft->State &= ~kStateRepairSmoke;
        }
        if (pAircraft->State & STATE_DAMAGE_SMOKE) {
            pAircraft->RemoveEffects(kEffectDamageSmoke, -1, -1);
            pAircraft->State &= ~uint32_t(STATE_DAMAGE_SMOKE);
        }
    }
    CArmed* pArmed = pAircraft->AsArmedObject();
    if (pArmed && (pAircraft->Type & TYPE_ARMED) && !pArmed->HasFullAmmo()) {
        // The rounds are paid from the ammunition store of the building the aircraft is in,
        // weapon after weapon, the payment carried over; a remainder is lost.
        const uint16_t oiWasIn = pAircraft->m_oiContainedBy;
        pAircraft->m_oiContainedBy = m_oi;
        pArmed->LoadRounds(pArmed->CountAffordableRounds());
        pAircraft->m_oiContainedBy = oiWasIn;
    }
    CMoveable* pMover = pAircraft->AsMoveableObject();
    if (!pMover) return;
    int32_t nTaken = 0;
    // Asks for the used fuel in whole units: 35.7 used asks for 35. If only 4 are to be had, the
    // aircraft still gets 10.
    if (pMover->m_fFuelGuzzled != 0.0f) nTaken = TakeResource(RESOURCE_FUEL, TruncateToInt(pMover->m_fFuelGuzzled));
    if (nTaken > 0) {
        pMover->AddFuel(std::max(float(nTaken), kDryAircraftFuel));
        pMover->m_bOutOfFuel = 0;
    } else if (pMover->m_bOutOfFuel) {
        // An empty store must not strand a dry aircraft, so it gets 10 unpaid. One that still has
        // fuel gets nothing here.
        pMover->AddFuel(kDryAircraftFuel);
        pMover->m_bOutOfFuel = 0;
    }
}

// The click -------------------------------------------------------------------------------------

bool CAirfield::OnClick()
{
    const bool bCtrl = IsCtrlKeyDown();
    std::vector<uint16_t> selection;
    GetOwnSelection(&selection);
    // With Ctrl held, or with units selected at another player's airfield, the click falls through
    // to the factory's handling.
    if (!bCtrl && (m_wPlayer == g_nLocalPlayer || selection.empty())) {
        // One aircraft is enough to send the order, and the message then carries the whole
        // selection, other units included.
        const bool bAircraft = std::any_of(selection.begin(), selection.end(), [](uint16_t oi) {
            const CGameObject* p = GetGameObject(oi);
            return p && HasType(p->Type, TYPE_AIRCRAFT);
        });
        if (bAircraft) {
            std::vector<uint8_t> message;
            BuildAirfieldAssign(m_oi, selection.data(), int(selection.size()), &message);
            // The click changes no state here; the order travels as a game message.
            SendGameMessage(reinterpret_cast<const CGameMessage*>(message.data()));
            return true;
        }
    }
    return CFactory::OnClick();
}

// Dump, checksum and record ---------------------------------------------------------------------

void CAirfield::Dump(int nLevel)
{
    CFactory::Dump(nLevel);
    TracePrint(nLevel,
               " m_vHanger= (%f, %f, %f) m_vEnd= (%f, %f, %f) m_vAir= (%f, %f, %f) m_vApproach= (%f, %f, %f) "
               "m_vApproachWarmup= (%f, %f, %f)",
               double(m_vHanger.x), double(m_vHanger.y), double(m_vHanger.z), double(m_vEnd.x), double(m_vEnd.y),
               double(m_vEnd.z), double(m_vAir.x), double(m_vAir.y), double(m_vAir.z), double(m_vApproach.x),
               double(m_vApproach.y), double(m_vApproach.z), double(m_vApproachWarmup.x),
               double(m_vApproachWarmup.y), double(m_vApproachWarmup.z));
    for (const std::vector<AirfieldQueueEntry>& q : m_aQueues)
        for (size_t i = 0; i < q.size(); ++i)
            TracePrint(nLevel, " index=%d oi=%d nPriority=%d", int(i), int(q[i].oi), q[i].nPriority);
}

// Continues from the factory's sum. Of the queues only the lengths count, not the entries or their
// order.
void CAirfield::ComputeChecksum()
{
    CFactory::ComputeChecksum();
    uint32_t dwSum = Checksum;
    // Each point's 12 bytes: the three floats in turn add the same as one 12-byte run.
    for (const Vec3* pPoint : {&m_vHanger, &m_vEnd, &m_vAir, &m_vApproach, &m_vApproachWarmup}) {
        dwSum = UpdateChecksum(dwSum, &pPoint->x, 4, 1);
        dwSum = UpdateChecksum(dwSum, &pPoint->y, 4, 1);
        dwSum = UpdateChecksum(dwSum, &pPoint->z, 4, 1);
    }
    for (const std::vector<AirfieldQueueEntry>& q : m_aQueues) {
        const int32_t nCount = int32_t(q.size());
        dwSum = UpdateChecksum(dwSum, &nCount, 4, 0);
    }
    Checksum = dwSum;
}

// Writes after the factory's record five points of 12 bytes, then for each queue a 4-byte count
// and 6 bytes per entry; a queue of two takes 16 bytes. ReadRecord must keep the same order.
void CAirfield::Save(std::vector<uint8_t>& out) const
{
    CFactory::Save(out);
    for (const Vec3* pPoint : {&m_vHanger, &m_vEnd, &m_vAir, &m_vApproach, &m_vApproachWarmup})
        PutPoint(out, *pPoint);
    for (const std::vector<AirfieldQueueEntry>& q : m_aQueues) {
        PutU32(out, uint32_t(q.size()));
        for (const AirfieldQueueEntry& e : q) {
            PutU16(out, e.oi);
            PutU32(out, uint32_t(e.nPriority));
        }
    }
}

// Reads everything into locals first, so a damaged record leaves the airfield's own points and
// queues as they were.
bool CAirfield::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CFactory::ReadRecord(in, nLength, bApply)) return false;
    if (nLength <= 0) return true;
    Vec3 aPoints[5];
    for (Vec3& v : aPoints)
        if (!ReadPoint(in, &v)) return false;
    std::vector<AirfieldQueueEntry> aQueues[kAirfieldQueues];
    for (std::vector<AirfieldQueueEntry>& q : aQueues) {
        int32_t nCount = 0;
        // The count is checked against its limit before it sizes the reserve and the loop.
        if (!in.ReadCount(kMaxAirfieldQueueEntries, kAirfieldQueueEntryBytes, &nCount)) {
            TracePrint(0, "airfield %d: a queue count of the record is damaged", int(m_oi));
            return false;
        }
        q.reserve(size_t(nCount));
        for (int32_t i = 0; i < nCount; ++i) {
            AirfieldQueueEntry e;
            if (!(in.ReadU16(&e.oi) && in.ReadI32(&e.nPriority))) return false;
            if (e.oi >= kMaxObjects) {
                TracePrint(0, "airfield %d: a queue of the record names no object (%d)", int(m_oi), int(e.oi));
                return false;
            }
            q.push_back(e);
        }
    }
    // A trial read still consumes and checks the same bytes as a real one, but changes none of the
    // members here.
    if (!bApply) return true;
    m_vHanger = aPoints[0];
    m_vEnd = aPoints[1];
    m_vAir = aPoints[2];
    m_vApproach = aPoints[3];
    m_vApproachWarmup = aPoints[4];
    for (int n = 0; n < kAirfieldQueues; ++n) m_aQueues[n] = std::move(aQueues[n]);
    return true;
}

// Look-ups and installation --------------------------------------------------------------------

CAirfield* AsAirfield(CGameObject* pObject)
{
    // Asks for the exact type, unlike the HasType tests elsewhere; the cast gives null if the
    // object is of another class after all.
    return pObject && pObject->Type == TYPE_AIRFIELD ? dynamic_cast<CAirfield*>(pObject) : nullptr;
}

// For a base controller with a control partner the search runs under the partner's number, which
// is range-checked too. Null means no airfield was found.
CGameObject* FindPlayerAirfield(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kMaxPlayers) return nullptr;
    if (g_GameRules.HasControlPartner(nPlayer) && g_GameRules.IsBaseController(nPlayer)) {
        const uint16_t nPartner = g_GameRules.GetControlPartner(nPlayer);
        if (nPartner >= kMaxPlayers) return nullptr;
        nPlayer = nPartner;
    }
    return FindOtherObjectOfType(kNoObject, nPlayer, int32_t(TYPE_AIRFIELD));
}

namespace {

} // namespace

CGameObject* ConstructAirfield(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CAirfield(pMsg, pSpec);
}

