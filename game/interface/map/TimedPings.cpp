/*
 * Animates the map's pings and draws them. For each ping the pass turns its age into a time within
 * the style's track, finds the two keys around it, blends them, and uses the result for the quad's
 * transform and diffuse colour. The key functions keep no state of their own; the pass reads the
 * map's clock and ping list and changes neither, so expired pings are not removed here.
 */
#include "interface/map/TimedPings.h"

#include "interface/map/TopdownRender.h"
#include "interface/map/TopdownTexture.h"

#include <cfloat>
#include <cmath>

namespace {

float Lerp(float a, float b, float f) { return a + (b - a) * f; }

uint32_t Channel(float v)
{
    const float f = v * 0.65f * 255.0f;
    if (!(f > 0.0f)) return 0;
    return f >= 255.0f ? 255u : uint32_t(f);
}

float Unit(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

} // namespace

Ping_Key Ping_Key_Lerp(const Ping_Key& lo, const Ping_Key& hi, float f)
{
    f = Unit(f);
    Ping_Key k;
    k.bValid = 1;
    k.vColour = Vec3(Lerp(lo.vColour.x, hi.vColour.x, f), Lerp(lo.vColour.y, hi.vColour.y, f),
                     Lerp(lo.vColour.z, hi.vColour.z, f));
    k.fSize = Lerp(lo.fSize, hi.fSize, f);
    k.fRotation = Lerp(lo.fRotation, hi.fRotation, f);
    return k;
}

// Without keys the bounds are inverted, so any ordinary t comes back as -FLT_MAX; Find_Keys then
// finds no pair for it.
float Ping_Style::Clamp_Time(float t) const
{
    const float fFirst = m_Keys.empty() ? FLT_MAX : m_Keys.begin()->first;
    const float fLast = m_Keys.empty() ? -FLT_MAX : m_Keys.rbegin()->first;
    if (t > fLast) return fLast;
    if (t >= fFirst) return t;
    return fFirst;
}

std::pair<Ping_Style::Keys::const_iterator, Ping_Style::Keys::const_iterator> Ping_Style::Find_Keys(float t) const
{
    // With keys at 0, 0.5 and 1, t = 0.5 gives the pair (0.5, 1), while t = 1 gives the last key
    // and end. A t before the first key, or an empty track, gives end twice.
    auto it = m_Keys.upper_bound(t); // the first key after t
    if (it == m_Keys.begin()) return {m_Keys.end(), m_Keys.end()};
    auto lo = std::prev(it);
    return {lo, it};
}

void Ping_Key::Clear()
{
    bValid = 0;
    fSize = 0.0f;
    fRotation = 0.0f;
}

Ping_Key PingKeyAt(const Ping_Style& style, float t)
{
    const auto [lo, hi] = style.Find_Keys(t);
    Ping_Key k;
    if (lo == style.m_Keys.end() || hi == style.m_Keys.end()) {
        // At or past the last key there is no second key: its colour is kept, but Clear takes size
        // and rotation to 0. A ping whose age was clamped to the end of its track lands here.
        if (lo != style.m_Keys.end()) k = lo->second;
        k.Clear();
        return k;
    }
    // Map keys are distinct and ascending, so the span is above 0. Keys at 0.5 and 1.5 with t =
    // 0.75 give a factor of 0.25.
    const float fSpan = hi->first - lo->first;
    return Ping_Key_Lerp(lo->second, hi->second, (t - lo->first) / fSpan);
}

uint32_t PingDiffuse(const Ping_Key& key, bool bHasColour, const Vec3& vBase)
{
    Vec3 c = key.vColour;
    if (bHasColour) {
        // 1.73205 is the length of white (1, 1, 1), so a white key gives b = 1. A key of (0.5,
        // 0.5, 0.5) gives b = 0.5, and a base of (1, 0.5, 0) then becomes (0.5, 0.25, 0), packed
        // as 0xFF522900.
        const float b = std::sqrt(DotProduct(key.vColour, key.vColour)) / 1.73205f;
        c = Vec3(Unit(vBase.x * b), Unit(vBase.y * b), Unit(vBase.z * b));
    }
    return 0xFF000000u | Channel(c.x) << 16 | Channel(c.y) << 8 | Channel(c.z);
}

// ---- The ping pass ----------------------------------------------------------------------

void _Topdown_Map::Render_Pings()
{
    IDirect3DDevice3* D = m_pDevice;
    if (!D) return;
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE)", D3DRENDERSTATE_FOGENABLE, FALSE);
    // With depth testing and depth writes off, pings show over whatever is already drawn and leave
    // the depth buffer unchanged.
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE)", D3DRENDERSTATE_ZENABLE, FALSE);
    SetTopdownAdditive(D, __LINE__);
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE)", D3DRENDERSTATE_ZWRITEENABLE,
                    FALSE);
    DWORD dwColour = 0;
    D3DDRAWPRIMITIVESTRIDEDDATA Data = {};
    Data.position = {const_cast<Vec3*>(g_vPingQuad), sizeof(Vec3)};
    // A stride of 0 makes all four vertices read the same colour, so updating dwColour before each
    // draw is enough and Data need not be rebuilt.
    Data.diffuse = {&dwColour, 0};
    Data.textureCoords[0] = {const_cast<Point2*>(g_vPingQuadUV), sizeof(Point2)};
    for (const Timed_Ping& ping : m_TimedPings) {
        if (!ping.pStyle) continue;
        // The age is held to the track's range, so a ping that outlives its track stays at the
        // last key's time.
        const float t = ping.pStyle->Clamp_Time(m_Clock.fNow - ping.fStart);
        const Ping_Key K = PingKeyAt(*ping.pStyle, t);
        dwColour = PingDiffuse(K, ping.bHasColour != 0, ping.vColour);
        C3DMatrix World(1);
        Combine2(&World, &ping.Info, K.fSize, K.fRotation);
        ReportTopdownCall(__LINE__,
                          "D->SetTransform(D3DTRANSFORMSTATE_WORLD, &Combine2(S.Get_Transform(), K.Get_Size(), "
                          "K.Get_Rotation()))",
                          D->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&World)));
        ReportTopdownCall(__LINE__, "D->SetTexture(0, S.Get_Texture())", D->SetTexture(0, ping.pTexture));
        ReportTopdownCall(
            __LINE__, "D->DrawPrimitiveStrided(D3DPT_TRIANGLEFAN, D3DFVF_XYZ|D3DFVF_DIFFUSE|D3DFVF_TEX1, &Data, 4, 0)",
            D->DrawPrimitiveStrided(D3DPT_TRIANGLEFAN, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, &Data, 4, 0));
    }
    // Blending goes off and depth testing and writing come back on for what is drawn next; fog
    // stays off.
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE)",
                    D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE)", D3DRENDERSTATE_FOGENABLE, FALSE);
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE)", D3DRENDERSTATE_ZENABLE, TRUE);
    ReportTopdownCall(__LINE__, "D->SetTexture(0, 0)", D->SetTexture(0, nullptr));
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE)", D3DRENDERSTATE_ZWRITEENABLE,
                    TRUE);
}
