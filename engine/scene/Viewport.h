// The four viewports of the engine: rectangles of the back buffer, each with its own
// Direct3D viewport, camera, projection and root scene node; and the screen picking
// that finds the nearest node under a point.
#pragma once

#include "3dmath.h"

#include "win/d3d.h"
#include "win/windows.h"

#include <cstdint>

class CCamera;
class C3DObject;

// A matrix of zeros.
inline C3DMatrix ZeroMatrix()
{
    C3DMatrix m(1);
    m._11 = m._22 = m._33 = m._44 = 0.0f;
    return m;
}

struct CViewport {
    bool Create(int x, int y, int nWidth, int nHeight);
    void Release();
    void SetRect(int x, int y, int nWidth, int nHeight);
    void SetCamera(CCamera* pCamera) { m_pCamera = pCamera; }
    void SetProjection(float fNear, float fFar);
    bool IsPrimary() const;
    IDirect3DViewport2* GetViewport() const { return m_pViewport; }
    void Prerender();
    bool Render();
    void Clear();
    void Present();
    bool Pick(Vec3* pWorldOut, int x, int y, C3DObject** ppHit);

    IDirect3DViewport2* m_pViewport = nullptr;
    CCamera* m_pCamera = nullptr;
    C3DMatrix m_mProjection = ZeroMatrix();
    C3DMatrix m_mInverseProjection = ZeroMatrix();
    RECT m_rcScreen = {0, 0, 0, 0};
    RECT m_rcDrawn = {0, 0, 0, 0};
    uint32_t m_bDrawn = 0;
    uint32_t m_bChanged = 0;
    uint32_t m_bActive = 0;
    uint32_t m_bPresent = 0;
    C3DObject* m_pRoot = nullptr;
};

struct CPickRequest {
    IDirect3DViewport2* pViewport = nullptr;
    int32_t x = 0, y = 0;
    D3DRECT rcPick = {0, 0, 0, 0};
    C3DObject* pHit = nullptr;
    float fBestZ = 0.0f;
};

extern CViewport viewport[4];
extern IDirect3DViewport2* g_pFirstD3DViewport;
extern IDirect3DViewport* g_pCurrentD3DViewport;
extern RECT g_rcPrimaryViewport;
extern D3DVIEWPORT2 g_PrimaryViewportDesc;
extern float g_fNearPlane;
extern float g_fFarPlane;
extern uint8_t g_bViewportChanged;
extern CPickRequest g_PickRequest;
// The viewport being prerendered or rendered (null outside the passes).
extern CViewport* g_pRenderViewport;
// Per-frame count of faces of the model nodes drawn (the viewport clears it).
extern int32_t g_nTrianglesDrawn;

// The screen rectangle of what was drawn since the clip status was last set: its extents,
// with every side the viewport clipped moved to that viewport edge (the extents alone
// without a viewport), truncated to integers.
void ClipStatusToScreenRect(const D3DCLIPSTATUS& cs, const CViewport* pViewport, RECT* pRect);

// Depth-first search of the nearest node under the pick point of g_PickRequest.
void GetBestZ(C3DObject* pNode);

// The client area's origin on the screen, which offsets viewports blitted to the primary
// surface in a window.
extern RECT g_rcScreenClient;
