// The visible side of projectiles: trails, bursts, exhaust and wake emitters, the flame
// sheet and the impact's map marker kind. Presentation only.
#include "ProjectileEffects.h"

#include "EngineConfig.h"
#include "PresentationRandom.h"
#include "Projectile.h"
#include "ScorchMarks.h"
#include "StatsOverlay.h"
#include "effects/EffectSeams.h"
#include "effects/TrailManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

// Projectile state becomes trail styles and effect requests by two routes. A trail starts from the
// weapon kind's row in a table, lives in a handle keyed by the projectile's address, is stepped
// through that handle and is detached before the handle is erased. A burst or emitter is a block
// of request words that a Fill function writes and SpawnEffect or AttachEffect takes. Because
// handles are found by address alone, a projectile's handle should be released before its memory
// can be reused, or the newcomer inherits the old trail.
uint8_t g_bTrailsOn = 1;
// Both burst requests keep their words from one burst to the next. A direct burst after a ground
// burst still holds the latter's end point, end size and frame words, since the direct branch does
// not write them.
EffectSpawnInfo g_BaseBurstRequest = {};
EffectSpawnInfo g_BurstRocketRequest = {};

namespace {

// Trail and marker kinds are separate because they differ for kinds 25, 26, 29 and 46: kind 29,
// for example, trails as 6 but marks the map as 31.
struct WeaponLook {
    int nTrail;
    int nMarker;
};

// Weapon kinds 0..46; 47 depends on the shell.
constexpr WeaponLook kWeaponLooks[47] = {
    {12, 12}, {12, 12}, {12, 12}, {12, 12}, {12, 12}, {12, 12},          // 0-5
    {13, 13}, {13, 13}, {13, 13}, {13, 13},                               // 6-9
    {14, 14}, {14, 14}, {31, 31}, {31, 31}, {32, 32}, {32, 32},          // 10-15
    {33, 33}, {33, 33}, {13, 13},                                         // 16-18
    {14, 14}, {14, 14}, {14, 14}, {14, 14},                               // 19-22
    {35, 35}, {35, 35}, {kNoTrail, 31}, {kNoTrail, 31},                   // 23-26
    {3, 3}, {5, 5}, {6, 31}, {6, 6}, {13, 13}, {8, 8},                    // 27-32
    {34, 34}, {34, 34}, {36, 36}, {36, 36}, {37, 37},                     // 33-37
    {19, 19}, {20, 20}, {21, 21}, {3, 3}, {4, 4},                         // 38-42
    {12, 12}, {13, 13}, {14, 14}, {kNoTrail, 31},                         // 43-46
};

// Fills three consecutive words, so EW_POS (2) covers words 2 to 4 and ends just before EW_END
// (5). A new EffectWord has to leave that room.
void SetVec(EffectSpawnInfo* p, int nWord, float x, float y, float z)
{
    p->SetFloat(nWord, x);
    p->SetFloat(nWord + 1, y);
    p->SetFloat(nWord + 2, z);
}

void SetPair(EffectSpawnInfo* p, int nWord, float a, float b)
{
    p->SetFloat(nWord, a);
    p->SetFloat(nWord + 1, b);
}

// Chooses between two flag values at the moment of the call. Each call may decide differently
// while the frame rate is low, so take the result once per request.
uint32_t Lit(uint32_t dwPlain, uint32_t dwLit) { return ReduceEffects() ? dwPlain : dwLit; }

// The style's trails go from the pools' attached lists to their detached lists, where they
// fade out.
void DetachTrail(CTrailStyleRef* pTrail)
{
    g_TrailManager.AttachStyle(pTrail->Get(), false);
}

std::unordered_map<const CProjectile*, CTrailStyleRef>& Trails()
{
    // Built on first use, so it does not depend on the initialisation order of other globals. The
    // map's elements do not move when it grows, so a handle pointer from ProjectileTrail holds
    // until that handle is erased or the table is cleared.
    static std::unordered_map<const CProjectile*, CTrailStyleRef> s_Trails;
    return s_Trails;
}

// Lets go of the trails of projectiles that left the list without letting go of theirs;
// run when the table has grown to twice the projectiles in flight.
void PruneTrails(const CProjectile* pKeep)
{
    auto& trails = Trails();
    // With 20 handles, 9 projectiles in flight lead to a sweep (20 >= 18) and 11 do not (20 < 22).
    // Below 16 handles the sweep is not worth its cost.
    if (trails.size() < 16 || trails.size() < 2 * g_ProjectileList.size())
        return;
    // Handles may belong to projectiles that are already deleted, so the keys are only compared as
    // addresses and must not be dereferenced here.
    std::unordered_set<const CProjectile*> live(g_ProjectileList.begin(), g_ProjectileList.end());
    // The projectile about to get a trail may not be in the list yet; without this, a handle it
    // already had would be swept away.
    live.insert(pKeep);
    for (auto it = trails.begin(); it != trails.end();) {
        if (live.count(it->first)) {
            ++it;
            continue;
        }
        DetachTrail(&it->second);
        // erase returns the next element, so the loop advances here without ++it, which would step
        // from an invalid iterator.
        it = trails.erase(it);
    }
}

uint32_t ShellType(const CProjectile* p) { return p && p->m_pShell ? uint32_t(p->m_pShell->nTypeCode) : 0; }

} // namespace

// ---- Kinds ------------------------------------------------------------------------------

int TrailKindOfWeapon(int nIndex, uint32_t dwShellType)
{
    if (nIndex >= 0 && nIndex < 47)
        return kWeaponLooks[nIndex].nTrail;
    // Kind 47 has no table row: type codes 1540 and 1541 give trail 3, 1543 gives 12, and other
    // codes, including the 0 of a missing shell, give no trail.
    if (nIndex == 47) {
        if (dwShellType == SHELL_MISSILE_A || dwShellType == SHELL_MISSILE_B)
            return 3;
        if (dwShellType == SHELL_ROCKET_A)
            return 12;
    }
    return kNoTrail;
}

int MarkerKindOfWeapon(int nIndex)
{
    // Kind 47 falls outside the table here too and gets 31 whatever its shell, unlike its trail.
    return nIndex >= 0 && nIndex < 47 ? kWeaponLooks[nIndex].nMarker : 31;
}

int GetImpactMarkerKind(const CProjectile* p)
{
    return p ? MarkerKindOfWeapon(p->index) : 12;
}

// ---- Trails -----------------------------------------------------------------------------

int StartTrailOfKind(CTrailStyleRef* pTrail, int nKind, int bActive)
{
    g_bTrailsOn = uint8_t(g_EngineConfig.Effects & 1);
    if (!g_bTrailsOn)
        return bActive;
    // The set is assigned before attaching, because AttachStyle is handed the style that this call
    // fills.
    pTrail->AssignSet(g_TrailManager[TrailKindKey{nKind, 0}]);
    g_TrailManager.AttachStyle(pTrail->Get(), true);
    return 1;
}

void SetTrailLifetime(CTrailStyleRef* pTrail, float fFlightSeconds)
{
    if (!pTrail)
        return;
    CTrailSet& set = pTrail->Get()->m_Set;
    RotatingVaporTrail* pRotating = set.m_Rotating.Get();
    NonRotatingVaporTrail* pNonRotating = set.m_NonRotating.Get();
    // Both trails are read and set whatever the use flags say, so the set needs both objects. With
    // lifetimes of 2 and 3 s, a 4 s flight gives both 2.4 s, and a 10 s flight gives both 3 s,
    // since 6 s is no limit.
    float m = std::max(pNonRotating->m_fLifetime, pRotating->m_fLifetime);
    if (0.6f * fFlightSeconds < m)
        m = 0.6f * fFlightSeconds;
    pRotating->SetLifetime(m);
    pNonRotating->SetLifetime(m);
}

void TouchTrailStyle(CTrailStyleRef* pTrail, float fSeconds, const C3DMatrix* pWorld, const Vec3* pWorldPos,
                     const Vec3* pAngles)
{
    // The two flags are independent: a set may step both trails, one or neither.
    CTrailSet& set = pTrail->Get()->m_Set;
    if (set.m_Flags.bUseRotating)
        set.m_Rotating.Get()->Update(fSeconds, *pWorld);
    if (set.m_Flags.bUseNonRotating) {
        NonRotatingTrailPose pose;
        pose.m_Placement.position = *pWorldPos;
        pose.m_Placement.rotation = *pAngles;
        set.m_NonRotating.Get()->Update(fSeconds, pose);
    }
}

void StartProjectileTrail(CProjectile* p)
{
    // The early returns below leave the byte at the switch's value, so a set byte does not prove
    // that a handle exists; ProjectileTrail tells that.
    p->m_bTrailActive = g_bTrailsOn;
    if (!p->m_bShown || !g_bTrailsOn || !p->IsVisible())
        return;
    const int nKind = TrailKindOfWeapon(p->index, ShellType(p));
    if (nKind == kNoTrail)
        return;
    // Pruning comes before the lookup below, so a handle created there is not counted in this
    // sweep. Starting again for the same projectile reuses its handle.
    PruneTrails(p);
    p->m_bTrailActive = uint8_t(StartTrailOfKind(&Trails()[p], nKind, p->m_bTrailActive));
}

CTrailStyleRef* ProjectileTrail(const CProjectile* p)
{
    auto it = Trails().find(p);
    return it == Trails().end() ? nullptr : &it->second;
}

void TouchProjectileTrail(CProjectile* p, float fSeconds)
{
    const Vec3 vWorld = *p->GetWorldPosition();
    const Vec3 vAngles(p->eRot.x, p->eRot.y, p->eRot.z);
    // The [] lookup creates an empty handle when the projectile has none, so this call can add a
    // table entry that must be released like any other.
    TouchTrailStyle(&Trails()[p], fSeconds, &p->mWorld, &vWorld, &vAngles);
}

void ReleaseProjectileTrail(CProjectile* p)
{
    // A projectile without a handle is accepted, so releasing twice does nothing the second time.
    // The detach needs the style held by the handle and therefore precedes the erase.
    auto it = Trails().find(p);
    if (it == Trails().end())
        return;
    DetachTrail(&it->second);
    Trails().erase(it);
}

void ClearProjectileTrails()
{
    // The pools are emptied as a whole, so the handles are dropped without detaching them one by
    // one.
    g_TrailManager.Clear();
    Trails().clear();
}

// ---- Bursts -----------------------------------------------------------------------------

bool ReduceEffects()
{
    // The frame rate is tested first, so at 8 frames per second or more no random number is drawn.
    // The number of draws thus varies with local speed, which only the presentation generator may
    // do.
    return g_StatsOverlay.m_fFrameRate < 8.0f && PresentationRandom() % 10 != 0;
}

void FillGroundBurst(EffectSpawnInfo* pRequest, const C3DMatrix* pLocal, int nRadius)
{
    const float r = float(nRadius);
    pRequest->adwWords[EW_KIND] = 7;
    pRequest->adwWords[EW_FLAGS] |= 0x2000F;
    SetPair(pRequest, EW_START_SIZE, 0.2f * r, 0.2f * r);
    SetPair(pRequest, EW_END_SIZE, 1.5f * r, 1.5f * r);
    // The point 0.1875 r ahead along the heading, in the local frame.
    const float fAhead = 0.1875f * r;
    // Row 3 of the matrix is the heading and row 4 the position. Only x and z come from them, so a
    // steep dive does not pull the end point into the ground.
    const float x = fAhead * pLocal->_31 + pLocal->_41;
    const float z = fAhead * pLocal->_33 + pLocal->_43;
    SetVec(pRequest, EW_END, x, pRequest->GetFloat(EW_POS + 1) + 0.75f * r, z);
    SetVec(pRequest, EW_END_SPREAD, 0.1875f * r, 0.75f * r, 0.1875f * r);
    SetPair(pRequest, EW_START_SPREAD, 0.0f, 0.0f);
    SetPair(pRequest, EW_END_SIZE_SPREAD, 0.0f, 0.0f);
    pRequest->adwWords[EW_FIRST_FRAME] = 4;
    pRequest->adwWords[EW_LAST_FRAME] = 11;
    pRequest->adwWords[EW_COLOUR] = 0xFFC400;
    pRequest->SetFloat(EW_LIGHT, r);
    pRequest->SetFloat(EW_LIGHT2, 2.0f * r);
}

void FillBaseBurst(EffectSpawnInfo* pRequest, const Vec3* pImpact, const C3DMatrix* pLocal, int nRadius, int bDirect)
{
    const float r = float(nRadius);
    SetVec(pRequest, EW_POS, pImpact->x, pImpact->y, pImpact->z);
    // Assigned, not ORed, which clears the bits that an earlier ground burst left in the kept
    // request.
    pRequest->adwWords[EW_FLAGS] = Lit(0x2, 0x702);
    if (bDirect) {
        pRequest->adwWords[EW_KIND] = 3;
        SetPair(pRequest, EW_START_SIZE, r, r);
        pRequest->adwWords[EW_COLOUR] = 0x00FFC4;
        pRequest->SetFloat(EW_LIGHT, r);
        pRequest->SetFloat(EW_LIGHT2, 2.0f * r);
    } else {
        FillGroundBurst(pRequest, pLocal, nRadius);
    }
}

void FillMissileSmoke(EffectSpawnInfo* pRequest, const Vec3* pImpact, int nRadius)
{
    // Unlike the base burst, this request is a caller's local, so it is zeroed before filling.
    // Radius 40 gives smoke that swells from 2 to 80, starting 2 above the impact.
    const float r = float(nRadius);
    *pRequest = {};
    pRequest->adwWords[EW_KIND] = 6;
    pRequest->adwWords[EW_FLAGS] = Lit(0x5000000E, 0x5000070E);
    SetVec(pRequest, EW_POS, pImpact->x, pImpact->y + 2.0f, pImpact->z);
    SetPair(pRequest, EW_START_SIZE, 2.0f, 2.0f);
    SetPair(pRequest, EW_END_SIZE, 2.0f * r, 2.0f * r);
    pRequest->adwWords[EW_FIRST_FRAME] = 3;
    pRequest->adwWords[EW_LAST_FRAME] = 1000;
    pRequest->adwWords[EW_COLOUR] = 0x00C4C4;
    pRequest->SetFloat(EW_LIGHT, r);
    pRequest->SetFloat(EW_LIGHT2, 2.0f * r);
}

void FillRocketPuff(EffectSpawnInfo* pRequest, const Vec3* pImpact)
{
    // Three separate statements fix the order of the draws. For non-negative draws the sideways
    // offsets run from -5 to 4 and the rise from 0 to 14, so a puff does not end below the impact.
    const int a = PresentationRandom() % 10 - 5;
    const int b = PresentationRandom() % 15;
    const int c = PresentationRandom() % 10 - 5;
    *pRequest = {};
    pRequest->adwWords[EW_KIND] = 6;
    pRequest->adwWords[EW_FLAGS] = Lit(0x1000000F, 0x1000030F);
    SetVec(pRequest, EW_POS, pImpact->x, pImpact->y, pImpact->z);
    SetVec(pRequest, EW_END, pImpact->x + float(c), pImpact->y + float(b), pImpact->z + float(a));
    SetPair(pRequest, EW_START_SIZE, 1.0f, 1.0f);
    SetPair(pRequest, EW_END_SIZE, 0.2f, 0.2f);
    pRequest->adwWords[EW_FIRST_FRAME] = 1;
    pRequest->adwWords[EW_LAST_FRAME] = 250;
    pRequest->adwWords[EW_COLOUR] = 0xC4C4C4;
    pRequest->SetFloat(EW_LIGHT, 15.0f);
}

void ShowProjectileImpactBurst(CProjectile* p, int bDirect)
{
    if (p->Type == SHELL_FLARE || dynamic_cast<CFlareProjectile*>(p))
        return;
    // Without a shell the radius is 0: the burst is still spawned, but the sizes scaled by the
    // radius become 0.
    const int nRadius = p->m_pShell ? p->m_pShell->nRadius : 0;
    // Tested before the rocket class because a burst rocket is also a CRocketProjectile; further
    // down, a direct hit would give it the base burst and the puffs. It shows a ground burst
    // whatever bDirect says.
    if (dynamic_cast<CBurstRocketProjectile*>(p)) {
        SetVec(&g_BurstRocketRequest, EW_POS, p->Impact.x, p->Impact.y, p->Impact.z);
        g_BurstRocketRequest.adwWords[EW_FLAGS] = Lit(0x2, 0x702);
        FillGroundBurst(&g_BurstRocketRequest, &p->mLocal, nRadius);
        SpawnEffect(&g_BurstRocketRequest);
        return;
    }
    if (dynamic_cast<CMissileProjectile*>(p)) {
        EffectSpawnInfo smoke;
        FillMissileSmoke(&smoke, &p->Impact, nRadius);
        SpawnEffect(&smoke);
        // Missiles, with their arc and dive subclasses, show the explosion even on a ground
        // impact. The puffs below stay out, as they also require the rocket class.
        bDirect = 1;
    }
    FillBaseBurst(&g_BaseBurstRequest, &p->Impact, &p->mLocal, nRadius, bDirect);
    SpawnEffect(&g_BaseBurstRequest);
    // A rocket that strikes the ground gets the ground burst alone; the puffs mark a direct hit.
    if (bDirect && dynamic_cast<CRocketProjectile*>(p)) {
        for (int i = 0; i < 4; ++i) {
            EffectSpawnInfo puff;
            FillRocketPuff(&puff, &p->Impact);
            SpawnEffect(&puff);
        }
    }
}

// ---- Emitters ---------------------------------------------------------------------------

void FillExhaustRequest(EffectSpawnInfo* pRequest)
{
    *pRequest = {};
    pRequest->adwWords[EW_KIND] = 7;
    pRequest->adwWords[EW_FLAGS] = 0x2100F;
    SetVec(pRequest, EW_POS, 0.0f, 0.0f, 0.0f);
    SetVec(pRequest, EW_END, 0.0f, 5.0f, 0.0f);
    SetPair(pRequest, EW_START_SIZE, 2.0f, 2.0f);
    SetPair(pRequest, EW_END_SIZE, 20.0f, 20.0f);
    pRequest->adwWords[EW_FIRST_FRAME] = 4;
    pRequest->adwWords[EW_LAST_FRAME] = 11;
    // AttachExhaustEmitter sets a rate that depends on speed after attaching.
    pRequest->adwWords[EW_RATE] = 4;
    SetVec(pRequest, EW_END_SPREAD, 5.0f, 5.0f, 1.0f);
    SetPair(pRequest, EW_START_SPREAD, 0.0f, 0.0f);
    SetPair(pRequest, EW_END_SIZE_SPREAD, 5.0f, 5.0f);
}

int ExhaustPeriod(float fSpeed)
{
    // A stopped or backward-moving projectile is treated as speed 20, which also keeps the
    // division valid. Speed 50 gives 40 ms, and from 200 upward the period stays at 10 ms, so the
    // caller's 1000 / period is at most 100.
    if (fSpeed <= 0.0f)
        fSpeed = 20.0f;
    // 2000 / v rather than 2 / v x 1000: under rounding toward zero the latter gives 99
    // at speed 20, where one puff each 100 ms is meant.
    const int nPeriod = FloatToInt(2000.0f / fSpeed);
    return nPeriod <= 10 ? 10 : nPeriod;
}

CEffectEmitter* AttachExhaustEmitter(CProjectile* p)
{
    EffectSpawnInfo request;
    FillExhaustRequest(&request);
    CEffectEmitter* pEmitter = p->AttachEffect(&request);
    if (!pEmitter)
        return nullptr;
    // One puff a period: the emitter counts its period in milliseconds.
    pEmitter->SetRate(1000 / ExhaustPeriod(p->m_Navigator.m_fCurrentSpeed));
    return pEmitter;
}

void FillWakeRequest(EffectSpawnInfo* pRequest, float fRadius, float fZ0, const Vec3* pHeading)
{
    *pRequest = {};
    pRequest->adwWords[EW_KIND] = 7;
    pRequest->adwWords[EW_FLAGS] = 0x6000100E;
    // Kind 7 with frames 12 to 15 identifies the wake to the RemoveEffects call in
    // SetSurfaceWakeState; change them together or the old wake stays beside the new one.
    pRequest->adwWords[EW_FIRST_FRAME] = 12;
    pRequest->adwWords[EW_LAST_FRAME] = 15;
    pRequest->adwWords[EW_RATE] = 5;
    SetPair(pRequest, EW_START_SIZE, 0.5f * fRadius, 0.5f * fRadius);
    SetPair(pRequest, EW_END_SIZE, 1.5f * fRadius, 1.5f * fRadius);
    SetVec(pRequest, EW_POS, 0.0f, 0.0f, fZ0);
    SetVec(pRequest, EW_DIRECTION, pHeading->x, pHeading->y, pHeading->z);
}

int SetSurfaceWakeState(CSurfaceProjectile* p, uint32_t dwState)
{
    // The qualified call runs the base version directly; a plain call would go to the class's own
    // SetState override. If the state is refused, the running wake is left untouched.
    if (!p->CGameObject::SetState(dwState))
        return 0;
    p->RemoveEffects(7, 12, 15);
    if (!(p->State & 0x30000000))
        return 1;
    // The heading is copied from row 3 of the world matrix now, so the request holds the direction
    // at the time of the state change.
    const Vec3 vHeading(p->mWorld._31, p->mWorld._32, p->mWorld._33);
    EffectSpawnInfo request;
    FillWakeRequest(&request, HorizontalRadius(p), p->aBox[0].z, &vHeading);
    if (CEffectEmitter* pEmitter = p->AttachEffect(&request))
        pEmitter->SetRate(4);
    return 1;
}

// ---- Flame sheet ------------------------------------------------------------------------

bool FillFlameSheet(EffectSpawnInfo* pRequest, const Vec3* pMuzzle, const Vec3* pAim, float fLength, float fTargetBox)
{
    const Vec3 d(pAim->x - pMuzzle->x, pAim->y - pMuzzle->y, pAim->z - pMuzzle->z);
    const float fDistance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negation so that a NaN distance is refused too, before the request is touched
    // and before the division by the distance below.
    if (!(fDistance > 0.0f))
        return false;
    // The sheet is shortened by 0.7 of the target's box diagonal. Length 60 and diagonal 10 give
    // 60 - 7 = 53, with 5.3 as the other size. A diagonal of 150 would take off 105, above the
    // limit of 100, so 3 is used and 57 remains.
    float s = 0.7f * fTargetBox;
    if (s > 100.0f)
        s = 3.0f;
    *pRequest = {};
    pRequest->adwWords[EW_KIND] = 8;
    pRequest->adwWords[EW_FLAGS] = Lit(0x20000002, 0x20000302);
    SetVec(pRequest, EW_POS, pMuzzle->x, pMuzzle->y, pMuzzle->z);
    SetPair(pRequest, EW_START_SIZE, (fLength - s) * 0.1f, fLength - s);
    pRequest->adwWords[EW_COLOUR] = 0x40C4FF;
    pRequest->SetFloat(EW_LIGHT, fLength);
    SetVec(pRequest, EW_DIRECTION, d.x / fDistance, d.y / fDistance, d.z / fDistance);
    return true;
}

bool FlameSheetsShown()
{
    // The static keeps the first answer, so a later change of the define has no effect until the
    // program restarts.
    static const bool s_bShown = g_EngineConfig.GetDefine("NOFLAME") != 1;
    return s_bShown;
}

void ShowFlameSheet(CProjectile* p, const Vec3* pAim, float fLength, const CGameObject* pMarker)
{
    if (!p->m_bShown || !FlameSheetsShown())
        return;
    // Without a marker the diagonal stays 0 and nothing is taken off the flame's length.
    float fBox = 0.0f;
    if (pMarker) {
        const Vec3& a = pMarker->aBox[0];
        const Vec3& b = pMarker->aBox[7];
        fBox = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    }
    EffectSpawnInfo request;
    // The projectile's current position serves as the muzzle, so this has to be called before it
    // moves away from there.
    if (FillFlameSheet(&request, p->GetWorldPosition(), pAim, fLength, fBox))
        SpawnEffect(&request);
}
