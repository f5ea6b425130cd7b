// The movement orders. Every handler runs in the command's slice on every machine: it
// reads only the message, the object table and the world, draws only from GameRand, and
// shows radio messages and markers only for the local player's units.
#include "interface/InterfaceSeams.h"
#include "match/MovementOrders.h"

#include "OrderGroups.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "economy/Building.h"
#include "effects/EffectSeams.h"
#include "movement/FollowerList.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "movement/Path.h"
#include "objects/Armed.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "units/Aircraft.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"

#include "SimMath.h"

#include <cmath>
#include <strings.h>
#include <vector>

namespace {

// A unit out of fuel takes no move order, except the one an aircraft's cancel in the air
// gives it to send it home.
bool IsOwnReturnOrder(CGameObject* pObject)
{
    // An object that is no aircraft yields null and so never has the exemption. OnCommandMoveTo
    // asks this before it turns away a unit without fuel, otherwise an aircraft's own order home
    // would be dropped with the rest.
    const CAircraft* pAircraft = AsAircraft(pObject);
    return pAircraft && pAircraft->m_bOwnReturnOrder;
}

// Kinds the orders tell apart by their whole Type word.
constexpr uint32_t kTypeEntryDoor = 0x200102;
constexpr uint32_t kTypeTruck = 0x202;
constexpr uint32_t kTypeRepairVehicle = 0x203;
constexpr uint32_t kTypeMineLayer = 0x205;
constexpr uint32_t kTypeSupplyShip = 0x80201;
constexpr uint32_t kTypeAircraftExt = 0x18A05;
constexpr uint32_t kTypeTransportAircraft = 0x19A01;
// The unit travels inside a tunnel (its tunnel item is set).
constexpr uint32_t kStateInTunnel = 0x10000;
// The aircraft flies where a waypoint may be added.
constexpr uint32_t kFlightTakesWaypoints = 0x20000;
// A child node that turns towards a group order's point.
constexpr uint32_t kTypeTurningChild = 0x8000;

// The spacing OnCommandFormationPlace hands to BuildFormationOffsets. Half of it again is added at
// random, so units are shifted by 40 to 60 before a small jitter.
constexpr float kFormationSpacing = 40.0f;
constexpr float kOrderArrivalRadius = 10.0f;
constexpr float kWaypointArrivalRadius = 30.0f;
constexpr float kPlanRouteArrivalRadius = 30.0f;
// Compared with the share of the capacity already used, not the share left. With a capacity of
// 100, a unit that has guzzled 70 gives the low fuel message and one that has guzzled 60 does not.
constexpr float kFuelWarningRatio = 0.65f;

// The RADIO_ numbers go to PostRadioEvent and the MARKER_ numbers to SpawnEffectAt. They belong to
// two separate lists, so a value of one kind means nothing to the other call.
enum : int {
    RADIO_ORDER_TAKEN = 2,
    RADIO_CANCELLED = 20,
    RADIO_LOW_FUEL_ORDER = 36,
    MARKER_FORMATION_PLACE = 9,
    MARKER_FORMATION_REFUSED = 10,
};

// An id of a listed object, or null when the id is not live.
CGameObject* LiveObject(uint16_t oi) { return oi == kNoObject ? nullptr : GetGameObject(oi); }

// Decides only what is shown or heard. The answer differs from machine to machine, so no movement,
// random draw or state of the match may depend on it.
bool IsLocal(const CGameObject* pObject) { return pObject->m_wPlayer == g_nLocalPlayer; }

// The move and follow orders skip these objects; the other handlers here do not ask.
bool TakesNoOrders(const CGameObject* pObject) { return HasType(pObject->Type, TYPE_UNCOUNTED); }

// Covers the three type words 0x60102, 0x60103 and 0x60104. In a move order they take the target
// as their rally point.
bool IsFactory(uint32_t dwType) { return dwType >= 0x60102 && dwType <= 0x60104; }

// The unit and its navigator, when the object is a moving unit with one.
CMoveable* MovingUnit(CGameObject* pObject)
{
    // Null is accepted and handed on, so a handler can write MovingUnit(LiveObject(oi)) and needs
    // one null test for a dead id, a building and a unit without a navigator. m_Navigator may be
    // used on whatever comes back.
    if (!pObject || !(pObject->Type & TYPE_MOVING)) return nullptr;
    CMoveable* pUnit = AsMoveable(pObject);
    return pUnit && pUnit->HasNavigator() ? pUnit : nullptr;
}

// An armed object that does not move (a deployed unit): it aims through its first armed child.
bool IsDeployed(CGameObject* pObject) { return (pObject->Type & TYPE_ARMED) && !(pObject->Type & TYPE_MOVING); }

// Does not ask whose unit it is: the caller tests IsLocal first.
void PostRadio(int nEvent, const CGameObject* pObject)
{
    PostRadioEvent(nEvent, pObject->m_oi);
}

// Offsets count from the start of the message. The three floats take 12 bytes, so a point at 12
// ends just before 24, where the move order keeps its spread mode.
Vec3 ReadPoint(const CGameMessage* pMessage, size_t nOffset)
{
    return Vec3(ReadMessageF32(pMessage, nOffset), ReadMessageF32(pMessage, nOffset + 4),
                ReadMessageF32(pMessage, nOffset + 8));
}

// The ids of an id list (the validator has kept the live ones the sender may order).
std::vector<uint16_t> ReadIds(const CGameMessage* pMessage, size_t nCountOffset, size_t nIdsOffset)
{
    // Nothing here compares the count with the size of the message, so that must have been checked
    // before the handler runs. A count of 3 with ids at 30 reads offsets 30, 32 and 34; a count of
    // 0 gives an empty list.
    const uint16_t nCount = ReadMessageU16(pMessage, nCountOffset);
    std::vector<uint16_t> ids(nCount);
    for (uint16_t i = 0; i < nCount; ++i) ids[i] = ReadMessageU16(pMessage, nIdsOffset + 2 * size_t(i));
    return ids;
}

// The object grid's footing test; without a grid every place will do.
bool FootingClear(CGameObject* pUnit, float x, float z)
{
    return !g_pObjectGrid || g_pObjectGrid->IsFootprintClear(pUnit, x, z);
}

// An armed unit that is attacking gives up its focus; every armed unit keeps the point
// as its defence position.
void TakeDefencePosition(CGameObject* pObject, const Vec3* pPos)
{
    CArmed* pArmed = AsArmed(pObject);
    if (!pArmed) return;
    // The focus is dropped only during an attack, and before the new position is set. TurnDeployed
    // differs: it drops the focus without asking.
    if (pArmed->IsAttacking()) pArmed->ForgetEnemy(pArmed->foc, 1);
    pArmed->SetDefencePosition(pPos);
}

bool HasPendingBuildJobs(CGameObject* pObject)
{
    // A truck with jobs still gets the new defence position and leaves an entrance queue, but the
    // move and follow orders stop there, so its navigator is not touched.
    const auto* pTruck = pObject->Type == kTypeTruck ? dynamic_cast<const ConstructionTruck*>(pObject) : nullptr;
    return pTruck && pTruck->PendingBuildJobs() >= 1;
}

void ClearPathForOrder(CMoveable* pUnit)
{
    // Called only after AcceptsMoveOrder has agreed, so a refused order leaves the old path as it
    // was.
    if (pUnit->State & STATE_MOVING_KEPT) pUnit->m_Navigator.ClearPath();
}

// The deployed unit forgets its focus and turns its first armed child to the point.
void TurnDeployed(CGameObject* pObject, const Vec3* pPos)
{
    CArmed* pArmed = AsArmed(pObject);
    if (!pArmed) return;
    pArmed->ForgetEnemy(pArmed->foc, 1);
    if (CNavigator* pNav = GetNavigator(pArmed->GetFirstArmedChild())) pNav->TurnToFace(pPos);
}

// A follower drops its leader and its place in the formation.
void DropLeader(CNavigator& nav)
{
    // The slot is released while the node pointer is still held, and the pointer is cleared right
    // after, so the navigator keeps no reference to a released node. The move type changes along
    // with them, since a unit in MOVE_FOLLOW is treated as part of a formation by the other
    // handlers.
    nav.m_pLeader = nullptr;
    if (nav.m_pFollowerNode) CFollowerList::ReleaseSlot(nav.m_pFollowerNode);
    nav.m_pFollowerNode = nullptr;
    nav.SetMoveType(MOVE_NORMAL);
}

bool Listed(const std::vector<uint16_t>& ids, const CGameObject* pObject)
{
    // Compares ids, not pointers, in a plain scan. The move order runs it for each listed unit
    // that follows a leader.
    for (uint16_t oi : ids)
        if (oi == pObject->m_oi) return true;
    return false;
}

// The order a moveable that takes orders gets from a point (the move order's last step).
bool SendTo(CMoveable* pUnit, const Vec3* pDestination)
{
    CNavigator& nav = pUnit->m_Navigator;
    // The result tells OnCommandMoveTo whether this unit took the order, which decides who answers
    // on the radio.
    if (!nav.AcceptsMoveOrder()) return false;
    ClearPathForOrder(pUnit);
    // The unit's current move type picks the navigator call. A follower goes through MoveTo like a
    // unit of type 0, and these two are the ones that pass an arrival radius.
    switch (nav.m_mt) {
    case 0:
    case MOVE_FOLLOW: nav.MoveTo(pDestination, 0.0f, kOrderArrivalRadius, 1); break;
    case 1: nav.MoveDirect(pDestination); break;
    case 2: nav.MoveDirect2(pDestination); break;
    default: break;
    }
    return true;
}

// ---- The validator's checks -------------------------------------------------------------

bool FiniteAt(const CGameMessage* pMessage, size_t nOffset, int nFloats)
{
    // A NaN or an infinity would spread through the centre and offset sums into unit positions, so
    // the checks look for it before a handler does any arithmetic.
    for (int i = 0; i < nFloats; ++i)
        if (!std::isfinite(ReadMessageF32(pMessage, nOffset + 4 * size_t(i)))) return false;
    return true;
}

bool CheckPointAt12(const CGameMessage* pMessage, int)
{
    // The checks return RefuseCommand's own result, and it is called only when the test before it
    // has failed.
    return FiniteAt(pMessage, 12, 3) || RefuseCommand(pMessage, "position not finite");
}

// The player's input sends modes 1 to 3 only: turn to the point, the turrets too, or the
// hulls to face ahead.
bool CheckGroupOrder(const CGameMessage* pMessage, int)
{
    // OnCommandGroupOrder reads the mode as two bits, 1 and 2, so 1 to 3 are the combinations with
    // at least one bit set.
    const uint16_t nMode = ReadMessageU16(pMessage, 14);
    if (nMode < 1 || nMode > 3) return RefuseCommand(pMessage, "group order mode out of range");
    return FiniteAt(pMessage, 16, 3) || RefuseCommand(pMessage, "position not finite");
}

// Nothing in the game sends a speed limit from a player's machine: like the slice length and
// the speed, it is taken from the host only (and of its list only the units it may order).
bool CheckSpeedLimit(const CGameMessage* pMessage, int)
{
    if (!IsFromMatchHost(pMessage)) return RefuseCommand(pMessage, "not sent by the host");
    // The sign is not checked because the handler gives a meaning to each finite value: anything
    // below 0 becomes -1.
    return FiniteAt(pMessage, 12, 1) || RefuseCommand(pMessage, "speed not finite");
}

bool CheckMoveType(const CGameMessage* pMessage, int)
{
    // The value goes to SetMoveType unchanged, so both ends of the range are tested here.
    const int32_t nType = ReadMessageI32(pMessage, 12);
    return (nType >= MOVE_NORMAL && nType <= MOVE_FOLLOW) || RefuseCommand(pMessage, "move type out of range");
}

bool CheckMoveValue(const CGameMessage* pMessage, int)
{
    // Both 0 and 100 are allowed. The handler stores the number as it stands.
    const int32_t nValue = ReadMessageI32(pMessage, 12);
    return (nValue >= 0 && nValue <= 100) || RefuseCommand(pMessage, "value is not a percentage");
}

// The follow order: n ids in room for 220, then n offsets; nothing after them.
bool CheckFollowFormation(const CGameMessage* pMessage, int)
{
    if (!FiniteAt(pMessage, 12, 3)) return RefuseCommand(pMessage, "position not finite");
    const uint16_t nCount = ReadMessageU16(pMessage, 24);
    // The count is limited before the size is worked out from it and before the loop uses it as an
    // index. For 3 units the size must be exactly 466 + 3 * 8 = 490 bytes.
    if (nCount > kFollowFormationMaxUnits) return RefuseCommand(pMessage, "count past its limit");
    if (pMessage->nSize != FollowFormationSize(nCount)) return RefuseCommand(pMessage, "size does not match its count");
    for (uint16_t i = 0; i < nCount; ++i) {
        const uint16_t oi = ReadMessageU16(pMessage, 26 + 2 * size_t(i));
        // kNoObject is allowed as an empty place in the list, and the handler skips it. Other ids
        // must lie inside the object table, but whether they are live is left to the handler.
        if (oi != kNoObject && oi >= kMaxObjects) return RefuseCommand(pMessage, "object id out of range");
        if (!FiniteAt(pMessage, kFollowFormationOffsets + 8 * size_t(i), 2))
            return RefuseCommand(pMessage, "offset not finite");
    }
    return true;
}

// The route order of a battle plan: at most 100 ids, a speed limit above 0 or none (-1), a
// formation name that ends inside its field.
bool CheckPlanRoute(const CGameMessage* pMessage, int)
{
    if (ReadMessageU16(pMessage, 96) > kPlanRouteMaxUnits) return RefuseCommand(pMessage, "count past its limit");
    const float fLimit = ReadMessageF32(pMessage, 92);
    // Finiteness is tested first. The exact comparison with -1.0f works because that value has an
    // exact float form; 0 and the other negative numbers are refused.
    if (!std::isfinite(fLimit) || !(fLimit > 0.0f || fLimit == -1.0f))
        return RefuseCommand(pMessage, "speed limit out of range");
    const uint8_t* pName = reinterpret_cast<const uint8_t*>(pMessage) + kPlanRouteName;
    // PlanRouteNamesFormation reads the name as a C string. The field runs from 28 for 64 bytes,
    // so without a zero inside it the read would go on into the speed limit at 92.
    for (size_t i = 0; i < kPlanRouteNameBytes; ++i)
        if (pName[i] == 0) return true;
    return RefuseCommand(pMessage, "formation name not terminated");
}

// Ties each command number to its handler. kRules below holds one rule for each of the same
// commands, so the two tables have to grow together.
const OrderHandler kHandlers[] = {
    {CMD_STOP_FOLLOWING, OnCommandStopFollowing}, {CMD_FOLLOW_FORMATION, OnCommandFollowFormation},
    {CMD_SET_SPEED_LIMIT, OnCommandSetSpeedLimit}, {CMD_MOVE_TO, OnCommandMoveTo},
    {CMD_CANCEL, OnCommandCancel},                 {CMD_SET_PATH_MODE, OnCommandSetPathMode},
    {CMD_SET_MOVE_TYPE, OnCommandSetMoveType},     {CMD_ADD_WAYPOINT, OnCommandAddWaypoint},
    {CMD_FORMATION_PLACE, OnCommandFormationPlace}, {CMD_GROUP_ORDER, OnCommandGroupOrder},
    {CMD_SET_MOVE_VALUE, OnCommandSetMoveValue},   {CMD_PLAN_ROUTE, OnCommandPlanRoute},
};

CommandRule FollowRule()
{
    // Built by hand because the ids sit in a block of fixed room with the offsets behind it, not
    // at the end of the message. The shape sets only the lower bound of 466 bytes;
    // CheckFollowFormation then demands the exact size.
    CommandRule rule;
    rule.nType = CMD_FOLLOW_FORMATION;
    rule.shape = CommandShape::AtLeast;
    rule.nSize = kFollowFormationOffsets;
    rule.pfnCheck = CheckFollowFormation;
    return rule;
}

// The last two offsets of each IdRule are the ones its handler gives to ReadIds: CMD_MOVE_TO has
// 28 and 30, and OnCommandMoveTo reads its count at 28 and its ids from 30. WithPoints names the
// offset of the order's point. A change of layout has to be made in the rule and in the handler at
// once.
const CommandRule kRules[] = {
    IdRule(CMD_STOP_FOLLOWING, 14, 12, 14),
    WithPoints(FollowRule(), 12),
    IdRule(CMD_SET_SPEED_LIMIT, 18, 16, 18, CheckSpeedLimit),
    WithPoints(IdRule(CMD_MOVE_TO, 30, 28, 30, CheckPointAt12), 12),
    IdRule(CMD_CANCEL, 14, 12, 14),
    IdRule(CMD_SET_PATH_MODE, 18, 16, 18),
    IdRule(CMD_SET_MOVE_TYPE, 18, 16, 18, CheckMoveType),
    WithPoints(IdRule(CMD_ADD_WAYPOINT, 30, 28, 30, CheckPointAt12), 12),
    IdRule(CMD_FORMATION_PLACE, 15, 13, 15),
    WithPoints(IdRule(CMD_GROUP_ORDER, 28, 12, 28, CheckGroupOrder), 16),
    IdRule(CMD_SET_MOVE_VALUE, 18, 16, 18, CheckMoveValue),
    WithPoints(IdRule(CMD_PLAN_ROUTE, kPlanRouteIds, 96, kPlanRouteIds, CheckPlanRoute), 12),
};

} // namespace

// ---- Shared steps ---------------------------------------------------------------------------

Vec3* GetMoveDestination(Vec3* pOut, const Vec3* pCentre, const Vec3* pTarget, const Vec3* pUnitPos, int nSpreadMode)
{
    *pOut = *pTarget;
    // With centre (100, 0, 100), target (500, 0, 300) and a unit at (110, 0, 90), mode 2 gives
    // (510, 0, 290). The output already holds the target here, so pOut must not be the same vector
    // as pCentre or pUnitPos, which are read afterwards.
    if (nSpreadMode != 2) return pOut;
    const Vec3 v(pTarget->x + (pUnitPos->x - pCentre->x), pTarget->y + (pUnitPos->y - pCentre->y),
                 pTarget->z + (pUnitPos->z - pCentre->z));
    // A place beyond the float range (a target at its edge) falls back to the target.
    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) *pOut = v;
    return pOut;
}

Vec3* GetGroupCentre(Vec3* pOut, int nCount, const uint16_t* pIds)
{
    // Live objects that cannot move count here too, unlike in the centre that OnCommandMoveTo
    // works out for itself.
    Vec3 vSum(0.0f, 0.0f, 0.0f);
    int n = 0;
    for (int i = 0; i < nCount; ++i) {
        if (CGameObject* pObject = LiveObject(pIds[i])) {
            vSum.x += pObject->vWorldPos.x;
            vSum.y += pObject->vWorldPos.y;
            vSum.z += pObject->vWorldPos.z;
            ++n;
        }
    }
    *pOut = Vec3(0.0f, 0.0f, 0.0f);
    // Guards the division: with no live object it would be 0 / 0 and the centre would be NaN.
    if (n > 0) {
        const float f = float(n);
        *pOut = Vec3(vSum.x / f, vSum.y / f, vSum.z / f);
    }
    return pOut;
}

Vec3* RandomGroundVector(Vec3* pOut, float fLength)
{
    // Takes exactly one draw from GameRand, scaled so that 32767 is a full turn. A draw of 0 gives
    // (fLength, 0, 0).
    const float fAngle = float(GameRand()) * 6.28318548f / 32767.0f;
    float s = 0.0f, c = 0.0f;
    SimSinCos(fAngle, &s, &c);
    *pOut = Vec3(c * fLength, 0.0f, s * fLength);
    return pOut;
}

void BuildFormationOffsets(Vec3* pOffsets, const Vec3* pCentre, int nCount, const uint16_t* pIds, float fSpacing,
                           int bGather)
{
    // Each live id costs two draws, first the distance and then the jitter angle, and a dead id
    // costs none. The order of ids and draws has to stay as it is on every machine, or their
    // random sequences part.
    const float r = fSpacing / 2.0f;
    for (int i = 0; i < nCount; ++i) {
        pOffsets[i] = Vec3(0.0f, 0.0f, 0.0f);
        CGameObject* pObject = LiveObject(pIds[i]);
        if (!pObject) continue;
        // With a spacing of 40, r is 20 and the distance is 40 plus up to 20. The jitter below has
        // a length of 20 / 8 = 2.5.
        const float fDistance = fSpacing + r * float(GameRand()) / 32767.0f;
        Vec3 vDir(pObject->vWorldPos.x - pCentre->x, 0.0f, pObject->vWorldPos.z - pCentre->z);
        const float l = std::sqrt(vDir.x * vDir.x + vDir.z * vDir.z);
        // A unit exactly on the centre has no direction. Its vector stays zero instead of being
        // divided by zero, and when spreading it gets the jitter alone.
        if (l > 0.0f) vDir = Vec3(vDir.x / l, 0.0f, vDir.z / l);
        Vec3 vJitter;
        RandomGroundVector(&vJitter, r / 8.0f);
        Vec3 vOffset(vDir.x * fDistance + vJitter.x, vDir.y * fDistance + vJitter.y, vDir.z * fDistance + vJitter.z);
        // Gathering turns the outward offset round. A unit 100 from the centre with a distance of
        // 50 moves 50 inwards, give or take the jitter. One only 30 away would pass through the
        // centre and come out on the other side, so its offset is set to zero and it stays.
        if (bGather) {
            if (fDistance > l) vOffset = Vec3(0.0f, 0.0f, 0.0f);
            vOffset = Vec3(-vOffset.x, -vOffset.y, -vOffset.z);
        }
        pOffsets[i] = vOffset;
    }
}

void ClearEntranceTransit(CGameObject* pEntrance)
{
    if (!pEntrance) return;
    CTunnelEntrance* p = AsTunnelEntrance(pEntrance);
    const uint16_t oi = p ? p->DoorItemUnit() : kNoObject;
    // The unit's links are cleared before ClearDoorItem deletes the record, so m_ptItem is not
    // left pointing at freed memory. If the unit is already gone, the record is still cleared.
    if (CGameObject* pUnit = LiveObject(oi)) {
        pUnit->m_oiParent = kNoObject;
        pUnit->m_ptItem = nullptr;
    }
    if (p) p->ClearDoorItem();
}

void LeaveEntranceQueue(CGameObject* pUnit)
{
    if (!pUnit) return;
    CGameObject* pEntrance = LiveObject(pUnit->m_oiParent);
    // m_oiParent can name an object of another type. In that case nothing is changed, and the unit
    // keeps its m_ptItem.
    if (!pEntrance || pEntrance->Type != kTypeTunnelEntrance) return;
    CBuilding* pBuilding = AsBuilding(pEntrance);
    if (pBuilding) pBuilding->RemoveWaitingId(pUnit->m_oi);
    // The reservation is given up only when this unit holds it. The door item is compared as well,
    // since clearing an item of another unit would cut that unit's passage short.
    if (pBuilding && pBuilding->DoorReservedFor() == pUnit->m_oi) {
        pBuilding->ClearDoorReservation();
        if (CTunnelEntrance* p = AsTunnelEntrance(pEntrance); p && p->DoorItemUnit() == pUnit->m_oi)
            ClearEntranceTransit(pEntrance);
    }
    // Reached by units that only wait as well as by the one with the reservation, so the item
    // pointer is cleared for both.
    pUnit->m_ptItem = nullptr;
}

// ---- The handlers ---------------------------------------------------------------------------

void OnCommandMoveTo(const CGameMessage* pMessage)
{
    // Has to come before the positions are read: the centre and the kept places are built from
    // vWorldPos.
    SyncMovingUnitsToGameTime();
    const Vec3 vTarget = ReadPoint(pMessage, 12);
    const int32_t nSpread = ReadMessageI32(pMessage, 24);
    const std::vector<uint16_t> ids = ReadIds(pMessage, 28, 30);

    // The centre counts every listed moveable, also those that then stay where they are.
    Vec3 vSum(0.0f, 0.0f, 0.0f);
    int nMoving = 0;
    int nSteps = 0;
    for (uint16_t oi : ids) {
        // Counts the steps of this loop and aborts by an exception once they pass the limit.
        if (++nSteps > kLoopSentryLimit) throw "loop sentry";
        CMoveable* pUnit = MovingUnit(LiveObject(oi));
        if (!pUnit) continue;
        vSum.x += pUnit->vWorldPos.x;
        vSum.y += pUnit->vWorldPos.y;
        vSum.z += pUnit->vWorldPos.z;
        ++nMoving;
        CNavigator& nav = pUnit->m_Navigator;
        // A follower whose leader is not part of this order leaves the formation, so that it can
        // go its own way. If the leader is listed too, the unit stays in MOVE_FOLLOW and SendTo
        // still moves it. This is settled for the whole list before the first unit is sent.
        if (nav.m_mt == MOVE_FOLLOW && nav.m_pLeader && !Listed(ids, nav.m_pLeader)) DropLeader(nav);
    }
    Vec3 vCentre(0.0f, 0.0f, 0.0f);
    if (nMoving > 0) {
        const float f = float(nMoving);
        vCentre = Vec3(vSum.x / f, vSum.y / f, vSum.z / f);
    }

    // Set by the first unit whose navigator accepts the order, which need not be the first in the
    // list.
    CMoveable* pFirstSent = nullptr;
    for (uint16_t oi : ids) {
        CGameObject* pObject = LiveObject(oi);
        if (!pObject || TakesNoOrders(pObject) || HasType(pObject->Type, TYPE_LANDMINE)) continue;
        CMoveable* pUnit = MovingUnit(pObject);
        // Objects that cannot drive to the point use it in another way: as a dig target, as a
        // rally point or as something to aim at. A moving unit without fuel comes here too, but
        // IsDeployed rejects it because of its TYPE_MOVING bit, so it does not turn.
        if (!pUnit || (pUnit->m_bOutOfFuel && !IsOwnReturnOrder(pObject))) {
            if (pObject->Type == kTypeTunnelEntrance) {
                if (CTunnelEntrance* p = AsTunnelEntrance(pObject); p && !p->IsOfficialDoor()) p->SetDigTarget(vTarget);
            } else if (pObject->Type == kTypeEntryDoor || IsFactory(pObject->Type)) {
                if (CBuilding* pBuilding = AsBuilding(pObject)) pBuilding->TakeRallyPoint(vTarget);
            } else if (IsDeployed(pObject)) {
                TurnDeployed(pObject, &vTarget);
            }
            continue;
        }
        // Handled before LeaveEntranceQueue, which could clear the m_ptItem that the unit needs
        // for its way through the tunnel.
        if (pUnit->State & kStateInTunnel) {
            RetargetTunnelItem(pUnit, vTarget);
            continue;
        }
        Vec3 vDestination;
        // The spread uses the position at this moment and the centre from the first loop, so with
        // mode 2 the group arrives in the same layout it had.
        GetMoveDestination(&vDestination, &vCentre, &vTarget, &pUnit->vWorldPos, nSpread);
        LeaveEntranceQueue(pUnit);
        TakeDefencePosition(pUnit, &vDestination);
        // From here on only the navigator would be told, and a truck with jobs waiting is left to
        // them.
        if (HasPendingBuildJobs(pUnit)) continue;
        if (SendTo(pUnit, &vDestination) && !pFirstSent) pFirstSent = pUnit;
    }

    // At most one message for the whole order, however many units it moved.
    if (pFirstSent && IsLocal(pFirstSent)) {
        // A capacity of 0 is tested first to avoid the division; such a unit gives the normal
        // answer.
        const float fCapacity = pFirstSent->GetFuelCapacity();
        const bool bLowFuel = fCapacity != 0.0f && pFirstSent->m_fFuelGuzzled / fCapacity > kFuelWarningRatio;
        PostRadio(bLowFuel ? RADIO_LOW_FUEL_ORDER : RADIO_ORDER_TAKEN, pFirstSent);
    }
}

void OnCommandFollowFormation(const CGameMessage* pMessage)
{
    SyncMovingUnitsToGameTime();
    const Vec3 vPos = ReadPoint(pMessage, 12);
    const uint16_t nCount = ReadMessageU16(pMessage, 24);
    const int nSender = SenderPlayer(pMessage);
    // The list has fixed room and is not filtered on the way in: ids the sender may not
    // order are skipped here.
    auto unitAt = [&](int i) -> CMoveable* {
        // An empty place, a dead id, another player's unit and an object that cannot move all come
        // out as null, so both loops below skip the same entries.
        CGameObject* pObject = LiveObject(ReadMessageU16(pMessage, 26 + 2 * size_t(i)));
        if (!pObject || !SenderMayOrder(nSender, int(pObject->m_wPlayer))) return nullptr;
        return MovingUnit(pObject);
    };

    // Becomes the lowest speed in the group, with 0 as the starting value. Speeds of 12, 8 and 10
    // give 8, and the leader is later sent at 7.2.
    float fGroupSpeed = 0.0f;
    // All units leave their old formations in a loop of their own. Were this done while the new
    // one is built, a former leader could still disband its old formation after some of its
    // followers had joined the new one.
    for (int i = 0; i < nCount; ++i) {
        CMoveable* pUnit = unitAt(i);
        if (!pUnit) continue;
        CNavigator& nav = pUnit->m_Navigator;
        // A unit leaves the formation it was in (a leader disbands it) before it joins this one.
        if (nav.m_mt == MOVE_FOLLOW) nav.StopFollowing();
        nav.SetMoveType(MOVE_NORMAL);
        float fSpeed = nav.GetSpeed();
        if (fSpeed < 0.0f) fSpeed = 0.0f;
        if (fGroupSpeed == 0.0f || fSpeed < fGroupSpeed) fGroupSpeed = fSpeed;
    }

    CMoveable* pLeader = nullptr;
    CFollowerList* pFormation = nullptr;
    bool bReported = false;
    for (int i = 0; i < nCount; ++i) {
        CMoveable* pUnit = unitAt(i);
        // These units have already left their old formation in the first loop, but they get no
        // place in the new one.
        if (!pUnit || TakesNoOrders(pUnit) || pUnit->m_bOutOfFuel || (pUnit->State & kStateInTunnel)) continue;
        LeaveEntranceQueue(pUnit);
        TakeDefencePosition(pUnit, &vPos);
        if (HasPendingBuildJobs(pUnit)) continue;
        CNavigator& nav = pUnit->m_Navigator;
        if (!nav.AcceptsMoveOrder()) continue;
        ClearPathForOrder(pUnit);
        // The footing is tested at the ordered point itself, not at the place this unit will take
        // in the formation.
        const bool bClear = FootingClear(pUnit, vPos.x, vPos.z);
        // The first unit that accepts the order answers for all, even if its footing test then
        // fails. Should it belong to another player, no later unit answers in its stead.
        if (!bReported) {
            bReported = true;
            if (IsLocal(pUnit)) PostRadio(RADIO_ORDER_TAKEN, pUnit);
        }
        if (!bClear) {
            if (IsLocal(pUnit)) SpawnEffectAt(MARKER_FORMATION_REFUSED, &vPos);
            continue;
        }
        // Uses the index in the list, not the number of units placed so far, so an id keeps its
        // own offset when entries before it are skipped. The third entry reads at 466 + 16 = 482.
        const size_t nOffset = kFollowFormationOffsets + 8 * size_t(i);
        const Vec3 vOffset(ReadMessageF32(pMessage, nOffset), 0.0f, ReadMessageF32(pMessage, nOffset + 4));
        // The first unit to pass all the tests leads, whatever its place in the list. It is handed
        // the new formation object; later units pass null there and are tied in through the node
        // that AddSorted returns.
        if (!pLeader) {
            pLeader = pUnit;
            pFormation = new CFollowerList(pUnit);
            // The leader goes at nine tenths of the lowest speed found above, so the other units
            // are not slower than it.
            nav.FollowObject(nullptr, fGroupSpeed - 0.1f * fGroupSpeed, &vOffset, pFormation);
        } else {
            CFollowerNode* pNode = pFormation->AddSorted(vOffset.x, vOffset.z, pUnit);
            nav.FollowObject(pLeader, nav.GetSpeed(), &vOffset, nullptr);
            nav.SetFollowerNode(pNode);
        }
        Vec3 vPlace;
        // The offset is turned and moved by the leader's matrix, so the places lie around where
        // the leader stands now and follow its heading. The ordered point is used for the footing,
        // the markers and the defence position.
        VectorTransform(&vPlace, &vOffset, &pLeader->mWorld);
        nav.MoveTo(&vPlace, 0.0f, kOrderArrivalRadius, 1);
        if (IsLocal(pUnit)) SpawnEffectAt(MARKER_FORMATION_PLACE, &vPos);
    }
}

void OnCommandPlanRoute(const CGameMessage* pMessage)
{
    SyncMovingUnitsToGameTime();
    const Vec3 vTarget = ReadPoint(pMessage, 12);
    const float fLimit = ReadMessageF32(pMessage, 92);
    // CheckPlanRoute has made sure that the name ends inside its field, so it can be read as a
    // string.
    const bool bFormation = PlanRouteNamesFormation(reinterpret_cast<const char*>(pMessage) + kPlanRouteName);
    const uint16_t nCount = ReadMessageU16(pMessage, 96);
    // The formation of the leg was ordered by the plan's owner before this order (one command
    // 11, sent once): a unit that follows keeps following and moves on, any other just moves.
    for (int i = int(nCount) - 1; i >= 0; --i) {
        CGameObject* pObject = LiveObject(ReadMessageU16(pMessage, kPlanRouteIds + 2 * size_t(i)));
        // An object in its destruction can still be in the table, so being live by id is not
        // enough here.
        if (!pObject || (pObject->State & STATE_DESTROYED)) continue;
        CMoveable* pUnit = MovingUnit(pObject);
        if (!pUnit) continue;
        CNavigator& nav = pUnit->m_Navigator;
        // The old path and the current step both go without a condition, so this leg replaces what
        // the unit was doing instead of being added to it.
        nav.ClearPath();
        nav.RemoveCurrentStep();
        // Only the defence position moves. Unlike in a move order, an attacking unit keeps its
        // focus.
        if (pObject->Type & TYPE_ARMED)
            if (CArmed* pArmed = AsArmed(pObject)) pArmed->SetDefencePosition(&vTarget);
        // -1 stands for no limit. It is written for each leg, so a limit from an earlier leg does
        // not stay behind.
        nav.m_fSpeedLimit = fLimit;
        // Without a formation name, a follower has to go through StopFollowing so that its
        // formation record is dealt with; the other move types are simply set back. With a name,
        // both branches are passed over and the unit keeps its move type.
        if (!bFormation && nav.m_mt == MOVE_FOLLOW)
            nav.StopFollowing();
        else if (!bFormation && nav.m_mt != MOVE_NORMAL)
            nav.SetMoveType(MOVE_NORMAL);
        nav.MoveTo(&vTarget, 0.0f, kPlanRouteArrivalRadius, 2);
    }
}

bool PlanRouteNamesFormation(const char* pszName)
{
    // The space before "none" is part of the match, which ignores case: " None" means no
    // formation, while "None" without the space counts as a name.
    return pszName[0] != 0 && strcasecmp(pszName, " none") != 0;
}

void OnCommandFormationPlace(const CGameMessage* pMessage)
{
    SyncMovingUnitsToGameTime();
    // The mode takes a single byte, which is why the count and the ids that follow sit at the odd
    // offsets 13 and 15.
    const int nMode = reinterpret_cast<const uint8_t*>(pMessage)[12];
    const std::vector<uint16_t> ids = ReadIds(pMessage, 13, 15);
    if (ids.empty()) return;
    Vec3 vCentre;
    GetGroupCentre(&vCentre, int(ids.size()), ids.data());
    std::vector<Vec3> offsets(ids.size());
    // All offsets are worked out before the first unit moves. Listed objects that cannot move
    // still count in the centre and use up draws, though the loop below skips them.
    BuildFormationOffsets(offsets.data(), &vCentre, int(ids.size()), ids.data(), kFormationSpacing, nMode != 0);
    for (size_t i = 0; i < ids.size(); ++i) {
        CMoveable* pUnit = MovingUnit(LiveObject(ids[i]));
        if (!pUnit) continue;
        Vec3 vTarget(pUnit->vWorldPos.x + offsets[i].x, pUnit->vWorldPos.y + offsets[i].y,
                     pUnit->vWorldPos.z + offsets[i].z);
        // The same vector is input and output: the shifted place is replaced by the point the
        // navigator finds, and only that point is ordered.
        pUnit->m_Navigator.GetReachablePoint(&vTarget, &vTarget);
        pUnit->m_Navigator.MoveTo(&vTarget, 0.0f, kOrderArrivalRadius, 2);
    }
}

void OnCommandGroupOrder(const CGameMessage* pMessage)
{
    if (!pMessage) return;
    const std::vector<uint16_t> ids = ReadIds(pMessage, 12, 28);
    if (ids.empty()) return;
    SyncMovingUnitsToGameTime();
    // Bit 1 turns the child nodes. Bit 2 turns the hull to the point and makes the children face
    // ahead if bit 1 is set too.
    const int16_t nFlags = int16_t(ReadMessageU16(pMessage, 14));
    const Vec3 vPoint = ReadPoint(pMessage, 16);
    for (uint16_t oi : ids) {
        CGameObject* pObject = LiveObject(oi);
        if (!pObject || HasType(pObject->Type, TYPE_AIRCRAFT)) continue;
        if (CMoveable* pUnit = MovingUnit(pObject)) {
            // A point 10 in front of the unit in its own space. Through the world matrix it
            // becomes what the children face when they are to look ahead.
            const Vec3 vForward(0.0f, 0.0f, 10.0f);
            Vec3 vAhead;
            VectorTransform(&vAhead, &vForward, &pUnit->mWorld);
            bool bChildTurned = false;
            if (nFlags & 1) {
                for (CGameObject* pChild = pUnit->GetFirstGameObjectChild(); pChild;
                     pChild = CGameObject::NextGameObjectSibling(pChild)) {
                    if (!(pChild->Type & kTypeTurningChild)) continue;
                    bChildTurned = true;
                    if (CNavigator* pNav = GetNavigator(pChild)) pNav->TurnToFace((nFlags & 2) ? &vAhead : &vPoint);
                }
            }
            // The hull turns if no child could, or if bit 2 is set. Mode 1 on a unit with a
            // turning child moves the child alone, mode 2 the hull alone, and mode 3 sends the
            // hull to the point and the child ahead.
            if (!bChildTurned || (nFlags & 2)) pUnit->m_Navigator.TurnToFace(&vPoint);
            if (CArmed* pArmed = AsArmed(pUnit)) pArmed->ForgetEnemy(pArmed->foc, 1);
        } else if (IsDeployed(pObject)) {
            TurnDeployed(pObject, &vPoint);
        }
    }
}

void OnCommandAddWaypoint(const CGameMessage* pMessage)
{
    // While the rules have a selection time that is not yet done, the order is dropped for all its
    // units.
    if (g_GameRules.HasSelectionTime() && !g_GameRules.IsSelectionDone(0)) return;
    const Vec3 vPos = ReadPoint(pMessage, 12);
    for (uint16_t oi : ReadIds(pMessage, 28, 30)) {
        CMoveable* pUnit = MovingUnit(LiveObject(oi));
        if (!pUnit) continue;
        if (HasType(pUnit->Type, TYPE_AIRCRAFT) && !(pUnit->GetFlightState() & kFlightTakesWaypoints)) continue;
        // The point is added to the path and nothing is cleared first, so earlier waypoints stay.
        // All units get the same point without spread, and one without clear footing there simply
        // does not take it.
        if (FootingClear(pUnit, vPos.x, vPos.z)) pUnit->m_Navigator.AddPathPoint(&vPos, kWaypointArrivalRadius, 1);
    }
}

void OnCommandStopFollowing(const CGameMessage* pMessage)
{
    for (uint16_t oi : ReadIds(pMessage, 12, 14))
        if (CMoveable* pUnit = MovingUnit(LiveObject(oi)))
            if (pUnit->m_Navigator.m_mt == MOVE_FOLLOW) pUnit->m_Navigator.StopFollowing();
}

void OnCommandSetPathMode(const CGameMessage* pMessage)
{
    // The value is meant for followers; units with another move type ignore it and do not keep it
    // for later.
    const int32_t nValue = ReadMessageI32(pMessage, 12);
    for (uint16_t oi : ReadIds(pMessage, 16, 18))
        if (CMoveable* pUnit = MovingUnit(LiveObject(oi)))
            if (pUnit->m_Navigator.m_mt == MOVE_FOLLOW) pUnit->m_Navigator.SetFollowParam(nValue);
}

void OnCommandSetMoveType(const CGameMessage* pMessage)
{
    const int32_t nType = ReadMessageI32(pMessage, 12);
    for (uint16_t oi : ReadIds(pMessage, 16, 18)) {
        CMoveable* pUnit = MovingUnit(LiveObject(oi));
        if (!pUnit) continue;
        const uint32_t t = pUnit->Type;
        // These kinds keep the move type they have, and they are not stopped either.
        if (t == 0x201 || t == 0x204 || t == kTypeRepairVehicle || t == kTypeSupplyShip || t == kTypeMineLayer ||
            HasType(t, TYPE_LANDMINE) || HasType(t, TYPE_WORKER))
            continue;
        CNavigator& nav = pUnit->m_Navigator;
        // A unit in a formation leaves it first, so that no formation record is orphaned.
        if (nav.m_mt == MOVE_FOLLOW && nType != MOVE_FOLLOW) nav.StopFollowing();
        // Stopped before the type changes, so that no movement begun under the old type runs on
        // under the new one.
        nav.Stop();
        nav.SetMoveType(nType);
    }
}

void OnCommandSetSpeedLimit(const CGameMessage* pMessage)
{
    const float fSpeed = ReadMessageF32(pMessage, 12);
    // Any negative speed is stored as -1, the value for no limit: -5 becomes -1. A speed of 0 is
    // kept as a real limit of 0.
    for (uint16_t oi : ReadIds(pMessage, 16, 18))
        if (CMoveable* pUnit = MovingUnit(LiveObject(oi))) pUnit->m_Navigator.m_fSpeedLimit = fSpeed >= 0.0f ? fSpeed : -1.0f;
}

void OnCommandSetMoveValue(const CGameMessage* pMessage)
{
    const int32_t nValue = ReadMessageI32(pMessage, 12);
    for (uint16_t oi : ReadIds(pMessage, 16, 18))
        if (CMoveable* pUnit = MovingUnit(LiveObject(oi))) pUnit->m_nServiceThreshold = nValue;
}

void OnCommandCancel(const CGameMessage* pMessage)
{
    const std::vector<uint16_t> ids = ReadIds(pMessage, 12, 14);
    if (ids.empty()) return;
    for (uint16_t oi : ids) {
        CGameObject* pObject = LiveObject(oi);
        if (!pObject) continue;
        // Both the state and the item are needed for a tunnel cancel. Such a unit is left to
        // CancelTunnelItem and its navigator gets no stop.
        if ((pObject->State & kStateInTunnel) && pObject->m_ptItem) {
            CancelTunnelItem(pObject);
        } else if (CMoveable* pUnit = MovingUnit(pObject)) {
            // The navigator may refuse to stop, but the unit leaves the entrance queue in either
            // case.
            if (pUnit->m_Navigator.AcceptsStopOrder()) pUnit->m_Navigator.Stop();
            LeaveEntranceQueue(pUnit);
        }
    }
    // The first listed id answers, whether or not it was the one that stopped. It is looked up
    // again here instead of keeping a pointer from before the loop.
    CGameObject* pFirst = LiveObject(ids.front());
    if (pFirst && IsLocal(pFirst) && pFirst->Type != kTypeTransportAircraft && pFirst->Type != kTypeAircraftExt)
        PostRadio(RADIO_CANCELLED, pFirst);
}

// The tables live in the unnamed namespace, and this function is how they are handed out, as one
// pair.
OrderGroup MovementOrderGroup() { return {kHandlers, kRules}; }
