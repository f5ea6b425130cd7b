// The sky's backdrop and its clouds.
#include "Sky.h"

#include "3derr.h"
#include "Camera.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "Model.h"
#include "PresentationRandom.h"
#include "Render.h"
#include "RenderStates.h"
#include "Viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

// Draws a sky of two separate parts. The clouds are textured quads that hang under CSky as child
// nodes and travel along two-key tracks; CSky::Render spawns new ones, draws them and then deletes
// those that have arrived. The backdrop is a grid of screen-space vertices, textured with the band
// and fogged into the background colour towards the horizon; DrawSkyBackdrop draws it for a
// viewport whose tree holds the sky. SetTexture must come before either is drawn, and SetBounds
// before AddCloudKind, which spreads clouds over the area.
CCamera* g_pSkyViewer = nullptr;
CSky* g_pBackdropSky = nullptr;

namespace {

float Unit() { return float(PresentationRandom()) / 32767.0f; }

void PickCell(float uv0[2], float uv1[2])
{
    // The texture counts as 4 by 4 cells, of which three rows are used: column 2 and row 1 give u
    // 0.5 to 0.75 and v 0.25 to 0.5.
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

// Returns 1 if the cloud should be drawn. The track moves the cloud before the distance test, so a
// cloud out of range keeps travelling and can come into view later.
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
    // A square test on x and z, with height left out. The width leaves room for the part of the
    // quad that reaches past its centre: 5000 + 500 gives 5500 each way.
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
        // mLocal serves as the world matrix without the parent's transform, so track positions
        // count as world positions.
        std::memcpy(&m, &mLocal, sizeof m);
        const HRESULT hr = g_lpD3DDevice->SetMatrix(g_hWorldMatrix, &m);
        if (FAILED(hr))
            ReportD3DError(hr, "sky", 214);
    }
    // Relies on the texture and states CSky::Render has set; none are set here.
    if (g_lpD3DDevice3)
        g_lpD3DDevice3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, m_Vertices.data(),
                                             DWORD(m_Vertices.size()), m_Indices.data(), DWORD(m_Indices.size()), 0);
    return 1;
}

// ---- CSky ---------------------------------------------------------------------------------

CSky::CSky() = default;

CSky::~CSky()
{
    if (g_pBackdropSky == this)
        g_pBackdropSky = nullptr;
    if (m_Desc.m_bTextured)
        RemoveMaterial(&m_Material, &m_Desc);
    if (m_BandDesc.m_bTextured)
        RemoveMaterial(&m_BandMaterial, &m_BandDesc);
    m_SetBatch = CRenderBatch();
    m_RestoreBatch = CRenderBatch();
    Destroy();
}

void CSky::SetTexture(const char* pszName)
{
    m_Desc = CMaterialDesc();
    // The clouds use the fixed kCloudTexture; pszName names the band's picture alone. snprintf
    // cuts a name too long for the field and still terminates it.
    std::snprintf(m_Desc.m_szTexture, sizeof m_Desc.m_szTexture, "%s", kCloudTexture);
    m_Desc.m_bTextured = 1;
    m_Desc.m_dwMaterialFlags = MATF_DOUBLESIDED | MATF_ALPHA;
    m_Material.Create(m_Desc);
    m_SetBatch = MakeRenderBatch(&m_Material, m_Desc);
    m_RestoreBatch = m_SetBatch;
    m_BandDesc = CMaterialDesc();
    std::snprintf(m_BandDesc.m_szTexture, sizeof m_BandDesc.m_szTexture, "%s", pszName ? pszName : "");
    m_BandDesc.m_bTextured = 1;
    m_BandDesc.m_dwMaterialFlags = MATF_DOUBLESIDED;
    m_BandMaterial.Create(m_BandDesc);
    g_pBackdropSky = this;
    Show();
}

void CSky::SetBounds(const C3DObject* pLandscape)
{
    if (!pLandscape)
        return;
    // The area reaches past the landscape by the fog's start distance, so the fog must be set up
    // before. No largest z is stored: the cloud code takes the x width for z as well, which treats
    // the area as a square.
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
    // The path length is estimated without a square root, as the sum less half the shorter side:
    // 300 and 400 give 550, where the true distance is 500. At a speed of 10 that makes 55000 ms.
    // The random 0 to 4 added to the kind's speed lets its clouds drift apart.
    const int32_t duration = FloatToInt((dx + dz - 0.5f * std::min(dx, dz)) / s * 1000.0f);
    const Vec3 start(x0, y, z0), end(x1, y, z1);
    const CEuler none;
    c->m_Track.AddKey(0, &start, &none, 0);
    // At least 1, so that the two keys do not share a time.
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
    // A fixed seed makes the first clouds come out alike on each run for the same area.
    SeedPresentationRandom(1998);
    const float w = m_vAreaMax.x - m_vAreaMin.x;
    // One cloud for each 500 by 500 square of the area: a width of 3000 gives 36.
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
    // At most one cloud comes per call, and dwLastSpawn is then set to now, so a long pause is not
    // made up by a burst.
    if (dwNow < k.dwLastSpawn + k.dwInterval)
        return;
    CSkyCloud* c = NewCloud(k.fWidth, k.fDepth);
    const float w = m_vAreaMax.x - m_vAreaMin.x;
    const float y = k.fHeight + Unit() * 5.0f;
    const float x0 = m_vAreaMin.x + Unit() * w;
    // Starts a full depth before the near edge, so the quad is wholly outside the area at first.
    // The end mirrors the start across z 0: -2000 runs to 2000.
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
    // The clouds' distance test needs a viewer, so the current camera becomes it unless one is
    // set; it stays for later frames.
    if (!g_pSkyViewer)
        g_pSkyViewer = g_pCurrentCamera;
    if (g_lpD3DDevice3)
        ApplyRenderBatch(g_lpD3DDevice3, m_SetBatch);
    int result = 0;
    if (Animate(g_dwFrameTime))
        result = C3DObject::Render() ? 1 : 0;
    if (g_lpD3DDevice3)
        ApplyRenderStates(g_lpD3DDevice3, m_RestoreBatch.m_RestoreStates);
    // Arrived clouds go after drawing, when the child list is no longer being walked. The next
    // pointer is read first because the cloud may be deleted.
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

// ---- The backdrop ----------------------------------------------------------------------------

namespace {

constexpr float kPi = 3.14159265f;
// The picture's top row is v 1 (the file keeps its rows bottom-up); its first and last rows
// are sampled inside their texels in a picture of 256 texels or more.
constexpr float kBandZenith = 1.0f - 0.5f / 256.0f;
constexpr float kBandHorizon = 0.5f / 256.0f;

// The world direction of the view ray through a point of the view, (nx, ny) from -1 to 1
// left to right and bottom to top.
Vec3 ViewRay(const CViewport& view, const CCamera& camera, float nx, float ny)
{
    const C3DMatrix& p = view.m_mInverseProjection;
    // The depth is free to choose, since in a perspective view the points along one ray share a
    // direction.
    const float nz = 0.5f;
    float x = nx * p._11 + ny * p._21 + nz * p._31 + p._41;
    float y = nx * p._12 + ny * p._22 + nz * p._32 + p._42;
    float z = nx * p._13 + ny * p._23 + nz * p._33 + p._43;
    const float w = nx * p._14 + ny * p._24 + nz * p._34 + p._44;
    if (w != 0.0f && std::isfinite(w)) {
        x /= w;
        y /= w;
        z /= w;
    }
    const C3DMatrix& c = camera.GetCameraMatrix();
    // The camera matrix is applied without its translation, as a direction has no position. The
    // result is not normalised; MakeBackdropGrid takes angles from it.
    return Vec3(x * c._11 + y * c._21 + z * c._31, x * c._12 + y * c._22 + z * c._32,
                x * c._13 + y * c._23 + z * c._33);
}

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

} // namespace

bool CSky::MakeBackdropGrid(const CViewport& view, const CCamera& camera, std::vector<CSkyBackdropVertex>* pOut)
{
    pOut->clear();
    const RECT& rc = view.m_rcScreen;
    const float w = float(rc.right - rc.left), h = float(rc.bottom - rc.top);
    if (!(w > 0.0f && h > 0.0f))
        return false;
    const Vec3 centre = ViewRay(view, camera, 0.0f, 0.0f);
    const float fCentreHeading = std::atan2(centre.x, centre.z);
    pOut->reserve(size_t(kBackdropColumns + 1) * size_t(kBackdropRows + 1));
    for (int row = 0; row <= kBackdropRows; ++row) {
        for (int col = 0; col <= kBackdropColumns; ++col) {
            CSkyBackdropVertex v;
            const float fx = float(col) / float(kBackdropColumns), fy = float(row) / float(kBackdropRows);
            v.x = float(rc.left) + fx * w;
            v.y = float(rc.top) + fy * h;
            // Screen y grows downwards and view y upwards, hence the flip: the top row, fy 0,
            // becomes 1.
            const Vec3 d = ViewRay(view, camera, fx * 2.0f - 1.0f, 1.0f - fy * 2.0f);
            const float across = std::sqrt(d.x * d.x + d.z * d.z);
            v.fElevation = (across > 0.0f || d.y != 0.0f) ? std::atan2(d.y, across) : 0.0f;
            // The heading within half a turn of the view's own, so that no cell spans the seam.
            float heading = across > 0.0f ? std::atan2(d.x, d.z) : fCentreHeading;
            // With the view at 3.0, a heading of -3.1 is just across the seam; adding a turn gives
            // 3.18, and u runs on smoothly through the cell.
            while (heading - fCentreHeading > kPi)
                heading -= 2.0f * kPi;
            while (heading - fCentreHeading < -kPi)
                heading += 2.0f * kPi;
            // One full turn covers kBandRepeats copies, which must be a whole number for the
            // picture to join up at the seam.
            v.u = heading / (2.0f * kPi) * float(kBandRepeats);
            // The band gives the low sky, the part a camera over the field sees most, more rows.
            const float t = std::sqrt(std::clamp(v.fElevation / (kPi / 2.0f), 0.0f, 1.0f));
            // The square root stretches low elevations: 22.5 degrees is a quarter of the way up
            // but gives t 0.5, half the band.
            v.v = kBandHorizon + (kBandZenith - kBandHorizon) * t;
            // The band alone from kHazeRise up, the background colour alone at the horizon and below.
            const float r = std::clamp(v.fElevation / kHazeRise, 0.0f, 1.0f);
            // A smooth step from 0 to 255, level at both ends so that the haze has no sharp edge:
            // r 0.5 gives 127.5, rounded to 128.
            v.nBand = uint32_t(std::lround(255.0f * r * r * (3.0f - 2.0f * r)));
            pOut->push_back(v);
        }
    }
    return true;
}

int CSky::DrawBackdrop(const CViewport& view, const CCamera& camera)
{
    IDirect3DDevice3* dev = g_lpD3DDevice3;
    if (!dev || !m_BandMaterial.m_pCurrentTexture)
        return 0;
    // The background keeps red in its low byte; the fog colour wants it in the third.
    const uint32_t bg = g_pBackground ? g_pBackground->GetColour() : 0;
    const DWORD fog = 0xFF000000u | Channel(bg, 0) << 16 | Channel(bg, 8) << 8 | Channel(bg, 16);
    std::vector<CSkyBackdropVertex> grid;
    if (!MakeBackdropGrid(view, camera, &grid))
        return 0;
    // Cells wholly below the horizon are left to the cleared background, which is their colour.
    // Cells in the band alone are drawn without fog, which saves its cost per pixel.
    std::vector<D3DTLVERTEX> clear, hazy;
    const int stride = kBackdropColumns + 1;
    for (int row = 0; row < kBackdropRows; ++row)
        for (int col = 0; col < kBackdropColumns; ++col) {
            // The corners go round the cell, so that 0, 1, 2 and 0, 2, 3 are its two triangles.
            const CSkyBackdropVertex* q[4] = {&grid[size_t(row * stride + col)], &grid[size_t(row * stride + col + 1)],
                                              &grid[size_t((row + 1) * stride + col + 1)],
                                              &grid[size_t((row + 1) * stride + col)]};
            if (std::max({q[0]->fElevation, q[1]->fElevation, q[2]->fElevation, q[3]->fElevation}) <= 0.0f)
                continue;
            const bool bClear = q[0]->nBand == 255 && q[1]->nBand == 255 && q[2]->nBand == 255 && q[3]->nBand == 255;
            std::vector<D3DTLVERTEX>& out = bClear ? clear : hazy;
            for (int k : {0, 1, 2, 0, 2, 3}) {
                const CSkyBackdropVertex& g = *q[k];
                // The fog of a vertex is the specular colour's alpha: 0 all fog, 255 none.
                out.push_back({g.x, g.y, 0.9999f, 1.0f, 0xFFFFFFFFu, g.nBand << 24, g.u, g.v});
            }
        }
    if (clear.empty() && hazy.empty())
        return 0;
    // Table fog is switched off so that the fog comes from the vertices. Depth is neither tested
    // nor written, so what is drawn later covers the sky.
    const std::pair<D3DRENDERSTATETYPE, DWORD> kStates[] = {
        {D3DRENDERSTATE_ZENABLE, 0},
        {D3DRENDERSTATE_ZWRITEENABLE, 0},
        {D3DRENDERSTATE_ALPHABLENDENABLE, 0},
        {D3DRENDERSTATE_ALPHATESTENABLE, 0},
        {D3DRENDERSTATE_COLORKEYENABLE, 0},
        {D3DRENDERSTATE_FOGENABLE, 1},
        {D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_NONE},
        {D3DRENDERSTATE_FOGCOLOR, fog},
        {D3DRENDERSTATE_SPECULARENABLE, 0},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD},
        {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_TEXTUREPERSPECTIVE, 0},
        {D3DRENDERSTATE_TEXTUREADDRESSU, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_WRAP},
        {D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_NEAREST},
        {D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_NEAREST},
    };
    constexpr size_t kCount = std::size(kStates);
    DWORD saved[kCount] = {};
    for (size_t i = 0; i < kCount; ++i) {
        dev->GetRenderState(kStates[i].first, &saved[i]);
        dev->SetRenderState(kStates[i].first, kStates[i].second);
    }
    IDirect3DTexture2* pOldTexture = nullptr;
    dev->GetTexture(0, &pOldTexture);
    dev->SetTexture(0, m_BandMaterial.m_pCurrentTexture);
    HRESULT hr = D3D_OK;
    int nDrawn = 0;
    // The hazy part has to be first, as the clear part switches fog off and it stays off for the
    // rest of the loop.
    for (std::vector<D3DTLVERTEX>* part : {&hazy, &clear}) {
        if (part->empty())
            continue;
        if (part == &clear)
            dev->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0);
        hr = dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, part->data(), DWORD(part->size()), 0);
        if (FAILED(hr)) {
            ReportD3DError(hr, "sky", 400);
            // Leaves the loop but not the function, so the texture and states are still put back.
            break;
        }
        nDrawn += int(part->size() / 3);
    }
    dev->SetTexture(0, pOldTexture);
    if (pOldTexture)
        pOldTexture->Release();
    for (size_t i = kCount; i-- > 0;)
        dev->SetRenderState(kStates[i].first, saved[i]);
    return nDrawn;
}

int DrawSkyBackdrop(const CViewport& view)
{
    CSky* sky = g_pBackdropSky;
    if (!sky || !view.m_pRoot || !view.m_pCamera || !sky->IsVisible())
        return 0;
    // Walks up from the sky to the viewport's root; a sky in another tree ends at null, and this
    // viewport gets no backdrop.
    const C3DObject* n = sky;
    while (n && n != view.m_pRoot)
        n = n->pParent;
    if (!n)
        return 0;
    return sky->DrawBackdrop(view, *view.m_pCamera);
}
