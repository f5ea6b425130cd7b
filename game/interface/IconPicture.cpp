// One unit icon's layers: the glow of selection, highlight and health, the unit's picture, the
// health bar, the ammunition bars, the experience glow, the fuel bar and the stock or cargo bars.
#include "interface/IconDisplay.h"

#include "effects/HsvColour.h"
#include "economy/ProcessingPlant.h"
#include "economy/RepairVehicle.h"
#include "economy/ResourceTransporter.h"
#include "input/ClickTargets.h"
#include "landscape/LandscapeScene.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/UnitRecord.h"
#include "objects/Weapon.h"

#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "Material.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws a single unit icon as a stack of flat and textured quads inside its screen rectangle, back
// to front: glow, picture, then bars. CUnitIcon::Draw reads the unit's amounts anew on each call
// and turns them into fractions, and the free functions turn those into rectangles and colours.
// Bars are chained: DrawIconBar hands back the place of the next one, so a bar that isn't drawn
// leaves no gap. The blend mode is device state shared by the layers, so each change holds for the
// draws after it.
constexpr const char* kFile = "Icon Display";
constexpr D3DCOLOR kHealthColour = 0xFF00FF00;
constexpr D3DCOLOR kFuelColour = 0xFF7F6699;
const IconRect kWhole = {0.0f, 1.0f, 0.0f, 1.0f};

// Stores successes as well as failures, so g_hrLastError holds the outcome of the latest checked
// call. A failure is reported but doesn't stop the drawing.
void Check(int nLine, const char* pszCall, HRESULT hr)
{
    g_hrLastError = hr;
    if (ResultFailed(hr)) ReportFailedCall(kFile, nLine, pszCall, hr);
}

// Held to 0..255 before the conversion because Argb ORs the shifted channels together, and a
// larger value would spill into its neighbour. The fraction is cut off: 0.5 gives 127.
uint32_t Channel(float v)
{
    const float f = v * 255.0f;
    return f <= 0.0f ? 0u : (f >= 255.0f ? 255u : uint32_t(f));
}

D3DCOLOR Argb(float r, float g, float b) { return 0xFF000000u | Channel(r) << 16 | Channel(g) << 8 | Channel(b); }

D3DCOLOR ArgbOfHsv(float h, float s, float v)
{
    float rgb[3];
    HsvToRgb(rgb, h, s, v);
    return Argb(rgb[0], rgb[1], rgb[2]);
}

// A fraction of two amounts; a capacity of 0 shows an empty bar rather than dividing by it.
float Fraction(float fAmount, float fCapacity) { return fCapacity != 0.0f ? fAmount / fCapacity : 0.0f; }

// The destination factor comes before the source factor.
void SetBlend(IDirect3DDevice3* d, BOOL bOn, D3DBLEND dest, D3DBLEND src)
{
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, bOn);
    d->SetRenderState(D3DRENDERSTATE_DESTBLEND, dest);
    d->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
}

} // namespace

// Without a device nothing is drawn, but the next place is still returned. The blend state is left
// as the caller set it.
IconRect DrawIconBar(const IconRect& r, float fStep, float fFraction, D3DCOLOR colour, bool bBackground)
{
    IDirect3DDevice3* d = g_lpD3DDevice3;
    if (d && bBackground) {
        // The background is the bar's own colour at 43 percent per channel, opaque: 0xFF7F6699
        // becomes 0xFF362B41.
        const D3DCOLOR back = 0xFF000000u | uint32_t(float((colour >> 16) & 0xFF) * 0.43f) << 16 |
                              uint32_t(float((colour >> 8) & 0xFF) * 0.43f) << 8 | uint32_t(float(colour & 0xFF) * 0.43f);
        Check(__LINE__, "__Blit_Texture(g_lpD3DDevice3, g_flat_white_texture, _Rect(0,0,1,1), T, 0, 1, Background)",
              __Blit_Texture(d, FlatWhiteTexture(), kWhole, r, 0.0f, 1.0f, back, 0, false));
    }
    // Not a number (an amount over a capacity of 0 elsewhere) shows as empty.
    const float f = !(fFraction > 0.0f) ? 0.0f : (fFraction > 1.0f ? 1.0f : fFraction);
    IconRect t = r;
    // Only the top edge moves, so the bar fills upwards. From top 100 to bottom 140, a fraction of
    // 0.25 puts the top at 130.
    t.top = r.top + (r.bottom - r.top) * (1.0f - f);
    if (d)
        Check(__LINE__, "__Blit_Texture(g_lpD3DDevice3, g_flat_white_texture, _Rect(0,0,1,1), T, 0, 1, Color)",
              __Blit_Texture(d, FlatWhiteTexture(), kWhole, t, 0.0f, 1.0f, colour, 0, false));
    // A negative step makes the chain run leftwards.
    IconRect next = r;
    next.left += fStep;
    next.right += fStep;
    return next;
}

HRESULT CUnitIcon::Draw(IDirect3DDevice3* d)
{
    if (!d) return E_FAIL;
    CGameObject* pObject = GetGameObject(m_oi);
    if (!pObject) return D3D_OK;
    IDirect3DTexture2* pUnitTex = g_IconDisplay.GetIconTexture(m_oi);
    IconRect S = m_rcScreen;
    const float fMax = float(pObject->GetMaxHitPoints());
    const float H = fMax != 0.0f ? float(pObject->GetHitPoints()) / fMax : 0.0f;
    const bool bHighlighted = (m_dwIconFlags & ICON_HIGHLIGHTED) != 0;
    const bool bSelected = (m_dwIconFlags & ICON_SELECTED) != 0;
    // An icon that is merely highlighted isn't drawn while its unit is out of the camera's line of
    // sight. Its highlight flag is cleared too, so code reading the flags afterwards sees a plain
    // icon.
    if (bHighlighted && !bSelected && !IsInCameraLineOfSight(m_oi)) {
        m_dwIconFlags = ICON_VALID;
        return D3D_OK;
    }
    if (bHighlighted) S = HighlightedIconRect(S);
    HRESULT hr = D3D_OK;
    d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    if (bHighlighted || bSelected) {
        const float k = IconGlowBrightness(m_dwIconFlags);
        // One plus one adds the glow to the scene behind it, which is why its brightness is kept
        // low.
        SetBlend(d, TRUE, D3DBLEND_ONE, D3DBLEND_ONE);
        hr = __Blit_Texture(d, FlatWhiteTexture(), kWhole, S, 0.01f, 1.0f, IconGlowColour(H, k), 0, false);
        Check(__LINE__, "__Blit_Texture(D, Overlay_Tex, _Rect(0,0,1,1), S, Z, RHW, E)", hr);
    }
    // The picture.
    const float c = std::clamp(m_fBrightness, 0.0f, 2.0f);
    // Brightness above 1 gives the same full white as 1, since the channel stops at 255.
    const uint32_t ch = std::min<uint32_t>(255u, uint32_t(c * 255.0f));
    SetBlend(d, TRUE, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA);
    hr = __Blit_Texture(d, pUnitTex, kWhole, S, 0.01f, 1.0f, 0xFF000000u | ch << 16 | ch << 8 | ch, 0, false);
    Check(__LINE__, "__Blit_Texture(g_lpD3DDevice3, Unit_Tex, _Rect(0,0,1,1), S, Z, RHW, Color)", hr);
    // The health bar.
    const float w = 0.06f * (S.right - S.left), h6 = 0.06f * (S.bottom - S.top);
    IconRect L = {S.left + w, S.left + 2.0f * w, S.top + h6, S.bottom - h6};
    SetBlend(d, FALSE, D3DBLEND_ONE, D3DBLEND_ONE);
    IconRect T = L;
    T.top += (L.bottom - L.top) * (1.0f - H);
    hr = __Blit_Texture(d, FlatWhiteTexture(), kWhole, T, 0.01f, 1.0f, kHealthColour, 0, false);
    Check(__LINE__, "__Blit_Texture(g_lpD3DDevice3, g_flat_white_texture, _Rect(0,0,1,1), T, Z, RHW, C)", hr);
    // One and a half bar widths leave a gap of half a width between bars.
    L.left += 1.5f * w;
    L.right += 1.5f * w;
    const uint32_t t = pObject->Type;
    if (t & TYPE_ARMED) {
        if (CArmed* pArmed = pObject->AsArmedObject()) {
            // Visits the unit itself, then its first armed child and that child's siblings;
            // children of children aren't visited.
            for (const CArmed* a = pArmed; a; a = a == pArmed ? pArmed->GetFirstArmedChild() : CArmed::GetNextArmedSibling(a)) {
                for (int i = 0; i < a->m_nWeapons && i < kMaxArmedWeapons; ++i) {
                    const CWeapon* pWeapon = a->m_apWeapons[i];
                    if (!pWeapon) continue;
                    L = DrawIconBar(L, 1.5f * w, Fraction(float(pWeapon->m_nRounds), float(pWeapon->m_nMaxRounds)),
                                    ResourceColour(2), true);
                }
            }
            const IconRect M = MeritGlowRect(S, CArmed::GetMeritRatio(pArmed));
            // The merit glow is additive, so blending is switched off again after it for the
            // opaque bars that follow.
            SetBlend(d, TRUE, D3DBLEND_ONE, D3DBLEND_ONE);
            hr = __Blit_Texture(d, g_HeadLightMaterial.m_pCurrentTexture, kWhole, M, 0.01f, 1.0f,
                                MeritGlowColour(CArmed::GetMeritRatio(pArmed)), 0, false);
            Check(__LINE__, "__Blit_Texture(D, HeadlightMat1.texture, _Rect(0,0,1,1), Mrc, Z, RHW, CC)", hr);
            SetBlend(d, FALSE, D3DBLEND_ONE, D3DBLEND_ONE);
        }
    }
    if ((t & TYPE_MOVING) && pObject->m_pSpec && pObject->m_pSpec->pPartRecord) {
        if (CMoveable* pMoving = pObject->AsMoveableObject()) {
            const float F = pMoving->GetFuelCapacity();
            // m_fFuelGuzzled counts fuel used, not fuel left: 150 used of 200 shows a quarter bar.
            const float fLeft = std::max(0.0f, F - pMoving->m_fFuelGuzzled);
            L = DrawIconBar(L, 1.5f * w, Fraction(fLeft, F), kFuelColour, true);
        }
    }
    // The stock bars start at the right edge and step left by their full width, so they touch each
    // other.
    IconRect Q = {S.right - 3.0f * w, S.right - w, S.top + w, S.bottom - w};
    if (t == 0x203) {
        if (auto* pRepair = dynamic_cast<CRepairVehicle*>(pObject)) {
            Q = DrawIconBar(Q, -2.0f * w, float(pRepair->m_nAmmoStocks) / 20000.0f, ResourceColour(2), true);
            Q = DrawIconBar(Q, -2.0f * w, pRepair->m_fFuelStocks / 1000.0f, kFuelColour, true);
        }
    } else if (t == 0x201 || t == 0x204) {
        if (auto* pTransporter = dynamic_cast<CResourceTransporter*>(pObject)) {
            // The divisor is the load that fills the bar: 800 shows half for type 0x204.
            const float fScale = t == 0x201 ? 35000.0f : 1600.0f;
            DrawIconBar(Q, -2.0f * w, float(pTransporter->m_lCurrentLoad) / fScale,
                        ResourceColour(pTransporter->m_resourceCurrentLoad), true);
        }
    } else if (HasType(t, 0x60100) && (bHighlighted || bSelected)) {
        if (auto* pPlant = dynamic_cast<CProcessingPlant*>(pObject)) {
            // A negative rate marks a resource the plant consumes. Counting down while stepping
            // left puts the highest index at the right edge.
            for (int i = 10; i >= 0; --i) {
                if (pPlant->m_anResourceProductionRate[i] < 0 && pPlant->m_anResourceCapacity[i] != 0)
                    Q = DrawIconBar(Q, -2.0f * w,
                                    float(pPlant->m_anInputReserves[i]) / float(pPlant->m_anResourceCapacity[i]),
                                    ResourceColour(i), true);
            }
            const int nProduct = pPlant->MyProduct;
            // The range test keeps nProduct within the indices the loop above uses, before it
            // picks a capacity.
            if (HasType(t, 0x20100) && t != 0x60102 && t != 0x60103 && t != 0x60104 && nProduct >= 0 && nProduct <= 10)
                DrawIconBar(Q, -2.0f * w, Fraction(float(pPlant->Remaining), float(pPlant->m_anResourceCapacity[nProduct])),
                            ResourceColour(nProduct), true);
        }
    }
    return g_hrLastError;
}

IconRect HighlightedIconRect(const IconRect& s)
{
    const float fWidth = (s.right - s.left) * 1.2f;
    // The enlarged width decides: 40 becomes 48 and keeps its top-left corner, while 15 becomes 18
    // and gets the centred square instead.
    if (fWidth >= 20.0f) return {s.left, s.left + fWidth, s.top, s.top + (s.bottom - s.top) * 1.2f};
    const float cx = (s.left + s.right) * 0.5f, cy = (s.top + s.bottom) * 0.5f;
    return {cx - 10.0f, cx + 10.0f, cy - 10.0f, cy + 10.0f};
}

float IconGlowBrightness(uint32_t dwFlags)
{
    float k = 0.1f;
    if (dwFlags & ICON_HIGHLIGHTED) k += 0.25f;
    if (dwFlags & ICON_SELECTED) k += 0.2f;
    return k;
}

D3DCOLOR IconGlowColour(float fHealth, float k)
{
    float red[3], green[3];
    RgbToHsv(red, 1.0f, 0.0f, 0.0f);
    RgbToHsv(green, 0.0f, 1.0f, 0.0f);
    float hsv[3];
    // Blending in hue rather than in RGB passes through yellow at half health instead of a dark
    // brown.
    for (int i = 0; i < 3; ++i) hsv[i] = red[i] + (green[i] - red[i]) * fHealth;
    return ArgbOfHsv(hsv[0], hsv[1], hsv[2] * k);
}

IconRect MeritGlowRect(const IconRect& s, float m)
{
    const float cx = (s.left + s.right) * 0.5f, cy = (s.top + s.bottom) * 0.5f;
    const float px = (cx + s.right) * 0.5f, py = (cy + s.top) * 0.5f;
    const float r = std::sqrt((px - cx) * (px - cx) + (py - cy) * (py - cy));
    // For a 40 by 40 icon r is about 14.1, so q runs from 10.6 at merit 0 to 14.1 at merit 1, and
    // the glow reaches past the icon's edges.
    const float q = r * (0.75f + 0.25f * m);
    return {px - q, px + q, py - q, py + q};
}

D3DCOLOR MeritGlowColour(float m)
{
    const float m2 = std::max(m, 0.015f);
    // The limits hold the hue between 1.8 and 108, so even full merit stops short of pure green.
    return ArgbOfHsv(120.0f * std::clamp(m2, 0.0f, 0.9f), 0.8f, 0.8f);
}
