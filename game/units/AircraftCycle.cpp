// The airfield cycle of an aircraft: waiting and queueing on the ground, the take-off
// track from the hangar along the runway into the air, the decisions taken in flight every
// slice (crash, going home for fuel or ammunition, approach and landing, attack runs, the
// idle loop), the landing track back into the hangar and the pilot's ejection.
//
// All of it is simulation: single precision, truncating conversions, SimMath for the
// angles, and the commands an aircraft gives itself run in place on every machine.
#include "units/Aircraft.h"

#include "Bezier.h"
#include "SimMath.h"
#include "economy/Building.h"
#include "landscape/Landscape.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/ObjectRemoval.h"
#include "match/WorkerOrders.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/SpawnPlacement.h"
#include "units/Airfield.h"
#include "units/FlightPlanner.h"
#include "units/Paratrooper.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterPi = 0.7853982f;
constexpr float kSixtyDegrees = 1.0471975f;
// An aircraft coming in over the approach point within 30 degrees of the runway line is lined
// up: the landing check (45 degrees) is made a slice after it has passed over the point.
constexpr float kLinedUpTan = 0.57735026f;
constexpr float kTouchDownPitch = 0.34906584f;
constexpr float kGroundTether = 133.0f;
constexpr float kGlideReach = 1000.0f;
constexpr int32_t kPilotKind = 0xCA01;
constexpr int32_t kPilotRounds = 100;

// The step of the curve parameter of the take-off run and the landing approach. It is
// read at run time so that t accumulates in the simulation's rounding towards zero (20
// points, the last just below 1) rather than being folded by the compiler in its own.
volatile float g_fCurveStep = 0.05f;

bool IsLive(const CGameObject* p) { return p && !(p->State & STATE_DESTROYED); }

float Length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

float HorizontalDistance(const Vec3& a, const Vec3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// An angle brought into -pi..pi.
float NormaliseAngle(float a)
{
    while (a > kPi)
        a -= kTwoPi;
    while (a < -kPi)
        a += kTwoPi;
    return a;
}

// An angle brought within pi of a reference by whole turns.
float NearAngle(float a, float fReference)
{
    while (a - fReference > kPi)
        a -= kTwoPi;
    while (a - fReference < -kPi)
        a += kTwoPi;
    return a;
}

// The time in ms to cover a distance at a speed, truncated; 0 without a speed, so that no
// key is added for it.
int32_t TravelMs(float fDistance, float fSpeed)
{
    if (!(fSpeed > 0.0f))
        return 0;
    return TruncateToInt(fDistance / fSpeed * 1000.0f);
}

bool IsPackingUp(const CGameObject* pAirfield)
{
    const CBuilding* p = AsBuilding(const_cast<CGameObject*>(pAirfield));
    return p && p->m_nPackUpMode >= 2 && p->m_nPackUpMode <= 6;
}

} // namespace

// ---- On the ground ------------------------------------------------------------------------------

int CAircraft::UpdateOnGround()
{
    dwFlags |= NODE_TAKEOFF_PENDING;
    CAirfield* pHome = AsAirfield(GetHomeAirfield());
    if (!pHome) {
        m_Navigator.Stop();
        return 1;
    }
    const Vec3 vTarget = *m_Navigator.GetCurrentTarget();
    const Vec3 vHome = *pHome->GetWorldPosition();
    const bool bNear = OctagonalDistanceXZ(vTarget, vHome) < pHome->fRadius + kAircraftTaxiReach;

    if (!pHome->IsQueued(this)) {
        m_vActualObjective = vTarget;
        if (bNear)
            return m_Navigator.UpdateOwn();
        // Ordered away from the airfield: wait at the door for a take-off.
        m_Navigator.ClearPath();
        pHome->QueueAtDoor(this);
        const bool bArmed = HasType(Type, TYPE_ARMED);
        if (bArmed) {
            if (why == 3) {
                m_oiTargetOnGround = foc;
                m_whyOnGround = 3;
            } else {
                m_whyOnGround = 0;
                m_oiTargetOnGround = kNoObject;
            }
        }
        m_Navigator.Stop();
        if (bArmed)
            AttackObject(m_oiTargetOnGround, m_whyOnGround);
        return 1;
    }
    if (pHome->IsNearQueueHead(this))
        return m_Navigator.UpdateOwn();
    m_Navigator.Stop();
    return 1;
}

void CAircraft::DecideOnGround(int bAboutToFinish)
{
    // Back to where it turned home once the airfield is done with it: while it stands in the
    // airfield's queues or in its door it is being served and let out, and the door's own
    // moves would take the place of the way back.
    if (bAboutToFinish && m_bReturnToPosition && !IsInAirfieldCare()) {
        m_bReturnToPosition = 0;
        MoveAircraft(&m_vReturnPosition, 0, 10.0f, 2);
    }
    if (!(State & STATE_MOVING_KEPT))
        return;
    CGameObject* pHome = GetHomeAirfield();
    if (!pHome) {
        m_Navigator.Stop();
        return;
    }
    const Vec3 vHome = *pHome->GetWorldPosition();
    if (OctagonalDistanceXZ(*GetWorldPosition(), vHome) > kGroundTether) {
        m_Navigator.Stop();
        MoveAircraft(&vHome, 0, 10.0f, 2);
    }
}

bool CAircraft::IsInAirfieldCare()
{
    if (m_oiContainedBy != kNoObject)
        return true;
    const CAirfield* pHome = AsAirfield(GetHomeAirfield());
    return pHome && pHome->IsQueued(this);
}

// ---- Take-off ---------------------------------------------------------------------------------

int CAircraft::UpdateTakeOff()
{
    if (m_pSpec)
        m_Navigator.m_fCurrentSpeed = float(m_pSpec->air.wSpeed);
    if (!(dwFlags & NODE_TAKEOFF_PENDING))
        return 0;
    CSpline& track = m_Navigator.m_Spline;
    track.Clear();
    CAirfield* pHome = AsAirfield(GetHomeAirfield());
    if (!pHome)
        return 0;
    dwFlags &= ~NODE_TAKEOFF_PENDING;
    const CAirfield& pts = *pHome;

    // The runway heading, within half a turn of the aircraft's own.
    const CEuler homeRot = *pHome->GetWorldRotation();
    CEuler runway(homeRot.x, homeRot.y + kPi, homeRot.z, eRot.m_nOrder);
    runway.y = NearAngle(runway.y, eRot.y);

    track.AddKey(0, &vPos, &eRot, -1);

    // Roll to the hangar point and turn down the runway.
    float fTurn = std::fabs(runway.y - eRot.y);
    while (fTurn > kTwoPi)
        fTurn -= kTwoPi;
    const int32_t nTurnMs = TruncateToInt(std::fabs(fTurn) * m_fMax_turn_per_sec * 1000.0f);
    if (nTurnMs > 5)
        track.AddKey(track.GetDuration() + uint32_t(nTurnMs), &pts.m_vHanger, &runway, -1);

    // The run: from a tenth of the speed at the hangar to full speed at the point in the air.
    const Vec3 vMid((pts.m_vHanger.x + pts.m_vEnd.x) / 2.0f, (pts.m_vHanger.y + pts.m_vEnd.y) / 2.0f,
                    (pts.m_vHanger.z + pts.m_vEnd.z) / 2.0f);
    const float fSpeed = m_Navigator.GetSpeed();
    Vec3 q = pts.m_vHanger;
    CEuler r = runway;
    const float fStep = g_fCurveStep;
    for (float t = fStep; t < 1.0f; t += fStep) {
        Vec3 p;
        BezierPoint3(&p, &pts.m_vHanger, &vMid, &pts.m_vEnd, &pts.m_vAir, t);
        r.x = SimAtan2(p.y - q.y, HorizontalDistance(p, q));
        const Vec3 d(p.x - q.x, p.y - q.y, p.z - q.z);
        const int32_t nMs = TravelMs(Length(d) / (t * 0.9f + 0.1f), fSpeed);
        if (nMs > 5)
            track.AddKey(track.GetDuration() + uint32_t(nMs), &p, &r, -1);
        q = p;
    }
    return 1;
}

void CAircraft::DecideTakeOff(int bAboutToFinish)
{
    if (!bAboutToFinish)
        return;
    SetPlaneState(PLANE_FLYING);
    if (HasType(Type, TYPE_ARMED))
        AttackObject(m_oiTargetOnGround, m_whyOnGround);
    m_whyOnGround = 0;
    m_oiTargetOnGround = kNoObject;
    const Vec3 vTarget = *m_Navigator.GetCurrentTarget();
    if (m_Navigator.m_mt == MOVE_PATROL)
        m_Navigator.MoveDirect2(&vTarget);
    else
        MoveAircraft(&vTarget, 0, 10.0f, 2);
}

// ---- Landing ----------------------------------------------------------------------------------

int CAircraft::UpdateLanding()
{
    if (!(dwFlags & NODE_LANDING_PENDING))
        return 0;
    CSpline& track = m_Navigator.m_Spline;
    track.Clear();
    CAirfield* pHome = AsAirfield(GetHomeAirfield());
    if (!pHome)
        return 0;
    const CAirfield& pts = *pHome;
    dwFlags |= NODE_TAKEOFF_PENDING;
    dwFlags &= ~NODE_LANDING_PENDING;

    // The landing heading, opposite to the take-off run.
    const CEuler homeRot = *pHome->GetWorldRotation();
    eRot.y = NormaliseAngle(eRot.y);
    CEuler landing(-homeRot.x, homeRot.y, -homeRot.z, eRot.m_nOrder);

    track.AddKey(0, &vPos, &eRot, -1);
    CEuler r = eRot;
    const float fPitchStep = (landing.x - r.x) / 20.0f;
    const float fSpeed = m_Navigator.GetSpeed();

    // The approach curve from just ahead of the nose to the point in the air.
    Vec3 aControl[4];
    aControl[0] = vPos;
    TransformPoint(0.0f, 0.0f, fRadius, &aControl[1]);
    aControl[2] = Vec3((2.0f * pts.m_vAir.x + pts.m_vApproach.x) / 3.0f, (2.0f * pts.m_vAir.y + pts.m_vApproach.y) / 3.0f,
                       (2.0f * pts.m_vAir.z + pts.m_vApproach.z) / 3.0f);
    aControl[3] = pts.m_vAir;
    Vec3 q = aControl[0];
    const float fStep = g_fCurveStep;
    for (float t = fStep; t <= 1.0f; t += fStep) {
        Vec3 p;
        BezierPointN(&p, aControl, 4, t);
        r.x += fPitchStep;
        float fHeading = NormaliseAngle(SimAtan2(-(p.x - q.x), p.z - q.z));
        fHeading = NearAngle(fHeading, r.y);
        const float fTurn = NormaliseAngle(fHeading - r.y);
        r.y = fHeading;
        r.z = r.z * 0.9f - fTurn / 2.0f;
        const Vec3 d(p.x - q.x, p.y - q.y, p.z - q.z);
        const int32_t nMove = TravelMs(Length(d), fSpeed);
        const int32_t nTurn = TruncateToInt(std::fabs(fTurn) * m_fMax_turn_per_sec * 500.0f);
        const int32_t nMs = nMove > nTurn ? nMove : nTurn;
        if (nMs > 5)
            track.AddKey(track.GetDuration() + uint32_t(nMs), &p, &r, -1);
        q = p;
    }

    // Touch-down at the runway end, nose up 20 degrees, 3 above it.
    landing.y = NearAngle(landing.y, r.y);
    const Vec3 dAir(pts.m_vAir.x - pts.m_vEnd.x, pts.m_vAir.y - pts.m_vEnd.y, pts.m_vAir.z - pts.m_vEnd.z);
    const Vec3 vTouch(pts.m_vEnd.x, pts.m_vEnd.y + 3.0f, pts.m_vEnd.z);
    const CEuler touchRot(kTouchDownPitch, landing.y, 0.0f, landing.m_nOrder);
    track.AddKey(track.GetDuration() + uint32_t(TravelMs(Length(dAir), fSpeed)), &vTouch, &touchRot, -1);

    // Roll-out at two thirds of the speed, then taxi in at half of it.
    const Vec3 vMid((pts.m_vHanger.x + pts.m_vEnd.x) / 2.0f, (pts.m_vHanger.y + pts.m_vEnd.y) / 2.0f,
                    (pts.m_vHanger.z + pts.m_vEnd.z) / 2.0f);
    const Vec3 dRoll(vMid.x - pts.m_vEnd.x, vMid.y - pts.m_vEnd.y, vMid.z - pts.m_vEnd.z);
    const CEuler rollRot(landing.x, landing.y, 0.0f, landing.m_nOrder);
    track.AddKey(track.GetDuration() + uint32_t(TravelMs(Length(dRoll) * 3.0f / 2.0f, fSpeed)), &vMid, &rollRot, -1);
    const Vec3 dTaxi(vMid.x - pts.m_vHanger.x, vMid.y - pts.m_vHanger.y, vMid.z - pts.m_vHanger.z);
    track.AddKey(track.GetDuration() + uint32_t(TravelMs(2.0f * Length(dTaxi), fSpeed)), &pts.m_vHanger, &landing, -1);
    return 1;
}

void CAircraft::DecideLanding(int bAboutToFinish)
{
    CGameObject* pHome = GetGameObject(m_oiParent);
    if (IsLive(pHome) && pHome->Type == TYPE_AIRFIELD && IsPackingUp(pHome)) {
        // The landing is broken off; the aircraft flies on homeless.
        m_oiParent = kNoObject;
        SetPlaneState(PLANE_FLYING);
        const Vec3 vTarget = *m_Navigator.GetCurrentTarget();
        MoveAircraft(&vTarget, 0, 5.0f, m_Navigator.m_whyMoving);
        return;
    }
    if (!bAboutToFinish)
        return;
    SetPlaneState(PLANE_ON_GROUND);
    if (m_bReturnHome)
        m_bReturnToPosition = 1;
    m_bSentHome = 0;
    m_bReturnHome = 0;
}

int CAircraft::IsReadyToLand()
{
    CAirfield* pHome = AsAirfield(GetHomeAirfield());
    if (!pHome)
        return 0;
    const CAirfield& pts = *pHome;
    float fToHanger = 0.0f, fToEnd = 0.0f;
    m_Navigator.GetTurnAngleTo(&pts.m_vHanger, &fToHanger);
    m_Navigator.GetTurnAngleTo(&pts.m_vEnd, &fToEnd);
    if (!(std::fabs(fToHanger) < kQuarterPi) || !(std::fabs(fToEnd) < kQuarterPi))
        return 0;
    const Vec3 vAt = *GetWorldPosition();
    const float dEnd = HorizontalDistance(vAt, pts.m_vEnd);
    return dEnd < 200.0f && HorizontalDistance(vAt, pts.m_vHanger) > dEnd ? 1 : 0;
}

// ---- In flight --------------------------------------------------------------------------------

namespace {

// The one step left on the path is the airfield's approach point, not yet passed.
bool IsComingInOverApproach(const CPath& path, const CAirfield& field)
{
    if (path.nSteps != 1 || path.pSteps[0].Type == STEP_PASSED)
        return false;
    const Vec3& v = path.pSteps[0].vPos;
    return v.x == field.m_vApproach.x && v.z == field.m_vApproach.z;
}

// With a move to the airfield's approach point set, adds the via points that bring the
// aircraft in over it along the runway line (nothing when it already comes in so, or when the
// path does not end at the approach point).
//
// The approach point is flown at straight from wherever the aircraft is, and its turning
// circle (speed over turn rate) is wide: going round by the far approach point alone, it turns
// about there and ends a whole circle's breadth off the runway line, and comes in over the
// approach point about as far off the line as the time before, again and again. An aircraft
// that would come in more than 30 degrees off the line therefore goes by way of the far
// approach point when the turn there onto the line is of at most 120 degrees, and otherwise
// by way of a point a turning circle's breadth beside the far approach point, on the side it
// is heading for: it flies out along the line there and its turn back about ends on the line.
// (Where that point is closer to it than a turning circle's breadth, it goes by the far
// approach point all the same: it could not fly out along the line to the point beside.)
void AddLineUpPoints(CAircraft& plane, const CAirfield& field)
{
    const Vec3& vIn = field.m_vApproach;
    const CPath& path = plane.m_Navigator.m_path;
    if (path.nSteps < 1 || path.pSteps[path.nSteps - 1].vPos.x != vIn.x || path.pSteps[path.nSteps - 1].vPos.z != vIn.z)
        return;
    float ux = field.m_vApproachWarmup.x - vIn.x;
    float uz = field.m_vApproachWarmup.z - vIn.z;
    const float fLeg = std::sqrt(ux * ux + uz * uz);
    if (!(fLeg > 0.0f))
        return;
    ux /= fLeg;
    uz /= fLeg;
    const Vec3 vAt = *plane.GetWorldPosition();
    const float fRate = plane.m_fMax_turn_per_sec;
    const float fCircle = fRate > 0.0f ? 2.0f * plane.m_Navigator.GetSpeed() / fRate : 2.0f * plane.m_fFlyTurnRadius;
    // The aircraft turns about at the point it goes round by and swings out beyond it by up to
    // the margin it keeps from the level's edge for such a turn: a far approach point beyond
    // the edge, or nearer to it than that, is drawn in along the line to that margin inside the
    // edge, however short the line left over the level (it may then come round again, but over
    // the level). Only where the approach point itself lies that near the edge does the far
    // point keep its place: the line it lands along leads in from beyond the edge.
    const float fTurnOut = GetKeepInMargin(&plane);
    Vec3 vFar = field.m_vApproachWarmup;
    const float fReach = GetReachOverLevel(vIn, ux, uz, fLeg, fTurnOut);
    if (fReach > 0.0f && fReach < fLeg)
        vFar = Vec3(vIn.x + ux * fReach, vFar.y, vIn.z + uz * fReach);
    // Where the approach point itself lies that near the edge, the planner holds every point on
    // the way home no further out than the approach point: it flies for the far point held in
    // so, and comes in from there, off the runway line (diagonally out over the edge, 45 degrees
    // off it). The way round is then laid along the line from the held point.
    Vec3 vHeld = vFar;
    bool bHeld = false;
    if (KeepPointOverLevel(&vHeld, fTurnOut, &vIn)) {
        const float fHeldX = vHeld.x - vIn.x;
        const float fHeldZ = vHeld.z - vIn.z;
        const float fHeld = std::sqrt(fHeldX * fHeldX + fHeldZ * fHeldZ);
        // (Held onto the approach point itself, there is no such line: the runway line stands.)
        if (fHeld > 0.0f) {
            vFar = vHeld;
            ux = fHeldX / fHeld;
            uz = fHeldZ / fHeld;
            bHeld = true;
        }
    }
    // Along the runway line outwards from the approach point, and across it.
    const float fAlong = (vAt.x - vIn.x) * ux + (vAt.z - vIn.z) * uz;
    const float fAcross = (vAt.x - vIn.x) * -uz + (vAt.z - vIn.z) * ux;
    if (fAlong > 0.0f && std::fabs(fAcross) < fAlong * kLinedUpTan)
        return;
    // From the held point the leg in is short, and the turn about that point from the way out
    // to it (or from the approach point itself, after a pass) ends across the line, a whole
    // circle's breadth off it, on the side away from the edge: it came in from the side, never
    // lined up, went round and came in so again (a fighter of lakeland's western airfield did
    // until its tank ran dry). So it goes first to the point a turning circle's breadth beside
    // the held point, on a side where the planner leaves that point in place, and from there
    // across to the held point: the turn onto the leg in is then of about a quarter.
    if (bHeld) {
        const float fYaw = plane.GetWorldRotation()->y;
        const float fAheadX = vAt.x - SimSin(fYaw) * fCircle;
        const float fAheadZ = vAt.z + SimCos(fYaw) * fCircle;
        const float fSide = (fAheadX - vIn.x) * -uz + (fAheadZ - vIn.z) * ux < 0.0f ? -1.0f : 1.0f;
        for (const float f : {fSide, -fSide}) {
            Vec3 vBeside(vFar.x - uz * f * fCircle, vFar.y, vFar.z + ux * f * fCircle);
            if (!KeepPointOverLevel(&vBeside, fTurnOut, &vIn)) {
                plane.m_Navigator.AddPathPoint(&vBeside, 10.0f, 2);
                break;
            }
        }
        plane.m_Navigator.AddPathPoint(&vFar, 10.0f, 2);
        return;
    }
    // At the far approach point the turn is of at most 120 degrees onto the line.
    const float fToFarX = vFar.x - vAt.x;
    const float fToFarZ = vFar.z - vAt.z;
    const float fToFar = std::sqrt(fToFarX * fToFarX + fToFarZ * fToFarZ);
    if (fToFar > 0.0f && -(fToFarX * ux + fToFarZ * uz) >= -0.5f * fToFar) {
        plane.m_Navigator.AddPathPoint(&vFar, 10.0f, 2);
        return;
    }
    // Beside the far approach point, on the side the aircraft is heading for.
    const float fYaw = plane.GetWorldRotation()->y;
    const float fAheadX = vAt.x - SimSin(fYaw) * fCircle;
    const float fAheadZ = vAt.z + SimCos(fYaw) * fCircle;
    const float fSide = (fAheadX - vIn.x) * -uz + (fAheadZ - vIn.z) * ux < 0.0f ? -1.0f : 1.0f;
    // Where the far point lies over the level, so does the point beside it, with the room for
    // the turn about there; where the line leads in from beyond the edge it keeps its place.
    Vec3 vBeside(vFar.x - uz * fSide * fCircle, vFar.y, vFar.z + ux * fSide * fCircle);
    Vec3 vFarOnLevel = vFar;
    if (!KeepPointOverLevel(&vFarOnLevel, 0.0f))
        KeepPointOverLevel(&vBeside, fTurnOut);
    // A point beside that lies within a turning circle's breadth is come to across the line,
    // and the turn back from there leads away from it: the far approach point then.
    const float fToBesideX = vBeside.x - vAt.x;
    const float fToBesideZ = vBeside.z - vAt.z;
    const bool bNear = std::sqrt(fToBesideX * fToBesideX + fToBesideZ * fToBesideZ) < fCircle;
    plane.m_Navigator.AddPathPoint(bNear ? &vFar : &vBeside, 10.0f, 2);
}

} // namespace

void CAircraft::DecideInFlight(int bAboutToFinish)
{
    CNavigator& nav = m_Navigator;
    CPath& path = nav.m_path;
    path.DropStepsBefore(nav.m_Spline.m_dwLastTime - nav.m_Spline.m_dwStartTime, nav.m_mt);

    const Vec3 vAt = *GetWorldPosition();

    // Run dry or diving: the pilot bails out at once, and the aircraft is lost when it
    // comes within two bounding radii of the ground.
    if (m_bOutOfFuel || m_bKamikazeDiving) {
        const float fGround = g_pLandscape ? g_pLandscape->GetHeight(vAt.x, vAt.z, g_pLandscape->GetBaseHeight()) : 0.0f;
        EjectPilot(vAt.x, fGround, vAt.z);
        if (fGround + 2.0f * fRadius > vAt.y) {
            if (IsKamikaze())
                KamikazeExplode();
            DestroyObjectById(m_oi);
            return;
        }
        // Still falling: when its track ends it needs the next one, which the planner steers
        // for the ground. With nothing left to fly to it glides on ahead of its nose.
        if (bAboutToFinish) {
            if (path.nSteps < 1) {
                Vec3 vAhead;
                TransformPoint(0.0f, 0.0f, kGlideReach, &vAhead);
                MoveAircraft(&vAhead, 0, 10.0f, 2);
            }
            nav.UpdateMovement();
        }
        return;
    }

    if (!g_GameRules.IsSkirmish()) {
        if (!m_bReturnHome && (IsOutOfAmmo() || NeedsFuel())) {
            if (CGameObject* pHome = GetHomeAirfield()) {
                ReturnAircraftToAirfield(pHome->m_oi, m_oi);
                // Bound for the approach point with what is left in its tank: it may have
                // fuel for one approach only, which had better be lined up.
                if (const CAirfield* pField = AsAirfield(pHome))
                    AddLineUpPoints(*this, *pField);
            } else {
                const Vec3 vCentre = GetPlayerBaseCentre(m_wPlayer);
                MoveAircraft(&vCentre, 0, 10.0f, 2);
            }
            m_bReturnHome = 1;
            m_vReturnPosition = vAt;
            ForgetEnemy(foc, 1);
        }
        if (m_bReturnHome || m_bSentHome) {
            if (!bAboutToFinish)
                return;
            CAirfield* pHome = AsAirfield(GetHomeAirfield());
            // The approach point is dropped from the path only in the slice after the aircraft
            // has passed over it, by when it has turned back towards the point behind it and
            // off the runway line: coming in over it ready to land, it lands from there.
            const bool bOverApproach = pHome && IsComingInOverApproach(path, *pHome) && IsReadyToLand();
            const bool bArrived = (path.nSteps < 1 || bOverApproach) && IsNearCurrentTarget();
            if (!pHome || !bArrived) {
                nav.UpdateMovement();
                return;
            }
            ForgetEnemy(foc, 1);
            if (IsReadyToLand()) {
                if (nav.m_mt == MOVE_FOLLOW)
                    nav.StopFollowing();
                pHome->QueueAtHangar(this);
                SetPlaneState(PLANE_LANDING);
                MoveAircraft(&pHome->m_vHanger, 0, 10.0f, 2);
            } else {
                // Out and round again over the approach point, lined up on the runway.
                MoveAircraft(&pHome->m_vApproach, 0, 10.0f, 2);
                AddLineUpPoints(*this, *pHome);
            }
            return;
        }
    }

    const bool bEnemyRecord = NumEnemies > 0 || m_nAttackState == ATTACK_GROUND;
    const int nCurrent = (GetGameObject(foc) && CurrEnemy >= 0 && CurrEnemy < kMaxEnemySlots) ? CurrEnemy : 0;
    const EnemyInfo& enemy = m_aEnemies[nCurrent];
    const bool bAttacking = (IsAttacking() && !IsEnemyUnreachable(&enemy)) || m_nAttackState == ATTACK_GROUND;
    if (bAttacking && bEnemyRecord) {
        SetDefencePosition(&vAt);
        const Vec3 vEnemy = enemy.ti.vAim;
        float fAngle = 0.0f;
        nav.GetTurnAngleTo(&vEnemy, &fAngle);
        const float d = OctagonalDistanceXZ(vAt, vEnemy);
        if (bAboutToFinish && path.nSteps < 2 && std::fabs(fAngle) > kSixtyDegrees && 1.5f * m_fFlyTurnRadius > d) {
            // Overshot a close target: the turn-around pattern back onto it.
            PlanCircleBack(&vEnemy);
            return;
        }
        if (!bAboutToFinish)
            return;
        if (path.nSteps < 1) {
            MoveAircraft(&vEnemy, 0, 15.0f, nav.m_whyMoving);
            return;
        }
        nav.SetCurrentStepPosition(vEnemy.x, vEnemy.y, vEnemy.z);
        nav.UpdateMovement();
        return;
    }

    if (!bAboutToFinish)
        return;
    if (path.nSteps < 1 && IsNearCurrentTarget()) {
        // Nothing to do: loop out and back over its place.
        const Vec3 vTarget = *nav.GetCurrentTarget();
        MoveAircraft(&vTarget, 0, 10.0f, 2);
        const Vec3 vLoop(vTarget.x + 200.0f, vTarget.y, vTarget.z + 200.0f);
        nav.AddPathPoint(&vLoop, 10.0f, 2);
        return;
    }
    nav.UpdateMovement();
}

// ---- The pilot ------------------------------------------------------------------------------

void CAircraft::EjectPilot(float x, float y, float z)
{
    if (m_bEjected)
        return;
    m_bEjected = 1;

    UpdateTransform(0);
    const Vec3 vFrom(mWorld._41, mWorld._42, mWorld._43);
    const uint16_t oi = GetNextObjectId(m_wPlayer);
    const int nSpec = FindPlayerSpecIndexByType(m_wPlayer, kPilotKind);
    const UnitSpec* pSpec = nSpec >= 0 ? GetUnitSpec(m_wPlayer, nSpec) : nullptr;
    // A pilot that cannot be born (no soldier kind, no free index) is only marked ejected.
    if (oi == kNoObject || !pSpec)
        return;

    ObjectBirthMessage msg;
    msg.oi = oi;
    msg.nPlayer = m_wPlayer;
    msg.nSpecIndex = nSpec;
    msg.vPos = vFrom;
    msg.vRot = Vec3(0.0f, 0.0f, 0.0f);
    msg.nOrder = kPlaneGroundOrder;
    BirthParatrooper(&msg);

    CGameObject* pBorn = GetGameObject(oi);
    auto* pPilot = IsLive(pBorn) ? dynamic_cast<CParatrooper*>(pBorn) : nullptr;
    if (!pPilot)
        return;
    const int32_t anGroups[kUnitGroupCount] = {};
    const int32_t anRounds[kMaxArmedWeapons] = {kPilotRounds, 0, 0, 0, 0};
    pPilot->SetCarriedState(uint32_t(pSpec->nHitPoints), 0.0f, anGroups, 0.0f, 0.0f, nSpec, anRounds,
                            kMaxArmedWeapons);
    const CEuler planeRot = *GetWorldRotation();
    pPilot->Drop(planeRot, vFrom.x, vFrom.y, vFrom.z, Vec3(x, y, z), m_Navigator.m_fCurrentSpeed, nullptr);
}
