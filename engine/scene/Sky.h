// The sky: a layer of clouds drifting over the landscape. CSky owns one alpha-blended
// cloud texture (an atlas of 4 x 4 cells) and spawns CSkyCloud children, flat textured
// squares at a fixed height that cross the area in +z along a straight track and are
// deleted when they arrive. Clouds far from the viewer move but are not drawn.
#pragma once

#include "3DObject.h"
#include "Material.h"
#include "MaterialDesc.h"
#include "MaterialStates.h"
#include "Spline.h"

#include "win/d3d.h"

#include <cstdint>
#include <vector>

struct CCloudKind {
    float fHeight = 0.0f;
    float fSpeed = 0.0f;
    uint32_t dwInterval = 0;
    uint32_t dwLastSpawn = 0;
    float fWidth = 0.0f;
    float fDepth = 0.0f;
};

class CSkyCloud : public C3DObject {
public:
    int Animate(DWORD dwNow) override;
    int Render() override;
    void Build(const float size[2], const float uv0[2], const float uv1[2]);
    bool HasArrived() const;

    float m_fWidth = 0.0f;
    float m_fDepth = 0.0f;
    CSpline m_Track;
    std::vector<D3DVERTEX> m_Vertices;
    std::vector<WORD> m_Indices;
};

class CSky : public C3DObject {
public:
    static constexpr int kMaxKinds = 5;

    CSky();
    ~CSky() override;
    int Animate(DWORD dwNow) override;
    int Render() override;

    void SetTexture(const char* pszName);
    // The cloud area from a landscape node's box, widened by the fog start.
    void SetBounds(const C3DObject* pLandscape);
    // Adds a kind and seeds the area with its clouds already under way. A kind beyond
    // the fifth, or one whose speed is not above 0, is refused (false, traced).
    bool AddCloudKind(float fHeight, DWORD dwInterval, float fSpeed);
    void SpawnCloud(DWORD dwNow, int nKind);

    CMaterial m_Material;
    CMaterialDesc m_Desc;
    Vec3 m_vAreaMin;
    Vec3 m_vAreaMax;
    CCloudKind m_Kinds[kMaxKinds];
    int32_t m_nKinds = 0;
    CRenderBatch m_SetBatch;
    CRenderBatch m_RestoreBatch;

private:
    CSkyCloud* NewCloud(float fWidth, float fDepth);
    void Launch(CSkyCloud* pCloud, const CCloudKind& kind, float x0, float y, float z0, float x1, float z1,
                DWORD dwStart);
};

// The viewer the clouds are drawn around: the camera current when a sky was first drawn.
extern CCamera* g_pSkyViewer;
