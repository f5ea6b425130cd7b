// The landscape and its terrain tiles: height queries, tile assignment and drawing.
#include "landscape/Landscape.h"

#include "landscape/LandscapeDecals.h"
#include "landscape/Tracks.h"

#include "Direct3DDevice.h"
#include "DebugStream.h"
#include "Material.h"
#include "Model.h"
#include "PerfCounters.h"
#include "StatsOverlay.h"
#include "Viewport.h"
#include "SimMath.h"

#include <algorithm>
#include <cmath>

std::vector<CLandscapeTile*> g_LandscapeTiles;
CLandscape* g_pLandscape = nullptr;

namespace {

constexpr int kCalcScreenBoundsCounter = 8;    // "__Calc_Screen_Bounds"

float ClampUnit(float v) { return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v); }

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Normalised unless it is zero.
Vec3 Normalised(const Vec3& v)
{
    const float fLength = std::sqrt(DotProduct(v, v));
    return fLength != 0.0f ? v / fLength : v;
}

// The first node of the tree, depth first, that has faces.
C3DModelData* FindMeshNode(C3DModelData* pNode)
{
    if (!pNode)
        return nullptr;
    if (!pNode->m_Faces.empty() && !pNode->m_Vertices.empty())
        return pNode;
    for (auto& c : pNode->m_Children)
        if (C3DModelData* m = FindMeshNode(c.get()))
            return m;
    return nullptr;
}

// Both edges count as inside, so a point on a border shared by two tiles is in both, and the tile
// searches take the first child. The world box must be current, hence the UpdateTransform before
// each call.
bool BoxHoldsXZ(const C3DObject* pNode, float x, float z)
{
    const Vec3& lo = pNode->aWorldBox[0];
    const Vec3& hi = pNode->aWorldBox[7];
    return lo.x <= x && x <= hi.x && lo.z <= z && z <= hi.z;
}

// The rotation angles of a node's rows for its order code, with the simulation's maths.
void AnglesFromRows(const C3DMatrix& m, CEuler* e)
{
    // In each known order one element is the sine of a single angle, up to its sign; in the
    // quotients for the other two that angle's cosine cancels. For 0x210, _13 = 0.5 gives y =
    // 0.5236, or 30 degrees.
    switch (e->m_nOrder) {
    case 0x102:
        e->x = SimAsin(ClampUnit(m._32));
        e->y = SimAtan2(-m._31, m._33);
        e->z = SimAtan2(-m._12, m._22);
        break;
    case 0x201:
        e->x = -SimAsin(ClampUnit(m._23));
        e->y = SimAtan2(m._13, m._33);
        e->z = SimAtan2(m._21, m._22);
        break;
    case 0x210:
        e->y = SimAsin(ClampUnit(m._13));
        e->x = SimAtan2(-m._23, m._33);
        e->z = SimAtan2(-m._12, m._11);
        break;
    default:
        break;
    }
}

} // namespace

// Compares addresses without reading through pModel, so it can be asked about a model that is
// already deleted.
bool IsLiveModel(const C3DModel* pModel)
{
    return pModel && std::find(g_Models.begin(), g_Models.end(), pModel) != g_Models.end();
}

// ---- Tiles -------------------------------------------------------------------------------

CLandscapeTile::CLandscapeTile() = default;

CLandscapeTile::~CLandscapeTile()
{
    // The objects standing on the tile go first; then the tile's own model.
    Destroy();
    FreeModel();
}

void CLandscapeTile::FreeModel()
{
    C3DModel* pOwned = pModel;
    if (!pOwned)
        return;
    // The mesh node lives inside the model, so the tile must forget it before the model goes.
    m_pMesh = nullptr;
    m_Triangles.clear();
    if (!IsLiveModel(pOwned)) {
        // The engine's clean-up at program end deleted it already.
        pModel = nullptr;
        return;
    }
    SetModel(nullptr);
    const size_t n = std::min(pOwned->m_Materials.size(), pOwned->m_MaterialDescs.size());
    for (size_t i = 0; i < n; ++i)
        RemoveMaterial(&pOwned->m_Materials[i], &pOwned->m_MaterialDescs[i]);
    delete pOwned;
}

// Widens the model's box in height and keeps the pads, because UpdateBaseHeight takes fPadAbove
// off again. BuildTriangleTable needs the mesh node found here, so it has to run later.
void CLandscapeTile::InitTile(C3DModel* pTileModel, float fPadBelow, float fPadAbove)
{
    if (pTileModel) {
        Vec3 lo, hi;
        pTileModel->GetBounds(&lo, &hi);
        lo.y += fPadBelow;
        hi.y += fPadAbove;
        pTileModel->SetBounds(&lo, &hi);
        m_fPadBelow = fPadBelow;
        m_fPadAbove = fPadAbove;
    }
    Init(pTileModel, nullptr, KIND_LANDSCAPE_TILE);
    m_pMesh = FindMeshNode(pTileModel);
}

// Flattens the faces into three 16-bit corners per triangle, the form that FindTriangle and
// DrawIndexedPrimitive both read. Skipped faces shift the numbering: if face 3 is dropped, face 4
// becomes triangle 3.
void CLandscapeTile::BuildTriangleTable()
{
    m_Triangles.clear();
    if (!m_pMesh)
        return;
    const int nVertices = m_pMesh->GetVertexCount();
    m_Triangles.reserve(size_t(m_pMesh->GetFaceCount()) * 3);
    for (const CModelFace& f : m_pMesh->m_Faces) {
        bool bInside = true;
        for (int k = 0; k < 3; ++k)
            bInside = bInside && f.m_nCorner[k] >= 0 && f.m_nCorner[k] < nVertices && f.m_nCorner[k] <= 0xFFFF;
        if (!bInside) {
            // A face pointing outside the vertex array takes no part in the queries.
            DebugStreamPrintf(g_DebugStream, "Landscape tile %d: face with a corner outside its %d vertices skipped\n", m_nIndex,
                        nVertices);
            continue;
        }
        for (int k = 0; k < 3; ++k)
            m_Triangles.push_back(uint16_t(f.m_nCorner[k]));
    }
    BuildCellIndex();
}

namespace {

// Edges splitting [fLow, fHigh] into nParts, ascending and distinct.
std::vector<float> EdgesOf(float fLow, float fHigh, int nParts)
{
    // Only inner edges are made: 0 to 100 in 4 parts gives 25, 50 and 75, and one part gives none.
    // PartOf needs them sorted; a range of zero width collapses to a single edge.
    std::vector<float> edges;
    for (int r = 1; r < nParts; ++r)
        edges.push_back(fLow + (fHigh - fLow) * (float(r) / float(nParts)));
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// The number of edges at or below f: a stretch of the axis found by comparisons alone.
size_t PartOf(const std::vector<float>& edges, float f)
{
    // With edges 25, 50 and 75, a value of 25 is in part 1, 80 in part 3 and -10 in part 0. The
    // part never falls as f grows, so a point between two ends lies between their parts.
    return size_t(std::upper_bound(edges.begin(), edges.end(), f) - edges.begin());
}

} // namespace

// Files the triangles under x and z cells so that FindTriangle scans a short list with the same
// answer as the full scan. Tiles with fewer than 16 triangles get no index and are scanned in
// full.
void CLandscapeTile::BuildCellIndex()
{
    m_RowEdges.clear();
    m_ColumnEdges.clear();
    m_CellStart.clear();
    m_CellTriangles.clear();
    m_pCellVertices = nullptr;
    m_nCellVertices = 0;
    m_nCellTriangleCount = 0;
    const int nTriangles = GetTriangleCount();
    if (!m_pMesh || nTriangles < 16)
        return;
    const std::vector<CModelVertex>& vertices = m_pMesh->m_Vertices;
    if (vertices.empty())
        return;
    float xLow = vertices[0].x, xHigh = xLow, zLow = vertices[0].z, zHigh = zLow;
    for (const CModelVertex& v : vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.z))
            return;   // no order to build cells on: the full scan answers
        xLow = std::min(xLow, v.x);
        xHigh = std::max(xHigh, v.x);
        zLow = std::min(zLow, v.z);
        zHigh = std::max(zHigh, v.z);
    }
    // About two triangles a cell.
    const int nSide = std::clamp(int(std::sqrt(float(nTriangles) / 2.0f)), 1, 128);
    // Rows and columns get equal counts: 800 triangles give sqrt(400) = 20 a side, so 19 edges
    // each way and 400 cells. The cap of 128 a side is reached at 32768 triangles.
    m_RowEdges = EdgesOf(zLow, zHigh, nSide);
    m_ColumnEdges = EdgesOf(xLow, xHigh, nSide);
    const size_t nColumns = m_ColumnEdges.size() + 1;
    const size_t nCells = (m_RowEdges.size() + 1) * nColumns;
    std::vector<std::vector<uint32_t>> cells(nCells);
    const CModelVertex* v = vertices.data();
    for (int t = 0; t < nTriangles; ++t) {
        const uint16_t* i = &m_Triangles[size_t(t) * 3];
        // These must stay the same bands that FindTriangle tests, or the cells would miss
        // triangles: z runs from corner 0 to whichever of corners 1 and 2 has the larger vertex
        // index, x from the lesser of corners 0 and 1 to the greater of 1 and 2.
        const float z0 = v[i[0]].z, zTop = v[std::max(i[1], i[2])].z;
        const float x0 = std::min(v[i[0]].x, v[i[1]].x), x1 = std::max(v[i[1]].x, v[i[2]].x);
        if (!(z0 <= zTop) || !(x0 <= x1))
            continue;   // no point passes its bands
        const size_t c0 = PartOf(m_ColumnEdges, x0), c1 = PartOf(m_ColumnEdges, x1);
        // With 20 columns, row 5 and columns 2 to 3 mean cells 102 and 103. Filing in ascending t
        // keeps the order of the full scan, so the first hit is the same triangle.
        for (size_t r = PartOf(m_RowEdges, z0), rEnd = PartOf(m_RowEdges, zTop); r <= rEnd; ++r)
            for (size_t c = c0; c <= c1; ++c)
                cells[r * nColumns + c].push_back(uint32_t(t));
    }
    // The cell lists are packed end to end: cell n runs from m_CellStart[n] up to m_CellStart[n +
    // 1]. Lists of 2, 0 and 3 triangles give starts 0, 2, 2, 5, and the extra last entry closes
    // the final cell.
    m_CellStart.reserve(nCells + 1);
    m_CellStart.push_back(0);
    for (const std::vector<uint32_t>& cell : cells) {
        m_CellTriangles.insert(m_CellTriangles.end(), cell.begin(), cell.end());
        m_CellStart.push_back(uint32_t(m_CellTriangles.size()));
    }
    m_pCellVertices = vertices.data();
    m_nCellVertices = vertices.size();
    m_nCellTriangleCount = m_Triangles.size();
}

// Compares the address and size of the vertex array and the number of corner indices, not the
// vertices. Moving vertices in x or z within the same array goes unnoticed and needs a new
// BuildCellIndex; changes in y do not affect the cells.
bool CLandscapeTile::CellIndexHolds() const
{
    return !m_CellStart.empty() && m_pCellVertices == m_pMesh->m_Vertices.data() &&
           m_nCellVertices == m_pMesh->m_Vertices.size() && m_nCellTriangleCount == m_Triangles.size();
}

void CLandscapeTile::CornersOf(int t, Vec3* a, Vec3* b, Vec3* c) const
{
    const CModelVertex* v = m_pMesh->m_Vertices.data();
    const uint16_t* i = &m_Triangles[size_t(t) * 3];
    *a = Vec3(v[i[0]].x, v[i[0]].y, v[i[0]].z);
    *b = Vec3(v[i[1]].x, v[i[1]].y, v[i[1]].z);
    *c = Vec3(v[i[2]].x, v[i[2]].y, v[i[2]].z);
}

// Returns 1 with the first triangle in table order that holds the point in x and z. On 0,
// *pnTriangle may still name a triangle that passed the bands but not the exact test, so use it
// only after a 1.
int CLandscapeTile::FindTriangle(int* pnTriangle, const Vec3* p) const
{
    if (!m_pMesh)
        return 0;
    const int nTriangles = GetTriangleCount();
    // The remembered triangle is only checked to be an index of this tile; the scan below
    // always starts from the first triangle, so the answer never depends on it.
    if (*pnTriangle >= nTriangles)
        *pnTriangle = -1;
    const CModelVertex* v = m_pMesh->m_Vertices.data();
    const float x = p->x, z = p->z;
    // The scan below over the triangles of the point's cell; the full scan where the cells do
    // not hold.
    const uint32_t* pRow = nullptr;
    int nScan = nTriangles;
    if (CellIndexHolds()) {
        if (!(z == z) || !(x == x))
            return 0;   // no band holds it
        const size_t n = PartOf(m_RowEdges, z) * (m_ColumnEdges.size() + 1) + PartOf(m_ColumnEdges, x);
        pRow = m_CellTriangles.data() + m_CellStart[n];
        nScan = int(m_CellStart[n + 1] - m_CellStart[n]);
    }
    for (int n = 0; n < nScan; ++n) {
        const int t = pRow ? int(pRow[n]) : n;
        const uint16_t* i = &m_Triangles[size_t(t) * 3];
        const CModelVertex& v0 = v[i[0]];
        const CModelVertex& v1 = v[i[1]];
        const CModelVertex& v2 = v[i[2]];
        const CModelVertex& vTop = v[std::max(i[1], i[2])];
        if (!(v0.z <= z && z <= vTop.z))
            continue;
        if (!(std::min(v0.x, v1.x) <= x && x <= std::max(v1.x, v2.x)))
            continue;
        *pnTriangle = t;
        Vec3 a, b, c;
        CornersOf(t, &a, &b, &c);
        if (PointInTriangleXZ(x, z, &a, &b, &c))
            return 1;
    }
    return 0;
}

float CLandscapeTile::GetTriangleHeight(int t, float x, float z) const
{
    Vec3 a, b, c;
    CornersOf(t, &a, &b, &c);
    return InterpolateTriangleHeight(x, z, &a, &b, &c);
}

Vec3 CLandscapeTile::GetTriangleNormal(int t) const
{
    Vec3 a, b, c;
    CornersOf(t, &a, &b, &c);
    return Normalised(Cross(b - a, c - a));
}

void CLandscapeTile::QueryTextureSurface()
{
    m_pTextureSurface = nullptr;
    if (!pModel || !m_pMesh || m_pMesh->m_Faces.empty())
        return;
    CTexture* pTexture = pModel->GetMaterialTexture(m_pMesh->m_Faces[0].m_nMaterial);
    IDirectDrawSurface* pSurface = pTexture ? pTexture->GetSurface() : nullptr;
    if (!pSurface)
        return;
    void* pOut = nullptr;
    g_hrLastError = pSurface->QueryInterface(IID_IDirectDrawSurface4, &pOut);
    if (SUCCEEDED(g_hrLastError)) {
        m_pTextureSurface = static_cast<IDirectDrawSurface4*>(pOut);
        // The tile keeps a plain pointer: the texture owns the surface.
        m_pTextureSurface->Release();
    }
}

int CLandscapeTile::Render()
{
    if (IsVisible())
        Cull();
    if (!IsDrawable())
        return 0;
    PaintTracks(this);
    // View word 0 remembers which half of the tile is due. CLandscape::Render calls this twice:
    // one call draws the terrain and marks the objects due, the next draws the children and marks
    // the terrain due again.
    uint32_t dwWord = GetViewFlags(0);
    if (!(dwWord & (TILE_TERRAIN_DUE | TILE_OBJECTS_DUE)))
        dwWord |= TILE_TERRAIN_DUE;
    if (dwWord & TILE_TERRAIN_DUE) {
        if (g_lpD3DDevice3 && m_pMesh && !m_Triangles.empty()) {
            const int nMaterial = m_pMesh->m_Faces.empty() ? 0 : m_pMesh->m_Faces[0].m_nMaterial;
            CMaterial* pMaterials = pModel ? pModel->GetMaterials() : nullptr;
            const bool bHasMaterial = pMaterials && nMaterial >= 0 && size_t(nMaterial) < pModel->m_Materials.size();
            g_hrLastError = g_lpD3DDevice3->SetTexture(0, bHasMaterial ? pMaterials[nMaterial].m_pCurrentTexture : nullptr);
            D3DCLIPSTATUS cs = {};
            cs.dwFlags = D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS2;
            cs.dwStatus = D3DSTATUS_DEFAULT;
            cs.minx = cs.miny = 2000.0f;
            cs.maxx = cs.maxy = -2000.0f;
            g_hrLastError = g_lpD3DDevice3->SetClipStatus(&cs);
            // The triangle table indexes either array, so m_DrawnVertices is used only when its
            // count matches the mesh. Height queries read the mesh's own vertices in either case.
            const std::vector<CModelVertex>& vertices =
                m_DrawnVertices.size() == m_pMesh->m_Vertices.size() ? m_DrawnVertices : m_pMesh->m_Vertices;
            g_hrLastError = g_lpD3DDevice3->DrawIndexedPrimitive(
                D3DPT_TRIANGLELIST, D3DFVF_VERTEX, const_cast<CModelVertex*>(vertices.data()), DWORD(vertices.size()),
                m_Triangles.data(), DWORD(m_Triangles.size()), 0);
            g_nTrianglesDrawn += GetTriangleCount();
            g_hrLastError = g_lpD3DDevice3->GetClipStatus(&cs);
            RECT rc;
            ClipStatusToScreenRect(cs, g_pRenderViewport, &rc);
            SetScreenRect(&rc, 0);
        }
        dwWord &= ~uint32_t(NODE_CHANGED | TILE_TERRAIN_DUE);
        dwWord |= TILE_OBJECTS_DUE;
        SetViewFlags(dwWord, 0);
    } else if (dwWord & TILE_OBJECTS_DUE) {
        C3DObject* c = pFirstChild;
        while (c) {
            // Taken before the child renders, so that the walk survives the child leaving the
            // list.
            C3DObject* next = c->pNext;
            c->Render();
            c = next;
        }
        dwWord = GetViewFlags(0);
        dwWord &= ~uint32_t(TILE_OBJECTS_DUE);
        dwWord |= TILE_TERRAIN_DUE;
        SetViewFlags(dwWord, 0);
    }
    return int(GetViewFlags(0) & NODE_VISIBLE);
}

// ---- The landscape -----------------------------------------------------------------------

CLandscape::CLandscape() = default;

CLandscape::~CLandscape()
{
    // Destroy runs while g_pLandscape still points here; afterwards the pointer is cleared only if
    // no other landscape has taken its place.
    Destroy();
    if (g_pLandscape == this)
        g_pLandscape = nullptr;
    g_LandscapeTiles.clear();
}

int CLandscape::Attach(C3DObject* pChild, int bRecalcBounds)
{
    const int r = C3DObject::Attach(pChild, bRecalcBounds);
    if (IsLandscapeTile(pChild))
        UpdateBaseHeight();
    return r;
}

void CLandscape::GetExtent(float* pX0, float* pZ0, float* pX1, float* pZ1)
{
    *pX0 = aBox[0].x;
    *pZ0 = aBox[0].z;
    *pX1 = aBox[7].x;
    *pZ1 = aBox[7].z;
}

// The base height is the highest tile top without its upper pad, not the lowest ground. Tops of
// 140 and 125 with a pad of 100 give 40 and 25, so 40; without tiles it stays at -1000.
void CLandscape::UpdateBaseHeight()
{
    m_fBaseHeight = -1000.0f;
    for (C3DObject* c = pFirstChild; c; c = c->pNext) {
        if (!IsLandscapeTile(c))
            continue;
        const float fTop = c->aBox[7].y - static_cast<CLandscapeTile*>(c)->m_fPadAbove;
        m_fBaseHeight = std::max(m_fBaseHeight, fTop);
    }
}

int CLandscape::FindTriangleInTile(CLandscapeTile* pTile, int* pnTriangle, const Vec3* p)
{
    return pTile->FindTriangle(pnTriangle, p);
}

// A tile's box can hold a point that its triangles do not, so a miss moves on to the next tile.
// *ppTile is null after a failed search.
int CLandscape::FindTriangle(CLandscapeTile** ppTile, int* pnTriangle, const Vec3* p)
{
    *ppTile = nullptr;
    for (C3DObject* c = pFirstChild; c; c = c->pNext) {
        if (!IsLandscapeTile(c))
            continue;
        c->UpdateTransform(0);
        if (!BoxHoldsXZ(c, p->x, p->z))
            continue;
        *pnTriangle = -1;
        if (static_cast<CLandscapeTile*>(c)->FindTriangle(pnTriangle, p)) {
            *ppTile = static_cast<CLandscapeTile*>(c);
            return 1;
        }
    }
    return 0;
}

CLandscapeTile* CLandscape::FindTile(const Vec3* p)
{
    for (C3DObject* c = pFirstChild; c; c = c->pNext) {
        if (!IsLandscapeTile(c))
            continue;
        c->UpdateTransform(0);
        if (BoxHoldsXZ(c, p->x, p->z))
            return static_cast<CLandscapeTile*>(c);
    }
    return nullptr;
}

float CLandscape::GetHeight(float x, float z, float fDefault)
{
    const Vec3 p(x, 0.0f, z);
    CLandscapeTile* pTile = nullptr;
    int t = -1;
    if (!FindTriangle(&pTile, &t, &p))
        return fDefault;
    return pTile->GetTriangleHeight(t, x, z);
}

float CLandscape::GetHeightUnder(C3DObject* pObject)
{
    const Vec3 p = pObject->vPos;
    int t = pObject->poly;
    CLandscapeTile* pTile = nullptr;
    // A child of a tile is searched for in that tile alone, so after crossing a border it needs
    // AssignToTile first. Without a parent, the search covers the tiles of the whole landscape.
    if (pObject->pParent) {
        if (!IsLandscapeTile(pObject->pParent))
            return m_fBaseHeight;
        pTile = static_cast<CLandscapeTile*>(pObject->pParent);
        if (!FindTriangleInTile(pTile, &t, &p))
            return m_fBaseHeight;
    } else if (!FindTriangle(&pTile, &t, &p)) {
        return m_fBaseHeight;
    }
    // Kept only after a hit, since a failed search can leave a wrong number in t.
    pObject->poly = t;
    return pTile->GetTriangleHeight(t, p.x, p.z);
}

// Over a triangle, the height becomes the ground plus fOffset. Mode 0 leaves the rotation alone,
// mode 1 turns the object about y by the slope's direction, and other modes tilt it to the
// surface. With bit 4, an object already above that height is left untouched.
void CLandscape::PlaceOnGround(C3DObject* pObject, int nMode, float fOffset)
{
    const Vec3 p = pObject->vPos;
    CLandscapeTile* pTile = nullptr;
    int t = pObject->poly;
    int bFound = 0;
    if (IsLandscapeTile(pObject->pParent)) {
        pTile = static_cast<CLandscapeTile*>(pObject->pParent);
        bFound = FindTriangleInTile(pTile, &t, &p);
    } else {
        bFound = FindTriangle(&pTile, &t, &p);
    }
    const bool bRaiseOnly = (nMode & 4) != 0;
    if (!bFound) {
        if (bRaiseOnly && p.y < m_fBaseHeight) {
            pObject->SetPosition(p.x, m_fBaseHeight, p.z);
            return;
        }
        pObject->SetPosition(p.x, m_fBaseHeight, p.z);
        if (nMode != 0)
            pObject->SetRotation(0.0f, pObject->eRot.y, 0.0f);
        return;
    }
    pObject->poly = t;
    const float fGround = pTile->GetTriangleHeight(t, p.x, p.z) + fOffset;
    if (bRaiseOnly && p.y > fGround)
        return;
    pObject->SetPosition(p.x, fGround, p.z);
    if (nMode == 0)
        return;
    const Vec3 n = pTile->GetTriangleNormal(t);
    if (nMode == 1) {
        // RotateY is given the difference to the present heading: a normal with x = 0.6 and z = 0
        // asks for 1.571, so an object at 1.0 gets 0.571.
        pObject->RotateY(SimAtan2(n.x, -n.z) - pObject->eRot.y);
        return;
    }
    C3DMatrix& m = pObject->mLocal;
    // The ground normal becomes up and the old heading is kept as far as the slope allows. On flat
    // ground, up (0, 1, 0) and forward (0, 0, 1) give right (1, 0, 0) and ahead (0, 0, 1) again.
    const Vec3 vForward(m._31, m._32, m._33);
    const Vec3 vRight = Normalised(Cross(n, vForward));
    const Vec3 vAhead = Normalised(Cross(vRight, n));
    m._11 = vRight.x; m._12 = vRight.y; m._13 = vRight.z;
    m._21 = n.x; m._22 = n.y; m._23 = n.z;
    m._31 = vAhead.x; m._32 = vAhead.y; m._33 = vAhead.z;
    // The matrix was written directly, so the angles are derived from it and the object is marked
    // as moved here.
    AnglesFromRows(m, &pObject->eRot);
    pObject->SetMoved(true, false);
}

// An object stays with its parent as long as the parent's box holds the point, so one on a shared
// border does not switch tiles. If no tile holds the point, the old parent is kept.
void CLandscape::AssignToTileAt(C3DObject* pObject, const Vec3* p)
{
    if (pObject->pParent) {
        pObject->pParent->UpdateTransform(0);
        if (BoxHoldsXZ(pObject->pParent, p->x, p->z))
            return;
    }
    CLandscapeTile* pTile = FindTile(p);
    if (!pTile)
        return;
    if (pObject->pParent)
        pObject->pParent->Detach(pObject, 0);
    pTile->Attach(pObject, 0);
}

void CLandscape::AssignToTile(C3DObject* pObject) { AssignToTileAt(pObject, &pObject->vPos); }

// Uses the middle of the box's underside instead of the object's position. A box of x -2 to 6, y
// from 1 and z 0 to 4 gives (2, 1, 2), which mLocal then transforms.
void CLandscape::AssignToTileByBounds(C3DObject* pObject)
{
    const Vec3& lo = pObject->aBox[0];
    const Vec3& hi = pObject->aBox[7];
    const Vec3 vBottom((lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f);
    Vec3 p;
    VectorTransform(&p, &vBottom, &pObject->mLocal);
    AssignToTileAt(pObject, &p);
}

void CLandscape::BuildFromLevel()
{
    g_LandscapeTiles.clear();
    g_LandscapeDecals.SetEnabled(g_nTexture16Layout != 0);
    for (C3DObject* c = pFirstChild; c; c = c->pNext) {
        if (!IsLandscapeTile(c))
            continue;
        auto* pTile = static_cast<CLandscapeTile*>(c);
        pTile->QueryTextureSurface();
        g_LandscapeTiles.push_back(pTile);
    }
    // Comes last, when the tiles have been asked for their surfaces and are listed in
    // g_LandscapeTiles.
    g_LandscapeDecals.Rebuild(this);
}

void CLandscape::Prerender()
{
    g_bCullingOff = 0;
    if (g_lpD3DDevice3) {
        C3DMatrix mIdentity(1);
        g_hrLastError = g_lpD3DDevice3->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&mIdentity));
        auto* pFirst = static_cast<CLandscapeTile*>(pFirstChild);
        D3DMATERIALHANDLE hMaterial = 0;
        // One light material serves the whole terrain, taken from the first child's first face,
        // because the tiles' own Render sets only a texture.
        if (IsLandscapeTile(pFirst) && pFirst->pModel && pFirst->GetMesh() && !pFirst->GetMesh()->m_Faces.empty()) {
            const int i = pFirst->GetMesh()->m_Faces[0].m_nMaterial;
            if (i >= 0 && size_t(i) < pFirst->pModel->m_Materials.size())
                hMaterial = pFirst->pModel->m_Materials[size_t(i)].m_hMaterial;
        }
        g_hrLastError = g_lpD3DDevice3->SetLightState(D3DLIGHTSTATE_MATERIAL, hMaterial);
    }
    C3DObject::Prerender();
}

int CLandscape::Render()
{
    g_nRenderCountO = g_nRenderCountS = g_nRenderCountP = g_nRenderCountC = 0;
    g_nTrianglesDrawn = 0;
    if (g_bProfiling && size_t(kCalcScreenBoundsCounter) < g_ProfileCounters.size()
        && g_ProfileCounters[kCalcScreenBoundsCounter].m_bRunning)
        StopProfileCounter(kCalcScreenBoundsCounter);
    SortChildrenByDepth(true);
    if (g_lpD3DDevice3) {
        C3DMatrix mIdentity(1);
        g_hrLastError = g_lpD3DDevice3->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&mIdentity));
        g_hrLastError = g_lpD3DDevice3->SetRenderState(D3DRENDERSTATE_ZBIAS, 2);
    }
    // Both loops are needed: a tile's Render alternates between terrain and objects, so with the
    // tiles in step the terrain is down before the objects standing on it.
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->Render();
    // Objects get a higher bias than the terrain's 2, so they win where both lie at the same
    // depth.
    if (g_lpD3DDevice3)
        g_hrLastError = g_lpD3DDevice3->SetRenderState(D3DRENDERSTATE_ZBIAS, 6);
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->Render();
    g_bSceneChanged = 0;
    return 1;
}
