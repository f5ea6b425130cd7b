/*
 * Shows the local player's units as a strip of icons with name labels over the match view, and
 * answers which icon lies under the pointer or inside a selection box. UpdateUnitIcons rebuilds
 * the icon list from the selection, the sticky icons and the highlight set. Draw then lays the
 * icons out, tests the pointer and draws them, and the labels follow from the flags and rectangles
 * this leaves behind. Layout has to come before hit testing, because it resets the flags that hit
 * testing sets. The pictures live apart from the list, in texture slots indexed by unit kind.
 */
#include "interface/IconDisplay.h"

#include "interface/ObjectIdList.h"
#include "interface/SelectionHistory.h"
#include "interface/UnitInfoWindow.h"
#include "economy/Building.h"
#include "economy/Factory.h"
#include "economy/RepairVehicle.h"
#include "gui/InGameSeams.h"
#include "gui/ScreenMessage.h"
#include "input/ClickTargets.h"
#include "input/Keyboard.h"
#include "input/SelectionBox.h"
#include "input/ViewMouse.h"
#include "match/MatchGlobals.h"
#include "objects/Armed.h"
#include "objects/Door.h"
#include "objects/GameObject.h"
#include "objects/ObjectInfo.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "3derr.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "Render.h"
#include "Viewport.h"
#include "directx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

CIconDisplay g_IconDisplay;
std::set<uint16_t> g_HighlightSet;
// The id 0xFFFF means that no icon is under the pointer; HitTest writes this on each call.
uint16_t g_oiIconUnderCursor = 0xFFFF;

namespace {

constexpr const char* kFile = "Icon Display";
// The table starts with 300 slots. ReleaseTextures empties it, and the next CreateIconTexture
// fills it again with 400.
constexpr size_t kConstructedSlots = 300;
constexpr size_t kGrownSlots = 400;
// The key that shows the labels of the selected icons (the apostrophe).
constexpr uint8_t kLabelKey = 40;

void Report(int nLine, const char* pszCall, HRESULT hr)
{
    // The result is stored on success too, so g_hrLastError always tells of the latest reported
    // call.
    g_hrLastError = hr;
    if (ResultFailed(hr)) ReportFailedCall(kFile, nLine, pszCall, hr);
}

CGameObject* ObjectOf(uint16_t oi) { return GetGameObject(oi); }

bool IsObjectInOwnSelection(uint16_t oi) { return GetGameObject(oi) && g_OwnSelection.Contains(oi); }
bool IsObjectHighlighted(const CGameObject* p) { return p && g_HighlightSet.count(p->m_oi) != 0; }

struct IntRect {
    int left, top, right, bottom;
};
IntRect Truncated(const IconRect& r) { return {int(r.left), int(r.top), int(r.right), int(r.bottom)}; }

} // namespace

// ---- Small helpers ---------------------------------------------------------------------------

int CountBits(uint32_t v)
{
    // Each round clears the lowest set bit, so the loop runs once per set bit: 0xF000 takes four
    // rounds.
    int n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

int LowestSetBit(uint32_t v)
{
    // Zero has no set bit, and the loop below would never end on it; 32 stands for none.
    if (v == 0) return 32;
    int n = 0;
    while (!(v & 1u)) {
        v >>= 1;
        ++n;
    }
    return n;
}

D3DCOLOR ResourceColour(int i)
{
    // Entry 8 and indexes outside 0 to 10 get a fixed colour, and the test keeps them from reading
    // Rcolors.
    if (i == 8 || i < 0 || i >= 11) return 0xFF7F6699;
    const uint32_t c = Rcolors[i];
    // Each byte goes through a float fraction and back, truncated: one less for 1..254.
    auto channel = [](uint32_t b) { return uint32_t(float(b) / 255.0f * 255.0f); };
    // The table has red in its lowest byte and blue in its third, while D3DCOLOR wants red in bits
    // 16 to 23 and blue at the bottom, so the two change places. Alpha is set to opaque.
    return 0xFF000000u | channel(c & 0xFF) << 16 | channel((c >> 8) & 0xFF) << 8 | channel((c >> 16) & 0xFF);
}

// ---- Screen quads ----------------------------------------------------------------------------

void MakeQuadVertices(const IconRect& t, const IconRect& r, float z, float rhw, D3DCOLOR diffuse, D3DCOLOR specular,
                      D3DTLVERTEX (&v)[5])
{
    // The corners run bottom left, top left, top right, bottom right, each with its screen
    // position and then its texture position. The fifth vertex repeats the first, which closes the
    // outline when the quad is drawn as a line strip.
    const float corners[4][4] = {{r.left, r.bottom, t.left, t.bottom},
                                 {r.left, r.top, t.left, t.top},
                                 {r.right, r.top, t.right, t.top},
                                 {r.right, r.bottom, t.right, t.bottom}};
    for (int i = 0; i < 4; ++i) v[i] = {corners[i][0], corners[i][1], z, rhw, diffuse, specular, corners[i][2], corners[i][3]};
    v[4] = v[0];
}

HRESULT __Blit_Texture(IDirect3DDevice3* pDevice, IDirect3DTexture2* pTexture, const IconRect& source,
                       const IconRect& screen, float z, float rhw, D3DCOLOR diffuse, D3DCOLOR specular, bool bOutline)
{
    if (!pDevice) return E_FAIL;
    D3DTLVERTEX v[5];
    MakeQuadVertices(source, screen, z, rhw, diffuse, specular, v);
    // A failure here is reported but does not stop the drawing; the function returns the result of
    // DrawPrimitive.
    HRESULT hr = pDevice->SetTexture(0, pTexture);
    Report(__LINE__, "_D->SetTexture(0, _Tex)", hr);
    if (!bOutline) {
        hr = pDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0);
        Report(__LINE__, "_D->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, _Pts, 4, 0)", hr);
    } else {
        hr = pDevice->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, v, 5, 0);
        Report(__LINE__, "_D->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, _Pts, 5, 0)", hr);
    }
    return hr;
}

// ---- Icon textures ---------------------------------------------------------------------------

void ChooseIconTextureFormat(DDPIXELFORMAT* pFormat)
{
    // The first 16-bit format with exactly one alpha bit wins, as in a 1-5-5-5 layout. Without
    // one, the alpha texture format is taken if it has 16 bits, else the normal texture format.
    for (const DDPIXELFORMAT& f : g_TextureFormatList) {
        if ((f.dwFlags & DDPF_ALPHAPIXELS) && f.dwRGBBitCount == 16 && CountBits(f.dwRGBAlphaBitMask) == 1) {
            *pFormat = f;
            return;
        }
    }
    *pFormat = g_AlphaTextureFormat.ddpfPixelFormat;
    if (pFormat->dwRGBBitCount != 16) *pFormat = g_NormalTextureFormat.ddpfPixelFormat;
}

namespace {

uint32_t ReadPixel(const uint8_t* p, int nBytes)
{
    if (nBytes == 4) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void WritePixel(uint8_t* p, int nBytes, uint32_t v)
{
    if (nBytes == 4) {
        std::memcpy(p, &v, 4);
    } else {
        const uint16_t w = uint16_t(v);
        std::memcpy(p, &w, 2);
    }
}

// One channel of a source pixel in the texture's channel: the texture channel's maximum
// minus one at full intensity.
uint32_t ConvertChannel(uint32_t p, uint32_t srcMask, uint32_t texMask)
{
    // A channel that is missing on either side gives zero, before LowestSetBit could return a
    // shift of 32.
    if (!srcMask || !texMask) return 0;
    const int sShift = LowestSetBit(srcMask), tShift = LowestSetBit(texMask);
    const uint32_t v = (p & srcMask) >> sShift;
    const float n = float(v) / float(srcMask >> sShift);
    // Full red in a 5-6-5 source is 31 of 31, so n is 1.0. With the texture mask 0x7C00 the
    // maximum is 31, one less is 30, and 30 << 10 gives 0x7800.
    const uint32_t t = uint32_t(n * float((texMask >> tShift) - 1));
    return (t << tShift) & texMask;
}

} // namespace

IDirect3DTexture2* CreateTextureFromSurface(IDirectDraw4* pDraw4, LPDIRECTDRAWSURFACE pSurface1)
{
    // The caller owns the returned texture and must release it. Null comes back if an argument is
    // missing, the source lacks the newer interface, the surface cannot be created or it gives no
    // texture interface.
    if (!pSurface1 || !pDraw4) return nullptr;
    IDirectDrawSurface4* pSurface4 = nullptr;
    HRESULT hr = pSurface1->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&pSurface4));
    Report(__LINE__, "Surface1->QueryInterface(IID_IDirectDrawSurface4, (void **)&Surface4)", hr);
    if (hr != DD_OK || !pSurface4) return nullptr;
    DDPIXELFORMAT format = {};
    format.dwSize = sizeof(format);
    ChooseIconTextureFormat(&format);
    DDSURFACEDESC2 ddsd = {};
    ddsd.dwSize = sizeof(ddsd);
    hr = pSurface4->GetSurfaceDesc(&ddsd);
    Report(__LINE__, "Surface4->GetSurfaceDesc(&ddsd)", hr);
    // Setting dwFlags anew limits the request to the fields filled in below, whatever
    // GetSurfaceDesc left in the structure.
    ddsd.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    ddsd.dwWidth = ddsd.dwHeight = 64;
    ddsd.ddpfPixelFormat = format;
    ddsd.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    ddsd.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_HINTDYNAMIC;
    ddsd.dwTextureStage = 0;
    LPDIRECTDRAWSURFACE pTexSurf = nullptr;
    hr = pDraw4->CreateSurface(&ddsd, &pTexSurf, nullptr);
    Report(__LINE__, "Draw4->CreateSurface(&ddsd, &Tex_Surf, 0)", hr);
    if (hr != DD_OK || !pTexSurf) {
        pSurface4->Release();
        return nullptr;
    }
    DDSURFACEDESC2 dst = {}, src = {};
    dst.dwSize = src.dwSize = sizeof(DDSURFACEDESC2);
    // The two locks are tried independently. The copy needs both, and each surface is unlocked
    // later only if its own lock succeeded.
    const HRESULT hrDst = pTexSurf->Lock(nullptr, &dst, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
    Report(__LINE__, "Tex_Surf->Lock(0, &ddsd, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, 0)", hrDst);
    const HRESULT hrSrc = pSurface4->Lock(nullptr, &src, DDLOCK_WAIT | DDLOCK_NOSYSLOCK | DDLOCK_READONLY, nullptr);
    Report(__LINE__, "Surface4->Lock(0, &ddsd, DDLOCK_WAIT | DDLOCK_NOSYSLOCK | DDLOCK_READONLY, 0)", hrSrc);
    if (hrDst == DD_OK && hrSrc == DD_OK) {
        // Any depth other than 32 bits is read and written as two bytes per pixel.
        const int nSrcBytes = src.ddpfPixelFormat.dwRGBBitCount == 32 ? 4 : 2;
        const int nDstBytes = dst.ddpfPixelFormat.dwRGBBitCount == 32 ? 4 : 2;
        const DDPIXELFORMAT& s = src.ddpfPixelFormat;
        const DDPIXELFORMAT& t = dst.ddpfPixelFormat;
        // A picture larger than the texture gives its top-left 64 x 64.
        const DWORD nRows = std::min(src.dwHeight, dst.dwHeight);
        const DWORD nColumns = std::min(src.dwWidth, dst.dwWidth);
        for (DWORD y = 0; y < nRows; ++y) {
            // Rows are reached through lPitch because a surface row may be longer than its visible
            // pixels.
            const uint8_t* pSrc = static_cast<const uint8_t*>(src.lpSurface) + intptr_t(y) * src.lPitch;
            uint8_t* pDst = static_cast<uint8_t*>(dst.lpSurface) + intptr_t(y) * dst.lPitch;
            for (DWORD x = 0; x < nColumns; ++x) {
                const uint32_t p = ReadPixel(pSrc + x * nSrcBytes, nSrcBytes);
                // A source pixel of zero is not written. The others get the full alpha mask below,
                // which makes them opaque.
                if (p == 0) continue;
                const uint32_t texel = ConvertChannel(p, s.dwRBitMask, t.dwRBitMask) |
                                       ConvertChannel(p, s.dwGBitMask, t.dwGBitMask) |
                                       ConvertChannel(p, s.dwBBitMask, t.dwBBitMask) | t.dwRGBAlphaBitMask;
                WritePixel(pDst + x * nDstBytes, nDstBytes, texel);
            }
        }
    }
    if (hrDst == DD_OK) Report(__LINE__, "Tex_Surf->Unlock(0)", pTexSurf->Unlock(nullptr));
    if (hrSrc == DD_OK) Report(__LINE__, "Surface4->Unlock(0)", pSurface4->Unlock(nullptr));
    IDirect3DTexture2* pTexture = nullptr;
    // The texture interface holds its own reference, so the texture outlives the two surface
    // releases that follow.
    hr = pTexSurf->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&pTexture));
    Report(__LINE__, "Tex_Surf->QueryInterface(IID_IDirect3DTexture2, (void **)&Texture)", hr);
    pTexSurf->Release();
    pSurface4->Release();
    return hr == DD_OK ? pTexture : nullptr;
}

// ---- CIconDisplay ----------------------------------------------------------------------------

CIconDisplay::CIconDisplay() : m_IconTextures(kConstructedSlots, nullptr) {}

CIconDisplay::~CIconDisplay() { ReleaseTextures(); }

void CIconDisplay::ReleaseTextures()
{
    for (IDirect3DTexture2*& p : m_IconTextures)
        if (p) p->Release();
    m_IconTextures.clear();
}

IDirect3DTexture2* CIconDisplay::GetKindTexture(int nKind) const
{
    // Kinds outside the table give null, as do empty slots, so a caller needs just one test.
    return (nKind >= 0 && size_t(nKind) < m_IconTextures.size()) ? m_IconTextures[size_t(nKind)] : nullptr;
}

IDirect3DTexture2* CIconDisplay::GetIconTexture(uint16_t oi) const
{
    const CGameObject* p = ObjectOf(oi);
    if (!p || !p->m_pSpec) return nullptr;
    return GetKindTexture(p->m_pSpec->nIndex);
}

bool CIconDisplay::CreateIconTexture(int nKind, LPDIRECTDRAWSURFACE pSurface)
{
    if (!g_lpDD || !m_bIconsEnabled) return false;
    IDirectDraw4* pDraw4 = nullptr;
    const HRESULT hr = g_lpDD->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&pDraw4));
    Report(__LINE__, "g_lpDD->QueryInterface(IID_IDirectDraw4, (void **)&Draw4)", hr);
    // The table is empty here after ReleaseTextures; it needs its slots back before the range
    // test, or each kind would be refused.
    if (m_IconTextures.empty()) m_IconTextures.assign(kGrownSlots, nullptr);
    // A kind outside the slots is refused rather than written past them.
    if (nKind < 0 || size_t(nKind) >= m_IconTextures.size()) {
        // QueryInterface added a reference to pDraw4, so this early return has to give it back.
        if (pDraw4) pDraw4->Release();
        return false;
    }
    IDirect3DTexture2*& slot = m_IconTextures[size_t(nKind)];
    // The old picture goes before the new one is made. Clearing the slot keeps a failure on the
    // next line from leaving a released pointer in the table.
    if (slot) slot->Release();
    slot = nullptr;
    if (hr != DD_OK || !pDraw4) return false;
    slot = CreateTextureFromSurface(pDraw4, pSurface);
    pDraw4->Release();
    return true;
}

void CIconDisplay::ReadDefines()
{
    const int nSize = int(g_EngineConfig.GetDefine("ICON_SIZE"));
    // Sizes up to 24 become 25, so an ICON_SIZE of 10 or 0 gives 25, while 32 stays 32.
    m_nIconSize = nSize > 24 ? nSize : 25;
    m_nIconSpacing = int(g_EngineConfig.GetDefine("ICON_SPACING"));
}

void CUnitIcon::UpdateState()
{
    CGameObject* p = ObjectOf(m_oi);
    if (!p) {
        m_dwIconFlags = ICON_GONE;
        return;
    }
    // The flags are built from nothing, so a highlight set by HitTest is lost here unless the
    // object is also in g_HighlightSet.
    m_dwIconFlags = ICON_VALID;
    if (IsObjectHighlighted(p)) m_dwIconFlags |= ICON_HIGHLIGHTED;
    if (IsObjectInOwnSelection(m_oi)) m_dwIconFlags |= ICON_SELECTED;
}

// Fills rows from left to right and stacks them upward. With s 32, g 4, n 3 and a start at left
// 204, top 440, the first three icons stand at 204, 240 and 276, and the fourth is back at 204
// with top 404.
void LayoutIcons(std::vector<CUnitIcon>& icons, int s, int g, const IconRect& start, int n, int nRows)
{
    if (icons.empty()) return;
    for (CUnitIcon& icon : icons) {
        icon.UpdateState();
        // Unplacing all icons first means that those the loop below does not reach stay out of
        // drawing, hit tests and labels.
        icon.m_bPlaced = false;
    }
    IconRect r = start;
    int c = 0, row = 0;
    for (CUnitIcon& icon : icons) {
        icon.m_rcScreen = r;
        icon.m_bPlaced = true;
        if (++c == n) {
            c = 0;
            // The layout stops once the last allowed row is full. An nRows of 0 never equals row
            // here and so sets no limit.
            if (++row == nRows) break;
            r.left = start.left;
            r.right = start.left + float(s);
            r.top -= float(s + g);
            r.bottom -= float(s + g);
        } else {
            r.left += float(s + g);
            r.right += float(s + g);
        }
    }
}

void CIconDisplay::ArrangeIcons()
{
    const int s = m_nIconSize, g = m_nIconSpacing, m = 4;
    const RECT v = viewport[Main_Viewport()].m_rcScreen;
    // The first row ends one spacing and four pixels above the bottom of the viewport: with bottom
    // 480, size 32 and spacing 4 its top is 440.
    const int y0 = int(float(v.bottom) - float(s) - float(g) - float(m));
    // The strip starts to the right of the unit information window, at a place that depends on the
    // language setting. When that window is not shown, or the display state is 1, it starts near
    // the left edge.
    int x0 = g_bLangDefault ? 204 : 274;
    if (g_nDisplayState == 1 || !g_pUnitInfoWindow || !g_pUnitInfoWindow->IsShown()) x0 = g + 4;
    int nWidth = v.right - x0;
    // The strip ends at the map window the player sees.
    RECT map;
    if (GetShownMapWindowRect(&map)) nWidth = map.left - x0;
    // Only whole icons count: a width of 400 with steps of 36 gives 11.1, cut to 11 per row. The
    // test avoids dividing by zero.
    const int n = (s + g) != 0 ? int(float(nWidth) / float(s + g)) : 0;
    const IconRect start = {float(x0), float(x0 + s), float(y0), float(y0 + s)};
    LayoutIcons(m_Icons, s, g, start, n, m_nMaxRows);
}

void CIconDisplay::UpdateLayout()
{
    if (m_Icons.empty()) return;
    ArrangeIcons();
    // The hit test must follow ArrangeIcons, which gives the icons their rectangles and wipes the
    // highlight of the one under the pointer. This call puts that highlight back.
    HitTest(float(g_ptMouseX.load()), float(g_ptMouseY.load()));
}

uint16_t CIconDisplay::HitTest(float x, float y)
{
    // The search runs backward, so where icons overlap the one drawn last is found. A point
    // exactly on an edge is outside.
    for (auto it = m_Icons.rbegin(); it != m_Icons.rend(); ++it) {
        if (!it->m_bPlaced) continue;
        const IconRect& r = it->m_rcScreen;
        if (r.left < x && x < r.right && r.top < y && y < r.bottom) {
            // While a selection box is dragged the icon gets no highlight, but its id is still
            // recorded and returned.
            if (!g_SelectionBox.IsDragging()) it->m_dwIconFlags |= ICON_HIGHLIGHTED;
            g_oiIconUnderCursor = it->m_oi;
            return it->m_oi;
        }
    }
    g_oiIconUnderCursor = 0xFFFF;
    return 0xFFFF;
}

bool CIconDisplay::OnMouseMove(int x, int y)
{
    // Old highlights are dropped before the new hit test, even when icons are switched off;
    // otherwise the icon just left would stay lit.
    if (!g_SelectionBox.IsDragging())
        for (CUnitIcon& icon : m_Icons) icon.m_dwIconFlags &= ~ICON_HIGHLIGHTED;
    if (!m_bIconsEnabled) return false;
    const uint16_t oi = HitTest(float(x), float(y));
    CGameObject* pHit = oi == 0xFFFF ? nullptr : ObjectOf(oi);
    if (!pHit) return false;
    CGameObject* pFirst = g_OwnSelection.IsEmpty() ? nullptr : ObjectOf(g_OwnSelection[0]);
    // With a selection, its first unit chooses the cursor for acting on the object hit. With none,
    // the object hit gives its own cursor.
    SetGameCursor(pFirst ? pFirst->GetCursorIdFor(pHit) : pHit->GetCursorId());
    return true;
}

void CIconDisplay::GetObjectsInRect(const IconRect& rect, std::vector<uint16_t>* pOut)
{
    // An icon counts as caught when more than half of it is covered. At size 32 the limit is 512:
    // an overlap of 16 x 32 is exactly 512 and fails, 17 x 32 gives 544 and passes.
    const float t = float(m_nIconSize) * float(m_nIconSize) * 0.5f;
    const IntRect a = Truncated(rect);
    for (auto it = m_Icons.rbegin(); it != m_Icons.rend(); ++it) {
        if (!it->m_bPlaced) continue;
        const IntRect b = Truncated(it->m_rcScreen);
        const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
        const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        // Both sides are tested because two negative ones, from rectangles apart on both axes,
        // would multiply to a positive area.
        const float area = (w > 0 && h > 0) ? float(w) * float(h) : 0.0f;
        it->m_dwIconFlags &= ~ICON_HIGHLIGHTED;
        // Ids are appended, last icon first; what the vector already holds stays in it.
        if (area > t) pOut->push_back(it->m_oi);
    }
}

void CIconDisplay::SetRenderStates(bool bBegin)
{
    IDirect3DDevice3* d = g_lpD3DDevice3;
    if (!d) return;
    if (bBegin) {
        // Icons are flat quads over the finished view: no culling, fog or depth writes, and
        // blending by the alpha of texture and vertex colour.
        d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        d->SetLightState(D3DLIGHTSTATE_MATERIAL, 0);
        d->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
        d->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
        d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
        d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
        IDirect3DViewport2* pView = viewport[Main_Viewport()].GetViewport();
        if (g_lpD3DDevice2 && pView)
            Report(__LINE__, "g_lpD3DDevice2->SetCurrentViewport((IDirect3DViewport2 *)viewport[Main_Viewport()].GetViewport())",
                   g_lpD3DDevice2->SetCurrentViewport(pView));
    } else {
        // These are fixed values, not the ones found at the start, so code that draws next must
        // expect them. The two blend factors stay changed, with blending switched off.
        d->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
        d->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
        d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        d->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    }
}

void CIconDisplay::Draw(IDirect3DDevice3* pDevice)
{
    // A replay switches the icons off by clearing the member itself, so OnMouseMove and
    // CreateIconTexture see them disabled as well.
    if (g_bPlayingReplay) m_bIconsEnabled = 0;
    if (!m_bIconsEnabled || !m_bReady) return;
    UpdateLayout();
    if (m_Icons.empty()) return;
    SetRenderStates(true);
    int i = 0;
    for (CUnitIcon& icon : m_Icons) {
        const CGameObject* p = ObjectOf(icon.m_oi);
        // The index counts skipped icons too, so the limit applies to places in the list, not to
        // icons drawn. An icon left out also loses its highlight, which keeps PlaceIconLabels from
        // labelling it on that ground.
        if (i < kMaxDrawnIcons && p && !HasType(p->Type, TYPE_LANDMINE) && icon.m_bPlaced)
            icon.Draw(pDevice);
        else
            icon.m_dwIconFlags &= ~ICON_HIGHLIGHTED;
        ++i;
    }
    SetRenderStates(false);
}

// ---- The icons of the frame and their labels ---------------------------------------------------

namespace {

std::string NameOf(const CGameObject* p)
{
    // A missing name is replaced here because a std::string cannot be built from a null pointer.
    const char* psz = p ? GetObjectName(p) : nullptr;
    return psz ? psz : "Unnamed";
}

} // namespace

std::string GetIconLabel(CGameObject* p)
{
    // The sources are tried in turn and a later one overwrites an earlier: the unit in a
    // building's door, a factory's order, an armed object's focus, a repair vehicle's target. If
    // none applies the text stays empty.
    std::string text;
    if (!p) return text;
    const uint32_t t = p->Type;
    if (HasType(t, 0x20100)) {
        if (auto* pBuilding = dynamic_cast<CBuilding*>(p)) {
            const CDoor* pDoor = pBuilding->GetDoor();
            if (pDoor && pDoor->GetUnit() != 0xFFFF) text = NameOf(GetGameObject(pDoor->GetUnit()));
        }
    }
    if (t == 0x60102 || t == 0x60103 || t == 0x60104) {
        if (auto* pFactory = dynamic_cast<CFactory*>(p)) {
            const int nSpec = pFactory->m_nVehicleOnOrder, nPercent = pFactory->m_nProgressShown;
            const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec);
            // The order shows from 1 to 100 percent; at 0 the text found so far is kept.
            if (pSpec && nPercent > 0 && nPercent < 101) {
                char sz[160];
                // The name is cut to 120 characters, so with the space, up to three digits, the
                // percent sign and the terminator it needs at most 126 of the 160 bytes.
                std::snprintf(sz, sizeof(sz), "%.120s %d%%", pSpec->pszName ? pSpec->pszName : "Unnamed", nPercent);
                text = sz;
            }
        }
    }
    if (t & TYPE_ARMED) {
        if (CArmed* pArmed = p->AsArmedObject())
            if (CGameObject* pFocus = GetGameObject(pArmed->foc)) text = NameOf(pFocus);
    }
    if (t == 0x203) {
        if (auto* pRepair = dynamic_cast<CRepairVehicle*>(p))
            if (CGameObject* pTarget = GetGameObject(pRepair->m_oiRepairing)) text = NameOf(pTarget);
    }
    return text;
}

std::vector<IconLabelPlace> PlaceIconLabels(const std::vector<CUnitIcon>& icons, bool bLabelKey)
{
    std::vector<IconLabelPlace> out;
    bool bRaise = false;
    for (const CUnitIcon& icon : icons) {
        const bool bHighlighted = (icon.m_dwIconFlags & ICON_HIGHLIGHTED) != 0;
        const bool bSelected = (icon.m_dwIconFlags & ICON_SELECTED) != 0;
        // A highlighted icon is labelled at once, a selected one while the key is held. An icon
        // without a label resets the raise, since its neighbour then has room at normal height.
        if (!icon.m_bPlaced || !(bHighlighted || (bSelected && bLabelKey)) || !GetGameObject(icon.m_oi)) {
            bRaise = false;
            continue;
        }
        IconRect r = icon.m_rcScreen;
        // Labels of neighbouring icons alternate in height so that long names do not run into each
        // other. Four labelled icons in a row with top 440 get 440, 424, 440 and 424.
        if (bRaise) {
            r.top -= 16.0f;
            r.bottom -= 16.0f;
            bRaise = false;
        } else {
            bRaise = true;
        }
        out.push_back({icon.m_oi, r});
    }
    return out;
}

void UpdateUnitIcons()
{
    CIconDisplay& d = g_IconDisplay;
    std::set<CUnitIcon> icons;
    // The three sources go through one set, so the ordering of CUnitIcon decides which entries
    // count as the same icon and in what order the strip shows them.
    for (int i = 0; i < g_OwnSelection.GetCount(); ++i) icons.insert(CUnitIcon(g_OwnSelection[i], ICON_VALID, 1.0f));
    for (uint16_t oi : g_StickyIcons) icons.insert(CUnitIcon(oi, ICON_VALID, 1.0f));
    for (uint16_t oi : g_HighlightSet) icons.insert(CUnitIcon(oi, ICON_VALID, 1.0f));
    d.m_Icons.clear();
    for (const CUnitIcon& icon : icons) {
        const CGameObject* p = ObjectOf(icon.m_oi);
        // Ids whose object is gone and units of other players are dropped here, so the strip holds
        // the local player's units alone.
        if (p && p->m_wPlayer == g_nLocalPlayer) d.m_Icons.push_back(icon);
    }
    // Draw must run before the labels are placed: the fresh icons get their rectangles and
    // highlight flags in its layout step.
    d.Draw(g_lpD3DDevice3);
    if (!d.m_bIconsEnabled || !d.m_bReady) return;
    for (const IconLabelPlace& place : PlaceIconLabels(d.m_Icons, IsKeyDown(kLabelKey))) {
        CGameObject* p = GetGameObject(place.oi);
        // The label keeps bare pointers into these two strings, so they must live until
        // DrawPopupTextBox returns; a temporary in their place would leave the pointers dangling.
        const std::string name = NameOf(p), second = GetIconLabel(p);
        CIconLabel label;
        label.fLeft = place.rc.left;
        label.fRight = place.rc.right;
        label.fAnchorY = place.rc.top;
        label.pszText = name.c_str();
        label.nTextLength = int32_t(name.size());
        label.pszSecond = second.c_str();
        label.nSecondLength = int32_t(second.size());
        DrawPopupTextBox(&label);
    }
}
