#include "ModelPreview.h"

#include "InGameSeams.h"

#include "setup/PreviewView.h"

#include "3derr.h"
#include "Direct3DDevice.h"
#include "Viewport.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr DWORD kBackdropBufferSize = 268;

// The factor that places a model while the master interface builds its preview, before view 1
// has the preview's rectangle: the vertical scale of a 160 x 93 view.
constexpr float kBuildingInterfaceScale = 2.580645f;

} // namespace

// ---- CPreviewBackdrop --------------------------------------------------------------------------

CPreviewBackdrop::CPreviewBackdrop(DWORD dwColour) : m_dwColour(dwColour)
{
    HRESULT hr = D3DERR_MATERIAL_CREATE_FAILED;
    if (g_lpD3D1)
        hr = g_lpD3D1->CreateMaterial(&m_Material.m_pMaterial, nullptr);
    if (FAILED(hr) || !m_Material.m_pMaterial) {
        // Without a material the quad is still built; it draws with no material handle.
        m_Material.m_pMaterial = nullptr;
        ReportD3DError(FAILED(hr) ? hr : D3DERR_MATERIAL_CREATE_FAILED, "iface_wnd", 1348);
    } else {
        hr = m_Material.m_pMaterial->GetHandle(g_lpD3DDevice, &m_Material.m_hMaterial);
        if (FAILED(hr)) {
            m_Material.m_hMaterial = 0;
            ReportD3DError(hr, "iface_wnd", 1349);
        }
        D3DMATERIAL m = {};
        m.dwSize = 80;
        m.diffuse.r = float(dwColour & 0xFF) / 255.0f;
        m.diffuse.g = float((dwColour >> 8) & 0xFF) / 255.0f;
        m.diffuse.b = float((dwColour >> 16) & 0xFF) / 255.0f;
        m.diffuse.a = float((dwColour >> 24) & 0xFF) / 255.0f;
        m.dwRampSize = 1;
        hr = m_Material.m_pMaterial->SetMaterial(&m);
        if (FAILED(hr))
            ReportD3DError(hr, "iface_wnd", 1362);
    }
    Rebuild(dwColour);
}

CPreviewBackdrop::~CPreviewBackdrop()
{
    m_ExecuteBuffer.Release();
    if (m_Material.m_pMaterial && g_lpD3D1)
        m_Material.m_pMaterial->Release();
    m_Material.m_pMaterial = nullptr;
    m_Material.m_hMaterial = 0;
}

void CPreviewBackdrop::Rebuild(DWORD dwColour)
{
    m_dwColour = dwColour;
    m_ExecuteBuffer.Release();
    const CViewport& view = viewport[kPreviewView];
    m_nLeft = view.m_rcScreen.left;
    m_nTop = view.m_rcScreen.top;
    m_nRight = view.m_rcScreen.right;
    m_nBottom = view.m_rcScreen.bottom;

    const D3DCOLOR colour = ((dwColour & 0xFF) << 16) | (dwColour & 0xFF00) | ((dwColour >> 16) & 0xFF);
    const D3DCOLOR specular = 0xFF000000;
    // The depth of a point just before the far plane, after the perspective divide. A view that
    // was never given a rectangle has no projection yet: the quad then lies on the far plane.
    const C3DMatrix& p = view.m_mProjection;
    const float z = g_fFarPlane - 1.0f;
    const float zp = z * p._33 + p._43;
    const float wp = z * p._34 + p._44;
    float sz = wp != 0.0f ? zp / wp : 1.0f;
    if (!std::isfinite(sz) || sz == 0.0f)
        sz = 1.0f;
    const float rhw = 1.0f / sz;
    const float l = float(m_nLeft), t = float(m_nTop), r = float(m_nRight), b = float(m_nBottom);
    const D3DTLVERTEX vertices[4] = {
        {l, b, sz, rhw, colour, specular, 0.0f, 0.0f},
        {l, t, sz, rhw, colour, specular, 0.0f, 0.0f},
        {r, t, sz, rhw, colour, specular, 0.0f, 0.0f},
        {r, b, sz, rhw, colour, specular, 0.0f, 0.0f},
    };
    const D3DTRIANGLE triangles[2] = {{0, 1, 2, 0}, {0, 2, 3, 0}};

    m_ExecuteBuffer.Create(kBackdropBufferSize);
    m_ExecuteBuffer.AddVertices(vertices, 4);
    m_ExecuteBuffer.AddMaterialState(m_Material.m_hMaterial);
    m_ExecuteBuffer.AddRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    m_ExecuteBuffer.AddProcess(4, 0, D3DPROCESSVERTICES_COPY);
    m_ExecuteBuffer.AddTriangles(triangles, 2);
}

int CPreviewBackdrop::Render()
{
    // Unit icons are rendered without the backdrop.
    if (g_bRenderingUnitIcon)
        return 1;
    const RECT& rc = viewport[kPreviewView].m_rcScreen;
    if (rc.left != m_nLeft || rc.top != m_nTop || rc.right != m_nRight || rc.bottom != m_nBottom)
        Rebuild(m_dwColour);
    m_ExecuteBuffer.D3DExecute(D3DEXECUTE_UNCLIPPED);
    return 1;
}

// ---- CModelPreviewWnd --------------------------------------------------------------------------

CModelPreviewWnd::CModelPreviewWnd(int left, int top, int right, int bottom, int nId)
{
    SetRect(left, top, right, bottom, true, true);
    SetId(nId);
    m_dwStyle |= WS_VISIBLE;
    SetColors(0, kDDTransparentKey);
    viewport[kPreviewView].m_bActive = 0;
    for (int i = 0; i < 2; ++i) {
        CLight& light = m_Lights[i];
        light.m_nViewport = kPreviewView;
        light.SetType(D3DLIGHT_POINT);
        light.SetColour(0xFFFFFF);
        light.SetRange(500.0f);
        light.SetAttenuation(1.0f, 0.0f, 0.0f);
        light.SetPosition(i == 0 ? Vec3(0.0f, 50.0f, 0.0f) : Vec3(0.0f, 0.0f, 0.0f));
    }
    m_Root.Attach(new CPreviewBackdrop(kPreviewBackdropColour), 1);
    m_Root.Show();
}

CModelPreviewWnd::~CModelPreviewWnd()
{
    // A preview destroyed while view 1 still draws its scene takes the scene away first.
    if (viewport[kPreviewView].m_pRoot == &m_Root)
        Deactivate();
    m_Root.Destroy();
    m_Lights[0].Destroy();
    m_Lights[1].Destroy();
}

void CModelPreviewWnd::Activate()
{
    // A hidden preview draws nothing.
    if (!(m_dwStyle & WS_VISIBLE))
        return;
    const RECT r = GetScreenRect();
    CViewport& view = viewport[kPreviewView];
    if (view.GetViewport()) {
        // View 1 gets its camera and the preview's scene, and is switched on.
        TakePreviewView(r, &m_Root, 1.0f, g_fFarPlane > 1.0f ? g_fFarPlane : 5000.0f);
    } else {
        view.SetRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        view.m_pRoot = &m_Root;
    }
    m_Lights[0].SwitchOn();
    m_Lights[1].SwitchOn();
}

void CModelPreviewWnd::Deactivate()
{
    m_Lights[0].SwitchOff();
    m_Lights[1].SwitchOff();
    CViewport& view = viewport[kPreviewView];
    if (view.m_pRoot != &m_Root)
        return;
    view.m_bActive = 0;
    view.m_pRoot = nullptr;
}

void MakePreviewView()
{
    CViewport& view = viewport[kPreviewView];
    if (!view.GetViewport())
        view.Create(0, 0, 160, 93);
    view.m_bActive = 0;
    view.m_pRoot = nullptr;
}

C3DObject* CModelPreviewWnd::GetModel() const
{
    return m_Root.pFirstChild != m_Root.pLastChild ? m_Root.pLastChild : nullptr;
}

void CModelPreviewWnd::DetachModel()
{
    if (C3DObject* pModel = GetModel())
        m_Root.C3DObject::Detach(pModel, 1);
}

void CModelPreviewWnd::SetModel(C3DObject* pModel)
{
    C3DObject* pShown = GetModel();
    if (pShown && pShown != pModel) {
        m_Root.C3DObject::Detach(pShown, 1);
        pShown->Destroy();
        delete pShown;
    }
    if (!pModel)
        return;
    if (pModel != pShown)
        m_Root.C3DObject::Attach(pModel, 1);
    pModel->Show();
    const Vec3& lo = pModel->aBox[0];
    const Vec3& hi = pModel->aBox[7];
    const float size = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z), std::fabs(hi.x),
                                 std::fabs(hi.y), std::fabs(hi.z)});
    // A model shown before view 1 holds this preview is placed with the fixed scale of the
    // preview's view, which view 1 takes when it is switched on.
    const bool bFixed = g_bBuildingInterface || viewport[kPreviewView].m_pRoot != &m_Root;
    const float k = bFixed ? kBuildingInterfaceScale : viewport[kPreviewView].m_mProjection._22;
    pModel->SetPosition(0.0f, -pModel->vExtent.y / 2.0f, size * k + 1.0f);
}
