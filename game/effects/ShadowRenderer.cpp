// Blob shadows.
#include "effects/ShadowRenderer.h"

#include "effects/EffectDrawing.h"

#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "Light.h"
#include "Model.h"
#include "landscape/Landscape.h"

#include <cmath>
#include <cstdio>
#include <cstring>

CShadowRenderer* g_pShadowRenderer = nullptr;

namespace {

constexpr float kMaxShadowHeight = 260.0f;
constexpr float kLift = 0.1f;
constexpr float kEnlarge = 1.1f;
constexpr float kExtrusion = 1.5f;

Vec3 Normalised(const Vec3& v)
{
    const float l = std::sqrt(DotProduct(v, v));
    return l > 0.0f ? v / l : v;
}

Vec3 PosOf(const D3DLVERTEX& v) { return Vec3(v.x, v.y, v.z); }

void SetPos(D3DLVERTEX* v, const Vec3& p)
{
    v->x = p.x;
    v->y = p.y;
    v->z = p.z;
}

} // namespace

// Fades linearly with the height above the ground: 255 at 0, 127 at 130, 0 from 260 up. An object
// below the ground height stays at 255.
uint32_t ShadowOpacity(float h)
{
    const int32_t a = FloatToInt((kMaxShadowHeight - h) * 255.0f / kMaxShadowHeight);
    return a <= 0 ? 0u : a >= 255 ? 255u : uint32_t(a);
}

// The newest renderer takes over both globals; the destructor clears each one only while it still
// points at the renderer being destroyed.
CShadowRenderer::CShadowRenderer()
{
    g_pShadowRenderer = this;
    g_pSpriteRenderer = this;
}

CShadowRenderer::~CShadowRenderer()
{
    if (m_bMaterialMade)
        RemoveMaterial(&m_Material, &m_MaterialDesc);
    if (g_pShadowRenderer == this)
        g_pShadowRenderer = nullptr;
    if (g_pSpriteRenderer == this)
        g_pSpriteRenderer = nullptr;
}

// Returns 0 before sizing the buffers when the material can't be made. The indices are written
// once, since each slot keeps fixed vertices: quad 1 uses 4 5 6 and 4 6 7. They are 16 bits wide,
// so the capacity must not exceed 10921, where the last hexagon ends at vertex 65531.
int CShadowRenderer::Init(const char* pszBitmap, int nCapacity)
{
    m_nQuads = m_nHexes = 0;
    m_nCapacity = nCapacity;
    if (!MakeEffectMaterial(pszBitmap, &m_MaterialDesc, &m_Material, &m_SetStates, &m_ResetStates))
        return 0;
    m_bMaterialMade = true;
    const size_t n = size_t(nCapacity + 1);
    D3DLVERTEX blank = {};
    blank.color = 0xFFFFFFFF;
    m_QuadVertices.assign(4 * n, blank);
    m_HexVertices.assign(6 * n, blank);
    m_QuadIndices.resize(6 * n);
    m_HexIndices.resize(12 * n);
    for (size_t q = 0; q < n; ++q) {
        const uint16_t b = uint16_t(4 * q);
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(&m_QuadIndices[6 * q], quad, sizeof quad);
        const uint16_t h = uint16_t(6 * q);
        const uint16_t fan[12] = {h, uint16_t(h + 1), uint16_t(h + 2), h, uint16_t(h + 2), uint16_t(h + 3),
                                  h, uint16_t(h + 3), uint16_t(h + 4), h, uint16_t(h + 4), uint16_t(h + 5)};
        std::memcpy(&m_HexIndices[12 * q], fan, sizeof fan);
    }
    return 1;
}

// BuildShadow does nothing until a landscape is set; without a sun the shadow gets no sideways
// offset.
void CShadowRenderer::SetScene(CLandscape* pLandscape, CLight* pSun)
{
    m_pLandscape = pLandscape;
    m_pSunLight = pSun;
    Show();
}

// Lays the object's enlarged box footprint on the ground, offsets or stretches it along the sun's
// direction as the shape asks, queues it and hands a copy back. With a missing argument or
// landscape, pOut stays untouched.
SpriteShapeRecord* CShadowRenderer::BuildShadow(SpriteShapeRecord* pOut, C3DObject* pObject)
{
    if (!pOut || !pObject || !m_pLandscape)
        return pOut;
    const float g = m_pLandscape->GetHeightUnder(pObject);
    const Vec3 p = *pObject->GetWorldPosition();
    const float h = p.y - g;
    const uint32_t dwColour = ShadowOpacity(h) << 24 | 0xFFFFFF;

    SpriteShapeRecord rec;
    pObject->GetSpriteShape(&rec);
    const float s = kEnlarge;
    const Vec3 bmin = pObject->aBox[0], bmax = pObject->aBox[7];
    // These corners are still in the object's own frame, with y as the small lift off the ground.
    // The record's texture coordinates are kept.
    const Vec3 c[4] = {Vec3(s * bmin.x, kLift, s * bmin.z), Vec3(s * bmin.x, kLift, s * bmax.z),
                       Vec3(s * bmax.x, kLift, s * bmax.z), Vec3(s * bmax.x, kLift, s * bmin.z)};
    for (D3DLVERTEX& v : rec.aVertices) {
        v.color = dwColour;
        v.specular = 0;
        v.dwReserved = 0;
    }
    for (int i = 0; i < 4; ++i)
        SetPos(&rec.aVertices[i], c[i]);

    // The ground frame: the normal of the triangle under the object and the object's forward
    // axis laid into the ground.
    Vec3 N(0.0f, 1.0f, 0.0f);
    CLandscapeTile* pTile = nullptr;
    int nTriangle = 0;
    if (m_pLandscape->FindTriangle(&pTile, &nTriangle, &p) && pTile)
        N = pTile->GetTriangleNormal(nTriangle);
    // X and Z span the ground plane, Z being the forward axis flattened into it, so the shadow
    // tilts with the slope and turns with the object. On level ground, forward (0, 0, 1) gives X
    // (1, 0, 0) and Z (0, 0, 1).
    const Vec3 F(pObject->mWorld._31, pObject->mWorld._32, pObject->mWorld._33);
    const Vec3 X = Normalised(CrossProduct(N, F));
    const Vec3 Z = CrossProduct(X, N);

    Vec3 O(0.0f, 0.0f, 0.0f);
    // For a box 10 high and direction (0.6, -0.8, 0) the offset ends as (9, 0, 0) once its height
    // is dropped.
    if (m_pSunLight)
        O = *m_pSunLight->GetDirection() * (kExtrusion * (bmax.y - bmin.y));
    O.y = 0.0f;

    int nCorners = 4;
    Vec3 origin(p.x, g, p.z);
    switch (rec.dwShape) {
    case 2:
        origin = Vec3(p.x + O.x, g, p.z + O.z);
        break;
    case 3:
    case 4: {
        nCorners = 6;
        // The offset is expressed along X and Z because the corners are still local.
        const Vec3 o(DotProduct(O, X), 0.0f, DotProduct(O, Z));
        Vec3 k[6];
        // The six corners outline the footprint swept along o. The signs of o decide which two of
        // the eight points fall inside: with both positive, c[2] and c[0] + o are left out.
        if (o.x >= 0.0f && o.z >= 0.0f) {
            const Vec3 t[6] = {c[0], c[1], c[1] + o, c[2] + o, c[3] + o, c[3]};
            std::copy(t, t + 6, k);
        } else if (o.x >= 0.0f) {
            const Vec3 t[6] = {c[0], c[1], c[2], c[2] + o, c[3] + o, c[0] + o};
            std::copy(t, t + 6, k);
        } else if (o.z >= 0.0f) {
            const Vec3 t[6] = {c[0], c[0] + o, c[1] + o, c[2] + o, c[2], c[3]};
            std::copy(t, t + 6, k);
        } else {
            const Vec3 t[6] = {c[0] + o, c[1] + o, c[1], c[2], c[3], c[3] + o};
            std::copy(t, t + 6, k);
        }
        for (int i = 0; i < 6; ++i)
            SetPos(&rec.aVertices[i], k[i]);
        break;
    }
    default:
        break;
    }
    for (int i = 0; i < nCorners; ++i) {
        const Vec3 l = PosOf(rec.aVertices[i]);
        SetPos(&rec.aVertices[i], X * l.x + N * l.y + Z * l.z + origin);
    }
    // A flat hexagon can cut into uneven ground or hover over it, so shape 4 takes the landscape
    // height at each corner instead.
    if (rec.dwShape == 4)
        for (D3DLVERTEX& v : rec.aVertices)
            v.y = m_pLandscape->GetHeight(v.x, v.z, m_pLandscape->GetBaseHeight()) + kLift;
    AddShadow(&rec);
    *pOut = rec;
    return pOut;
}

// Shapes 1 and 2 fill the quads, higher ones the hexagons. A full buffer drops the shadow
// silently, and shape 0 casts none.
void CShadowRenderer::AddShadow(SpriteShapeRecord* pRecord)
{
    if (!pRecord || pRecord->dwShape == 0)
        return;
    if (pRecord->dwShape > 2) {
        if (m_nHexes < m_nCapacity)
            std::memcpy(&m_HexVertices[size_t(6 * m_nHexes++)], pRecord->aVertices, 6 * sizeof(D3DLVERTEX));
    } else if (m_nQuads < m_nCapacity) {
        std::memcpy(&m_QuadVertices[size_t(4 * m_nQuads++)], pRecord->aVertices, 4 * sizeof(D3DLVERTEX));
    }
}

int CShadowRenderer::Render()
{
    if ((m_nQuads == 0 && m_nHexes == 0) || !g_lpD3DDevice3)
        return 0;
    // The corners are already in world space, so no object's matrix may remain set.
    SetEffectMatrix(g_hWorldMatrix, C3DMatrix());
    // The depth bias goes back to what it was: what is drawn after the shadows keeps its own.
    DWORD dwBias = 0;
    const bool bBias = SUCCEEDED(g_lpD3DDevice3->GetRenderState(D3DRENDERSTATE_ZBIAS, &dwBias));
    // The bias helps the shadows win the depth test against the ground they almost touch.
    g_lpD3DDevice3->SetRenderState(D3DRENDERSTATE_ZBIAS, 4);
    ApplyRenderBatch(g_lpD3DDevice3, m_SetStates);
    g_lpD3DDevice3->SetTexture(0, m_Material.m_pCurrentTexture);
    if (m_nQuads)
        g_hrLastError = g_lpD3DDevice3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX,
                                                              m_QuadVertices.data(), DWORD(4 * m_nQuads),
                                                              m_QuadIndices.data(), DWORD(6 * m_nQuads), 0);
    if (m_nHexes)
        g_hrLastError = g_lpD3DDevice3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX,
                                                              m_HexVertices.data(), DWORD(6 * m_nHexes),
                                                              m_HexIndices.data(), DWORD(12 * m_nHexes), 0);
    ApplyRenderStates(g_lpD3DDevice3, m_ResetStates);
    g_lpD3DDevice3->SetRenderState(D3DRENDERSTATE_ZBIAS, bBias ? dwBias : 0);
    // Drawing empties both queues, so shadows must be added again before the next call. The early
    // return above leaves them filled when there is no device.
    m_nQuads = m_nHexes = 0;
    return 1;
}
