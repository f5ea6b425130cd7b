// Head lights and the colour helpers.
#include "effects/HeadLight.h"

#include "effects/HsvColour.h"

#include "Camera.h"
#include "landscape/LandscapeScene.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "PresentationRandom.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kTwoPi = 6.2831855f;
} // namespace

// ---- Colours --------------------------------------------------------------------------------

void UnpackRgbColour(Vec3* pOut, uint32_t dwColour)
{
    pOut->x = float((dwColour >> 16) & 0xFF) / 255.0f;
    pOut->y = float((dwColour >> 8) & 0xFF) / 255.0f;
    pOut->z = float(dwColour & 0xFF) / 255.0f;
}

// Each component must lie in 0..1: 1.01 gives 257, or 0x101, whose upper bit lands in the next
// channel.
uint32_t PackRgbColour(const Vec3* pColour)
{
    return uint32_t(FloatToInt(pColour->x * 255.0f)) << 16 | uint32_t(FloatToInt(pColour->y * 255.0f)) << 8 |
           uint32_t(FloatToInt(pColour->z * 255.0f));
}

Vec3* RgbToHsvVec(Vec3* pOut, float r, float g, float b)
{
    float hsv[3];
    RgbToHsv(hsv, r, g, b);
    *pOut = Vec3(hsv[0], hsv[1], hsv[2]);
    return pOut;
}

// The player's colour carries red in its low byte, the reverse of the packed result. The hue
// stays, the saturation drops to a quarter and the value becomes 0.98: pure red 0x0000FF turns
// into 0xF9BBBB. A number outside the players starts from white, whose zero saturation gives the
// grey 0xF9F9F9.
uint32_t GetPlayerLightColour(int nPlayer)
{
    const uint32_t c = (nPlayer >= 0 && nPlayer < kPlayerCount) ? g_aPlayers[nPlayer].GetColour() : 0xFFFFFF;
    Vec3 hsv;
    RgbToHsvVec(&hsv, float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f);
    const float s = std::min(hsv.y * 0.25f, 1.0f);
    float rgb[3];
    HsvToRgb(rgb, hsv.x, s, 0.98f);
    const Vec3 v(rgb[0], rgb[1], rgb[2]);
    return PackRgbColour(&v);
}

// ---- Flicker --------------------------------------------------------------------------------

void MakeFlickerTables(int nTables, int nTerms, FlickerTable* pTables, float fSpeedBase, float fSpeedRange,
                       float (*pfnAmplitude)(), float (*pfnPhase)())
{
    for (int t = 0; t < nTables; ++t) {
        FlickerTable& table = pTables[t];
        table.clear();
        for (int i = 0; i < nTerms; ++i) {
            FlickerTerm term;
            term.fSpeed = float(PresentationRandom()) / 32767.0f * fSpeedRange + fSpeedBase;
            term.fPhase = pfnPhase() * kTwoPi;
            term.fAmplitude = pfnAmplitude();
            table.push_back(term);
        }
    }
}

// Divides by the full term count, so a term without a positive speed is skipped yet still lowers
// the mean. An empty table returns 0 before that division.
float EvalFlicker(const FlickerTable& table, int nTimeMs)
{
    if (table.empty())
        return 0.0f;
    float fSum = 0.0f;
    for (const FlickerTerm& term : table) {
        if (!(term.fSpeed > 0.0f))
            continue;
        // One turn in whole milliseconds: speed 3 gives 2094. The floor of 1 keeps the modulo
        // below from dividing by zero at very high speeds.
        const int nPeriod = std::max(FloatToInt(6283.1855f / term.fSpeed), 1);
        // Reducing the time while it is still an integer keeps the float angle precise late in a
        // long match. The second modulo handles a negative time: -1 with period 2094 becomes 2093.
        const int nInPeriod = ((nTimeMs % nPeriod) + nPeriod) % nPeriod;
        const float fAngle = std::fmod(float(nInPeriod) / 1000.0f * term.fSpeed + term.fPhase, kTwoPi);
        fSum += term.fAmplitude * std::sin(fAngle);
    }
    return fSum / float(table.size());
}

Vec3* MatrixTransformPoint(Vec3* pOut, const C3DMatrix* m, const Vec3* p)
{
    return VectorTransform(pOut, p, m);
}

int HeadLightFacing(const Vec3& F, const Vec3& Z, float* pfFactor)
{
    const float d = DotProduct(F, Z);
    if (pfFactor)
        *pfFactor = (std::fabs(d) + 1.0f) / 2.0f;
    return d >= 0.0f ? 1 : 0;
}

// ---- The light ------------------------------------------------------------------------------

float HeadLightRandUnit() { return float(PresentationRandom()) / 32767.0f; }

CHeadLight::CHeadLight(float fSize, uint32_t dwColour, bool bDirectional)
    : m_fSize(fSize), m_bDirectional(bDirectional), m_dwColour(dwColour), m_dwStartColour(dwColour),
      m_dwEndColour(dwColour), m_dwStartTime(g_dwGameTime)
{
    ++s_nLive;
    Show();
    Init(nullptr, nullptr, 0x10000000);
    MakeFlickerTables(1, 10, &m_Flicker, 0.01f, 3.0f, HeadLightRandUnit, HeadLightRandUnit);
}

// The end colour also becomes the plain colour, which Prerender uses once the time has run out.
// The clock is not restarted: called 400 ms after creation with 1000, the fade begins 0.4 of the
// way through. SetSizeFade works alike on the same clock.
void CHeadLight::SetColourFade(uint32_t dwStart, uint32_t dwEnd, int nTimeMs)
{
    m_dwStartColour = dwStart;
    m_dwEndColour = dwEnd;
    m_nColourFadeTime = nTimeMs;
    m_dwColour = dwEnd;
}

void CHeadLight::SetSizeFade(float fStart, float fEnd, int nTimeMs)
{
    m_fStartSize = fStart;
    m_fEndSize = fEnd;
    m_fSizeFadeTime = float(nTimeMs);
    m_fSize = fEnd;
}

void CHeadLight::Prerender()
{
    if (!pParent)
        return;
    // The owner: the topmost of the game objects this light hangs under.
    C3DObject* pOwner = pParent;
    while ((pOwner->dwKind & NODE_KIND_GAME_OBJECT) && pOwner->pParent &&
           (pOwner->pParent->dwKind & NODE_KIND_GAME_OBJECT)) {
        pOwner = pOwner->pParent;
        if (!static_cast<CGameObject*>(pOwner)->m_bLightsOn)
            return;
    }
    const bool bGameOwner = (pOwner->dwKind & NODE_KIND_GAME_OBJECT) != 0;
    // Needed when the loop made no step and the direct parent is itself the owner. A parent that
    // is no game object must not be cast, and has no switch to ask.
    if (bGameOwner && !static_cast<CGameObject*>(pOwner)->m_bLightsOn)
        return;
    C3DObject::Prerender();
    if (!IsDrawable() || !g_pCurrentCamera || !g_pHeadLightLayer)
        return;

    const C3DMatrix& cam = g_pCurrentCamera->GetCameraMatrix();
    const Vec3 F(cam._31, cam._32, cam._33), Z(mWorld._31, mWorld._32, mWorld._33);
    float k = 1.0f;
    const int nFacing = HeadLightFacing(F, Z, &k);
    CMaterial* pMaterial = nFacing ? &g_FlareMaterial : &g_HeadLightMaterial;
    Vec3 c;
    const Vec3 vWorld(mWorld._41, mWorld._42, mWorld._43);
    // With the centre in view space, plain x and y offsets make a square that faces the camera.
    VectorTransform(&c, &vWorld, &g_pCurrentCamera->GetViewMatrix());

    uint32_t dwColour = m_dwColour;
    float fSize = m_fSize;
    if (m_nColourFadeTime != 0 || m_fSizeFadeTime != 0.0f) {
        const float e = float(g_dwGameTime) - float(m_dwStartTime);
        // A time of 0 fails this test once e is 0 or more, so no division by zero follows. Halfway
        // from 0xFF0000 to 0x0000FF the mix packs to 0x7F007F.
        if (e < float(m_nColourFadeTime)) {
            const float t = e / float(m_nColourFadeTime);
            Vec3 a, b;
            UnpackRgbColour(&a, m_dwStartColour);
            UnpackRgbColour(&b, m_dwEndColour);
            const Vec3 mix = a * (1.0f - t) + b * t;
            dwColour = PackRgbColour(&mix);
        }
        if (e < m_fSizeFadeTime) {
            const float t = e / m_fSizeFadeTime;
            fSize = (1.0f - t) * m_fStartSize + t * m_fEndSize;
        }
    }
    // s is half the edge. A directional lamp of size 4 gets 2 when seen from the side and 4 along
    // its axis.
    const float s = m_bDirectional ? fSize * k : fSize;
    HeadLightQuad quad;
    quad.nFacing = nFacing;
    quad.pMaterial = pMaterial;
    const Vec3 corners[4] = {Vec3(c.x - s, c.y - s, c.z), Vec3(c.x - s, c.y + s, c.z), Vec3(c.x + s, c.y + s, c.z),
                             Vec3(c.x + s, c.y - s, c.z)};
    static const float kUV[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

    const bool bMoving = bGameOwner && (static_cast<CGameObject*>(pOwner)->State & 0x30000000u) != 0;
    if (bMoving && m_bGlare) {
        Vec3 half;
        UnpackRgbColour(&half, dwColour);
        // The halved colour serves this turned quad and the still one queued after it, since the
        // two add up on screen. 0xFF0000 becomes 0x7F0000.
        half = half / 2.0f;
        dwColour = PackRgbColour(&half);
        // Game time runs at 0.6 speed here, and the mean of sines keeps the angle within one
        // radian either way.
        const float theta = EvalFlicker(m_Flicker, FloatToInt(float(g_dwGameTime) * 0.6f));
        HeadLightQuad turned = quad;
        C3DMatrix m;
        if (theta != 0.0f) {
            const float cs = std::cos(theta), sn = std::sin(theta);
            m._11 = cs, m._12 = -sn, m._21 = sn, m._22 = cs;
            // This translation puts the centre back where it was, so the quad turns about the lamp
            // and not about the view origin.
            m._41 = c.x - (c.x * cs + c.y * sn);
            m._42 = c.y - (-c.x * sn + c.y * cs);
            m._43 = 0.0f;
        }
        for (int i = 0; i < 4; ++i) {
            Vec3 p = corners[i];
            if (theta != 0.0f)
                MatrixTransformPoint(&p, &m, &corners[i]);
            D3DLVERTEX& v = turned.aCorners[i];
            v = D3DLVERTEX{p.x, p.y, p.z, 0, dwColour, 0, kUV[i][0], kUV[i][1]};
        }
        g_pHeadLightLayer->m_Quads.push_back(turned);
        ++s_nQueued;
    }
    for (int i = 0; i < 4; ++i)
        quad.aCorners[i] = D3DLVERTEX{corners[i].x, corners[i].y, corners[i].z, 0, dwColour, 0, kUV[i][0], kUV[i][1]};
    g_pHeadLightLayer->m_Quads.push_back(quad);
    ++s_nQueued;
}
