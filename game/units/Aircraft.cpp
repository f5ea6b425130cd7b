// The aircraft class: construction (fly heights and target lists from the weapons), the
// per-slice dispatch on the plane state, the cancel order, the home airfield, the record,
// the checksum and the small overrides. The decisions taken in each state live in
// AircraftCycle.cpp; the flight planner in FlightPlanner.cpp.
#include "units/Aircraft.h"

#include "3derr.h"
#include "AnimController.h"
#include "ModelAnim.h"
#include "RecordBytes.h"
#include "economy/Building.h"
#include "units/Airfield.h"
#include "units/Projectile.h"
#include "landscape/TerrainCamera.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MovementOrders.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "movement/PathPlanner.h"
#include "objects/Attack.h"
#include "objects/EnemyList.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "objects/SpawnPlacement.h"
#include "objects/Weapon.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int kCursorSendToAirfield = 12;
constexpr int kEngineSoundLight = 76;
constexpr int kEngineSoundHeavy = 17;
constexpr int kTextTargetLabel = 790;
constexpr int kTextTargetValue = 800;
// The heavy type 0x118A03 carries both bits of this mask (0x100000 and 0x200). The bomber 0x18A03
// lacks 0x100000, so HasType does not take it for a heavy aircraft.
constexpr uint32_t kTypeHeavyMask = 0x100200;

bool IsLive(const CGameObject* p) { return p && !(p->State & STATE_DESTROYED); }

// Object ids are kept across slices, so an id may name an object that has since been destroyed.
// Such an id gives null here, exactly like an empty slot.
CGameObject* LiveObject(uint16_t oi)
{
    CGameObject* p = GetGameObject(oi);
    return IsLive(p) ? p : nullptr;
}

void PutVec(std::vector<uint8_t>& out, const Vec3& v)
{
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
}

bool ReadVec(CRecordReader& in, Vec3* pOut)
{
    return in.ReadF32(&pOut->x) && in.ReadF32(&pOut->y) && in.ReadF32(&pOut->z);
}

// Compares whole values and not the airborne bit alone: 0x20005 has bit 0x20000 set but has no
// case in the state dispatch, so a record holding it is refused.
bool IsKnownPlaneState(uint32_t dwState)
{
    switch (dwState) {
    case PLANE_ON_GROUND:
    case PLANE_TAKING_OFF:
    case PLANE_LANDING:
    case PLANE_FLYING:
    case PLANE_HOVERING:
        return true;
    default:
        return false;
    }
}

bool HasNaNIn(const Vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

} // namespace

// The supply step of a moving unit sends an airborne aircraft that has not yet decided to
// go home to its home airfield: the aircraft then goes home as if it had decided so itself,
// and after its service flies back to where it was.
uint16_t StartServiceReturnHome(CMoveable* pUnit)
{
    CAircraft* p = AsAircraft(pUnit);
    // Testing m_bReturnHome keeps a second call from overwriting the return position with a point
    // somewhere along the way home.
    if (!p || !p->IsAirborne() || p->m_bReturnHome)
        return kNoObject;
    CGameObject* pHome = p->GetHomeAirfield();
    if (!pHome)
        return kNoObject;
    // Nothing is written until an airfield has been found, so an aircraft without a home leaves
    // this function unchanged.
    p->m_bReturnHome = 1;
    p->m_vReturnPosition = *p->GetWorldPosition();
    return pHome->m_oi;
}

void SetAircraftFlightState(CGameObject* pObject, uint32_t dwState)
{
    // SetPlaneState is virtual and does more than store the value: entering PLANE_TAKING_OFF also
    // starts a move towards m_vActualObjective.
    if (CAircraft* p = AsAircraft(pObject))
        p->SetPlaneState(dwState);
}

// The busy word is read as the 32 bits of m_deltay: any yaw change keeps the aircraft from
// taking unordered enemies.
int32_t AircraftBusyWord(CGameObject* pObject)
{
    const CAircraft* p = AsAircraft(pObject);
    if (!p)
        return 0;
    int32_t n = 0;
    // The copy takes the bit pattern, not the rounded value. A yaw change of 0.0f gives 0, while
    // even 0.001f, which a cast to int would turn into 0, gives a nonzero word.
    std::memcpy(&n, &p->m_deltay, sizeof n);
    return n;
}

uint32_t AircraftPlaneState(CGameObject* pObject)
{
    const CAircraft* p = AsAircraft(pObject);
    // No plane state has the value 0, so callers can tell "not an aircraft" from an aircraft on
    // the ground (0x10001).
    return p ? p->m_PlaneState : 0;
}

uint16_t AircraftGroundTarget(CGameObject* pObject)
{
    const CAircraft* p = AsAircraft(pObject);
    return p ? p->m_oiTargetOnGround : kNoObject;
}

bool IsAirborneAircraft(int nObject)
{
    // The range is tested before the index is narrowed to 16 bits; otherwise 65536 would wrap to
    // object 0 and -1 to 0xFFFF.
    if (nObject < 0 || nObject >= kMaxObjects)
        return false;
    const CAircraft* p = AsAircraft(GetGameObject(uint16_t(nObject)));
    return p && p->IsAirborne();
}

// ---- Weapons ---------------------------------------------------------------------------

void ScanWeaponKinds(const CArmed* pUnit, int* pFirst, int* pSecond, int* pThird)
{
    if (!pUnit)
        return;
    // The count is capped at the size limit of the weapon array, so a larger m_nWeapons cannot
    // carry the loop past it.
    const int n = pUnit->m_nWeapons < kMaxArmedWeapons ? pUnit->m_nWeapons : kMaxArmedWeapons;
    for (int i = 0; i < n; ++i) {
        const CWeapon* w = pUnit->m_apWeapons[i];
        if (!w)
            continue;
        // A weapon without a shell spec counts as kind 0, which matches no case and sets no flag.
        switch (w->m_pShellSpec ? w->m_pShellSpec->nTypeCode : 0) {
        case 0x607:
        case 0x608:
            // Flags are only ever raised, never cleared, so the caller must start them at 0. A
            // null pointer means that the caller does not want that flag.
            if (pFirst) *pFirst = 1;
            break;
        case 0x60A:
            if (pThird) *pThird = 1;
            break;
        case 0x604:
        case 0x605:
        case 0x606:
        case 0x60B:
        case 0x60C:
            if (pSecond) *pSecond = 1;
            break;
        default:
            break;
        }
    }
}

void ScanAllWeaponKinds(const CArmed* pAircraft, int* pFirst, int* pSecond, int* pThird)
{
    if (!pAircraft)
        return;
    // The aircraft's own weapons and those of its armed children go into the same flags, so a bomb
    // carried by a child counts as the aircraft's own.
    ScanWeaponKinds(pAircraft, pFirst, pSecond, pThird);
    for (CArmed* c = pAircraft->GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c))
        ScanWeaponKinds(c, pFirst, pSecond, pThird);
}

// ---- Construction ------------------------------------------------------------------------

CAircraft* AsAircraft(CGameObject* pObject)
{
    // Both tests must pass: the type bits reject most objects cheaply, and the cast rejects an
    // object whose type code fits but whose class is not built on CAircraft.
    if (!pObject || !HasType(pObject->Type, TYPE_AIRCRAFT))
        return nullptr;
    return dynamic_cast<CAircraft*>(pObject);
}

// The order matters here. The weapons are scanned first because they choose the heights and target
// lists, the lists are then handed on to the armed children, and the turn figures are taken while
// the state is briefly PLANE_FLYING. The aircraft ends on the ground with a take-off pending.
// Virtual calls made here reach the versions of CAircraft, not those of a derived class.
CAircraft::CAircraft(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CArmed(pMsg, pSpec, 0)
{
    // The navigator keeps plain pointers to the m_NavHooks member of this object; the destructor
    // takes them back.
    if (HasNavigator()) {
        m_Navigator.m_pOrders = &m_NavHooks;
        m_Navigator.m_pMotion = &m_NavHooks;
    }

    int bFirst = 0, bGuns = 0, bBombs = 0;
    ScanAllWeaponKinds(this, &bFirst, &bGuns, &bBombs);
    // The tests run in order of priority, so an aircraft with both bombs and guns is treated as a
    // bomber and gets 120/200, not the 80/110 of the gun branch.
    if (Type == TYPE_PARA_DROP_PLANE || bBombs) {
        m_fMinFlyHeight = 120.0f;
        m_fFlyHeight = 200.0f;
        SetPreferences(0x100, 0xAA00, 0xC200, 0x800, 0x200, 0, 0, 0, 0, 0);
        // A para drop plane shares the bomber's heights, but without bombs it is given no air
        // targets.
        if (bBombs)
            SetAirTargets(0x10200, 0, 0);
    } else if (bGuns) {
        m_fMinFlyHeight = 80.0f;
        m_fFlyHeight = 110.0f;
        SetPreferences(0x100, 0xAA00, 0xC200, 0x800, 0x200, 0, 0, 0, 0, 0);
    } else if (HasType(Type, kTypeHeavyMask)) {
        m_fMinFlyHeight = 80.0f;
        m_fFlyHeight = 180.0f;
        SetPreferences(0x100200, 0xC200, 0x800, 0x200, 0, 0, 0, 0, 0, 0);
    } else {
        m_fMinFlyHeight = 80.0f;
        m_fFlyHeight = 100.0f;
        SetPreferences(0x100, 0x10200, 0xAA00, 0xC200, 0x800, 0x200, 0, 0, 0, 0);
    }
    m_fMaxFlyHeight = 300.0f;
    // Each armed child keeps target lists of its own. They are copied after the branches above
    // have settled the aircraft's, so that parent and children look for the same kinds of target.
    for (CArmed* c = GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c)) {
        c->SetPreferences(m_aTargetPrefs[0], m_aTargetPrefs[1], m_aTargetPrefs[2], m_aTargetPrefs[3],
                          m_aTargetPrefs[4], m_aTargetPrefs[5], m_aTargetPrefs[6], m_aTargetPrefs[7],
                          m_aTargetPrefs[8], m_aTargetPrefs[9]);
        c->SetAirTargets(m_aAirTargets[0], m_aAirTargets[1], m_aAirTargets[2]);
    }

    // Propellers and similar parts run from birth on.
    if (pModelAnim) {
        pModelAnim->Stop();
        pModelAnim->SetMode(2);
        pModelAnim->Start(g_dwGameTime);
    }

    m_whyOnGround = 0;
    m_oiTargetOnGround = kNoObject;
    SetLoopSound(GetSoundId(0));

    // The turn figures are those of the air, where the navigator uses the aircraft formulas.
    SetPlaneState(PLANE_FLYING);
    if (HasNavigator()) {
        // Without a navigator both figures keep their initial 0. The radius matters later:
        // IsNearCurrentTarget derives its arrival distance from it.
        m_fMax_turn_per_sec = m_Navigator.GetTurnRate(m_Navigator.GetSpeed());
        m_fFlyTurnRadius = m_Navigator.GetTurnRadius(m_Navigator.GetSpeed());
    }
    m_fMax_climb_per_sec = m_fMax_turn_per_sec;

    m_deltay = 0.0f;
    // Undoes the temporary flying state, which also puts the ground rotation order back in place
    // of the air one.
    SetPlaneState(PLANE_ON_GROUND);
    dwFlags |= NODE_TAKEOFF_PENDING;
    m_oiParent = kNoObject;
    m_bKamikazeDiving = 0;
}

CAircraft::~CAircraft()
{
    // A derived class may have bound hooks of its own, so only pointers that still lead to this
    // member are cleared. The member is destroyed before the base class that holds the navigator,
    // which would otherwise be left pointing at a dead object.
    if (m_Navigator.m_pOrders == &m_NavHooks)
        m_Navigator.m_pOrders = nullptr;
    if (m_Navigator.m_pMotion == &m_NavHooks)
        m_Navigator.m_pMotion = nullptr;
}

CAircraftStd::CAircraftStd(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CAircraft(pMsg, pSpec) {}

CAircraftStd::~CAircraftStd() = default;

void CAircraft::RecomputeRates()
{
    // Only the turn and climb rates follow the current speed here; m_fFlyTurnRadius keeps the
    // value it had.
    if (!HasNavigator())
        return;
    m_fMax_turn_per_sec = m_Navigator.GetTurnRate(m_Navigator.GetSpeed());
    m_fMax_climb_per_sec = m_fMax_turn_per_sec;
}

// ---- The navigator's hooks ----------------------------------------------------------------

int CAircraftNavHooks::OnMoveOrder(CNavigator& nav)
{
    // The order clears the path next: an aircraft on its way out keeps a copy of its taxi.
    m_pAircraft->m_bOrderOnWayOut = m_pAircraft->IsOnWayOut() ? 1 : 0;
    // The copy is taken only for an aircraft leaving by the door. The flag tells the MoveTo hook
    // that a copy is waiting.
    if (m_pAircraft->m_bOrderOnWayOut)
        m_pAircraft->m_TaxiPathOnWayOut.CopyFrom(nav.m_path);
    return 1;
}

int CAircraftNavHooks::OnCancelOrder(CNavigator&) { return m_pAircraft->CancelOrder(); }

int CAircraftNavHooks::MoveTo(CNavigator&, const Vec3* pPos, float fLess, float fClose, int why)
{
    // The flag is good for one move: it is cleared before anything else, so a later move that did
    // not begin with OnMoveOrder is carried out as a plain one.
    if (m_pAircraft->m_bOrderOnWayOut) {
        m_pAircraft->m_bOrderOnWayOut = 0;
        const bool bRedirected = m_pAircraft->RedirectOnWayOut(pPos, why);
        m_pAircraft->m_TaxiPathOnWayOut.Clear();
        // A redirected order ends here without reaching NavMoveTo, which leaves the restored taxi
        // path in force. The order still reports success.
        if (bRedirected)
            return 1;
    }
    return m_pAircraft->NavMoveTo(pPos, fLess, fClose, why);
}

int CAircraftNavHooks::UpdateMotion(CNavigator&) { return m_pAircraft->DispatchMotion(); }

int CAircraft::MoveAircraft(const Vec3* pPos, int why, float fClose, int nMode)
{
    if (!pPos || !HasNavigator())
        return 0;
    const Vec3 v = *pPos;   // the target may be the navigator's own static vector
    return m_Navigator.MoveTo(&v, float(why), fClose, nMode);
}

// ---- Slice and dispatch -------------------------------------------------------------------

int CAircraft::UpdateSlice(int bStep)
{
    // A destroyed aircraft takes no decisions and skips the armed unit's step as well; only the
    // basic object's step still runs.
    if (State & STATE_DESTROYED)
        return CGameObject::UpdateSlice(bStep);
    // Every track stands where it is at the game time before anything reads it.
    SyncMovingUnitsToGameTime();
    if (State & STATE_MOVING_KEPT) {
        const CSpline& s = m_Navigator.m_Spline;
        // Set when the track will run out within the coming slice. With a duration of 1000 and a
        // slice of 100, a track played to 900 gives 1 (900 + 100 >= 1000) and one played to 800
        // gives 0.
        m_bAboutToFinish = (s.m_dwLastTime - s.m_dwStartTime) + uint32_t(g_nSliceLength) >= s.GetDuration() ? 1 : 0;
    } else {
        // With no moving track there is nothing to wait for, so the decisions are told that the
        // track is at its end.
        m_bAboutToFinish = 1;
    }
    UpdateDecisions(m_bAboutToFinish);
    return CArmed::UpdateSlice(bStep);
}

void CAircraft::UpdateDecisions(int bAboutToFinish)
{
    switch (m_PlaneState) {
    case PLANE_ON_GROUND: DecideOnGround(bAboutToFinish); break;
    case PLANE_TAKING_OFF: DecideTakeOff(bAboutToFinish); break;
    case PLANE_LANDING: DecideLanding(bAboutToFinish); break;
    case PLANE_FLYING: DecideInFlight(bAboutToFinish); break;
    case PLANE_HOVERING: DecideHover(bAboutToFinish); break;
    default: break;
    }
    // The state is read again here because the decision just taken may have changed it; what
    // counts is the state the aircraft is in now.
    if (m_PlaneState != PLANE_ON_GROUND)
        m_Navigator.m_LastSplineState = NAV_TRACK_RUNNING;
}

// Runs as the navigator's Update through the UpdateMotion hook. A follow order changes the
// planning only while flying or hovering; on the ground, in take-off and in landing the state
// alone decides. An unknown state does nothing and still returns 1.
int CAircraft::DispatchMotion()
{
    switch (m_PlaneState) {
    case PLANE_ON_GROUND: UpdateOnGround(); break;
    case PLANE_TAKING_OFF: UpdateTakeOff(); break;
    case PLANE_LANDING: UpdateLanding(); break;
    case PLANE_FLYING:
        if (m_Navigator.m_mt == MOVE_FOLLOW)
            UpdateFollowFlight();
        else
            UpdateFlight();
        break;
    case PLANE_HOVERING:
        if (m_Navigator.m_mt == MOVE_FOLLOW)
            UpdateFollowFlight();
        else
            UpdateHover();
        break;
    default: break;
    }
    return 1;
}

// Does nothing for a plain aircraft while it hovers; being virtual, it is the place for a derived
// class to plan hovering motion.
int CAircraft::UpdateHover() { return 1; }

void CAircraft::SetPlaneState(uint32_t dwState)
{
    // Stored before the switch, so IsAirborne already answers for the new state while the take-off
    // move below is being issued.
    m_PlaneState = dwState;
    switch (dwState) {
    case PLANE_ON_GROUND:
        SetRotationOrder(kPlaneGroundOrder);
        break;
    case PLANE_TAKING_OFF:
        SetRotationOrder(kPlaneAirOrder);
        // The take-off heads for m_vActualObjective, so whoever enters this state must have set
        // that point first.
        MoveAircraft(&m_vActualObjective, 0, 10.0f, 2);
        // Written after the move so that it stands whatever reason the move left. While it is 1,
        // ShouldPursueEnemy refuses, and the climb is not broken off for an enemy.
        m_Navigator.m_whyMoving = 1;
        break;
    case PLANE_LANDING:
    case PLANE_FLYING:
        SetRotationOrder(kPlaneAirOrder);
        break;
    // Hovering has no case of its own and keeps the rotation order of the state before it.
    default:
        break;
    }
}

// ---- Cancel ---------------------------------------------------------------------------------

int CAircraft::CancelOrder()
{
    // An airborne aircraft is sent home, or to its owner's base when it has no airfield. One on
    // the ground is only taken out of the lists of its airfield.
    CGameObject* pHome = GetHomeAirfield();
    if (IsAirborne()) {
        // Stays up only while the return order below is carried out and is dropped again before
        // returning, which is why it is neither saved nor part of the checksum. In a skirmish it
        // is never raised here.
        m_bOwnReturnOrder = g_GameRules.IsSkirmish() ? 0 : 1;
        if (pHome) {
            ReturnAircraftToAirfield(pHome->m_oi, m_oi);
        } else {
            // Command 15 to the centre of the owner's buildings, executed in place.
            const Vec3 vCentre = GetPlayerBaseCentre(m_wPlayer);
            // The message fills its 32 bytes exactly: the point at 12, 16 and 20, a zero at 24,
            // and two 16-bit words at 28 and 30, the last being this aircraft's id. It lives on
            // the stack, only for the length of the call.
            uint8_t message[32] = {};
            auto* pMessage = reinterpret_cast<CGameMessage*>(message);
            pMessage->Clear(CMD_MOVE_TO, int32_t(sizeof message));
            WriteMessageF32(message, 12, vCentre.x);
            WriteMessageF32(message, 16, vCentre.y);
            WriteMessageF32(message, 20, vCentre.z);
            WriteMessageI32(message, 24, 0);
            WriteMessageU16(message, 28, 1);
            WriteMessageU16(message, 30, m_oi);
            OnCommandMoveTo(pMessage);
        }
        m_bOwnReturnOrder = 0;
        return 1;
    }
    if (pHome) {
        // The building's waiting list and the airfield's queues are separate, and the aircraft may
        // be in either, so both are cleared.
        if (CBuilding* pBuilding = AsBuilding(pHome))
            pBuilding->RemoveWaitingId(m_oi);
        if (CAirfield* pAirfield = AsAirfield(pHome); pAirfield && pAirfield->IsQueued(this))
            pAirfield->RemoveFromQueues(this);
    }
    return 1;
}

// ---- A new order on the way out ------------------------------------------------------------

bool CAircraft::IsOnWayOut()
{
    // Tested first because it is cheap and because an airborne aircraft has already left, whatever
    // the queues say.
    if (IsAirborne())
        return false;
    const CAirfield* pHome = AsAirfield(GetHomeAirfield());
    return pHome && pHome->IsLeavingByDoor(this);
}

// A move order replaces the navigator's first pending step. For an aircraft taxiing to its
// airfield's door that step is the door's own move, and a ground route planned for a far point
// while it rolls outlives the door's next move: the aircraft would drive off towards the point
// until held at the airfield, and an order repeated every few seconds would keep it on the
// ground for good. The destination is kept for the take-off instead; the door's moves stand.
bool CAircraft::RedirectOnWayOut(const Vec3* pPos, int why)
{
    // The state is tested again, since this runs later than OnMoveOrder. It also guarantees that
    // the home used below is a live airfield, so pHome needs no null test.
    if (!pPos || !IsOnWayOut())
        return false;
    CGameObject* pHome = GetHomeAirfield();
    const Vec3 vHome = *pHome->GetWorldPosition();
    // A point about the airfield is a taxi order like any other.
    if (OctagonalDistanceXZ(*pPos, vHome) < pHome->fRadius + kAircraftTaxiReach)
        return false;
    // Puts back the taxi path copied in OnMoveOrder, before the order cleared it. Without this the
    // aircraft would have no way left to the door.
    m_Navigator.m_path.CopyFrom(m_TaxiPathOnWayOut);
    // SetPlaneState flies to this point when the take-off begins.
    m_vActualObjective = *pPos;
    if (why == WHY_MOVE_PLAYER && HasType(Type, TYPE_ARMED)) {
        // A new destination given by the player replaces an attack remembered on the ground.
        m_whyOnGround = 0;
        m_oiTargetOnGround = kNoObject;
        ForgetEnemy(foc, 1);
    }
    return true;
}

// ---- Home airfield and small tests --------------------------------------------------------

CGameObject* CAircraft::GetHomeAirfield()
{
    // Any live object named by m_oiParent is returned without a test of its type, so callers that
    // need an airfield pass the result through AsAirfield.
    if (CGameObject* p = LiveObject(m_oiParent))
        return p;
    // A negative index means that the owner has no airfield spec to search for.
    const int nSpec = FindPlayerSpecIndexByType(m_wPlayer, int32_t(TYPE_AIRFIELD));
    if (nSpec < 0)
        return nullptr;
    const Vec3 vAt = *GetWorldPosition();
    // The nearest airfield is measured from where the aircraft is now and is not stored, so two
    // calls during a flight can name different airfields.
    return LiveObject(FindNearestObjectOfSpec(m_wPlayer, &vAt, nSpec));
}

int CAircraft::IsNearCurrentTarget()
{
    if (!HasNavigator())
        return 0;
    const Vec3 t = *m_Navigator.GetCurrentTarget();
    // Height is left out, so an aircraft passing high above its target counts as near it.
    const float dx = t.x - vPos.x;
    const float dz = t.z - vPos.z;
    // A winged aircraft cannot turn tighter than its radius, so it counts as arrived within one
    // and a half radii: 90 for a radius of 60. The VTOL and transport types must come within 10.
    const float fLimit =
        (Type == TYPE_AIRCRAFT_VTOL || Type == TYPE_TRANSPORT_AIRCRAFT) ? 10.0f : 1.5f * m_fFlyTurnRadius;
    return std::sqrt(dx * dx + dz * dz) < fLimit ? 1 : 0;
}

int CAircraft::NeedsFuel()
{
    // Without an airfield to go to, low fuel is not reported at all.
    if (!GetHomeAirfield() || !m_pSpec)
        return 0;
    const float fCapacity = GetFuelCapacity();
    // Written as a negation so that NaN is turned away along with zero and negative capacities,
    // before the division.
    if (!(fCapacity > 0.0f))
        return 0;
    // Measures fuel used, not fuel left: with a capacity of 100, 70 used gives 1 and 60 used gives
    // 0.
    return m_fFuelGuzzled / fCapacity > 0.65f ? 1 : 0;
}

// ---- Small overrides ------------------------------------------------------------------------

void CAircraft::GetSpriteShape(SpriteShapeRecord* pOut)
{
    // The corners run round the rectangle, not row by row. Only the shape code and the texture
    // coordinates are written; other vertex fields are left as the caller had them.
    static const float s_afCoords[4][2] = {
        {0.0f, 0.3125f}, {0.0f, 0.765625f}, {0.640625f, 0.765625f}, {0.640625f, 0.3125f}};
    if (!pOut)
        return;
    pOut->dwShape = 1;
    for (int i = 0; i < 4; ++i) {
        pOut->aVertices[i].tu = s_afCoords[i][0];
        pOut->aVertices[i].tv = s_afCoords[i][1];
    }
}

int CAircraft::GetSoundId(int nEvent)
{
    // Events 1 to 3 depend on the aircraft type, and a type not listed gets -1 instead of the base
    // class's sound. Other events, such as the 0 used by the constructor, go to the base class.
    if (nEvent >= 1 && nEvent <= 3) {
        switch (Type) {
        case TYPE_AIRCRAFT_GUNS:
        case TYPE_AIRCRAFT_GUNS_B:
            return kEngineSoundLight;
        case TYPE_AIRCRAFT_BOMBS:
        case TYPE_AIRCRAFT_BOMBS_B:
        case TYPE_PARA_DROP_PLANE:
        case TYPE_AIRCRAFT_HEAVY:
            return kEngineSoundHeavy;
        default:
            return -1;
        }
    }
    return CMoveable::GetSoundId(nEvent);
}

void CAircraft::ShowInfo()
{
    CArmed::ShowInfo();
    // The target is shown only to a viewer on the owner's side, so that an opponent who selects
    // the aircraft does not learn what it is about to attack.
    if (!IsViewedByOwnerSide())
        return;
    CGameObject* pTarget = LiveObject(m_oiTargetOnGround);
    if (!pTarget || !pTarget->m_pSpec || !pTarget->m_pSpec->pszName)
        return;
    char szValue[256];
    // snprintf cuts an overlong name to fit the buffer and still ends it with a zero.
    std::snprintf(szValue, sizeof szValue, "%s %s", GetGameText(kTextTargetValue), pTarget->m_pSpec->pszName);
    AddInfoText(GetGameText(kTextTargetLabel), szValue);
}

int CAircraft::GetCursorIdFor(CGameObject* pHovered)
{
    const int n = CGameObject::GetCursorIdFor(pHovered);
    // Needs an airfield of the local player and an aircraft in plain flight; one taking off,
    // landing or hovering keeps the base class's cursor.
    if (pHovered && (pHovered->Type & TYPE_STRUCTURE) && pHovered->m_wPlayer == g_nLocalPlayer &&
        pHovered->Type == TYPE_AIRFIELD && m_PlaneState == PLANE_FLYING)
        return kCursorSendToAirfield;
    return n;
}

void CAircraft::OnObjectRemoved(CGameObject* pObject)
{
    if (pObject && pObject->m_oi == m_oiParent) {
        // From here on GetHomeAirfield falls back to the owner's nearest airfield.
        m_oiParent = kNoObject;
        return;
    }
    CArmed::OnObjectRemoved(pObject);
}

int CAircraft::ShouldPursueEnemy(const EnemyInfo* pEntry)
{
    // Comes before the airborne test, so that a move marked 1, such as the take-off, wins even in
    // the air. Otherwise an airborne aircraft pursues without asking the armed unit's rules.
    if (m_Navigator.m_whyMoving == 1)
        return 0;
    if (IsAirborne())
        return 1;
    return CArmed::ShouldPursueEnemy(pEntry);
}

void CAircraft::OnNoEnemies()
{
    if (IsAirborne()) {
        const Vec3 vAt = *GetWorldPosition();
        // In the air the defence position moves along to wherever the aircraft is, so it is not
        // drawn back to an older post.
        SetDefencePosition(&vAt);
        return;
    }
    CArmed::OnNoEnemies();
}

void CAircraft::Dump(int nLevel)
{
    CArmed::Dump(nLevel);
    if (nLevel <= 1)
        return;
    TracePrint(nLevel,
               " m_deltay=%f m_fMax_turn_per_sec=%f m_fMax_climb_per_sec=%f m_vActualObjective= (%f, %f, %f) "
               "m_fMinFlyHeight=%f m_fFlyHeight=%f m_fMaxFlyHeight=%f m_fFlyTurnRadius=%f m_PlaneState=%d "
               "m_bReturnHome=%d m_bEjected=%d m_whyOnGround=%d m_oiTargetOnGround=%d m_bReturnToPosition=%d "
               "m_vReturnPosition=%f %f %f m_bAboutToFinish=%d m_bSentHome=%d",
               double(m_deltay), double(m_fMax_turn_per_sec), double(m_fMax_climb_per_sec),
               double(m_vActualObjective.x), double(m_vActualObjective.y), double(m_vActualObjective.z),
               double(m_fMinFlyHeight), double(m_fFlyHeight), double(m_fMaxFlyHeight), double(m_fFlyTurnRadius),
               int(m_PlaneState), m_bReturnHome, m_bEjected, m_whyOnGround, int(m_oiTargetOnGround),
               m_bReturnToPosition, double(m_vReturnPosition.x), double(m_vReturnPosition.y),
               double(m_vReturnPosition.z), m_bAboutToFinish, m_bSentHome);
}

// ---- Record and checksum --------------------------------------------------------------------

void CAircraft::Save(std::vector<uint8_t>& out) const
{
    // The order and widths must match ReadRecord field by field. The part adds up to 82 bytes
    // (twenty 4-byte values and one 2-byte id) and the dive flag brings it to 86, so a new field
    // also changes the size constants.
    CArmed::Save(out);
    PutF32(out, m_deltay);
    PutF32(out, m_fMax_turn_per_sec);
    PutF32(out, m_fMax_climb_per_sec);
    PutVec(out, m_vActualObjective);
    PutF32(out, m_fMinFlyHeight);
    PutF32(out, m_fFlyHeight);
    PutF32(out, m_fMaxFlyHeight);
    PutF32(out, m_fFlyTurnRadius);
    PutU32(out, m_PlaneState);
    PutU32(out, uint32_t(m_bReturnHome));
    PutU32(out, uint32_t(m_bEjected));
    PutU32(out, uint32_t(m_whyOnGround));
    PutU16(out, m_oiTargetOnGround);
    PutU32(out, uint32_t(m_bReturnToPosition));
    PutVec(out, m_vReturnPosition);
    PutU32(out, uint32_t(m_bAboutToFinish));
    PutU32(out, uint32_t(m_bSentHome));
    // A dive once begun goes on to the ground: a restored aircraft must not pull out of it.
    PutU32(out, uint32_t(m_bKamikazeDiving));
}

// Reads everything into locals, checks it, and assigns only at the end, so a short or damaged
// aircraft part leaves the aircraft's own fields untouched. With bApply false it makes the same
// checks and consumes the same bytes without changing those fields.
bool CAircraft::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CArmed::ReadRecord(in, nLength, bApply))
        return false;
    // A length below 1 means that no aircraft part follows; the fields keep their present values
    // and the read counts as good.
    if (nLength < 1)
        return true;
    // Here nLength acts as a version mark, not a byte count: 2 selects the 82-byte form without
    // the dive flag.
    const bool bDiveFlag = nLength != kVersionWithoutDive;
    if (in.Left() < (bDiveFlag ? RECORD_BYTES : RECORD_BYTES_WITHOUT_DIVE)) {
        TracePrint(0, "CAircraft::Load: the record of object %d is too short (%zu bytes left)", int(m_oi),
                   in.Left());
        return false;
    }
    float fDeltaY = 0, fTurn = 0, fClimb = 0, fMin = 0, fFly = 0, fMax = 0, fRadius = 0;
    Vec3 vObjective, vReturn;
    uint32_t dwState = 0;
    int32_t bReturnHome = 0, bEjected = 0, whyOnGround = 0, bReturnToPosition = 0, bAboutToFinish = 0,
            bSentHome = 0;
    uint16_t oiTarget = kNoObject;
    // The chain stops at the first failed read, and its order is that of Save.
    const bool bRead = in.ReadF32(&fDeltaY) && in.ReadF32(&fTurn) && in.ReadF32(&fClimb) &&
                       ReadVec(in, &vObjective) && in.ReadF32(&fMin) && in.ReadF32(&fFly) && in.ReadF32(&fMax) &&
                       in.ReadF32(&fRadius) && in.ReadU32(&dwState) && in.ReadI32(&bReturnHome) &&
                       in.ReadI32(&bEjected) && in.ReadI32(&whyOnGround) && in.ReadU16(&oiTarget) &&
                       in.ReadI32(&bReturnToPosition) && ReadVec(in, &vReturn) && in.ReadI32(&bAboutToFinish) &&
                       in.ReadI32(&bSentHome);
    int32_t bDiving = 0;
    // For the older form the flag is not read and stays 0, so the aircraft is restored as not
    // diving.
    if (!bRead || (bDiveFlag && !in.ReadI32(&bDiving)))
        return false;
    if (bDiving != 0 && bDiving != 1) {
        TracePrint(0, "CAircraft::Load: object %d has a damaged dive flag (%d)", int(m_oi), int(bDiving));
        return false;
    }
    // The plane state drives every decision and the two points become move targets.
    if (!IsKnownPlaneState(dwState) || HasNaNIn(vObjective) || HasNaNIn(vReturn)) {
        TracePrint(0, "CAircraft::Load: object %d has a damaged aircraft record (plane state 0x%X)", int(m_oi),
                   unsigned(dwState));
        return false;
    }
    if (!bApply)
        return true;
    m_deltay = fDeltaY;
    m_fMax_turn_per_sec = fTurn;
    m_fMax_climb_per_sec = fClimb;
    m_vActualObjective = vObjective;
    m_fMinFlyHeight = fMin;
    m_fFlyHeight = fFly;
    m_fMaxFlyHeight = fMax;
    m_fFlyTurnRadius = fRadius;
    // Assigned directly, because SetPlaneState would start a fresh move and overwrite the reason
    // for moving when the saved state is a take-off.
    m_PlaneState = dwState;
    m_bReturnHome = bReturnHome;
    m_bEjected = bEjected;
    m_whyOnGround = whyOnGround;
    m_oiTargetOnGround = oiTarget;
    m_bReturnToPosition = bReturnToPosition;
    m_vReturnPosition = vReturn;
    m_bAboutToFinish = bAboutToFinish;
    m_bSentHome = bSentHome;
    // Has meaning only inside CancelOrder, so it is reset here instead of being read.
    m_bOwnReturnOrder = 0;
    m_bKamikazeDiving = bDiving;
    return true;
}

uint32_t CAircraft::AircraftChecksum() const
{
    // Continues from the value already in Checksum. Each step feeds the next, so changing the
    // order of the fields changes the result.
    uint32_t s = Checksum;
    s = UpdateChecksum(s, &m_deltay, 4, 0);
    s = UpdateChecksum(s, &m_fMax_turn_per_sec, 4, 0);
    s = UpdateChecksum(s, &m_fMax_climb_per_sec, 4, 0);
    s = UpdateChecksum(s, &m_vActualObjective.x, 4, 1);
    s = UpdateChecksum(s, &m_vActualObjective.z, 4, 1);
    s = UpdateChecksum(s, &m_fMinFlyHeight, 4, 0);
    s = UpdateChecksum(s, &m_fFlyHeight, 4, 0);
    s = UpdateChecksum(s, &m_fMaxFlyHeight, 4, 0);
    s = UpdateChecksum(s, &m_fFlyTurnRadius, 4, 0);
    s = UpdateChecksum(s, &m_PlaneState, 4, 0);
    s = UpdateChecksum(s, &m_bReturnHome, 4, 0);
    s = UpdateChecksum(s, &m_bEjected, 4, 0);
    s = UpdateChecksum(s, &m_whyOnGround, 4, 0);
    s = UpdateChecksum(s, &m_oiTargetOnGround, 2, 0);
    s = UpdateChecksum(s, &m_bReturnToPosition, 4, 0);
    s = UpdateChecksum(s, &m_vReturnPosition.x, 4, 1);
    s = UpdateChecksum(s, &m_vReturnPosition.z, 4, 1);
    s = UpdateChecksum(s, &m_bAboutToFinish, 4, 0);
    s = UpdateChecksum(s, &m_bSentHome, 4, 0);
    return s;
}

void CAircraft::ComputeChecksum()
{
    // Must come first, because AircraftChecksum starts from the value this call leaves behind.
    CArmed::ComputeChecksum();
    Checksum = AircraftChecksum();
}

void LaunchAircraftAtSelectionEnd(CGameObject* pObject)
{
    CAircraft* p = AsAircraft(pObject);
    if (!p)
        return;
    // Goes straight to flying, so no take-off move is made and the airfield's door plays no part.
    p->SetPlaneState(PLANE_FLYING);
    if (p->m_Navigator.m_pPlanner)
        p->m_Navigator.m_pPlanner->m_dwFlags &= ~PLANNER_ACTIVE;
    // The target is the aircraft's own position, copied so that the move does not work on a
    // reference to the position it may change.
    const Vec3 vHere = p->vPos;
    p->m_Navigator.MoveTo(&vHere, 0.0f, 10.0f, 2);
}

// ---- The standard aircraft's birth --------------------------------------------------------------

CGameObject* ConstructAircraftStd(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // When memory runs out this gives null instead of throwing, so the caller has to test the
    // result.
    return new (std::nothrow) CAircraftStd(pMsg, pSpec);
}

