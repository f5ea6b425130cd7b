// The flight tracks of the projectile classes and the ballistic functions they use.
#include "units/FlightPath.h"

#include "SimMath.h"
#include "Spline.h"
#include "effects/EffectSeams.h"
#include "match/GameRand.h"
#include "units/Projectile.h"
#include "units/ProjectileEffects.h"

#include <cmath>

namespace {

// At launch, works out a projectile's whole flight and writes it into m_Navigator.m_Spline as
// timed keys from 0 ms on; only the flame adds no keys and is moved at once. Most launches take
// the marker's position, scatter it, and turn the horizontal distance and height difference into a
// curve flown along the projectile's own heading. Times are worked out in seconds and become whole
// milliseconds only as key times. Scatter draws from GameRand, so the number and order of its
// calls are part of the simulation.
constexpr float kG = kProjectileGravity;
constexpr float kTwoPi = 6.2831853f;

// p x M over the rotation rows only.
Vec3 RotatePoint(const C3DMatrix& m, const Vec3& p)
{
    return Vec3(p.x * m._11 + p.y * m._21 + p.z * m._31, p.x * m._12 + p.y * m._22 + p.z * m._32,
                p.x * m._13 + p.y * m._23 + p.z * m._33);
}

float HorizontalDistance(const Vec3& a, const Vec3& b)
{
    float dx = b.x - a.x, dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// The common aim point: the marker raised by half its height (at most 50), then scattered.
Vec3 CommonAimPoint(CProjectile* p, const CGameObject* pMarker)
{
    Vec3 a = pMarker->vWorldPos;
    float fTop = std::fabs(TopHeight(pMarker));
    // A top height of 30 raises the point by 15, one of 80 by 25. The raise comes before the
    // scatter, so the error spreads around the raised point.
    a.y += (fTop < 50.0f ? fTop : 50.0f) * 0.5f;
    p->Scatter(&a);
    return a;
}

// The trail fades over the flight's time when trails are on.
void SetFlightTrailLifetime(CProjectile* p, float fSeconds)
{
    if (!p->m_bTrailActive)
        return;
    if (CTrailStyleRef* pTrail = ProjectileTrail(p))
        SetTrailLifetime(pTrail, fSeconds);
}

// The pitch of the step from the previous point, brought within pi of the previous pitch.
float NextPitch(float y, float z, float yPrev, float zPrev, float fPrevPitch)
{
    float fPitch = SimAtan2(y - yPrev, z - zPrev);
    // Keeps neighbouring keys from differing by a full turn: a raw pitch of -3.0 after 3.0 becomes
    // about 3.28.
    while (fPitch - fPrevPitch > 3.1415927f)
        fPitch -= kTwoPi;
    while (fPrevPitch - fPitch > 3.1415927f)
        fPitch += kTwoPi;
    return fPitch;
}

// Builds the missile's tracks: the points (0, y, z) of its yaw-only frame joined by keys.
struct MissilePath {
    CProjectile* p;
    C3DMatrix mYaw;
    Vec3 vBase;
    float fYaw;
    float fV;
    // The last point in world space; yPrev and zPrev hold the same point in the yaw frame, where
    // the pitch is measured.
    Vec3 vPrev;
    float yPrev = 0.0f, zPrev = 0.0f, fPitch;

    MissilePath(CProjectile* pProj, float fFirstPitch) : p(pProj), fPitch(fFirstPitch)
    {
        const CEuler* pRot = p->GetWorldRotation();
        fYaw = pRot->y;
        // Pitch and roll are left out so that y in the path is true height and z is level distance
        // along the heading.
        BuildRotation(&mYaw, 0.0f, fYaw, 0.0f, CEuler::ORDER_258);
        vBase = *p->GetWorldPosition();
        vPrev = vBase;
        fV = FlightSpeed(p->m_Navigator.m_fCurrentSpeed);
        CEuler rot(fPitch, fYaw, 0.0f, CEuler::ORDER_258);
        // The key at time 0 carries the constructor's pitch; a caller that sets fPitch afterwards
        // changes only the later keys.
        p->m_Navigator.m_Spline.AddKey(0, &vBase, &rot, -1);
    }
    void Point(float y, float z, float fSpeedFactor, bool bKeepPitch = false)
    {
        // With bKeepPitch the key takes fPitch as the caller left it, and the next point is
        // unwrapped against that value.
        if (!bKeepPitch)
            fPitch = NextPitch(y, z, yPrev, zPrev, fPitch);
        Vec3 vTo = vBase + RotatePoint(mYaw, Vec3(0.0f, y, z));
        CEuler rot(fPitch, fYaw, 0.0f, CEuler::ORDER_258);
        AppendPathKey(&p->m_Navigator.m_Spline, fV, &vPrev, &vTo, &rot, fSpeedFactor);
        vPrev = vTo;
        yPrev = y;
        zPrev = z;
    }
};

// The straight line of the rockets and the surface runner.
void LaunchStraight(CProjectile* p, const Vec3& vAim, bool bTrail)
{
    Vec3 vP = *p->GetWorldPosition();
    float fV = FlightSpeed(p->m_Navigator.m_fCurrentSpeed);
    Vec3 d = vAim - vP;
    float fDist = std::sqrt(DotProduct(d, d));
    int32_t nDuration = FloatToInt(fDist * 1000.0f / fV);
    // At least 10 ms keeps the second key later than the first when the aim point is at the start.
    if (nDuration < 10)
        nDuration = 10;
    if (bTrail)
        SetFlightTrailLifetime(p, fDist / fV);
    Vec3 u = vAim - p->vPos;
    float fLen = std::sqrt(DotProduct(u, u));
    if (fLen > 0.0f) {
        u = u / fLen;
        C3DMatrix m;
        // The side row has no y part and is at right angles to u, so the body does not roll. For u
        // = (0, 0, 1) the three rows form the identity.
        m._11 = u.z; m._12 = 0.0f; m._13 = -u.x;
        // up' = u x side
        Vec3 side(u.z, 0.0f, -u.x);
        m._21 = u.y * side.z - u.z * side.y;
        m._22 = u.z * side.x - u.x * side.z;
        m._23 = u.x * side.y - u.y * side.x;
        m._31 = u.x; m._32 = u.y; m._33 = u.z;
        // Only the rotation rows are replaced; the translation in mLocal stays.
        p->mLocal._11 = m._11; p->mLocal._12 = m._12; p->mLocal._13 = m._13;
        p->mLocal._21 = m._21; p->mLocal._22 = m._22; p->mLocal._23 = m._23;
        p->mLocal._31 = m._31; p->mLocal._32 = m._32; p->mLocal._33 = m._33;
        p->UpdateRotationFromMatrix();
    }
    // Read after the matrix update so that both keys carry the new heading. With a zero-length u
    // the old rotation is kept.
    CEuler rot = p->eRot;
    p->m_Navigator.m_Spline.AddKey(0, &vP, &rot, -1);
    p->m_Navigator.m_Spline.AddKey(static_cast<uint32_t>(nDuration), &vAim, &rot, -1);
}

}  // namespace

float FlightSpeed(float v)
{
    // The comparison is also false for a speed that is not a number, which then counts as 1.
    return v >= 1.0f ? v : 1.0f;
}

int SolveLaunchAngle(float x, float y, float v, float* pAngle)
{
    v = FlightSpeed(v);
    float fPhi = SimAtan2(y, x);
    float c = SimCos(fPhi);
    float k = x * kG * c * c / (v * v) + SimSin(fPhi);
    // Written as a negated test so that a k that is not a number is refused too; *pAngle is then
    // left unset. For a level shot at speed 100, x = 100 gives k = 0.588 and an angle, x = 200
    // gives 1.177 and none.
    if (!(std::fabs(k) < 1.0f))
        return 0;
    *pAngle = fPhi + (SimAsin(k) - fPhi) * 0.5f;
    return 1;
}

void BallisticFlightTime(float x, float /*y*/, float v, float fAngle, float* pTime)
{
    *pTime = x / (SimCos(fAngle) * FlightSpeed(v));
}

float BallisticRange(float h, float v, float fAngle)
{
    float b = v * SimSin(fAngle);
    // The arc is at height h when b * t - kG * t * t / 2 = h; this is the discriminant. At speed
    // 100 and 45 degrees, b is 70.7: h = 0 gives a range of about 170, while h = 50 makes it
    // negative and gives the apex at about 85.
    float fDisc = b * b - 2.0f * kG * h;
    float fTau;
    if (fDisc < 0.0f)
        fTau = b / kG;  // the arc never gets there: the apex
    else {
        float r = std::sqrt(fDisc);
        float t1 = (-b + r) / -kG, t2 = (-b - r) / -kG;
        // The later of the two crossings is the one on the way down.
        fTau = t1 > t2 ? t1 : t2;
    }
    return v * SimCos(fAngle) * fTau;
}

float Lagrange3(float t, float t0, float t1, float t2, float y0, float y1, float y2)
{
    // t0, t1 and t2 must all differ, or a divisor is 0.
    return y0 * (t - t1) * (t - t2) / ((t0 - t1) * (t0 - t2)) + y1 * (t - t0) * (t - t2) / ((t1 - t0) * (t1 - t2)) +
           y2 * (t - t0) * (t - t1) / ((t2 - t0) * (t2 - t1));
}

void AppendPathKey(CSpline* pSpline, float v, const Vec3* pFrom, const Vec3* pTo, const CEuler* pRot,
                   float fSpeedFactor)
{
    Vec3 d = *pTo - *pFrom;
    // fSpeedFactor must be above 0. Ten units at speed 100 and factor 0.5 take 200 ms.
    int32_t dt = FloatToInt(std::sqrt(DotProduct(d, d)) / FlightSpeed(v) * 1000.0f / fSpeedFactor);
    if (dt <= 5)
        return;
    // The time counts on from the track's present end, so the first key must already be there.
    uint32_t dwLast = pSpline->GetDuration();
    pSpline->AddKey(dwLast + static_cast<uint32_t>(dt), pTo, pRot, -1);
}

void ScatterAim(Vec3* pAim, uint16_t wDamageRadius, bool bShooter, bool bAircraftShooter, float fMeritRatio)
{
    float s = static_cast<float>(wDamageRadius) * 2.0f;
    // A radius of 1 gives 2, a radius of 10 is held at 5.
    s = s < 1.5f ? 1.5f : (s > 5.0f ? 5.0f : s);
    if (bShooter) {
        if (bAircraftShooter)
            s *= 2.5f;
        // Merit 0 doubles the spread, 0.5 leaves it as it is and 1 removes it. The three draws
        // below are made even when s is 0, so the random sequence does not depend on merit.
        s = (1.0f - fMeritRatio) * 2.0f * s;
    }
    pAim->x += static_cast<float>(GameRand()) / 32767.0f * s - s / 2.0f;
    // Height gets 0.7 of the sideways error: with s = 5, up to 1.75 either way against 2.5 in x
    // and z.
    pAim->y += (static_cast<float>(GameRand()) / 32767.0f * s - s / 2.0f) * 0.7f;
    pAim->z += static_cast<float>(GameRand()) / 32767.0f * s - s / 2.0f;
}

void CProjectile::Scatter(Vec3* pAim)
{
    CGameObject* pShooter = GetGameObject(m_oiShotBy);
    float fRatio = 0.0f;
    // Without a shooter object the merit and aircraft factors are both skipped.
    if (pShooter)
        fRatio = GetShooterMeritRatio(pShooter);
    ScatterAim(pAim, m_usDamageRadius, pShooter != nullptr, pShooter && HasType(pShooter->Type, TYPE_AIRCRAFT),
               fRatio);
}

void CProjectile::Launch(const CGameObject* pMarker)
{
    StartProjectileTrail(this);
    Vec3 vP = *GetWorldPosition();
    Vec3 vA = CommonAimPoint(this, pMarker);
    float x = HorizontalDistance(vP, vA), y = vA.y - vP.y;
    float v = FlightSpeed(m_Navigator.m_fCurrentSpeed);
    float fAngle;
    // Out of reach, the 45 degree arc is flown for the time that covers x at its horizontal speed.
    if (!SolveLaunchAngle(x, y, v, &fAngle))
        fAngle = kFallbackLaunchAngle;
    float t;
    BallisticFlightTime(x, y, v, fAngle, &t);
    SetFlightTrailLifetime(this, t);
    int32_t nDuration = FloatToInt(t * 1000.0f);
    if (nDuration < 0)
        nDuration = 0;
    // The heading comes from the projectile's own rotation; the aim point only sets the angle and
    // the duration.
    C3DMatrix mRot = mWorld;
    CEuler rot = *GetWorldRotation();
    float fSin, fCos;
    SimSinCos(fAngle, &fSin, &fCos);
    // Steps by 200 ms but ends exactly on nDuration: 450 gives keys at 0, 200, 400 and 450. A
    // duration of 0 gives one key.
    for (int32_t nMs = 0;; nMs = (nMs + 200 < nDuration ? nMs + 200 : nDuration)) {
        float tau = static_cast<float>(nMs) * 0.001f;
        Vec3 vL(0.0f, tau * v * fSin - 0.5f * kG * tau * tau, tau * v * fCos);
        Vec3 vKey = vP + RotatePoint(mRot, vL);
        m_Navigator.m_Spline.AddKey(static_cast<uint32_t>(nMs), &vKey, &rot, -1);
        if (nMs >= nDuration)
            break;
    }
}

void CRocketProjectile::Launch(const CGameObject* pMarker)
{
    StartProjectileTrail(this);
    LaunchStraight(this, CommonAimPoint(this, pMarker), true);
}

void CSurfaceProjectile::Launch(const CGameObject* pMarker)
{
    // Aims at the marker's own position with no raise and no scatter, so it makes no GameRand
    // draws.
    LaunchStraight(this, pMarker->vWorldPos, false);
}

void CMissileProjectile::Launch(const CGameObject* pMarker)
{
    StartProjectileTrail(this);
    AttachExhaustEmitter(this);
    MissilePath path(this, 0.2617994f);
    Vec3 vA = CommonAimPoint(this, pMarker);
    float d = HorizontalDistance(path.vBase, vA), dy = vA.y - path.vBase.y;
    // H is the cruising height: a third of the distance, at most 30, but always at least 1 above
    // the target so that the last leg descends. For d = 300 and dy = 0 it is 30, the climb covers
    // 60, the cruise 180 and the dive 60.
    float H = d / 3.0f < 30.0f ? d / 3.0f : 30.0f;
    if (dy + 1.0f > H)
        H = dy + 1.0f;
    float L1 = H, L2 = 2.0f * H;
    // Reached only when a high target raised H: the climb is squeezed into the first third of the
    // distance, keeping L2 = 2 * L1.
    if (2.0f * H >= d) {
        L2 = d / 3.0f;
        L1 = L2 / 2.0f;
    }
    for (int i = 1; i <= 10; ++i) {
        float w = static_cast<float>(i) * 0.1f;
        float z = L1 * w;
        // The missile gathers speed over its first 30 units. At zero distance z is 0, and the
        // factor falls back to 1 below so that AppendPathKey does not divide by 0.
        float f = z / 30.0f < 1.0f ? z / 30.0f : 1.0f;
        path.Point((H / 2.0f) * w * w, z, f > 0.0f ? f : 1.0f, i == 1);
    }
    for (int i = -9; i <= 0; ++i) {
        float u = static_cast<float>(i) * 0.1f;
        // The second half of the climb mirrors the first: it starts at (H / 2, L1) with the same
        // slope and is level at (H, 2 * L1).
        path.Point((H / 2.0f) * (2.0f - u * u), L1 * (2.0f + u), 1.0f);
    }
    // A dive twice as long as it is deep ends at 45 degrees. If the climb leaves less room than
    // that, the dive takes what is left, is steeper, and there is no cruise.
    float D = 2.0f * (H - dy);
    if (d - D < L2)
        D = d - L2;
    float C = d - (L2 + D);
    float Z = 2.0f * L1;
    if (C > 0.001f) {
        Z = 2.0f * L1 + C;
        path.fPitch = 0.0f;
        path.Point(H, Z, 1.0f, true);
    }
    for (int i = 1; i <= 10; ++i) {
        float w = static_cast<float>(i) * 0.1f;
        path.Point(H - w * w * (H - dy), Z + D * w, 1.0f);
    }
}

void CArcMissileProjectile::Launch(const CGameObject* pMarker)
{
    StartProjectileTrail(this);
    AttachExhaustEmitter(this);
    MissilePath path(this, 0.2617994f);
    Vec3 vA = CommonAimPoint(this, pMarker);
    float d = HorizontalDistance(path.vBase, vA), dy = vA.y - path.vBase.y;
    // The first point keeps this 50 degrees; the key at time 0 already has its 15.
    path.fPitch = 0.8726646f;
    for (int i = -9; i <= 0; ++i) {
        float h = static_cast<float>(i) * 0.1f;
        // Rises fast and levels off at the target: with d = 100 and dy = 20, halfway along it is
        // already at 15.
        path.Point((1.0f - h * h) * dy, (h + 1.0f) * d, 1.0f, i == -9);
    }
}

void CDiveMissileProjectile::Launch(const CGameObject* pMarker)
{
    StartProjectileTrail(this);
    AttachExhaustEmitter(this);
    MissilePath path(this, 0.2617994f);
    Vec3 vA = CommonAimPoint(this, pMarker);
    float d = HorizontalDistance(path.vBase, vA), dy = vA.y - path.vBase.y;
    path.fPitch = 0.0174533f;
    for (int i = 1; i <= 10; ++i) {
        float h = static_cast<float>(i) * 0.1f;
        // The opposite curve to the arc missile: nearly level at first, steepest at the end, with
        // a quarter of dy done at half the distance.
        path.Point(h * h * dy, h * d, 1.0f, i == 1);
    }
}

void CBombProjectile::Launch(const CGameObject* pMarker)
{
    StartProjectileTrail(this);
    Vec3 vP = *GetWorldPosition();
    const Vec3& vM = pMarker->vWorldPos;
    float t = std::fabs(vP.y - vM.y) / (2.0f * kG);
    Vec3 vQ = vP + RotatePoint(mWorld, Vec3(0.0f, 0.0f, 10.0f * t));
    // The end point is at the marker's height but where the heading carries the bomb, not at the
    // marker's x and z.
    vQ.y = vM.y;
    CEuler rot = *GetWorldRotation();
    m_Navigator.m_Spline.AddKey(0, &vP, &rot, -1);
    // The extra 200 ms keeps the second key later than the first when bomb and marker are at one
    // height.
    m_Navigator.m_Spline.AddKey(static_cast<uint32_t>(FloatToInt(t * 1000.0f) + 200), &vQ, &rot, -1);
}

void CFlameProjectile::Launch(const CGameObject* pMarker)
{
    Vec3 vA = pMarker->vWorldPos;
    vA.y += TopHeight(pMarker) * 0.5f;
    Scatter(&vA);
    Vec3 vP = *GetWorldPosition();
    float L = OctagonalDistance3D(vP, vA);
    Vec3 vF = vP + RotatePoint(mWorld, Vec3(0.0f, 0.0f, L));
    // The flame reaches as far as the target but along the projectile's heading; only the height
    // comes from the aim point.
    Vec3 vAim(vF.x, vA.y, vF.z);
    // Called while the projectile is still at its start; it is moved to the flame's end only
    // afterwards.
    ShowFlameSheet(this, &vAim, L, pMarker);
    SetPosition(vAim.x, vAim.y, vAim.z);
    UpdateTransform(0);
}

void CFlareProjectile::Launch(const CGameObject* pMarker)
{
    AttachFlareLights(this);
    AttachExhaustEmitter(this);
    const Vec3 vS = *GetWorldPosition();
    const Vec3& vT = pMarker->vWorldPos;
    const Vec3 d = vT - vS;
    const CEuler rot = *GetWorldRotation();
    CSpline& track = m_Navigator.m_Spline;
    // The rise: a parabola in height over the straight line to the target, every 200 ms.
    const int32_t nRise = FloatToInt(std::sqrt(DotProduct(d, d)) / kFlareRiseSpeed * 1000.0f);
    const float fPeak = (vS.y > vT.y ? vS.y : vT.y) + kFlarePeakHeight;
    Vec3 vLast = vS;  // a flare launched at its target drifts down from where it is
    for (int32_t t = 0; t < nRise; t += 200) {
        const float w = static_cast<float>(t) / static_cast<float>(nRise);
        // The parabola passes through the start at w = 0 and fPeak over the target at w = 1; the
        // third point, at w = 2, only shapes it.
        vLast = Vec3(vS.x + d.x * w, Lagrange3(w, 0.0f, 1.0f, 2.0f, vS.y, fPeak, vS.y + 2.0f * d.y), vS.z + d.z * w);
        track.AddKey(static_cast<uint32_t>(t), &vLast, &rot, -1);
    }
    // The fall: down at 20 units a second, drifting sideways for its first five seconds.
    const int32_t nFall = FloatToInt(kFlarePeakHeight / kFlareFallSpeed * 1000.0f);
    for (int32_t t = nRise; t < nRise + nFall; t += 200) {
        // vLast carries over from step to step, beginning at the last rise key; 4 units each 200
        // ms make the 20 a second.
        vLast.x -= 0.12f;
        vLast.y -= 4.0f;
        vLast.z -= 0.12f;
        // Whole-number division: k goes up by one each second of the 10 second fall and stops at
        // 5. The offset, at most 1.5, goes into the key only and so does not add up in vLast.
        int32_t k = 10 * (t - nRise) / nFall;
        if (k > 5)
            k = 5;
        const float fDrift = 0.3f * static_cast<float>(k);
        const Vec3 vKey(vLast.x + fDrift, vLast.y, vLast.z + fDrift);
        track.AddKey(static_cast<uint32_t>(t), &vKey, &rot, -1);
    }
}
