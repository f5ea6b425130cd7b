// A loaded model as the scene draws it: the node tree read from an "A3D" file plus
// what drawing needs (the tree's root, its bounds over the whole animation, the render
// data of each node, the choice among level-of-detail and frame children, key-frame
// poses). Scene nodes point to models without owning them; every model made through
// C3DModel::operator new is kept in the registry g_Models so that the program can
// delete them all at exit.
#pragma once

#include "3DObject.h"
#include "ExecuteBuffer.h"
#include "Material.h"
#include "StatsOverlay.h"
#include "ModelData.h"

#include "win/d3d.h"
#include "win/windows.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class CTexture;

enum : uint32_t {
    MODELSTATE_KEYS = 0x01,
    MODELSTATE_FRAMES = 0x02,
    MODELSTATE_STALE = 0x04,
};

class C3DModel : public C3DModelData {
public:
    static void* operator new(size_t nSize);
    static void operator delete(void* p);

    C3DModel();
    ~C3DModel() override;

    void Free() override;
    std::unique_ptr<C3DModelData> CreateInstance() const override;
    virtual void NoOp() {}
    virtual void BuildRenderData();
    virtual void FreeRenderData();
    virtual void SetDetailDistance(const CRenderContext* pContext);
    virtual void Draw(RECT* pScreenRect);

    int Load(CModelSource* pSource);
    int LoadFile(const char* pszPath);
    void Prepare();
    void Finalize() {}
    // Takes the child over (it leaves the registry and belongs to this node).
    void AddChild(C3DModel* pChild);
    void GetBounds(Vec3* pMin, Vec3* pMax) const;
    void SetBounds(const Vec3* pMin, const Vec3* pMax);
    void SetRenderContext(const CRenderContext* pContext);
    HRESULT Render(IDirect3DDevice3* pDevice);
    int GetDepthAt(short x, short y, float* z);
    CTexture* GetMaterialTexture(int i) const;
    // The root's materials, one per description (null while none are made).
    CMaterial* GetMaterials() { return m_Materials.empty() ? nullptr : m_Materials.data(); }

    // The node's pose at a time (in a record held by the function until the next call).
    static const C3DMatrix* GetAnimationMatrix(C3DModel* pNode, uint32_t dwTime);
    static void GetAnimationTimeRange(const C3DModel* pNode, uint32_t* pMin, uint32_t* pMax);

    C3DModel* GetRenderChild(int i) const { return m_RenderChildren[size_t(i)]; }
    int GetRenderChildCount() const { return int(m_RenderChildren.size()); }
    bool HasKeys() const { return (m_dwFlags & MODELF_KEYS) && !m_Keys.empty(); }

    std::vector<C3DModel*> m_RenderChildren;
    C3DModel* m_pRoot = nullptr;
    float m_fDetailDistance = 0.0f;
    uint32_t m_dwFrame = 0;
    std::vector<int32_t> m_TexturedMaterials;
    Vec3 m_vBoundsMin;
    Vec3 m_vBoundsMax;
    // The node's execute buffer, handed to the batch builder.
    CExecuteBuffer m_ExecuteBuffer;
    // Source vertex buffer (owned), render batches, vertex word and lit flag.
    CModelRenderData m_RenderData;
    uint32_t m_dwModelState = 0;
    std::vector<CMaterial> m_Materials;
    // 16-bit triangle corners of the node, three per face (what picking casts against).
    std::vector<uint16_t> m_PickIndices;

private:
    void PrepareNode(bool bOutermost);
    void SetRootBelow(C3DModel* pRoot);
    void ComputeBounds(C3DModel* pRoot, Vec3* pMin, Vec3* pMax);
    void DrawNode(RECT* pScreenRect, bool bTop);
    int GetDepthNode(short x, short y, float* z, bool bTop);
    C3DModel* ChooseLevelOfDetail() const;
};

extern std::list<C3DModel*> g_Models;
// g_nReusedVertices and g_nDrawCalls are the statistics overlay's counters.

// Deletes every prepared top model, newest first (their children go with them).
int CleanUpModels();

// The matrix handles of the render pass, used by the model to set its world matrix.
extern D3DMATRIXHANDLE g_hProjectionMatrix;
extern D3DMATRIXHANDLE g_hViewMatrix;
extern D3DMATRIXHANDLE g_hWorldMatrix;

// Seam to the top-down map: while set, every batch draws with that texture.
extern uint8_t g_bUseTopdownTexture;
extern IDirect3DTexture2* g_pTopdownTexture;
