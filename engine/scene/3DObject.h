// The node of the scene graph: a model (not owned), a local transform relative to the
// parent, a lazily computed world transform, a bounding box in local, world, camera and
// screen space, flags per view, the lights and animation controllers its model calls
// for, and an ordered list of owned children. The render pass walks each viewport's
// tree with Prerender (transform, cull, detail, lights, sprites) and Render (animate,
// draw).
//
// Render-derived fields (aViewBox, aProjBox, dwClip, the culled bits, screen
// rectangles) describe the last picture and must never feed the simulation.
#pragma once

#include "3dmath.h"
#include "Euler.h"
#include "Spline.h"

#include "win/d3d.h"
#include "win/windows.h"

#include <cstdint>
#include <vector>

class C3DModel;
class CLight;
class CModelAnimController;
class CFrameAnimController;
class CPlayerColour;
class CTexture;
class CCamera;

// CEuler (three angles in radians and the order code 258, 513 or 528) comes from Euler.h.

enum : uint32_t {
    NODE_VISIBLE = 0x01,
    NODE_CHANGED = 0x02,
    NODE_MOVED = 0x04,
    NODE_CULLED = 0x08,
    NODE_CALLBACK = 0x10,
    NODE_DEAD = 0x20,
    NODE_SPRITE = 0x40,
};

constexpr int kNodeViews = 8;

struct CNodeView {
    uint32_t dwFlags = 0;
    uint32_t dwClip = 0;
    RECT rcScreen = {0, 0, 0, 0};
};

class C3DObject;

// What a node hands its model for one draw.
struct CRenderContext {
    const C3DMatrix* pWorld = nullptr;
    uint32_t dwClip = 0;
    uint32_t dwDetailFlags = 0;
    float fDepth = 0.0f;
    uint32_t dwFrame = 0;
    C3DObject* pNode = nullptr;
};

// A node's blob shadow as the effects' shadow renderer builds it, in world space: the shape
// (0 none yet, 1 or 2 four corners, 3 or 4 six corners) and its corners. The node's
// GetSpriteShape gives the shape and the texture coordinates.
struct SpriteShapeRecord {
    uint32_t dwShape = 0;
    D3DLVERTEX aVertices[6] = {};
};

struct CNodeVertexBuffer {
    C3DModel* pModel;
    IDirect3DVertexBuffer* pBuffer;
};

class C3DObject {
public:
    C3DObject();
    virtual ~C3DObject();
    C3DObject(const C3DObject&) = delete;
    C3DObject& operator=(const C3DObject&) = delete;

    virtual int Attach(C3DObject* pChild, int bRecalcBounds);
    virtual int Detach(C3DObject* pChild, int bRecalcBounds);
    virtual int Animate(DWORD dwTime);
    virtual void Prerender();
    virtual int Render();
    virtual void GetSpriteShape(SpriteShapeRecord* pOut);
    // The node record (40 bytes, or 84 with the model controller's record), field by field,
    // little-endian.
    virtual void Save(std::vector<uint8_t>& out) const;
    // Reads a node record from at most dwLength bytes; false, with the node unchanged, when
    // the record does not fit or its controller record is damaged. dwTime becomes the
    // loaded controller's last update time.
    virtual bool Load(const uint8_t* pData, uint32_t dwLength, DWORD dwTime);

    // Construction and lifetime.
    int Init(C3DModel* pModel, CPlayerColour* pColour, DWORD dwKind);
    C3DModel* SetModel(C3DModel* pModel);
    void Destroy();
    void Kill();

    // Hierarchy.
    void SortChildrenByDepth(bool bNearFirst);

    // Transform.
    void SetPosition(float x, float y, float z);
    void Translate(float dx, float dy, float dz);
    // The forms the key-frame tracks use.
    void SetPosition(const Vec3& v) { SetPosition(v.x, v.y, v.z); }
    void Translate(const Vec3& v) { Translate(v.x, v.y, v.z); }
    void SetRotation(float x, float y, float z);
    void SetRotationOrder(int nOrder);
    void RotateX(float a);
    void RotateY(float a);
    void RotateZ(float a);
    void CopyTransform(const C3DObject* pFrom);
    void UpdateRotationFromMatrix();
    void TransformPoint(float x, float y, float z, Vec3* pOut) const;
    bool UpdateWorldMatrix();
    void UpdateTransform(int bRecursive);
    void UpdateTransformTree();
    const Vec3* GetWorldPosition();
    void CopyWorldPosition(Vec3* pOut);
    const CEuler* GetWorldRotation();
    void CopyWorldRotation(CEuler* pOut);
    // Inline: the slice marks every unit moved before quantising it.
    void SetMoved(bool bMoved, bool bRecursive)
    {
        if (bMoved)
            dwFlags |= NODE_MOVED;
        else
            dwFlags &= ~uint32_t(NODE_MOVED);
        if (bRecursive)
            SetChildrenMoved(bMoved);
    }
    void RecalcBounds();

    // Visibility, culling and views.
    int Show();
    int Hide();
    bool IsVisible() const { return IsVisibleInView(0); }
    bool IsVisibleInView(int nView) const { return (GetViewFlags(nView) & NODE_VISIBLE) != 0; }
    void SetVisibleInView(bool bOn, int nView);
    bool IsCulled() const;
    bool IsCulledInView(int nView) const { return (GetViewFlags(nView) & NODE_CULLED) != 0; }
    void SetCulled(bool bOn, int nView);
    bool IsDrawable() const { return (GetViewFlags(0) & (NODE_VISIBLE | NODE_CULLED)) == NODE_VISIBLE; }
    uint32_t GetViewFlags(int nView) const;
    void SetViewFlags(uint32_t dwValue, int nView);
    uint32_t GetViewClipFlags(int nView) const;
    uint32_t GetClipFlags() const { return GetViewClipFlags(0); }
    void SetViewClipFlags(uint32_t dwValue, int nView);
    RECT* GetScreenRect(int nView) { return &aViews[ViewIndex(nView)].rcScreen; }
    void SetScreenRect(const RECT* pRect, int nView) { aViews[ViewIndex(nView)].rcScreen = *pRect; }
    void SetRenderCallback() { dwFlags |= NODE_CALLBACK; }
    void ClearRenderCallback();
    bool HasRenderCallback() const { return (GetViewFlags(0) & NODE_CALLBACK) != 0; }
    void Cull();
    void CullSubtree();

    // Model, lights, controllers and drawing.
    void CreateControllers();
    void ReleaseControllers();
    void CreateLights();
    void ReleaseLights();
    void TransformLights();
    void SwitchLightsOn();
    void SwitchLightsOff();
    uint32_t GetAnimFrame() const;
    int GetMaterialCount() const;
    CTexture* GetMaterialTexture(int i) const;
    IDirect3DVertexBuffer* GetVertexBuffer(C3DModel* pModel);
    void ReleaseVertexBuffers();
    void DrawModel();
    void AllocSpriteCache();
    void FreeSpriteCache();
    void InvalidateSpriteCache();
    int Overlaps(const C3DObject* pOther) const;
    void SetImpact(float fAmount, int nValue);

    Vec3 aBox[8];
    Vec3 aWorldBox[8];
    Vec3 aViewBox[8];
    Vec3 aProjBox[8];
    C3DModel* pModel = nullptr;
    CPlayerColour* pPlayerColour = nullptr;
    int32_t nLights = 0;
    CLight* pLights = nullptr;
    SpriteShapeRecord* pSprite = nullptr;
    C3DMatrix mWorld;
    C3DMatrix mLocal;
    C3DObject* pParent = nullptr;
    C3DObject* pNext = nullptr;
    C3DObject* pPrev = nullptr;
    C3DObject* pFirstChild = nullptr;
    C3DObject* pLastChild = nullptr;
    Vec3 vPos;
    CEuler eRot;
    Vec3 vWorldPos;
    CEuler eWorldRot;
    Vec3 vExtent;
    float fRadiusXZ = 0.0f;
    float fRadius = 0.0f;
    uint32_t dwClip = 0;
    uint32_t dwFlags = 0;
    uint32_t dwKind = 0x10000000;
    int32_t num = 0;
    int32_t poly = 0;
    CModelAnimController* pModelAnim = nullptr;
    CFrameAnimController* pFrameAnim = nullptr;
    CNodeView aViews[kNodeViews];
    float fImpact = 0.0f;
    int32_t nImpact = 0;
    uint32_t dwDrawOptions = 0;
    uint8_t bTrackExtents = 1;
    uint32_t dwDetailFlags = 0;
    std::vector<CNodeVertexBuffer> aVertexBuffers;

private:
    static int ViewIndex(int nView) { return nView >= 0 && nView < kNodeViews ? nView : 0; }
    void BuildBoxCorners();
    void SetChildrenMoved(bool bMoved);
    // The model's lights and world box after the world matrix moved.
    void TransformModelBox();
    void ReadWorldAngles();

    // The world angles last read from the world matrix, with the rotation rows and the order
    // they were read from: a node that moved without turning reads them again without the
    // inverse trigonometry, which gives the same bits for the same rows in any rounding mode.
    struct CReadAngles {
        float afRows[3][3] = {};
        CEuler angles;
    };
    CReadAngles m_ReadAngles;
};

// A plain container node: it never recomputes its bounds when its children change.
class C3DGroup : public C3DObject {
public:
    int Attach(C3DObject* pChild, int) override { return C3DObject::Attach(pChild, 0); }
    int Detach(C3DObject* pChild, int) override { return C3DObject::Detach(pChild, 0); }
};

constexpr uint32_t NODE_RECORD_BYTES = 40;

// Rotation part of a matrix for three angles in an order code (258 or 513; any other
// code gives the identity rotation). Rows 0 to 2, columns 0 to 2 only.
void BuildRotation(C3DMatrix* m, float x, float y, float z, int nOrder);
// The three angles of a matrix for an order code; other codes leave *pOut unchanged.
void AnglesFromMatrix(const C3DMatrix& m, CEuler* pOut);

typedef void (*RenderCallbackFn)(C3DObject* pNode);

extern uint8_t g_bSceneChanged;
extern CCamera* g_pCurrentCamera;
extern const C3DMatrix* g_pCurrentProjection;
extern uint8_t g_bCullingOff;
extern uint8_t g_bForceCull;
extern DWORD g_dwFrameTime;
extern RenderCallbackFn g_pfnRenderCallback;
extern C3DObject* g_pRenderingObject;
extern uint8_t g_bObjectDrawn;
extern CRenderContext g_PrerenderContext;
extern CRenderContext g_RenderContext;

// The initial render callback: the bottom face of the node's local box as four lines.
void DrawObjectBox(C3DObject* pNode);

// Seam to the effects' shadow renderer. Without one (null), shadow records are kept but
// never built nor drawn.
class CSpriteRenderer {
public:
    virtual ~CSpriteRenderer() = default;
    virtual SpriteShapeRecord* BuildShadow(SpriteShapeRecord* pOut, C3DObject* pNode) = 0;
    virtual void AddShadow(SpriteShapeRecord* pRecord) = 0;
};
extern CSpriteRenderer* g_pSpriteRenderer;
