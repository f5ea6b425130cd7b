// Debris: fragment sets cut at level load, the flying pieces and their slice step.
#include "effects/Debris.h"

#include "effects/EffectSpawn.h"
#include "landscape/Landscape.h"
#include "landscape/SimpleCamera.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "Material.h"
#include "Model.h"
#include "PresentationRandom.h"
#include "Render.h"
#include "RenderStates.h"
#include "StatsOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

// Cuts models into fragments ahead of time and later throws those fragments, or whole nodes, as
// short-lived pieces. PrepareDebris flattens a model, splits it by material and stores the wrapped
// fragments here, where SpawnDebrisPieces finds them by model pointer. Each CDebris links itself
// into a list from oldest to newest that the step, the count and the clean-up walk. A spent piece
// is queued in g_DeadObjects, so code that deletes pieces directly must take them out of that
// queue first. Pieces point at their set's fragments and have to go before them.
std::vector<DebrisSet> g_aDebrisSets;
CDebris* g_pOldestDebris = nullptr;
CDebris* g_pNewestDebris = nullptr;
CLandscape* g_pDebrisLandscape = nullptr;
uint32_t g_dwDebrisFlagMask = 0xFFFFFFFFu;

namespace {

constexpr float kGravity = 9.80665f;

// A vertex moved by the matrix, its normal turned by its rotation.
void TransformVertex(CModelVertex* pVertex, const C3DMatrix& m)
{
    // Position and normal are copied out first because the writes below replace the fields they
    // are computed from. The normal leaves out the matrix's translation and is not normalised
    // again, so a matrix with scale changes its length.
    const Vec3 p(pVertex->x, pVertex->y, pVertex->z), n(pVertex->nx, pVertex->ny, pVertex->nz);
    Vec3 q;
    VectorTransform(&q, &p, &m);
    pVertex->x = q.x;
    pVertex->y = q.y;
    pVertex->z = q.z;
    pVertex->nx = n.x * m._11 + n.y * m._21 + n.z * m._31;
    pVertex->ny = n.x * m._12 + n.y * m._22 + n.z * m._32;
    pVertex->nz = n.x * m._13 + n.y * m._23 + n.z * m._33;
}

bool TrailsOn() { return (uint32_t(g_EngineConfig.Effects) & 1) != 0; }
bool LightingOn() { return (uint32_t(g_EngineConfig.Effects) & 2) != 0; }
float FrameRate() { return g_StatsOverlay.m_fFrameRate; }
float Random01() { return float(PresentationRandom()) / 32767.0f; }

// ---- Cutting --------------------------------------------------------------------------------

struct FlatMesh {
    // The corners of the faces are indices into this array, so its order must not change once
    // faces refer to it.
    std::vector<CModelVertex> vertices;
    std::vector<CModelFace> faces;
};

// The node and its children in one mesh in the node's space: each node's vertices moved by
// its matrix and those of its parents, its normals turned by them.
void Flatten(const C3DModelData& node, const C3DMatrix& parent, bool bTop, FlatMesh* pOut)
{
    C3DMatrix m = parent;
    // The top node's own matrix is left out, which keeps the mesh in that node's space. Further
    // down, a node's matrix applies before those of its parents.
    if (!bTop && node.m_pMatrix) MatrixMultiply(&m, node.m_pMatrix.get(), &parent);
    const int32_t nBase = int32_t(pOut->vertices.size());
    for (CModelVertex v : node.m_Vertices) {
        TransformVertex(&v, m);
        pOut->vertices.push_back(v);
    }
    for (CModelFace f : node.m_Faces) {
        // Corners count from their own node's first vertex, so they move up by what is already
        // collected: after a node of 8 vertices, corner 2 of the next one becomes 10.
        for (int32_t& c : f.m_nCorner) c += nBase;
        pOut->faces.push_back(f);
    }
    for (const auto& child : node.m_Children) Flatten(*child, m, false, pOut);
}

// One fragment: its own copy of the run's material (drawn from both sides), three vertices a
// triangle, moved so that its origin is its centre and its z axis points away from the
// model's origin.
C3DModel* MakeFragment(const FlatMesh& mesh, const CMaterialDesc& material, size_t nFirst, size_t nCount,
                       const char* pszName, Vec3* pCentre, CEuler* pFrame)
{
    auto* pFragment = new C3DModel;
    pFragment->m_strName = pszName;
    CMaterialDesc desc = material;
    desc.m_dwMaterialFlags |= MATF_DOUBLESIDED;
    pFragment->m_MaterialDescs.push_back(desc);
    // The bounds start inside out, so that the first vertex sets both of them.
    Vec3 vMin(1e30f, 1e30f, 1e30f), vMax(-1e30f, -1e30f, -1e30f);
    for (size_t i = nFirst; i < nFirst + nCount; ++i) {
        CModelFace face = mesh.faces[i];
        for (int32_t& c : face.m_nCorner) {
            const CModelVertex& v = mesh.vertices[size_t(c)];
            vMin = Vec3(std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z));
            vMax = Vec3(std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z));
            // Corners are numbered afresh from 0, and a vertex shared by two triangles is stored
            // twice. The fragment then needs nothing of the source mesh.
            c = int32_t(pFragment->m_Vertices.size());
            pFragment->m_Vertices.push_back(v);
        }
        // The fragment carries a single material description, so the index from the source model
        // would point past it.
        face.m_nMaterial = 0;
        pFragment->m_Faces.push_back(face);
    }
    // This is the middle of the bounding box, not the average of the vertices, so many small
    // triangles on one side do not pull it over.
    const Vec3 c = (vMin + vMax) * 0.5f;
    // The pitch comes from the centre's height over its level distance, the yaw from its x and z.
    // A centre at (0, 1, 1) gives a pitch of 45 degrees and no yaw.
    const CEuler frame(std::atan2(c.y, std::sqrt(c.x * c.x + c.z * c.z)), std::atan2(-c.x, c.z), 0.0f,
                       CEuler::ORDER_513);
    C3DMatrix m;
    frame.ToMatrix(&m);
    m._41 = c.x;
    m._42 = c.y;
    m._43 = c.z;
    C3DMatrix inverse;
    // The matrix leads from the fragment's space to the model's, so its inverse brings the
    // vertices into the fragment's. CDebris::Init applies the same centre and frame again to put
    // the piece back where it was cut; changing one side alone would displace the pieces.
    if (MatrixInverse(&inverse, &m)) {
        for (CModelVertex& v : pFragment->m_Vertices) TransformVertex(&v, inverse);
    }
    *pCentre = c;
    *pFrame = frame;
    return pFragment;
}

// The container a fragment is drawn through: the fragment up to the middle of the fog, an
// empty model beyond; with lighting on a fire light of its size.
C3DModel* WrapFragment(C3DModel* pFragment)
{
    auto* pContainer = new C3DModel;
    pContainer->m_strName = pFragment->m_strName;
    pFragment->m_dwFlags = (pFragment->m_dwFlags | MODELF_LOD) & ~uint32_t(MODELF_MATRIX);
    pFragment->m_pSwitch = std::make_unique<CNodeSwitch>();
    // Fog from 100 to 300 puts the switch at 200. The value is worked out when the set is cut,
    // from the fog in force at that moment.
    pFragment->m_pSwitch->SetThreshold((g_RenderStates.m_fFogStart + g_RenderStates.m_fFogEnd) / 2.0f);
    pFragment->m_strName = "hi res";
    pContainer->AddChild(pFragment);
    auto* pEmpty = new C3DModel;
    pEmpty->m_dwFlags |= MODELF_LOD;
    pEmpty->m_pSwitch = std::make_unique<CNodeSwitch>();
    pEmpty->m_pSwitch->SetThreshold(g_fYon);
    pEmpty->m_strName = "lo res";
    pContainer->AddChild(pEmpty);
    if (LightingOn()) {
        Vec3 vMin(1e30f, 1e30f, 1e30f), vMax(-1e30f, -1e30f, -1e30f);
        for (const CModelVertex& v : pFragment->m_Vertices) {
            vMin = Vec3(std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z));
            vMax = Vec3(std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z));
        }
        // The zero in the list covers a fragment without vertices, whose inside-out bounds would
        // give a negative edge. A longest edge of 0.5 gives the light a range of 2.
        const float fEdge = std::max({vMax.x - vMin.x, vMax.y - vMin.y, vMax.z - vMin.z, 0.0f});
        CLightDesc light;
        light.m_nType = 1;
        light.m_dwColour = 0x000A80C4;
        light.m_vPosition = Vec3(0, 0, 0);
        light.m_vDirection = Vec3(0, 0, 0);
        light.m_fRange = 4.0f * fEdge;
        light.m_fAttenuation0 = 1.0f;
        light.m_fAttenuation1 = 0.0f;
        light.m_fAttenuation2 = 0.0f;
        light.m_fTheta = 0.0f;
        light.m_fPhi = 0.0f;
        pContainer->m_dwFlags |= MODELF_LIGHTS;
        pContainer->AddLight(&light);
    }
    pContainer->Prepare();
    pContainer->Finalize();
    return pContainer;
}

} // namespace

// ---- Fragment sets --------------------------------------------------------------------------

DebrisSet* FindDebrisSet(const C3DModel* pModel)
{
    // The result points into the vector, so it holds only until a set is added or erased.
    for (DebrisSet& set : g_aDebrisSets)
        if (set.pModel == pModel) return &set;
    return nullptr;
}

int PrepareDebris(C3DModel* pModel, int)
{
    if (!pModel) return 0;
    // A second call for the same model keeps the first set, so callers may repeat it freely and no
    // model is registered twice.
    if (FindDebrisSet(pModel)) return 1;
    // A level-of-detail model gives its detailed level.
    const C3DModelData* pSource = pModel;
    // Only the first child is examined, and it is taken as the detailed level. Flattening the
    // whole model would mix the triangles of all its levels.
    if (!pModel->m_Children.empty() && (pModel->m_Children[0]->m_dwFlags & MODELF_LOD))
        pSource = pModel->m_Children[0].get();
    FlatMesh mesh;
    Flatten(*pSource, C3DMatrix(1), true, &mesh);
    if (mesh.faces.empty()) return 0;

    // A run is a stretch of neighbouring triangles with one material. 100 triangles in 3 runs
    // allow 33 per fragment, so a run of 60 splits into 33 and 27. With a single run the divisor
    // is 2, and 12 triangles make two fragments of 6.
    int nRuns = 0;
    for (size_t i = 0; i < mesh.faces.size(); ++i)
        if (i == 0 || mesh.faces[i].m_nMaterial != mesh.faces[i - 1].m_nMaterial) ++nRuns;
    const int nDivisor = nRuns > 2 ? nRuns : 2;
    const size_t nPerFragment = std::max<size_t>(2, mesh.faces.size() / size_t(nDivisor));

    // From the last triangle back: a fragment takes triangles of its first one's material,
    // at most the number a fragment holds. The faces are put in that order first, so that
    // each fragment's triangles lie together.
    std::vector<CModelFace> backwards(mesh.faces.rbegin(), mesh.faces.rend());
    mesh.faces = std::move(backwards);
    DebrisSet set;
    set.pModel = pModel;
    const std::string strBase = pModel->m_strName;
    for (size_t i = 0; i < mesh.faces.size();) {
        const int32_t nMaterial = mesh.faces[i].m_nMaterial;
        // Starting at one makes the loop advance on each pass. The minimum of two per fragment is
        // only a limit: a lone triangle between two other materials still becomes a fragment of
        // its own.
        size_t n = 1;
        while (i + n < mesh.faces.size() && n < nPerFragment && mesh.faces[i + n].m_nMaterial == nMaterial) ++n;
        CMaterialDesc material;
        // A face whose material index lies outside the model's list gets a default description
        // instead of reading past the end.
        if (nMaterial >= 0 && size_t(nMaterial) < pModel->m_MaterialDescs.size())
            material = pModel->m_MaterialDescs[size_t(nMaterial)];
        char szName[96];
        // Fragments are numbered from 1, and a long model name is cut to fit the buffer, which can
        // cost the number.
        std::snprintf(szName, sizeof szName, "%s %d", strBase.c_str(), set.nFragments + 1);
        Vec3 vCentre;
        CEuler frame;
        C3DModel* pFragment = MakeFragment(mesh, material, i, n, szName, &vCentre, &frame);
        set.apFragments.push_back(WrapFragment(pFragment));
        set.aPositions.push_back(vCentre);
        set.aRotations.push_back(frame);
        ++set.nFragments;
        i += n;
    }
    g_aDebrisSets.push_back(std::move(set));
    return 1;
}

namespace {

// The set's fragments go, and first every piece that flies with one of them.
void FreeFragments(DebrisSet* pSet)
{
    for (CDebris* p = g_pOldestDebris; p;) {
        // The next piece is read before the delete, because the destructor unlinks this one.
        // Pieces already removed are found as well, since they stay in the list until they are
        // destroyed.
        CDebris* pNewer = p->m_pNewer;
        if (std::find(pSet->apFragments.begin(), pSet->apFragments.end(), p->pModel) != pSet->apFragments.end()) {
            // A removed piece may still wait in the dead list. Deleting it here without taking it
            // out would leave a dangling pointer there.
            g_DeadObjects.erase(std::remove(g_DeadObjects.begin(), g_DeadObjects.end(), static_cast<C3DObject*>(p)),
                                g_DeadObjects.end());
            if (p->pParent) p->pParent->Detach(p, 0);
            delete p;
        }
        p = pNewer;
    }
    for (C3DModel* pFragment : pSet->apFragments) {
        // The material table keeps each fragment's material (and its texture) until removed.
        for (size_t i = 0; i < pFragment->m_Materials.size() && i < pFragment->m_MaterialDescs.size(); ++i)
            RemoveMaterial(&pFragment->m_Materials[i], &pFragment->m_MaterialDescs[i]);
        delete pFragment;
    }
    pSet->apFragments.clear();
}

} // namespace

// The fragments go with their set: a level's trees are prepared at every level load, and
// fragments left in the model list would pile up from one level to the next.
void FreeDebrisSet(C3DModel* pModel)
{
    for (auto it = g_aDebrisSets.begin(); it != g_aDebrisSets.end(); ++it)
        if (it->pModel == pModel) {
            FreeFragments(&*it);
            g_aDebrisSets.erase(it);
            // The erase invalidates the iterator, so the loop must end here. PrepareDebris
            // registers a model once, so no second set is left behind.
            return;
        }
}

void FreeAllDebrisSets()
{
    for (DebrisSet& set : g_aDebrisSets) FreeFragments(&set);
    g_aDebrisSets.clear();
}

// ---- The pieces -----------------------------------------------------------------------------

CDebris::CDebris()
{
    // A new piece joins at the newest end, which keeps the list in order of creation. The first
    // one becomes both ends.
    m_pOlder = g_pNewestDebris;
    if (g_pNewestDebris) g_pNewestDebris->m_pNewer = this;
    g_pNewestDebris = this;
    if (!g_pOldestDebris) g_pOldestDebris = this;
}

CDebris::~CDebris()
{
    if (m_pOlder) m_pOlder->m_pNewer = m_pNewer;
    if (m_pNewer) m_pNewer->m_pOlder = m_pOlder;
    if (g_pOldestDebris == this) g_pOldestDebris = m_pNewer;
    if (g_pNewestDebris == this) g_pNewestDebris = m_pOlder;
    // The model is picked out before Destroy and deleted after it, so it still exists while the
    // object is torn down. Without the flag the model belongs to a set or to the source object and
    // must survive the piece.
    C3DModel* pOwned = (m_dwFlags & DEBRIS_OWNS_MODEL) ? pModel : nullptr;
    Destroy();
    delete pOwned;
}

int CDebris::Animate(DWORD dwTime)
{
    // UpdateAllDebris steps pieces through Move as well. A second call for the same time finds no
    // time passed and moves nothing, so the two paths do not add up.
    if (!Move(dwTime)) return 0;
    return C3DObject::Animate(dwTime);
}

void CDebris::Init(C3DModel* pPieceModel, C3DObject* pSource, const Vec3* pPos, const CEuler* pRot,
                   const float* pfPuffSize, DWORD dwTime, CLandscape* pLandscape, float fHeightRange,
                   float fDistanceRange, float fSpinRange, bool bWorld)
{
    C3DObject::Init(pPieceModel, pSource->pPlayerColour, 0x20000000);
    // One landscape serves all pieces: the latest Init replaces it for those already flying.
    g_pDebrisLandscape = pLandscape;
    m_afPuffSize[0] = pfPuffSize[0];
    m_afPuffSize[1] = pfPuffSize[1];
    if (bWorld) {
        // A child node flies from where it is in the world.
        mLocal = pSource->mWorld;
        vPos = pSource->vWorldPos;
        eRot = pSource->eWorldRot;
    } else {
        mLocal = pSource->mLocal;
        vPos = pSource->vPos;
        eRot = pSource->eRot;
    }
    // Both must be given for a fragment; a whole node passes neither and keeps the source's
    // transform as it is.
    if (pPos && pRot) {
        C3DMatrix mFragment;
        pRot->ToMatrix(&mFragment);
        mFragment._41 = pPos->x;
        mFragment._42 = pPos->y;
        mFragment._43 = pPos->z;
        // The copy keeps the source's matrix apart from the one being written. The fragment's
        // transform comes first, then the source's, which places the cut-out part where it sat on
        // the object.
        const C3DMatrix mSource = mLocal;
        MatrixMultiply(&mLocal, &mFragment, &mSource);
    }
    // The angles of the piece's own order, and its position, from its matrix.
    CEuler angles = eRot;
    // The angles start as a copy of eRot, so the matrix is taken apart in the rotation order the
    // piece keeps using.
    angles.FromMatrix(&mLocal);
    SetRotationOrder(eRot.m_nOrder);
    SetRotation(angles.x, angles.y, angles.z);
    SetPosition(mLocal._41, mLocal._42, mLocal._43);
    SetMoved(true, false);
    Show();

    m_dwStartTime = m_dwLastTime = m_dwLastPuffTime = dwTime;
    m_dwEndTime = dwTime + kDebrisLife;

    const float d = Random01() * fDistanceRange;
    const float h = Random01() * fHeightRange;
    // This is the time to rise to height h, and gravity times it is the launch speed that just
    // gets there. For h = 2 it is about 0.64 s and 6.3 upwards; d = 3 then gives a level speed of
    // about 4.7, so d is covered by the top of the flight, not by the landing.
    const float t = std::sqrt(2.0f * h / kGravity);
    // A piece thrown no height rises for no time and goes nowhere.
    m_fHorzSpeed = t > 0.0f ? d / t : 0.0f;
    m_fVertSpeed = kGravity * t;
    const float a = Random01() * fSpinRange;
    const float b = Random01() * fSpinRange;
    m_Spin = CEuler(b, a, 0.0f, CEuler::ORDER_513);
    // The heading keeps only the turn about the vertical axis, so level speed stays level however
    // the piece is tilted. It is fixed here, and later spin does not bend the path. With the
    // translation cleared, Move can use it to turn a step without shifting it.
    BuildRotation(&m_matHeading, 0.0f, eRot.y, 0.0f, eRot.m_nOrder);
    m_matHeading._41 = m_matHeading._42 = m_matHeading._43 = 0.0f;
}

// Has to follow Init, which sets the position and puff size used here. The light stays only for a
// blast piece with lighting on and more than 8 frames a second. The first puffs test each flag by
// itself, so blast together with blood gives both.
void CDebris::SetFlags(DWORD dwFlags)
{
    if (!TrailsOn()) dwFlags &= ~DWORD(DEBRIS_NO_SPAWN_PUFFS);
    m_dwFlags = dwFlags;
    if (!(LightingOn() && (dwFlags & DEBRIS_BLAST) && FrameRate() > 8.0f)) ReleaseLights();
    if (!(dwFlags & DEBRIS_NO_SPAWN_PUFFS)) {
        if (dwFlags & DEBRIS_BLAST) SpawnBlastPuff(&vPos, m_afPuffSize);
        if (dwFlags & DEBRIS_SMOKE) SpawnSmokePuff(&vPos, m_afPuffSize);
        if (dwFlags & DEBRIS_BLOOD) SpawnBloodSplash(&vPos, m_afPuffSize);
    }
    m_dwLastPuffTime = 0;
}

// Detaches the piece but leaves the deletion to the dead list, because Move calls this while the
// piece is still in use. It also stays linked among the others until then, and the flag keeps it
// from being queued twice.
void CDebris::Remove()
{
    if (m_bRemoved) return;
    m_bRemoved = true;
    if (pParent) pParent->Detach(this, 0);
    g_DeadObjects.push_back(this);
}

int CDebris::Move(DWORD dwTime)
{
    if (m_bRemoved) return 0;
    if (dwTime > m_dwEndTime) {
        Remove();
        return 0;
    }
    const DWORD dt = dwTime - m_dwLastTime;
    // At an unchanged or earlier time the piece stays alive and waits. The difference is unsigned
    // and would wrap to a huge step if time ran backwards.
    if (dwTime < m_dwLastTime || dt == 0) return 1;
    m_dwLastTime = dwTime;
    // Pieces move at 80 % of the game's speed; gravity first.
    const float s = float(dt) / 1000.0f * 0.8f;
    // A step of 100 ms counts as 0.08 s and takes about 0.78 off the upward speed. The position
    // below already uses the reduced speed.
    m_fVertSpeed -= kGravity * s;
    SetRotation(eRot.x + s * m_Spin.x, eRot.y + s * m_Spin.y, eRot.z + s * m_Spin.z);
    const Vec3 vStep(0.0f, m_fVertSpeed * s, m_fHorzSpeed * s);
    Vec3 vMove;
    VectorTransform(&vMove, &vStep, &m_matHeading);
    SetPosition(vPos.x + vMove.x, vPos.y + vMove.y, vPos.z + vMove.z);
    if (dwTime - m_dwLastPuffTime > 800) {
        if (m_dwFlags & DEBRIS_BLAST)
            SpawnBlastPuff(&vPos, m_afPuffSize);
        else if (m_dwFlags & DEBRIS_SMOKE)
            SpawnSmokePuff(&vPos, m_afPuffSize);
        else if (m_dwFlags & DEBRIS_BLOOD)
            SpawnBloodSplash(&vPos, m_afPuffSize);
    }
    m_dwLastPuffTime = dwTime;
    // Without a landscape there is no ground to sink into, and the piece flies until its time runs
    // out.
    if (!g_pDebrisLandscape) return 1;
    g_pDebrisLandscape->AssignToTile(this);
    // The highest corner of the box decides, so a piece at height 1 whose top is 0.5 above it goes
    // once the ground there lies above 1.5.
    float fTop = aBox[0].y;
    for (const Vec3& corner : aBox) fTop = std::max(fTop, corner.y);
    // Sunk completely into the ground.
    if (g_pDebrisLandscape->GetHeightUnder(this) > vPos.y + fTop) {
        Remove();
        return 0;
    }
    return 1;
}

// ---- Breaking up ----------------------------------------------------------------------------

namespace {

// The piece's flags: the mask's, with one of blast and smoke when both are asked for.
DWORD PieceFlags(DWORD dwFlags, bool bRandom)
{
    dwFlags &= g_dwDebrisFlagMask;
    if ((dwFlags & DEBRIS_BLAST) && (dwFlags & DEBRIS_SMOKE)) {
        // Without the random choice blast wins. With it, a draw from the presentation generator
        // picks either, so the fragments of one object can show a mix of both.
        if (!bRandom || (PresentationRandom() & 1) == 0)
            dwFlags &= ~DWORD(DEBRIS_SMOKE);
        else
            dwFlags &= ~DWORD(DEBRIS_BLAST);
    }
    return dwFlags;
}

void BreakUpChildren(C3DObject* pNode, DWORD dwTime, CLandscape* pLandscape, const float* pfPuffSize, DWORD dwFlags,
                     float fHeightRange, float fDistanceRange, float fSpinRange)
{
    // Calls BreakUpNode, which comes back here for the next level down, so the whole tree is
    // covered. Children pass true because their local transform is relative to a parent the piece
    // does not have.
    for (C3DObject* pChild = pNode->pFirstChild; pChild; pChild = pChild->pNext)
        BreakUpNode(pChild, dwTime, pLandscape, pfPuffSize, dwFlags, fHeightRange, fDistanceRange, fSpinRange, true);
}

} // namespace

int BreakUpNode(C3DObject* pNode, DWORD dwTime, CLandscape* pLandscape, const float* pfPuffSize, DWORD dwFlags,
                float fHeightRange, float fDistanceRange, float fSpinRange, bool bWorld)
{
    // A node without a model (a light, an emitter) leaves no piece; its children may.
    if (pNode->pModel) {
        auto* pPiece = new CDebris;
        pPiece->Init(pNode->pModel, pNode, nullptr, nullptr, pfPuffSize, dwTime, pLandscape, fHeightRange,
                     fDistanceRange, fSpinRange, bWorld);
        pPiece->SetFlags(PieceFlags(dwFlags, false));
        if (pLandscape) pLandscape->AssignToTile(pPiece);
    }
    BreakUpChildren(pNode, dwTime, pLandscape, pfPuffSize, dwFlags, fHeightRange, fDistanceRange, fSpinRange);
    return 1;
}

int SpawnDebrisPieces(C3DObject* pObject, DWORD dwTime, CLandscape* pLandscape, const float* pfPuffSize,
                      DWORD dwFlags, float fHeightRange, float fDistanceRange, float fSpinRange)
{
    if (!pObject) return 0;
    const Vec3& v = pObject->vWorldPos;
    // The range is a square around the camera, x and z tested apart and height ignored. With a
    // range of 100, an object 90 away on both axes still breaks up.
    if (std::fabs(v.x - g_CameraMatrix._41) > g_fYon || std::fabs(v.z - g_CameraMatrix._43) > g_fYon) return 0;
    dwFlags &= g_dwDebrisFlagMask;
    DebrisSet* pSet = FindDebrisSet(pObject->pModel);
    // A model that was never prepared breaks into its whole nodes, children included, whatever the
    // frame rate.
    if (!pSet) return BreakUpNode(pObject, dwTime, pLandscape, pfPuffSize, dwFlags, fHeightRange, fDistanceRange,
                                  fSpinRange, false);
    int nPieces = 1;
    // Above 10 frames a second half the fragments fly, but at least two: 9 give 4 and 3 give 2.
    // Otherwise one does. They are taken from the front of the set, which holds the last triangles
    // of the mesh.
    if (pSet->nFragments > 0 && FrameRate() > 10.0f) nPieces = std::max(2, pSet->nFragments / 2);
    // Never more pieces than fragments.
    nPieces = std::min(nPieces, pSet->nFragments);
    for (int i = 0; i < nPieces; ++i) {
        auto* pPiece = new CDebris;
        pPiece->Init(pSet->apFragments[size_t(i)], pObject, &pSet->aPositions[size_t(i)], &pSet->aRotations[size_t(i)],
                     pfPuffSize, dwTime, pLandscape, fHeightRange, fDistanceRange, fSpinRange);
        pPiece->SetFlags(PieceFlags(dwFlags, true));
        if (pLandscape) pLandscape->AssignToTile(pPiece);
    }
    if (FrameRate() > 6.0f)
        BreakUpChildren(pObject, dwTime, pLandscape, pfPuffSize, dwFlags, fHeightRange, fDistanceRange, fSpinRange);
    return 1;
}

void UpdateAllDebris(DWORD dwTime)
{
    for (CDebris* p = g_pOldestDebris; p;) {
        CDebris* pNewer = p->m_pNewer;
        // A removed piece has been detached and only awaits deletion, so it is not put on a tile
        // again.
        if (!p->m_bRemoved && g_pDebrisLandscape) g_pDebrisLandscape->AssignToTile(p);
        p->Move(dwTime);
        p = pNewer;
    }
}

int CountDebris()
{
    int n = 0;
    for (CDebris* p = g_pOldestDebris; p; p = p->m_pNewer)
        if (!p->m_bRemoved) ++n;
    return n;
}

void RemoveAllDebris()
{
    // The destructor moves the head of the list on, which is what ends this loop.
    while (CDebris* p = g_pOldestDebris) {
        g_DeadObjects.erase(std::remove(g_DeadObjects.begin(), g_DeadObjects.end(), static_cast<C3DObject*>(p)),
                            g_DeadObjects.end());
        if (p->pParent) p->pParent->Detach(p, 0);
        delete p;
    }
    // Cleared so that no pointer to the closed match's landscape remains; the next Init sets it
    // again.
    g_pDebrisLandscape = nullptr;
}
