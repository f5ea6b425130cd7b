// Lights: a Direct3D light (CD3DLight) joined with the engine's description and the
// viewport it lives in (CLight). Setters only store and mark the light changed;
// CLight::Update applies, and switches point and spot lights off while their reach
// cannot touch what the viewport's camera sees. g_MasterLight is the scene's one
// directional light, created with the viewports.
#pragma once

#include "LightDesc.h"

#include "win/d3d.h"

#include <cstdint>

enum : uint32_t {
    LIGHTF_INVIEWPORT = 0x1,
    LIGHTF_ACTIVE = 0x2,
    LIGHTF_CHANGED = 0x10,
    LIGHTF_CULLED = 0x20,
};

class CD3DLight {
public:
    bool Create(const CLightDesc& desc);
    void Set(const CLightDesc& desc);
    void AddToViewport(int nViewport);
    void RemoveFromViewport(int nViewport);
    void Release();

    IDirect3DLight* m_pLight = nullptr;
    uint32_t m_dwFlags = 0;
};

class CLight {
public:
    CLight() = default;
    virtual ~CLight();
    CLight(const CLight&) = delete;
    CLight& operator=(const CLight&) = delete;

    void Destroy();
    void SetType(int nType);
    void SetColour(DWORD dwColour);
    DWORD GetColour() const { return m_Desc.m_dwColour; }
    void SetPosition(const Vec3& v);
    void SetDirection(const Vec3& v);
    Vec3* GetDirection() { return &m_Desc.m_vDirection; }
    void SetRange(float f);
    float GetRange() const { return m_Desc.m_fRange; }
    void SetAttenuation(float a0, float a1, float a2);
    void SetDesc(const CLightDesc& desc);
    void SetTransformed(const CLightDesc& src, const C3DMatrix& m);
    void SetActive(bool bActive);
    void UpdateVisibility();
    void Update();
    void SwitchOn();
    void SwitchOff();

    CD3DLight m_D3DLight;
    CLightDesc m_Desc;
    int32_t m_nViewport = 0;
};

// The description moved by a matrix (position and tip as points); the result lives in
// one static record until the next call.
CLightDesc* TransformLightDesc(const CLightDesc& src, const C3DMatrix& m);
int CreateMasterLight();
void ReleaseViewportLights();
// Fills the Direct3D record of a description (flags from bActive).
void FillD3DLight(const CLightDesc& desc, bool bActive, D3DLIGHT2* pOut);

extern CLight g_MasterLight;
extern uint8_t g_bLightingChanged;
