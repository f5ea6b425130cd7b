/*
 * Draws the glowing markers around objects. CollectMarkedObject stores an object with its world
 * matrix while the scene is drawn; DrawCollectedMarkers later draws the stored records in style 0
 * and empties the list. DrawSelectionMarkers does the work for one record: a shape from the
 * bounding box, a base colour from hit points or style, random shimmer for each vertex, and where
 * wanted an outline and a transporter's route. The noise table and the device's line capability
 * are set up at the first draw and kept until ResetSelectionMarkers.
 */
#include "interface/SelectionMarkers.h"

#include "effects/HsvColour.h"
#include "economy/ResourceTransporter.h"
#include "economy/Resources.h"
#include "landscape/Landscape.h"
#include "landscape/TerrainCamera.h"
#include "match/MatchGlobals.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "shell/Shell.h"

#include "3DObject.h"
#include "Camera.h"
#include "Direct3DDevice.h"
#include "DebugStream.h"
#include "3derr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

std::vector<MarkerRecord> g_MarkerRecords;

namespace {

constexpr float kTwoPi = 6.2831855f;
// Twelve vertices with three lists each, for hue, saturation and value, make 36; a shape with more
// vertices would need more lists.
constexpr int kNoiseLists = 36;
constexpr int kWaves = 5;
constexpr float kInfantryFootprint = 0.8f;
constexpr float kInfantryHeight = 0.9f;
constexpr float kHighlightLift = 2.0f;
constexpr float kHighlightWidening = 1.2f;
constexpr float kRouteLift = 5.0f;

// One sine wave: A is its amplitude, W its angular speed in radians a second, P its starting
// phase.
struct Wave {
    float A, W, P;
};
std::vector<Wave> s_Noise;   // kNoiseLists lists of kWaves
int s_nLineAntialias = -1;   // -1 until read from the device

// Triples into the twelve vertices of style 0: the first 24 indices join vertices 0-3 to 4-7, the
// other 24 join 0-3 to 8-11. Both tables depend on the vertex order in BuildMarkerShape.
const uint16_t kBandIndices[48] = {0, 7, 3, 0, 4, 7, 1, 0, 5, 0, 4, 5, 2, 1, 6, 1, 5, 6, 2, 3, 6, 3, 7, 6,
                                   0, 3, 8, 8, 3, 11, 0, 1, 8, 1, 8, 9, 1, 2, 9, 2, 9, 10, 3, 2, 11, 2, 11, 10};
const uint16_t kTriangleIndices[36] = {0, 2, 4, 0, 4, 3, 3, 4, 6, 3, 6, 7, 8, 6, 4, 8, 4, 5,
                                       5, 4, 2, 5, 2, 1, 3, 7, 8, 3, 8, 5, 0, 3, 5, 0, 5, 1};

float Noise(int nList, DWORD t)
{
    float fSum = 0.0f;
    for (int i = 0; i < kWaves; ++i) {
        const Wave& w = s_Noise[size_t(nList * kWaves + i)];
        // The wave's period in milliseconds: W = 2 gives 3141. Taking the time modulo the period
        // first keeps the number small, so that float does not lose the milliseconds on a large
        // clock value. The minimum of 1 prevents a division by zero.
        const float fPeriod = std::trunc(6283.1855f / w.W);
        const DWORD dwPeriod = fPeriod >= 1.0f ? DWORD(fPeriod) : 1;
        fSum += w.A * std::sin(std::fmod(float(t % dwPeriod) / 1000.0f * w.W + w.P, kTwoPi));
    }
    return fSum / float(kWaves);
}

// Scales 0..1 to a byte and clamps, so that a bright value cannot spill into the neighbouring
// channel when packed: 0.5 gives 127, 1.2 gives 255.
uint32_t Channel(float v)
{
    const float f = v * 255.0f;
    return f <= 0.0f ? 0u : (f >= 255.0f ? 255u : uint32_t(f));
}

void FirstCall(IDirect3DDevice3* pDevice)
{
    if (s_Noise.empty()) {
        s_Noise.resize(size_t(kNoiseLists * kWaves));
        for (Wave& w : s_Noise) {
            w.A = RandUnit();
            w.W = 0.5f + 10.0f * RandUnit();
            w.P = kTwoPi * RandUnit();
        }
    }
    if (s_nLineAntialias < 0) {
        D3DDEVICEDESC hw = {}, hel = {};
        // Direct3D wants dwSize filled in before GetCaps.
        hw.dwSize = hel.dwSize = sizeof(D3DDEVICEDESC);
        // Set before the query, so a failed one counts as no antialiasing and is not repeated at
        // each draw.
        s_nLineAntialias = 0;
        if (pDevice->GetCaps(&hw, &hel) == D3D_OK)
            s_nLineAntialias = (hw.dpcLineCaps.dwRasterCaps & D3DPRASTERCAPS_ANTIALIASEDGES) ? 1 : 0;
    }
}

// The id must still lead back to this very object; an id now held by another object does not pass.
bool IsLive(const CGameObject* p) { return p && IsValidObjectId(p->m_oi) && GetGameObject(p->m_oi) == p; }

struct ColourVertex {
    Vec3 v;
    uint32_t dwColour;
};

void DrawRoute(IDirect3DDevice3* pDevice, CGameObject* pObject, const C3DMatrix& mRecord)
{
    auto* pTransporter = dynamic_cast<CResourceTransporter*>(pObject);
    if (!pTransporter) return;
    uint16_t oiSource = 0xFFFF, oiDestination = 0xFFFF;
    TransporterRouteEnds(pObject, &oiSource, &oiDestination);
    CGameObject* pSource = GetGameObject(oiSource);
    CGameObject* pDestination = GetGameObject(oiDestination);
    if (!pSource && !pDestination) return;
    const int nLoad = pTransporter->m_resourceCurrentLoad;
    // A load code outside the table draws black. Rcolors keeps red in the low byte, whereas the
    // packed vertex colour has it in bits 16 to 23, hence the unpacking and repacking.
    const uint32_t c = (nLoad >= 0 && nLoad < kResourceCodes) ? Rcolors[nLoad] : 0;
    const float r = float(c & 0xFF) / 255.0f, g = float((c >> 8) & 0xFF) / 255.0f, b = float((c >> 16) & 0xFF) / 255.0f;
    float hsv[3], dark[3], bright[3];
    RgbToHsv(hsv, r, g, b);
    // Both ends keep the load's hue: the line starts dark and greyish at the source, has the plain
    // colour at the transporter and is brightest at the destination, which shows the direction.
    HsvToRgb(dark, hsv[0], 0.1f, 0.1f);
    HsvToRgb(bright, hsv[0], 1.0f, 1.0f);
    auto pack = [](float pr, float pg, float pb) { return Channel(pr) << 16 | Channel(pg) << 8 | Channel(pb); };
    const uint32_t C = pack(r, g, b), Cdark = pack(dark[0], dark[1], dark[2]), Cbright = pack(bright[0], bright[1], bright[2]);
    auto ground = [](const CGameObject* p) {
        Vec3 v = p->vPos;
        // The height comes from the terrain rather than from the object, lifted by 5 to stay above
        // the ground; without a landscape the ground counts as 0.
        v.y = (g_pLandscape ? g_pLandscape->GetHeight(v.x, v.z, 0.0f) : 0.0f) + kRouteLift;
        return v;
    };
    // A line list takes points in pairs, so the transporter's point appears twice when both ends
    // exist: four points at most, two when one end is missing.
    ColourVertex pts[4];
    DWORD n = 0;
    if (pSource) {
        pts[n++] = {ground(pSource), Cdark};
        pts[n++] = {ground(pObject), C};
    }
    if (pDestination) {
        pts[n++] = {ground(pObject), C};
        pts[n++] = {ground(pDestination), Cbright};
    }
    // The points are already in world coordinates, so the world matrix must be the identity here.
    // The record's matrix is put back at the end, also after a failed draw.
    C3DMatrix identity(1);
    pDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&identity));
    D3DDRAWPRIMITIVESTRIDEDDATA data = {};
    data.position = {&pts[0].v, sizeof(ColourVertex)};
    data.diffuse = {&pts[0].dwColour, sizeof(ColourVertex)};
    const HRESULT hr = pDevice->DrawPrimitiveStrided(D3DPT_LINELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, &data, n, 0);
    g_hrLastError = hr;
    if (ResultFailed(hr))
        ReportFailedCall("select", __LINE__,
                         "device->DrawPrimitiveStrided(D3DPT_LINELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, &data, Npts, 0)", hr);
    pDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(const_cast<C3DMatrix*>(&mRecord)));
}

} // namespace

void ResetSelectionMarkers()
{
    // The next draw asks the device again and rolls new waves.
    s_nLineAntialias = -1;
    s_Noise.clear();
}

bool SelectionMarkerShimmerMade() { return !s_Noise.empty(); }

void CollectMarkedObject(C3DObject* pNode)
{
    if (!pNode || !IsGameObjectNode(pNode) || !g_lpD3DDevice3) return;
    CGameObject* pObject = AsGameObject(pNode);
    if (!IsLive(pObject)) return;
    MarkerRecord record;
    record.pObject = pObject;
    // This has to be called while the device's world transform is still the node's own; the
    // object's stored matrix serves only when the device cannot tell.
    if (g_lpD3DDevice3->GetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&record.mWorld)) != D3D_OK)
        record.mWorld = pObject->mWorld;
    g_MarkerRecords.push_back(record);
}

MarkerRecord MarkerRecordOf(CGameObject* pObject)
{
    MarkerRecord record;
    record.pObject = pObject;
    // Uses the object's own matrix, so it needs no device and no scene being drawn. A null object
    // gives a record that DrawSelectionMarkers turns down.
    if (pObject) record.mWorld = pObject->mWorld;
    return record;
}

void DrawCollectedMarkers(IDirect3DDevice3* pDevice)
{
    // Objects may have gone between collecting and drawing, so they are tested again. Clearing the
    // list makes a record last for one drawing only.
    for (const MarkerRecord& record : g_MarkerRecords)
        if (IsLive(record.pObject)) DrawSelectionMarkers(pDevice, &record, 0, 1.0f);
    g_MarkerRecords.clear();
}

MarkerShape BuildMarkerShape(const Vec3& lo, const Vec3& hi, uint32_t dwType, int nStyle)
{
    MarkerShape s;
    float x0 = lo.x, x1 = hi.x, z0 = lo.z, z1 = hi.z;
    const float h = hi.y - lo.y;
    // The heights follow from the box's height alone: for h = 10 the lower edge is 2.3, the upper
    // 3.7 and the middle 3.0; a structure gets half of that, 1.15, 1.85 and 1.5.
    float a = 0.23f * h, b = 0.37f * h, c = (a + b) / 2.0f;
    if (dwType & TYPE_STRUCTURE) {
        a /= 2.0f;
        b /= 2.0f;
        c /= 2.0f;
    }
    if (HasType(dwType, TYPE_PERSON)) {
        x0 *= kInfantryFootprint;
        x1 *= kInfantryFootprint;
        z0 *= kInfantryFootprint;
        z1 *= kInfantryFootprint;
        a *= kInfantryHeight;
        b *= kInfantryHeight;
        c *= kInfantryHeight;
    }
    if (nStyle == 1) {
        a += kHighlightLift;
        b += kHighlightLift;
        c += kHighlightLift;
    }
    s.a = a;
    s.b = b;
    s.c = c;
    if (nStyle == 0) {
        const float k = 1.1f;
        // The middle ring is 1.1 times as wide as the upper and lower ones, so the band bulges
        // outwards. It has to come first: DrawSelectionMarkers gives vertices 0-3 full brightness
        // and runs the outline through them.
        const Vec3 v[12] = {{k * x0, c, k * z0}, {k * x0, c, k * z1}, {k * x1, c, k * z1}, {k * x1, c, k * z0},
                            {x0, b, z0},         {x0, b, z1},         {x1, b, z1},         {x1, b, z0},
                            {x0, a, z0},         {x0, a, z1},         {x1, a, z1},         {x1, a, z0}};
        std::copy(v, v + 12, s.v);
        s.nVertices = 12;
    } else {
        // The other style is a triangle in three layers, with two corners at z0 and the tip in the
        // middle of z1; the widened layer sits at the middle height.
        const float mx = (x0 + x1) / 2.0f, w = kHighlightWidening;
        const Vec3 v[9] = {{x0, a, z0},         {x1, a, z0},     {mx, a, z1},         {w * x0, c, w * z0}, {mx, c, w * z1},
                           {w * x1, c, w * z0}, {mx, b, z1},     {x0, b, z0},         {x1, b, z0}};
        std::copy(v, v + 9, s.v);
        s.nVertices = 9;
    }
    return s;
}

void MarkerBaseColour(float afHsv[3], int nStyle, float r, bool bFollow, int nFireMode)
{
    float lo[3], hi[3];
    // A known fire mode overrides the other colours, including the dimming at the end.
    if (nStyle == 1 && nFireMode >= 0 && nFireMode <= 3) {
        static const float kFire[4][3] = {{100, 0, 0}, {0, 100, 0}, {0, 0, 100}, {100, 100, 0}};
        RgbToHsv(afHsv, kFire[nFireMode][0], kFire[nFireMode][1], kFire[nFireMode][2]);
        return;
    }
    if (nStyle == 0) {
        RgbToHsv(lo, 1.0f, 0.0f, 0.0f);
        RgbToHsv(hi, 0.0f, 1.0f, 0.0f);
    } else {
        RgbToHsv(lo, 0.0f, 0.3f, 0.0f);
        if (bFollow)
            RgbToHsv(hi, 0.0f, 0.65f, 0.75f);
        else
            RgbToHsv(hi, 0.15f, 0.15f, 0.5f);
    }
    // Mixing in HSV takes the hue from red through yellow to green: half the hit points give hue
    // 60, a clear yellow, where mixing RGB would give a dull one.
    for (int i = 0; i < 3; ++i) afHsv[i] = lo[i] + (hi[i] - lo[i]) * r;
    if (nStyle == 1) afHsv[2] *= bFollow ? 1.0f : 0.3f;
}

// The shimmer grows with damage: 0.05 at full hit points, 0.2 at half and 0.35 at none.
float MarkerShimmer(float r) { return 0.05f + 0.3f * (1.0f - r); }

bool MarkerOutlineWanted(bool bAntialias, int nStyle, float d, bool bStructure)
{
    // With antialiased lines the style 0 marker is outlined at any distance; otherwise the outline
    // appears only far away, beyond 1500 for structures and 450 for the rest.
    if (bAntialias && nStyle == 0) return true;
    return d > (bStructure ? 1500.0f : 450.0f);
}

void TransporterRouteEnds(CGameObject* pObject, uint16_t* poiSource, uint16_t* poiDestination)
{
    *poiSource = *poiDestination = 0xFFFF;
    auto* p = dynamic_cast<CResourceTransporter*>(pObject);
    if (!p) return;
    // One assigned end is enough to use the assigned pair, even if the other is kNoObject; the
    // dedicated path's ends count only when neither is assigned.
    if (p->m_oiSource != kNoObject || p->m_oiDestination != kNoObject) {
        *poiSource = p->m_oiSource;
        *poiDestination = p->m_oiDestination;
    } else if (p->m_bOnDedicatedPath) {
        *poiSource = p->m_oiTransferFrom;
        *poiDestination = p->m_oiTransferTo;
    }
}

// Returns 1 when the marker was drawn and 0 for a missing device or record or an object no longer
// live. The device's world transform is left at the record's matrix.
int DrawSelectionMarkers(IDirect3DDevice3* pDevice, const MarkerRecord* pRecord, int nStyle, float fAlpha)
{
    if (!pDevice || !pRecord) return 0;
    CGameObject* O = pRecord->pObject;
    if (!IsLive(O)) return 0;
    FirstCall(pDevice);
    pDevice->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(const_cast<C3DMatrix*>(&pRecord->mWorld)));
    const MarkerShape shape = BuildMarkerShape(O->aBox[0], O->aBox[7], O->Type, nStyle);
    float d = 0.0f;
    if (g_pCurrentCamera) {
        Vec3 v;
        // In view space the camera is the origin, so the vector's length is the distance. Without
        // a camera it stays 0 and no outline is drawn on account of distance.
        VectorTransform(&v, O->GetWorldPosition(), &g_pCurrentCamera->GetViewMatrix());
        d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    const float fMax = float(O->GetMaxHitPoints());
    // A maximum of 0 gives ratio 0 instead of a division by zero.
    float r = fMax != 0.0f ? float(O->GetHitPoints()) / fMax : 0.0f;
    const bool bFollow = g_pMainCamera && g_pMainCamera->_Follow_Mode;
    int nFireMode = -1;
    if (nStyle == 1) {
        // In this style hit points do not affect the colour: the fixed ratio gives a shimmer of
        // 0.11. The fire mode is shown only for the local player's own armed units.
        r = 0.8f;
        fAlpha *= 0.53f;
        if ((O->Type & TYPE_ARMED) && O->m_wPlayer == g_nLocalPlayer)
            if (CArmed* pArmed = O->AsArmedObject()) nFireMode = pArmed->AM;
    }
    float base[3];
    MarkerBaseColour(base, nStyle, r, bFollow, nFireMode);
    const float k = MarkerShimmer(r);
    const DWORD t = timeGetTime();
    uint32_t colours[12];
    for (int i = 0; i < shape.nVertices; ++i) {
        // Vertex i uses noise lists 3i to 3i+2. Hue is in degrees, so its shimmer is scaled by 360
        // and clamped rather than wrapped, which keeps a red marker from jumping to the far end of
        // the scale.
        const float h = std::clamp(base[0] + 360.0f * k * Noise(3 * i, t), 0.0f, 360.0f);
        const float s = std::clamp(base[1] + k * Noise(3 * i + 1, t), 0.0f, 1.0f);
        const float v = std::clamp(base[2] + k * Noise(3 * i + 2, t), 0.0f, 1.0f);
        float rgb[3];
        HsvToRgb(rgb, h, s, v);
        // Vertices from 4 on get 8 percent, so the glow fades away from the bright ones. fAlpha
        // scales the colour itself, since the packed value leaves the alpha byte at 0.
        const float f = (i < 4 ? 1.0f : 0.08f) * fAlpha;
        colours[i] = Channel(rgb[0] * f) << 16 | Channel(rgb[1] * f) << 8 | Channel(rgb[2] * f);
    }
    D3DDRAWPRIMITIVESTRIDEDDATA data = {};
    data.position = {const_cast<Vec3*>(&shape.v[0]), sizeof(Vec3)};
    data.diffuse = {colours, sizeof(uint32_t)};
    if (nStyle == 0)
        pDevice->DrawIndexedPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, &data, 12,
                                             const_cast<uint16_t*>(kBandIndices), 48, 0);
    else
        pDevice->DrawIndexedPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, &data, 9,
                                             const_cast<uint16_t*>(kTriangleIndices), 36, 0);
    if (MarkerOutlineWanted(s_nLineAntialias == 1, nStyle, d, (O->Type & TYPE_STRUCTURE) != 0)) {
        struct OutlineVertex {
            Vec3 v;
            uint32_t c;
            float u, w;
        } line[5];
        // Vertex 0 is repeated to close the line strip.
        const int order[5] = {0, 1, 2, 3, 0};
        for (int i = 0; i < 5; ++i) line[i] = {shape.v[order[i]], colours[order[i]], 0.0f, 0.0f};
        D3DDRAWPRIMITIVESTRIDEDDATA ld = {};
        ld.position = {&line[0].v, sizeof(OutlineVertex)};
        ld.diffuse = {&line[0].c, sizeof(OutlineVertex)};
        ld.textureCoords[0] = {&line[0].u, sizeof(OutlineVertex)};
        // Edge antialiasing is on for this strip alone, so later drawing is not affected.
        if (s_nLineAntialias == 1) pDevice->SetRenderState(D3DRENDERSTATE_EDGEANTIALIAS, TRUE);
        pDevice->DrawPrimitiveStrided(D3DPT_LINESTRIP, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, &ld, 5, 0);
        if (s_nLineAntialias == 1) pDevice->SetRenderState(D3DRENDERSTATE_EDGEANTIALIAS, FALSE);
    }
    if ((O->Type == 0x201 || O->Type == 0x204) && O->m_wPlayer == g_nLocalPlayer) DrawRoute(pDevice, O, pRecord->mWorld);
    return 1;
}
