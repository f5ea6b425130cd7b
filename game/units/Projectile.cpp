// Projectiles in flight: birth, launch, the per-slice hit test, the burst and the list
// that owns them.
#include "units/Projectile.h"

#include "Euler.h"
#include "RecordBytes.h"
#include "effects/EffectSeams.h"
#include "landscape/Landscape.h"
#include "landscape/SimpleCamera.h"
#include "match/ComponentData.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "objects/Armed.h"
#include "objects/ObjectRecord.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"
#include "units/Blast.h"
#include "units/FlightPath.h"
#include "units/ProjectileEffects.h"
#include "units/ScorchMarks.h"

#include <cmath>
#include <cstring>

// Carries shots from birth to burst, and through a saved game. CreateProjectileBirth fills a birth
// message, BirthProjectile picks the class and AddProjectile puts it in g_ProjectileList, the
// owner of what is in flight, then launches it through InitFromBirth. UpdateProjectilesSlice steps
// the list: while UpdateSlice answers 1 the projectile flies on, and at 0 it has burst and is
// deleted. On load, ReadProjectilesInFlight builds projectiles in a separate vector, which either
// joins the list through AdoptProjectiles or is thrown away by DiscardProjectiles.
std::list<CProjectile*> g_ProjectileList;

namespace {

constexpr uint32_t kMovingBits = STATE_MOVING_KEPT;

bool IsShellType(int32_t nType, std::initializer_list<int32_t> types)
{
    for (int32_t t : types)
        if (t == nType)
            return true;
    return false;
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

// Each byte goes into the lane given by its place in the field, so byte 1 is shifted by 8 bits and
// byte 4 is back at shift 0. The place restarts with each call, so splitting or merging fields
// changes the sum.
uint32_t SumBytes(uint32_t dwSum, const void* pData, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    for (size_t i = 0; i < n; ++i) {
        uint32_t dwLane = uint32_t(p[i]) << (8 * (i % 4));
        dwSum = AddChecksumLanes(dwSum, dwLane);
    }
    return dwSum;
}

}  // namespace

// Gives 0 for a shooter that is not an armed unit.
float GetShooterMeritRatio(CGameObject* pShooter)
{
    const CArmed* pArmed = AsArmed(pShooter);
    return pArmed ? CArmed::GetMeritRatio(pArmed) : 0.0f;
}

float HorizontalRadius(const CGameObject* pObject) { return pObject ? pObject->fRadiusXZ : 0.0f; }

// The highest y among the box corners, starting from the first so that a box wholly below 0 still
// gives its real top. It is a height relative to the object: SegmentHitsTarget adds it to the
// world y.
float TopHeight(const CGameObject* pObject)
{
    float fTop = pObject->aBox[0].y;
    for (const Vec3& c : pObject->aBox)
        fTop = c.y > fTop ? c.y : fTop;
    return fTop;
}

// Builds the object at the birth position but does not launch it: InitFromBirth must follow once
// the whole object exists, because it calls PlaceAtLaunch, which the derived classes replace.
CProjectile::CProjectile(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell) : CMoveable(nullptr, nullptr)
{
    Type = static_cast<uint32_t>(pShell->nTypeCode);
    // A projectile has no object index, so it is reached through g_ProjectileList and not through
    // GetGameObject.
    m_oi = kNoObject;
    m_wPlayer = pMsg->wOwner;
    // An owner outside the player table gets no colour instead of reading past g_aPlayers.
    CPlayerColour* pColour = pMsg->wOwner < kPlayerCount ? &g_aPlayers[pMsg->wOwner] : nullptr;
    Init(pShell->pModel, pColour, NODE_KIND_GAME_OBJECT);
    SetPosition(pMsg->vPosition);
    SetRotation(pMsg->vRotation.x, pMsg->vRotation.y, pMsg->vRotation.z);
    Show();
    m_bShown = 1;
    if (g_pLandscape)
        g_pLandscape->AssignToTile(this);
    QuantizeTransform();
    m_Navigator.Init(this);
}

CProjectile::~CProjectile() = default;

CFlameProjectile::CFlameProjectile(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell)
    : CProjectile(pMsg, pShell)
{
    // The base constructor has just shown the model; InitFromBirth does not show it again, so the
    // flame's own model stays hidden.
    Hide();
}

CSurfaceProjectile::CSurfaceProjectile(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell)
    : CProjectile(pMsg, pShell)
{
    if (g_pLandscape)
        g_pLandscape->PlaceOnGround(this, 0, 0.0f);
}

bool CSurfaceProjectile::SetState(uint32_t dwBits) { return SetSurfaceWakeState(this, dwBits) != 0; }

CGameObject* CProjectile::GetTarget() const { return GetGameObject(m_oiImpendingImpact); }

// Fills the fields from the message and the shell, then launches. With bLaunch 0, as when loading,
// it stops before the launch, and the saved record supplies the position and flight state instead.
void CProjectile::InitFromBirth(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell, int bLaunch)
{
    m_oiShotBy = kNoObject;
    m_oiImpendingImpact = kNoObject;
    bImpendingImpact = 0;
    m_pShell = pShell;
    m_hpCauses = static_cast<uint32_t>(pShell->nDamage);
    // Hit points start equal to the damage the shell does.
    m_dwMaxHitPoints = m_dwCurrentHitPoints = m_hpCauses;
    m_usDamageRadius = static_cast<uint16_t>(pShell->nRadius);
    m_Navigator.m_fCurrentSpeed = static_cast<float>(pMsg->nSpeed);
    m_oiImpendingImpact = pMsg->oiTarget;
    m_oiShotBy = pMsg->oiShooter;
    if (!bLaunch)
        return;
    CGameObject* pShooter = GetGameObject(m_oiShotBy);
    // Without a shooter nothing below runs: no launch, no Origin and no moving state.
    if (!pShooter)
        return;
    CGameObject marker(nullptr, nullptr);
    marker.SetPosition(pMsg->vTargetPosition);
    marker.UpdateTransform(0);
    marker.vWorldPos = pMsg->vTargetPosition;
    CGameObject* pTarget = GetTarget();
    if (pTarget) {
        std::memcpy(marker.aBox, pTarget->aBox, sizeof marker.aBox);
        marker.fRadiusXZ = pTarget->fRadiusXZ;
        if (pTarget->IsVisible())
            marker.Show();
        else
            marker.Hide();
    } else
        marker.Hide();
    // The position must be set and the transform updated before the world position is read, or
    // Origin and the first hit-test segment would start from the old place.
    PlaceAtLaunch(pShooter, pMsg);
    UpdateTransform(0);
    Origin = m_vPrevPosition = *GetWorldPosition();
    m_vPrevTargetPosition = marker.vWorldPos;
    float dx = m_vPrevTargetPosition.x - Origin.x, dz = m_vPrevTargetPosition.z - Origin.z;
    // Horizontal distance to the target's edge, not its centre. From (0, 0) to (30, 40) with a
    // radius of 5 it is 50 - 5 = 45; it is negative when the launch point lies inside the radius.
    m_fOrgDistanceToTarget = std::sqrt(dx * dx + dz * dz) - (pTarget ? HorizontalRadius(pTarget) : 0.0f);
    // One visible end of the shot is enough to show it, and the local player's own shots are shown
    // regardless. The result depends on the machine.
    m_bShown = pShooter->IsVisible() || marker.IsVisible() || pShooter->m_wPlayer == g_nLocalPlayer;
    Launch(&marker);
    m_Navigator.m_Spline.Start(g_dwGameTime);
    SetState(kMovingBits);
    if (!m_bShown)
        Hide();
}

// Keeps only the heading; pitch and roll are zeroed, so the shot starts level. The classes that
// use PlaceFull keep all three angles.
void CProjectile::PlaceAtLaunch(CGameObject* /*pShooter*/, const ProjectileBirthMessage* pMsg)
{
    SetPosition(pMsg->vPosition);
    SetRotation(0.0f, pMsg->vRotation.y, 0.0f);
}

namespace {
void PlaceFull(CProjectile* p, const ProjectileBirthMessage* pMsg)
{
    p->SetPosition(pMsg->vPosition);
    p->SetRotation(pMsg->vRotation.x, pMsg->vRotation.y, pMsg->vRotation.z);
}
}  // namespace

void CMissileProjectile::PlaceAtLaunch(CGameObject*, const ProjectileBirthMessage* pMsg) { PlaceFull(this, pMsg); }
void CRocketProjectile::PlaceAtLaunch(CGameObject*, const ProjectileBirthMessage* pMsg) { PlaceFull(this, pMsg); }
void CSurfaceProjectile::PlaceAtLaunch(CGameObject*, const ProjectileBirthMessage* pMsg) { PlaceFull(this, pMsg); }
void CFlameProjectile::PlaceAtLaunch(CGameObject*, const ProjectileBirthMessage* pMsg) { PlaceFull(this, pMsg); }

void CBombProjectile::PlaceAtLaunch(CGameObject* pShooter, const ProjectileBirthMessage* pMsg)
{
    // The carrier: climb while each parent is moving and out in the field (not inside a
    // carrier). The bomb's speed is the world's: whether this machine's player has the
    // carrier in sight does not change it.
    C3DObject* pTop = pShooter;
    // The limit ends the climb even if the parent chain loops back on itself.
    for (int n = 0; n < kLoopSentryLimit && pTop->pParent; ++n) {
        CGameObject* pParent = AsGameObject(pTop->pParent);
        if (!pParent || pParent->m_oiContainedBy != kNoObject || !(pParent->Type & TYPE_MOVING))
            break;
        pTop = pParent;
    }
    // A carrier that is not a moving unit leaves the speed from the message in force.
    if (CMoveable* pCarrier = AsMoveable(static_cast<CGameObject*>(pTop)))
        m_Navigator.m_fCurrentSpeed = pCarrier->m_Navigator.m_fCurrentSpeed;
    SetPosition(pMsg->vPosition);
    // The order is set before the angles, so that they are applied under it.
    SetRotationOrder(CEuler::ORDER_258);
    SetRotation(pMsg->vRotation.x, pMsg->vRotation.y, pMsg->vRotation.z);
}

void CProjectile::ShowImpactBurst(int bDirect)
{
    if (Type != SHELL_FLARE)
        ShowProjectileImpactBurst(this, bDirect);
}

// Moves the projectile along its track between slices. It answers 0 once the track has finished,
// but does not end the projectile; UpdateSlice does that.
int CProjectile::UpdateAnimations()
{
    m_Navigator.UpdateFrame();
    if (m_Navigator.m_LastSplineState == NAV_TRACK_FINISHED)
        return 0;
    return CGameObject::UpdateAnimations();
}

// Tests whether the path of the last slice passed through the target's upright cylinder. It takes
// the point on the line through a and b nearest the target's earlier position, then checks its
// horizontal distance and height. With a (0, 10, 0), b (10, 0, 0) and a target at x 5, z 1, radius
// 2, base 0 and top 8, s is 50 / 100 = 0.5 and the point is (5, 5, 0): 1 < 4 and 0 < 5 < 8, a hit.
bool SegmentHitsTarget(const Vec3& a, const Vec3& b, const Vec3& vTargetPrev, const CGameObject* pTarget)
{
    float r = HorizontalRadius(pTarget);
    float ex = b.x - a.x, ez = b.z - a.z;
    float L2 = ex * ex + ez * ez;
    // Hardly any horizontal movement: dividing by L2 would be meaningless or a division by zero,
    // so only the horizontal distance from a is tested, without the height.
    if (L2 < 0.005f) {
        float qx = vTargetPrev.x - a.x, qz = vTargetPrev.z - a.z;
        return qx * qx + qz * qz < r * r;
    }
    float s = ((vTargetPrev.x - a.x) * ex + (vTargetPrev.z - a.z) * ez) / L2;
    Vec3 c(a.x + s * ex, a.y + s * (b.y - a.y), a.z + s * ez);
    float qx = vTargetPrev.x - c.x, qz = vTargetPrev.z - c.z;
    float y0 = pTarget->vWorldPos.y;
    return qx * qx + qz * qz < r * r && y0 < c.y && c.y < y0 + TopHeight(pTarget);
}

// Finds where the path enters the target, by solving a quadratic for the crossing of the
// horizontal line with a circle round it. From x -10 to 10 through a target at 0 with radius 5,
// the circle is 4.5 wide, the roots are 0.275 and 0.725, and the smaller gives x = -4.5, the near
// side.
Vec3 SegmentImpactPoint(const Vec3& a, const Vec3& b, const CGameObject* pTarget)
{
    const Vec3& c = pTarget->vWorldPos;
    float ex = b.x - a.x, ez = b.z - a.z;
    float fa = ex * ex + ez * ez;
    // A horizontal step shorter than about 1.4 units is too short to be worth solving; its end
    // point is used.
    if (fa < 2.0f)
        return b;
    float r = HorizontalRadius(pTarget);
    // The circle is first drawn at nine tenths of the radius, which puts the burst slightly inside
    // the target's edge.
    float e = 0.9f * r;
    float acx = a.x - c.x, acz = a.z - c.z;
    float fb = 2.0f * (ex * acx + ez * acz);
    float fc = acx * acx + acz * acz - e * e;
    float disc = fb * fb - 4.0f * fa * fc;
    // The path misses the smaller circle, so the full radius is tried. If that is missed too, the
    // end of the step stands.
    if (disc < 0.0f) {
        fc = acx * acx + acz * acz - r * r;
        disc = fb * fb - 4.0f * fa * fc;
        if (disc < 0.0f)
            return b;
    }
    float s;
    // The line just touches the circle: both roots are the same, so one is enough.
    if (disc < 0.0005f)
        s = -fb / (2.0f * fa);
    else {
        float root = std::sqrt(disc);
        float s1 = (-fb + root) / (2.0f * fa), s2 = (-fb - root) / (2.0f * fa);
        s = s1 < s2 ? s1 : s2;
    }
    return Vec3(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z));
}

// Checks this slice's movement for a hit on the target, then for the end of the track. It answers
// 0 after a burst, which tells UpdateProjectilesSlice to delete the projectile, so nothing may use
// it afterwards.
int CProjectile::UpdateSlice(int /*bStep*/)
{
    UpdateTransform(0);
    Vec3 vP = *GetWorldPosition();
    const CSpline& spline = m_Navigator.m_Spline;
    bool bFinished = spline.m_dwLastTime - spline.m_dwStartTime >= spline.GetDuration();
    CGameObject* pTarget = GetTarget();
    bImpendingImpact = 0;
    float d = 0.0f;
    if (pTarget) {
        d = OctagonalDistance3D(vP, pTarget->vWorldPos);
        // Set when the blast would reach the target's edge: a damage radius of 10 and a target
        // radius of 3 set it at distance 12, but not at 13.
        bImpendingImpact = static_cast<float>(m_usDamageRadius) + HorizontalRadius(pTarget) > d;
    }
    bool bHit = false;
    // The closer tests run only when a hit is near or the flight is over. A target already
    // destroyed cannot be hit directly; the projectile then flies on to its ground impact.
    if ((bFinished || bImpendingImpact) && pTarget && !(pTarget->State & STATE_DESTROYED)) {
        // A structure must be entered more deeply: with radius 8 the distance must be under 6,
        // while for other targets under 8 will do.
        float f = (pTarget->Type & TYPE_STRUCTURE) ? 0.75f : 1.0f;
        if (HorizontalRadius(pTarget) * f > d) {
            bHit = true;
            Impact = vP;
        } else if (SegmentHitsTarget(m_vPrevPosition, vP, m_vPrevTargetPosition, pTarget)) {
            bHit = true;
            Impact = SegmentImpactPoint(m_vPrevPosition, vP, pTarget);
        }
    }
    // Updated only after the tests, which need both positions from the slice before.
    m_vPrevPosition = vP;
    if (pTarget)
        m_vPrevTargetPosition = pTarget->vWorldPos;
    if (bHit) {
        if (HasType(State, kMovingBits))
            SetState(STATE_STOPPED);
        bImpendingImpact = 0;
        // Impact must be set by now: the sound, the burst and the blast all use it.
        OnDirectHit();
        return 0;
    }
    if (bFinished) {
        // The track ended without a direct hit, so the projectile bursts where it is.
        Impact = vP;
        if (HasType(State, kMovingBits))
            SetState(STATE_STOPPED);
        OnGroundImpact();
        return 0;
    }
    return 1;
}

void CProjectile::OnDirectHit()
{
    if (m_wPlayer < kPlayerCount)
        ++g_aPlayers[m_wPlayer].m_anPeriod[STAT_HITS];
    CGameObject* pTarget = GetTarget();
    if (!pTarget)
        return;
    pTarget->PlayEventSound(Type, &Impact);
    // The burst comes before Explode, which hides the projectile and would make this test fail.
    if (IsVisible())
        ShowImpactBurst(1);
    Explode(m_oiShotBy);
}

void CProjectile::PlayImpactSound()
{
    if (IsShellType(int32_t(Type), {SHELL_MISSILE_A, SHELL_MISSILE_B, SHELL_MISSILE_C, SHELL_BOMB, SHELL_ARC_MISSILE}))
        PlaySound(8, &Impact);
}

// Counts a miss even though the blast still goes off at full damage around the impact point.
void CProjectile::OnGroundImpact()
{
    PlayImpactSound();
    PaintProjectileScorch(this);
    if (m_wPlayer < kPlayerCount)
        ++g_aPlayers[m_wPlayer].m_anPeriod[STAT_MISSES];
    if (IsVisible())
        ShowImpactBurst(0);
    Explode(m_oiShotBy);
}

// Applies the blast at Impact and takes the projectile off the scene. It does not free it; the
// slice loop does that once UpdateSlice has answered 0.
void CProjectile::Explode(uint16_t oiShooter)
{
    BlastInfo blast;
    // Damage and radius come from the projectile's own fields, not from the shell, so values
    // restored from a saved game count.
    blast.nDamage = static_cast<int32_t>(m_hpCauses);
    blast.vCentre = Impact;
    blast.wRadius = m_usDamageRadius;
    blast.oiSource = oiShooter;
    blast.nPlayer = m_wPlayer;
    blast.pProjectile = this;
    ApplyBlastDamage(&blast);
    Vec3 vCamera(g_CameraMatrix._41, g_CameraMatrix._42, g_CameraMatrix._43);
    // Only blasts within 450 units of the camera, measured horizontally, add a camera shake, with
    // the damage radius as its size.
    if (OctagonalDistanceXZ(vCamera, Impact) < 450.0f)
        g_ShakeSources.push_back({{Impact.x, Impact.y, Impact.z}, static_cast<float>(m_usDamageRadius)});
    Hide();
    if (pParent)
        pParent->Detach(this, 0);
}

// The fields and their order must match ReadRecord exactly, as nothing in the record names them.
void CProjectile::Save(std::vector<uint8_t>& out) const
{
    CMoveable::Save(out);
    PutVec(out, Origin);
    PutVec(out, Impact);
    PutF32(out, m_fOrgDistanceToTarget);
    PutVec(out, m_vPrevPosition);
    PutVec(out, m_vPrevTargetPosition);
}

// Reads into locals first, so a record that ends early leaves these fields untouched. With bApply
// false the bytes are still consumed but nothing changes.
bool CProjectile::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CMoveable::ReadRecord(in, nLength, bApply))
        return false;
    // With no length given, only the base part is read and the projectile's own fields keep their
    // values.
    if (nLength <= 0)
        return true;
    Vec3 vOrigin, vImpact, vPrev, vPrevTarget;
    float fDistance;
    if (!ReadVec(in, &vOrigin) || !ReadVec(in, &vImpact) || !in.ReadF32(&fDistance) || !ReadVec(in, &vPrev) ||
        !ReadVec(in, &vPrevTarget))
        return false;
    if (bApply) {
        Origin = vOrigin;
        Impact = vImpact;
        m_fOrgDistanceToTarget = fDistance;
        m_vPrevPosition = vPrev;
        m_vPrevTargetPosition = vPrevTarget;
    }
    return true;
}

// Continues from the base class's sum. m_bShown is not added here: it depends on the local player,
// so it can differ between machines running the same match.
void CProjectile::ComputeChecksum()
{
    CMoveable::ComputeChecksum();
    uint32_t s = Checksum;
    s = SumBytes(s, &m_hpCauses, 4);
    s = SumBytes(s, &m_usDamageRadius, 2);
    s = SumBytes(s, &m_oiImpendingImpact, 2);
    s = SumBytes(s, &bImpendingImpact, 4);
    s = SumBytes(s, &Origin, 12);
    s = SumBytes(s, &Impact, 12);
    s = SumBytes(s, &m_fOrgDistanceToTarget, 4);
    s = SumBytes(s, &m_vPrevPosition, 12);
    s = SumBytes(s, &m_vPrevTargetPosition, 12);
    Checksum = s;
}

void CProjectile::Dump(int /*nLevel*/)
{
    g_BugTrace.PrintfDefault(
        "%d - shot by %d Origin=(%f,%f,%f) Impact=(%f,%f,%f) bImpendingImpact=%d m_hpCauses=%d "
        "m_usDamageRadius=%d m_oiImpendingImpact=%d m_fOrgDistanceToTarget=%f m_vPrevPosition=(%f %f %f) "
        "m_vPrevTargetPosition=(%f %f %f) index=%d\n",
        g_nAISlice, m_oiShotBy, double(Origin.x), double(Origin.y), double(Origin.z), double(Impact.x),
        double(Impact.y), double(Impact.z), bImpendingImpact, int(m_hpCauses), int(m_usDamageRadius),
        int(m_oiImpendingImpact), double(m_fOrgDistanceToTarget), double(m_vPrevPosition.x),
        double(m_vPrevPosition.y), double(m_vPrevPosition.z), double(m_vPrevTargetPosition.x),
        double(m_vPrevTargetPosition.y), double(m_vPrevTargetPosition.z), index);
}

namespace {
// The class of the shell's type code, built but not launched.
CProjectile* NewProjectile(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell)
{
    CProjectile* p;
    switch (pShell->nTypeCode) {
    case SHELL_MISSILE_A: case SHELL_MISSILE_B: case SHELL_MISSILE_C: p = new CMissileProjectile(pMsg, pShell); break;
    case SHELL_ROCKET_A: case SHELL_ROCKET_B: p = new CRocketProjectile(pMsg, pShell); break;
    case SHELL_FLAME: p = new CFlameProjectile(pMsg, pShell); break;
    case SHELL_BOMB: p = new CBombProjectile(pMsg, pShell); break;
    case SHELL_ARC_MISSILE: p = new CArcMissileProjectile(pMsg, pShell); break;
    case SHELL_DIVE_MISSILE: p = new CDiveMissileProjectile(pMsg, pShell); break;
    case SHELL_BURST_ROCKET: p = new CBurstRocketProjectile(pMsg, pShell); break;
    case SHELL_SURFACE: p = new CSurfaceProjectile(pMsg, pShell); break;
    case SHELL_FLARE: p = new CFlareProjectile(pMsg, pShell); break;
    // A type code without its own class flies as a plain projectile.
    default: p = new CProjectile(pMsg, pShell); break;
    }
    return p;
}
}  // namespace

CProjectile* BirthProjectile(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell, int nWeaponKind)
{
    if (!pMsg || !pShell)
        return nullptr;
    CProjectile* p = NewProjectile(pMsg, pShell);
    p->index = nWeaponKind;
    AddProjectile(p, pMsg, pShell);
    return p;
}

// The projectile is in the list before it is launched, so it is owned, and stepped in the next
// pass, even if InitFromBirth stops early for want of a shooter.
void AddProjectile(CProjectile* p, const ProjectileBirthMessage* pMsg, const ShellSpec* pShell)
{
    g_ProjectileList.push_back(p);
    p->InitFromBirth(pMsg, pShell, 1);
}

// Fills a birth message from the weapon's data and launches at once. The muzzle, rotation and aim
// point must not be null. The owner is taken from the shooter, and nSlot becomes the projectile's
// index.
void CreateProjectileBirth(const ShellSpec* pShell, const Vec3* pMuzzle, const CEuler* pRotation, uint16_t wShooter,
                           int nValue, uint16_t wTarget, int nProjectileFigure, const Vec3* pAimPoint, int nSlot)
{
    // A weapon without a shell has nothing to launch.
    CGameObject* pShooter = GetGameObject(wShooter);
    if (!pShell || !pShooter)
        return;
    ProjectileBirthMessage msg;
    msg.wOwner = pShooter->m_wPlayer;
    msg.nShellRow = pShell->nIndex;
    msg.vPosition = *pMuzzle;
    msg.vRotation = Vec3(pRotation->x, pRotation->y, pRotation->z);
    msg.nRotationOrder = pRotation->m_nOrder;
    msg.oiShooter = wShooter;
    msg.oiTarget = wTarget;
    msg.wWeaponValue = uint16_t(nValue);
    msg.nSpeed = nProjectileFigure;
    msg.vTargetPosition = *pAimPoint;
    BirthProjectile(&msg, pShell, nSlot);
}

namespace {
// Frees one projectile but does not take it out of any list; each caller must erase the pointer or
// clear its container.
void DeleteProjectile(CProjectile* p)
{
    p->m_bTrailActive = 0;
    ReleaseProjectileTrail(p);
    // Taken off its parent before it is freed, so the landscape tile is not left with a pointer to
    // a deleted child.
    if (p->pParent)
        p->pParent->Detach(p, 0);
    p->C3DObject::Destroy();  // the scene children, not the game object's destruction
    delete p;
}
}  // namespace

void UpdateProjectilesSlice()
{
    for (auto it = g_ProjectileList.begin(); it != g_ProjectileList.end();) {
        // The next position is taken first, because erasing makes the current iterator unusable
        // while leaving the others in the list valid.
        auto next = std::next(it);
        if (!(*it)->UpdateSlice(1)) {
            DeleteProjectile(*it);
            g_ProjectileList.erase(it);
        }
        it = next;
    }
}

// The sums are added in list order, which is the order of birth.
void AddProjectileChecksums()
{
    for (CProjectile* p : g_ProjectileList) {
        p->ComputeChecksum();
        AddToFrameChecksum(p->Checksum);
    }
}

void UpdateProjectilesBetweenSlices()
{
    const float fSeconds = static_cast<float>(g_dwGameTime) / 1000.0f;
    for (CProjectile* p : g_ProjectileList) {
        // The answer is ignored: a projectile at the end of its track stays in the list until the
        // next slice makes it burst.
        p->UpdateAnimations();
        if (p->m_bTrailActive)
            TouchProjectileTrail(p, fSeconds);
    }
}

void QuantizeProjectiles()
{
    for (CProjectile* p : g_ProjectileList)
        p->QuantizeTransform();
}

void ForgetProjectiles()
{
    // Those on a landscape tile go with the landscape; one that no tile holds would be
    // owned by nobody once the list lets go of it.
    for (CProjectile* p : g_ProjectileList)
        if (!p->pParent)
            DeleteProjectile(p);
    g_ProjectileList.clear();
}

// Unlike ForgetProjectiles, deletes even those on a landscape tile, for when the landscape stays,
// and then clears the trails. The pointers in the list are dead from the loop until the clear.
void DropAllProjectiles()
{
    for (CProjectile* p : g_ProjectileList) {
        p->Hide();
        DeleteProjectile(p);
    }
    g_ProjectileList.clear();
    ClearProjectileTrails();
}

// ---- Saved games ----------------------------------------------------------------------------

namespace {

// The part of a projectile's entry before its record: shell table and row, owner, weapon
// kind, shooter, target, impending impact, damage, damage radius, shown flag, birth point
// and the record's length.
constexpr size_t kProjectileEntryHeadBytes = 2 + 2 + 2 + 4 + 2 + 2 + 4 + 4 + 2 + 4 + 12 + 4;
// More projectiles than this are never in flight at once (a damaged count is refused unread).
constexpr int32_t kMaxProjectilesInFlight = 1 << 20;

// The player and row of the shell table that holds the shell; false for a shell of no table.
bool FindShellRow(const ShellSpec* pShell, uint16_t* pnTable, uint16_t* pnRow)
{
    // Finds the table by asking which player's array the pointer lies in; the row is its distance
    // from the first record. The third record of player 1's table gives table 1, row 2.
    for (int t = 0; t < kMaxPlayers; ++t) {
        const ShellSpec* pFirst = &g_aShells[t][0];
        if (pShell >= pFirst && pShell < pFirst + kShellRecords) {
            *pnTable = uint16_t(t);
            *pnRow = uint16_t(pShell - pFirst);
            return true;
        }
    }
    return false;
}

bool IsIndexOrNone(uint16_t oi)
{
    return oi == kNoObject || oi < kMaxObjects;
}

}  // namespace

// A saved projectile names its shell by table and row, since a pointer means nothing in a file.
// Those whose shell is in no table are left out, and so the entries are gathered first: the count
// written ahead of them must be exact.
void SaveProjectilesInFlight(std::vector<uint8_t>& out)
{
    struct Entry {
        const CProjectile* p;
        uint16_t nTable, nRow;
    };
    std::vector<Entry> entries;
    for (const CProjectile* p : g_ProjectileList) {
        Entry e{p, 0, 0};
        if (p->m_pShell && FindShellRow(p->m_pShell, &e.nTable, &e.nRow))
            entries.push_back(e);
    }
    PutU32(out, uint32_t(entries.size()));
    for (const Entry& e : entries) {
        const CProjectile* p = e.p;
        PutU16(out, e.nTable);
        PutU16(out, e.nRow);
        PutU16(out, p->m_wPlayer);
        PutU32(out, uint32_t(p->index));
        PutU16(out, p->m_oiShotBy);
        PutU16(out, p->m_oiImpendingImpact);
        PutU32(out, uint32_t(p->bImpendingImpact));
        PutU32(out, p->m_hpCauses);
        PutU16(out, p->m_usDamageRadius);
        PutU32(out, uint32_t(p->m_bShown));
        PutVec(out, p->Origin);
        // The record's length goes before it.
        const size_t nAt = out.size();
        // The length is not known until the record is written, so four zero bytes hold its place
        // and are filled in afterwards, low byte first: 300 becomes 2C 01 00 00. The length does
        // not count its own four bytes.
        PutU32(out, 0);
        p->Save(out);
        p->SaveRest(out);
        const uint32_t cbRecord = uint32_t(out.size() - nAt - 4);
        for (int k = 0; k < 4; ++k)
            out[nAt + size_t(k)] = uint8_t(cbRecord >> (8 * k));
    }
}

// Builds the saved projectiles into pOut without touching g_ProjectileList, so a damaged file
// leaves the running list as it was. Any failure deletes those already built and empties pOut.
bool ReadProjectilesInFlight(CRecordReader& in, int nVersion, std::vector<CProjectile*>* pOut, std::string* pstrError)
{
    const auto refuse = [pOut, pstrError](const std::string& why) {
        DiscardProjectiles(pOut);
        if (pstrError)
            *pstrError = why;
        return false;
    };
    int32_t nCount = 0;
    if (!in.ReadCount(kMaxProjectilesInFlight, kProjectileEntryHeadBytes, &nCount))
        return refuse("the projectiles in flight are damaged");
    for (int32_t i = 0; i < nCount; ++i) {
        const std::string strWhich = "projectile " + std::to_string(i) + " in flight";
        uint16_t nTable = 0, nRow = 0, wOwner = 0, oiShooter = 0, oiTarget = 0, wRadius = 0;
        int32_t nKind = 0, bImpending = 0, bShown = 0;
        uint32_t dwDamage = 0, cbRecord = 0;
        Vec3 vBirth;
        if (!in.ReadU16(&nTable) || !in.ReadU16(&nRow) || !in.ReadU16(&wOwner) || !in.ReadI32(&nKind) ||
            !in.ReadU16(&oiShooter) || !in.ReadU16(&oiTarget) || !in.ReadI32(&bImpending) || !in.ReadU32(&dwDamage) ||
            !in.ReadU16(&wRadius) || !in.ReadI32(&bShown) || !ReadVec(in, &vBirth) || !in.ReadU32(&cbRecord))
            return refuse("the file ends in " + strWhich);
        // The table number is checked first, because the last test uses it as an index. The row
        // must also be among the rows that player's table really holds.
        if (nTable >= kMaxPlayers || nRow >= kShellRecords || nRow >= g_anShellCount[nTable])
            return refuse(strWhich + ": its shell is in no table");
        if (wOwner >= kMaxPlayers)
            return refuse(strWhich + ": its owner " + std::to_string(wOwner) + " is no player");
        if (!IsIndexOrNone(oiShooter) || !IsIndexOrNone(oiTarget) || (bImpending != 0 && bImpending != 1) ||
            (bShown != 0 && bShown != 1) || nKind < 0)
            return refuse(strWhich + ": its values are damaged");
        // Checked before the record is opened, so a damaged length cannot make it run past the
        // data.
        if (cbRecord > in.Left())
            return refuse("the file ends in " + strWhich + "'s record");
        const ShellSpec* pShell = &g_aShells[nTable][nRow];
        ProjectileBirthMessage msg;
        msg.wOwner = wOwner;
        msg.nShellRow = nRow;
        msg.vPosition = vBirth;
        msg.oiShooter = oiShooter;
        msg.oiTarget = oiTarget;
        CProjectile* p = NewProjectile(&msg, pShell);
        // Handed to pOut at once, so that a failure in its record below also frees this one.
        pOut->push_back(p);
        p->index = nKind;
        p->InitFromBirth(&msg, pShell, 0);
        // InitFromBirth has just filled these from the shell, so the saved values must come after
        // it.
        p->m_hpCauses = dwDamage;
        p->m_usDamageRadius = wRadius;
        p->bImpendingImpact = bImpending;
        p->m_bShown = bShown;
        // The record gets a reader limited to its own length. It must be used up exactly: bytes
        // left over are refused just as missing ones are. The outer reader is then moved past it
        // separately.
        CRecordReader record(in.Here(), cbRecord);
        if (!p->LoadRecord(record, nVersion) || (nVersion >= kWholeStateRecordVersion && !p->LoadRest(record)) ||
            record.Left() != 0)
            return refuse(strWhich + ": its record is damaged");
        in.Skip(cbRecord);
    }
    return true;
}

// The list owns the projectiles from here on, so the caller must not discard the vector
// afterwards. They join at the end in their saved order, which keeps the order of stepping and of
// checksums.
void AdoptProjectiles(const std::vector<CProjectile*>& projectiles)
{
    g_ProjectileList.insert(g_ProjectileList.end(), projectiles.begin(), projectiles.end());
    // A flare's light and glare are no part of its record: one restored in the air shines again.
    for (CProjectile* p : projectiles)
        if (dynamic_cast<CFlareProjectile*>(p))
            AttachFlareLights(p);
}

// Only for projectiles that were not adopted; deleting adopted ones would leave dead pointers in
// g_ProjectileList.
void DiscardProjectiles(std::vector<CProjectile*>* pProjectiles)
{
    for (CProjectile* p : *pProjectiles)
        DeleteProjectile(p);
    pProjectiles->clear();
}

