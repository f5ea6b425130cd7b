// Waypoint lines and the shared waypoint resources.
#include "objects/WaypointDisplay.h"

#include "3derr.h"
#include "Camera.h"
#include "Direct3DDevice.h"
#include "Model.h"
#include "gui/GuiSeams.h"
#include "landscape/LandscapeScene.h"
#include "match/GameRules.h"
#include "objects/Flag.h"
#include "match/MatchGlobals.h"

#include "win/d3d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// Null until LoadWaypointResources has run. The model also stays null when its file fails to load,
// while the material and its description are created either way.
C3DModel* g_pWaypointModel = nullptr;
// The starting 10 stands in for a model that did not load. FreeWaypointResources leaves the last
// value in place.
float g_fWaypointHeight = 10.0f;
CMaterialDesc* g_pWaypointMaterialDesc = nullptr;
CMaterial* g_pWaypointMaterial = nullptr;

namespace {

constexpr float kRibbonHalfWidth = 2.0f;
// One texture repeat covers 30 units, so a segment of 60 units along an axis carries two.
constexpr float kUnitsPerRepeat = 30.0f;

// The octagonal estimate of the length of (a, b): a + b - min(a, b) / 2.
float Octagonal(float a, float b)
{
    // The signs go first because the inputs are coordinate differences. Exact along an axis and
    // too long between: (3, 4) gives 3 + 4 - 1.5 = 5.5, not 5.
    a = std::fabs(a);
    b = std::fabs(b);
    return a + b - std::min(a, b) / 2.0f;
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

Vec3 Normalised(const Vec3& v)
{
    const float fLength = std::sqrt(DotProduct(v, v));
    // A zero vector comes back unchanged instead of being divided by zero. Render meets this when
    // a segment has no length or runs straight along the view.
    return fLength > 0.0f ? v / fLength : v;
}

void Check(HRESULT hr, int nLine)
{
    if (FAILED(hr))
        ReportD3DError(hr, "waypoint", nLine);
}

} // namespace

void LoadWaypointResources()
{
    // Freeing first lets a repeated load replace the old resources instead of leaking them.
    FreeWaypointResources();
    auto* pModel = new C3DModel;
    if (LoadGameModel(pModel, "WayPoint.A3D")) {
        // The global is set only after a successful load, so a non-null model pointer means a
        // usable model.
        g_pWaypointModel = pModel;
        Vec3 vMin, vMax;
        pModel->GetBounds(&vMin, &vMax);
        g_fWaypointHeight = vMax.y;
    } else {
        delete pModel;
    }
    g_pWaypointMaterialDesc = new CMaterialDesc;
    g_pWaypointMaterialDesc->m_dwColour = 0xFFFFFF;
    g_pWaypointMaterialDesc->m_dwSpecular = 0;
    g_pWaypointMaterialDesc->m_dwMaterialFlags = MATF_DOUBLESIDED;
    g_pWaypointMaterialDesc->m_bTextured = 1;
    std::snprintf(g_pWaypointMaterialDesc->m_szTexture, sizeof g_pWaypointMaterialDesc->m_szTexture, "%s",
                  "Waypoint.bmp");
    // The description stays alive beside the material: new displays copy it, and RemoveMaterial
    // needs it at the end.
    g_pWaypointMaterial = new CMaterial;
    g_pWaypointMaterial->Create(*g_pWaypointMaterialDesc);
}

void FreeWaypointResources()
{
    // Needs both objects, so it comes before either is deleted. The pointers are nulled afterwards
    // because LoadWaypointResources calls this function again.
    if (g_pWaypointMaterial && g_pWaypointMaterialDesc)
        RemoveMaterial(g_pWaypointMaterial, g_pWaypointMaterialDesc);
    delete g_pWaypointMaterialDesc;
    g_pWaypointMaterialDesc = nullptr;
    if (g_pWaypointMaterial) {
        g_pWaypointMaterial->Release();
        delete g_pWaypointMaterial;
        g_pWaypointMaterial = nullptr;
    }
    delete g_pWaypointModel;
    g_pWaypointModel = nullptr;
}

float WaypointScroll(uint32_t dwGameTime)
{
    // fmod keeps the sign, so the result lies above -1 and up to 0: 1250 ms gives -2.5, then -0.5.
    // The falling offset carries the pattern from a segment's start towards its end.
    return std::fmod(-(float(dwGameTime) / 1000.0f * 2.0f), 1.0f);
}

CWaypointDisplay::CWaypointDisplay(uint32_t dwColour)
{
    if (g_pWaypointMaterialDesc)
        m_MaterialDesc = *g_pWaypointMaterialDesc;
    // Set after the copy, which would otherwise overwrite it. The colour reaches the screen
    // through the vertices in Render, so displays of different colours can use one shared
    // material.
    m_MaterialDesc.m_dwColour = dwColour;
    if (g_pWaypointMaterial) {
        // The shared material's Direct3D material and handle; its texture surface is
        // shared, never owned.
        m_Material.m_pMaterial = g_pWaypointMaterial->m_pMaterial;
        m_Material.m_hMaterial = g_pWaypointMaterial->m_hMaterial;
        m_Material.m_pCurrentTexture = g_pWaypointMaterial->m_pCurrentTexture;
        m_Material.m_dwMaterialFlags = g_pWaypointMaterial->m_dwMaterialFlags;
        m_Material.m_Texture.InitShared(g_pWaypointMaterial->m_Texture);
    }
}

CWaypointDisplay::~CWaypointDisplay()
{
    m_Segments.clear();
    m_nSegments = 0;
    m_Material.m_Texture.Release();
    Destroy();
}

// Must run after each change to either end, since Render trusts the stored values. For d = (30, 0,
// 40) the estimate is 55, giving 1.83 repeats, while the direction uses the true length 50 and
// becomes (0.6, 0, 0.8).
void CWaypointDisplay::ComputeSegment(WaypointSegment* pSegment)
{
    const Vec3 d = pSegment->vEnd - pSegment->vStart;
    const float g = Octagonal(d.x, d.z);
    pSegment->fTextureLength = Octagonal(d.y, g) / kUnitsPerRepeat;
    const float fLength = std::sqrt(DotProduct(d, d));
    pSegment->vDirection = fLength > 0.0f ? d / fLength : Vec3();
}

CWaypointDisplay::SegmentHandle CWaypointDisplay::AddPoint(const Vec3* pPos)
{
    WaypointSegment segment;
    // Points A, B, C become the segments A-A, A-B and B-C, so each segment ends at the point that
    // made it.
    segment.vStart = m_Segments.empty() ? *pPos : m_Segments.back().vEnd;
    segment.vEnd = *pPos;
    ComputeSegment(&segment);
    m_Segments.push_back(segment);
    ++m_nSegments;
    g_bSceneChanged = 1;
    // The address serves as the handle. A std::list never moves its elements, so it stays valid
    // while more points are added.
    return &m_Segments.back();
}

void CWaypointDisplay::MovePoint(SegmentHandle hSegment, const Vec3* pPos)
{
    if (!hSegment)
        return;
    for (auto it = m_Segments.begin(); it != m_Segments.end(); ++it) {
        // The handle is only compared, not followed, so one that matches no segment changes
        // nothing.
        if (&*it != hSegment)
            continue;
        it->vEnd = *pPos;
        ComputeSegment(&*it);
        // The next segment starts at this point and must move with it, or the line would break
        // here.
        if (++it != m_Segments.end()) {
            it->vStart = *pPos;
            ComputeSegment(&*it);
        }
        g_bSceneChanged = 1;
        return;
    }
}

int CWaypointDisplay::Render()
{
    if (m_Segments.empty() || !IsVisible() || !g_lpD3DDevice3 || !g_pCurrentCamera)
        return 0;
    IDirect3DDevice3* pDevice = g_lpD3DDevice3;

    D3DMATRIX savedWorld, savedView;
    Check(pDevice->GetTransform(D3DTRANSFORMSTATE_WORLD, &savedWorld), __LINE__);
    Check(pDevice->GetTransform(D3DTRANSFORMSTATE_VIEW, &savedView), __LINE__);
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    // The vertices are put into view space on the CPU below, so the device must not apply its own
    // world and view transforms again.
    Check(pDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &identity), __LINE__);
    Check(pDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), __LINE__);
    // With both factors at ONE the ribbon is added to the picture: black texels leave it unchanged
    // and crossing lines grow brighter.
    Check(pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), __LINE__);

    // The display colour with red and blue exchanged reads 0x00RRGGBB.
    const uint32_t c = m_MaterialDesc.m_dwColour;
    // For example 0x112233 becomes 0x332211. The top byte stays 0, which the blend factors above
    // do not read.
    const D3DCOLOR dwColour = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    const float u0 = WaypointScroll(g_dwGameTime);

    const C3DMatrix& mCamera = g_pCurrentCamera->m_mCamera;
    const C3DMatrix& mView = g_pCurrentCamera->m_mView;
    const Vec3 vToViewer(-mCamera._31, -mCamera._32, -mCamera._33);

    std::vector<D3DLVERTEX> vertices;
    vertices.reserve(m_Segments.size() * 6);
    auto vertex = [&](const C3DMatrix& m, float x, float u, float v) {
        Vec3 p;
        const Vec3 local(x, 0.0f, 0.0f);
        VectorTransform(&p, &local, &m);
        D3DLVERTEX out = {};
        out.x = p.x;
        out.y = p.y;
        out.z = p.z;
        out.color = dwColour;
        out.specular = 0;
        out.tu = u;
        out.tv = v;
        return out;
    };
    // Skips the first segment, which only marks the start. std::next needs the non-empty list
    // checked at the top.
    for (auto it = std::next(m_Segments.begin()); it != m_Segments.end(); ++it) {
        const WaypointSegment& s = *it;
        // The width runs across both the line and the view, which turns the ribbon's face to the
        // camera. A line straight along the view gets a zero side and so no width.
        const Vec3 side = Normalised(Cross(vToViewer, s.vDirection));
        const Vec3 up = Cross(s.vDirection, side);
        C3DMatrix frame;
        frame._11 = side.x, frame._12 = side.y, frame._13 = side.z;
        frame._21 = up.x, frame._22 = up.y, frame._23 = up.z;
        frame._31 = s.vDirection.x, frame._32 = s.vDirection.y, frame._33 = s.vDirection.z;
        frame._41 = s.vStart.x, frame._42 = s.vStart.y, frame._43 = s.vStart.z;
        C3DMatrix atStart, atEnd;
        // Frame first, then view. Both ends share the axes, so only the translation row is changed
        // for the second product.
        MatrixMultiply(&atStart, &frame, &mView);
        frame._41 = s.vEnd.x, frame._42 = s.vEnd.y, frame._43 = s.vEnd.z;
        MatrixMultiply(&atEnd, &frame, &mView);
        const D3DLVERTEX p0 = vertex(atStart, -kRibbonHalfWidth, u0, 0.0f);
        const D3DLVERTEX p1 = vertex(atStart, kRibbonHalfWidth, u0, 1.0f);
        // Each segment starts again at u0 and ends fTextureLength further on, so 60 units along an
        // axis span two repeats.
        const D3DLVERTEX p2 = vertex(atEnd, kRibbonHalfWidth, u0 + s.fTextureLength, 1.0f);
        const D3DLVERTEX p3 = vertex(atEnd, -kRibbonHalfWidth, u0 + s.fTextureLength, 0.0f);
        vertices.insert(vertices.end(), {p0, p1, p2, p0, p2, p3});
    }

    Check(pDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, m_Material.m_hMaterial), __LINE__);
    Check(pDevice->SetTexture(0, m_Material.m_Texture.GetTexture()), __LINE__);
    // A display with a single point reaches here without vertices.
    if (!vertices.empty())
        Check(pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, vertices.data(), DWORD(vertices.size()),
                                     0),
              __LINE__);
    // These states return to fixed values, whatever they were before; only the two transforms are
    // restored from saved copies.
    Check(pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW), __LINE__);
    Check(pDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, &savedWorld), __LINE__);
    Check(pDevice->SetTransform(D3DTRANSFORMSTATE_VIEW, &savedView), __LINE__);
    return 1;
}
