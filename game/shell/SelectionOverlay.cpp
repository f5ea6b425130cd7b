// The selection preview markers and the translucent selection box of the 3D views.
#include "shell/SelectionOverlay.h"
#include "shell/Shell.h"

#include "input/InputSeams.h"
#include "interface/InterfaceSeams.h"
#include "interface/MarkerRenderStates.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"

#include "3derr.h"
#include "Direct3DDevice.h"
#include "Viewport.h"

#include "win/ddraw.h"

#include <cmath>
#include <set>

// DrawSelectionPreview sets this flag and the next one, and DrawSelectionBoxOverlay tints the box
// by them, so the preview has to run first for the colours to fit the current box.
uint8_t g_bBoxHasForeign = 0;
uint8_t g_bBoxHasOwn = 0;
uint8_t g_bMarkerTextureFilled = 0;

// The leading :: selects the global function; without it the method would call itself. The same
// holds for the other forwarders that share a name with their function.
bool CSelectionSource::IsAltPending() { return ::IsAltPending(); }
bool CSelectionSource::GetBox(RECT* pRect, bool* pbOtherView) { return GetSelectionBox(pRect, pbOtherView); }
bool CSelectionSource::IsRightDrag() { return IsSelectionRightDrag(); }
uint16_t CSelectionSource::HoveredObject(int nWhich) { return HoveredIconObject(nWhich); }
void CSelectionSource::ObjectsInIconRect(const RECT* pRect, std::vector<uint16_t>* pOut)
{
    ::ObjectsInIconRect(pRect, pOut);
}
bool CSelectionSource::TopDownMapShown() { return ::TopDownMapShown(); }
void CSelectionSource::UnitsOnTopDownMap(const RECT* pRect, std::vector<uint16_t>* pOut)
{
    ::UnitsOnTopDownMap(pRect, pOut);
}
void CSelectionSource::PickObjectsInBox(const RECT* pRect, std::vector<uint16_t>* pOut) { ::PickObjectsInBox(pRect, pOut); }
void CSelectionSource::DrawSelectionMarkers(IDirect3DDevice3* pDevice, uint16_t oi, int nFlag, float fValue)
{
    ::DrawSelectionMarkers(pDevice, oi, nFlag, fValue);
}

namespace {

CSelectionSource g_GameSelection;
// Never null: SetSelectionSource puts the game's own source back when given null.
CSelectionSource* g_pSelectionSource = &g_GameSelection;

bool IsLocalPlayersObject(uint16_t oi)
{
    const CGameObject* pObject = GetGameObject(oi);
    return pObject && pObject->m_wPlayer == g_nLocalPlayer;
}

const char* const kMainFile = "Main";

// The blend of the box's outline: ONE with INVDESTCOLOR, so it shows on any background.
DWORD _Src_Blend_Lines = 2;
DWORD _Dest_Blend_Lines = 10;
// The blend of the box's fill: additive.
DWORD _Src_Blend_Fill = 2;
DWORD _Dest_Blend_Fill = 2;

// Twelve sets in a row, those of corner n starting at index 3 * n. Empty means they are generated
// at the next box drawn.
std::vector<SineWaveSet> g_CornerWaves;  // four corners of three sets (red, green, blue)
std::vector<uint16_t> g_PickList;

struct BoxVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
// Direct3D derives the vertex stride from the format: 16 bytes of position, 4 of colour and 8 of
// texture coordinates make 28, and the struct must match.
static_assert(sizeof(BoxVertex) == 28);

constexpr DWORD kBoxVertexFormat = 0x144;  // XYZRHW | DIFFUSE | TEX1

// Reports every result other than 0, including success codes that are not D3D_OK, and lets drawing
// go on.
void Check(HRESULT hr, int nLine)
{
    if (hr != 0) ReportD3DError(hr, kMainFile, nLine);
}

int ClampChannel(int n) { return n < 0 ? 0 : (n > 255 ? 255 : n); }

void FillMarkerTexture(IDirect3DTexture2* pTexture)
{
    // Set before anything can fail, so a texture without the surface interface is not tried again
    // each frame.
    g_bMarkerTextureFilled = 1;
    IDirectDrawSurface4* pSurface = nullptr;
    if (pTexture->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&pSurface)) != 0 || !pSurface)
        return;
    const int r = int(RandUnit() * 255.0f), g = int(RandUnit() * 255.0f), b = int(RandUnit() * 255.0f);
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = DWORD(r << 16 | g << 8 | b);
    pSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    pSurface->Release();
}

} // namespace

void SetSelectionSource(CSelectionSource* pSource) { g_pSelectionSource = pSource ? pSource : &g_GameSelection; }

CSelectionSource& SelectionSource() { return *g_pSelectionSource; }

// Makes the next box generate new waves and give the marker texture a new random colour.
void ResetSelectionOverlay()
{
    g_CornerWaves.clear();
    g_bMarkerTextureFilled = 0;
}

// Each channel is 25 plus ten times its wave, with 10 more green for own objects and 10 more red
// for foreign ones. With waves at 0 and only own objects the channels are 25, 35 and 25, giving
// 0x192319. Clamping keeps a channel from spilling into its neighbour.
uint32_t SelectionCornerColour(const SineWaveSet* pSets, float t, bool bOwn, bool bForeign)
{
    int c[3];
    for (int i = 0; i < 3; ++i) c[i] = int(pSets[i].Evaluate(t) * 10.0f + 25.0f);
    if (bOwn) c[1] += 10;
    if (bForeign) c[0] += 10;
    for (int& n : c) n = ClampChannel(n);
    return uint32_t(c[0] << 16 | c[1] << 8 | c[2]);
}

// Gathers the objects under the dragged box, or the hovered one when there is no drag, notes whose
// they are and draws their markers. The rectangle passed in is only the starting value that GetBox
// may replace.
void DrawSelectionPreview(IDirect3DDevice3* pDevice, int nLeft, int nTop, int nRight, int nBottom)
{
    CSelectionSource& source = SelectionSource();
    if (source.IsAltPending()) return;
    auto valid = [](uint16_t oi) { return oi != 0xFFFF && IsValidObjectId(oi); };
    // A set, because the same object can be found by icon, map and view, and must be marked once.
    std::set<uint16_t> objects;
    RECT box = {nLeft, nTop, nRight, nBottom};
    bool bOtherView = false;
    const bool bDragging = source.GetBox(&box, &bOtherView);
    if (!bDragging) {
        uint16_t oi = source.HoveredObject(0);
        if (!valid(oi)) oi = source.HoveredObject(1);
        if (valid(oi)) objects.insert(oi);
    } else {
        std::vector<uint16_t> found;
        source.ObjectsInIconRect(&box, &found);
        objects.insert(found.begin(), found.end());
        const bool bRightDrag = source.IsRightDrag();
        if (!found.empty() && source.TopDownMapShown() && bOtherView && !bRightDrag) {
            found.clear();
            source.UnitsOnTopDownMap(&box, &found);
            objects.insert(found.begin(), found.end());
        }
        // The view itself is searched only if an icon or map search has already found something.
        if (!objects.empty()) {
            g_PickList.clear();
            source.PickObjectsInBox(&box, &g_PickList);
            // The limit applies to the objects picked in the view, not to those found by icon or
            // on the map.
            if (g_PickList.size() > 200) g_PickList.resize(200);
            objects.insert(g_PickList.begin(), g_PickList.end());
        }
    }
    // Cleared before the early return, so an empty box does not keep the tint of the previous one.
    g_bBoxHasForeign = 0;
    g_bBoxHasOwn = 0;
    if (objects.empty()) return;
    std::vector<uint16_t> entries;
    for (uint16_t oi : objects) {
        // The search results were added unchecked, so ids that are no longer valid are dropped
        // here, before they are looked up or drawn.
        if (!valid(oi)) continue;
        if (IsLocalPlayersObject(oi)) g_bBoxHasOwn = 1;
        else g_bBoxHasForeign = 1;
        entries.push_back(oi);
    }
    HighlightObjects(entries);
    // Two passes over all objects, so that every marker drawn with flag 1 comes before the first
    // one with flag 0.
    for (uint16_t oi : entries) source.DrawSelectionMarkers(pDevice, oi, 1, 0.4f);
    for (uint16_t oi : entries) source.DrawSelectionMarkers(pDevice, oi, 0, 0.6f);
    g_PickList.clear();
}

void DrawSelectionBoxOverlay(IDirect3DDevice3* pDevice)
{
    CSelectionSource& source = SelectionSource();
    RECT box = {};
    bool bOtherView = false;
    if (!source.GetBox(&box, &bOtherView)) return;
    if (source.IsRightDrag()) return;
    // Each call must append three sets, since the colours below are read at indices up to 11.
    if (g_CornerWaves.empty())
        for (int corner = 0; corner < 4; ++corner) GenerateSineWaveSets(3, 10, g_CornerWaves, 0.2f, 10.0f, RandUnit, RandUnit);
    // Seconds wrapped at about two pi, which keeps the argument of the waves small: 10000 ms gives
    // 10 - 6.283 = 3.717.
    const float t = std::fmod(float(timeGetTime()) / 1000.0f, 6.283185005187988f);
    uint32_t adwColours[4];
    for (int corner = 0; corner < 4; ++corner)
        adwColours[corner] = SelectionCornerColour(&g_CornerWaves[size_t(corner) * 3], t, g_bBoxHasOwn, g_bBoxHasForeign);
    if (g_pMarkerTexture && !g_bMarkerTextureFilled) FillMarkerTexture(g_pMarkerTexture);
    // The order is left, right, top, bottom, unlike that of RECT.
    DrawSelectionRect(pDevice, box.left, box.right, box.top, box.bottom, adwColours, g_pMarkerTexture, bOtherView);
}

void DrawSelectionRect(IDirect3DDevice3* pDevice, int nLeft, int nRight, int nTop, int nBottom,
                       const uint32_t adwColours[4], IDirect3DTexture2* pTexture, bool bOtherView)
{
    if (!pDevice) return;
    // The fan uses the first four corners; the fifth vertex repeats the first so that the line
    // strip closes the outline.
    BoxVertex v[5] = {
        {float(nLeft), float(nTop), 0.0f, 1.0f, adwColours[0], 0.0f, 1.0f},
        {float(nRight), float(nTop), 0.0f, 1.0f, adwColours[1], 1.0f, 1.0f},
        {float(nRight), float(nBottom), 0.0f, 1.0f, adwColours[2], 1.0f, 0.0f},
        {float(nLeft), float(nBottom), 0.0f, 1.0f, adwColours[3], 0.0f, 0.0f},
        {float(nLeft), float(nTop), 0.0f, 1.0f, adwColours[0], 0.0f, 1.0f},
    };
    Check(pDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, 0), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE), __LINE__);
    Check(pDevice->SetTexture(0, pTexture), __LINE__);
    Check(pDevice->SetTexture(1, pTexture), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, _Src_Blend_Fill), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, _Dest_Blend_Fill), __LINE__);
    // The vertices are already in screen coordinates, but the device still needs the viewport of
    // the view the box belongs to.
    const CViewport& view = viewport[bOtherView ? 2 : 0];
    if (g_lpD3DDevice2 && view.m_pViewport) Check(g_lpD3DDevice2->SetCurrentViewport(view.m_pViewport), __LINE__);
    Check(pDevice->DrawPrimitive(D3DPT_TRIANGLEFAN, kBoxVertexFormat, v, 4, 0), __LINE__);
    // Only the blend changes between the two draws, and the outline comes second so that it lies
    // over the fill.
    Check(pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, _Src_Blend_Lines), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, _Dest_Blend_Lines), __LINE__);
    Check(pDevice->DrawPrimitive(D3DPT_LINESTRIP, kBoxVertexFormat, v, 5, 0), __LINE__);
    // These three states are set to fixed values, not to what they were on entry. Blend factors,
    // textures and viewport stay as set here, so later drawing must choose its own.
    Check(pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE), __LINE__);
    Check(pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE), __LINE__);
}
