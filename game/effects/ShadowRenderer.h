// Blob shadows: a soft shape laid on the ground under each object, darker the nearer the
// object is to the ground and stretched away from the sun by its height, built in world space
// in the scene's Prerender pass and drawn by one node with one call per shape family.
#pragma once

#include "3DObject.h"
#include "Material.h"
#include "MaterialDesc.h"
#include "MaterialStates.h"

#include <cstdint>
#include <vector>

class CLandscape;
class CLight;

// Shadows of each family (four and six corners) drawn per frame.
constexpr int kShadowCapacity = 100;

class CShadowRenderer : public C3DObject, public CSpriteRenderer {
public:
    CShadowRenderer();
    ~CShadowRenderer() override;

    int Init(const char* pszBitmap, int nCapacity);
    void SetScene(CLandscape* pLandscape, CLight* pSun);
    SpriteShapeRecord* BuildShadow(SpriteShapeRecord* pOut, C3DObject* pObject) override;
    void AddShadow(SpriteShapeRecord* pRecord) override;
    void Prerender() override { C3DObject::Prerender(); }
    int Render() override;

    CLandscape* m_pLandscape = nullptr;
    CLight* m_pSunLight = nullptr;
    int m_nQuads = 0;
    int m_nHexes = 0;
    int m_nCapacity = 0;
    CMaterial m_Material;
    CMaterialDesc m_MaterialDesc = {};
    bool m_bMaterialMade = false;
    CRenderBatch m_SetStates;
    CRenderStateList m_ResetStates;
    std::vector<D3DLVERTEX> m_QuadVertices;
    std::vector<D3DLVERTEX> m_HexVertices;
    std::vector<uint16_t> m_QuadIndices;
    std::vector<uint16_t> m_HexIndices;
};

extern CShadowRenderer* g_pShadowRenderer;

// The opacity of a shadow h above the ground: 255 on the ground, 0 from 260 up (an object
// below the ground casts the darkest shadow).
uint32_t ShadowOpacity(float h);
