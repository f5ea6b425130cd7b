// Which player sees which object: looking around the map squares, the sight ranges, and
// the fog that hides enemies no one has seen for a while.
#include "objects/GameObject.h"

#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Teams.h"
#include "movement/ObjectGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Sighting runs from the viewer to what it sees. LookAround hands the viewer's square to
// RevealAround, which has RevealSquare test the objects on nine squares, and each object that
// passes gets SetSeenBy with the viewer's player. SetSeenBy stamps two times, and
// UpdateFogVisibility later measures both against kSightMemory to forget the viewers and to hide
// the object.
constexpr uint32_t kSightMemory = 2500;

// The viewer's sight range, added to its horizontal radius.
float SightRange(uint32_t dwType)
{
    if (HasType(dwType, TYPE_STRUCTURE))
        return 300.0f;
    if (HasType(dwType, TYPE_LANDMINE))
        return 40.0f;
    return 180.0f;
}

bool HasLineOfSight(float x1, float z1, float y1, float x2, float z2, float y2)
{
    return GridLineOfSight(x1, z1, y1, x2, z2, y2);
}

}  // namespace

void CGameObject::LookAround()
{
    // Objects carried by another game object, or hanging from nothing, do not look.
    if (pParent && !IsGameObjectNode(pParent))
        RevealAround(m_wSquare);
}

int CGameObject::RevealAround(uint16_t wSquare)
{
    uint16_t ax[9], az[9];
    if (!GetSquaresAround(wSquare, ax, az))
        return 0;
    for (int i = 0; i < 9; ++i)
        if (RevealSquare(ax[i], az[i]))
            break;
    return 0;
}

float CGameObject::GetSightReach() const { return fRadiusXZ + SightRange(Type); }

int CGameObject::RevealSquare(uint16_t x, uint16_t z)
{
    const int nWidth = g_MapSquares.nSide;
    if (x >= nWidth || z >= nWidth)
        return 0;
    MapSquare* pSquare = GetMapSquare(int(x) + int(z) * nWidth);
    if (!pSquare)
        return 0;
    const float fReach = GetSightReach();
    const float fEye = vWorldPos.y + vExtent.y * 0.5f;
    for (CGameObject* p = pSquare->pFirstObject; p; p = p->m_pNextInSquare) {
        if (p == this || p->m_wPlayer == m_wPlayer || (p->State & STATE_DESTROYED))
            continue;
        const float dx = std::fabs(vWorldPos.x - p->vWorldPos.x);
        const float dz = std::fabs(vWorldPos.z - p->vWorldPos.z);
        // Distance without a root: the longer side plus half the shorter. Sides 3 and 4 give 5.5
        // where the true value is 5, so sight is slightly shorter off the axes.
        const float fDistance = dx + dz - std::min(dx, dz) / 2.0f;
        // The line of sight is traced only for objects already within reach.
        if (fReach > fDistance &&
            HasLineOfSight(vWorldPos.x, vWorldPos.z, fEye, p->vWorldPos.x, p->vWorldPos.z,
                           p->vWorldPos.y + p->vExtent.y * 0.5f))
            p->SetSeenBy(m_wPlayer);
    }
    return 0;
}

void CGameObject::NotifySeenBy(int nPlayer)
{
    SetSeenBy(nPlayer);
}

void CGameObject::SetSeenBy(int nPlayer)
{
    if (nPlayer == g_nLocalPlayer || ArePlayersAllied(nPlayer, g_nLocalPlayer) ||
        AreControlPartners(g_nLocalPlayer, nPlayer)) {
        if (!IsVisible())
            Show();
        m_dwLocalSeenTime = g_dwGameTime;
    }
    // One bit for each player: player 3 sets 8. The remainder keeps the shift below the word's
    // width.
    m_dwSeenBy |= 1u << (unsigned(nPlayer) % 32u);
    m_dwSeenTime = g_dwGameTime;
}

void CGameObject::UpdateFogVisibility()
{
    // One time serves all bits, so a sighting by any player keeps every viewer remembered.
    if (g_dwGameTime - m_dwSeenTime > kSightMemory)
        m_dwSeenBy = 0;
    if (g_dwGameTime - m_dwLocalSeenTime > kSightMemory && m_wPlayer != g_nLocalPlayer &&
        !ArePlayersAllied(m_wPlayer, g_nLocalPlayer) && IsVisible())
        Hide();
    // Comes last, so that it overrides the hiding above.
    if (g_bShowEnemy)
        Show();
}
