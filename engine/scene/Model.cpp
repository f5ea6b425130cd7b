// Model objects: registry, preparation, drawing, key-frame poses and depth picking.
#include "Model.h"

#include "3derr.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "FrameRateGovernor.h"
#include "Light.h"
#include "Picking.h"
#include "Viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

// Holds each C3DModel made with new until its operator delete, unless AddChild takes it out
// earlier. The list does not own its entries.
std::list<C3DModel*> g_Models;
uint8_t g_bUseTopdownTexture = 0;
IDirect3DTexture2* g_pTopdownTexture = nullptr;

namespace {

// Marks the outermost call of Prepare.
bool g_bPrepareOutermost = true;

// The draw-time state of the top node being drawn.
C3DMatrix g_mSavedWorld(1);
// True while a pose has replaced the saved world matrix on the device; PoseWorld sets and clears
// it. Depth picking keeps its own pair of variables, so it does not disturb the state of a draw.
bool g_bWorldModified = false;
C3DMatrix g_mDepthSavedWorld(1);
bool g_bDepthWorldModified = false;

void SetWorld(const C3DMatrix& m)
{
    if (!g_lpD3DDevice)
        return;
    D3DMATRIX d;
    // The matrix is copied byte for byte, so both types need the same size and element order.
    static_assert(sizeof(d) == sizeof(m));
    std::memcpy(&d, &m, sizeof d);
    g_hrLastError = g_lpD3DDevice->SetMatrix(g_hWorldMatrix, &d);
}

// Leaves *m unchanged and returns false when there is no device or the read fails.
bool GetWorld(C3DMatrix* m)
{
    if (!g_lpD3DDevice)
        return false;
    D3DMATRIX d;
    if (FAILED(g_lpD3DDevice->GetMatrix(g_hWorldMatrix, &d)))
        return false;
    std::memcpy(static_cast<void*>(m), &d, sizeof d);
    return true;
}

// World matrix handling of a draw: the animated pose on top of the saved world matrix, or
// the saved matrix back when an earlier node changed it.
void PoseWorld(C3DModel* node, const C3DMatrix& saved, bool* pModified)
{
    // The test looks at the root, where SetRootBelow collects the state bits of the nodes below.
    // Once one node has keys, the whole tree is posed, including nodes without keys, which take
    // over their parent's matrix.
    if (node->m_pRoot && (node->m_pRoot->m_dwModelState & MODELSTATE_KEYS)) {
        C3DMatrix world(1);
        // The pose is the left factor: Direct3D uses row vectors, so a vertex goes through the
        // animation first and the saved world matrix second.
        MatrixMultiply(&world, C3DModel::GetAnimationMatrix(node, node->m_dwFrame), &saved);
        SetWorld(world);
        *pModified = true;
    } else if (*pModified) {
        SetWorld(saved);
        *pModified = false;
    }
}

} // namespace

// ---- Registry -----------------------------------------------------------------------------

void* C3DModel::operator new(size_t nSize)
{
    void* p = ::operator new(nSize);
    // The constructor has not run yet, so only the address may be used here.
    g_Models.push_back(static_cast<C3DModel*>(p));
    return p;
}

void C3DModel::operator delete(void* p)
{
    auto it = std::find(g_Models.begin(), g_Models.end(), static_cast<C3DModel*>(p));
    if (it != g_Models.end())
        g_Models.erase(it);
    ::operator delete(p);
}

C3DModel::C3DModel() = default;

C3DModel::~C3DModel() { C3DModel::Free(); }

void C3DModel::Free()
{
    FreeRenderData();
    // The materials draw with the table's textures, which may go with their display before a
    // model freed here is loaded again: the next load makes them anew.
    m_Materials.clear();
    // These are plain pointers to nodes that m_Children owns, so they are dropped before the base
    // class frees its data.
    m_RenderChildren.clear();
    // An emptied model has no extent: an object made on it before its next load (a building's
    // door after the match that loaded it) is as large as one made on no model.
    m_vBoundsMin = m_vBoundsMax = Vec3();
    C3DModelData::Free();
}

// Nodes made through this are C3DModels, which the static_casts from C3DModelData in PrepareNode
// and GetAnimationTimeRange depend on.
std::unique_ptr<C3DModelData> C3DModel::CreateInstance() const { return std::unique_ptr<C3DModelData>(new C3DModel()); }

int CleanUpModels()
{
    OutputDebugStringA("Cleaning up models...");
    const DWORD start = timeGetTime();
    // The top models are gathered first because each delete erases entries from g_Models, which
    // would break a loop over that list. Only models that are their own root, as Prepare makes
    // them, are deleted here; nodes below go with the parent that owns them.
    std::vector<C3DModel*> tops;
    for (C3DModel* m : g_Models)
        if (m->m_pRoot == m)
            tops.push_back(m);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        delete *it;
    const int n = int(tops.size());
    EngineTrace("%d models cleaned%c in %6.2f secs", n, 1, double(float(timeGetTime() - start) / 1000.0f));
    return n;
}

// ---- Loading and preparing ------------------------------------------------------------------

int C3DModel::Load(CModelSource* pSource)
{
    if (!Read(pSource))
        return 0;
    // With g_bDeferModelPrepare set, the caller has to run Prepare itself before bounds, root
    // pointers and render data can be used.
    if (!g_bDeferModelPrepare)
        Prepare();
    return 1;
}

int C3DModel::LoadFile(const char* pszPath)
{
    if (!ReadFile(pszPath))
        return 0;
    if (!g_bDeferModelPrepare)
        Prepare();
    return 1;
}

void C3DModel::PrepareNode(bool bOutermost)
{
    // Rebuilt from m_Children on each call, so a second Prepare does not list children twice.
    m_RenderChildren.clear();
    for (auto& c : m_Children)
        m_RenderChildren.push_back(static_cast<C3DModel*>(c.get()));
    m_dwFlags &= ~uint32_t(MODELF_MATRIX);
    m_pMatrix.reset();
    // A node with both flags counts as a frame node only.
    if (m_dwFlags & MODELF_FRAME)
        m_dwModelState |= MODELSTATE_FRAMES;
    else if (m_dwFlags & MODELF_KEYS)
        m_dwModelState |= MODELSTATE_KEYS;
    // The outermost node gets a matrix in any case, the others only when they have frames or keys.
    // GetAnimationMatrix stores a node's pose in it for the children to start from.
    if (bOutermost || (m_dwModelState & (MODELSTATE_KEYS | MODELSTATE_FRAMES))) {
        m_dwFlags |= MODELF_MATRIX;
        m_pMatrix = std::make_unique<C3DMatrix>(1);
    }
}

void C3DModel::SetRootBelow(C3DModel* pRoot)
{
    m_pRoot = pRoot;
    // The state bits of each node are merged into the root, so one look at the root tells whether
    // anything in the tree has keys or frames.
    if (pRoot != this)
        pRoot->m_dwModelState |= m_dwModelState;
    for (C3DModel* c : m_RenderChildren)
        c->SetRootBelow(pRoot);
}

void C3DModel::Prepare()
{
    // Calls for the nodes below come through here and only set up the node itself; the passes over
    // the whole tree are left to the outermost call.
    if (!g_bPrepareOutermost) {
        PrepareNode(false);
        for (C3DModel* c : m_RenderChildren)
            c->Prepare();
        return;
    }
    PrepareNode(true);
    g_bPrepareOutermost = false;
    for (C3DModel* c : m_RenderChildren)
        c->Prepare();
    // The order matters: SetRootBelow needs the child lists and state bits that the calls above
    // made, ComputeBounds reads the key bit it collects in the root, and BuildRenderData finds the
    // materials through m_pRoot.
    SetRootBelow(this);
    // The box starts inside out so that the first vertex replaces both corners. A tree without
    // vertices keeps these values, with the minimum above the maximum.
    Vec3 lo(10000, 10000, 10000), hi(-10000, -10000, -10000);
    ComputeBounds(this, &lo, &hi);
    BuildRenderData();
    g_bPrepareOutermost = true;
}

// Widens the range passed in, so the starting values count: with both at 0 the minimum stays 0.
// Only the first and last key are read, which requires keys in ascending time order.
void C3DModel::GetAnimationTimeRange(const C3DModel* node, uint32_t* pMin, uint32_t* pMax)
{
    if (node->HasKeys()) {
        *pMin = std::min(*pMin, node->m_Keys.front().m_dwTime);
        *pMax = std::max(*pMax, node->m_Keys.back().m_dwTime);
    }
    for (const auto& c : node->m_Children)
        GetAnimationTimeRange(static_cast<const C3DModel*>(c.get()), pMin, pMax);
}

void C3DModel::ComputeBounds(C3DModel* root, Vec3* lo, Vec3* hi)
{
    auto fold = [lo, hi](const Vec3& p) {
        *lo = Vec3(std::min(lo->x, p.x), std::min(lo->y, p.y), std::min(lo->z, p.z));
        *hi = Vec3(std::max(hi->x, p.x), std::max(hi->y, p.y), std::max(hi->z, p.z));
    };
    if (!m_Vertices.empty()) {
        if (root->m_dwModelState & MODELSTATE_KEYS) {
            uint32_t start = 0, end = 0;
            GetAnimationTimeRange(this, &start, &end);
            start = 0;
            // An animated node is measured at about twenty poses instead of one. With end = 100
            // the step is 5 and the samples are 0, 5, up to 95; with end = 10 the division gives
            // 0, so the step is raised to 1, without which the loop would not advance.
            uint32_t step = (end - start) / 20;
            if (step < 1)
                step = 1;
            uint32_t t = start;
            for (;;) {
                // Copied, because the pointer leads to a static matrix that the next call
                // overwrites.
                const C3DMatrix m = *GetAnimationMatrix(this, t);
                for (const CModelVertex& v : m_Vertices) {
                    const Vec3 p(v.x, v.y, v.z);
                    Vec3 q;
                    VectorTransform(&q, &p, &m);
                    fold(q);
                }
                if (end <= t + step)
                    break;
                t += step;
            }
        } else {
            for (const CModelVertex& v : m_Vertices)
                fold(Vec3(v.x, v.y, v.z));
        }
    }
    for (C3DModel* c : m_RenderChildren)
        c->ComputeBounds(root, lo, hi);
    // lo and hi are shared by the whole walk, so a lower node stores the box grown so far,
    // including nodes visited before it. The root stores last and gets the box of the whole tree.
    m_vBoundsMin = *lo;
    m_vBoundsMax = *hi;
}

void C3DModel::AddChild(C3DModel* pChild)
{
    if (!pChild)
        return;
    // The child now belongs to m_Children. Were it still registered as its own root, CleanUpModels
    // would delete it a second time.
    auto it = std::find(g_Models.begin(), g_Models.end(), pChild);
    if (it != g_Models.end())
        g_Models.erase(it);
    // The count is taken before the child's descriptions are appended, since it is the offset for
    // the child's faces: with 3 descriptions here, the child's material 1 becomes 4.
    const int32_t nOld = GetMaterialCount();
    if (!pChild->m_MaterialDescs.empty()) {
        m_MaterialDescs.insert(m_MaterialDescs.end(), pChild->m_MaterialDescs.begin(), pChild->m_MaterialDescs.end());
        pChild->m_MaterialDescs.clear();
        for (CModelFace& f : pChild->m_Faces)
            f.m_nMaterial += nOld;
    }
    m_Children.push_back(std::unique_ptr<C3DModelData>(pChild));
    // Without a parent, GetAnimationMatrix starts this child from the identity and not from this
    // node's pose.
    pChild->m_pParent = nullptr;
    m_RenderChildren.push_back(pChild);
}

void C3DModel::GetBounds(Vec3* pMin, Vec3* pMax) const
{
    *pMin = m_vBoundsMin;
    *pMax = m_vBoundsMax;
}

void C3DModel::SetBounds(const Vec3* pMin, const Vec3* pMax)
{
    m_vBoundsMin = *pMin;
    m_vBoundsMax = *pMax;
}

// ---- Render data ------------------------------------------------------------------------

void C3DModel::BuildRenderData()
{
    // The top node makes its materials (shared through the material table) once a device
    // exists; the nodes below draw with them.
    if ((!m_pRoot || m_pRoot == this) && g_lpD3D1 && m_Materials.size() != m_MaterialDescs.size()) {
        // Equal sizes mean the materials are already made, so rebuilding the render data does not
        // create them again.
        m_Materials.clear();
        m_Materials.resize(m_MaterialDescs.size());
        // Create may adjust the description to the device, so it gets the stored one and not a
        // copy; the batches below are built from the adjusted values.
        for (size_t i = 0; i < m_MaterialDescs.size(); ++i)
            m_Materials[i].Create(m_MaterialDescs[i]);
    }
    for (C3DModel* c : m_RenderChildren) {
        c->FreeRenderData();
        c->BuildRenderData();
    }
    if (m_Vertices.empty() || m_Faces.empty())
        return;
    // Face material indices refer to the root's tables, whichever node the faces are in.
    C3DModel* root = m_pRoot ? m_pRoot : this;
    m_TexturedMaterials.clear();
    int32_t prev = -1;
    bool bFirst = true;
    for (const CModelFace& f : m_Faces) {
        // One entry is added for each run of faces with the same textured material, so a material
        // can appear more than once: textured materials 2, 2, 5, 2 give 2, 5, 2.
        if (bFirst || f.m_nMaterial != prev) {
            if (f.m_nMaterial >= 0 && f.m_nMaterial < root->GetMaterialCount()
                && root->m_MaterialDescs[size_t(f.m_nMaterial)].m_bTextured)
                m_TexturedMaterials.push_back(f.m_nMaterial);
        }
        prev = f.m_nMaterial;
        bFirst = false;
    }
    // Three indices for each face, in face order, for GetDepthNode. They are narrowed to 16 bits,
    // so corner numbers have to stay below 65536.
    m_PickIndices.clear();
    m_PickIndices.reserve(m_Faces.size() * 3);
    for (const CModelFace& f : m_Faces)
        for (int32_t c : f.m_nCorner)
            m_PickIndices.push_back(uint16_t(c));
    BuildModelBatches(&m_ExecuteBuffer, *this, &m_RenderData, root->GetMaterialCount(), root->GetMaterials(),
                      root->m_MaterialDescs.data(), (m_dwFlags & MODELF_UNLIT) ? 1 : 0);
    m_dwModelState &= ~uint32_t(MODELSTATE_STALE);
}

void C3DModel::FreeRenderData()
{
    m_RenderData.Free();
    m_TexturedMaterials.clear();
}

// ---- Drawing ------------------------------------------------------------------------------

void C3DModel::SetRenderContext(const CRenderContext* ctx)
{
    // Without a world matrix in the context, the one already on the device stays in use.
    if (ctx->pWorld) {
        C3DMatrix w = *ctx->pWorld;
        SetWorld(w);
    }
    struct Walk {
        static void Apply(C3DModel* n, const CRenderContext* c)
        {
            n->SetDetailDistance(c);
            // m_dwFrame serves two purposes: DrawNode compares it with frame numbers, and
            // PoseWorld passes it on as the key-frame time.
            n->m_dwFrame = c->dwFrame;
            for (C3DModel* k : n->m_RenderChildren)
                Apply(k, c);
        }
    };
    Walk::Apply(this, ctx);
}

void C3DModel::SetDetailDistance(const CRenderContext* ctx)
{
    RenderContextDetail d{ctx->dwDetailFlags, ctx->fDepth};
    m_fDetailDistance = g_FrameRateGovernor.ScaleDetailValue(d);
}

C3DModel* C3DModel::ChooseLevelOfDetail() const
{
    const int n = GetRenderChildCount();
    if (n == 0)
        return nullptr;
    // Trailing children without vertices or faces are passed over, so the fallback is a level that
    // can be drawn. If no child has geometry, the first one is returned.
    int last = n - 1;
    while (last >= 0 && (m_RenderChildren[size_t(last)]->m_Vertices.empty() || m_RenderChildren[size_t(last)]->m_Faces.empty()))
        --last;
    if (last < 0)
        return m_RenderChildren[0];
    C3DModel* choice = m_RenderChildren[size_t(last)];
    // Going from last to first and overwriting the choice, the lowest index whose threshold
    // exceeds the distance wins. With thresholds 10, 20 and 40, a distance of 15 picks the second
    // child; a distance of 50 exceeds them all and keeps the last one.
    for (int i = last; i >= 0; --i) {
        C3DModel* c = m_RenderChildren[size_t(i)];
        if (c->m_pSwitch && c->m_pSwitch->GetThreshold() > m_fDetailDistance)
            choice = c;
    }
    return choice;
}

void C3DModel::Draw(RECT* pScreenRect) { DrawNode(pScreenRect, m_pRoot == this || !m_pRoot); }

void C3DModel::DrawNode(RECT* rc, bool bTop)
{
    int32_t nReusedBefore = 0;
    if (bTop) {
        // Saved once for each top-level draw; the poses of all nodes below are applied to this
        // matrix and not to each other's result on the device.
        GetWorld(&g_mSavedWorld);
        g_bWorldModified = false;
        if (g_lpD3DDevice3) {
            D3DCLIPSTATUS cs = {};
            cs.dwFlags = D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS2;
            cs.dwStatus = 0x1FFF000;
            // The extents start inside out, so that the first processed vertices set them.
            cs.minx = 2000.0f;
            cs.maxx = -2000.0f;
            cs.miny = 2000.0f;
            cs.maxy = -2000.0f;
            g_lpD3DDevice3->SetClipStatus(&cs);
        }
        nReusedBefore = g_nReusedVertices;
    }
    PoseWorld(this, g_mSavedWorld, &g_bWorldModified);
    if (!m_Faces.empty() && !m_Vertices.empty()) {
        g_nTrianglesDrawn += GetFaceCount();
        Render(g_lpD3DDevice3);
    }
    if (!m_RenderChildren.empty()) {
        // The flag of the first child decides for the whole list: either one level of detail is
        // drawn, or all children that suit the current frame.
        if (!(m_RenderChildren[0]->m_dwFlags & MODELF_LOD)) {
            for (C3DModel* c : m_RenderChildren) {
                // A frame child with a switch is drawn only on its own frame number; one without a
                // switch counts as frame 0.
                if ((c->m_dwFlags & MODELF_FRAME) && c->m_pSwitch
                    && uint32_t(c->m_pSwitch->GetFrameNumber()) != m_dwFrame)
                    continue;
                if ((c->m_dwFlags & MODELF_FRAME) && !c->m_pSwitch && m_dwFrame != 0)
                    continue;
                c->DrawNode(rc, false);
            }
        } else if (C3DModel* c = ChooseLevelOfDetail()) {
            c->DrawNode(rc, false);
        }
    }
    // The device gathers extents only while vertices are processed. If any node reused its
    // vertices, the extents would lack that node, so the caller's rectangle is left as it was.
    if (bTop && rc && g_nReusedVertices == nReusedBefore && g_lpD3DDevice3) {
        D3DCLIPSTATUS cs = {};
        cs.dwFlags = D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS2;
        if (SUCCEEDED(g_lpD3DDevice3->GetClipStatus(&cs)))
            ClipStatusToScreenRect(cs, g_pRenderViewport, rc);
    }
}

// Returns the node's pose at dwTime, combined with the matrix stored in its parent. The parent
// must therefore have been evaluated for the same time first, which DrawNode and GetDepthNode
// ensure by posing a node before its children. The result is one static matrix, valid until the
// next call.
const C3DMatrix* C3DModel::GetAnimationMatrix(C3DModel* node, uint32_t dwTime)
{
    static C3DMatrix s_mResult(1);
    C3DMatrix start(1);
    C3DModel* parent = static_cast<C3DModel*>(node->m_pParent);
    if (parent && parent->m_pMatrix)
        start = *parent->m_pMatrix;
    if (!node->HasKeys()) {
        // Passes the parent's pose on, so that children of a node without keys still follow the
        // animation above it.
        if (node->m_pMatrix)
            *node->m_pMatrix = start;
        s_mResult = start;
        return &s_mResult;
    }
    const std::vector<CModelKey>& keys = node->m_Keys;
    // Searching from the back finds the latest key at or before dwTime.
    int iStart = -1;
    for (int i = int(keys.size()) - 1; i >= 0; --i)
        if (keys[size_t(i)].m_dwTime <= dwTime) {
            iStart = i;
            break;
        }
    // dwTime lies before the first key; the node then takes its parent's pose.
    if (iStart < 0) {
        EngineTrace("Unexpected. did not find a valid start frame for '%s'. dwTime=%d", node->m_strName.c_str(),
                    int(dwTime));
        s_mResult = start;
        return &s_mResult;
    }
    const CModelKey& a = keys[size_t(iStart)];
    Vec3 pos = a.m_vPosition, scale = a.m_vScale;
    Quaternion rot = a.m_qRotation;
    // The first later key ends the span. With keys at 0, 10 and 30 and dwTime 15, the start key is
    // 10, the end key 30 and f = 5 / 20 = 0.25. After the last key no later one is found, and the
    // last key's pose holds.
    for (size_t i = 0; i < keys.size(); ++i) {
        const CModelKey& b = keys[i];
        if (b.m_dwTime > dwTime) {
            // Keys of equal times give no span: the start key's pose holds.
            if (b.m_dwTime > a.m_dwTime) {
                const float f = float(dwTime - a.m_dwTime) / float(b.m_dwTime - a.m_dwTime);
                pos = a.m_vPosition + (b.m_vPosition - a.m_vPosition) * f;
                scale = a.m_vScale + (b.m_vScale - a.m_vScale) * f;
                QuaternionSlerp(&rot, &a.m_qRotation, &b.m_qRotation, f);
            }
            break;
        }
    }
    C3DMatrix r(1);
    QuaternionToMatrix(&r, rot.w, rot.x, rot.y, rot.z);
    C3DMatrix local(1);
    // Scale first, then rotation: rows of the rotation scaled by the scale's components.
    local._11 = scale.x * r._11; local._12 = scale.x * r._12; local._13 = scale.x * r._13;
    local._21 = scale.y * r._21; local._22 = scale.y * r._22; local._23 = scale.y * r._23;
    local._31 = scale.z * r._31; local._32 = scale.z * r._32; local._33 = scale.z * r._33;
    local._41 = pos.x; local._42 = pos.y; local._43 = pos.z;
    // The node's own transform comes first, then the parent's.
    MatrixMultiply(&s_mResult, &local, &start);
    if (node->m_pMatrix)
        *node->m_pMatrix = s_mResult;
    return &s_mResult;
}

int C3DModel::GetDepthAt(short x, short y, float* z) { return GetDepthNode(x, y, z, m_pRoot == this || !m_pRoot); }

int C3DModel::GetDepthNode(short x, short y, float* z, bool bTop)
{
    if (bTop) {
        GetWorld(&g_mDepthSavedWorld);
        g_bDepthWorldModified = false;
    }
    PoseWorld(this, g_mDepthSavedWorld, &g_bDepthWorldModified);
    if (!m_Vertices.empty() && !m_Faces.empty() && g_lpD3DDevice2) {
        D3DMATRIX d;
        // PoseWorld may just have changed the world matrix, so it is read back from the device for
        // the picking test.
        if (SUCCEEDED(g_lpD3DDevice2->GetTransform(D3DTRANSFORMSTATE_WORLD, &d))) {
            C3DMatrix world;
            std::memcpy(static_cast<void*>(&world), &d, sizeof d);
            PickModelView view;
            view.pVertices = reinterpret_cast<const uint8_t*>(m_Vertices.data());
            view.dwVertexCount = uint32_t(m_Vertices.size());
            // The stride has to equal the size of a CModelVertex, because the vertices are passed
            // as raw bytes.
            view.dwStride = 32;
            view.faceGroups.push_back(&m_PickIndices);
            (void)x;
            (void)y;
            // The first node that reports a hit ends the whole walk; its children and later
            // siblings are not tested.
            if (PickModelTriangles(&view, &world, z))
                return 1;
        }
    }
    for (C3DModel* c : m_RenderChildren)
        if (c->GetDepthNode(x, y, z, false))
            return 1;
    return 0;
}

// ---- Render batches -------------------------------------------------------------------------

HRESULT C3DModel::Render(IDirect3DDevice3* pDevice)
{
    // The object being drawn supplies the draw options and the destination buffer, so
    // g_pRenderingObject must be set before Draw; without it nothing is rendered.
    C3DObject* node = g_pRenderingObject;
    if (!node || !pDevice)
        return E_FAIL;
    IDirect3DVertexBuffer* source = m_RenderData.m_pVertexBuffer;
    if (!source)
        return E_FAIL;
    const bool bMaterials = !(node->dwDrawOptions & 0x02);
    // The model's own buffer stays untransformed and is shared, while the processed vertices go
    // into a buffer the object provides for this node.
    IDirect3DVertexBuffer* dest = node->GetVertexBuffer(this);
    if (!dest)
        return E_FAIL;
    DWORD op = D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_EXTENTS;
    if (m_RenderData.m_bLit)
        op |= D3DVOP_LIGHT;
    if (!node->bTrackExtents)
        op &= ~DWORD(D3DVOP_EXTENTS);
    HRESULT hr = D3D_OK;
    try {
        // When none of the three flags is set and the node has no keys, the vertices in the
        // destination buffer are used again. The count added here is what tells DrawNode that the
        // extents are incomplete.
        if (!g_bViewportChanged && !g_bLightingChanged && !g_bObjectDrawn && !HasKeys()) {
            g_nReusedVertices += GetVertexCount();
        } else {
            // Vertices are processed batch by batch because lighting uses the material current at
            // the time of the call, so each batch's handle must be set before its ProcessVertices.
            for (const CModelBatch& b : m_RenderData.m_Batches) {
                if (bMaterials) {
                    const CMaterial* m = b.m_RenderBatch.m_pBatchMaterial;
                    hr = pDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, m ? m->m_hMaterial : 0);
                }
                hr = dest->ProcessVertices(op, b.m_wFirstVertex, b.m_wVertexCount, source, b.m_wFirstVertex, pDevice, 0);
            }
        }
        for (const CModelBatch& b : m_RenderData.m_Batches) {
            if (bMaterials) {
                const CMaterial* m = b.m_RenderBatch.m_pBatchMaterial;
                IDirect3DTexture2* tex = g_bUseTopdownTexture ? g_pTopdownTexture : (m ? m->m_pCurrentTexture : nullptr);
                hr = pDevice->SetTexture(0, tex);
                // The restore pairs after the draw call undo these, so the next batch starts from
                // the defaults and need not know which material came before.
                for (const CRenderStatePair& p : b.m_RenderBatch.m_SetStates)
                    hr = pDevice->SetRenderState(p.m_State, p.m_dwValue);
            }
            hr = pDevice->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dest, const_cast<LPWORD>(b.m_Indices.data()),
                                                 DWORD(b.m_Indices.size()), 0);
            if (bMaterials)
                for (const CRenderStatePair& p : b.m_RenderBatch.m_RestoreStates)
                    hr = pDevice->SetRenderState(p.m_State, p.m_dwValue);
            ++g_nDrawCalls;
        }
    } catch (...) {
        EngineTrace("*** EXCEPTION C3DModel::Render(): ");
    }
    return hr;
}

// Returns null for an index out of range, and also before the root has made its materials. The
// texture belongs to the root's material list, so the pointer must not be kept across Free or a
// rebuild of that list.
CTexture* C3DModel::GetMaterialTexture(int i) const
{
    const C3DModel* root = m_pRoot ? m_pRoot : this;
    if (i < 0 || size_t(i) >= root->m_Materials.size())
        return nullptr;
    return const_cast<CTexture*>(&root->m_Materials[size_t(i)].m_Texture);
}
