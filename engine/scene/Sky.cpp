// Clouds.
#include "Sky.h"

#include "3derr.h"
#include "Camera.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "Model.h"
#include "PresentationRandom.h"
#include "RenderStates.h"
#include "Viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

CCamera* g_pSkyViewer = nullptr;

namespace {

float Unit() { return float(PresentationRandom()) / 32767.0f; }

void PickCell(float uv0[2], float uv1[2])
{
    const int c = PresentationRandom() % 4;
    const int r = PresentationRandom() % 3;
    uv0[0] = float(c) * 0.25f;
    uv0[1] = float(r) * 0.25f;
    uv1[0] = float(c + 1) * 0.25f;
    uv1[1] = float(r + 1) * 0.25f;
}

} // namespace

// ---- CSkyCloud ------------------------------------------------------------------------------

void CSkyCloud::Build(const float size[2], const float uv0[2], const float uv1[2])
{
    m_fWidth = size[0];
    m_fDepth = size[1];
    const float hw = m_fWidth / 2.0f, hd = m_fDepth / 2.0f;
    m_Vertices = {
        {-hw, 0, -hd, 0, 1, 0, uv0[0], uv0[1]},
        {-hw, 0, hd, 0, 1, 0, uv0[0], uv1[1]},
        {hw, 0, hd, 0, 1, 0, uv1[0], uv1[1]},
        {hw, 0, -hd, 0, 1, 0, uv1[0], uv0[1]},
    };
    m_Indices = {0, 1, 2, 0, 2, 3};
    m_Track.m_dwFlags = SPLINE_POS_ABSOLUTE;
    Show();
}

bool CSkyCloud::HasArrived() const
{
    return m_Track.GetDuration() <= m_Track.m_dwLastTime - m_Track.m_dwStartTime;
}

int CSkyCloud::Animate(DWORD dwNow)
{
    if (!C3DObject::Animate(dwNow))
        return 0;
    if (m_Track.Apply(dwNow, this) == SPLINE_FINISHED)
        return 0;
    if (!g_pSkyViewer)
        return 0;
    Vec3 v;
    g_pSkyViewer->GetPosition(&v);
    const float r = g_fFarPlane + m_fWidth;
    const float x = vPos.x, z = vPos.z;
    return (v.x - r <= x && x <= v.x + r && v.z - r <= z && z <= v.z + r) ? 1 : 0;
}

int CSkyCloud::Render()
{
    if (!Animate(g_dwFrameTime))
        return 0;
    if (g_lpD3DDevice) {
        D3DMATRIX m;
        std::memcpy(&m, &mLocal, sizeof m);
        const HRESULT hr = g_lpD3DDevice->SetMatrix(g_hWorldMatrix, &m);
        if (FAILED(hr))
            ReportD3DError(hr, "sky", 214);
    }
    if (g_lpD3DDevice3)
        g_lpD3DDevice3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, m_Vertices.data(),
                                             DWORD(m_Vertices.size()), m_Indices.data(), DWORD(m_Indices.size()), 0);
    return 1;
}

// ---- CSky ---------------------------------------------------------------------------------

CSky::CSky() = default;

CSky::~CSky()
{
    if (m_Desc.m_bTextured)
        RemoveMaterial(&m_Material, &m_Desc);
    m_SetBatch = CRenderBatch();
    m_RestoreBatch = CRenderBatch();
    Destroy();
}

void CSky::SetTexture(const char* pszName)
{
    m_Desc = CMaterialDesc();
    std::snprintf(m_Desc.m_szTexture, sizeof m_Desc.m_szTexture, "%s", pszName ? pszName : "");
    m_Desc.m_bTextured = 1;
    m_Desc.m_dwMaterialFlags = MATF_DOUBLESIDED | MATF_ALPHA;
    m_Material.Create(m_Desc);
    m_SetBatch = MakeRenderBatch(&m_Material, m_Desc);
    m_RestoreBatch = m_SetBatch;
    Show();
}

void CSky::SetBounds(const C3DObject* pLandscape)
{
    if (!pLandscape)
        return;
    const float f = g_RenderStates.m_fFogStart;
    m_vAreaMin.x = pLandscape->aBox[0].x - f;
    m_vAreaMax.x = pLandscape->aBox[7].x + f;
    m_vAreaMin.z = pLandscape->aBox[0].z - f;
}

CSkyCloud* CSky::NewCloud(float fWidth, float fDepth)
{
    float uv0[2], uv1[2];
    PickCell(uv0, uv1);
    CSkyCloud* c = new CSkyCloud();
    const float size[2] = {fWidth, fDepth};
    c->Build(size, uv0, uv1);
    Attach(c, 0);
    return c;
}

void CSky::Launch(CSkyCloud* c, const CCloudKind& kind, float x0, float y, float z0, float x1, float z1, DWORD dwStart)
{
    const float dx = std::fabs(x1 - x0), dz = std::fabs(z1 - z0);
    const float s = float(PresentationRandom() % 5) + kind.fSpeed;
    const int32_t duration = FloatToInt((dx + dz - 0.5f * std::min(dx, dz)) / s * 1000.0f);
    const Vec3 start(x0, y, z0), end(x1, y, z1);
    const CEuler none;
    c->m_Track.AddKey(0, &start, &none, 0);
    c->m_Track.AddKey(uint32_t(std::max(duration, 1)), &end, &none, 0);
    c->SetPosition(x0, y, z0);
    c->m_Track.Start(dwStart);
}

bool CSky::AddCloudKind(float fHeight, DWORD dwInterval, float fSpeed)
{
    if (m_nKinds >= kMaxKinds) {
        EngineTrace("sky: more than %d cloud kinds, the kind is left out", kMaxKinds);
        return false;
    }
    // A speed of 0 or less never brings a cloud across (and the travel time divides by it).
    if (!(fSpeed > 0.0f)) {
        EngineTrace("sky: a cloud speed of %.2f is not above 0, the kind is left out", double(fSpeed));
        return false;
    }
    CCloudKind& k = m_Kinds[m_nKinds++];
    k = CCloudKind();
    k.fHeight = fHeight;
    k.dwInterval = dwInterval;
    k.fSpeed = fSpeed;
    k.fWidth = 500.0f;
    k.fDepth = 500.0f;
    SeedPresentationRandom(1998);
    const float w = m_vAreaMax.x - m_vAreaMin.x;
    const int32_t n = FloatToInt(w * w / 250000.0f);
    for (int32_t i = 0; i < n; ++i) {
        CSkyCloud* c = NewCloud(500.0f, 500.0f);
        const float z0 = m_vAreaMin.z + Unit() * w;
        const float x0 = m_vAreaMin.x + Unit() * w;
        const float x1 = (m_vAreaMin.x + Unit() * w + x0) / 2.0f;
        const float z1 = m_vAreaMax.x + 500.0f;
        Launch(c, k, x0, fHeight, z0, x1, z1, 0);
    }
    return true;
}

void CSky::SpawnCloud(DWORD dwNow, int nKind)
{
    if (nKind < 0 || nKind >= m_nKinds)
        return;
    CCloudKind& k = m_Kinds[nKind];
    if (dwNow < k.dwLastSpawn + k.dwInterval)
        return;
    CSkyCloud* c = NewCloud(k.fWidth, k.fDepth);
    const float w = m_vAreaMax.x - m_vAreaMin.x;
    const float y = k.fHeight + Unit() * 5.0f;
    const float x0 = m_vAreaMin.x + Unit() * w;
    const float z0 = m_vAreaMin.z - k.fDepth;
    const float x1 = (m_vAreaMin.x + Unit() * w + x0) / 2.0f;
    const float z1 = -z0;
    Launch(c, k, x0, y, z0, x1, z1, dwNow);
    k.dwLastSpawn = dwNow;
}

int CSky::Animate(DWORD dwNow)
{
    C3DObject::Animate(dwNow);
    for (int k = 0; k < m_nKinds; ++k)
        SpawnCloud(dwNow, k);
    return 1;
}

int CSky::Render()
{
    if (!g_pSkyViewer)
        g_pSkyViewer = g_pCurrentCamera;
    if (g_lpD3DDevice3)
        ApplyRenderBatch(g_lpD3DDevice3, m_SetBatch);
    int result = 0;
    if (Animate(g_dwFrameTime))
        result = C3DObject::Render() ? 1 : 0;
    if (g_lpD3DDevice3)
        ApplyRenderStates(g_lpD3DDevice3, m_RestoreBatch.m_RestoreStates);
    C3DObject* c = pFirstChild;
    while (c) {
        C3DObject* next = c->pNext;
        CSkyCloud* cloud = dynamic_cast<CSkyCloud*>(c);
        if (cloud && cloud->HasArrived()) {
            Detach(cloud, 0);
            cloud->Destroy();
            delete cloud;
        }
        c = next;
    }
    return result;
}
