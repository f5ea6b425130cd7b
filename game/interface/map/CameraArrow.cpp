/*
 * Places the main camera's arrow and the outline of the shown area on the top-down map.
 * CameraArrowCorners and ViewAreaFrame are plain arithmetic on their arguments; the two
 * _Topdown_Map passes feed them the camera matrix, landscape box and viewport, then hand the
 * result to the device. Either pass returns before changing any render state when there is no
 * device, no landscape box or no finite result.
 */
#include "interface/map/CameraArrow.h"

#include "interface/IconDisplay.h"
#include "interface/map/TopdownMap.h"
#include "interface/map/TopdownTexture.h"
#include "interface/map/TopdownRender.h"
#include "landscape/MainView.h"

#include "Camera.h"
#include "Viewport.h"

#include "win/windows.h"

#include <utility>

#include <cmath>

// Two triangles share the edge from the tip (1) to the notch (3): left wing, tip, notch, then
// notch, tip, right wing. The gap between wings and notch stays open.
const uint16_t g_aCameraArrowIndices[6] = {0, 1, 3, 3, 1, 2};

namespace {
// x runs along the camera's right axis and z along its flattened heading, with the tip at the
// origin so that it lands on the camera. The notch lies 80 units ahead of the wing ends.
const Vec3 kArrow[4] = {Vec3(-60, 0, -200), Vec3(0, 0, 0), Vec3(60, 0, -200), Vec3(0, 0, -120)};
}

void CameraArrowCorners(const C3DMatrix& mCamera, float fHeight, Vec3 aOut[4])
{
    C3DMatrix m = mCamera;
    // Squared ground lengths are enough for the comparison. Looking straight down, forward is (0,
    // -1, 0) and up is (0, 0, 1), so 1 > 0 swaps them and the arrow points along +z.
    const float fUp = m._21 * m._21 + m._23 * m._23;
    const float fForward = m._31 * m._31 + m._33 * m._33;
    if (fUp > fForward) {
        std::swap(m._21, m._31);
        std::swap(m._22, m._32);
        std::swap(m._23, m._33);
        std::swap(m._24, m._34);
    }
    m._21 = m._22 = m._23 = 0.0f;
    m._32 = 0.0f;
    // Dividing by the ground length keeps the arrow's length the same at any pitch. A zero or
    // non-finite length would otherwise turn the corners into NaN.
    const float l = std::sqrt(m._31 * m._31 + m._33 * m._33);
    if (l > 0.0f && std::isfinite(l)) {
        m._31 /= l;
        m._33 /= l;
    } else {
        m._31 = m._33 = 0.0f;
    }
    for (int i = 0; i < 4; ++i) {
        const Vec3& p = kArrow[i];
        aOut[i] = Vec3(p.x * m._11 + p.z * m._31 + m._41, fHeight, p.x * m._13 + p.z * m._33 + m._43);
    }
}

bool ViewAreaFrame(const RECT& rc, float fWidth, float vx, float vz, float cx, float cz, float aOut[4])
{
    const float W = float(rc.right - rc.left), H = float(rc.bottom - rc.top);
    // Written as !(a > 0) so that a NaN width fails as well.
    if (!(W > 0.0f) || !(H > 0.0f) || !(fWidth > 0.0f) || !std::isfinite(vx) || !std::isfinite(vz) ||
        !std::isfinite(cx) || !std::isfinite(cz))
        return false;
    // With fWidth 1000, vx 500 and cx 0 the edges are 0.25 and 0.75, which in a viewport 200
    // pixels wide gives 50 and 150.
    const float x1 = (cx - vx / 2.0f) / fWidth + 0.5f;
    const float x2 = (cx + vx / 2.0f) / fWidth + 0.5f;
    // World z grows up the map while screen y grows down, so the far edge, cz + vz / 2, gives the
    // top.
    const float y1 = 1.0f - ((cz + vz / 2.0f) / fWidth + 0.5f);
    const float y2 = 1.0f - ((cz - vz / 2.0f) / fWidth + 0.5f);
    aOut[0] = float(rc.left) + W * x1;
    aOut[1] = float(rc.left) + W * x2;
    aOut[2] = float(rc.top) + H * y1;
    aOut[3] = float(rc.top) + H * y2;
    return true;
}

// ---- The two passes ---------------------------------------------------------------------

void _Topdown_Map::Render_Camera_Arrow()
{
    IDirect3DDevice3* D = m_pDevice;
    float x0, x1, z0, z1, fTop;
    if (!D || !GetMapLandscapeBox(&x0, &x1, &z0, &z1, &fTop)) return;
    Vec3 aCorners[4];
    CameraArrowCorners(MainEngineCamera().GetCameraMatrix(), fTop + 100.0f, aCorners);
    for (const Vec3& v : aCorners)
        if (!std::isfinite(v.x) || !std::isfinite(v.z)) return;
    DWORD dwColour = 0xFF596600;
    D3DDRAWPRIMITIVESTRIDEDDATA Data = {};
    Data.position = {aCorners, sizeof(Vec3)};
    // A stride of 0 makes the four vertices read the same colour.
    Data.diffuse = {&dwColour, 0};
    C3DMatrix I(1);
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE)", D3DRENDERSTATE_ZWRITEENABLE,
                    FALSE);
    ReportTopdownCall(__LINE__, "D->SetTexture(0, 0)", D->SetTexture(0, nullptr));
    ReportTopdownCall(__LINE__, "D->SetTexture(1, 0)", D->SetTexture(1, nullptr));
    SetTopdownAdditive(D, __LINE__);
    // The corners are already world coordinates, so the world transform must leave them where they
    // are.
    ReportTopdownCall(__LINE__, "D->SetTransform(D3DTRANSFORMSTATE_WORLD, &I)",
                      D->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&I)));
    ReportTopdownCall(__LINE__,
                      "D->DrawIndexedPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ|D3DFVF_DIFFUSE, &Data, 4, "
                      "Indices, 6, 0)",
                      D->DrawIndexedPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, &Data, 4,
                                                     const_cast<uint16_t*>(g_aCameraArrowIndices), 6, 0));
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE)",
                    D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE)", D3DRENDERSTATE_ZWRITEENABLE,
                    TRUE);
}

void _Topdown_Map::Render_View_Area()
{
    IDirect3DDevice3* D = m_pDevice;
    float x0, x1, z0, z1, fTop;
    if (!D || !GetMapLandscapeBox(&x0, &x1, &z0, &z1, &fTop)) return;
    const RECT& rc = viewport[kTopdownViewport].m_rcScreen;
    float u[2], c[2];
    Get_Units_Per_Pixel(u);
    Get_Centre(c);
    float f[4];
    // Units per pixel times the viewport's pixels gives the shown part in world units: 2 units
    // over 200 pixels is 400.
    if (!ViewAreaFrame(rc, x1 - x0, u[0] * float(rc.right - rc.left), u[1] * float(rc.bottom - rc.top), c[0], c[1], f))
        return;
    SetTopdownAdditive(D, __LINE__);
    const IconRect Screen = {f[0], f[1], f[2], f[3]};
    ReportTopdownCall(__LINE__, "__Blit_Texture(D, g_flat_white_texture, _Rect(0,0,0,0), Screen, 0, 1, Color, 0, true)",
                      __Blit_Texture(D, FlatWhiteTexture(), IconRect{}, Screen, 0.0f, 1.0f, 0xFF1E1E1E, 0, true));
}
