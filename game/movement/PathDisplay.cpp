/*
 * Builds the path display anew on each ShowPathDisplay call and tears it down in
 * RemovePathDisplay. Between the two, UpdatePathDisplayHead moves a single point of the line,
 * found through the handle and the object index that the build left in globals. The group, its
 * line and that handle belong together: they are cleared together, whether RemovePathDisplay
 * deletes the group or something else does.
 */
#include "movement/PathDisplay.h"

#include "landscape/Landscape.h"
#include "landscape/LandscapeScene.h"
#include "match/Player.h"
#include "movement/Navigator.h"
#include "movement/Path.h"
#include "movement/PathPlanner.h"
#include "objects/Moveable.h"


CPathDisplayGroup* g_pPathDisplay = nullptr;
uint16_t g_oiPathDisplayUnit = kNoObject;
CWaypointDisplay::SegmentHandle g_PathDisplayHead = nullptr;
float g_fPathDisplayHeight = 10.0f;

namespace {

// The line of the display, a child of g_pPathDisplay.
CWaypointDisplay* s_pPathLine = nullptr;

// Marker kind: drawn, not picked as a game object.
constexpr DWORD kMarkerKind = 0x10000000;

float GroundHeightAt(float x, float z)
{
    if (!g_pLandscape) return 0.0f;
    return g_pLandscape->GetHeight(x, z, g_pLandscape->GetBaseHeight());
}

// The path is shown while the planner is active and the path holds a passed or via
// point of a direct order.
bool IsPathShown(const CPath& path, CMoveable* pUnit)
{
    const CPathPlanner* pPlanner = pUnit->m_Navigator.m_pPlanner;
    if (!pPlanner || !(pPlanner->m_dwFlags & PLANNER_ACTIVE)) return false;
    for (int i = 0; i < path.nSteps; ++i) {
        const PathStep& s = path.pSteps[i];
        if (s.why == 1 && (s.Type == STEP_PASSED || s.Type == STEP_VIA)) return true;
    }
    return false;
}

} // namespace

CPathDisplayGroup::~CPathDisplayGroup()
{
    // The line pointer and the handle must not outlive the group, whoever deletes it. A group that
    // is no longer the current one leaves the globals alone.
    if (g_pPathDisplay == this) {
        g_pPathDisplay = nullptr;
        g_PathDisplayHead = nullptr;
        s_pPathLine = nullptr;
    }
}

void RemovePathDisplay()
{
    if (CPathDisplayGroup* pGroup = g_pPathDisplay) {
        pGroup->Hide();
        // Detaching comes before the delete so that the parent is not left holding a freed child.
        if (pGroup->pParent) pGroup->pParent->Detach(pGroup, 0);
        delete pGroup;
    }
    g_pPathDisplay = nullptr;
    g_PathDisplayHead = nullptr;
    s_pPathLine = nullptr;
    g_oiPathDisplayUnit = kNoObject;
}

void UpdatePathDisplayHead(CMoveable* pUnit)
{
    if (!pUnit || !g_pPathDisplay || !s_pPathLine || pUnit->m_oi != g_oiPathDisplayUnit) return;
    const Vec3 v(pUnit->vPos.x, pUnit->vPos.y + g_fPathDisplayHeight, pUnit->vPos.z);
    s_pPathLine->MovePoint(g_PathDisplayHead, &v);
}

void CPath::ShowPathDisplay(int nPlayer, CMoveable* pUnit)
{
    RemovePathDisplay();
    if (!pUnit || !IsPathShown(*this, pUnit)) return;

    CPlayer* pPlayer = nPlayer >= 0 && nPlayer < kPlayerCount ? &g_aPlayers[nPlayer] : nullptr;
    g_pPathDisplay = new CPathDisplayGroup;
    if (g_pSceneRoot) g_pSceneRoot->Attach(g_pPathDisplay, 0);

    CWaypointDisplay* pLine = new CWaypointDisplay(pPlayer ? pPlayer->GetColour() : 0xFFFFFF);
    pLine->Show();
    g_pPathDisplay->Attach(pLine, 0);
    s_pPathLine = pLine;

    for (int i = 0; i < nSteps; ++i) {
        const PathStep& s = pSteps[i];
        // Via points whose why is not 1, such as those the planner's InsertPoints adds with why 2,
        // get no marker but still bend the line.
        if (!(s.why != 1 && s.Type == STEP_VIA)) {
            C3DObject* pMarker = new C3DObject;
            pMarker->Init(g_pWaypointModel, pPlayer, kMarkerKind);
            pMarker->SetPosition(s.vPos);
            if (g_pLandscape) g_pLandscape->PlaceOnGround(pMarker, 0, 0.0f);
            g_pPathDisplay->Attach(pMarker, 0);
        }
        // The unit's own point is added just before its current step. With four steps and
        // nCurrentStep 2 the order is step 0, step 1, unit, step 2, step 3. If no index matches,
        // g_oiPathDisplayUnit stays kNoObject and there is no head to move.
        if (i == nCurrentStep) {
            const Vec3 vHead(pUnit->vPos.x, pUnit->vPos.y + g_fPathDisplayHeight, pUnit->vPos.z);
            g_PathDisplayHead = pLine->AddPoint(&vHead);
            g_oiPathDisplayUnit = pUnit->m_oi;
        }
        const Vec3 vPoint(s.vPos.x, GroundHeightAt(s.vPos.x, s.vPos.z) + g_fPathDisplayHeight, s.vPos.z);
        pLine->AddPoint(&vPoint);
    }
    g_pPathDisplay->Show();
}
