/*
 * Draws the tunnels of the top-down map by walking the list of tunnel entrances. For each tunnel
 * the pass draws the strips of its sections first and then a marker for each unit in its two
 * queues. The strip and the marker both take their direction from the section's two ends, through
 * the same heading function. Each drawing step sets the device states it needs and switches
 * blending off again at its end.
 */
#include "interface/map/MapTunnels.h"

#include "interface/map/MapGeometry.h"

#include "interface/map/TopdownMap.h"
#include "interface/map/TopdownRender.h"
#include "interface/map/TopdownTexture.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;
}

float TunnelHeading(const Vec3& d)
{
    // The heading comes from the ground part alone, so a vertical section has none and takes 0
    // instead of dividing by zero.
    const float hl = std::sqrt(d.x * d.x + d.z * d.z);
    if (!std::isfinite(hl) || std::fabs(hl) < 1e-7f) return 0.0f;
    // Under truncating rounding the ground length can come out one step below |d.x|.
    float fRatio = std::fabs(d.x) / hl;
    if (fRatio > 1.0f) fRatio = 1.0f;
    // The arcsine of |x| gives an angle from 0 to pi / 2, and the signs of x and z then choose the
    // quarter. For (1, 0, 0) it is pi - pi / 2 = pi / 2, for (0, 0, -1) it is pi, and for (-1, 0,
    // 1) it is 2 pi - pi / 4.
    const float a = std::asin(fRatio);
    if (d.x >= 0.0f) return d.z > 0.0f ? a : kPi - a;
    return d.z > 0.0f ? 2.0f * kPi - a : kPi + a;
}

float TunnelPitch(const Vec3& d)
{
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!std::isfinite(l) || l < 1e-7f) return 0.0f;
    // A descending direction gives a positive pitch: (0, -1, 1) yields pi / 4. The clamp below
    // keeps a ratio rounded just past 1 from making the arcsine NaN.
    float fRatio = -d.y / l;
    fRatio = fRatio > 1.0f ? 1.0f : (fRatio < -1.0f ? -1.0f : fRatio);
    return std::asin(fRatio);
}

C3DMatrix TunnelStripMatrix(const Vec3& vStart, float fHeading)
{
    // The rotation has no translation of its own, so writing the fourth row equals multiplying by
    // a move afterwards. Local +z then points along the section.
    C3DMatrix m = MatrixRotationY(fHeading);
    m._41 = vStart.x;
    m._42 = vStart.y;
    m._43 = vStart.z;
    return m;
}

// ---- The tunnel pass --------------------------------------------------------------------

void _Topdown_Map::Render_Tunnels()
{
    for (CTunnelEntrance* pEntrance = g_TunnelEntrances.pFirst; pEntrance; pEntrance = pEntrance->GetNextEntrance()) {
        const CTunnel* T = pEntrance->GetTunnel();
        if (!T) continue;
        for (const CTunnelSection* pSection = T->m_Sections.m_pFirst; pSection; pSection = pSection->Next())
            Render_Tunnel_Segment(pSection);
        // Ordinary units travel in queue A, burrowers dig in queue B.
        if (T->m_QueueA.Empty() && T->m_QueueB.Empty()) continue;
        for (const CTunnel_Item* pItem = T->m_QueueA.m_pFirst; pItem; pItem = CTunnelItemQueue::Next(pItem))
            Render_Unit_In_Tunnel(pItem);
        for (const CTunnel_Item* pItem = T->m_QueueB.m_pFirst; pItem; pItem = CTunnelItemQueue::Next(pItem))
            Render_Unit_In_Tunnel(pItem);
    }
}

void _Topdown_Map::Render_Tunnel_Segment(const CTunnelSection* pSegment)
{
    IDirect3DDevice3* D = m_pDevice;
    if (!D || !pSegment || !pSegment->IsKnownTo(g_nLocalPlayer)) return;
    const Vec3 d = pSegment->m_vEndB - pSegment->m_vEndA;
    const float h = TunnelHeading(d);
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A bad end B already shows in l. The return comes before any state is changed, so a skipped
    // section leaves the device as it was.
    if (!std::isfinite(l) || !std::isfinite(pSegment->m_vEndA.x) || !std::isfinite(pSegment->m_vEndA.y) ||
        !std::isfinite(pSegment->m_vEndA.z))
        return;
    C3DMatrix World = TunnelStripMatrix(pSegment->m_vEndA, h);
    // In local space the strip starts at end A and runs along +z, 10 units to each side. It is
    // turned about y alone and so lies flat at the height of end A.
    Vec3 strip[4] = {Vec3(-10, 0, 0), Vec3(-10, 0, l), Vec3(10, 0, l), Vec3(10, 0, 0)};
    DWORD dwColour = 0xFF727272;
    D3DDRAWPRIMITIVESTRIDEDDATA Data = {};
    Data.position = {strip, sizeof(Vec3)};
    // A stride of 0 makes the four vertices read the same colour.
    Data.diffuse = {&dwColour, 0};
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE)", D3DRENDERSTATE_ZENABLE, FALSE);
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE)",
                    D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    // The source is weighted by its own inverse and added to the picture: grey 0x72 (114 of 255)
    // adds about 63 to each channel, so crossing strips grow brighter.
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCCOLOR)",
                    D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCCOLOR);
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE)", D3DRENDERSTATE_DESTBLEND,
                    D3DBLEND_ONE);
    ReportTopdownCall(__LINE__, "D->SetTransform(D3DTRANSFORMSTATE_WORLD, &World)",
                      D->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&World)));
    ReportTopdownCall(__LINE__, "D->DrawPrimitiveStrided(D3DPT_TRIANGLEFAN, D3DFVF_XYZ|D3DFVF_DIFFUSE, &Data, 4, 0)",
                      D->DrawPrimitiveStrided(D3DPT_TRIANGLEFAN, D3DFVF_XYZ | D3DFVF_DIFFUSE, &Data, 4, 0));
    // Depth test, blending and world matrix are put back for what is drawn next, but the two blend
    // factors stay changed; a later pass that blends has to set its own.
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE)", D3DRENDERSTATE_ZENABLE, TRUE);
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE)",
                    D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    ReportTopdownCall(__LINE__, "D->SetTransform(D3DTRANSFORMSTATE_WORLD, &Identity_Matrix)",
                      D->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&Identity_Matrix)));
}

void _Topdown_Map::Render_Unit_In_Tunnel(const CTunnel_Item* pItem)
{
    IDirect3DDevice3* D = m_pDevice;
    if (!D || !pItem || !pItem->m_pSection || pItem->m_pSection->m_nDisplayLevel == 0) return;
    // Index 0xFFFF is dropped before the lookup, and an index that yields no object is dropped
    // after it.
    if (pItem->m_oiUnit == 0xFFFF) return;
    CGameObject* pUnit = GetGameObject(pItem->m_oiUnit);
    if (!pUnit) return;
    const Vec3 d = pItem->m_pSection->m_vEndB - pItem->m_pSection->m_vEndA;
    const float h = TunnelHeading(d);
    SetTopdownAdditive(D, __LINE__);
    // The marker stands at the item's own position in the tunnel, not at the unit's vWorldPos. The
    // heading is passed negated here, whereas the strip's matrix takes it as it is.
    Render_Unit_Marker(pUnit, pItem->m_vVirtualPos, Vec3(TunnelPitch(d), -h, 0.0f));
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE)",
                    D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
}
