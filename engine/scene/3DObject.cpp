// The scene-graph node.
#include "3DObject.h"
#include "RecordBytes.h"

#include "3derr.h"
#include "DebugStream.h"
#include "Camera.h"
#include "Direct3DDevice.h"
#include "Light.h"
#include "Model.h"
#include "ModelAnim.h"
#include "PerfCounters.h"
#include "PlayerColour.h"
#include "SimMath.h"
#include "directx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Raised to 1 by moves, attaching, detaching, showing, hiding, light switching and the drawing of
// animated nodes. The node methods raise it and do not lower it.
uint8_t g_bSceneChanged = 0;
CCamera* g_pCurrentCamera = nullptr;
const C3DMatrix* g_pCurrentProjection = nullptr;
// Cull does nothing while this is set, unless g_bForceCull overrides it.
uint8_t g_bCullingOff = 1;
uint8_t g_bForceCull = 0;
DWORD g_dwFrameTime = 0;
// Called from Render for nodes marked NODE_CALLBACK, after the render context is filled and before
// the model is drawn.
RenderCallbackFn g_pfnRenderCallback = DrawObjectBox;
C3DObject* g_pRenderingObject = nullptr;
uint8_t g_bObjectDrawn = 0;
// The two contexts are shared by all nodes and refilled for each one: this one for the detail
// choice in Prerender, the next for drawing.
CRenderContext g_PrerenderContext;
CRenderContext g_RenderContext;
CSpriteRenderer* g_pSpriteRenderer = nullptr;

namespace {

// Must be paired with UndoSwaps using the same bRender, so that the model does not keep this
// node's textures for its next use.
void ApplySwaps(C3DObject* node, int bRender)
{
    if (node->pPlayerColour)
        node->pPlayerColour->ApplyTextureSwaps(node->pModel, bRender);
}

void UndoSwaps(C3DObject* node, int bRender)
{
    if (node->pPlayerColour)
        node->pPlayerColour->UndoTextureSwaps(node->pModel, bRender);
}


// Stable insertion sort of eight points by z.
void SortByZ(Vec3* a)
{
    for (int i = 1; i < 8; ++i) {
        const Vec3 v = a[i];
        int j = i - 1;
        // The strict comparison keeps points of equal z in their order.
        while (j >= 0 && a[j].z > v.z) {
            a[j + 1] = a[j];
            --j;
        }
        a[j + 1] = v;
    }
}

} // namespace

// Builds the matrix for three angles applied in the given order; AnglesFromMatrix is the way back.
void BuildRotation(C3DMatrix* m, float x, float y, float z, int nOrder)
{
    CEuler(x, y, z, nOrder).ToRotationRows(m);
}

void AnglesFromMatrix(const C3DMatrix& m, CEuler* e) { e->FromMatrix(&m); }

// ---- Construction and lifetime -----------------------------------------------------------

C3DObject::C3DObject() : mWorld(1), mLocal(1)
{
    eRot.m_nOrder = 513;
    eWorldRot.m_nOrder = 513;
}

// Destroy does the real work and deletes the children too; the buffer list is already empty when
// its memory is given back.
C3DObject::~C3DObject()
{
    Destroy();
    aVertexBuffers.clear();
    aVertexBuffers.shrink_to_fit();
}

// SetModel has already marked the node as moved, so the identity matrix set after it is picked up
// by the next update.
int C3DObject::Init(C3DModel* model, CPlayerColour* colour, DWORD kind)
{
    pPlayerColour = colour;
    SetModel(model);
    dwKind = kind;
    mLocal = C3DMatrix(1);
    return 1;
}

// Swaps the model and rebuilds what was derived from it. The old buffers, lights and controllers
// go while pModel still names the old model, and the new ones are made after the change because
// they read pModel. The old model is returned, not deleted.
C3DModel* C3DObject::SetModel(C3DModel* model)
{
    C3DModel* old = pModel;
    ReleaseVertexBuffers();
    ReleaseLights();
    ReleaseControllers();
    pModel = model;
    CreateControllers();
    CreateLights();
    RecalcBounds();
    dwFlags |= NODE_MOVED | NODE_CHANGED;
    g_bSceneChanged = 1;
    return old;
}

// Empties the node and deletes its whole subtree, so children must have been made with new. It
// does not unlink the node from its own parent; Kill does that first.
void C3DObject::Destroy()
{
    ReleaseVertexBuffers();
    // Has to run before dwFlags is cleared, since it looks at NODE_SPRITE. The delete after it
    // covers a record held without that flag.
    FreeSpriteCache();
    delete pSprite;
    pSprite = nullptr;
    dwFlags = 0;
    ReleaseLights();
    ReleaseControllers();
    // Each child leaves the list before it goes: a child whose destructor takes itself out of
    // its parent would otherwise touch the siblings already deleted before it.
    C3DObject* c = pFirstChild;
    pFirstChild = pLastChild = nullptr;
    while (c) {
        C3DObject* next = c->pNext;
        c->pParent = nullptr;
        c->pPrev = c->pNext = nullptr;
        c->Destroy();
        delete c;
        c = next;
    }
}

// The mark is set last because Destroy zeroes the flags. The node object itself stays allocated,
// and Animate answers 0 for it from then on.
void C3DObject::Kill()
{
    if (pParent)
        pParent->Detach(this, 1);
    Destroy();
    dwFlags |= NODE_DEAD;
}

// ---- Hierarchy ---------------------------------------------------------------------------

int C3DObject::Attach(C3DObject* child, int bRecalcBounds)
{
    if (!child)
        return 0;
    if (child->pNext)
        return 1;
    if (child->pParent && child->pParent != this) {
        // A node must never stand in two child lists: it leaves its old parent first.
        EngineTrace("!#!#!#!#!#!#!#!#!#!#!#!#!#\n\nobject being attached to %p, already attached to %p?\n\n",
                    static_cast<void*>(this), static_cast<void*>(child->pParent));
        child->pParent->Detach(child, 1);
    }
    // pParent may already name this node without the child being in the list, so the list itself
    // is searched.
    if (child->pParent == this) {
        for (C3DObject* c = pFirstChild; c; c = c->pNext) {
            if (c == child) {
                EngineTrace("!#!#!#!#!#!#!#!#!#!#!#!#!#\n\nobject %p being attached to %p, already in list\n\n",
                            static_cast<void*>(child), static_cast<void*>(this));
                return 1;
            }
        }
    }
    child->pParent = this;
    // The child's world matrix depends on its parent, so it has to be rebuilt under the new one.
    child->dwFlags |= NODE_MOVED;
    child->pNext = child->pPrev = nullptr;
    if (!pFirstChild) {
        pFirstChild = pLastChild = child;
    } else if (pLastChild == child) {
        EngineTrace("!#!#!#!#!#!#!#!#!#!#!#!#!#\n\ncaught a case where dupe objects would have been added\n\n");
    } else {
        pLastChild->pNext = child;
        child->pPrev = pLastChild;
        pLastChild = child;
    }
    if (bRecalcBounds)
        RecalcBounds();
    g_bSceneChanged = 1;
    dwFlags |= NODE_CHANGED;
    return 1;
}

// Unlinks the child without deleting it, so ownership goes to the caller. A null child counts as
// success.
int C3DObject::Detach(C3DObject* child, int bRecalcBounds)
{
    if (!child)
        return 1;
    child->pParent = nullptr;
    if (child->pPrev)
        child->pPrev->pNext = child->pNext;
    else if (pFirstChild == child)
        pFirstChild = child->pNext;
    if (child->pNext)
        child->pNext->pPrev = child->pPrev;
    else if (pLastChild == child)
        pLastChild = child->pPrev;
    child->pNext = child->pPrev = nullptr;
    if (bRecalcBounds)
        RecalcBounds();
    g_bSceneChanged = 1;
    dwFlags |= NODE_CHANGED;
    return 1;
}

// One forward pass that moves a node behind the run of followers it has to pass, keyed on the
// first projected corner, which Cull leaves as the smallest z when it sorts the box. Nodes of
// equal depth do not pass each other.
void C3DObject::SortChildrenByDepth(bool bNearFirst)
{
    auto before = [bNearFirst](const C3DObject* a, const C3DObject* b) {
        // True when a must move past b.
        return bNearFirst ? a->aProjBox[0].z > b->aProjBox[0].z : a->aProjBox[0].z < b->aProjBox[0].z;
    };
    C3DObject* c = pFirstChild;
    while (c) {
        // Taken before c moves, so the walk goes on with c's former neighbour. Near first, depths
        // 3, 2, 1 become 2, 1, 3 in the first step, and the walk resumes at 2.
        C3DObject* next = c->pNext;
        if (next && before(c, next)) {
            // Find the last following child that c still passes.
            C3DObject* after = next;
            while (after->pNext && before(c, after->pNext))
                after = after->pNext;
            // Unlink c.
            if (c->pPrev)
                c->pPrev->pNext = c->pNext;
            else
                pFirstChild = c->pNext;
            // pNext cannot be null here, since next was tested above.
            c->pNext->pPrev = c->pPrev;
            // Insert after 'after'.
            c->pPrev = after;
            c->pNext = after->pNext;
            if (after->pNext)
                after->pNext->pPrev = c;
            else
                pLastChild = c;
            after->pNext = c;
        }
        c = next;
    }
}

// ---- Transform ---------------------------------------------------------------------------

static void MarkLocalChange(C3DObject* n)
{
    g_bSceneChanged = 1;
    n->dwFlags |= NODE_CHANGED | NODE_MOVED;
}

// The position is kept twice, in vPos and in the fourth row of mLocal, and both must agree because
// SetRotation restores that row from vPos.
void C3DObject::SetPosition(float x, float y, float z)
{
    vPos = Vec3(x, y, z);
    mLocal._41 = x;
    mLocal._42 = y;
    mLocal._43 = z;
    MarkLocalChange(this);
}

void C3DObject::Translate(float dx, float dy, float dz)
{
    vPos = vPos + TranslateAlongAxes(mLocal, dx, dy, dz);
    MarkLocalChange(this);
}

// Rebuilds the matrix from the angles in the node's current order, then writes the last column and
// the position row again, so turning a node leaves it where it stands.
void C3DObject::SetRotation(float x, float y, float z)
{
    eRot.x = x;
    eRot.y = y;
    eRot.z = z;
    BuildRotation(&mLocal, x, y, z, eRot.m_nOrder);
    mLocal._14 = mLocal._24 = mLocal._34 = 0.0f;
    mLocal._41 = vPos.x;
    mLocal._42 = vPos.y;
    mLocal._43 = vPos.z;
    mLocal._44 = 1.0f;
    MarkLocalChange(this);
}

// The orientation stays the same: the matrix is untouched and the angles are read from it again in
// the new order.
void C3DObject::SetRotationOrder(int nOrder)
{
    if (nOrder != eRot.m_nOrder) {
        eRot.m_nOrder = nOrder;
        UpdateRotationFromMatrix();
    }
    eWorldRot.m_nOrder = nOrder;
}

// The rotation takes the first place in the product, the place mLocal has before the parent in
// UpdateWorldMatrix. It therefore acts about the node's own axes and leaves the position row as it
// was.
static void PreRotate(C3DObject* n, const C3DMatrix& r)
{
    // The product goes to a separate matrix because mLocal is also an input.
    C3DMatrix out(1);
    MatrixMultiply(&out, &r, &n->mLocal);
    n->mLocal = out;
    // The angles have to follow the matrix, or a later SetRotation or Save would work from old
    // ones.
    n->UpdateRotationFromMatrix();
    MarkLocalChange(n);
}

// Points are row vectors, so a positive quarter turn takes (0, 1, 0) to (0, 0, -1). An angle of 0
// returns without marking the node as changed.
void C3DObject::RotateX(float a)
{
    if (a == 0.0f)
        return;
    C3DMatrix r(1);
    float s, c;
    SimSinCos(a, &s, &c);
    r._22 = c; r._23 = -s;
    r._32 = s; r._33 = c;
    PreRotate(this, r);
}

// A positive quarter turn takes (1, 0, 0) to (0, 0, 1).
void C3DObject::RotateY(float a)
{
    if (a == 0.0f)
        return;
    C3DMatrix r(1);
    float s, c;
    SimSinCos(a, &s, &c);
    r._11 = c; r._13 = s;
    r._31 = -s; r._33 = c;
    PreRotate(this, r);
}

// A positive quarter turn takes (1, 0, 0) to (0, -1, 0).
void C3DObject::RotateZ(float a)
{
    if (a == 0.0f)
        return;
    C3DMatrix r(1);
    float s, c;
    SimSinCos(a, &s, &c);
    r._11 = c; r._12 = -s;
    r._21 = s; r._22 = c;
    PreRotate(this, r);
}

// Copies matrix, position and angles together so that they still agree. The world values are not
// copied but rebuilt under this node's own parent.
void C3DObject::CopyTransform(const C3DObject* from)
{
    mLocal = from->mLocal;
    vPos = from->vPos;
    eRot = from->eRot;
    MarkLocalChange(this);
}

void C3DObject::UpdateRotationFromMatrix() { AnglesFromMatrix(mLocal, &eRot); }

// Gives the point in the parent's space, since only mLocal is applied.
void C3DObject::TransformPoint(float x, float y, float z, Vec3* out) const
{
    const Vec3 p(x, y, z);
    VectorTransform(out, &p, &mLocal);
}

bool C3DObject::UpdateWorldMatrix()
{
    if (!pParent) {
        const bool moved = (dwFlags & NODE_MOVED) != 0;
        if (moved)
            mWorld = mLocal;
        dwFlags &= ~uint32_t(NODE_MOVED);
        return moved;
    }
    // Ancestors are brought up to date first, because the product below reads the parent's world
    // matrix.
    if (pParent->UpdateWorldMatrix())
        dwFlags |= NODE_MOVED;
    if (!(dwFlags & NODE_MOVED))
        return false;
    dwFlags |= NODE_CHANGED;
    MatrixMultiply(&mWorld, &mLocal, &pParent->mWorld);
    // A cached sprite shape belongs to the old placement; 0 makes Prerender build it again.
    if ((dwFlags & NODE_SPRITE) && pSprite)
        pSprite->dwShape = 0;
    // This node's own mark is cleared next, so a child asking later would find no move here. The
    // move is handed down as a mark on each child instead.
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->dwFlags |= NODE_MOVED;
    dwFlags &= ~uint32_t(NODE_MOVED);
    return true;
}

// The world box, position and angles are derived again only when the matrix was rebuilt. The node
// goes before its children.
void C3DObject::UpdateTransform(int bRecursive)
{
    if (UpdateWorldMatrix()) {
        if (pModel)
            TransformModelBox();
        vWorldPos = Vec3(mWorld._41, mWorld._42, mWorld._43);
        eWorldRot.m_nOrder = eRot.m_nOrder;
        ReadWorldAngles();
    }
    if (bRecursive)
        for (C3DObject* c = pFirstChild; c; c = c->pNext)
            c->UpdateTransform(bRecursive);
}

// Lights of a hidden node are not moved along; the box corners are.
void C3DObject::TransformModelBox()
{
    if (IsVisible() && nLights > 0)
        TransformLights();
    for (int i = 0; i < 8; ++i)
        VectorTransform(&aWorldBox[i], &aBox[i], &mWorld);
}

// Keeps the last rotation rows with the angles read from them, so that a node that only changes
// place does not have its angles worked out again.
void C3DObject::ReadWorldAngles()
{
    const int32_t nOrder = eWorldRot.m_nOrder;
    // Any other order reads nothing and leaves the angles as they are.
    if (nOrder != CEuler::ORDER_258 && nOrder != CEuler::ORDER_513 && nOrder != CEuler::ORDER_528) {
        AnglesFromMatrix(mWorld, &eWorldRot);
        return;
    }
    const float* apfRows[3] = {&mWorld._11, &mWorld._21, &mWorld._31};
    // Twelve bytes are the three floats of a row; the position row is left out. The order is part
    // of the test because the same matrix gives other angles in another order.
    if (m_ReadAngles.angles.m_nOrder == nOrder && std::memcmp(apfRows[0], m_ReadAngles.afRows[0], 12) == 0 &&
        std::memcmp(apfRows[1], m_ReadAngles.afRows[1], 12) == 0 &&
        std::memcmp(apfRows[2], m_ReadAngles.afRows[2], 12) == 0) {
        eWorldRot = m_ReadAngles.angles;
        return;
    }
    AnglesFromMatrix(mWorld, &eWorldRot);
    for (int i = 0; i < 3; ++i)
        std::memcpy(m_ReadAngles.afRows[i], apfRows[i], 12);
    m_ReadAngles.angles = eWorldRot;
}

void C3DObject::UpdateTransformTree()
{
    UpdateTransform(0);
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->UpdateTransformTree();
}

// The pointer leads into the node itself: it is valid while the node lives, and later updates
// change what it points to.
const Vec3* C3DObject::GetWorldPosition()
{
    UpdateTransform(0);
    return &vWorldPos;
}

void C3DObject::CopyWorldPosition(Vec3* out) { *out = *GetWorldPosition(); }

const CEuler* C3DObject::GetWorldRotation()
{
    UpdateTransform(0);
    return &eWorldRot;
}

void C3DObject::CopyWorldRotation(CEuler* out) { *out = *GetWorldRotation(); }

void C3DObject::SetChildrenMoved(bool bMoved)
{
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->SetMoved(bMoved, true);
}

// Expects the low corner in aBox[0] and the high one in aBox[7] and fills in the six between; 0 to
// 3 lie at the low z, 4 to 7 at the high z.
void C3DObject::BuildBoxCorners()
{
    const Vec3 lo = aBox[0], hi = aBox[7];
    aBox[1] = Vec3(lo.x, hi.y, lo.z);
    aBox[2] = Vec3(hi.x, hi.y, lo.z);
    aBox[3] = Vec3(hi.x, lo.y, lo.z);
    aBox[4] = Vec3(lo.x, lo.y, hi.z);
    aBox[5] = Vec3(lo.x, hi.y, hi.z);
    aBox[6] = Vec3(hi.x, lo.y, hi.z);
    // Extents are measured from the node's origin, not from the middle of the box. For corners
    // (-1, 0, -2) and (3, 4, 2) they are (3, 4, 2), which gives an fRadiusXZ of about 3.61 and an
    // fRadius of about 5.39.
    vExtent = Vec3(std::max(std::fabs(lo.x), std::fabs(hi.x)), std::max(std::fabs(lo.y), std::fabs(hi.y)),
                   std::max(std::fabs(lo.z), std::fabs(hi.z)));
    fRadiusXZ = std::sqrt(vExtent.x * vExtent.x + vExtent.z * vExtent.z);
    fRadius = std::sqrt(vExtent.x * vExtent.x + vExtent.y * vExtent.y + vExtent.z * vExtent.z);
}

void C3DObject::RecalcBounds()
{
    if (pModel)
        pModel->GetBounds(&aBox[0], &aBox[7]);
    for (C3DObject* c = pFirstChild; c; c = c->pNext) {
        // A child without a model is passed over together with its subtree.
        if (!c->pModel)
            continue;
        c->RecalcBounds();
        aBox[0] = Vec3(std::min(aBox[0].x, c->aBox[0].x), std::min(aBox[0].y, c->aBox[0].y),
                       std::min(aBox[0].z, c->aBox[0].z));
        aBox[7] = Vec3(std::max(aBox[7].x, c->aBox[7].x), std::max(aBox[7].y, c->aBox[7].y),
                       std::max(aBox[7].z, c->aBox[7].z));
    }
    BuildBoxCorners();
}

// ---- Visibility, culling and views --------------------------------------------------------

int C3DObject::Show()
{
    g_bSceneChanged = 1;
    dwFlags |= NODE_CHANGED;
    // Visibility comes before the update, because TransformModelBox moves the lights of visible
    // nodes only.
    SetVisibleInView(true, 0);
    UpdateTransform(0);
    SwitchLightsOn();
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->Show();
    return 1;
}

int C3DObject::Hide()
{
    g_bSceneChanged = 1;
    dwFlags |= NODE_CHANGED;
    SetVisibleInView(false, 0);
    SwitchLightsOff();
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->Hide();
    return 1;
}

// View 0 shares its flags with dwFlags, so both words are joined for it; other views have a word
// of their own.
uint32_t C3DObject::GetViewFlags(int nView) const
{
    const int v = ViewIndex(nView);
    return v == 0 ? (aViews[0].dwFlags | dwFlags) : aViews[v].dwFlags;
}

void C3DObject::SetViewFlags(uint32_t dwValue, int nView)
{
    const int v = ViewIndex(nView);
    aViews[v].dwFlags = dwValue;
    if (v == 0)
        dwFlags = dwValue;
}

void C3DObject::SetVisibleInView(bool bOn, int nView)
{
    const int v = ViewIndex(nView);
    if (bOn) {
        aViews[v].dwFlags |= NODE_VISIBLE;
        dwFlags |= NODE_VISIBLE;
    } else {
        aViews[v].dwFlags &= ~uint32_t(NODE_VISIBLE);
        dwFlags &= ~uint32_t(NODE_VISIBLE);
    }
}

void C3DObject::SetCulled(bool bOn, int nView)
{
    const int v = ViewIndex(nView);
    if (bOn) {
        aViews[v].dwFlags |= NODE_CULLED;
        dwFlags |= NODE_CULLED;
    } else {
        aViews[v].dwFlags &= ~uint32_t(NODE_CULLED);
        dwFlags &= ~uint32_t(NODE_CULLED);
    }
}

// Asks this node and then the topmost ancestor; nodes in between are not consulted.
bool C3DObject::IsCulled() const
{
    if (IsCulledInView(0))
        return true;
    const C3DObject* top = pParent;
    if (!top)
        return false;
    while (top->pParent)
        top = top->pParent;
    return top->IsCulledInView(0);
}

uint32_t C3DObject::GetViewClipFlags(int nView) const
{
    const int v = ViewIndex(nView);
    return v == 0 ? (aViews[0].dwClip | dwClip) : aViews[v].dwClip;
}

void C3DObject::SetViewClipFlags(uint32_t dwValue, int nView)
{
    // View 0 keeps the landscape's word beside dwClip; dwClip stays Cull's own.
    aViews[ViewIndex(nView)].dwClip = dwValue;
}

void C3DObject::ClearRenderCallback()
{
    aViews[0].dwFlags &= ~uint32_t(NODE_CALLBACK);
    dwFlags &= ~uint32_t(NODE_CALLBACK);
}

// Projects the eight corners of the world box and tests them against the view volume, so
// UpdateTransform must have run first. A culled node passes the mark to its subtree; for the
// others the corners are left sorted by depth.
void C3DObject::Cull()
{
    if (g_bCullingOff && !g_bForceCull)
        return;
    SetCulled(false, 0);
    if (!pModel || !g_pCurrentCamera || !g_pCurrentProjection)
        return;
    const C3DMatrix& V = g_pCurrentCamera->GetViewMatrix();
    const C3DMatrix& P = *g_pCurrentProjection;
    int nLeft = 0, nRight = 0, nBottom = 0, nTop = 0, nNear = 0, nFar = 0;
    for (int i = 0; i < 8; ++i) {
        Vec3 c;
        VectorTransform(&c, &aWorldBox[i], &V);
        aViewBox[i] = c;
        Vec3 p;
        if (c.z >= 1.0f || c.z <= -1.0f) {
            // Perspective divide done by hand for corners at least one unit from the camera plane.
            const float w = 1.0f / (P._34 * c.z + P._44);
            p = Vec3(w * c.x * P._11, w * c.y * P._22, w * (c.z * P._33 + P._43));
            // Behind the camera the divisor is negative and mirrors x and y, so they are turned
            // back. With _34, _11 at 1 and _44 at 0, a corner at x 4, z -2 gives -2, which becomes
            // 2 and counts as right.
            if (c.z <= -1.0f) {
                p.x = -p.x;
                p.y = -p.y;
            }
        } else {
            VectorTransform(&p, &c, &P);
            // So close to the camera plane the divide would blow up, so it is left out and the
            // corner is counted as before the near plane.
            p.z = -0.01f;
        }
        aProjBox[i] = p;
        nLeft += p.x < -1.0f;
        nRight += p.x > 1.0f;
        nBottom += p.y < -1.0f;
        nTop += p.y > 1.0f;
        nNear += p.z < 0.0f;
        nFar += p.z > 1.0f;
    }
    if (nLeft + nRight + nBottom + nTop + nNear + nFar == 0) {
        // 2 means that the whole box lies inside the volume, 1 that some corner lies outside.
        dwClip = 2;
    } else {
        dwClip = 1;
        // The box is surely out of sight only when its eight corners lie beyond the same plane.
        // With five on the left and three on the right it may still cross the view, so it stays.
        if (nLeft == 8 || nRight == 8 || nBottom == 8 || nTop == 8 || nNear == 8 || nFar == 8)
            SetCulled(true, 0);
    }
    if (IsCulledInView(0)) {
        CullSubtree();
        return;
    }
    // Puts the smallest z at index 0, where Prerender and DrawModel read the depth. After this the
    // indexes no longer match those of aWorldBox.
    SortByZ(aViewBox);
    SortByZ(aProjBox);
}

void C3DObject::CullSubtree()
{
    SetCulled(true, 0);
    for (C3DObject* c = pFirstChild; c; c = c->pNext) {
        if (c->IsCulledInView(0))
            break;
        c->CullSubtree();
    }
}

// ---- Model, lights, controllers ----------------------------------------------------------

void C3DObject::CreateControllers()
{
    ReleaseControllers();
    if (!pModel)
        return;
    pModelAnim = new CModelAnimController();
    pModelAnim->Bind(this, 0);
    // A controller that found nothing to animate is dropped, so a non-null pModelAnim means there
    // is model animation.
    if (!pModelAnim->m_pNode || pModelAnim->m_dwKinds == 0) {
        delete pModelAnim;
        pModelAnim = nullptr;
    }
    CreateFrameController(this);
    // A node that gets a model counts as alive again.
    dwFlags &= ~uint32_t(NODE_DEAD);
}

void C3DObject::ReleaseControllers()
{
    delete pModelAnim;
    pModelAnim = nullptr;
    delete pFrameAnim;
    pFrameAnim = nullptr;
}

// Makes one light for each light of the model, in the same order, which TransformLights relies on
// when it pairs them by index.
void C3DObject::CreateLights()
{
    ReleaseLights();
    if (!pModel || !(pModel->m_dwFlags & MODELF_LIGHTS) || pModel->m_Lights.empty())
        return;
    nLights = int32_t(pModel->m_Lights.size());
    pLights = new CLight[size_t(nLights)];
    for (int i = 0; i < nLights; ++i) {
        pLights[i].SetDesc(pModel->m_Lights[size_t(i)]);
        pLights[i].SwitchOn();
    }
}

void C3DObject::ReleaseLights()
{
    if (!g_lpDD)
        return;
    delete[] pLights;
    pLights = nullptr;
    nLights = 0;
}

void C3DObject::TransformLights()
{
    if (!pModel)
        return;
    // Starts from the model's own description each time, so repeated moves do not add up. The
    // second bound guards against a model list shorter than the node's array.
    for (int i = 0; i < nLights && size_t(i) < pModel->m_Lights.size(); ++i)
        pLights[i].SetTransformed(pModel->m_Lights[size_t(i)], mWorld);
}

void C3DObject::SwitchLightsOn()
{
    g_bSceneChanged = 1;
    dwFlags |= NODE_CHANGED;
    if (pModel)
        for (int i = 0; i < nLights; ++i)
            pLights[i].SwitchOn();
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->SwitchLightsOn();
}

void C3DObject::SwitchLightsOff()
{
    g_bSceneChanged = 1;
    dwFlags |= NODE_CHANGED;
    if (pModel)
        for (int i = 0; i < nLights; ++i)
            pLights[i].SwitchOff();
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->SwitchLightsOff();
}

uint32_t C3DObject::GetAnimFrame() const { return pModelAnim ? uint32_t(pModelAnim->m_nCurrent) : 0; }

int C3DObject::GetMaterialCount() const { return pModel ? pModel->GetMaterialCount() : 0; }

CTexture* C3DObject::GetMaterialTexture(int i) const { return pModel ? pModel->GetMaterialTexture(i) : nullptr; }

// Returns the node's buffer for a model, creating it on first use. The node keeps the reference
// and gives it up in ReleaseVertexBuffers, so callers must not release it.
IDirect3DVertexBuffer* C3DObject::GetVertexBuffer(C3DModel* model)
{
    for (const CNodeVertexBuffer& vb : aVertexBuffers)
        if (vb.pModel == model)
            return vb.pBuffer;
    if (!g_lpD3D3 || !model)
        return nullptr;
    D3DVERTEXBUFFERDESC d = {};
    // The descriptor is four DWORDs, hence 16 bytes.
    d.dwSize = 16;
    d.dwCaps = 0;
    d.dwFVF = D3DFVF_TLVERTEX;
    d.dwNumVertices = DWORD(model->GetVertexCount());
    IDirect3DVertexBuffer* vb = nullptr;
    HRESULT hr = g_lpD3D3->CreateVertexBuffer(&d, &vb, 0, nullptr);
    g_hrLastError = hr;
    if (FAILED(hr) || !vb)
        return nullptr;
    // Listed before it is locked, so that the buffer is released with the node even if clearing it
    // fails.
    aVertexBuffers.push_back({model, vb});
    void* p = nullptr;
    DWORD size = 0;
    hr = vb->Lock(DDLOCK_WAIT | DDLOCK_NOSYSLOCK, &p, &size);
    g_hrLastError = hr;
    if (SUCCEEDED(hr) && p) {
        std::memset(p, 0, size);
        g_hrLastError = vb->Unlock();
    }
    return vb;
}

void C3DObject::ReleaseVertexBuffers()
{
    for (CNodeVertexBuffer& vb : aVertexBuffers)
        if (vb.pBuffer)
            vb.pBuffer->Release();
    aVertexBuffers.clear();
}

// Draws nothing yet: it fills the shared context and gives it to the model for the Draw call in
// Render. The context points at this node's matrix, so the node has to outlive that call.
void C3DObject::DrawModel()
{
    if (!pModel)
        return;
    g_RenderContext.pWorld = &mWorld;
    g_RenderContext.dwClip = dwClip;
    g_RenderContext.dwDetailFlags = dwDetailFlags;
    g_RenderContext.fDepth = aViewBox[0].z;
    g_RenderContext.dwFrame = GetAnimFrame();
    g_RenderContext.pNode = this;
    pModel->SetRenderContext(&g_RenderContext);
}

// The mask lets a node through only if it is visible and not dead. The dead mark is tested again
// after the updates, and 0 tells Render to drop the node.
int C3DObject::Animate(DWORD dwTime)
{
    if ((dwFlags & (NODE_VISIBLE | NODE_DEAD)) == NODE_VISIBLE) {
        if (pFrameAnim)
            pFrameAnim->Update(dwTime);
        if (pModelAnim)
            pModelAnim->Update(dwTime);
    }
    return (dwFlags & NODE_DEAD) ? 0 : 1;
}

// First pass of a frame, which settles transforms, culling, lights and detail before Render draws.
// A hidden or culled node ends the walk for its whole subtree.
void C3DObject::Prerender()
{
    UpdateTransform(0);
    if (!IsVisible())
        return;
    Cull();
    // Comes before the culling test, because a light can reach things in view while its own node
    // is out of view.
    for (int i = 0; i < nLights; ++i)
        pLights[i].Update();
    if (IsCulled())
        return;
    if (pModel) {
        g_PrerenderContext.pWorld = nullptr;
        g_PrerenderContext.dwFrame = 0;
        g_PrerenderContext.dwClip = dwClip;
        g_PrerenderContext.dwDetailFlags = dwDetailFlags;
        g_PrerenderContext.fDepth = aViewBox[0].z;
        g_PrerenderContext.pNode = this;
        ApplySwaps(this, 0);
        pModel->SetDetailDistance(&g_PrerenderContext);
        UndoSwaps(this, 0);
        if ((dwFlags & NODE_SPRITE) && pSprite && g_pSpriteRenderer && aViewBox[0].z < 500.0f) {
            // A shape of 0 is still to be built and is built now; AddShadow gets it in a later
            // pass, if the node has not moved in between.
            if (pSprite->dwShape == 0) {
                SpriteShapeRecord scratch;
                SpriteShapeRecord* built = g_pSpriteRenderer->BuildShadow(&scratch, this);
                if (built)
                    *pSprite = *built;
            } else {
                g_pSpriteRenderer->AddShadow(pSprite);
            }
        }
    }
    C3DObject* c = pFirstChild;
    while (c) {
        // Read before the call, so that the walk can go on if the child leaves the list during it.
        C3DObject* next = c->pNext;
        c->Prerender();
        c = next;
    }
}

// Draws the node, then its children; one that is not drawable or is dead returns 0 and its subtree
// is skipped.
int C3DObject::Render()
{
    if (!IsDrawable())
        return 0;
    if (pModel) {
        if (!Animate(g_dwFrameTime)) {
            StopProfileCounter(PROFILE_RENDER);
            return 0;
        }
        // The swaps and the frame go onto the model before Draw and the swaps come off after it,
        // so the next node that uses the model does not inherit them.
        ApplySwaps(this, 1);
        if (pFrameAnim)
            pFrameAnim->ApplyFrame();
        DrawModel();
        if ((dwFlags & NODE_CALLBACK) && g_pfnRenderCallback)
            g_pfnRenderCallback(this);
        g_bObjectDrawn = 1;
        g_pRenderingObject = this;
        pModel->Draw(&aViews[0].rcScreen);
        if (pFrameAnim)
            pFrameAnim->ReapplyFrame();
        dwFlags &= ~uint32_t(NODE_CHANGED);
        // A node with a controller stays marked as changed, which keeps the scene flag raised
        // frame after frame.
        if (pModelAnim || pFrameAnim)
            dwFlags |= NODE_CHANGED;
        UndoSwaps(this, 1);
        if (dwFlags & NODE_CHANGED)
            g_bSceneChanged = 1;
    }
    C3DObject* c = pFirstChild;
    while (c) {
        C3DObject* next = c->pNext;
        c->Render();
        c = next;
    }
    return 1;
}

// Starts with an empty shape, which the next Prerender that passes its tests fills in.
void C3DObject::AllocSpriteCache()
{
    delete pSprite;
    dwFlags |= NODE_SPRITE;
    pSprite = new SpriteShapeRecord();
    pSprite->dwShape = 0;
}

void C3DObject::FreeSpriteCache()
{
    if (!(dwFlags & NODE_SPRITE))
        return;
    delete pSprite;
    pSprite = nullptr;
    dwFlags &= ~uint32_t(NODE_SPRITE);
}

void C3DObject::InvalidateSpriteCache()
{
    if (pSprite)
        pSprite->dwShape = 0;
    for (C3DObject* c = pFirstChild; c; c = c->pNext)
        c->InvalidateSpriteCache();
}

// Writes the shape number and the texture coordinates; the other vertex fields stay as the caller
// left them.
void C3DObject::GetSpriteShape(SpriteShapeRecord* out)
{
    static const float kUV[6][2] = {{0.078125f, 0.046875f}, {0.015625f, 0.15625f}, {0.078125f, 0.265625f},
                                    {0.234375f, 0.265625f}, {0.15625f, 0.15625f},  {0.234375f, 0.046875f}};
    out->dwShape = 4;
    for (int i = 0; i < 6; ++i) {
        out->aVertices[i].tu = kUV[i][0];
        out->aVertices[i].tv = kUV[i][1];
    }
}

// Estimates the distance without a square root, as the larger part plus half the smaller. For dx
// 3, dz 4 and dy 2, h is 5.5 and d is 6.5, where the true distance is about 5.39. The estimate is
// never too short, so pairs farther apart than the two radii are not reported. It compares local
// positions, which suits nodes under the same parent.
int C3DObject::Overlaps(const C3DObject* other) const
{
    const float dx = std::fabs(other->vPos.x - vPos.x);
    const float dy = std::fabs(other->vPos.y - vPos.y);
    const float dz = std::fabs(other->vPos.z - vPos.z);
    const float h = dx + dz - 0.5f * std::min(dx, dz);
    const float d = h + dy - 0.5f * std::min(h, dy);
    return d < fRadiusXZ + other->fRadiusXZ ? 1 : 0;
}

// Amounts below 0.01 clear the value as well; larger ones are capped, so 2.5 is stored as 1.
void C3DObject::SetImpact(float fAmount, int nValue)
{
    if (fAmount < 0.01f) {
        fImpact = 0.0f;
        nImpact = 0;
        return;
    }
    nImpact = nValue;
    fImpact = std::min(fAmount, 1.0f);
}

// ---- Save records -------------------------------------------------------------------------

void C3DObject::Save(std::vector<uint8_t>& out) const
{
    // Whether the node's transform is still to be built is no part of its state: loading
    // sets it, so a node loaded and saved again writes the record it was loaded from. Nor is
    // the render callback's mark, which the player's selection (this machine's alone) sets.
    PutU32(out, dwFlags & ~uint32_t(NODE_MOVED | NODE_CALLBACK));
    PutF32(out, vPos.x);
    PutF32(out, vPos.y);
    PutF32(out, vPos.z);
    PutF32(out, eRot.x);
    PutF32(out, eRot.y);
    PutF32(out, eRot.z);
    // The order goes with the angles, as the three numbers mean nothing without it.
    PutU32(out, uint32_t(eRot.m_nOrder));
    PutU32(out, uint32_t(poly));
    // This word, at byte 36, tells Load whether a controller record follows.
    PutU32(out, pModelAnim ? 1u : 0u);
    if (pModelAnim)
        pModelAnim->Save(out);
}

// Reads what Save writes. The checks come before the first change, so a refused record leaves the
// node as it was.
bool C3DObject::Load(const uint8_t* p, uint32_t dwLength, DWORD dwTime)
{
    if (!p || dwLength < NODE_RECORD_BYTES)
        return false;
    // The position and the angles must be numbers.
    if (!AreFiniteF32(p + 4, 6))
        return false;
    const bool bController = GetU32(p + 36) != 0;
    if (bController) {
        // The controller's record is checked before anything of the node changes.
        CModelAnimController probe;
        if (!probe.Load(p + NODE_RECORD_BYTES, dwLength - NODE_RECORD_BYTES, dwTime))
            return false;
    }
    // Must run while dwFlags still has the old sprite mark; once the loaded flags are in, the old
    // record might not be freed.
    FreeSpriteCache();
    dwFlags = GetU32(p) & ~uint32_t(NODE_CALLBACK);
    vPos = Vec3(GetF32(p + 4), GetF32(p + 8), GetF32(p + 12));
    eRot.x = GetF32(p + 16);
    eRot.y = GetF32(p + 20);
    eRot.z = GetF32(p + 24);
    eRot.m_nOrder = int32_t(GetU32(p + 28));
    poly = int32_t(GetU32(p + 32));
    g_bSceneChanged = 1;
    dwFlags |= NODE_CHANGED | NODE_MOVED;
    if (bController) {
        if (!pModelAnim)
            pModelAnim = new CModelAnimController();
        pModelAnim->Load(p + NODE_RECORD_BYTES, dwLength - NODE_RECORD_BYTES, dwTime);
    }
    // The cache itself is not in the record, so a marked node gets an empty one that is built
    // anew.
    if (dwFlags & NODE_SPRITE)
        AllocSpriteCache();
    else
        dwFlags &= ~uint32_t(NODE_SPRITE);
    return true;
}
