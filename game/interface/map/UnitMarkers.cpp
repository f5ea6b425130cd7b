/*
 * Works out how each unit's marker looks on the top-down map and draws it. The free functions are
 * plain calculations on type bits, state bits and numbers; the _Topdown_Map methods feed them from
 * the game objects. Render_Units sets the render states, walks m_Units and passes units inside the
 * widened view to Render_Unit, which filters by state and hands position and angles to
 * Render_Unit_Marker. That method draws two layers of one shape and appends a record to m_Markers,
 * whose count Render_Units has set back to 0 beforehand.
 */
#include "interface/map/UnitMarkers.h"

#include "effects/HsvColour.h"
#include "interface/IconDisplay.h"
#include "interface/ObjectIdList.h"
#include "interface/map/TopdownMap.h"
#include "interface/map/TopdownTexture.h"
#include "interface/map/TopdownRender.h"
#include "match/Player.h"
#include "objects/GameObject.h"

#include <cmath>

namespace {

// UnitMarkerLook dims and shrinks units with this bit, but Render_Unit returns before that for
// them; the branch matters only when Render_Unit_Marker is reached another way.
constexpr uint32_t kStateInTunnel = 0x10000;

// Casting NaN or a value out of range to an integer is undefined, so both are caught first; the
// negated test sends NaN to 0. Fractions are cut: 178.5 gives 178.
uint32_t Byte(float f)
{
    if (!(f > 0.0f)) return 0;
    return f >= 255.0f ? 255u : uint32_t(f);
}

// NaN fails both comparisons and passes through; Byte then turns it into 0.
float Unit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

bool MarkerFollowsTurret(uint32_t T) { return (T & 0x800) && !(T & 0x200); }

const C3DObject* MarkerTurretNode(const CGameObject* pUnit)
{
    for (const C3DObject* c = pUnit ? pUnit->pFirstChild : nullptr; c; c = c->pNext)
        if (c->pModel) return c;
    return nullptr;
}

Unit_Marker_Look UnitMarkerLook(uint32_t T, uint32_t S, float fRadius, float fTop, float fYaw, const float* pTurretYaw)
{
    Unit_Marker_Look look;
    look.fYaw = fYaw;
    look.fHeight = fTop + 700.0f;
    look.fColourFactor = 2.0f;
    float s = fRadius * 2.3f;
    // A radius of 2 gives 4.6 and is raised to 7; a radius of 20 gives 46 and is lowered to 25.
    // The s == s test catches NaN, which takes 7.
    look.fSize = s < 7.0f || !(s == s) ? 7.0f : (s > 25.0f ? 25.0f : s);
    if (S & kStateInTunnel) {
        look.fSize *= 0.6f;
        look.fColourFactor *= 0.5f;
    }
    if ((T & 0x2000200) == 0x2000200) look.fSize *= 0.1f;
    if (MarkerFollowsTurret(T)) {
        look.fColourFactor = 1.5f;
        look.fSize *= 0.8f;
        if (pTurretYaw) look.fYaw = *pTurretYaw;
    }
    // The whole word is compared here, so a type with one further bit set misses this case, unlike
    // the mask tests around it.
    if (T == 0x201 || T == 0x204) {
        look.fColourFactor = 2.2f;
        look.fSize *= 0.75f;
        look.fHeight -= 5.0f;
    }
    if (T & 0x100) look.fSize *= 1.3f;
    if ((T & 0x10200) == 0x10200) {
        look.fSize *= 1.1f;
        look.fHeight += 10.0f;
    }
    if ((T & 0x100200) == 0x100200) look.fSize *= 0.8f;
    if (T & 0x100) look.fHeight += 3.0f;
    return look;
}

// Red moves from the low byte to bits 16 to 23: 0x000000FF with k = 2 is clipped at 1 and gives
// 0xFFFF0000.
uint32_t MarkerOwnerColour(uint32_t dwPacked, float k)
{
    const float r = Unit(float(dwPacked & 0xFF) * k / 255.0f);
    const float g = Unit(float((dwPacked >> 8) & 0xFF) * k / 255.0f);
    const float b = Unit(float((dwPacked >> 16) & 0xFF) * k / 255.0f);
    return 0xFF000000u | Byte(r * 255.0f) << 16 | Byte(g * 255.0f) << 8 | Byte(b * 255.0f);
}

// Blends from red to green by hue, so the colours in between stay bright instead of turning muddy
// as a mix of the channels would. The factor 0.7 then darkens the result: a full channel ends at
// 178.
uint32_t MarkerHealthColour(uint32_t dwCurrent, uint32_t dwMaximum)
{
    const float t = dwMaximum ? float(dwCurrent) / float(dwMaximum) : 0.0f;
    float lo[3], hi[3];
    RgbToHsv(lo, 1.0f, 0.0f, 0.0f);
    RgbToHsv(hi, 0.0f, 1.0f, 0.0f);
    float rgb[3];
    HsvToRgb(rgb, lo[0] + (hi[0] - lo[0]) * t, lo[1] + (hi[1] - lo[1]) * t, lo[2] + (hi[2] - lo[2]) * t);
    return 0xFF000000u | Byte(rgb[0] * 0.7f * 255.0f) << 16 | Byte(rgb[1] * 0.7f * 255.0f) << 8 |
           Byte(rgb[2] * 0.7f * 255.0f);
}

// The sign picks the factor so that a minimum always falls and a maximum rises: {-100, 200, 50,
// 80} becomes {-110, 220, 45, 88}. A bound at 0 stays.
void WidenDrawRect(float r[4])
{
    r[0] *= r[0] >= 0.0f ? 0.9f : 1.1f;
    r[1] *= r[1] >= 0.0f ? 1.1f : 0.9f;
    r[2] *= r[2] >= 0.0f ? 0.9f : 1.1f;
    r[3] *= r[3] >= 0.0f ? 1.1f : 0.9f;
}

float MarkerShadowOffset(uint32_t T) { return (T & 0x100) ? 10.5f : 7.0f; }

// ---- The unit pass ----------------------------------------------------------------------

namespace {

constexpr uint32_t kStateDestroyed = 0x40000000;

float LandscapeTop()
{
    float x0, x1, z0, z1, fTop = 0.0f;
    return GetMapLandscapeBox(&x0, &x1, &z0, &z1, &fTop) ? fTop : 0.0f;
}

} // namespace

// Both ends of the pass set the same values, with only the order of the calls differing; the
// states found before the pass are not brought back. The blend factors have no effect while
// blending is off, but stay set for whoever turns it on.
void _Topdown_Map::Set_Unit_States(bool bBegin)
{
    IDirect3DDevice3* D = m_pDevice;
    if (!D) return;
    auto blend = [&](int nLine) {
        SetTopdownState(D, nLine, "D->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE)", D3DRENDERSTATE_SRCBLEND,
                        D3DBLEND_ONE);
        SetTopdownState(D, nLine, "D->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE)", D3DRENDERSTATE_DESTBLEND,
                        D3DBLEND_ONE);
    };
    auto depth = [&](int nLine, bool bWriteFirst) {
        auto write = [&] {
            SetTopdownState(D, nLine, "D->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE)",
                            D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        };
        if (bWriteFirst) write();
        SetTopdownState(D, nLine, "D->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE)", D3DRENDERSTATE_ZENABLE, TRUE);
        if (!bWriteFirst) write();
    };
    auto opaque = [&](int nLine) {
        SetTopdownState(D, nLine, "D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE)",
                        D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    };
    if (bBegin) {
        blend(__LINE__);
        opaque(__LINE__);
        depth(__LINE__, true);
    } else {
        depth(__LINE__, false);
        blend(__LINE__);
        opaque(__LINE__);
    }
}

float* _Topdown_Map::Get_Draw_Rect(float out[4])
{
    GetVisibleWorldRect(out);
    WidenDrawRect(out);
    return out;
}

void _Topdown_Map::Render_Units()
{
    if (m_Units.empty()) return;
    m_Markers.nUsed = 0;
    Set_Unit_States(true);
    float R[4];
    Get_Draw_Rect(R);
    for (uint16_t oi : m_Units) {
        CGameObject* pUnit = GetGameObject(oi);
        if (!pUnit) continue;
        float xz[2];
        // Only the unit's position is tested, so the widened rectangle lets markers show whose
        // centre lies just outside the view.
        if (IsPointInRect(R, GetObjectXZ(xz, pUnit))) Render_Unit(pUnit);
    }
    Set_Unit_States(false);
}

void _Topdown_Map::Render_Unit(CGameObject* pUnit)
{
    if (!pUnit || (pUnit->State & (kStateDestroyed | kStateInTunnel))) return;
    const Vec3 angles(pUnit->eRot.x, pUnit->eRot.y, pUnit->eRot.z);
    Render_Unit_Marker(pUnit, pUnit->vPos, angles);
}

void _Topdown_Map::Render_Unit_Marker(CGameObject* pUnit, const Vec3& p, const Vec3& a)
{
    IDirect3DDevice3* D = m_pDevice;
    if (!pUnit || !D) return;
    const uint32_t T = pUnit->Type;
    float fTurretYaw = 0.0f;
    const float* pTurretYaw = nullptr;
    if (MarkerFollowsTurret(T)) {
        if (const C3DObject* pTurret = MarkerTurretNode(pUnit)) {
            fTurretYaw = pTurret->eRot.y;
            pTurretYaw = &fTurretYaw;
        }
    }
    const Unit_Marker_Look look = UnitMarkerLook(T, pUnit->State, pUnit->fRadius, LandscapeTop(), a.y, pTurretYaw);
    const float s = look.fSize;

    // RotY(-yaw) scaled by s, then the move over the unit.
    C3DMatrix M = MatrixRotationY(-look.fYaw);
    // Only the 3 x 3 part is scaled and the position is written afterwards, so the size does not
    // stretch the unit's place on the map.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) M.m(row, col) *= s;
    M._41 = p.x;
    M._42 = look.fHeight;
    M._43 = p.z;
    // A non-finite yaw or position ends here, before anything is drawn or recorded.
    if (!std::isfinite(M._11) || !std::isfinite(M._13) || !std::isfinite(M._41) || !std::isfinite(M._43)) return;

    auto found = m_Shapes.find(T);
    const std::vector<Vec3>& shape = found != m_Shapes.end() ? found->second : m_DefaultShape;

    // A unit without a valid player keeps a white front over a black shadow. The range test must
    // precede the index into g_aPlayers.
    uint32_t P = 0xFFFFFFFF, H = 0xFF000000;
    if (pUnit->m_wPlayer != 0xFFFF && pUnit->m_wPlayer < kPlayerCount) {
        P = MarkerOwnerColour(g_aPlayers[pUnit->m_wPlayer].GetColour(), look.fColourFactor);
        H = MarkerHealthColour(pUnit->GetHitPoints(), pUnit->GetMaxHitPoints());
    }
    const float d = MarkerShadowOffset(T);

    auto draw = [&](uint32_t dwColour, int nLine) {
        ReportTopdownCall(nLine, "D->SetTransform(D3DTRANSFORMSTATE_WORLD, &M)",
                          D->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&M)));
        if (shape.empty()) return;
        D3DDRAWPRIMITIVESTRIDEDDATA Data = {};
        Data.position = {const_cast<Vec3*>(shape.data()), sizeof(Vec3)};
        // A stride of 0 makes every vertex read the same colour.
        Data.diffuse = {&dwColour, 0};
        ReportTopdownCall(
            nLine, "D->DrawPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, &Data, N.size(), 0)",
            D->DrawPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, &Data, DWORD(shape.size()), 0));
    };
    // The lambda sees M by reference, so the position must be set before each draw. The shadow
    // goes first, moved by d in x and z and 6 lower, which leaves the front layer on top in the
    // depth test.
    M._41 = p.x + d;
    M._42 = look.fHeight - kMarkerShadowDepth;
    M._43 = p.z + d;
    draw(g_HighlightSet.count(pUnit->m_oi) ? 0xFFFFFFFFu : H, __LINE__);
    M._41 = p.x;
    M._42 = look.fHeight;
    M._43 = p.z;
    draw(g_OwnSelection.Contains(pUnit->m_oi) ? 0xFFFFFFFFu : P, __LINE__);

    // Once the records are full, further markers are still drawn but cannot be picked.
    if (m_Markers.nUsed < m_Markers.nCapacity && size_t(m_Markers.nUsed) < m_Markers.Records.size()) {
        Topdown_Marker& r = m_Markers.Records[size_t(m_Markers.nUsed++)];
        r.fSize = s;
        r.vPosition = Vec3(p.x, look.fHeight, p.z);
        r.vRotation = Vec3(0.0f, -look.fYaw, 0.0f);
        // Points at a list owned by the map, which must stay in place as long as the record is
        // read.
        r.pShape = &shape;
        r.wObject = pUnit->m_oi;
    }
}
