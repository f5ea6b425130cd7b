/*
 * Runs a carrier as a state machine, one step per slice. Loading goes from collecting through
 * boarding to taking aboard and back, with a pick-up list sorted by distance; unloading starts
 * when a player's move is caught as the unload point, then goes through setting out and unloading,
 * one unit per interval, back to collecting. Units aboard exist only as records, first in, first
 * out, and are born anew when they leave. The trait table holds the differences between the kinds.
 * Saving, reading and the checksum at the end cover the same state.
 */
#include "units/Carrier.h"

#include "RecordBytes.h"
#include "economy/Building.h"
#include "interface/InterfaceSeams.h"
#include "match/ComponentData.h"
#include "match/GameMessage.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "movement/ObjectGrid.h"
#include "movement/PathPlanner.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"
#include "units/Paratrooper.h"

#include <cmath>
#include <utility>

// ---- The class table --------------------------------------------------------------------

namespace {

// By CarrierKind: ground transport, transport aircraft, para-drop plane, transport ship.
const CarrierTraits kCarrierTraits[CarrierKindCount] = {
    // limit  stops  prune  near   short  drop   sort   prep   ms    nearSq born  cancel flags  loss
    {true, true, true, 25.0f, 20.0f, true, false, true, 2000u, 15.0f, 3.0f, true, false, CARRIER_LOSS_EVACUATE},
    {false, false, false, 60.0f, 0.0f, true, false, false, 2000u, 0.0f, 5.0f, true, true, CARRIER_LOSS_IN_FLIGHT},
    {false, false, false, 32.0f, 0.0f, true, false, false, 600u, 0.0f, 5.0f, false, true, CARRIER_LOSS_NOT_ASKED},
    {false, false, false, -1.0f, 0.0f, false, true, true, 2000u, 10.0f, 0.0f, true, true, CARRIER_LOSS_ALL},
};

// The state texts of the information row by carrier state 1..5.
constexpr int kStateTexts[6] = {0, 791, 804, 803, 801, 802};

constexpr int32_t kCommandPrepareUnload = 73;
constexpr int32_t kCommandCancelUnload = 74;
constexpr int32_t kCarrierCommandSize = 14;

// The message is 14 bytes: type at 0, size at 4, the carrier's object index in the last two bytes
// at 12. Bytes 8 to 11 stay zero. Nothing changes locally; the command goes to the host.
void SendCarrierCommand(int32_t nType, uint16_t oi)
{
    uint8_t ab[kCarrierCommandSize] = {};
    WriteMessageI32(ab, 0, nType);
    WriteMessageI32(ab, 4, kCarrierCommandSize);
    WriteMessageU16(ab, 12, oi);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(ab), g_dpidHost);
}

// Median of three of a range of n entries moved to its front.
void MedianOfThreeToFront(PickUpEntry* p, int n)
{
    // With priorities 5, 9 and 7 at the front, middle and end, the last entry is swapped to the
    // front and 7 becomes the pivot. When neither inner test holds, the front entry is already the
    // median.
    if (n < 3) return;
    const int32_t a = p[0].priority, m = p[n / 2].priority, z = p[n - 1].priority;
    if (a < m) {
        if (m < z) std::swap(p[n / 2], p[0]);
        else if (a < z) std::swap(p[n - 1], p[0]);
    } else {
        if (m >= z) std::swap(p[n / 2], p[0]);
        else if (a >= z) std::swap(p[n - 1], p[0]);
    }
}

// Partition around the first entry's priority; the size of the lower part (1 to n - 1).
int PartitionPickUp(PickUpEntry* p, int n)
{
    // The pivot must be the first entry and n at least 2: both scans then stop inside the range
    // and each part gets at least one entry. Priorities 5, 3, 8, 1 become 1, 3, 8, 5 after one
    // swap and the result is 2, the lower part being 1, 3.
    const int32_t nPivot = p[0].priority;
    int i = -1, j = n;
    for (;;) {
        do --j; while (p[j].priority > nPivot);
        do ++i; while (p[i].priority < nPivot);
        if (i >= j) return j + 1;
        std::swap(p[i], p[j]);
    }
}

// Sorts only roughly: a lower part of ten entries or fewer is left as it is, and
// InsertionSortPickUp must follow to finish it. The order given to equal priorities matters too,
// since the list enters the checksum entry by entry; another sorting method could order them
// differently.
void QuickSortPickUp(PickUpEntry* p, int n)
{
    if (n <= 10) return;
    while (n > 1) {
        MedianOfThreeToFront(p, n);
        const int k = PartitionPickUp(p, n);
        QuickSortPickUp(p, k);
        p += k;
        n -= k;
    }
}

void InsertionSortPickUp(PickUpEntry* p, int n)
{
    for (int i = 1; i < n; ++i) {
        // Equal priorities are not moved past each other here, and an entry already in place costs
        // one comparison.
        if (p[i].priority >= p[i - 1].priority) continue;
        const PickUpEntry e = p[i];
        int j = i;
        while (j > 0 && p[j - 1].priority > e.priority) {
            p[j] = p[j - 1];
            --j;
        }
        p[j] = e;
    }
}

float DrawUnit() { return float(GameRand()) / 32767.0f; }

// Null when the unit has no navigator or its navigator has no planner, so callers test the result.
CPathPlanner* PlannerOf(CGameObject* pUnit)
{
    CNavigator* pNav = GetNavigator(pUnit);
    return pNav ? pNav->m_pPlanner : nullptr;
}

bool IsPassableForUnit(CGameObject* pUnit, float x, float z)
{
    // Without an object grid every place counts as passable.
    return !g_pObjectGrid || g_pObjectGrid->IsFootprintClear(pUnit, x, z);
}

int32_t FirstSpeedFigure(const CGameObject* pObject)
{
    // A unit without a spec counts as one that cannot move, which ApproachNext allows for.
    return pObject->m_pSpec ? int32_t(pObject->m_pSpec->ground.wSpeed) : 0;
}

bool IsLocalOwnerOrPartner(int nOwner)
{
    return nOwner == int(g_nLocalPlayer) || g_GameRules.IsControlPartnerOf(int(g_nLocalPlayer), nOwner);
}

} // namespace

const CarrierTraits& GetCarrierTraits(CarrierKind kind)
{
    // A kind outside the table gets the first row, that of ground transport.
    const int k = kind >= 0 && kind < CarrierKindCount ? int(kind) : 0;
    return kCarrierTraits[k];
}

void RandomUnloadOffset(Vec3* pV)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    for (int nDraw = 1;; ++nDraw) {
        x = DrawUnit();
        y = DrawUnit();
        z = DrawUnit();
        // Directions with a squared length below 0.2 are drawn again, as very short vectors make
        // poor directions. The 102nd draw is taken whatever its length, which bounds the loop.
        if (nDraw >= 102 || !(x * x + y * y + z * z < 0.2f)) break;
    }
    const float l = std::sqrt(x * x + y * y + z * z);
    const Vec3 d(x / l, y / l, z / l);
    const float r = DrawUnit();
    pV->x += 7.5f * d.x + 12.5f * (r * d.x);
    pV->y += 7.5f * d.y + 12.5f * (r * d.y);
    pV->z += 7.5f * d.z + 12.5f * (r * d.z);
}

// A missing spec, design or chassis gives 0, and ApproachNext then never collects a unit, because
// 0 aboard already reaches the limit.
int32_t GetCarrierCapacity(const UnitSpec* pSpec)
{
    // The chassis's value 2 is its capacity figure.
    if (!pSpec || !pSpec->pDesign || !pSpec->pDesign->pChassis) return 0;
    return pSpec->pDesign->pChassis->nValue2;
}

CarrierKind GetCarrierKind(const CGameObject* pObject)
{
    // The match is on the whole type value, not on a type bit, so any other type is no carrier
    // kind.
    if (!pObject) return CarrierNone;
    switch (pObject->Type) {
    case 0x1A01: return CarrierTransportVehicle;
    case 0x19A01: return CarrierTransportAircraft;
    case 0x19A02: return CarrierParaDropPlane;
    case 0x81A01: return CarrierTransportShip;
    default: return CarrierNone;
    }
}

CCarrier* AsCarrier(CGameObject* pObject)
{
    if (!pObject || !(pObject->Type & TYPE_CARRIER)) return nullptr;
    return dynamic_cast<CCarrier*>(pObject);
}

// ---- Construction -----------------------------------------------------------------------

CCarrier::CCarrier(CArmed* pHost, CarrierKind kind) : m_pHost(pHost), m_Kind(kind)
{
    // The host's spec must be set before the carrier part is constructed, otherwise the limit
    // stays 0 and ReadCarrier refuses a record saved with the real capacity.
    m_nLimit = pHost ? GetCarrierCapacity(pHost->m_pSpec) : 0;
    m_nUnloadAmount = m_nLimit;
}

CCarrier::~CCarrier() = default;

// ---- Pieces the steps share -------------------------------------------------------------

CGameObject* CCarrier::FirstListed() const { return m_PickUp.empty() ? nullptr : GetGameObject(m_PickUp[0].oi); }

// The units that were listed get no order here; one already on its way keeps its move.
void CCarrier::DropPickUpList()
{
    m_PickUp.clear();
    m_noiToPickUp = 0;
}

// Leaves the carrier state alone; callers that take out a unit they were waiting for set it back
// to collecting themselves.
void CCarrier::RemovePickUpAt(size_t i)
{
    if (i >= m_PickUp.size()) return;
    m_PickUp.erase(m_PickUp.begin() + std::ptrdiff_t(i));
    m_noiToPickUp = int32_t(m_PickUp.size());
}

// The reason passed as why matters for the carrier itself: HookMoveTo cancels the current task on
// a player's move but lets the carrier's own moves through.
void CCarrier::GiveMove(CGameObject* pUnit, const Vec3& vTo, float fLess, float fClose, int why)
{
    if (CNavigator* pNav = GetNavigator(pUnit)) pNav->MoveTo(&vTo, fLess, fClose, why);
}

// Armed units are stopped through their own NavStop, others through the navigator. A unit without
// a navigator is left alone.
void CCarrier::StopUnit(CGameObject* pUnit)
{
    if (!pUnit) return;
    if (CArmed* pArmed = pUnit->AsArmedObject()) {
        if (pArmed->HasNavigator()) pArmed->NavStop();
    } else if (CNavigator* pNav = GetNavigator(pUnit)) {
        pNav->Stop();
    }
}

void CCarrier::StopCarrier() { StopUnit(m_pHost); }

CGameObject* CCarrier::BirthFromRecord(const CarriedUnit& record, const Vec3& vAt, float fHeading)
{
    // The record's index counts within the owner's unit records, so the unit is born for the
    // carrier's player.
    const uint16_t oi = SpawnObject(record.index, &vAt, m_pHost->m_wPlayer, fHeading);
    CGameObject* pUnit = oi == kNoObject ? nullptr : GetGameObject(oi);
    // Set here as well as in RestoreCarriedUnit, which runs only for an object that is a moveable.
    if (pUnit) pUnit->m_dwCurrentHitPoints = record.m_dwHitPoints;
    return pUnit;
}

void CCarrier::RestoreFromRecord(const CarriedUnit& record, CGameObject* pUnit)
{
    // Group flags are filled in only on the owner's machine and are used only there. pUnit must
    // not be null.
    if (m_pHost->m_wPlayer == g_nLocalPlayer) JoinGroups(pUnit->m_oi, record.ingroup);
    if (CMoveable* pMover = AsMoveable(pUnit)) RestoreCarriedUnit(record, pMover);
}

// Counts a unit as deployed even when the list is empty; UnloadNext resets the count before it
// relies on that.
void CCarrier::RemoveFirstRecord()
{
    if (!m_Carried.empty()) m_Carried.erase(m_Carried.begin());
    m_nCarrying = int32_t(m_Carried.size());
    ++m_nDeployed;
}

void CCarrier::FinishUnloadStep()
{
    RemoveFirstRecord();
    // Unloading ends when nobody is left or the wanted number is out. With five aboard and an
    // unload amount of 3, the third unit ends it and two stay aboard.
    if (m_nCarrying == 0 || m_nDeployed == m_nUnloadAmount) {
        m_CarrierState = CARRIER_COLLECTING;
        m_nDeployed = 0;
        m_bUnloadOrdered = 0;
        OnUnloadEnded();
    }
    // The next unit waits a full interval from this moment.
    m_dwLastUnload = g_dwGameTime;
    m_bUnLoading = 0;
}

// ---- The pick-up list -------------------------------------------------------------------

bool CCarrier::CanCarry(CGameObject* pUnit)
{
    // Only units of the carrier's own player, with a type from 0xCA01 to 0xCA06 inclusive, can
    // board.
    return pUnit && pUnit->m_wPlayer == m_pHost->m_wPlayer && pUnit->Type >= 0xCA01 && pUnit->Type <= 0xCA06;
}

void CCarrier::AddToPickUpList(uint16_t oi)
{
    if (oi == m_pHost->m_oi) return;
    // Only the ground transport's row asks for this test. The other kinds may list units while
    // full, and ApproachNext holds off until there is room.
    if (Traits().bLimitTestOnAdd && m_nCarrying >= m_nLimit) return;
    m_bAddingToPickupList = 1;
    m_PickUp.push_back(PickUpEntry{oi, 0});
    m_noiToPickUp = int32_t(m_PickUp.size());
    m_bAddingToPickupList = 0;
    // ApproachNext acts only on a stopped carrier, so a moving one is halted. The qualified call
    // runs the base navigator's Stop itself, not an override.
    if ((m_pHost->State & STATE_MOVING_KEPT) && m_pHost->HasNavigator()) m_pHost->m_Navigator.CNavigator::Stop();
    SortPickUpList();
    // A step that is under way keeps its state; otherwise the carrier starts again with the newly
    // sorted list.
    if (!m_bLoading && !m_bUnLoading) m_CarrierState = CARRIER_COLLECTING;
}

// Takes out the first entry with this index and goes back to collecting, so that the next step
// picks its unit afresh. An index that is not listed changes nothing.
void CCarrier::RemoveFromPickUpList(uint16_t oi)
{
    for (size_t i = 0; i < m_PickUp.size(); ++i) {
        if (m_PickUp[i].oi != oi) continue;
        if (Traits().bRemoveStopsUnit) StopUnit(GetGameObject(oi));
        RemovePickUpAt(i);
        m_CarrierState = CARRIER_COLLECTING;
        return;
    }
}

bool CCarrier::ClearPickUpList()
{
    // The false result tells CancelTask that there was nothing to clear and that it must go on.
    if (m_PickUp.empty()) return false;
    StopCarrier();
    DropPickUpList();
    m_CarrierState = CARRIER_COLLECTING;
    OnPickUpListCleared();
    return true;
}

void CCarrier::PrunePickUpList()
{
    if (m_PickUp.empty()) return;
    CGameObject* pFirst = FirstListed();
    const CNavigator* pNav = pFirst ? GetNavigator(pFirst) : nullptr;
    // Only the first entry is looked at, one per slice. It goes when its object no longer exists
    // or when the player has since ordered the unit elsewhere.
    if (!pFirst || (pNav && pNav->m_whyMoving == kCarrierMovePlayer)) RemoveFromPickUpList(m_PickUp[0].oi);
}

void CCarrier::SortPickUpList()
{
    const Vec3& c = m_pHost->vWorldPos;
    for (PickUpEntry& e : m_PickUp) {
        const CGameObject* pUnit = GetGameObject(e.oi);
        // A unit that cannot be found keeps its old priority; it is removed once it comes to the
        // front.
        if (!pUnit) continue;
        const float dx = std::fabs(c.x - pUnit->vWorldPos.x);
        const float dz = std::fabs(c.z - pUnit->vWorldPos.z);
        // An estimate of ground distance without a square root: dx = 30 and dz = 40 give 70 - 15 =
        // 55, where the true distance is 50.
        e.priority = FloatToInt(dx + dz - 0.5f * (dx < dz ? dx : dz));
    }
    const int n = int(m_PickUp.size());
    if (n < 2) return;
    QuickSortPickUp(m_PickUp.data(), n);
    InsertionSortPickUp(m_PickUp.data(), n);
    // The units' one-step movement test towards the carrier is left out: its answer is not
    // used and it changes nothing.
}

// ---- Unloading orders -------------------------------------------------------------------

void CCarrier::PrepareUnload()
{
    // Ground transports and ships halt and give up their pick-up list; for the two aircraft kinds
    // only the flags change and collecting goes on.
    const bool bFull = Traits().bPrepareStopsAndDrops;
    if (bFull) StopCarrier();
    m_bChoosingUnloadPoint = 1;
    m_bUnloadOrdered = 1;
    // With this flag up, HookMoveTo takes the next player's move to flagged ground as the unload
    // point.
    m_bReadyToUnload = 1;
    if (bFull) {
        m_CarrierState = CARRIER_COLLECTING;
        DropPickUpList();
    }
}

bool CCarrier::CancelUnload()
{
    // While a point is still being chosen the state is neither of these, so the call returns false
    // and leaves the flags up.
    if (m_CarrierState != CARRIER_SETTING_OUT && m_CarrierState != CARRIER_UNLOADING) return false;
    m_bChoosingUnloadPoint = 0;
    m_bUnloadOrdered = 0;
    m_bUnLoading = 0;
    m_bReadyToUnload = 0;
    m_CarrierState = CARRIER_COLLECTING;
    return true;
}

void CCarrier::UnloadAt(const Vec3* pPoint)
{
    if (!pPoint) return;
    PrepareUnload();
    // The move has to count as the player's, because HookMoveTo accepts no other as an unload
    // point.
    GiveMove(m_pHost, *pPoint, 0.0f, 10.0f, kCarrierMovePlayer);
}

// ---- The state steps --------------------------------------------------------------------

void CCarrier::ApproachNext()
{
    m_CarrierState = CARRIER_COLLECTING;
    // A carrier still driving to a meeting point waits here, slice after slice, until it has
    // stopped.
    if (m_PickUp.empty() || m_nCarrying >= m_nLimit || m_bAddingToPickupList || !(m_pHost->State & STATE_STOPPED))
        return;
    CGameObject* pUnit = FirstListed();
    if (!pUnit) {
        // The unit is gone; the next slice tries the entry that moves up.
        RemovePickUpAt(0);
        return;
    }
    const Vec3 c = m_pHost->vWorldPos;
    const Vec3 u = pUnit->vWorldPos;
    const float d = OctagonalDistanceXZ(c, u);
    // The ship's row has -1 here, which no distance can meet, so this step does not start boarding
    // for a ship.
    if (d <= Traits().fNearDistance) {
        StopUnit(pUnit);
        if (CNavigator* pNav = GetNavigator(pUnit)) pNav->ClearPath();
        // The unit's planner is switched off for the last stretch; WaitForBoarding switches it on
        // again.
        if (CPathPlanner* pPlanner = PlannerOf(pUnit)) pPlanner->m_dwFlags &= ~uint32_t(PLANNER_ACTIVE);
        GiveMove(pUnit, c, 0.0f, 10.0f, kCarrierMoveSelf);
        m_CarrierState = CARRIER_BOARDING;
        return;
    }
    const int32_t vC = FirstSpeedFigure(m_pHost), vU = FirstSpeedFigure(pUnit);
    // Two kinds that cannot move give no meeting point: the carrier goes to the unit.
    if (vC + vU != 0) {
        // The meeting point divides the way by speed so that both arrive together: speeds 30 and
        // 10 give w = 0.75, and of 40 units the carrier covers 30 and the unit 10.
        const float w = float(vC) / float(vC + vU);
        const Vec3 m(c.x + w * (u.x - c.x), 0.0f, c.z + w * (u.z - c.z));
        // The point must be clear for both footprints; if it is not, the carrier drives to the
        // unit instead.
        if (IsPassableForUnit(m_pHost, m.x, m.z) && IsPassableForUnit(pUnit, m.x, m.z)) {
            // Only ground transport has a non-zero shortfall, which halts it before the point the
            // units walk to.
            GiveMove(m_pHost, m, Traits().fMeetShort, 10.0f, kCarrierMoveSelf);
            m_pHost->SetDefencePosition(&m);
            // A unit that a move removes from the list is not visited twice.
            const std::vector<PickUpEntry> listed = m_PickUp;
            for (const PickUpEntry& e : listed)
                if (CGameObject* pListed = GetGameObject(e.oi)) GiveMove(pListed, m, 0.0f, 10.0f, kCarrierMoveSelf);
            return;
        }
    }
    GiveMove(m_pHost, u, 0.0f, 10.0f, kCarrierMoveSelf);
    m_pHost->SetDefencePosition(&u);
}

void CCarrier::WaitForBoarding()
{
    CGameObject* pUnit = FirstListed();
    if (!pUnit) {
        m_CarrierState = CARRIER_COLLECTING;
        return;
    }
    const Vec3 c = m_pHost->vWorldPos;
    // A unit that has stopped is taken aboard even if it is further away, so one whose path gave
    // out does not hold up the carrier.
    if (IsWithinDistanceXZ(&pUnit->vWorldPos, &c, 5.0f) || (pUnit->State & STATE_STOPPED)) {
        StopUnit(pUnit);
        if (CPathPlanner* pPlanner = PlannerOf(pUnit)) pPlanner->m_dwFlags |= PLANNER_ACTIVE;
        m_CarrierState = CARRIER_TAKING_ABOARD;
    } else if (m_pHost->State & STATE_MOVING_KEPT) {
        // The carrier is moving, so the unit's current step is aimed at where the carrier is now.
        if (CNavigator* pNav = GetNavigator(pUnit)) pNav->SetCurrentStepPosition(c.x, c.y, c.z);
    }
}

void CCarrier::TakeAboard()
{
    // While this is set RunSlice does not enter the step again and AddToPickUpList leaves the
    // state alone.
    m_bLoading = 1;
    CGameObject* pUnit = FirstListed();
    CMoveable* pMover = AsMoveable(pUnit);
    // A unit already leaving the world (aboard another carrier since) is not there to take.
    if (!pMover || (pMover->State & STATE_DESTROYED)) {
        m_bLoading = 0;
        return;
    }
    pMover->Hide();
    CarriedUnit r;
    RecordCarriedUnit(&r, pMover);
    // UnloadNext takes the same weight off again, using the figure in the record.
    m_lWeightInside += r.m_lWeight;
    if (m_pHost->m_wPlayer == g_nLocalPlayer)
        for (int g = 0; g < kCarriedGroups; ++g) r.ingroup[g] = IsUnitInGroup(g, pMover->m_oi);
    m_Carried.push_back(r);
    m_nCarrying = int32_t(m_Carried.size());
    OnBoarded(pMover);
    // The unit leaves the world; boarded, its removal sets off no blast of its stocks.
    pMover->m_bEnteredTransport = 1;
    // The record is complete by now; nothing after this reads the unit's figures.
    pMover->SetState(STATE_DESTROYED);
    RemovePickUpAt(0);
    // The carrier may have moved since the last sort, so the distances are worked out again for
    // the units still waiting.
    if (m_PickUp.size() > 1 || Traits().bSortAfterEveryBoarding) SortPickUpList();
    if (m_nCarrying == m_nLimit && !m_PickUp.empty() && Traits().bDropListWhenFull) DropPickUpList();
    m_CarrierState = CARRIER_COLLECTING;
    m_bLoading = 0;
}

void CCarrier::GoToUnloadPoint()
{
    // Must be cleared before the move below, or HookMoveTo would take that move as a new unload
    // point instead of driving there.
    m_bReadyToUnload = 0;
    m_bChoosingUnloadPoint = 0;
    StopCarrier();
    Vec3 q = m_vUnLoad;
    if (m_pHost->HasNavigator()) m_pHost->m_Navigator.GetReachablePoint(&q, &m_vUnLoad);
    GiveMove(m_pHost, q, 0.0f, 10.0f, kCarrierMovePlayer);
    m_pHost->SetDefencePosition(&q);
    // Set after the move: a player's move reaching HookMoveTo cancels the task and puts the state
    // back to collecting.
    m_CarrierState = CARRIER_UNLOADING;
}

void CCarrier::UnloadNext()
{
    // Unloading starts when the carrier is near its point or has stopped, so one that cannot get
    // all the way still unloads.
    if (!(m_pHost->State & STATE_STOPPED) && !IsWithinDistanceXZ(&m_pHost->vWorldPos, &m_vUnLoad, Traits().fUnloadNearSq))
        return;
    if (m_Carried.empty()) {
        // Nobody aboard (a loaded record can leave a carrier so): the unload is over.
        m_nDeployed = 0;
        // With no record left the carried count is 0, which makes FinishUnloadStep end the unload.
        FinishUnloadStep();
        return;
    }
    m_bUnLoading = 1;
    const CarriedUnit r = m_Carried[0];
    m_lWeightInside -= r.m_lWeight;
    // The birth point is worked out from the world matrix, which has to match the carrier's
    // present position and heading first.
    m_pHost->UpdateTransform(0);
    // The birth point lies on the carrier's local negative z axis: 3 units from its origin for
    // ground transport, 5 for the aircraft, 0 for the ship.
    const Vec3 vBehind(0.0f, 0.0f, -Traits().fBornBehind);
    Vec3 e;
    VectorTransform(&e, &vBehind, &m_pHost->mWorld);
    CGameObject* pUnit = BirthFromRecord(r, e, 0.0f);
    if (!pUnit) {
        // No unit could be born: the record stays aboard and the next interval tries again.
        m_lWeightInside += r.m_lWeight;
        m_dwLastUnload = g_dwGameTime;
        m_bUnLoading = 0;
        return;
    }
    Vec3 t = m_pHost->vWorldPos;
    RandomUnloadOffset(&t);
    // The unit walks off to a random point near the carrier, which frees the birth point for the
    // next one.
    GiveMove(pUnit, t, 0.0f, 10.0f, kCarrierMoveSelf);
    RestoreFromRecord(r, pUnit);
    FinishUnloadStep();
}

// ---- The navigator hook -----------------------------------------------------------------

int CCarrier::HookMoveTo(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why)
{
    if (!pPos) return 0;
    const bool bFlagged = g_pObjectGrid && g_pObjectGrid->IsAreaFlagged(1, 0.0f, pPos->x, pPos->z);
    // All four conditions are needed: unloading prepared, somebody aboard, flagged ground and a
    // player's order. The carrier does not move yet; GoToUnloadPoint gives the move in the next
    // slice.
    if (m_bReadyToUnload && m_nCarrying > 0 && bFlagged && why == kCarrierMovePlayer) {
        m_vUnLoad = *pPos;
        m_CarrierState = CARRIER_SETTING_OUT;
        return 1;
    }
    // Any other move by the player ends the current task first, then is carried out as an ordinary
    // move.
    if (why == kCarrierMovePlayer) CancelTask();
    return m_pHost->NavMoveTo(pPos, fLessAmountToMove, fCloseEnoughRadius, why);
}

int CCarrier::CancelTask()
{
    // One call cancels one thing. An unload in progress is cancelled alone and the pick-up list
    // stays; only without one is the list cleared.
    if (CancelUnload() || ClearPickUpList()) return 1;
    if (Traits().bCancelTaskStops) StopCarrier();
    m_CarrierState = CARRIER_COLLECTING;
    return 1;
}

// ---- Destruction ------------------------------------------------------------------------

void CCarrier::EvacuateAll()
{
    m_bUnLoading = 1;
    while (!m_Carried.empty()) {
        const CarriedUnit r = m_Carried[0];
        Vec3 p = m_pHost->vWorldPos;
        RandomUnloadOffset(&p);
        // The record is removed whether or not the unit could be born, so the loop ends, and a
        // failed birth counts as a loss.
        if (CGameObject* pUnit = BirthFromRecord(r, p, 0.0f))
            RestoreFromRecord(r, pUnit);
        else
            ++m_nLostInEvacuation;
        RemoveFirstRecord();
    }
    m_bUnLoading = 0;
}

// Not a mere query: for a kind that evacuates, the call puts the units into the world and empties
// the carrier, so a second call returns 0. With four aboard and one failed birth the result is 1.
// For the kind that loses everybody it only returns the count.
int CCarrier::CountCarriedCasualties()
{
    switch (Traits().loss) {
    case CARRIER_LOSS_EVACUATE:
        m_nLostInEvacuation = 0;
        EvacuateAll();
        return m_nLostInEvacuation;
    case CARRIER_LOSS_ALL: return m_nCarrying;
    default: return 0;
    }
}

// ---- The slice --------------------------------------------------------------------------

void CCarrier::RunSlice()
{
    // Pruning can put the state back to collecting, so it comes before the switch and the step
    // that runs fits the list as it now stands.
    if (Traits().bPruneBeforeEveryStep || m_CarrierState == CARRIER_COLLECTING || m_CarrierState == CARRIER_BOARDING)
        PrunePickUpList();
    switch (m_CarrierState) {
    case CARRIER_COLLECTING: ApproachNext(); break;
    case CARRIER_BOARDING: WaitForBoarding(); break;
    case CARRIER_TAKING_ABOARD:
        if (!m_bLoading) TakeAboard();
        break;
    case CARRIER_SETTING_OUT: GoToUnloadPoint(); break;
    case CARRIER_UNLOADING:
        // The interval must be exceeded, not just reached: a last unload at 10000 with an interval
        // of 2000 lets the next one go at 12001.
        if (!m_bUnLoading && g_dwGameTime > uint32_t(m_dwLastUnload + Traits().dwUnloadInterval)) UnloadNext();
        break;
    // A state outside the five does nothing.
    default: break;
    }
}

// ---- Interface --------------------------------------------------------------------------

void CCarrier::AddInfoRows()
{
    if (!IsLocalOwnerOrPartner(int(m_pHost->m_wPlayer))) return;
    AddInfoBar(GetGameText(kTextCarried), m_nCarrying, InfoBarMaximum(), 255, 0xFF00);
    // The range test also keeps the index inside the state text table, whose entry 0 is unused.
    if (m_CarrierState >= CARRIER_COLLECTING && m_CarrierState <= CARRIER_UNLOADING)
        AddInfoText(GetGameText(kTextCarrierState), GetGameText(kStateTexts[m_CarrierState]));
}

int CCarrier::CarrierCursorId(bool bLoadedCursor)
{
    const bool bSelected = IsOwnSelected(m_pHost->m_oi);
    // A pending unload order wins over everything else. -1 means the carrier asks for no cursor of
    // its own.
    if (m_bUnloadOrdered || (bLoadedCursor && m_nCarrying > 0 && bSelected)) return kCursorCarrierUnload;
    CGameObject* pFirst = FirstOwnSelected();
    if (pFirst && CanCarry(pFirst) && m_nCarrying < m_nLimit) return kCursorCarrierPoint;
    return -1;
}

int CCarrier::CarrierCursorIdFor() { return m_bChoosingUnloadPoint ? kCursorCarrierPoint : -1; }

void CCarrier::OnSelect()
{
    // Selecting a carrier that is unloading, or about to, asks the host to cancel; the state here
    // stays as it is until the command is carried out.
    if (m_CarrierState != CARRIER_SETTING_OUT && m_CarrierState != CARRIER_UNLOADING) return;
    if (IsOwnSelected(m_pHost->m_oi)) SendCarrierCommand(kCommandCancelUnload, m_pHost->m_oi);
}

bool CCarrier::OnCarrierClick()
{
    return OrderSelectionToEnter(m_pHost);
}

void CCarrier::OnCarrierDoubleClick() { SendCarrierCommand(kCommandPrepareUnload, m_pHost->m_oi); }

// The counterpart of RemoveFromPickUpList for a unit leaving the world: it is not told to stop,
// and the carrier goes back to collecting only if the unit was listed.
void CCarrier::OnCarrierObjectRemoved(CGameObject* pGone)
{
    if (!pGone) return;
    for (size_t i = 0; i < m_PickUp.size(); ++i) {
        if (m_PickUp[i].oi != pGone->m_oi) continue;
        RemovePickUpAt(i);
        m_CarrierState = CARRIER_COLLECTING;
        return;
    }
}

void CCarrier::DumpCarrier(int nLevel) const
{
    // Levels up to 1 print nothing.
    if (nLevel <= 1) return;
    TracePrint(nLevel,
               " m_dwLastUnload=%d m_CarrierState=%d m_nDeployed=%d m_nCarrying=%d m_noiToPickUp=%d m_nLimit=%d "
               "m_bReadyToUnload=%d m_bAddingToPickupList=%d m_bUnLoading=%d m_bLoading=%d m_lWeightInside=%d "
               "m_vUnLoad=%.2f, %.2f, %.2f m_nUnloadAmount=%d",
               int(m_dwLastUnload), m_CarrierState, m_nDeployed, m_nCarrying, m_noiToPickUp, m_nLimit,
               m_bReadyToUnload, m_bAddingToPickupList, m_bUnLoading, m_bLoading, m_lWeightInside,
               double(m_vUnLoad.x), double(m_vUnLoad.y), double(m_vUnLoad.z), m_nUnloadAmount);
    for (const CarriedUnit& r : m_Carried) {
        TracePrint(nLevel,
                   "  index=%d m_dwHitPoints=%d m_fDistTravelled=%.2f m_fDistTravelledAtLastFuel=%.2f "
                   "m_fFuelGuzzled=%.2f m_lWeight=%d",
                   r.index, int(r.m_dwHitPoints), double(r.m_fDistTravelled), double(r.m_fDistTravelledAtLastFuel),
                   double(r.m_fFuelGuzzled), r.m_lWeight);
        for (int32_t n : r.ingroup) TracePrint(nLevel, "ingroup=%d", n);
    }
    for (const PickUpEntry& e : m_PickUp) TracePrint(nLevel, "  oi=%d priority=%d", int(e.oi), e.priority);
}

// ---- Record and checksum ----------------------------------------------------------------

void CCarrier::SaveCarrier(std::vector<uint8_t>& out) const
{
    PutU32(out, m_dwLastUnload);
    PutU32(out, uint32_t(m_CarrierState));
    PutU32(out, uint32_t(m_nDeployed));
    PutU32(out, uint32_t(m_Carried.size()));
    for (const CarriedUnit& r : m_Carried) PutCarriedUnit(out, r);
    PutU32(out, uint32_t(m_PickUp.size()));
    for (const PickUpEntry& e : m_PickUp) {
        PutU16(out, e.oi);
        PutU32(out, uint32_t(e.priority));
    }
    // ReadCarrier takes these seven back as an[0] to an[6], so their order is fixed.
    for (int32_t n : {m_nLimit, m_bReadyToUnload, m_bAddingToPickupList, m_bUnLoading, m_bLoading, m_bUnloadOrdered,
                      m_bChoosingUnloadPoint})
        PutU32(out, uint32_t(n));
    PutF32(out, m_vUnLoad.x);
    PutF32(out, m_vUnLoad.y);
    PutF32(out, m_vUnLoad.z);
    SaveOwn(out, OWN_AFTER_UNLOAD_POINT);
    PutU32(out, uint32_t(m_lWeightInside));
    SaveOwn(out, OWN_AFTER_WEIGHT);
    PutU32(out, uint32_t(m_nUnloadAmount));
}

bool CCarrier::ReadCarrier(CRecordReader& in, bool bApply)
{
    // Values are read into locals and reach the carrier's fields only after the last read has
    // succeeded, so a refused record leaves those fields as they were.
    uint32_t dwLastUnload = 0;
    int32_t nState = 0, nDeployed = 0, nCarrying = 0, nPickUp = 0;
    if (!(in.ReadU32(&dwLastUnload) && in.ReadI32(&nState) && in.ReadI32(&nDeployed)))
        return false;
    // No more units aboard than the kind holds.
    if (!in.ReadCount(m_nLimit, kCarriedUnitRecordBytes, &nCarrying)) {
        TracePrint(1, "carrier %d: the record holds more units than the carrier takes", int(m_pHost->m_oi));
        return false;
    }
    // The count has been checked against the capacity before memory is set aside for the records.
    std::vector<CarriedUnit> carried(static_cast<size_t>(nCarrying));
    for (CarriedUnit& r : carried)
        if (!ReadCarriedUnit(in, &r)) return false;
    if (!in.ReadCount(kMaxPickUpEntries, kPickUpEntryRecordBytes, &nPickUp)) {
        TracePrint(1, "carrier %d: the record's pick-up list is damaged", int(m_pHost->m_oi));
        return false;
    }
    std::vector<PickUpEntry> pickUp(static_cast<size_t>(nPickUp));
    for (PickUpEntry& e : pickUp)
        if (!(in.ReadU16(&e.oi) && in.ReadI32(&e.priority))) return false;
    int32_t an[7] = {};
    for (int32_t& n : an)
        if (!in.ReadI32(&n)) return false;
    // The saved capacity is the kind's; a record that claims another is not this carrier's.
    if (an[0] != m_nLimit) {
        TracePrint(1, "carrier %d: the record's capacity %d is not the kind's %d", int(m_pHost->m_oi), an[0],
                   m_nLimit);
        return false;
    }
    Vec3 v;
    if (!(in.ReadF32(&v.x) && in.ReadF32(&v.y) && in.ReadF32(&v.z))) return false;
    if (!ReadOwn(in, OWN_AFTER_UNLOAD_POINT, bApply)) return false;
    int32_t nWeight = 0;
    if (!in.ReadI32(&nWeight)) return false;
    if (!ReadOwn(in, OWN_AFTER_WEIGHT, bApply)) return false;
    int32_t nAmount = 0;
    if (!in.ReadI32(&nAmount)) return false;
    // With bApply false the record has been checked and the reader moved past it, but these fields
    // are not touched.
    if (!bApply) return true;
    m_dwLastUnload = dwLastUnload;
    m_CarrierState = nState;
    m_nDeployed = nDeployed;
    m_Carried = std::move(carried);
    // Both counts are taken from the lists, so they cannot disagree with them.
    m_nCarrying = int32_t(m_Carried.size());
    m_PickUp = std::move(pickUp);
    m_noiToPickUp = int32_t(m_PickUp.size());
    m_bReadyToUnload = an[1];
    m_bAddingToPickupList = an[2];
    m_bUnLoading = an[3];
    m_bLoading = an[4];
    m_bUnloadOrdered = an[5];
    m_bChoosingUnloadPoint = an[6];
    m_vUnLoad = v;
    m_lWeightInside = nWeight;
    m_nUnloadAmount = nAmount;
    return true;
}

uint32_t CCarrier::ChecksumCarrier(uint32_t dwSum) const
{
    // The sum depends on the order of these calls and on the order of both lists, so machines to
    // be compared must have the same entries in the same places.
    auto add = [&dwSum](const void* p, uint32_t n, int bFloat) { dwSum = UpdateChecksum(dwSum, p, n, bFloat); };
    add(&m_dwLastUnload, 4, 0);
    add(&m_CarrierState, 4, 0);
    add(&m_nDeployed, 4, 0);
    add(&m_nCarrying, 4, 0);
    for (const CarriedUnit& r : m_Carried) dwSum = ChecksumCarriedUnit(dwSum, r);
    add(&m_noiToPickUp, 4, 0);
    for (const PickUpEntry& e : m_PickUp) {
        add(&e.oi, 2, 0);
        add(&e.priority, 4, 0);
    }
    add(&m_nLimit, 4, 0);
    add(&m_bReadyToUnload, 4, 0);
    add(&m_bAddingToPickupList, 4, 0);
    add(&m_bUnLoading, 4, 0);
    add(&m_bLoading, 4, 0);
    // The ground transport's row leaves these two flags out; the other three kinds include them.
    if (Traits().bChecksumCursorFlags) {
        add(&m_bUnloadOrdered, 4, 0);
        add(&m_bChoosingUnloadPoint, 4, 0);
    }
    // The height of the unload point is saved but does not enter the sum.
    add(&m_vUnLoad.x, 4, 1);
    add(&m_vUnLoad.z, 4, 1);
    dwSum = ChecksumOwn(dwSum, OWN_AFTER_UNLOAD_POINT);
    add(&m_lWeightInside, 4, 0);
    dwSum = ChecksumOwn(dwSum, OWN_AFTER_WEIGHT);
    add(&m_nUnloadAmount, 4, 0);
    return dwSum;
}

// ---- Seams ------------------------------------------------------------------------------

int CountCasualties(CGameObject* pObject)
{
    // Counts the workers of a building, the object itself unless it is a landmine, and a carrier's
    // losses: a transport ship with four aboard gives 1 + 4 = 5. For an evacuating carrier the
    // call also empties it, so it should be made once per destruction.
    if (!pObject) return 0;
    int n = 0;
    // A building's crew are its workers.
    if (pObject->Type & TYPE_STRUCTURE)
        if (const CBuilding* pBuilding = AsBuilding(pObject)) n += pBuilding->GetNumWorkers();
    if (!HasType(pObject->Type, TYPE_LANDMINE)) n += 1;
    if (CCarrier* pCarrier = AsCarrier(pObject)) n += pCarrier->CountCarriedCasualties();
    return n;
}
