#include "units/FlightPlanner.h"

#include "SimMath.h"
#include "landscape/Landscape.h"
#include "match/GameRand.h"
#include "match/MatchGlobals.h"
#include "movement/PathPlanner.h"
#include "objects/Attack.h"
#include "objects/Moveable.h"
#include "objects/Weapon.h"
#include "units/Aircraft.h"
#include "units/Airfield.h"
#include "units/Projectile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

struct CellHeightTable {
    std::array<float, kFlightCellCount> afHeight{};
    bool bBuilt = false;
};

CellHeightTable s_CellTable;
uint32_t s_dwTurnSideCount = 0;

// The cell index along one axis: (v - lo) x 8 / (hi - lo), truncated and held in 0..7.
// An empty or inverted extent, or a coordinate that is not a number, gives cell 0.
int CellIndex(float v, float lo, float hi)
{
    const float fWidth = hi - lo;
    if (!(fWidth > 0.0f))
        return 0;
    const float f = (v - lo) * 8.0f / fWidth;
    if (!(f >= 0.0f))
        return 0;
    if (f >= 7.0f)
        return kFlightCellsPerSide - 1;
    return FloatToInt(f);
}

// How far v lies beyond [lo, hi]: negative below, positive above, 0 inside.
float DistanceBeyond(float v, float lo, float hi)
{
    if (v < lo)
        return v - lo;
    if (v > hi)
        return v - hi;
    return 0.0f;
}

}  // namespace

void GetLandscapeBounds(float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ)
{
    *pMinX = *pMaxX = *pMinZ = *pMaxZ = 0.0f;
    if (g_pLandscape)
        g_pLandscape->GetExtent(pMinX, pMinZ, pMaxX, pMaxZ);
}

float GetFlightFloorHeight(float x, float z)
{
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    if (g_pLandscape && x0 <= x && x <= x1 && z0 <= z && z <= z1)
        return g_pLandscape->GetHeight(x, z, g_pLandscape->m_fBaseHeight);
    return GetCellFloorHeight(x, z);
}

float GetCellFloorHeight(float x, float z)
{
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    const float fBase = GetCellHeightEntry(CellIndex(z, z0, z1), CellIndex(x, x0, x1));
    const float ex = std::fabs(DistanceBeyond(x, x0, x1));
    const float ez = std::fabs(DistanceBeyond(z, z0, z1));
    const float e = ez >= ex ? ez : ex;
    return fBase + std::max(1.6f * e, 300.0f);
}

void BuildCellHeightTable()
{
    s_CellTable.afHeight.fill(0.0f);
    s_CellTable.bBuilt = false;
    if (!g_pLandscape)
        return;
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    std::array<bool, kFlightCellCount> abCovered{};
    for (C3DObject* c = g_pLandscape->pFirstChild; c; c = c->pNext) {
        if (!IsLandscapeTile(c))
            continue;
        const auto* pTile = static_cast<const CLandscapeTile*>(c);
        const float fTop = pTile->aBox[7].y - pTile->m_fPadAbove;
        // The cells the tile's box reaches into, edges included.
        const int c0 = CellIndex(pTile->aBox[0].x, x0, x1);
        const int c1 = CellIndex(pTile->aBox[7].x, x0, x1);
        const int r0 = CellIndex(pTile->aBox[0].z, z0, z1);
        const int r1 = CellIndex(pTile->aBox[7].z, z0, z1);
        for (int r = r0; r <= r1; ++r)
            for (int col = c0; col <= c1; ++col) {
                const int i = r * kFlightCellsPerSide + col;
                if (!abCovered[size_t(i)] || fTop > s_CellTable.afHeight[size_t(i)])
                    s_CellTable.afHeight[size_t(i)] = fTop;
                abCovered[size_t(i)] = true;
            }
    }
    s_CellTable.bBuilt = true;
}

float GetCellHeightEntry(int nRow, int nColumn)
{
    if (!s_CellTable.bBuilt)
        BuildCellHeightTable();
    nRow = std::clamp(nRow, 0, kFlightCellsPerSide - 1);
    nColumn = std::clamp(nColumn, 0, kFlightCellsPerSide - 1);
    return s_CellTable.afHeight[size_t(nRow * kFlightCellsPerSide + nColumn)];
}

uint32_t TakeTurnSideCount() { return s_dwTurnSideCount++; }
uint32_t GetTurnSideCount() { return s_dwTurnSideCount; }
void SetTurnSideCount(uint32_t dwCount) { s_dwTurnSideCount = dwCount; }

void ResetFlightPlannerGlobals()
{
    s_CellTable = CellHeightTable();
    s_dwTurnSideCount = 0;
}

// ---- The aircraft's planning passes ------------------------------------------------------

namespace {

constexpr float kQuarterPi = 0.7853982f;        // pi / 4
constexpr float kPitchLimit = 0.5497787f;       // 0.7 x pi / 4, 31.5 degrees
constexpr float kKamikazeTurnLimit = 1.0471975f;  // 60 degrees
constexpr float kKamikazeDiveAngle = 0.34906584f; // 20 degrees
constexpr float kKamikazeDiveDistance = 200.0f;
constexpr uint32_t kFlightKeyStep = 100;        // ms between keys

// The ground under the aircraft after it has been moved: it is re-parented to the tile
// under it first. Without a landscape the ground is at 0.
float GroundUnder(CAircraft* pAircraft)
{
    if (!g_pLandscape)
        return 0.0f;
    g_pLandscape->AssignToTile(pAircraft);
    return g_pLandscape->GetHeightUnder(pAircraft);
}

float LandscapeHeight(float x, float z)
{
    return g_pLandscape ? g_pLandscape->GetHeight(x, z, g_pLandscape->m_fBaseHeight) : 0.0f;
}

// The object of an id when it is alive, else null.
CGameObject* LiveObject(uint16_t oi)
{
    CGameObject* p = GetGameObject(oi);
    return p && p->IsAlive() ? p : nullptr;
}

// (x, z) scaled to length 1; false (and zero) when it has no length.
bool NormaliseXZ(float x, float z, float* pX, float* pZ)
{
    const float fLength = std::sqrt(x * x + z * z);
    if (!(fLength > 0.0f)) {
        *pX = *pZ = 0.0f;
        return false;
    }
    *pX = x / fLength;
    *pZ = z / fLength;
    return true;
}

// One planning pass: the state both planners share between their own steering rules.
struct FlightPass {
    CAircraft* pAircraft = nullptr;
    PathStep* pStep = nullptr;     // the step steered for (step i)
    Vec3 T;                        // the target point
    C3DMatrix mSaved;
    float fPitch = 0.0f, fYaw = 0.0f, fRoll = 0.0f;
    int nOrder = 0;
    Vec3 F;                        // the forward row
    float fSpeed = 0.0f;
    float fMaxPitch = 0.0f;
    float fMaxYaw = 0.0f;
    float fClimbPerStep = 0.0f;
    float fGain = 1.0f;
    float fBest = 0.0f;
    int nPasses = 0;               // the loop sentry's count
};

void ReadForwardRow(const C3DMatrix& m, Vec3* pF)
{
    pF->x = m._31;
    pF->y = m._32;
    pF->z = m._33;
}

// The angles of the node's matrix for its order, and its position from the translation.
void DeriveFromMatrix(CAircraft* pAircraft)
{
    pAircraft->eRot.FromMatrix(&pAircraft->mLocal);
    pAircraft->vPos = Vec3(pAircraft->mLocal._41, pAircraft->mLocal._42, pAircraft->mLocal._43);
}

// Steps 8 to 12 of a pass: the step steered for, the saved transform, the limits, the
// key at time 0 and the pitch gain. fTurn is the turn rate in use.
void BeginPass(FlightPass& pass, CAircraft* pAircraft, int i, float fTurn)
{
    CNavigator& nav = pAircraft->m_Navigator;
    pass.pAircraft = pAircraft;
    pass.pStep = &nav.m_path.pSteps[i];
    pass.pStep->vPos = pass.T;
    pass.pStep->dwTime = 0;
    pass.pStep->fCloseEnoughRadius = std::max(pass.pStep->fCloseEnoughRadius, 1.5f * pAircraft->m_fFlyTurnRadius);
    pass.fBest = pass.pStep->fCloseEnoughRadius;

    pass.mSaved = pAircraft->mLocal;
    DeriveFromMatrix(pAircraft);
    pass.fPitch = pAircraft->eRot.x;
    pass.fYaw = pAircraft->eRot.y;
    pass.fRoll = pAircraft->eRot.z;
    pass.nOrder = pAircraft->eRot.m_nOrder;
    ReadForwardRow(pAircraft->mLocal, &pass.F);

    pass.fSpeed = nav.GetSpeed();
    nav.m_fCurrentSpeed = pass.fSpeed;
    const float fClimb = pAircraft->m_fMax_climb_per_sec;
    pass.fMaxPitch = fClimb * 0.1f;
    pass.fMaxYaw = fTurn * 0.1f;
    pass.fClimbPerStep = SimTan(fClimb) * pass.fSpeed * 0.1f;

    nav.m_Spline.AddKey(0, &pAircraft->vPos, &pAircraft->eRot, -1);

    const Vec3 d = pass.T - pAircraft->vPos;
    const float fD0 = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    pass.fGain = fD0 <= 200.0f ? 1.0f : 0.4f;
}

// Counts one pass of a planning loop; past the limit the slice's guard takes over.
void CountPass(FlightPass& pass)
{
    if (++pass.nPasses > kLoopSentryLimit)
        throw "loop sentry";
}

// The length of one 100 ms step: climbing slows the aircraft, diving speeds it up.
float StepLength(const FlightPass& pass)
{
    float v = pass.fSpeed * (1.0f - pass.fPitch / kQuarterPi);
    const float fLeast = pass.fSpeed / 1.5f;
    if (v < fLeast)
        v = fLeast;
    return v * 0.1f;
}

// The turn still to make towards the target in x and z (0..pi) and its side (negative:
// to the one hand, positive: to the other).
void TurnTowards(const FlightPass& pass, const Vec3& d, float* pAngle, float* pSide)
{
    float fx, fz, gx, gz;
    const bool bF = NormaliseXZ(pass.F.x, pass.F.z, &fx, &fz);
    const bool bG = NormaliseXZ(d.x, d.z, &gx, &gz);
    if (!bF || !bG) {
        // Straight up or down, or right above the target: no turn.
        *pAngle = 0.0f;
        *pSide = 0.0f;
        return;
    }
    *pAngle = SimAcos(std::clamp(fx * gx + fz * gz, -1.0f, 1.0f));
    *pSide = gz * fx - gx * fz;
}

// The yaw change of this step: at most the step's limit, its sign from the side; tiny
// changes become 0.
void SetYawChange(CAircraft* pAircraft, float fChange)
{
    pAircraft->m_deltay = std::fabs(fChange) < 0.01f ? 0.0f : fChange;
}

// Steps 8 and 9 of the loop: the new rotation, the move along the new forward row and the
// ground under the new position.
float TurnAndAdvance(FlightPass& pass, float fStepLength)
{
    CAircraft* a = pass.pAircraft;
    pass.fYaw = pass.fYaw + a->m_deltay;
    a->eRot.m_nOrder = pass.nOrder;
    a->SetRotation(pass.fPitch, pass.fYaw, pass.fRoll);
    ReadForwardRow(a->mLocal, &pass.F);
    a->SetPosition(a->vPos.x + pass.F.x * fStepLength, a->vPos.y + pass.F.y * fStepLength,
                   a->vPos.z + pass.F.z * fStepLength);
    return GroundUnder(a);
}

// The ceiling: above ground + the highest fly height the aircraft is held there and the
// target is lowered to 5 under it. Returns false when the aircraft is below its lowest fly
// height instead (the callers' own rules follow).
bool ApplyCeiling(FlightPass& pass, float fGround)
{
    CAircraft* a = pass.pAircraft;
    if (!(a->vPos.y >= fGround + a->m_fMinFlyHeight))
        return false;
    if (a->vPos.y > fGround + a->m_fMaxFlyHeight) {
        const float fTop = fGround + a->m_fMaxFlyHeight;
        pass.T.y = std::min(pass.T.y, fTop - 5.0f);
        pass.pStep->vPos = pass.T;
        a->SetPosition(a->vPos.x, fTop, a->vPos.z);
    }
    return true;
}

// Step 11 and 12 of the loop: the key of this step and the closest approach to the target.
void AddStepKey(FlightPass& pass)
{
    CAircraft* a = pass.pAircraft;
    CSpline& track = a->m_Navigator.m_Spline;
    const uint32_t dwTime = track.GetDuration() + kFlightKeyStep;
    track.AddKey(dwTime, &a->vPos, &a->eRot, -1);
    const float e = OctagonalDistanceXZ(a->vPos, pass.T);
    if (e < pass.fBest) {
        pass.fBest = e;
        pass.pStep->dwTime = dwTime;
    }
}

// Step 14 and 15: the step's time within the slice, the transform as it was before the
// pass (the track moves the aircraft, not the planner).
void EndPass(FlightPass& pass, bool bQuantize)
{
    CAircraft* a = pass.pAircraft;
    const uint32_t dwSlice = uint32_t(g_nSliceLength);
    if (pass.pStep->dwTime > dwSlice)
        pass.pStep->dwTime = dwSlice;
    a->mLocal = pass.mSaved;
    DeriveFromMatrix(a);
    a->SetMoved(true, false);
    g_bSceneChanged = 1;
    if (g_pLandscape)
        g_pLandscape->AssignToTile(a);
    if (bQuantize)
        a->QuantizeTransform();
}

// n of a pass: slice x 1.5 / 100 + 0.5, truncated; the loops run n + 1 steps.
int PlanStepCount()
{
    return FloatToInt(float(g_nSliceLength) * 1.5f / 100.0f + 0.5f);
}

// Steps 3 and 4 shared by both planners: marks, the grid flag and an empty track.
void PreparePass(CAircraft* pAircraft)
{
    pAircraft->dwFlags |= NODE_LANDING_PENDING;
    CNavigator& nav = pAircraft->m_Navigator;
    if (nav.m_pPlanner)
        nav.m_pPlanner->m_dwFlags &= ~uint32_t(PLANNER_ACTIVE);
    nav.m_Spline.Clear();
}

// The step a pass steers for: the current one, or the one after it when the current one
// has been reached (its time then becomes 1). -1 when no such step is left: a reached
// last step counts as an empty path.
int SteeringStep(CPath& path)
{
    int i = path.nCurrentStep;
    if (i < 0 || i >= path.nSteps)
        return -1;
    if (path.pSteps[i].Type == STEP_PASSED) {
        if (i + 1 >= path.nSteps)
            return -1;
        path.pSteps[i].dwTime = 1;
        ++i;
    }
    return i;
}

// The point a kamikaze aircraft aims at: its target object while that lives (flag bit
// 1), else its ground point (bit 2); false when it has neither.
bool GetKamikazePoint(const CAircraft* a, Vec3* pOut)
{
    if (a->m_dwKamikazeFlags & KAMIKAZE_TARGET) {
        if (CGameObject* pTarget = LiveObject(a->m_oiKamikazeTarget)) {
            *pOut = pTarget->vWorldPos;
            return true;
        }
    }
    if (a->m_dwKamikazeFlags & KAMIKAZE_GROUND) {
        *pOut = a->m_vKamikazeGround;
        return true;
    }
    return false;
}

// The point is the approach point of the aircraft's home airfield (in x and z).
bool IsHomeApproach(CAircraft* a, const Vec3& v)
{
    const CAirfield* pField = AsAirfield(a->GetHomeAirfield());
    return pField && pField->m_vApproach.x == v.x && pField->m_vApproach.z == v.z;
}

// Counts the weapons of the unit and of its armed children by their shells: bombs
// (0x60A) and others.
void CountBombWeapons(const CArmed* pUnit, int* pBombs, int* pOthers, int* pnVisited)
{
    if (++*pnVisited > kLoopSentryLimit)
        throw "loop sentry";
    const int nWeapons = std::min<int>(pUnit->m_nWeapons, kMaxArmedWeapons);
    for (int k = 0; k < nWeapons; ++k) {
        const CWeapon* w = pUnit->m_apWeapons[k];
        if (!w)
            continue;
        if (w->m_pShellSpec && w->m_pShellSpec->nTypeCode == kShellKindBomb)
            ++*pBombs;
        else
            ++*pOthers;
    }
    for (CArmed* c = pUnit->GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c))
        CountBombWeapons(c, pBombs, pOthers, pnVisited);
}

}  // namespace

float GetKeepInMargin(const CAircraft* pAircraft)
{
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    const float fRate = pAircraft->m_fMax_turn_per_sec;
    const float fSpeed = pAircraft->HasNavigator() ? pAircraft->m_Navigator.GetSpeed() : 0.0f;
    // It turns about at a point it flies by, and so swings out beyond it by as much as a
    // turning circle's breadth. Diving at its pitch limit it flies its circle fastest and
    // widest; and it is a slice on from the point before it takes up the next one.
    const float fFastest = fSpeed * (1.0f + kPitchLimit / kQuarterPi);
    float fMargin = (fRate > 0.0f ? 2.0f * fFastest / fRate : 0.0f) + fFastest * float(g_nSliceLength) / 1000.0f;
    const float fLeast = std::min(x1 - x0, z1 - z0);
    if (fMargin > kKeepInShare * fLeast)
        fMargin = kKeepInShare * fLeast;
    return fMargin > 0.0f ? fMargin : 0.0f;
}

bool KeepPointOverLevel(Vec3* pPoint, float fMargin, const Vec3* pReach)
{
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    if (!(x1 - x0 > 2.0f * fMargin) || !(z1 - z0 > 2.0f * fMargin))
        return false;
    float xLo = x0 + fMargin, xHi = x1 - fMargin, zLo = z0 + fMargin, zHi = z1 - fMargin;
    if (pReach) {
        xLo = std::min(xLo, pReach->x);
        xHi = std::max(xHi, pReach->x);
        zLo = std::min(zLo, pReach->z);
        zHi = std::max(zHi, pReach->z);
    }
    const float x = std::clamp(pPoint->x, xLo, xHi);
    const float z = std::clamp(pPoint->z, zLo, zHi);
    if (x == pPoint->x && z == pPoint->z)
        return false;
    pPoint->x = x;
    pPoint->z = z;
    return true;
}

float GetReachOverLevel(const Vec3& vFrom, float ux, float uz, float fLength, float fMargin)
{
    float x0, x1, z0, z1;
    GetLandscapeBounds(&x0, &x1, &z0, &z1);
    x0 += fMargin;
    x1 -= fMargin;
    z0 += fMargin;
    z1 -= fMargin;
    if (!(x0 <= vFrom.x && vFrom.x <= x1 && z0 <= vFrom.z && vFrom.z <= z1))
        return 0.0f;
    // Along each axis the way out of [lo, hi] ends the reach.
    float t = fLength;
    auto limit = [&t](float v, float u, float lo, float hi) {
        if (u > 0.0f)
            t = std::min(t, (hi - v) / u);
        else if (u < 0.0f)
            t = std::min(t, (lo - v) / u);
    };
    limit(vFrom.x, ux, x0, x1);
    limit(vFrom.z, uz, z0, z1);
    return t > 0.0f ? t : 0.0f;
}

int CAircraft::UpdateFlight()
{
    SetTruncatingRounding();
    CNavigator& nav = m_Navigator;
    const bool bFalling =
        (m_bOutOfFuel && Type != TYPE_AIRCRAFT_VTOL && Type != TYPE_TRANSPORT_AIRCRAFT) || m_bKamikazeDiving;
    if (!bFalling && IsKamikaze())
        m_bKamikazeDiving = CheckKamikazeDive();

    const int n = PlanStepCount();
    PreparePass(this);

    const int i = SteeringStep(nav.m_path);
    if (i < 0) {
        if (!IsKamikaze()) {
            const Vec3 vHere(vWorldPos.x, 0.0f, vWorldPos.z);
            PlanCircleBack(&vHere);
        } else {
            Vec3 vTarget = vWorldPos;
            GetKamikazePoint(this, &vTarget);
            PlanKamikazeApproach(&vTarget);
        }
        return 1;
    }

    FlightPass pass;
    pass.T = nav.m_path.pSteps[i].vPos;
    // Every point it steers for lies over the level, far enough in from the edge for the turn
    // it flies about it: the points it flies by on its way (the turn-around pattern, the loop
    // over its place, the way round onto its runway), the enemy it chases, which the attack run
    // puts on its path (a VTOL aircraft chases on while it goes home), and the place it was sent
    // to, a patrol or scout point, or the glide of a dry aircraft ahead of its nose: it turns
    // about there or circles it, and so swings out by up to a turning circle's breadth. Only the
    // approach point of the airfield it goes home to stays where it is, and the points it flies
    // by on its way there are held no further out than that.
    const bool bChasing = IsAttacking() || m_nAttackState == ATTACK_GROUND;
    const Vec3& vLast = nav.m_path.pSteps[nav.m_path.nSteps - 1].vPos;
    if (!IsHomeApproach(this, pass.T))
        KeepPointOverLevel(&pass.T, GetKeepInMargin(this),
                           !bChasing && IsHomeApproach(this, vLast) ? &vLast : nullptr);
    pass.T.y = std::max(pass.T.y, GetFlightFloorHeight(pass.T.x, pass.T.z) + m_fFlyHeight);
    if (bFalling)
        pass.T.y = -20000.0f;
    if (m_bKamikazeDiving) {
        Vec3 vPoint;
        if (GetKamikazePoint(this, &vPoint)) {
            pass.T.x = vPoint.x;
            pass.T.z = vPoint.z;
        }
        pass.T.y = -200.0f;
    }

    const float fTurn = nav.m_mt == MOVE_FOLLOW ? m_fMax_turn_per_sec * 0.3f : m_fMax_turn_per_sec;
    BeginPass(pass, this, i, fTurn);
    const bool bDiving = m_bKamikazeDiving != 0;

    for (int k = 0; k <= n; ++k) {
        CountPass(pass);
        const Vec3 d = pass.T - vPos;
        // An aircraft that cannot climb at all (speed or climb 0) takes the whole step.
        float fPitchChange = d.y / pass.fClimbPerStep * pass.fMaxPitch * pass.fGain;
        if (fPitchChange != fPitchChange)
            fPitchChange = 0.0f;
        pass.fPitch = pass.fPitch + std::clamp(fPitchChange, -pass.fMaxPitch, pass.fMaxPitch);
        if (!bDiving)
            pass.fPitch = std::clamp(pass.fPitch, -kPitchLimit, kPitchLimit);
        const float fStepLength = StepLength(pass);

        float fAngle, fSide;
        TurnTowards(pass, d, &fAngle, &fSide);
        const float fYaw = std::min(fAngle, pass.fMaxYaw);
        SetYawChange(this, fSide < 0.0f ? -fYaw : fYaw);
        const float s = fSide >= 0.0f ? -1.0f : 1.0f;
        pass.fRoll = std::clamp(pass.fRoll * 0.9f + s * 0.1f * fAngle / 2.0f, -kQuarterPi, kQuarterPi);

        const float fGround = TurnAndAdvance(pass, fStepLength);
        if (!ApplyCeiling(pass, fGround) && !bFalling) {
            const float h = m_fFlyHeight - (pass.T.y - fGround);
            if (h > 0.0f)
                pass.T.y = pass.T.y + h * 0.3f;
            if (pass.T.y - fGround < 20.0f)
                pass.T.y = pass.T.y + (20.0f - (pass.T.y - fGround)) * 0.5f;
            if (vPos.y < fGround + 10.0f)
                SetPosition(vPos.x, vPos.y + (10.0f - (vPos.y - fGround)) * 0.55f, vPos.z);
            pass.pStep->vPos = pass.T;
        }
        AddStepKey(pass);
    }
    EndPass(pass, true);
    return 1;
}

int CAircraft::UpdateFollowFlight()
{
    SetTruncatingRounding();
    CNavigator& nav = m_Navigator;
    CGameObject* pLeader = nav.m_pLeader;
    // The leader must still be the object of its id.
    if (pLeader && GetGameObject(pLeader->m_oi) != pLeader)
        pLeader = nullptr;
    const CMoveable* pLeaderMover = pLeader ? AsMoveable(pLeader) : nullptr;
    if (!pLeaderMover || !HasType(pLeader->Type, TYPE_AIRCRAFT) || pLeaderMover->GetFlightState() != PLANE_FLYING)
        return m_PlaneState == PLANE_HOVERING ? UpdateHover() : UpdateFlight();

    const int n = PlanStepCount();
    PreparePass(this);

    int i = SteeringStep(nav.m_path);
    if (i < 0) {
        nav.ClearPath();
        const Vec3 vLeader = pLeader->vWorldPos;
        nav.AddPathPoint(&vLeader, 2.25f * m_fFlyTurnRadius, 2);
        i = SteeringStep(nav.m_path);
        if (i < 0)
            return 1;
    }

    FlightPass pass;
    const float fLeaderSpeed = pLeaderMover->m_Navigator.m_fCurrentSpeed;
    const Vec3 vOffset(nav.m_vFollowOffset.x, nav.m_vFollowOffset.y,
                       nav.m_vFollowOffset.z + 3.0f * fLeaderSpeed);
    VectorTransform(&pass.T, &vOffset, &pLeader->mLocal);
    if (OctagonalDistanceXZ(vWorldPos, pass.T) < 10.0f)
        TransformPoint(0.0f, 0.0f, 20.0f, &pass.T);
    pass.T.y = std::max(pass.T.y, LandscapeHeight(pass.T.x, pass.T.z) + m_fMinFlyHeight);

    BeginPass(pass, this, i, m_fMax_turn_per_sec);

    for (int k = 0; k <= n; ++k) {
        CountPass(pass);
        const Vec3 d = pass.T - vPos;
        if (d.y > 5.0f)
            pass.fPitch = std::min(pass.fPitch + pass.fMaxPitch, kQuarterPi);
        else if (d.y < -5.0f)
            pass.fPitch = std::max(pass.fPitch - pass.fMaxPitch, -kQuarterPi);
        else
            pass.fPitch = pass.fMaxPitch * d.y * 0.01f + pass.fPitch * 0.95f;
        const float fStepLength = StepLength(pass);

        float fAngle, fSide;
        TurnTowards(pass, d, &fAngle, &fSide);
        const float y = std::clamp(fAngle, -pass.fMaxYaw, pass.fMaxYaw);
        if (fSide <= 0.0005f) {
            SetYawChange(this, -y);
            pass.fRoll = std::min(fAngle * 0.1f / 2.0f + pass.fRoll * 0.9f, kQuarterPi);
        } else {
            SetYawChange(this, y);
            pass.fRoll = std::max(fAngle * 0.1f / -2.0f + pass.fRoll * 0.9f, -kQuarterPi);
        }

        const float fGround = TurnAndAdvance(pass, fStepLength);
        if (!ApplyCeiling(pass, fGround)) {
            pass.T.y = std::max(pass.T.y, fGround + m_fFlyHeight);
            if (vPos.y < fGround + 10.0f)
                SetPosition(vPos.x, vPos.y + 2.0f, vPos.z);
            pass.pStep->vPos = pass.T;
        }
        AddStepKey(pass);
    }
    EndPass(pass, false);
    return 1;
}

void CAircraft::PlanCircleBack(const Vec3* pTarget)
{
    SetTruncatingRounding();
    const Vec3 vTarget = *pTarget;   // the target may be the navigator's own static vector
    CNavigator& nav = m_Navigator;
    int nBombs = 0, nOthers = 0;
    int nVisited = 0;
    CountBombWeapons(this, &nBombs, &nOthers, &nVisited);
    const bool bAircraft = HasType(Type, TYPE_AIRCRAFT);
    const bool bBombsOnly = bAircraft && nOthers == 0;
    const bool bMixed = bAircraft && nBombs > 0 && nOthers > 0;

    const float R = std::max(0.35f * float(m_usMaxRange), 200.0f);
    const float r = m_fFlyTurnRadius;
    const float fFar = R + 4.0f * r;

    Vec3 P1, P2, P3;
    TransformPoint(0.0f, 0.0f, R, &P1);
    P1.y = vWorldPos.y;
    TransformPoint(0.0f, 0.0f, fFar, &P2);
    P2.y = vWorldPos.y + 40.0f;

    float b = eWorldRot.z;
    if (std::fabs(b) < 0.05f)
        b = 1.0f;
    float s = (b < 0.0f ? -2.0f : 2.0f) * r;
    if (TakeTurnSideCount() % 2 == 0)
        s = -s;
    TransformPoint(s, 0.0f, fFar - 3.0f * r, &P3);

    const float fGround = LandscapeHeight(P3.x, P3.z);
    const float h = bBombsOnly ? vWorldPos.y - fGround : (bMixed ? 70.0f : 35.0f);
    const float fDraw = 0.4f * float(GameRand()) / 32767.0f;
    P3.y = fGround + h * (0.7f + fDraw);

    nav.ClearPath();
    nav.AddPathPoint(&P1, r, 2);
    nav.AddPathPoint(&P2, r, 2);
    nav.AddPathPoint(&P3, r, 2);
    nav.MoveTo(&vTarget, 0.0f, 15.0f, nav.m_whyMoving);
}

void CAircraft::PlanKamikazeApproach(const Vec3* pTarget)
{
    float fAngle = 0.0f;
    m_Navigator.GetTurnAngleTo(pTarget, &fAngle);
    if (std::fabs(fAngle) > kKamikazeTurnLimit)
        PlanCircleBack(pTarget);
    else
        m_Navigator.MoveTo(pTarget, 0.0f, 10.0f, 2);
}

int CAircraft::CheckKamikazeDive()
{
    Vec3 vPoint;
    if (!GetKamikazePoint(this, &vPoint))
        return 0;
    if (!(OctagonalDistanceXZ(vWorldPos, vPoint) < kKamikazeDiveDistance))
        return 0;
    float fAngle = 0.0f;
    m_Navigator.GetTurnAngleTo(&vPoint, &fAngle);
    return std::fabs(fAngle) < kKamikazeDiveAngle ? 1 : 0;
}
