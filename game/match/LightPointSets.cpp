/*
 * Turns light sources into a small number of point lights, and feeds that process once in a while
 * from the units near the main camera. UpdateNightLightMesh gathers positions and radii into two
 * of the groups in g_LightGroups, and CalculateDelaunayTriangulation triangulates them on the
 * ground plane, merges along the shortest edges and hangs one light per remaining point under the
 * group's node. The triangulation goes through the shared g_TriangleBuffer, so each run overwrites
 * the one before. CreatePlayerLightGroups has to fill the list before an update does anything, and
 * ResetNightLightMesh makes the next night update build at once.
 */
#include "LightPointSets.h"

#include "MatchGlobals.h"
#include "MatchStart.h"
#include "Player.h"
#include "economy/Building.h"
#include "interface/map/VoronoiSweep.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeScene.h"
#include "landscape/MainView.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"

#include "3DObject.h"
#include "3derr.h"
#include "Camera.h"
#include "LightObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

// One buffer serves all groups; its contents hold only until the next run.
TriangleBuffer g_TriangleBuffer;
// Owns the groups through plain pointers, which DestroyLightGroups deletes.
std::vector<LightGroupPair> g_LightGroups;

namespace {

// The radius of a source that is not merged, and of a merged run's source without an entry in
// m_Radii.
constexpr float kUnmergedRadius = 80.0f;
// The triangulation never hands on more than this many of its triangles.
constexpr int32_t kTrianglesTaken = kTriangleBufferRoom - 1;
// The most rounds MergeMesh may take before it throws.
constexpr int kMergeSentry = 10000;
constexpr uint32_t kTypePowerStation = 0x60106;

float Distance(const Vec3& a, const Vec3& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Lengths in ascending order (an undefined length is kept as an infinite one).
bool ShorterEdge(const MeshEdge& a, const MeshEdge& b) { return a.fLength < b.fLength; }

// Also true of an edge and itself, which is how MergeMesh drops the edge it merges along.
bool EdgesShareVertex(const MeshEdge& a, const MeshEdge& b)
{
    return a.nFirst == b.nFirst || a.nFirst == b.nSecond || a.nSecond == b.nFirst || a.nSecond == b.nSecond;
}

// Direction does not count: two triangles may name their common edge from opposite ends.
bool SameEnds(const MeshEdge& a, const MeshEdge& b)
{
    return (a.nFirst == b.nFirst && a.nSecond == b.nSecond) || (a.nFirst == b.nSecond && a.nSecond == b.nFirst);
}

// Clamps both ends into the point list, so that a stray site number cannot index outside it; the
// mesh must have at least one point. A NaN length would break the ordering that the sort relies
// on, so it becomes infinity and such an edge is merged last.
MeshEdge MakeEdge(const LightMesh& mesh, int32_t i, int32_t j)
{
    const int32_t nLast = int32_t(mesh.m_Points.size()) - 1;
    MeshEdge e;
    e.nFirst = std::clamp(i, int32_t(0), nLast);
    e.nSecond = std::clamp(j, int32_t(0), nLast);
    e.fLength = Distance(mesh.m_Points[size_t(e.nFirst)].vPosition, mesh.m_Points[size_t(e.nSecond)].vPosition);
    if (std::isnan(e.fLength)) e.fLength = std::numeric_limits<float>::infinity();
    return e;
}

// The first of the shortest edges.
size_t FindShortestEdge(const std::vector<MeshEdge>& edges)
{
    size_t nBest = 0;
    for (size_t i = 1; i < edges.size(); ++i)
        if (ShorterEdge(edges[i], edges[nBest])) nBest = i;
    return nBest;
}

// std::unique compares neighbours only, so the list must be sorted by length first: both copies of
// a shared edge have the same length and so come close together.
void RemoveDuplicateEdges(std::vector<MeshEdge>& edges)
{
    edges.erase(std::unique(edges.begin(), edges.end(), SameEnds), edges.end());
}

// Merges along the shortest edges until count reaches the target or too few edges are left;
// returns the edges that remain.
std::vector<MeshEdge> MergeMesh(LightMesh& mesh, size_t nTarget)
{
    // Each triangle gives its three sides, so a side shared by two triangles enters twice.
    std::vector<MeshEdge> edges;
    if (!mesh.m_Points.empty()) {
        for (const MeshTriangle& t : mesh.m_Triangles) {
            edges.push_back(MakeEdge(mesh, t.an[0], t.an[1]));
            edges.push_back(MakeEdge(mesh, t.an[1], t.an[2]));
            edges.push_back(MakeEdge(mesh, t.an[2], t.an[0]));
        }
    }
    std::stable_sort(edges.begin(), edges.end(), ShorterEdge);
    RemoveDuplicateEdges(edges);

    size_t nCount = mesh.m_Points.size();
    int nIterations = 0;
    std::vector<int32_t> neighbours;
    while (nCount > nTarget) {
        // Each round with edges lowers nCount by one. With a target of 0 and no edges left,
        // neither the loop condition nor the break below can end the loop, so this throw does; it
        // also ends a run that needs more than 10000 merges.
        if (nIterations >= kMergeSentry) throw "loop sentry";
        ++nIterations;
        if (!edges.empty()) {
            // A copy, not a reference: the loop below moves edges forward within the same vector.
            const MeshEdge e = edges[FindShortestEdge(edges)];
            // Every edge at either end of e goes (e too), its other ends become the merged
            // point's neighbours; the rest keep their order.
            neighbours.clear();
            size_t nKept = 0;
            for (size_t i = 0; i < edges.size(); ++i) {
                const MeshEdge& x = edges[i];
                if (!EdgesShareVertex(x, e)) {
                    edges[nKept++] = x;
                    continue;
                }
                // An edge that touches e has at most one end outside it, so at most one of these
                // two lines adds a neighbour, and e itself adds none.
                if (x.nFirst != e.nFirst && x.nFirst != e.nSecond) neighbours.push_back(x.nFirst);
                if (x.nSecond != e.nFirst && x.nSecond != e.nSecond) neighbours.push_back(x.nSecond);
            }
            edges.resize(nKept);
            // The third point of a triangle on e is reached from both ends of e; without this it
            // would get two edges to the merged point.
            std::sort(neighbours.begin(), neighbours.end());
            neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
            const LightPoint merged =
                MergeLightPoints(mesh.m_Points[size_t(e.nFirst)], mesh.m_Points[size_t(e.nSecond)], 0.5f);
            // The two merged points stay in the list so that the indexes in the other edges remain
            // valid. No edge names them any more, which is what keeps them out of
            // CollectEdgePoints.
            mesh.m_Points.push_back(merged);
            const int32_t nMerged = int32_t(mesh.m_Points.size()) - 1;
            if (e.fLength != 0.0f)
                for (int32_t k : neighbours) edges.push_back(MakeEdge(mesh, k, nMerged));
            --nCount;
        }
        // Ends the merging early when edges run short, even if nCount is still above the target.
        if (edges.size() < nTarget) break;
    }
    return edges;
}

// The points that the remaining edges name, in ascending index order.
std::vector<LightPoint> CollectEdgePoints(const LightMesh& mesh, const std::vector<MeshEdge>& edges)
{
    // MakeEdge has clamped the ends, so they index this list without a further check.
    std::vector<bool> named(mesh.m_Points.size(), false);
    for (const MeshEdge& e : edges) {
        named[size_t(e.nFirst)] = true;
        named[size_t(e.nSecond)] = true;
    }
    std::vector<LightPoint> out;
    for (size_t i = 0; i < named.size(); ++i)
        if (named[i]) out.push_back(mesh.m_Points[i]);
    return out;
}

// The local player's lights show their own colour once his buildings know of a power
// station among them.
bool LocalPlayerHasPowerStation()
{
    // Keeps the index inside g_aPlayers; the step limit below ends the walk even if the building
    // list were to loop.
    if (g_nLocalPlayer >= kPlayerCount) return false;
    int nSteps = 0;
    for (CBuilding* p = g_aPlayers[g_nLocalPlayer].GetFirstBuilding(); p && nSteps < kLoopSentryLimit;
         p = p->GetNextBuilding(), ++nSteps)
        if (p->Type == kTypePowerStation && !(p->State & STATE_DESTROYED)) return true;
    return false;
}

// Red goes into the low byte, blue into the third. A channel outside 0..1 wraps through the mask
// instead of being clamped; points that keep their default 1, 1, 1 give 0xFFFFFF.
uint32_t PackColour(const LightPoint& p)
{
    auto channel = [](float f) { return uint32_t(FloatToInt(f * 255.0f)) & 0xFF; };
    return channel(p.b) << 16 | channel(p.g) << 8 | channel(p.r);
}

// Falls back to 0 without a grid, for an undefined coordinate or outside the cells, so the caller
// still gets a number to add the light's height to.
float GroundHeightAt(float x, float z)
{
    if (!g_pObjectGrid || !g_pObjectGrid->pCells || !std::isfinite(x) || !std::isfinite(z)) return 0.0f;
    const int nCell = g_pObjectGrid->GetCellIndex(x, z);
    if (nCell < 0 || nCell >= g_pObjectGrid->nTotal) return 0.0f;
    return g_pObjectGrid->pCells[nCell].fHeight;
}

void DetachFromParent(C3DObject* pNode)
{
    if (pNode && pNode->pParent) pNode->pParent->Detach(pNode, 1);
}

} // namespace

// With t = 0.5, two sources 100 apart of radius 150 each give the midpoint and a radius of 50 +
// 150 = 200.
LightPoint MergeLightPoints(const LightPoint& a, const LightPoint& b, float t)
{
    LightPoint m;
    m.vPosition = Vec3(a.vPosition.x + t * (b.vPosition.x - a.vPosition.x),
                       a.vPosition.y + t * (b.vPosition.y - a.vPosition.y),
                       a.vPosition.z + t * (b.vPosition.z - a.vPosition.z));
    m.fRadius = std::max(Distance(m.vPosition, a.vPosition) + a.fRadius, Distance(m.vPosition, b.vPosition) + b.fRadius);
    m.r = a.r + t * (b.r - a.r);
    m.g = a.g + t * (b.g - a.g);
    m.b = a.b + t * (b.b - a.b);
    return m;
}

// The node of another viewport stays without a parent here; whoever owns that view attaches it.
CLightGroup::CLightGroup(const Vec3& vColour, float fRadius, float fMinRange, float fMaxRange, float fHeightFactor,
                         int nViewport)
    : m_vColour(vColour), m_fRadius(fRadius), m_fMinRange(fMinRange), m_fMaxRange(fMaxRange),
      m_fHeightFactor(fHeightFactor), m_nViewport(nViewport)
{
    m_pNode = new C3DObject();
    m_pNode->Show();
    if (nViewport == 0 && g_pSceneRoot) g_pSceneRoot->Attach(m_pNode, 1);
}

// The lights go first because they hang under the node that is deleted last.
CLightGroup::~CLightGroup()
{
    RemoveLights();
    ClearInputs();
    // Whoever hung the node up (the main scene's root, the top-down map) lets go of it here.
    DetachFromParent(m_pNode);
    delete m_pNode;
}

// Each light is detached before it is deleted, so that its parent keeps no pointer to freed
// memory.
void CLightGroup::RemoveLights()
{
    for (C3DLightObject* pLight : m_Lights) {
        if (pLight->pParent) pLight->pParent->Detach(pLight, 1);
        delete pLight;
    }
    m_Lights.clear();
}

void CLightGroup::ClearInputs()
{
    m_Mesh.Clear();
    m_Positions.clear();
    m_Radii.clear();
}

// The target is the smaller of nMaxLights and half the sources, that half being at least 2: 8
// sources with a limit of 20 aim at 4, 100 sources at 20. The old lights are gone before anything
// can fail, so a run that throws from the merging leaves the group dark.
void CLightGroup::CalculateDelaunayTriangulation(unsigned nMaxLights)
{
    RemoveLights();
    const size_t n = m_Positions.size();
    const size_t nHalf = n / 2;
    const size_t nFloor = nHalf >= 2 ? nHalf : 2;
    const size_t nTarget = nMaxLights < nFloor ? nMaxLights : nFloor;

    std::vector<LightPoint> surviving;
    // Up to three sources are not merged: each gets its own light with the fixed radius, and
    // m_Radii is not read.
    if (nTarget >= n || n <= 3) {
        m_Mesh.Clear();
        for (const Vec3& v : m_Positions) {
            LightPoint p;
            p.fRadius = kUnmergedRadius;
            p.vPosition = v;
            m_Mesh.m_Points.push_back(p);
        }
        surviving = m_Mesh.m_Points;
    } else {
        LightMesh m1;
        for (const Vec3& v : m_Positions) {
            LightPoint p;
            p.vPosition = v;
            m1.m_Points.push_back(p);
        }
        // The ground plane: x and z of every source.
        std::vector<float> ground;
        ground.reserve(2 * n);
        for (const Vec3& v : m_Positions) {
            ground.push_back(v.x);
            ground.push_back(v.z);
        }
        // If Triangulate throws, there are no triangles and hence no edges, so no point survives
        // and no light is made. The points were copied to m1 beforehand, so clearing m_Positions
        // does not disturb the steps below.
        try {
            g_TriangleBuffer.nTriangles = 0;
            Triangulate(ground.data(), ground.data() + ground.size(), &g_TriangleBuffer.nTriangles,
                        g_TriangleBuffer.anSites, kTriangleBufferRoom);
            // Bounds the count before it is used as an index: at most 999 triangles are read, the
            // last ending at entry 2996 of 3000.
            const int32_t nTriangles = std::clamp(g_TriangleBuffer.nTriangles, int32_t(0), kTrianglesTaken);
            for (int32_t i = 0; i < nTriangles; ++i) {
                MeshTriangle t;
                for (int k = 0; k < 3; ++k) t.an[k] = g_TriangleBuffer.anSites[3 * i + k];
                m1.m_Triangles.push_back(t);
            }
        } catch (...) {
            EngineTrace("%d - CalculateDelaunayTriangulation() threw exception\n", int(n));
            m_Positions.clear();
        }
        m_Mesh.Clear();
        for (size_t i = 0; i < m1.m_Points.size(); ++i) {
            LightPoint p = m1.m_Points[i];
            // Position i and radius i belong together, so callers must add to both lists in step.
            p.fRadius = i < m_Radii.size() ? m_Radii[i] : kUnmergedRadius;
            m_Mesh.m_Points.push_back(p);
        }
        m_Mesh.m_Triangles = m1.m_Triangles;

        // The merging appends points, so it works on a copy and m_Mesh keeps the unmerged
        // triangulation.
        LightMesh m2 = m_Mesh;
        const std::vector<MeshEdge> edges = MergeMesh(m2, nTarget);
        surviving = CollectEdgePoints(m2, edges);
    }

    // Asked once per run: all lights of a run share the answer, and a power station gained or lost
    // shows only at the next run.
    const bool bOwnColour = LocalPlayerHasPowerStation();
    for (const LightPoint& p : surviving) {
        // A radius of 150 gives a range of 225; in a small group (40 to 1000) that stands, and
        // with the height factor 0.5 the light hangs 112.5 above the ground. The minimum is
        // applied last, so it would win over a smaller maximum.
        float fRange = p.fRadius * 1.5f;
        fRange = std::min(fRange, m_fMaxRange);
        fRange = std::max(fRange, m_fMinRange);
        const float y = GroundHeightAt(p.vPosition.x, p.vPosition.z) + fRange * m_fHeightFactor;
        // A light at no defined place, or of no defined reach, lights nothing.
        if (!std::isfinite(p.vPosition.x) || !std::isfinite(p.vPosition.z) || !std::isfinite(y) ||
            !std::isfinite(fRange))
            continue;
        C3DLightObject* pLight = new C3DLightObject();
        pLight->m_nViewport = m_nViewport;
        pLight->C3DObject::SetPosition(p.vPosition.x, y, p.vPosition.z);
        pLight->SetType(1);
        pLight->SetColour(bOwnColour ? PackColour(p) : kNightLightFixedColour);
        pLight->SetRange(fRange);
        pLight->Update();
        // The node only displays the light; m_Lights owns it, and RemoveLights frees it.
        m_pNode->Attach(pLight, 1);
        m_Lights.push_back(pLight);
    }
}

// The destructors detach the nodes from their parents, so the scene root must still exist when
// this runs.
void DestroyLightGroups()
{
    for (LightGroupPair& pair : g_LightGroups) {
        delete pair.first;
        delete pair.second;
    }
    g_LightGroups.clear();
}

// afOut[0] is red, the low byte. For 0x000000FF the local player gets 1.3, scaled back to 1.0;
// another player gets 255 / 765 * 1.3, about 0.43, which needs no scaling. Dividing all three by
// the largest keeps the hue.
void GetNightLightColour(uint32_t dwColour, bool bLocalPlayer, float afOut[3])
{
    const float d = bLocalPlayer ? 255.0f : 765.0f;
    for (int i = 0; i < 3; ++i) afOut[i] = float((dwColour >> (8 * i)) & 0xFF) / d * 1.3f;
    const float fMax = std::max({afOut[0], afOut[1], afOut[2]});
    if (fMax > 1.0f)
        for (int i = 0; i < 3; ++i) afOut[i] /= fMax;
}

// Appends to the list, which then owns the groups. The order matters: UpdateNightLightMesh takes
// entries 0 and 1, the pairs of the first player created, for the lights of all players.
void CreatePlayerLightGroups(const float afColour[3])
{
    const Vec3 vColour(afColour[0], afColour[1], afColour[2]);
    CLightGroup* pL1 = new CLightGroup(vColour, 150.0f, 200.0f, 1000.0f, 1.5f, 0);
    CLightGroup* pL2 = new CLightGroup(vColour, 150.0f, 200.0f, 1000.0f, 1.5f, 0);
    CLightGroup* pS1 = new CLightGroup(vColour, 80.0f, 40.0f, 1000.0f, 0.5f, 0);
    CLightGroup* pS2 = new CLightGroup(vColour, 80.0f, 40.0f, 1000.0f, 0.5f, 0);
    g_LightGroups.emplace_back(pS1, pL1);
    g_LightGroups.emplace_back(pS2, pL2);
}

// ---- The night-light mesh of the main view ---------------------------------------------

namespace {

// While false, the interval is not checked, so the first night update builds at any game time.
bool g_bMeshBuilt = false;
uint32_t g_dwLastMeshBuild = 0;

constexpr float kUnitLightRadius = 150.0f;
constexpr float kBuildingLightRadius = 350.0f;
constexpr float kMeshReach = 600.0f;
constexpr uint32_t kMeshInterval = 1000;
constexpr unsigned kMeshLights = 20;

// A type constant may hold several bits, so a single common bit is not a match.
bool HasAll(uint32_t dwType, uint32_t dwBits) { return (dwType & dwBits) == dwBits; }

// The object's place in the scene, worked out from the local transforms without touching the
// nodes' cached world matrices (which the render keeps).
Vec3 ScenePosition(const CGameObject* pObject)
{
    // vPos is relative to the parent; each round carries the point one level further up.
    Vec3 v = pObject->vPos;
    for (const C3DObject* p = pObject->pParent; p; p = p->pParent) {
        Vec3 w;
        VectorTransform(&w, &v, &p->mLocal);
        v = w;
    }
    return v;
}

// A source of the mesh: the object's position (an aircraft's 2 above the ground under it),
// false when the object gives none.
bool LightSourceOf(const CGameObject* pObject, size_t nCounted, const Vec3& vCamera, Vec3* pOut)
{
    const uint32_t dwType = pObject->Type;
    const bool bLocal = pObject->m_wPlayer == g_nLocalPlayer;
    const bool bBuilding = (dwType & TYPE_STRUCTURE) != 0;
    // Of other players' units only every fourth passes. nCounted starts at 1 for a player's first
    // object, so these are the 4th, 8th and so on; buildings and the local player's own objects
    // are not thinned.
    if (!bLocal && !bBuilding && nCounted % 4 != 0) return false;
    if (!bBuilding) {
        if (HasAll(dwType, TYPE_UNCOUNTED) || HasAll(dwType, TYPE_LANDMINE) || dwType == 0x201 || dwType == 0x204 ||
            !pObject->m_bLightsOn)
            return false;
    }
    // The index is checked before the shift, since shifting a 32-bit value by 32 or more is
    // undefined.
    if (!bLocal && (g_nLocalPlayer >= 32 || !(pObject->m_dwSeenBy & (1u << g_nLocalPlayer)))) return false;
    Vec3 p = ScenePosition(pObject);
    if (HasAll(dwType, TYPE_AIRCRAFT) && g_pLandscape)
        p.y = g_pLandscape->GetHeight(p.x, p.z, g_pLandscape->GetBaseHeight()) + 2.0f;
    const float dx = p.x - vCamera.x, dy = p.y - vCamera.y, dz = p.z - vCamera.z;
    // Written as a negated "less than" so that a NaN distance is rejected too.
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) < kMeshReach)) return false;
    *pOut = p;
    return true;
}

} // namespace

void UpdateNightLightMesh(float fHour, bool bForce)
{
    // Exactly 7.0 and 18.0 still count as night. bForce does not get past this test, and the
    // lights of the last run stay in their groups.
    if (fHour > 7.0f && fHour < 18.0f) return;
    if (!bForce && g_bMeshBuilt && g_dwGameTime - g_dwLastMeshBuild < kMeshInterval) return;
    // Tested before the time is noted, so a call without groups does not use up the interval.
    if (g_LightGroups.size() < 2 || !g_LightGroups[0].first || !g_LightGroups[1].first) return;
    g_bMeshBuilt = true;
    g_dwLastMeshBuild = g_dwGameTime;

    CLightGroup* pUnits = g_LightGroups[0].first;
    CLightGroup* pBuildings = g_LightGroups[1].first;
    pUnits->ClearInputs();
    pBuildings->ClearInputs();
    Vec3 vCamera;
    MainEngineCamera().GetPosition(&vCamera);
    const int nPlayers = std::clamp(g_nHumanPlayers + g_nComputerPlayers, 0, kPlayerCount);
    for (int nPlayer = 0; nPlayer < nPlayers; ++nPlayer) {
        size_t nCounted = 0;
        for (CGameObject* p = GetPlayerFirstObject(nPlayer); p && nCounted < size_t(kLoopSentryLimit);
             p = GetNextPlayerObject(p)) {
            // Counts rejected objects as well, since both the thinning in LightSourceOf and the
            // loop limit go by place in the list.
            ++nCounted;
            Vec3 v;
            if (!LightSourceOf(p, nCounted, vCamera, &v)) continue;
            CLightGroup* pGroup = (p->Type & TYPE_STRUCTURE) ? pBuildings : pUnits;
            pGroup->m_Positions.push_back(v);
            pGroup->m_Radii.push_back((p->Type & TYPE_STRUCTURE) ? kBuildingLightRadius : kUnitLightRadius);
        }
    }
    // Runs even without sources: the run first removes the old lights, so a group whose units have
    // left the camera's reach goes dark.
    for (CLightGroup* pGroup : {pUnits, pBuildings}) {
        pGroup->CalculateDelaunayTriangulation(kMeshLights);
        pGroup->ClearInputs();
    }
}

// Only the clock is reset; existing lights stay until the next run or DestroyLightGroups.
void ResetNightLightMesh()
{
    g_bMeshBuilt = false;
    g_dwLastMeshBuild = 0;
}
