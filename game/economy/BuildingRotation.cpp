// Turning a building to a new heading: a two-key track from the current heading to the
// target at 20 degrees a second, run by the per-slice update in the states 0, 2, 3, 4 and
// 5 (1 is at rest); allies see a marker at the target heading.
#include "economy/BuildingRotation.h"

#include "SimMath.h"
#include "Spline.h"
#include "economy/Building.h"
#include "effects/EffectSeams.h"
#include "landscape/Landscape.h"
#include "match/MatchGlobals.h"
#include "match/Teams.h"
#include "objects/ObjectFactory.h"
#include "shell/TraceFile.h"

#include <cmath>

namespace {

constexpr float kHalfTurn = 3.1415927f;
constexpr float kTurn = 6.2831855f;
constexpr float kShortestTurnMs = 10.0f;

} // namespace

// Example for the loops: from 3.0 to -3.0 the difference is -6.0, so one whole turn is added and
// the target becomes about 3.283, a turn of 0.283 instead of 6.0. The result may lie outside one
// turn from zero; only its distance from fCurrent is bounded.
float ReduceTargetHeading(float fCurrent, float fTarget)
{
    if (fTarget - fCurrent > kTurn || fTarget - fCurrent < -kTurn)
        fTarget = fCurrent + SimFmod(fTarget - fCurrent, kTurn);
    while (fTarget - fCurrent > kHalfTurn)
        fTarget = fTarget - kTurn;
    while (fTarget - fCurrent < -kHalfTurn)
        fTarget = fTarget + kTurn;
    return fTarget;
}

// A quarter turn of 1.5708 radians takes 4.5 seconds, so 4500 ms.
uint32_t RotationDuration(float fCurrent, float fTarget)
{
    float fMs = std::fabs(fCurrent - fTarget) / kRotationRadiansPerSecond * 1000.0f;
    // Written as a negated comparison so that a time that is not a number also becomes the
    // shortest turn.
    if (!(fMs > kShortestTurnMs))
        fMs = kShortestTurnMs;
    return uint32_t(FloatToInt(fMs));
}

void CBuilding::StartRotation(const Vec3& vAngles)
{
    const CEuler target(vAngles.x, vAngles.y, vAngles.z, kBirthRotationOrder);
    StartRotation(&target);
}

void CBuilding::StartRotation(const CEuler* pTarget)
{
    if (!pTarget)
        return;
    // Tested before anything is changed, so a refused heading leaves a turn already under way as
    // it was.
    if (!std::isfinite(pTarget->x) || !std::isfinite(pTarget->y) || !std::isfinite(pTarget->z)) {
        TracePrint(1, "CBuilding::StartRotation: building %u refuses a heading that is not a number\n", unsigned(m_oi));
        return;
    }
    // A turn ordered during another one reuses the track; its old keys must go before the two new
    // ones are added.
    if (m_pRotationSpline)
        m_pRotationSpline->Clear();
    else
        m_pRotationSpline = new CSpline();
    m_pRotationSpline->m_dwFlags = SPLINE_POS_ABSOLUTE | SPLINE_ROT_ABSOLUTE;
    UpdateTransform(0);
    const Vec3 vPos = *GetWorldPosition();
    const CEuler eNow = *GetWorldRotation();
    m_pRotationSpline->AddKey(0, &vPos, &eNow, 0);
    CEuler eTarget = *pTarget;
    // Only the heading y is brought near the current one; x and z go into the key as given.
    eTarget.y = ReduceTargetHeading(eNow.y, pTarget->y);
    m_pRotationSpline->AddKey(RotationDuration(eNow.y, eTarget.y), &vPos, &eTarget, 0);
    m_pRotationSpline->Start(g_dwGameTime);
    // From rest the building passes through 0, 2 and 3 before it moves in 4. One that is already
    // turning goes to 3, so its next step starts the new track.
    m_nRotationState = m_nRotationState == 1 ? 0 : 3;
    if (ArePlayersAllied(m_wPlayer, g_nLocalPlayer))
        m_pRotationMarker = PlaceRotationMarker(this, m_pRotationMarker, &vPos, &eTarget);
}

// Rebuilds the marker from the track's last key, which StartRotation made the target, so no
// separate copy of the target is needed.
void CBuilding::ShowRotationMarker()
{
    const CSpline* pTrack = m_pRotationSpline;
    if (!pTrack || pTrack->GetKeyCount() == 0 || !ArePlayersAllied(m_wPlayer, g_nLocalPlayer))
        return;
    const CSplineKey& last = pTrack->GetKeys().back();
    m_pRotationMarker = PlaceRotationMarker(this, m_pRotationMarker, &last.m_vPosition, &last.m_Rotation);
}

// Leaves m_nRotationState alone: if a turn is stopped in state 4, the next RotationStep finds no
// track and finishes it. Both pointers are cleared, so a second call does nothing.
void CBuilding::StopRotation()
{
    if (m_pRotationMarker)
        DeleteRotationMarker(m_pRotationMarker);
    m_pRotationMarker = nullptr;
    delete m_pRotationSpline;
    m_pRotationSpline = nullptr;
}

int CBuilding::RotationStep()
{
    switch (m_nRotationState) {
    case 0:
        m_nRotationState = 2;
        break;
    case 2:
        m_nRotationState = 3;
        break;
    case 3:
        // Started again here so that the steps spent in states 0 and 2 do not count against the
        // turning time.
        if (m_pRotationSpline)
            m_pRotationSpline->Start(g_dwGameTime);
        m_nRotationState = 4;
        break;
    case 4: {
        // Without a track (none was made) the turn is over where it stands.
        bool bDone = !m_pRotationSpline;
        if (m_pRotationSpline) {
            // Applied before the end test takes effect, so the step that finds the time used up
            // still sets the building from the track.
            m_pRotationSpline->Apply(g_dwGameTime, this);
            bDone = g_dwGameTime - m_pRotationSpline->m_dwStartTime >= m_pRotationSpline->GetDuration();
        }
        if (bDone) {
            // The track goes and the state returns to rest before the building is put on the
            // ground; the door points come last, once it stands there.
            delete m_pRotationSpline;
            m_pRotationSpline = nullptr;
            m_nRotationState = 1;
            if (g_pLandscape)
                g_pLandscape->PlaceOnGround(this, 0, 0.0f);
            StopRotation();
            PlaceDoorPoints();
        }
        break;
    }
    // State 1 and any unexpected value end up at rest.
    default:
        m_nRotationState = 1;
        break;
    }
    return 0;
}
