// Sprite effects.
#include "effects/SpriteEffect.h"

#include "effects/EffectDrawing.h"
#include "effects/EffectEmitter.h"
#include "effects/EffectLight.h"
#include "effects/EffectSpawn.h"

#include "Camera.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "Model.h"
#include "PresentationRandom.h"
#include "StatsOverlay.h"
#include "landscape/LandscapeScene.h"
#include "match/MatchGlobals.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Makes, animates and draws short-lived textured quads. CreateSpriteEffect turns a request into a
// sprite and hands it to its kind's batch, which owns it in a linked list with the oldest at the
// head. Each frame Prerender advances the sprites, deletes those that are finished or out of view,
// and has the rest write view-space corners into the batch's vertex array; Render then draws that
// array in one call. End positions and sizes become steps per frame, so a sprite's range and mode
// must be set before them.
void ToView(Vec3* pOut, const Vec3& p)
{
    VectorTransform(pOut, &p, &g_pCurrentCamera->GetViewMatrix());
}

void SetCorner(D3DLVERTEX* pVertex, const Vec3& p)
{
    pVertex->x = p.x;
    pVertex->y = p.y;
    pVertex->z = p.z;
}

// A random offset in [-r, r) from the presentation's generator.
float Jitter(float r)
{
    return float(PresentationRandom() % 32767) * r * 2.0f / 32767.0f - r;
}

// Components are drawn in z, y, x order, which decides the random number each one gets. pAlso
// receives the same offsets, so a path's end shifts with its start and the path keeps its length.
void JitterVector(EffectVec3* pOut, const EffectVec3& range, EffectVec3* pAlso = nullptr)
{
    const float oz = Jitter(range.z);
    const float oy = Jitter(range.y);
    const float ox = Jitter(range.x);
    pOut->x += ox;
    pOut->y += oy;
    pOut->z += oz;
    if (pAlso) {
        pAlso->x += ox;
        pAlso->y += oy;
        pAlso->z += oz;
    }
}

} // namespace

// ---- One sprite -----------------------------------------------------------------------------

CSpriteEffect::CSpriteEffect() { SetRate(15); }

// Modes 3 and 6 count the range twice: frames 0 to 15 give 15 steps, or 30 in those modes.
int CSpriteEffect::StepCount() const
{
    const int n = m_nLast - m_nFirst;
    return (m_dwMode == 3 || m_dwMode == 6) ? 2 * n : n;
}

int CSpriteEffect::SetUp(const Vec3* pPos, float fWidth, float fHeight, int nFirst, int nLast)
{
    m_vPos = *pPos;
    m_fHalfWidth = fWidth / 2.0f;
    m_fHalfHeight = fHeight / 2.0f;
    m_vStep = Vec3(0.0f, 0.0f, 0.0f);
    m_fHalfWidthStep = m_fHalfHeightStep = 0.0f;
    m_dwSpriteFlags &= ~uint32_t(SPRITE_SIZES | SPRITE_MOVES);
    Init(nFirst, nLast, 1);
    Start(g_dwFrameTime);
    m_nFixedFrame = nFirst;
    return 1;
}

void CSpriteEffect::SetRate(int nPerSecond) { m_dwPeriod = FramePeriod(nPerSecond); }

// Divides the way by one more than the step count: over frames 0 to 15, a move of 32 units gives
// 32 / 16 = 2 a frame. A later change of range or mode doesn't alter the step.
void CSpriteEffect::SetEndPosition(const Vec3* pEnd)
{
    const float n = float(StepCount() + 1);
    m_vStep = (*pEnd - m_vPos) / n;
    m_dwSpriteFlags |= SPRITE_MOVES;
}

void CSpriteEffect::SetEndSize(float fWidth, float fHeight)
{
    const float n = float(StepCount() + 1);
    m_fHalfWidthStep = (fWidth / 2.0f - m_fHalfWidth) / n;
    m_fHalfHeightStep = (fHeight / 2.0f - m_fHalfHeight) / n;
    m_dwSpriteFlags |= SPRITE_SIZES;
}

// Clears all three orientation bits first, so the last orientation asked for wins; SetPlaneNormal
// and SetDirection rely on this and add their own bit afterwards.
void CSpriteEffect::SetFlat(bool bFlat)
{
    m_dwSpriteFlags &= ~uint32_t(SPRITE_FLAT | SPRITE_PLANE | SPRITE_DIRECTION);
    if (bFlat)
        m_dwSpriteFlags |= SPRITE_FLAT;
}

// The normal becomes the second row, so the quad's local xz plane lies across it. A normal of (0,
// 1, 0) gives first (1, 0, 0) and third (0, 0, 1), the same lie as a plain flat sprite. Nothing is
// normalised, so the normal's length affects the quad's size.
void CSpriteEffect::SetPlaneNormal(const Vec3* pNormal)
{
    SetFlat(true);
    m_dwSpriteFlags |= SPRITE_PLANE;
    const Vec3 n = *pNormal;
    const Vec3 first = CrossProduct(n, Vec3(0.0f, 0.0f, 1.0f));
    const Vec3 third = CrossProduct(first, n);
    m_matOrient = C3DMatrix();
    m_matOrient._11 = first.x, m_matOrient._12 = first.y, m_matOrient._13 = first.z;
    m_matOrient._21 = n.x, m_matOrient._22 = n.y, m_matOrient._23 = n.z;
    m_matOrient._31 = third.x, m_matOrient._32 = third.y, m_matOrient._33 = third.z;
}

// Turns the quad about y only, as d.y isn't used. Local z, the height, maps to (d.x, 0, d.z), so a
// direction of (1, 0, 0) lays the height along world x.
void CSpriteEffect::SetDirection(const Vec3* pDir)
{
    SetFlat(true);
    m_dwSpriteFlags |= SPRITE_DIRECTION;
    const Vec3 d = *pDir;
    m_matOrient = C3DMatrix();
    m_matOrient._11 = d.z, m_matOrient._12 = 0.0f, m_matOrient._13 = -d.x;
    m_matOrient._21 = 0.0f, m_matOrient._22 = 1.0f, m_matOrient._23 = 0.0f;
    m_matOrient._31 = d.x, m_matOrient._32 = 0.0f, m_matOrient._33 = d.z;
}

// With a period of 1 the frame counter counts milliseconds, m_nLast becomes the lifetime and the
// picture stays at m_nFixedFrame. Call it before SetEndPosition and SetEndSize, whose steps are
// then per millisecond.
void CSpriteEffect::SetTimed()
{
    m_dwSpriteFlags |= SPRITE_TIMED;
    m_dwPeriod = 1;
    Init(0, m_nLast, m_dwMode);
}

// Whole periods go to m_nCurrent and the rest to m_nRemainder, while position and size move by
// fractions of a frame. With a period of 66 and no remainder, 100 ms gives 1 frame, 1.52 steps of
// movement and 34 ms left over. The period must not be 0.
void CSpriteEffect::Advance(int32_t nAmount)
{
    const uint32_t dwMs = uint32_t(nAmount);
    const uint32_t dwFrames = dwMs / m_dwPeriod;
    m_nCurrent = int32_t(uint32_t(m_nCurrent) + dwFrames);
    if (m_dwSpriteFlags & (SPRITE_MOVES | SPRITE_SIZES)) {
        // The remainder was already moved by the call that left it, so it is taken off: after
        // those 34 ms, an amount of 84 moves 50 / 66 of a step. Signed 64-bit values keep the
        // difference from wrapping.
        const float f = (m_dwSpriteFlags & SPRITE_TIMED)
                            ? float(dwMs)
                            : float(int64_t(dwMs) - int64_t(m_nRemainder)) / float(m_dwPeriod);
        m_vPos = m_vPos + m_vStep * f;
        m_fHalfWidth += m_fHalfWidthStep * f;
        m_fHalfHeight += m_fHalfHeightStep * f;
    }
    m_nRemainder = int32_t(dwMs - dwFrames * m_dwPeriod);
}

int CSpriteEffect::GetFrame() const { return (m_dwSpriteFlags & SPRITE_TIMED) ? m_nFixedFrame : m_nCurrent; }

int CSpriteEffect::Update()
{
    CAnimController::Update(g_dwFrameTime);
    return m_dwState != ANIM_STOPPED ? 1 : 0;
}

// The corner order must match the texture coordinates Prerender assigns. An upright sprite spreads
// from the view-space centre at one depth and so faces the viewer; the flat kinds ignore that
// centre and start from m_vPos in world space.
bool CSpriteEffect::BuildQuad(D3DLVERTEX quad[4])
{
    const float hw = m_fHalfWidth, hh = m_fHalfHeight;
    const uint32_t dwFlat = m_dwSpriteFlags & (SPRITE_FLAT | SPRITE_PLANE | SPRITE_DIRECTION);
    if (!dwFlat) {
        const Vec3 c(quad[0].x, quad[0].y, quad[0].z);
        SetCorner(&quad[0], Vec3(c.x - hw, c.y - hh, c.z));
        SetCorner(&quad[1], Vec3(c.x - hw, c.y + hh, c.z));
        SetCorner(&quad[2], Vec3(c.x + hw, c.y + hh, c.z));
        SetCorner(&quad[3], Vec3(c.x + hw, c.y - hh, c.z));
        return true;
    }
    const Vec3& p = m_vPos;
    Vec3 v;
    // An exact match, because plane and direction sprites carry SPRITE_FLAT too and need the
    // matrix below.
    if (dwFlat == SPRITE_FLAT) {
        const Vec3 corners[4] = {Vec3(p.x - hw, p.y, p.z - hh), Vec3(p.x - hw, p.y, p.z + hh),
                                 Vec3(p.x + hw, p.y, p.z + hh), Vec3(p.x + hw, p.y, p.z - hh)};
        for (int i = 0; i < 4; ++i) {
            ToView(&v, corners[i]);
            SetCorner(&quad[i], v);
        }
        return true;
    }
    const Vec3 local[4] = {Vec3(-hw, 0.0f, -hh), Vec3(-hw, 0.0f, hh), Vec3(hw, 0.0f, hh), Vec3(hw, 0.0f, -hh)};
    for (int i = 0; i < 4; ++i) {
        Vec3 w;
        VectorTransform(&w, &local[i], &m_matOrient);
        ToView(&v, w + p);
        SetCorner(&quad[i], v);
    }
    return true;
}

int CSpriteEffectStrip::SetUp(const Vec3* pPos, float fWidth, float fHeight, int nFirst, int nLast,
                              const Vec3* pAxis)
{
    CSpriteEffect::SetUp(pPos, fWidth, fHeight, nFirst, nLast);
    m_vAxis = *pAxis;
    return 1;
}

// S is at right angles to the axis and to the camera matrix's third row, so the strip turns about
// its axis with the camera. The base edge passes through m_vPos: with a half height of 5 and an
// axis of (0, 1, 0), the far edge lies 10 units along y.
bool CSpriteEffectStrip::BuildQuad(D3DLVERTEX quad[4])
{
    const C3DMatrix& cam = g_pCurrentCamera->GetCameraMatrix();
    const Vec3 F(cam._31, cam._32, cam._33);
    const Vec3& A = m_vAxis;
    Vec3 S = CrossProduct(-F, A);
    const float fLength = std::sqrt(DotProduct(S, S));
    // An axis along the line of sight has no side to turn to: nothing to show.
    if (!(fLength > 0.0f))
        return false;
    S = S / fLength;
    const Vec3 U = CrossProduct(A, S);
    const float hw = m_fHalfWidth, hh = m_fHalfHeight;
    const Vec3 local[4] = {Vec3(-hw, 0.0f, 0.0f), Vec3(-hw, 0.0f, 2.0f * hh), Vec3(hw, 0.0f, 2.0f * hh),
                           Vec3(hw, 0.0f, 0.0f)};
    for (int i = 0; i < 4; ++i) {
        const Vec3 w = S * local[i].x + U * local[i].y + A * local[i].z + m_vPos;
        Vec3 v;
        ToView(&v, w);
        SetCorner(&quad[i], v);
    }
    return true;
}

// ---- The batch ------------------------------------------------------------------------------

CSpriteEffectBatch::~CSpriteEffectBatch()
{
    // Clears the kind table's pointers to this batch, so CreateSpriteEffect returns null for those
    // kinds instead of using a deleted batch.
    for (SpriteEffectKind& kind : g_SpriteEffectKinds)
        if (kind.pBatch == this)
            kind.pBatch = nullptr;
    if (m_bMaterialMade)
        RemoveMaterial(&m_Material, &m_MaterialDesc);
    while (m_pFirst) {
        CSpriteEffect* p = m_pFirst;
        Unlink(p);
        delete p;
    }
}

int CSpriteEffectBatch::Init(const char* pszBitmap, int nColumns, int nRows, int nCapacity)
{
    m_nSprites = 0;
    m_nCapacity = nCapacity;
    m_nColumns = nColumns;
    m_nRows = nRows;
    m_fCellU = 1.0f / float(nColumns);
    m_fCellV = 1.0f / float(nRows);
    Show();
    if (!MakeEffectMaterial(pszBitmap, &m_MaterialDesc, &m_Material, &m_SetStates, &m_ResetStates))
        return 0;
    m_bMaterialMade = true;
    m_Vertices.assign(size_t(4 * (nCapacity + 1)), D3DLVERTEX{});
    m_Indices.resize(size_t(6 * (nCapacity + 1)));
    for (D3DLVERTEX& v : m_Vertices) {
        v.dwReserved = 0;
        v.color = 0xFFFFFFFF;
        v.specular = 0;
    }
    // Each quad is two triangles: quad 2 gets 8, 9, 10 and 8, 10, 11. Indices have 16 bits, so a
    // capacity above 16383 would wrap them.
    for (int q = 0; q <= nCapacity; ++q) {
        const uint16_t b = uint16_t(4 * q);
        const uint16_t idx[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
        std::memcpy(&m_Indices[size_t(6 * q)], idx, sizeof idx);
    }
    m_pFirst = m_pLast = nullptr;
    m_nLinked = 0;
    return 1;
}

void CSpriteEffectBatch::Unlink(CSpriteEffect* p)
{
    if (p->m_pPrev)
        p->m_pPrev->m_pNext = p->m_pNext;
    else
        m_pFirst = p->m_pNext;
    if (p->m_pNext)
        p->m_pNext->m_pPrev = p->m_pPrev;
    else
        m_pLast = p->m_pPrev;
    p->m_pNext = p->m_pPrev = nullptr;
    --m_nLinked;
}

// The new sprite goes to the tail, so the one dropped past the limit of 1000 is the oldest and
// can't be the one just added.
void CSpriteEffectBatch::AddSprite(CSpriteEffect* pSprite)
{
    pSprite->m_pPrev = m_pLast;
    pSprite->m_pNext = nullptr;
    if (m_pLast)
        m_pLast->m_pNext = pSprite;
    else
        m_pFirst = pSprite;
    m_pLast = pSprite;
    ++m_nLinked;
    if (m_nLinked > kSpriteBatchKeep) {
        CSpriteEffect* pOldest = m_pFirst;
        Unlink(pOldest);
        delete pOldest;
    }
}

void CSpriteEffectBatch::Prerender()
{
    // The count needs no reset here: the pass that removed the last sprite had already set it to
    // 0.
    if (!m_pFirst)
        return;
    m_nSprites = 0;
    if (!g_pCurrentCamera)
        return;
    const float fFar = g_fYon;
    const int nCells = m_nColumns * m_nRows;
    for (CSpriteEffect* p = m_pFirst; p;) {
        CSpriteEffect* pNext = p->m_pNext;
        bool bKeep = p->Update() != 0;
        Vec3 c;
        if (bKeep) {
            ToView(&c, p->m_vPos);
            // Leaving the view is final: the sprite is deleted below, not skipped for a frame.
            bKeep = c.z > 1.0f && c.z < fFar && std::fabs(c.x) < fFar;
        }
        const int f = p->GetFrame();
        // A picture outside the atlas or a full buffer also ends the sprite. The walk starts at
        // the oldest, so the newest are lost when the buffer fills.
        bKeep = bKeep && f >= 0 && f < nCells && m_nSprites < m_nCapacity;
        if (!bKeep) {
            Unlink(p);
            delete p;
            p = pNext;
            continue;
        }
        D3DLVERTEX* quad = &m_Vertices[size_t(4 * m_nSprites)];
        SetCorner(&quad[0], c);
        // On false the slot isn't counted and the next sprite overwrites it, but this one stays in
        // the list.
        if (p->BuildQuad(quad)) {
            // In a 4 by 4 atlas, picture 6 is column 2, row 1: left is 0.5 and top 0.25.
            const float left = float(f % m_nColumns) * m_fCellU, top = float(f / m_nColumns) * m_fCellV;
            const float right = left + m_fCellU, bottom = top + m_fCellV;
            quad[0].tu = left, quad[0].tv = top;
            quad[1].tu = left, quad[1].tv = bottom;
            quad[2].tu = right, quad[2].tv = bottom;
            quad[3].tu = right, quad[3].tv = top;
            ++m_nSprites;
        }
        p = pNext;
    }
}

int CSpriteEffectBatch::Render()
{
    if (m_nSprites == 0 || !g_lpD3DDevice3)
        return 1;
    const C3DMatrix identity;
    // The corners are already in view space, so a world or view matrix other than identity would
    // transform them twice.
    SetEffectMatrix(g_hWorldMatrix, identity);
    SetEffectMatrix(g_hViewMatrix, identity);
    ApplyRenderBatch(g_lpD3DDevice3, m_SetStates);
    g_hrLastError = g_lpD3DDevice3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, m_Vertices.data(),
                                                          DWORD(4 * m_nSprites), m_Indices.data(),
                                                          DWORD(6 * m_nSprites), 0);
    ApplyRenderStates(g_lpD3DDevice3, m_ResetStates);
    if (g_pCurrentCamera)
        SetEffectMatrix(g_hViewMatrix, g_pCurrentCamera->GetViewMatrix());
    return 1;
}

// ---- Making sprites -------------------------------------------------------------------------

void RandomiseSpawnInfo(EffectSpawnInfo* p)
{
    const uint32_t f = p->m_dwFlags;
    if (f & FX_POS_JITTER)
        JitterVector(&p->m_vPos, p->m_vPosJitter, &p->m_vEndPos);
    if (f & (FX_END_POS_JITTER | FX_END_POS))
        JitterVector(&p->m_vEndPos, p->m_vEndPosJitter);
    if (f & (FX_SIZE_JITTER | FX_SIZE)) {
        const float oh = Jitter(p->m_fHeightJitter);
        const float ow = Jitter(p->m_fWidthJitter);
        p->m_fWidth += ow;
        p->m_fHeight += oh;
        p->m_fEndWidth += ow;
        p->m_fEndHeight += oh;
    }
    if (f & (FX_END_SIZE_JITTER | FX_END_SIZE)) {
        const float oh = Jitter(p->m_fEndHeightJitter);
        const float ow = Jitter(p->m_fEndWidthJitter);
        p->m_fEndWidth += ow;
        p->m_fEndHeight += oh;
    }
}

CSpriteEffect* CreateSpriteEffect(const EffectSpawnInfo* pInfo)
{
    if (!pInfo || pInfo->m_nKind < 0 || pInfo->m_nKind >= kSpriteEffectKinds)
        return nullptr;
    const SpriteEffectKind& kind = g_SpriteEffectKinds[pInfo->m_nKind];
    CSpriteEffectBatch* pBatch = kind.pBatch;
    if (!g_pSceneRoot || !pBatch)
        return nullptr;
    if (!pBatch->pParent)
        g_pSceneRoot->Attach(pBatch, 0);
    Vec3 cam;
    g_Cameras[0].GetPosition(&cam);
    const float far = g_fYon;
    const EffectVec3& p = pInfo->m_vPos;
    if (p.x < cam.x - far || p.x > cam.x + far || p.z < cam.z - far || p.z > cam.z + far)
        return nullptr;

    EffectSpawnInfo info = *pInfo;
    if (info.m_dwFlags & (FX_POS_JITTER | FX_END_POS_JITTER | FX_SIZE_JITTER | FX_END_SIZE_JITTER))
        RandomiseSpawnInfo(&info);
    const uint32_t f = info.m_dwFlags;
    const float w = (f & FX_SIZE) ? info.m_fWidth : kind.fWidth;
    const float h = (f & FX_SIZE) ? info.m_fHeight : kind.fHeight;
    const int nFirst = (f & FX_FRAMES) ? info.m_nFirstFrame : 0;
    const int nLast = (f & FX_FRAMES) ? info.m_nLastFrame : kind.nColumns * kind.nRows - 1;
    const Vec3 vPos = info.m_vPos, vAxis = info.m_vAxis;

    CSpriteEffect* pSprite;
    // FX_STRIP makes a strip only without FX_FLAT; with both, vAxis becomes the direction of a
    // flat sprite below.
    if ((f & FX_STRIP) && !(f & FX_FLAT)) {
        auto* pStrip = new CSpriteEffectStrip;
        pStrip->SetUp(&vPos, w, h, nFirst, nLast, &vAxis);
        pSprite = pStrip;
    } else {
        pSprite = new CSpriteEffect;
        pSprite->SetUp(&vPos, w, h, nFirst, nLast);
    }
    // Timing and mode come before the end position and size, which divide by a step count that
    // depends on them.
    if ((f & FX_TIMED) && (f & FX_FRAMES))
        pSprite->SetTimed();
    if (f & FX_PINGPONG)
        pSprite->SetMode(3);
    if (f & FX_REVERSE_PINGPONG)
        pSprite->SetMode(6);
    if (f & FX_END_POS) {
        const Vec3 vEnd = info.m_vEndPos;
        pSprite->SetEndPosition(&vEnd);
    }
    if (f & FX_END_SIZE)
        pSprite->SetEndSize(info.m_fEndWidth, info.m_fEndHeight);
    if (f & FX_LIGHT)
        AddLightFlash(&info);
    if (f & FX_FLAT) {
        if (f & FX_PLANE)
            pSprite->SetPlaneNormal(&vAxis);
        else if (f & FX_STRIP)
            pSprite->SetDirection(&vAxis);
        else
            pSprite->SetFlat(true);
    }
    if (f & FX_FRAME_RATE)
        pSprite->SetRate(info.m_nFrameRate);
    pSprite->Start(g_dwGameTime);
    pBatch->AddSprite(pSprite);
    return pSprite;
}
