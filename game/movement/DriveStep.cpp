// Driving one path step: the unit's top speed, turning radius and rate, and the 100 ms
// sub-steps that move the simulated unit towards the step and record the track's keys.
// The order of the operations below is part of the result: every machine must compute
// the same keys.
#include "movement/DriveStep.h"

#include "SimMath.h"
#include "match/MatchGlobals.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "movement/Octagonal.h"
#include "movement/PathPlanner.h"
#include "objects/Moveable.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegree = 0.017453292f;
constexpr int kSubStepLimit = 10000;

bool IsAircraft(uint32_t dwType) { return HasType(dwType, TYPE_AIRCRAFT); }
bool IsShip(uint32_t dwType) { return HasType(dwType, TYPE_SHIP); }
bool IsInfantry(uint32_t dwType) { return HasType(dwType, TYPE_PERSON); }
bool IsStanding(const CGameObject* pUnit) { return (pUnit->State & STATE_MOVING_KEPT) == 0; }

// An aircraft in the air (its flight state is not "on the ground").
bool IsFlying(const CMoveable* pUnit)
{
    return IsAircraft(pUnit->Type) && pUnit->GetFlightState() != 0x10001;
}

// The destination cell of a step is free for the unit; always free without a grid.
bool IsStepCellFree(CMoveable* pUnit, const Vec3& vPos)
{
    if (!g_pObjectGrid)
        return true;
    return g_pObjectGrid->pCells[g_pObjectGrid->GetCellIndex(vPos.x, vPos.z)].IsFreeFor(pUnit);
}

}  // namespace

float ClampDriveSpeed(float x, float fTop)
{
    const float m = x > 1.0f ? x : 1.0f;
    return fTop <= m ? fTop : m;
}

float WrapAnglePi(float a)
{
    while (a > kPi)
        a = a - kTwoPi;
    while (!(a > -kPi))
        a = a + kTwoPi;
    return a;
}

float WrapAngleNear(float a, float fNear)
{
    while (a - fNear > kPi)
        a = a - kTwoPi;
    while (a - fNear < -kPi)
        a = a + kTwoPi;
    return a;
}

float OctagonalLengthXZ(const Vec3* pA, const Vec3* pB)
{
    const float v[2] = {pB->x - pA->x, pB->z - pA->z};
    return OctagonalLength(v);
}

// ---- Speeds and turning ----------------------------------------------------------------------

float CNavigator::GetSpeed() const
{
    if (!m_pUnit)
        return 0.0f;
    const CMoveable* pUnit = m_pUnit;
    if (!(pUnit->Type & TYPE_MOVING)) {
        // A part carried by another object goes at its carrier's speed.
        CGameObject* pParent = AsGameObject(pUnit->pParent);
        if (pParent && (pParent->Type & TYPE_MOVING))
            if (const CNavigator* pNav = GetNavigator(pParent))
                return pNav->GetSpeed();
        return 0.0f;
    }
    if (m_mt == MOVE_FOLLOW) {
        const float f = GetFollowSpeed();
        if (f > 1.0f)
            return f;
    }
    if (m_fSpeedLimit > 0.0f)
        return m_fSpeedLimit;
    if (!pUnit->m_pSpec)
        return 0.0f;

    int32_t d = pUnit->m_pSpec->ground.wSpeed;
    if (IsFlying(pUnit))
        d = pUnit->m_pSpec->air.wSpeed;
    else if (IsShip(pUnit->Type))
        d = pUnit->m_pSpec->water.wSpeed;

    // Carriers go slower with a load. A cargo figure or a speed of 0 gives no reduction
    // (the figures would divide by zero).
    const int32_t n = pUnit->GetCargoCount();
    const int32_t c = pUnit->GetCargoFigure();
    if (n != 0 && c != 0 && d != 0) {
        switch (pUnit->Type) {
        case 0x1A01: {
            const float fPerUnit = float(c) / float(d);
            d = d - FloatToInt(float(n) / fPerUnit);
            if (d <= 7)
                d = 7;
            break;
        }
        case 0x19A01: {
            int32_t x = d - FloatToInt(float(c + n) / float(c));
            if (x <= 15)
                x = 15;
            if (x > d)
                x = d;
            d = x;
            break;
        }
        case 0x81A01: {
            int32_t x = d - FloatToInt(float(c + n) / float(c));
            if (x <= 15)
                x = 15;
            d = x;
            break;
        }
        default:
            break;
        }
    }
    return float(d);
}

float CNavigator::GetTurnRadius(float fSpeed) const
{
    if (!m_pUnit)
        return 0.0f;
    const uint32_t dwType = m_pUnit->Type;
    const float r = m_pUnit->fRadius;
    if (IsFlying(m_pUnit))
        return (dwType == 0x18A05 || dwType == 0x19A01) ? r * 3.0f : r * 4.8f;
    float c = fSpeed;
    float e = 2.0f * r;
    if (IsShip(dwType)) {
        c = 0.8f * fSpeed;
        e = 0.8f * r;
    } else if (dwType == 0x201 || dwType == 0x204) {
        e = 0.4f * r;
    }
    if (dwType & 0x8000)
        return std::min(e, c);
    if (HasType(dwType, 0x100200)) {
        const float half = c / 2.0f;
        return r + std::min(e, half);
    }
    return r + std::min(e, c);
}

// Radians a second: far more than a half turn in a sub-step.
constexpr float kInstantTurnRate = 1000.0f;

float CNavigator::GetTurnRate(float fSpeed) const
{
    const float c = GetTurnRadius(fSpeed) * kTwoPi;
    // A unit without size turns at once, at a rate beyond any turn a step asks for; a unit that
    // cannot drive turns at no rate. (Their divisions by 0 would give rates that are no numbers,
    // which no saved game takes.)
    if (!(c > 0.0f))
        return kInstantTurnRate;
    const float fTop = GetSpeed();
    const float q = fTop > 0.0f ? fSpeed / fTop : 0.0f;
    const float k = 0.18f;
    const float f = (1.0f + k) + (1.0f - q) / (1.0f - k);
    float rate = fSpeed / c;
    rate = rate * 180.0f;
    rate = rate * kDegree;
    rate = rate * f;
    return rate;
}

// ---- Turning on the spot ------------------------------------------------------------------------

int CNavigator::TurnStep(const Vec3* pTarget, const Vec3* pFrom)
{
    CMoveable* pUnit = m_pUnit;
    const float fHeading = pUnit->eWorldRot.y;
    const float a = GetTurnAngle(pTarget, pFrom, fHeading);

    float w = 1.5707964f;
    if (pUnit->Type == 0x8801) {
        // The rules' unit speed factor is not kept yet: the factor is 1.
        float f = 1.0f;
        if (f > 1.0f)
            f = (f - 1.0f) / 2.0f + 1.0f;
        const int32_t n = pUnit->GetMountFigure();
        int32_t j = FloatToInt(float(n) / (44.0f * f));
        const int32_t l = FloatToInt(90.0f * f);
        if (j > l - 1)
            j = l - 1;
        w = float(l - j) * kDegree;
    } else if (IsInfantry(pUnit->Type)) {
        w = 5.5850534f;
    } else if (pUnit->m_pSpec) {
        const float fTop = GetSpeed();
        // A unit that cannot drive turns at the rate of a kind without a unit record.
        if (fTop > 0.0f)
            w = GetTurnRate(fTop);
    }

    float fTime = std::fabs(a) * 1000.0f;
    fTime = fTime / w;
    int32_t t = FloatToInt(fTime);
    if (t <= 10)
        t = 10;

    const float fPrevY = pUnit->eRot.y;
    pUnit->RotateY(a);
    CEuler rot = pUnit->eRot;
    rot.y = WrapAngleNear(rot.y, fPrevY);
    m_Spline.AddKey(uint32_t(t), &pUnit->vPos, &rot, -1);
    if (t <= 100)
        return 1;
    return t <= 1000 ? 0 : 2;
}

// ---- Driving a step -----------------------------------------------------------------------------

int CNavigator::EvaluateStep(PathStep& s)
{
    CMoveable* pUnit = m_pUnit;
    const uint32_t dwType = pUnit->Type;
    float& v = m_fCurrentSpeed;
    int32_t& A = m_bWasReversing[0];
    int32_t& B = m_bWasReversing[1];

    // A unit that cannot drive does not move: no keys, the step is not reached.
    if (!(GetSpeed() > 0.0f)) {
        v = 0.0f;
        return 2;
    }

    if (s.fLessAmountToMove < 0.0f)
        s.fLessAmountToMove = 5.0f;
    float L = s.fLessAmountToMove;
    s.dwTime = 1;
    const float R = s.fCloseEnoughRadius;

    Vec3 P;
    CEuler Rot;
    m_Spline.GetEndPosition(&P);
    m_Spline.GetEndRotation(&Rot);
    float h = Rot.y;
    CEuler K = Rot;

    const bool bStanding = IsStanding(pUnit);
    if (bStanding) {
        A = 0;
        B = 0;
    }
    const bool bActive = IsPlannerActive();
    int C = 1;
    if (!bStanding && bActive && A == 0)
        C = 0;
    if (IsShip(dwType))
        C = 0;
    const int D = (IsInfantry(dwType) || IsAircraft(dwType)) ? 1 : 0;
    float slowR = pUnit->fRadius * 15.0f;
    if (slowR > 100.0f)
        slowR = 100.0f;
    if (slowR < 30.0f)
        slowR = 30.0f;

    const float T0 = GetTurnAngle(&s.vPos, &P, h);
    const float d0 = OctagonalLengthXZ(&P, &s.vPos) - L;
    // May the unit back up to this destination: close and behind it (an infantryman or an
    // aircraft never backs).
    const bool bCloseBehind = d0 < slowR && D == 0 && std::fabs(T0) > 1.5707964f;
    // A moving unit gives up reversing once its destination lies within 45 degrees of its
    // heading, or within 45 degrees of the heading it backs along (its turned heading) while
    // the destination is not close behind it: it turns round for a far destination instead of
    // backing all the way, and no later order finds it still backing.
    if (B && !(!bStanding && std::fabs(T0) > 0.7853982f &&
               (bCloseBehind || std::fabs(GetTurnAngle(&s.vPos, &P, h + kPi)) > 0.7853982f)))
        B = 0;
    if (!B && C == 1 && bCloseBehind)
        B = 1;
    if ((dwType & TYPE_ARMED) && pUnit->IsAttacking())
        B = 0;
    if (B) {
        pUnit->RotateY(kPi);
        h = h + kPi;
        K.y = K.y + kPi;
        A = 0;
    }

    Vec3 N;
    m_pPlanner->GetSteeringPoint(&N, &s);

    float stopDist = 2.0f;
    int32_t H = 10000;
    if (bActive)
        H = g_nSliceLength > 1000 ? g_nSliceLength : 1000;
    const float brakeDiv = (s.dwFlags & STEP_STEERING_MOVED) ? 0.5f : 10.0f;
    float dN = OctagonalLengthXZ(&P, &N) - L;
    const float dT = OctagonalLengthXZ(&P, &s.vPos) - L;
    const float fGap = std::fabs(dT - dN);
    if (fGap < R && s.Type != STEP_PENDING && bActive) {
        const float fStop = R - fGap - 2.0f;
        stopDist = fStop > 4.0f ? fStop : 4.0f;
    }
    int result = 1;
    const float top = GetSpeed();
    const float accel = top / 5.0f * 0.1f;
    const float brakeDist = (s.Type == STEP_PENDING && m_mt == MOVE_NORMAL) ? v * 4.0f : -1.0f;
    const float fTenth = top * 0.1f;
    const float minSpeed = std::min(top, fTenth > 4.0f ? fTenth : 4.0f);
    const float fSinClimb = m_pPlanner->m_fSinClimb;
    // A profile without a climb angle (a damaged record) gives no slope effect.
    const float invClimb = fSinClimb != 0.0f ? 1.0f / fSinClimb : 0.0f;
    const float T1 = GetTurnAngle(&N, &P, h);
    const bool bSpot = (dwType & 0x8000) && bStanding && std::fabs(T1) > 0.5235988f;
    if (C == 0 && dT < brakeDist)
        C = 1;
    v = ClampDriveSpeed(v, top);
    float step = v * 0.1f;
    float maxTurn = GetTurnRate(v) * 0.1f;

    if (bSpot) {
        const float T = GetTurnAngle(&N, &P, h);
        pUnit->RotateY(T);
        P = pUnit->vPos;
        Rot = pUnit->eRot;
        Rot.y = WrapAngleNear(Rot.y, K.y);
        K = Rot;
        float dt = std::fabs(T) / GetTurnRate(top);
        dt = dt * 1000.0f;
        const uint32_t keyTime = m_Spline.GetDuration() + uint32_t(FloatToInt(dt));
        const float fLoss = v * dt / 10000.0f;
        v = ClampDriveSpeed(v - fLoss, top);
        step = v * 0.1f;
        maxTurn = GetTurnRate(v) * 0.1f;
        if (dt > 5.0f)
            m_Spline.AddKey(keyTime, &P, &Rot, -1);
        result = 2;
    } else {
        int crawl = A;
        int sharp = A;
        int nIterations = 0;
        auto TurnBrake = [&](float fTurn) {
            const float sp = v > 1.0f ? v : 1.0f;
            const float tr = GetTurnRate(sp);
            const float fOver = std::fabs(fTurn) - tr;
            const float over = fOver > 0.0f ? fOver : 0.0f;
            const float fRatio = over / tr;
            const float ratio = fRatio < 1.0f ? fRatio : 1.0f;
            const float dv = ratio / brakeDiv * 0.1f * sp;
            if (dv < accel + v)
                v = v - dv;
        };
        // The speed changes towards vn, held between fLow and fHigh and within the drive's limits.
        auto ChangeSpeed = [&](float vn, float fLow, float fHigh) {
            if (vn < fLow)
                v = ClampDriveSpeed(fLow, top);
            else if (vn <= fHigh)
                v = ClampDriveSpeed(vn, top);
            else
                v = ClampDriveSpeed(fHigh, top);
        };
        while (dN > stopDist) {
            if (++nIterations > kSubStepLimit)
                throw "loop sentry";
            float move = dN <= step ? dN : step;
            float T = GetTurnAngle(&N, &P, h);
            const float vPrev = v;
            const float absT = std::fabs(T);

            bool bSharp;
            if (sharp && absT > 0.17453292f) {
                bSharp = true;
            } else {
                const float limit = float(C ? 45 : 70) * kDegree;
                const float fNear = 3.0f * GetTurnRadius(vPrev);
                const float fNearLimit = fNear > 100.0f ? fNear : 100.0f;
                if (absT > limit && (dN < fNearLimit || (C && bStanding)))
                    bSharp = true;
                else
                    bSharp = absT > 0.5235988f && IsAircraft(dwType);
            }

            if (!bSharp) {
                A = 0;
                crawl = 0;
                sharp = 0;
                float slope = -pUnit->mLocal._32 * invClimb;
                if (slope < -1.0f)
                    slope = -1.0f;
                if (slope > 1.0f)
                    slope = 1.0f;
                const float boost = slope * top * 0.75f;
                TurnBrake(T);
                if (brakeDist <= dN)
                    ChangeSpeed((slope + 1.0f) * accel + v, minSpeed, top + boost);
                else
                    ChangeSpeed(v - accel, minSpeed, top);
                step = v * 0.1f;
                maxTurn = GetTurnRate(v) * 0.1f;
            } else {
                const float turnSpeed = minSpeed < 3.0f ? minSpeed : 3.0f;
                if (crawl || vPrev <= turnSpeed) {
                    // The vehicle backs a little while it swings round; a reversing
                    // unit gives up reversing.
                    move = (IsInfantry(dwType) || IsAircraft(dwType)) ? 0.0f : move * -0.25f;
                    if (B) {
                        B = 0;
                        pUnit->RotateY(-kPi);
                        h = h - kPi;
                        K.y = K.y - kPi;
                    }
                } else {
                    TurnBrake(T);
                    ChangeSpeed(v - accel, turnSpeed, top);
                    step = v * 0.1f;
                    maxTurn = GetTurnRate(v) * 0.1f;
                    if (v <= turnSpeed + 0.5f) {
                        crawl = 1;
                        A = 1;
                    }
                }
                sharp = 1;
                A = 1;
            }

            const float lim = maxTurn * 1.3f;
            if (T > lim)
                T = lim;
            else if (T < -lim)
                T = -lim;

            RemoveFromGrid(pUnit);
            pUnit->RotateY(T);
            pUnit->Translate(0.0f, 0.0f, move);
            PlaceOnLandscape();
            AddToGrid(pUnit);

            P = pUnit->vPos;
            Rot = pUnit->eRot;
            Rot.y = WrapAngleNear(Rot.y, K.y);
            h = Rot.y;
            dN = OctagonalLengthXZ(&P, &N) - L;

            float dt = std::fabs(move) / v;
            dt = dt * 1000.0f;
            const uint32_t dwDuration = m_Spline.GetDuration();
            uint32_t keyTime = dwDuration + uint32_t(FloatToInt(dt));
            if (dt < 5.0f)
                keyTime = dwDuration + ((A && D) ? 10 : 5);
            CEuler keyRot = Rot;
            if (B)
                keyRot.y = keyRot.y - kPi;
            CEuler endRot;
            m_Spline.GetEndRotation(&endRot);
            keyRot.y = WrapAngleNear(keyRot.y, endRot.y);
            m_Spline.AddKey(keyTime, &P, &keyRot, -1);
            K = Rot;

            if (keyTime <= 100) {
                result = 1;
            } else if (keyTime <= uint32_t(H)) {
                result = 0;
            } else {
                result = 2;
                break;
            }
        }
        if (B)
            pUnit->RotateY(-kPi);
    }

    // The ending: reached, held or not reached, and the stuck rule.
    const float dE = OctagonalLengthXZ(&P, &s.vPos);
    if (result == 1) {
        if (R + L < dE) {
            // The steering point was reached at once but the step was not: wait at P.
            m_Spline.AddKey(m_Spline.GetDuration() + uint32_t(H), &P, &Rot, -1);
            result = 3;
        }
    } else if (R + L <= dE) {
        result = 2;
    } else if (!IsStepCellFree(pUnit, s.vPos)) {
        result = 0;
    }
    const uint32_t dwDuration = m_Spline.GetDuration();
    s.dwTime = dwDuration < 2 ? 1 : dwDuration;

    const uint32_t dwOnStep = g_dwGameTime - s.dwTimeStarted;
    if (dwOnStep > 5000 && result != 0) {
        s.dwFlags &= ~uint32_t(STEP_CLOSE_DONE | STEP_CORRIDOR_DONE);
        if (L <= 1.0f) {
            if (!IsStepCellFree(pUnit, s.vPos) || dwOnStep > 20000) {
                s.dwTime = 1;
                result = 0;
            }
        } else {
            const float fLess = L - 2.0f * pUnit->fRadius;
            L = fLess > 0.0f ? fLess : 0.0f;
            s.fLessAmountToMove = L;
            s.dwTimeStarted += 2000;
            if (result == 2)
                s.dwTimeStarted += 1000;
        }
    }
    return result;
}
