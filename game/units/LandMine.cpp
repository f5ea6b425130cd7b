// The land mine: its fall, arming, the trigger test over the object grid around it, the
// explosion, the per-player detection flags and its record.
#include "units/LandMine.h"

#include "3derr.h"
#include "RecordBytes.h"
#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"
#include "landscape/GroundHeight.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Teams.h"
#include "movement/ObjectGrid.h"
#include "movement/PathPlanner.h"
#include "objects/EnemyList.h"
#include "objects/ObjectRecord.h"
#include "shell/TraceFile.h"
#include "units/Blast.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr int kExplosionSound = 33;

// Guards every index into m_abDetected; a player number outside the range is treated as one who
// has not detected the mine.
bool IsPlayer(int nPlayer) { return nPlayer >= 0 && nPlayer < kMaxPlayers; }

} // namespace

CLandMine::CLandMine(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CMoveable(pMsg, pSpec)
{
    FreeSpriteCache();
    // A mine never occupies a grid cell.
    RemoveFromGrid(this);
    // The mine answers its navigator's orders itself, through the three handlers below that leave
    // it where it is.
    if (HasNavigator())
        m_Navigator.m_pOrders = this;
}

CLandMine::~CLandMine()
{
    // Unhooks the mine before its base classes are destroyed, so the navigator does not keep a
    // pointer to an object that is going away.
    m_Navigator.m_pOrders = nullptr;
}

CLandMine* AsLandMine(CGameObject* pObject)
{
    if (!pObject || !HasType(pObject->Type, TYPE_LANDMINE))
        return nullptr;
    // The type tag is tested first and the cast confirms the class; the result is null when either
    // one fails, so callers must check it.
    return dynamic_cast<CLandMine*>(pObject);
}

bool IsMineVisibleTo(CGameObject* pMine, int nPlayer)
{
    if (CLandMine* p = AsLandMine(pMine))
        return p->IsVisibleTo(nPlayer);
    // Any other object is reported visible to its own player only, and a null pointer to nobody.
    return pMine && pMine->m_wPlayer == nPlayer;
}

int32_t* LandMineDetectedFlags(CGameObject* pObject)
{
    CLandMine* pMine = AsLandMine(pObject);
    // Points into the mine itself, with kMaxPlayers entries. It must not be kept beyond the mine's
    // life.
    return pMine ? pMine->m_abDetected : nullptr;
}

// Stays empty because Explode spawns the mine's own flash and crater.
void CLandMine::ShowDestructionEffects() {}

void CLandMine::EnableRenderCallback() {}

bool CLandMine::IsVisibleTo(int nPlayer) const
{
    if (nPlayer == m_wPlayer)
        return true;
    return IsPlayer(nPlayer) && m_abDetected[nPlayer] != 0;
}

void CLandMine::SetDetected(int nPlayer, bool bDetected)
{
    if (IsPlayer(nPlayer))
        m_abDetected[nPlayer] = bDetected ? 1 : 0;
}

int CLandMine::GetCursorId()
{
    if (m_wPlayer == g_nLocalPlayer)
        return 1;
    return IsVisibleTo(g_nLocalPlayer) ? 7 : 0;
}

void CLandMine::SetSeenBy(int nPlayer)
{
    // A player who has not detected the mine is not recorded as having seen it.
    if (IsVisibleTo(nPlayer))
        CGameObject::SetSeenBy(nPlayer);
}

int CLandMine::OnMoveOrder(CNavigator&) { return 1; }
int CLandMine::OnCancelOrder(CNavigator&) { return 1; }
int CLandMine::MoveTo(CNavigator&, const Vec3*, float, float, int) { return 0; }

// Releases the mine at vRelease and lays a two-key track straight down to the landscape, started
// at the current game time. UpdateSlice plays the track and arms the mine at its end.
void CLandMine::Drop(const Vec3& vRelease)
{
    SetPosition(vRelease);
    SetRotation(0.0f, 0.0f, 0.0f);
    m_vPosAtLastAI = vRelease;
    if (m_Navigator.m_pPlanner)
        m_Navigator.m_pPlanner->m_dwFlags &= ~PLANNER_ACTIVE;
    const float h = GetLandscapeHeight(vRelease.x, vRelease.z);
    // Released below the ground (a layer on a slope): the mine lands at once.
    const int nFallMs = std::max(0, FloatToInt((vRelease.y - h) / FALL_SPEED * 1000.0f));
    const Vec3 vGround(vRelease.x, h, vRelease.z);
    CSpline& track = m_Navigator.m_Spline;
    track.Clear();
    track.m_dwFlags = SPLINE_POS_ABSOLUTE | SPLINE_ROT_ABSOLUTE;
    // Both keys carry the same x, z and rotation, so the mine neither drifts nor turns while it
    // falls.
    track.AddKey(0, &vRelease, &eRot, -1);
    track.AddKey(uint32_t(nFallMs), &vGround, &eRot, -1);
    track.Start(g_dwGameTime);
}

void CLandMine::Arm()
{
    m_nMineState = MINE_ARMED;
    UpdateFogVisibility();
    // This depends on the local player and so differs between machines; m_nMineState, which the
    // checksum covers, does not.
    if (m_wPlayer == g_nLocalPlayer)
        Show();
    else
        Hide();
    // Done again after the moves of the fall, so that the mine stays out of the cells that
    // IsTriggered walks.
    RemoveFromGrid(this);
    if (m_Navigator.m_pPlanner)
        m_Navigator.m_pPlanner->m_dwFlags &= ~PLANNER_ACTIVE;
}

int CLandMine::UpdateSlice(int bStep)
{
    // Goes straight to CGameObject, past the moving unit's own slice, since the mine handles its
    // fall here.
    if (CGameObject::UpdateSlice(bStep) == 0)
        return 0;
    // Falling, arming and the trigger test advance on step slices only.
    if (!bStep)
        return 1;
    if (m_nMineState == MINE_FALLING) {
        // The mine follows its fall track itself: the navigator's slice step would end a
        // track up to a slice before its last key, short of the ground.
        CSpline& track = m_Navigator.m_Spline;
        if (track.GetKeyCount() != 0) {
            m_Navigator.PlayTrack();
            UpdateTransform(0);
            if (track.m_dwLastTime - track.m_dwStartTime < track.GetDuration())
                return 1;
            // On the ground, also when the track never moved it (a fall of no time).
            Vec3 vEnd;
            // The end position has to be read before Clear drops the keys.
            track.GetEndPosition(&vEnd);
            track.Clear();
            SetPosition(vEnd);
            UpdateTransform(0);
        } else {
            // No track (a mine read back from a record while it fell): it lands where it is.
            SetPosition(vPos.x, GetLandscapeHeight(vPos.x, vPos.z), vPos.z);
            UpdateTransform(0);
        }
        // The trigger test starts with the next step, not in the slice in which the mine lands.
        Arm();
        return 1;
    }
    if (IsTriggered()) {
        Explode();
        // Explode may have removed this object, so no member may be touched after it; 0 tells the
        // caller that the slice ended here.
        return 0;
    }
    return 1;
}

// Looks for a moving object of a hostile player who has not detected the mine, in the mine's cell
// and its eight neighbours. Objects in cells further out are not considered, however large they
// are.
bool CLandMine::IsTriggered() const
{
    CObjectGrid* pGrid = g_pObjectGrid;
    if (!pGrid || pGrid->nCells <= 0)
        return false;
    const int nLast = pGrid->nCells - 1;
    const int cx = pGrid->ColumnOf(vWorldPos.x);
    const int cz = pGrid->RowOf(vWorldPos.z);
    const int nOwner = m_wPlayer;
    // The limits keep the walk inside the grid: a mine in column 0 looks at columns 0 and 1 only.
    for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, nLast); ++z)
        for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, nLast); ++x)
            for (CGameObject* q = pGrid->Cell(x, z)->pFirstObject; q; q = q->m_pNextInCell) {
                const int nOther = q->m_wPlayer;
                if (nOther == nOwner || !(q->State & STATE_MOVING_KEPT))
                    continue;
                // Detecting a mine also protects: units of a player whose flag is set pass over it
                // without setting it off.
                if (ArePlayersAllied(nOwner, nOther) || (IsPlayer(nOther) && m_abDetected[nOther]))
                    continue;
                const float d = OctagonalDistance(std::fabs(q->vWorldPos.x - vWorldPos.x),
                                                  std::fabs(q->vWorldPos.z - vWorldPos.z));
                // Measured to the object's edge, not its centre: at distance 5 with a radius of 3,
                // the value compared is 2.
                if (d - q->fRadiusXZ <= TRIGGER_REACH)
                    return true;
            }
    return false;
}

void CLandMine::Explode()
{
    // Position and id are copied first, because the blast can destroy this mine and its members
    // with it.
    const Vec3 vAt = vWorldPos;
    const uint16_t oi = m_oi;
    BlastInfo blast;
    blast.nDamage = BLAST_DAMAGE;
    blast.vCentre = vAt;
    blast.wRadius = uint16_t(BLAST_RADIUS);
    blast.oiSource = oi;
    blast.nPlayer = m_wPlayer;
    ApplyBlastDamage(&blast);
    // The blast may have reached this mine: it stays in the table until it removes itself.
    if (GetGameObject(oi) != this)
        return;

    PlaySound(kExplosionSound, &vAt);
    EffectSpawnInfo flash = {};
    flash.m_dwFlags = 0x702;
    flash.m_nKind = 3;
    flash.m_vPos = vAt;
    flash.m_fWidth = flash.m_fHeight = 20.0f;
    flash.m_dwLightColour = 0xFFC4;
    flash.m_fLightRange = 20.0f;
    flash.m_fLightEndRange = 40.0f;
    SpawnEffect(&flash);
    EffectSpawnInfo crater = {};
    crater.m_dwFlags = 0xD000000E;
    crater.m_nKind = 6;
    crater.m_vPos = Vec3(vAt.x, vAt.y + 1.0f, vAt.z);
    crater.m_fWidth = crater.m_fHeight = 15.0f;
    crater.m_fEndWidth = crater.m_fEndHeight = 2.5f;
    crater.m_nFirstFrame = 4;       // atlas frame 4 shown for 20 s
    crater.m_nLastFrame = 20000;
    // The second row of the world matrix is the mine's own up axis, so the crater lies in the
    // plane the mine rested on. Reading it needs the mine to be alive, which the test above
    // ensures.
    crater.m_vAxis = Vec3(mWorld._21, mWorld._22, mWorld._23);
    SpawnEffect(&crater);

    // Comes last, since the matrix is still needed for the crater.
    RemoveObjectById(oi);
}

void CLandMine::ComputeChecksum()
{
    CGameObject::ComputeChecksum();
    // Continues from the base object's sum. The detection flags belong in it because they decide
    // whether the mine goes off.
    uint32_t dwSum = UpdateChecksum(Checksum, &m_nMineState, 4, 0);
    for (const int32_t& b : m_abDetected)
        dwSum = UpdateChecksum(dwSum, &b, 4, 0);
    Checksum = dwSum;
}

void CLandMine::Save(std::vector<uint8_t>& out) const
{
    CGameObject::Save(out);
    // ReadRecord expects this order: the base record, the state, then one 32-bit flag per player.
    PutU32(out, uint32_t(m_nMineState));
    for (int32_t b : m_abDetected)
        PutU32(out, uint32_t(b));
}

bool CLandMine::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CGameObject::ReadRecord(in, nLength, bApply))
        return false;
    if (nLength <= 0)
        return true;
    // Reads into locals first, so a short record or an unknown state leaves the mine's own state
    // and flags as they were.
    int32_t nState = 0;
    int32_t abDetected[kMaxPlayers] = {};
    if (!in.ReadI32(&nState))
        return false;
    for (int32_t& b : abDetected)
        if (!in.ReadI32(&b))
            return false;
    if (nState != MINE_FALLING && nState != MINE_ARMED) {
        EngineTrace("land mine %d: record with state %d refused", int(m_oi), int(nState));
        return false;
    }
    // Without bApply the record is only read through and checked.
    if (bApply) {
        m_nMineState = nState;
        std::copy(std::begin(abDetected), std::end(abDetected), m_abDetected);
        // The fall track is not kept: a falling mine lands where it is at its next step.
        m_Navigator.m_Spline.Clear();
    }
    return true;
}

void CLandMine::Dump(int nLevel)
{
    CGameObject::Dump(nLevel);
    if (nLevel <= 1)
        return;
    TracePrint(nLevel, " State=%d", m_nMineState);
    for (int i = 0; i < kMaxPlayers; ++i)
        TracePrint(nLevel, " m_abDetected[%d]=%d", i, m_abDetected[i]);
}

CGameObject* ConstructLandMine(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // Gives null instead of throwing when memory runs out.
    return new (std::nothrow) CLandMine(pMsg, pSpec);
}
