// Viewports and picking.
#include "Viewport.h"

#include "3DObject.h"
#include "3derr.h"
#include "Camera.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "Light.h"
#include "Model.h"
#include "Picking.h"
#include "Render.h"
#include "RenderStates.h"
#include "ShellServices.h"
#include "Sky.h"
#include "directx.h"

#include <cstring>
#include <exception>

// Draws a scene tree through a camera into a rectangle of the screen, and finds the object under a
// screen point. Create leads into SetRect and that into SetProjection; each frame then goes
// through Prerender, Render and Present, with Clear wiping the rectangle. The first Direct3D
// viewport made is the primary one: its rectangle, clip planes and projection are also kept in
// globals and on the device. The other viewports load their own matrices while they render and put
// back those of viewport[0] afterwards. Pick reuses the inverse projection from SetProjection and
// passes its request to GetBestZ through g_PickRequest.
CViewport viewport[4];
IDirect3DViewport2* g_pFirstD3DViewport = nullptr;
RECT g_rcPrimaryViewport = {0, 0, 0, 0};
D3DVIEWPORT2 g_PrimaryViewportDesc = {};
float g_fNearPlane = 1.0f;
uint8_t g_bViewportChanged = 0;
CPickRequest g_PickRequest;
CViewport* g_pRenderViewport = nullptr;
int32_t g_nTrianglesDrawn = 0;
RECT g_rcScreenClient = {0, 0, 640, 480};

namespace {

// Does nothing without a device or with a zero handle, so it may be called before the device
// matrices exist. The memcpy relies on C3DMatrix having the same layout as D3DMATRIX.
void SetDeviceMatrix(D3DMATRIXHANDLE h, const C3DMatrix& m)
{
    if (!g_lpD3DDevice || !h)
        return;
    D3DMATRIX d;
    std::memcpy(&d, &m, sizeof d);
    g_hrLastError = g_lpD3DDevice->SetMatrix(h, &d);
}

void Put32(BYTE*& p, DWORD v)
{
    std::memcpy(p, &v, 4);
    p += 4;
}

// Writes the four-byte instruction header: opcode, size of one record, record count. The caller
// must follow it with exactly count records of that size, since the device finds the next
// instruction by that product.
void PutInstruction(BYTE*& p, BYTE op, BYTE size, WORD count)
{
    p[0] = op;
    p[1] = size;
    std::memcpy(p + 2, &count, 2);
    p += 4;
}

// The initial states of a new viewport, run once through a plain execute buffer.
void RunInitialStates(CViewport* vp)
{
    // The instructions take 28 bytes for the transforms, 12 for the light state, 76 for the render
    // states and 4 for the exit, 120 in all. The 500-byte buffer leaves room, but nothing checks
    // the limit when states are added.
    D3DEXECUTEBUFFERDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = D3DDEB_BUFSIZE;
    d.dwBufferSize = 500;
    IDirect3DExecuteBuffer* eb = nullptr;
    HRESULT hr = g_lpD3DDevice->CreateExecuteBuffer(&d, &eb, nullptr);
    if (FAILED(hr) || !eb) {
        ReportD3DError(hr, "viewport", 80);
        return;
    }
    D3DEXECUTEBUFFERDESC lock = {};
    lock.dwSize = sizeof lock;
    hr = eb->Lock(&lock);
    if (FAILED(hr) || !lock.lpData) {
        ReportD3DError(hr, "viewport", 82);
        eb->Release();
        return;
    }
    BYTE* start = static_cast<BYTE*>(lock.lpData);
    BYTE* p = start;
    PutInstruction(p, D3DOP_STATETRANSFORM, 8, 3);
    Put32(p, D3DTRANSFORMSTATE_PROJECTION);
    Put32(p, g_hProjectionMatrix);
    Put32(p, D3DTRANSFORMSTATE_VIEW);
    Put32(p, g_hViewMatrix);
    Put32(p, D3DTRANSFORMSTATE_WORLD);
    Put32(p, g_hWorldMatrix);
    PutInstruction(p, D3DOP_STATELIGHT, 8, 1);
    Put32(p, D3DLIGHTSTATE_AMBIENT);
    Put32(p, DWORD(g_EngineConfig.LightAmbient));
    const DWORD filter = DWORD(g_RenderSettings.nTextureFilter);
    const DWORD states[9][2] = {
        {D3DRENDERSTATE_ZENABLE, 1},        {D3DRENDERSTATE_ZWRITEENABLE, 1},
        {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRENDERSTATE_TEXTUREMAG, filter},
        {D3DRENDERSTATE_TEXTUREMIN, filter}, {D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}, {D3DRENDERSTATE_COLORKEYENABLE, 1},
        {D3DRENDERSTATE_LASTPIXEL, 0},
    };
    // The count must match the rows of the states array; a new row needs both numbers changed.
    PutInstruction(p, D3DOP_STATERENDER, 8, 9);
    for (const auto& s : states) {
        Put32(p, s[0]);
        Put32(p, s[1]);
    }
    PutInstruction(p, D3DOP_EXIT, 0, 0);
    // The buffer has to be unlocked before it can be executed, and p - start is then the exact
    // length of what was written.
    eb->Unlock();
    D3DEXECUTEDATA ed = {};
    ed.dwSize = sizeof ed;
    ed.dwInstructionOffset = 0;
    ed.dwInstructionLength = DWORD(p - start);
    hr = eb->SetExecuteData(&ed);
    if (FAILED(hr)) {
        ReportD3DError(hr, "viewport", 199);
        eb->Release();
        return;
    }
    hr = g_lpD3DDevice->BeginScene();
    if (FAILED(hr))
        ReportD3DError(hr, "viewport", 200);
    hr = g_lpD3DDevice->Execute(eb, vp->m_pViewport, D3DEXECUTE_UNCLIPPED);
    if (FAILED(hr))
        ReportD3DError(hr, "viewport", 201);
    hr = g_lpD3DDevice->EndScene();
    if (FAILED(hr))
        ReportD3DError(hr, "viewport", 202);
    eb->Release();
}

// The right and bottom edges lie outside, so rectangles that touch never both claim a point.
bool InRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// A(0..640 units) scaled by the display: multiply first, divide second.
int Scale(int v, int32_t nScreen, int nUnits) { return int(int64_t(v) * nScreen / nUnits); }

} // namespace

// Position and size come in units of a 640 by 480 screen and are scaled to the display: x = 320 on
// a 1024-pixel-wide screen becomes 320 * 1024 / 640 = 512. An existing viewport is released first,
// so calling this again replaces it. After a failure in AddViewport or SetBackground the Direct3D
// viewport stays in m_pViewport until Release.
bool CViewport::Create(int x, int y, int nWidth, int nHeight)
{
    Release();
    x = Scale(x, g_nScreenWidth, 640);
    nWidth = Scale(nWidth, g_nScreenWidth, 640);
    y = Scale(y, g_nScreenHeight, 480);
    nHeight = Scale(nHeight, g_nScreenHeight, 480);
    if (!g_lpD3D || !g_lpD3DDevice)
        return false;
    HRESULT hr = g_lpD3D->CreateViewport(&m_pViewport, nullptr);
    if (FAILED(hr) || !m_pViewport) {
        m_pViewport = nullptr;
        ReportD3DError(hr, "viewport", 48);
        return false;
    }
    // Has to be set before SetRect below, which asks IsPrimary whether to update the globals as
    // well.
    if (!g_pFirstD3DViewport)
        g_pFirstD3DViewport = m_pViewport;
    hr = g_lpD3DDevice->AddViewport(m_pViewport);
    if (FAILED(hr)) {
        ReportD3DError(hr, "viewport", 51);
        return false;
    }
    hr = m_pViewport->SetBackground(g_pBackground ? g_pBackground->m_hMaterial : 0);
    if (FAILED(hr)) {
        ReportD3DError(hr, "viewport", 52);
        return false;
    }
    g_pCurrentD3DViewport = m_pViewport;
    SetRect(x, y, nWidth, nHeight);
    m_rcDrawn = m_rcScreen;
    m_bDrawn = 1;
    RunInitialStates(this);
    CreateMasterLight();
    return true;
}

void CViewport::Release()
{
    ReleaseViewportLights();
    m_bActive = 0;
    m_pRoot = nullptr;
    // The two globals hold plain pointers without a reference of their own, so they must be
    // cleared before the interface goes. The device lets go of the viewport first.
    if (m_pViewport) {
        if (g_lpD3DDevice)
            g_lpD3DDevice->DeleteViewport(m_pViewport);
        if (g_pCurrentD3DViewport == m_pViewport)
            g_pCurrentD3DViewport = nullptr;
        // The next viewport made becomes the first one.
        if (g_pFirstD3DViewport == m_pViewport)
            g_pFirstD3DViewport = nullptr;
        m_pViewport->Release();
        m_pViewport = nullptr;
    }
}

bool CViewport::IsPrimary() const { return m_pViewport && m_pViewport == g_pFirstD3DViewport; }

// Takes real pixels, unlike Create, and must have m_rcScreen in place before it calls
// SetProjection, which reads the aspect ratio from it.
void CViewport::SetRect(int x, int y, int nWidth, int nHeight)
{
    m_rcScreen = RECT{x, y, x + nWidth, y + nHeight};
    const bool bPrimary = IsPrimary();
    if (bPrimary)
        g_rcPrimaryViewport = m_rcScreen;
    D3DVIEWPORT2 d = {};
    d.dwSize = 44;
    d.dwX = DWORD(x);
    d.dwY = DWORD(y);
    d.dwWidth = DWORD(nWidth);
    d.dwHeight = DWORD(nHeight);
    // The clip volume runs from -1 to 1 across and from 1 down to -1, with depth 0 to 1; the
    // projection matrix is built to map into this range.
    d.dvClipX = -1.0f;
    d.dvClipY = 1.0f;
    d.dvClipWidth = 2.0f;
    d.dvClipHeight = 2.0f;
    d.dvMinZ = 0.0f;
    d.dvMaxZ = 1.0f;
    if (m_pViewport) {
        HRESULT hr = m_pViewport->SetViewport2(&d);
        if (FAILED(hr))
            ReportD3DError(hr, "viewport", 269);
    }
    SetProjection(g_fNearPlane, g_fFarPlane);
    g_bViewportChanged = 1;
    if (bPrimary) {
        g_PrimaryViewportDesc = d;
        if (g_pBackground)
            g_pBackground->SetColour(g_pBackground->GetColour());
    }
}

// Builds the projection so that depth n maps to 0 and depth f to 1. With n = 1 and f = 101, _33 is
// 1.01 and _43 is -1.01: z = 101 gives 102.01 - 1.01 = 101, and dividing by w = 101 gives 1. The
// aspect factor r is 1 for a 4:3 rectangle; at 800 by 300 it is 2, which halves the height of the
// view and keeps its width.
void CViewport::SetProjection(float n, float f)
{
    if (IsPrimary()) {
        g_fNearPlane = n;
        g_fFarPlane = f;
    }
    const float w = float(m_rcScreen.right - m_rcScreen.left);
    const float h = float(m_rcScreen.bottom - m_rcScreen.top);
    // A rectangle without height keeps the square aspect instead of dividing by zero.
    const float r = (h > 0.0f ? w / h : 1.3333334f) / 1.3333334f;
    // Equal planes or a near plane of zero would divide by zero below, so 1 takes their place.
    const float depth = (f != n) ? (f - n) : 1.0f;
    const float nn = (n != 0.0f) ? n : 1.0f;
    C3DMatrix m = ZeroMatrix();
    m._11 = 2.0f;
    m._22 = 2.0f * r;
    m._33 = f / (nn * depth);
    m._34 = 1.0f / nn;
    m._43 = -f / depth;
    m_mProjection = m;
    // Only the primary viewport's matrix stays on the device; the others load theirs in Render.
    if (IsPrimary())
        SetDeviceMatrix(g_hProjectionMatrix, m_mProjection);
    // A rectangle of zero width makes r and _22 zero, and such a matrix has no inverse; Pick then
    // works with C3DMatrix(1).
    if (!MatrixInverse(&m_mInverseProjection, &m_mProjection))
        m_mInverseProjection = C3DMatrix(1);
}

void CViewport::Prerender()
{
    if (!m_pRoot)
        return;
    // The current viewport, camera and projection are set before the tree is walked, because
    // objects have no other way here to learn which view they are prepared for.
    g_pRenderViewport = this;
    g_pCurrentCamera = m_pCamera;
    g_pCurrentProjection = &m_mProjection;
    if (m_pCamera)
        SetDeviceMatrix(g_hViewMatrix, m_pCamera->GetViewMatrix());
    m_pRoot->Prerender();
    if (m_pCamera)
        m_pCamera->PrepareRender();
}

// Returns false and changes nothing when there is no scene root. Otherwise it draws the sky, the
// tree and the camera's attached objects in that order, then marks the picture as waiting for
// Present.
bool CViewport::Render()
{
    if (!m_pRoot)
        return false;
    g_pRenderViewport = this;
    g_bSceneChanged = 0;
    g_nTrianglesDrawn = 0;
    g_pCurrentCamera = m_pCamera;
    g_pCurrentProjection = &m_mProjection;
    if (m_pCamera)
        SetDeviceMatrix(g_hViewMatrix, m_pCamera->GetViewMatrix());
    const bool bPrimary = IsPrimary();
    if (!bPrimary)
        SetDeviceMatrix(g_hProjectionMatrix, m_mProjection);
    else
        g_MasterLight.Update();
    // The sky behind everything, before the scene.
    DrawSkyBackdrop(*this);
    m_pRoot->Render();
    if (m_pCamera)
        m_pCamera->RenderAttached();
    m_bPresent = 1;
    // Reset only after all drawing, so the code run by the tree and the attached objects still
    // sees the camera's change flag.
    if (m_pCamera)
        m_pCamera->m_bChanged = 0;
    m_rcDrawn = m_rcScreen;
    m_bDrawn = 1;
    m_bChanged = 1;
    // Undoes the matrix changes made above, so that later drawing meets viewport[0]'s view again.
    // Without a camera there, the view matrix just set stays on the device.
    if (!bPrimary) {
        SetDeviceMatrix(g_hProjectionMatrix, viewport[0].m_mProjection);
        if (viewport[0].m_pCamera)
            SetDeviceMatrix(g_hViewMatrix, viewport[0].m_pCamera->GetViewMatrix());
    }
    return true;
}

void CViewport::Clear()
{
    // With fog on and Device 0 the surface is left as it is, but the two flags are reset either
    // way. The clear covers this viewport's rectangle only, colour and depth together.
    if (!(g_RenderStates.m_bFog && g_EngineConfig.Device == 0) && m_pViewport) {
        D3DRECT r = {m_rcScreen.left, m_rcScreen.top, m_rcScreen.right, m_rcScreen.bottom};
        HRESULT hr = m_pViewport->Clear(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
        if (FAILED(hr))
            ReportD3DError(hr, "viewport", 429);
    }
    m_bDrawn = 0;
    m_bChanged = 0;
}

void CViewport::Present()
{
    if (!m_bPresent)
        return;
    // In a window, or full screen without flipping, the picture is copied to the primary surface.
    // The target is moved by the client area's origin: with the client at (100, 50), a 640 by 480
    // viewport at zero lands on (100, 50) to (740, 530). In flip mode only the flag is cleared
    // here.
    if ((!g_bFullScreen || !g_bUseFlip) && g_lpPrimary && g_lpBackBuffer) {
        RECT dest = m_rcScreen;
        dest.left += g_rcScreenClient.left;
        dest.right += g_rcScreenClient.left;
        dest.top += g_rcScreenClient.top;
        dest.bottom += g_rcScreenClient.top;
        RECT src = m_rcScreen;
        HRESULT hr = g_lpPrimary->Blt(&dest, g_lpBackBuffer, &src, DDBLT_WAIT, nullptr);
        if (FAILED(hr))
            ReportDDError(hr, "viewport", g_bFullScreen ? 458 : 465);
    }
    m_bPresent = 0;
}

// Turns the point into a ray in world space and then searches the tree for the nearest model under
// it. A point outside the rectangle or a missing root returns false with the outputs untouched.
// After a search both outputs are written even on a miss, so callers must go by the return value.
bool CViewport::Pick(Vec3* pWorldOut, int x, int y, C3DObject** ppHit)
{
    if (!m_pRoot || !InRect(m_rcScreen, x, y))
        return false;
    g_pPickViewport = this;
    g_PickRequest = CPickRequest();
    g_PickRequest.pViewport = m_pViewport;
    g_PickRequest.x = x;
    g_PickRequest.y = y;
    g_PickRequest.rcPick = D3DRECT{x, y, x, y};
    g_PickRequest.pHit = nullptr;
    g_PickRequest.fBestZ = 10000.0f;

    const float w = float(m_rcScreen.right - m_rcScreen.left);
    const float h = float(m_rcScreen.bottom - m_rcScreen.top);
    const float hw = w / 2.0f, hh = h / 2.0f;
    // Maps pixels to -1..1 with y pointing up: in a 640 by 480 viewport at zero, the point (480,
    // 120) gives 0.5 and 0.5.
    const float sx = (float(x - m_rcScreen.left) - hw) / hw;
    const float sy = (hh - float(y - m_rcScreen.top)) / hh;
    const C3DMatrix& m = m_mInverseProjection;
    // Undoes the projection using only the inverse's terms that matter for this matrix shape, then
    // divides by w. With n = 1 and f = 101, depth 0 comes back as z = 1 and depth 1 as z = 101.
    auto unproject = [&m](float px, float py, float pz) {
        const float q = 1.0f / (pz * m._34 + m._44);
        return Vec3(px * m._11 * q, py * m._22 * q, (pz * m._33 + m._43) * q);
    };
    const C3DMatrix cam = m_pCamera ? m_pCamera->GetCameraMatrix() : C3DMatrix(1);
    auto toWorld = [&cam](const Vec3& v) {
        return Vec3(v.x * cam._11 + v.y * cam._21 + v.z * cam._31 + cam._41,
                    v.x * cam._12 + v.y * cam._22 + v.z * cam._32 + cam._42,
                    v.x * cam._13 + v.y * cam._23 + v.z * cam._33 + cam._43);
    };
    // The ray runs from the near plane to the far plane and is stored before the search, so that
    // it is ready for code called from GetBestZ.
    g_vPickRayStart = toWorld(unproject(sx, sy, 0.0f));
    g_vPickRayEnd = toWorld(unproject(sx, sy, 1.0f));
    GetBestZ(m_pRoot);
    if (ppHit)
        *ppHit = g_PickRequest.pHit;
    if (pWorldOut)
        *pWorldOut = g_vPickPoint;
    return g_PickRequest.pHit != nullptr;
}

// Visits the node and then its children, lowering fBestZ with each closer hit. Children are
// visited even when the node itself is culled, hidden or has no model.
void GetBestZ(C3DObject* node)
{
    if (!node)
        return;
    if (!node->IsCulledInView(0) && node->pModel && node->IsVisibleInView(0)) {
        // The screen rectangle is the cheap test; the model is drawn and asked for its depth only
        // when the point lies inside it.
        if (InRect(*node->GetScreenRect(0), g_PickRequest.x, g_PickRequest.y)) {
            float z = g_PickRequest.fBestZ;
            node->DrawModel();
            // The comparison is strict, so of two models at the same depth the one visited first
            // stays the hit.
            if (node->pModel->GetDepthAt(short(g_PickRequest.x), short(g_PickRequest.y), &z)
                && z < g_PickRequest.fBestZ) {
                g_PickRequest.pHit = node;
                g_PickRequest.fBestZ = z;
            }
        }
    }
    // The try covers only the children, so an exception from a node's own model is caught one
    // level up, by its parent's loop. That drops the hit found so far and skips the remaining
    // siblings, while the levels above carry on.
    try {
        for (C3DObject* c = node->pFirstChild; c; c = c->pNext)
            GetBestZ(c);
    } catch (const std::exception&) {
        EngineTrace("!!! caught exception in GetBestZ():");
        g_PickRequest.pHit = nullptr;
    }
}

// Turns the extents Direct3D gathered while drawing into whole pixels. Without a viewport they are
// used as they come. A side flagged as clipped is moved to the viewport's edge, since the object
// reaches at least that far.
void ClipStatusToScreenRect(const D3DCLIPSTATUS& cs, const CViewport* vp, RECT* rc)
{
    float left = cs.minx, right = cs.maxx, top = cs.miny, bottom = cs.maxy;
    if (vp) {
        const float x = float(vp->m_rcScreen.left), y = float(vp->m_rcScreen.top);
        const float w = float(vp->m_rcScreen.right - vp->m_rcScreen.left);
        const float h = float(vp->m_rcScreen.bottom - vp->m_rcScreen.top);
        if (cs.dwStatus & D3DCLIP_LEFT) {
            left = x;
            // Keeps the rectangle from turning inside out. In a viewport from 100 to 300, a
            // left-clipped object with maxx = 40 gets left = 100 and right = 299. The last pixel
            // is included here, hence the - 1, unlike in m_rcScreen.
            if (right < left)
                right = x + w - 1;
        }
        if (cs.dwStatus & D3DCLIP_RIGHT) {
            right = x + w - 1;
            if (left > right)
                left = x;
        }
        if (cs.dwStatus & D3DCLIP_TOP) {
            top = y;
            if (bottom < top)
                bottom = y + h - 1;
        }
        if (cs.dwStatus & D3DCLIP_BOTTOM) {
            bottom = y + h - 1;
            if (top > bottom)
                top = y;
        }
    }
    rc->left = FloatToInt(left);
    rc->top = FloatToInt(top);
    rc->right = FloatToInt(right);
    rc->bottom = FloatToInt(bottom);
}
