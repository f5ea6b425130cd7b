/*
 * Decides when a weapon may fire and turns each shot into a projectile, a sound and a flash.
 * CreateWeapon picks the class from the kind code, and Setup must follow, since the other methods
 * rely on its carrier and figures. Fire checks readiness and target, steps the muzzle, creates the
 * projectile, sets the next shot time, spends a round and ends in the class's PlayFireEffect. It
 * does not test range or aim, which its callers must ask for separately. Reload times draw on
 * GameRand and sound pitch on PresentationRandom, so local sounds do not disturb the match's
 * random sequence.
 */
#include "objects/Weapon.h"

#include "PresentationRandom.h"
#include "SimMath.h"
#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "shell/SoundEngine.h"
#include "shell/Sounds.h"
#include "shell/TraceFile.h"
#include "units/Aircraft.h"
#include "units/MuzzlePoints.h"
#include "units/Projectile.h"

#include <cmath>

namespace {

// Aircraft that fire their guns across a wider cone (80 degrees instead of 70).
constexpr uint32_t kWideConeAircraftA = 0x18A05;
constexpr uint32_t kWideConeAircraftB = 0x19A01;
// Both cones are radians measured from the nose to one side, so the full opening is twice as wide.
constexpr float kWideCone = 1.3962634f;
constexpr float kNarrowCone = 1.2217305f;
// Bombs are dropped only from aircraft whose flag word has this bit, nearer than this.
constexpr uint32_t kBombsEnabled = 0x20000;
constexpr float kBombReach = 95.0f;
// The 0x604 class reaches this much less than its range.
constexpr int kMissileRangeCut = 95;
// The carrier parent the 0x60E weapon needs.
constexpr uint32_t kDetectorShipType = 0x80A02;

// The owner's ammunition stock is above 0; an unlimited stock always is.
bool HasAmmunition(int nPlayer)
{
    // Guards the array index; a number outside the player table counts as having no ammunition.
    if (nPlayer < 0 || nPlayer >= kPlayerCount)
        return false;
    const int32_t n = g_aPlayers[nPlayer].m_anStocks[STOCK_AMMO];
    return n == kUnlimitedStock || n > 0;
}

// Muzzle flashes: smoke lit by a short light of this colour (red in the low byte).
constexpr uint32_t kFlashColour = 0x80C4FF;

// The shared pitch range of the weapon and event sounds.
float s_fPitchLow = 0.93f;
float s_fPitchHigh = 1.06f;

float PresentationUnit()
{
    return float(PresentationRandom()) / 32767.0f;
}

} // namespace

// ---- The base ---------------------------------------------------------------------------

int NextMuzzle(int nCount, int nCurrent)
{
    // With three muzzles the order is 0, 1, 2, 0. A count of 0 or 1 gives 0.
    return nCurrent < nCount - 1 ? nCurrent + 1 : 0;
}

int CWeapon::GetKind() const
{
    return m_pSpec ? m_pSpec->nKind : 0;
}

void CWeapon::Setup(CGameObject* pCarrier, const WeaponSpec* pSpec, int nCapacity, const ShellSpec* pShell)
{
    m_pCarrier = pCarrier;
    FindMuzzlePoints(this, pCarrier);
    m_pShellSpec = pShell;
    m_pSpec = pSpec;
    // Without a spec the timing, range and rounds keep their values, which are zero on a new
    // weapon, so it is never ready.
    if (!pSpec)
        return;
    // A mounted weapon starts empty and IsReady refuses until its rounds are filled from outside.
    m_nRounds = 0;
    m_nMaxRounds = uint16_t(nCapacity);
    // Zero damage switches the whole set to defaults, even where the spec holds other figures.
    if (pSpec->nDamage == 0) {
        m_dwReload = kWeaponDefaultReload;
        m_dwReloadSpread = kWeaponDefaultReloadSpread;
        m_nRange = kWeaponDefaultRange;
        m_nAimTolerance = kWeaponDefaultAimTolerance;
        m_nProjectileFigure = kWeaponDefaultProjectileFigure;
    } else {
        m_dwReload = pSpec->dwReload;
        m_dwReloadSpread = pSpec->dwReloadSpread;
        m_nRange = pSpec->wRange;
        m_nAimTolerance = pSpec->wAimTolerance;
        m_nProjectileFigure = pSpec->nProjectileFigure;
    }
    m_nShellFigure = pShell ? uint16_t(pShell->nRadius) : 1;
}

bool CWeapon::IsReady()
{
    // The comparison is strict: a shot set for 5000 is ready only once the clock has passed 5000.
    return m_nRounds != 0 && g_dwGameTime > m_dwNextShot;
}

bool CWeapon::IsInRange(const float* d)
{
    // Measured to the target's edge: distance 230 with radius 40 is 190, within a range of 200.
    return d[0] - d[2] <= float(m_nRange);
}

bool CWeapon::IsAimed(const float* a)
{
    return a[0] <= float(m_nAimTolerance);
}

bool CWeapon::CanFireAt(const TargetInfo* /*pInfo*/)
{
    return true;
}

CGameObject* CWeapon::GetOwner() const
{
    if (!m_pCarrier)
        return nullptr;
    // The check below wants the table to return this same pointer, so an id since given to another
    // object fails too.
    CGameObject* pOwner = m_pCarrier->m_oi != kNoObject ? m_pCarrier : AsGameObject(m_pCarrier->pParent);
    // Only a unit still in the object table counts.
    if (!pOwner || GetGameObject(pOwner->m_oi) != pOwner)
        return nullptr;
    return pOwner;
}

int CWeapon::Fire(int nValue, CGameObject* pTarget, const TargetInfo* pInfo)
{
    // A refusal here or for a missing owner comes before the muzzle, timer and rounds are touched,
    // so the caller can simply try again.
    if (!IsReady() || !CanFireAt(pInfo))
        return 0;
    CGameObject* pOwner = GetOwner();
    if (!pOwner)
        return 0;
    // Called before the muzzle steps and the round is spent, so the unit sees the weapon as it was
    // before this shot.
    if (CArmed* pArmed = AsArmed(pOwner))
        pArmed->OnShotFired(this);

    int nMuzzle = 0;
    bool bSalvo = false;
    if (m_nMuzzles > 1) {
        // The step comes before the shot and the last muzzle ends the salvo. With three muzzles
        // from 0, the first shot leaves 1, the next leaves 2 and starts the full reload, then 0, 1
        // and 2 follow as one salvo.
        m_nCurrentMuzzle = uint16_t(NextMuzzle(m_nMuzzles, m_nCurrentMuzzle));
        nMuzzle = m_nCurrentMuzzle;
        bSalvo = m_nCurrentMuzzle != m_nMuzzles - 1;
    } else {
        m_nCurrentMuzzle = 0;
    }
    // The muzzle point is carried through the owner's world matrix, which must be current first.
    pOwner->UpdateTransform(0);
    Vec3 vMuzzle;
    VectorTransform(&vMuzzle, &m_avMuzzle[nMuzzle], &pOwner->mWorld);
    const CEuler eRotation = *pOwner->GetWorldRotation();

    // A turret on a structure is supplied only while its owner has ammunition.
    bool bSupplied = true;
    // Units with their own id and turrets on moving owners keep bSupplied true, whatever the
    // stock.
    if (m_pCarrier->m_oi == kNoObject && !HasType(pOwner->Type, TYPE_MOVING))
        bSupplied = HasAmmunition(pOwner->m_wPlayer);

    // The record's aim point wins, then the target's position. With neither, the muzzle itself is
    // the aim point.
    const Vec3 vAim = pInfo ? pInfo->vAim : (pTarget ? pTarget->vWorldPos : vMuzzle);
    const uint16_t wTarget = pTarget ? pTarget->m_oi : kNoObject;
    CreateProjectileBirth(m_pShellSpec, &vMuzzle, &eRotation, pOwner->m_oi, nValue, wTarget, m_nProjectileFigure, &vAim,
                          m_nSlot);

    const bool bVisible =
        pOwner->IsVisible() || (pTarget && pTarget->IsVisible()) || pOwner->m_wPlayer == g_nLocalPlayer;

    if (bSalvo)
        ScheduleSalvoShot(uint32_t(g_nSliceLength), bSupplied);
    else
        ScheduleNextShot(bSupplied);

    // Rounds are spent only when the economy rule is on. IsReady has already required a non-zero
    // count, which matters because 0 would wrap to 0xFFFF, the unlimited mark.
    if (m_nRounds != kUnlimitedRounds && g_GameRules.IsEconomyEnabled())
        --m_nRounds;
    return PlayFireEffect(&vMuzzle, bVisible);
}

void CWeapon::ScheduleSalvoShot(uint32_t dwDelay, bool bFull)
{
    // An unsupplied salvo steps at half the pace.
    m_dwNextShot = g_dwGameTime + (bFull ? dwDelay : 2 * dwDelay);
}

void CWeapon::ScheduleNextShot(bool bFull)
{
    if (!bFull) {
        // The mask keeps only the bits set in twice the spread, so the draw is not even. With the
        // defaults it lies in 0..1000, and the wait in 14500..15500 ms.
        m_dwNextShot = g_dwGameTime + 3 * m_dwReload + (uint32_t(GameRand()) & (2 * m_dwReloadSpread)) -
                       m_dwReloadSpread;
        return;
    }
    CGameObject* pOwner = GetOwner();
    if (!pOwner)
        return;
    const CArmed* pArmed = AsArmed(pOwner);
    const float fMerit = pArmed ? pArmed->merit : 0.0f;
    // f is the percentage that merit takes off. Merit 37500 gives 40, so a 5000 ms reload with
    // spread 500 and a middle draw falls from 5500 to 3300 ms.
    const float f = std::fabs(fMerit * 80.0f / 75000.0f);
    float t = (float(m_dwReload) + 2.0f * float(m_dwReloadSpread) * float(GameRand()) / 32767.0f) * (100.0f - f) /
              100.0f;
    // Keeps the wait between a sixth and five times the reload, 833 to 25000 ms for 5000. The
    // lower bound also catches the negative time that results once f exceeds 100.
    const float fShortest = float(m_dwReload / 6);
    const float fLongest = float(5 * m_dwReload);
    if (t < fShortest)
        t = fShortest;
    if (t > fLongest)
        t = fLongest;
    m_dwNextShot = g_dwGameTime + uint32_t(FloatToInt(t));
}

void CWeapon::PlayShotSound(int nSound, const Vec3* pMuzzle, bool bPitch, bool bLight)
{
    CSound* pSound = PlaySoundAt(nSound, pMuzzle);
    // The sound pointer may be null here; PlayWeaponSoundPitch returns at once in that case.
    if (bPitch)
        PlayWeaponSoundPitch(pSound, m_pSpec, bLight);
}

bool CWeapon::ShowsFlash(bool bVisible) const
{
    // The carrier is tested again because bVisible can also be true through a visible target or a
    // local owner.
    return bVisible && m_pCarrier && !HasType(m_pCarrier->Type, TYPE_PERSON) && m_pCarrier->IsVisible();
}

// ---- The classes ------------------------------------------------------------------------

int CWeapon601::PlayFireEffect(const Vec3* pMuzzle, bool bVisible)
{
    const int nKind = GetKind();
    int nSound = -1;
    if (nKind == 0x601 || nKind == 0x60D)
        nSound = 1;
    else if (nKind == 0x602)
        nSound = 2;
    else if (nKind == 0x603)
        nSound = 3;
    // Other kinds make no sound but can still show the flash.
    if (nSound >= 0)
        PlayShotSound(nSound, pMuzzle, true, false);
    if (ShowsFlash(bVisible)) {
        EffectSpawnInfo info = {};
        // Smoke rising from the muzzle, growing, with a glow that fades.
        info.m_dwFlags = 1799;
        info.m_vPos = *pMuzzle;
        info.m_vEndPos = Vec3(pMuzzle->x, pMuzzle->y + 3.0f, pMuzzle->z);
        info.m_fWidth = info.m_fHeight = 3.0f;
        info.m_fEndWidth = info.m_fEndHeight = 8.0f;
        info.m_dwLightColour = kFlashColour;
        info.m_fLightRange = 25.0f;
        info.m_fLightEndRange = 5.0f;
        SpawnEffect(&info);
    }
    return 1;
}

bool CWeapon604::IsInRange(const float* d)
{
    // A range of 300 reaches 205 from the target's edge. Below 95 the limit is negative, so the
    // target's radius must exceed the distance by that much.
    return d[0] - d[2] <= float(int(m_nRange) - kMissileRangeCut);
}

int CWeapon604::PlayFireEffect(const Vec3* pMuzzle, bool /*bVisible*/)
{
    const int nKind = GetKind();
    if ((nKind >= 0x604 && nKind <= 0x606) || nKind == 0x60B || nKind == 0x60C)
        PlayShotSound(11, pMuzzle, true, false);
    return 1;
}

bool CWeapon607::CanFireAt(const TargetInfo* /*pInfo*/)
{
    CGameObject* pOwner = GetOwner();
    // Everything but aircraft may fire in any direction.
    if (!pOwner || !HasType(pOwner->Type, TYPE_AIRCRAFT))
        return true;
    // The ground target comes first; foc is used only when that id finds no object. With neither,
    // the guns hold fire.
    uint16_t wTarget = AircraftGroundTarget(pOwner);
    if (!GetGameObject(wTarget))
        if (CArmed* pArmed = pOwner->AsArmedObject()) wTarget = pArmed->foc;
    CGameObject* pTarget = GetGameObject(wTarget);
    if (!pTarget)
        return false;
    pOwner->UpdateTransform(0);
    const Vec3 vForward(pOwner->mWorld._31, pOwner->mWorld._32, pOwner->mWorld._33);
    const Vec3 vTo = pTarget->vWorldPos - pOwner->vWorldPos;
    // Dividing by both lengths leaves the cosine of the angle off the nose, even if the matrix is
    // scaled.
    const float fLengths = std::sqrt(vForward.x * vForward.x + vForward.y * vForward.y + vForward.z * vForward.z) *
                           std::sqrt(vTo.x * vTo.x + vTo.y * vTo.y + vTo.z * vTo.z);
    // Written as a negation so that a NaN is refused along with a zero length.
    if (!(fLengths > 0.0f))
        return false;
    float c = (vForward.x * vTo.x + vForward.y * vTo.y + vForward.z * vTo.z) / fLengths;
    // Rounding can push the cosine slightly past 1 or -1, outside the domain of the arc cosine.
    if (c > 1.0f)
        c = 1.0f;
    if (c < -1.0f)
        c = -1.0f;
    const bool bWide = pOwner->Type == kWideConeAircraftA || pOwner->Type == kWideConeAircraftB;
    // A cosine of 0.25 is about 75.5 degrees: the wide cone allows the shot, the narrow one does
    // not.
    return SimAcos(c) < (bWide ? kWideCone : kNarrowCone);
}

int CWeapon607::PlayFireEffect(const Vec3* pMuzzle, bool bVisible)
{
    const int nKind = GetKind();
    int nSound = -1;
    // Ranges up to 320 use sound 7. Longer ones use 6, which is also the one played with the light
    // pitch.
    if (nKind == 0x607)
        nSound = m_nRange < 321 ? 7 : 6;
    else if (nKind == 0x608)
        nSound = 12;
    else
        TracePrint(5, "ASSERT(0), %s (%d)", __FILE__, __LINE__);
    if (nSound >= 0)
        PlayShotSound(nSound, pMuzzle, true, nSound == 6);
    if (ShowsFlash(bVisible)) {
        const float fSize = nKind == 0x608 ? 1.5f : 1.0f;
        EffectSpawnInfo info = {};
        // A small flash: frames 0 to 5 forward and back, its light shrinking.
        info.m_dwFlags = 1818;
        info.m_vPos = *pMuzzle;
        info.m_fWidth = info.m_fHeight = fSize;
        info.m_nFirstFrame = 0;
        info.m_nLastFrame = 5;
        info.m_dwLightColour = kFlashColour;
        info.m_fLightRange = 20.0f;
        info.m_fLightEndRange = 1.0f;
        SpawnEffect(&info);
    }
    return 1;
}

int CWeapon609::PlayFireEffect(const Vec3* pMuzzle, bool /*bVisible*/)
{
    PlayShotSound(78, pMuzzle, true, false);
    return 1;
}

bool CWeapon60A::IsReady()
{
    if (!CWeapon::IsReady())
        return false;
    CGameObject* pOwner = GetOwner();
    if (!pOwner)
        return false;
    // The flag word is read again on each call, so bombing stops as soon as the aircraft loses the
    // bit.
    const uint32_t dwFlags = AircraftPlaneState(pOwner);
    return (dwFlags & kBombsEnabled) != 0;
}

bool CWeapon60A::IsInRange(const float* d)
{
    // Compares the plain distance: neither the target's radius nor the weapon's own range counts.
    return d[0] < kBombReach;
}

bool CWeapon60A::CanFireAt(const TargetInfo* pInfo)
{
    // Unlike the base class this needs a record, so a call to Fire without one drops nothing.
    return pInfo && pInfo->XZ < kBombReach;
}

int CWeapon60A::PlayFireEffect(const Vec3* pMuzzle, bool /*bVisible*/)
{
    if (GetKind() == 0x60A)
        PlayShotSound(77, pMuzzle, true, false);
    return 1;
}

void CWeapon60E::Setup(CGameObject* pCarrier, const WeaponSpec* pSpec, int nCapacity, const ShellSpec* pShell)
{
    // Taken once at mounting, so a later change of the carrier's parent does not alter what
    // IsReady tests.
    m_pCarrierParent = pCarrier ? pCarrier->pParent : nullptr;
    CWeapon::Setup(pCarrier, pSpec, nCapacity, pShell);
}

bool CWeapon60E::IsReady()
{
    if (!CWeapon::IsReady())
        return false;
    const CGameObject* pParent = AsGameObject(m_pCarrierParent);
    return pParent && pParent->Type == kDetectorShipType;
}

int CWeapon60E::PlayFireEffect(const Vec3* pMuzzle, bool /*bVisible*/)
{
    // This sound plays without the pitch variation.
    if (GetKind() == 0x60E)
        PlayShotSound(79, pMuzzle, false, false);
    return 1;
}

int CWeapon60F::PlayFireEffect(const Vec3* /*pMuzzle*/, bool /*bVisible*/)
{
    // Returning 1 still tells Fire's caller that the shot was made.
    return 1;
}

// The caller owns the new object. It does not keep nKind: GetKind reads the spec and gives 0 until
// Setup.
CWeapon* CreateWeapon(int nKind)
{
    switch (nKind) {
    case 0x601:
    case 0x602:
    case 0x603:
    case 0x60D:
        return new CWeapon601;
    case 0x604:
    case 0x605:
    case 0x606:
    case 0x60B:
    case 0x60C:
        return new CWeapon604;
    case 0x609:
        return new CWeapon609;
    case 0x60A:
        return new CWeapon60A;
    case 0x60E:
        return new CWeapon60E;
    case 0x60F:
        return new CWeapon60F;
    default:
        return new CWeapon607;
    }
}

// ---- Sound pitch ------------------------------------------------------------------------

void PlayWeaponSoundPitch(CSound* pSound, const WeaponSpec* pSpec, bool bLight)
{
    if (!pSound)
        return;
    float fFactor = 1.0f;
    if (!pSpec) {
        // Written to the shared range, so later weapon sounds vary this widely too, until
        // ResetWeaponSoundPitch.
        s_fPitchLow = 0.8f;
        s_fPitchHigh = 1.2f;
    } else if (pSpec->nKind == 0x607 || pSpec->nKind == 0x608) {
        if (bLight) {
            // Light shots take 0.6 to 0.8 directly, past the shared range and the limits below.
            pSound->SetPitch(0.6f + 0.2f * PresentationUnit());
            return;
        }
        // Damage 170 gives 0.8 and 600 gives 1.1, so stronger guns of these kinds sound higher.
        fFactor = 0.8f + 0.3f * float(pSpec->nDamage - 170) / float(600 - 170);
    } else {
        // Here more damage sounds deeper: 300 gives 1.1 and 1600 gives 0.7.
        fFactor = 0.7f + 0.4f * (1.0f - (float(pSpec->nDamage) / 2.0f - 150.0f) / float(800 - 150));
    }
    // Damage above 2250 in the last formula would fall below this limit. Only the factor is
    // bounded; the random part multiplies it afterwards, so the final pitch can lie a little
    // outside.
    if (fFactor < 0.5f)
        fFactor = 0.5f;
    if (fFactor > 2.5f)
        fFactor = 2.5f;
    pSound->SetPitch((s_fPitchLow + (s_fPitchHigh - s_fPitchLow) * PresentationUnit()) * fFactor);
}

void ResetWeaponSoundPitch()
{
    // Must match the starting values at the top of the file, so that each match begins with the
    // same range.
    s_fPitchLow = 0.93f;
    s_fPitchHigh = 1.06f;
}
