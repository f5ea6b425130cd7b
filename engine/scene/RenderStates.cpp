// Global render states.
#include "RenderStates.h"

#include "3derr.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "ExecuteBuffer.h"
#include "Light.h"
#include "Render.h"
#include "Viewport.h"

#include <cstring>

// Keeps the current global render states and passes changes to Direct3D. The setters pack their
// value into an execute buffer for ExecuteImmediate, which opens and closes a scene of its own, so
// they must not be called between RenderFrame's BeginScene and EndScene. Init runs them from the
// settings and the FOG defines and leads to SetFog, which also ties the background colour and the
// projection of viewport 0 to the fog.
CRenderStates g_RenderStates;

namespace {

DWORD FloatBits(float f)
{
    // Direct3D takes float states as DWORDs holding the float's bits: 1.0f goes out as 0x3F800000,
    // where a plain conversion would send 1.
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

bool IsRampDevice() { return g_EngineConfig.Device == 0; }

} // namespace

bool ExecuteImmediate(CExecuteBuffer* eb)
{
    if (!g_lpD3DDevice || !eb)
        return false;
    IDirect3DViewport* head = nullptr;
    HRESULT hr = g_lpD3DDevice->NextViewport(g_pFirstD3DViewport, &head, D3DNEXT_HEAD);
    if (FAILED(hr)) {
        ReportDDError(hr, "viewport", 1072);
        return false;
    }
    g_pCurrentD3DViewport = head;
    // NextViewport added a reference, given back at once. g_pCurrentD3DViewport is therefore a
    // borrowed pointer, good while the viewport stays in the device's list.
    if (head)
        head->Release();
    if (g_lpD3DDevice2 && head)
        g_lpD3DDevice2->SetCurrentViewport(static_cast<IDirect3DViewport2*>(head));
    hr = g_lpD3DDevice->BeginScene();
    if (FAILED(hr)) {
        ReportD3DError(hr, "viewport", 1078);
        return false;
    }
    eb->D3DExecute(D3DEXECUTE_UNCLIPPED);
    hr = g_lpD3DDevice->EndScene();
    if (FAILED(hr)) {
        ReportD3DError(hr, "viewport", 1080);
        return false;
    }
    return true;
}

void CRenderStates::ApplyRenderState(DWORD dwState, DWORD dwValue)
{
    // 12 bytes hold one instruction header of 4 and one D3DSTATE of 8.
    CExecuteBuffer eb(12);
    eb.AddRenderState(dwState, dwValue);
    ExecuteImmediate(&eb);
}

void CRenderStates::SetFlatShading()
{
    m_nShadeMode = D3DSHADE_FLAT;
    ApplyRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
}

void CRenderStates::SetGouraudShading()
{
    m_nShadeMode = D3DSHADE_GOURAUD;
    ApplyRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
}

void CRenderStates::SetWireframe()
{
    m_nFillMode = D3DFILL_WIREFRAME;
    ApplyRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
}

void CRenderStates::SetSolid()
{
    m_nFillMode = D3DFILL_SOLID;
    ApplyRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
}

void CRenderStates::SetPerspective(int bOn)
{
    m_bPerspective = bOn;
    ApplyRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, DWORD(bOn));
}

void CRenderStates::EnableFog(int bOn)
{
    m_bFog = bOn;
    if (!IsRampDevice())
        ApplyRenderState(D3DRENDERSTATE_FOGENABLE, DWORD(bOn));
}

void CRenderStates::SetDither(int bOn)
{
    m_bDither = bOn;
    ApplyRenderState(D3DRENDERSTATE_DITHERENABLE, DWORD(bOn));
}

void CRenderStates::SetAntialias(int nMode)
{
    m_nAntialias = nMode;
    ApplyRenderState(D3DRENDERSTATE_ANTIALIAS, DWORD(nMode));
}

void CRenderStates::SetSpecular(int bOn)
{
    m_bSpecular = bOn;
    ApplyRenderState(D3DRENDERSTATE_SPECULARENABLE, DWORD(bOn));
}

void CRenderStates::SetAmbientLight(D3DCOLOR c)
{
    m_dwAmbient = c;
    CExecuteBuffer eb(12);
    // Ambient light is a light state, so it needs a D3DOP_STATELIGHT instruction; ApplyRenderState
    // would send it as a render state.
    eb.AddInstruction(D3DOP_STATELIGHT, sizeof(D3DSTATE), 1);
    eb.AddState(D3DLIGHTSTATE_AMBIENT, c);
    ExecuteImmediate(&eb);
}

void CRenderStates::SetFog(DWORD dwColour, float fStart, float fEnd, float fFarPlane)
{
    // Unchanged values end here, so a repeated call costs no projection update and no buffer. A
    // difference in one of the four resends them together.
    if (dwColour == m_dwFogColour && fStart == m_fFogStart && fEnd == m_fFogEnd && fFarPlane == m_fFarPlane)
        return;
    m_dwFogColour = dwColour;
    m_fFogStart = fStart;
    m_fFogEnd = fEnd;
    m_fFarPlane = fFarPlane;
    // With the background in the fog colour, distant geometry fades into what the viewport is
    // cleared to. This and the projection come before the ramp test, as they apply to that device
    // as well.
    SetBackgroundColour(dwColour);
    viewport[0].SetProjection(g_fNearPlane, fFarPlane);
    if (IsRampDevice())
        return;
    // Swaps red and blue, since the packed colour has red lowest and Direct3D wants it in the
    // third byte: 0x00FFC8C8 becomes 0x80C8C8FF.
    const DWORD colour = 0x80000000u | (dwColour & 0xFF) << 16 | ((dwColour >> 8) & 0xFF) << 8 | ((dwColour >> 16) & 0xFF);
    // 48 bytes fit the vertex fog branch exactly: 12 for the fog colour, 4 for the next header and
    // 4 states of 8. The table branch needs 4 + 5 * 8 = 44.
    CExecuteBuffer eb(48);
    if (g_bVertexFog) {
        eb.AddRenderState(D3DRENDERSTATE_FOGCOLOR, colour);
        eb.AddInstruction(D3DOP_STATELIGHT, sizeof(D3DSTATE), 4);
        eb.AddState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR);
        eb.AddState(D3DLIGHTSTATE_FOGSTART, FloatBits(fStart));
        eb.AddState(D3DLIGHTSTATE_FOGEND, FloatBits(fEnd));
        eb.AddState(D3DLIGHTSTATE_FOGDENSITY, FloatBits(1.0f));
    } else {
        eb.AddRenderStates(5);
        eb.AddState(D3DRENDERSTATE_FOGCOLOR, colour);
        eb.AddState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
        eb.AddState(D3DRENDERSTATE_FOGTABLESTART, FloatBits(fStart));
        eb.AddState(D3DRENDERSTATE_FOGTABLEEND, FloatBits(fEnd));
        eb.AddState(D3DRENDERSTATE_FOGTABLEDENSITY, FloatBits(1.0f));
    }
    ExecuteImmediate(&eb);
}

int CRenderStates::SetBackgroundColour(DWORD dwColour) { return SetBackgroundMaterialColour(dwColour); }

DWORD CRenderStates::GetBackgroundColour() const { return g_pBackground ? g_pBackground->GetColour() : 0; }

void CRenderStates::SetLightColour(DWORD dwColour) { g_MasterLight.SetColour(dwColour); }

void CRenderStates::Init(const CRenderSettings& s)
{
    if (s.nShadeMode == 1)
        SetFlatShading();
    else if (s.nShadeMode == 2)
        SetGouraudShading();
    if (s.nFillMode == 2)
        SetWireframe();
    else if (s.nFillMode == 3)
        SetSolid();
    SetPerspective(s.bPerspective);
    uint32_t r = g_EngineConfig.GetDefine("FOGR");
    uint32_t g = g_EngineConfig.GetDefine("FOGG");
    uint32_t b = g_EngineConfig.GetDefine("FOGB");
    const float fStart = float(int32_t(g_EngineConfig.GetDefine("FOGSTART")));
    float fEnd = float(int32_t(g_EngineConfig.GetDefine("FOGEND")));
    if (fEnd == 0.0f)
        fEnd = 1300.0f;
    // Zero in all three selects the default light blue, so black has to be asked for as 1, 1, 1.
    // Other values keep their low byte: 300 becomes 44.
    if (r == 0 && g == 0 && b == 0) {
        r = 200;
        g = 200;
        b = 255;
    } else if (r == 1 && g == 1 && b == 1) {
        r = g = b = 0;
    } else {
        r &= 0xFF;
        g &= 0xFF;
        b &= 0xFF;
    }
    const DWORD colour = r | g << 8 | b << 16;
    EnableFog(s.bFog);
    SetFog(colour, fStart, fEnd, g_fFarPlane);
    SetSpecular(0);
}
