/*
 * Colours and draws a ball of vertices at the main camera's look-at point. The ball and a set of
 * random sine waves are built once into a shared marker and reused until it is freed. Every draw
 * recomputes the vertex colours from those waves and the game time, then hands positions and
 * colours to Direct3D as separate strided streams. DrawLookAtMarker does not ask
 * LookAtMarkerWanted itself, so the caller has to.
 */
#include "landscape/LookAtMarker.h"

#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "effects/HsvColour.h"
#include "interface/MarkerRenderStates.h"
#include "landscape/CameraInput.h"
#include "shell/Shell.h"
#include "shell/LoopDriver.h"

#include "Direct3DDevice.h"
#include "FvfMesh.h"

#include "win/d3d.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kRadius = 5.3f;
constexpr UINT kRings = 5;
constexpr UINT kSegments = 5;
constexpr int kTerms = 5;
// Scales the averaged wave: a mean of 0.2 shifts the hue by 0.2 * 0.5 * 360 = 36 degrees, and
// saturation or value by 0.1.
constexpr float kSwing = 0.5f;
constexpr float kBrightness = 0.53f;
constexpr float kTwoPi = 6.2831855f;

struct Marker {
    std::unique_ptr<D3DVERTEX[]> vertices;
    DWORD nVertices = 0;
    // With 15 terms per vertex, vertex 2 has its hue list at 30, its saturation list at 35 and its
    // value list at 40.
    std::vector<MarkerWaveTerm> waves;   // 3 lists of kTerms per vertex: hue, saturation, value
    std::vector<uint32_t> colours;
    // Holds raw pointers into vertices and colours, so neither may be reallocated while the marker
    // lives.
    D3DDRAWPRIMITIVESTRIDEDDATA strided = {};
};
std::unique_ptr<Marker> g_pMarker;

float Swing(const MarkerWaveTerm* pTerms, int nTerms, DWORD dwTime)
{
    if (nTerms <= 0) return 0.0f;
    float fSum = 0.0f;
    for (int i = 0; i < nTerms; ++i) {
        const MarkerWaveTerm& term = pTerms[i];
        // The wave's period in whole milliseconds keeps the phase exact however long the
        // game runs.
        const float fPeriod = term.fFrequency > 0.0f ? std::trunc(6283.1855f / term.fFrequency) : 0.0f;
        // Frequency 2 gives 3141 ms, so time 10000 becomes 577 ms and tau 0.577. The upper bound
        // keeps the cast within 32 bits; a period of 0 leaves the term constant at its phase.
        const DWORD dwPeriod = fPeriod >= 1.0f && fPeriod < 4.0e9f ? DWORD(fPeriod) : 0;
        const float tau = dwPeriod ? float(dwTime % dwPeriod) / 1000.0f : 0.0f;
        fSum += term.fAmplitude * std::sin(std::fmod(tau * term.fFrequency + term.fPhase, kTwoPi));
    }
    // The mean, unlike the sum, cannot exceed the largest amplitude however many terms there are.
    return fSum / float(nTerms);
}

float Clamp(float v, float fLo, float fHi) { return v < fLo ? fLo : (v > fHi ? fHi : v); }

uint32_t Channel(float v)
{
    const float f = v * 255.0f;
    return f <= 0.0f ? 0u : (f >= 255.0f ? 255u : uint32_t(f));
}

bool BuildMarker()
{
    auto pMarker = std::make_unique<Marker>();
    D3DVERTEX* pVertices = nullptr;
    GenerateEllipsoid(kRings, kSegments, kRadius, kRadius, kRadius, &pVertices, &pMarker->nVertices);
    // g_pMarker is still empty here, so the next draw tries the build again.
    if (!pVertices) return false;
    pMarker->vertices.reset(pVertices);
    pMarker->waves.resize(size_t(3) * pMarker->nVertices * kTerms);
    for (MarkerWaveTerm& term : pMarker->waves) {
        term.fAmplitude = RandUnit();
        term.fFrequency = 0.5f + 10.0f * RandUnit();
        term.fPhase = kTwoPi * RandUnit();
    }
    pMarker->colours.assign(pMarker->nVertices, 0u);
    // The stride is the whole vertex record: Direct3D reads the position and skips the record's
    // other fields.
    pMarker->strided.position = {&pMarker->vertices[0].x, sizeof(D3DVERTEX)};
    pMarker->strided.diffuse = {pMarker->colours.data(), sizeof(uint32_t)};
    // Moving the owner leaves the Marker at its heap address, so the strided pointers stay valid.
    g_pMarker = std::move(pMarker);
    return true;
}

} // namespace

uint32_t LookAtMarkerColour(const MarkerWaveTerm* pHue, const MarkerWaveTerm* pSaturation,
                            const MarkerWaveTerm* pValue, int nTerms, DWORD dwTime)
{
    float afBase[3];
    RgbToHsv(afBase, 0.35f, 0.35f, 0.25f);
    // Hue is clamped, not wrapped: a swing past 0 or 360 degrees rests at that end instead of
    // jumping to the other.
    const float fHue = Clamp(Swing(pHue, nTerms, dwTime) * kSwing * 360.0f + afBase[0], 0.0f, 360.0f);
    const float fSaturation = Clamp(Swing(pSaturation, nTerms, dwTime) * kSwing + afBase[1], 0.0f, 1.0f);
    const float fValue = Clamp(Swing(pValue, nTerms, dwTime) * kSwing + afBase[2], 0.0f, 1.0f);
    float afRgb[3];
    HsvToRgb(afRgb, fHue, fSaturation, fValue);
    return (Channel(afRgb[0] * kBrightness) << 16) | (Channel(afRgb[1] * kBrightness) << 8) |
           Channel(afRgb[2] * kBrightness);
}

bool LookAtMarkerWanted()
{
    const CCameraController* pController = g_CameraController.Peek();
    if (!pController || !pController->m_Options.m_bShowFocus) return false;
    return (g_pMainCamera && g_pMainCamera->_Look_At_Mode) || g_bRightDrag;
}

void DrawLookAtMarker()
{
    if (!g_pMainCamera || !g_lpD3DDevice3) return;
    if (!g_pMarker && !BuildMarker()) return;
    Marker& marker = *g_pMarker;
    // Read once, so that the whole ball is coloured for the same instant.
    const DWORD dwTime = GameTime();
    for (DWORD i = 0; i < marker.nVertices; ++i) {
        const MarkerWaveTerm* pLists = &marker.waves[size_t(3) * i * kTerms];
        marker.colours[i] = LookAtMarkerColour(pLists, pLists + kTerms, pLists + 2 * kTerms, kTerms, dwTime);
    }
    D3DMATRIX world = {};
    world._11 = world._22 = world._33 = world._44 = 1.0f;
    world._41 = g_pMainCamera->_Look_At_Point.x;
    world._42 = g_pMainCamera->_Look_At_Point.y;
    world._43 = g_pMainCamera->_Look_At_Point.z;
    g_lpD3DDevice3->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    SetMarkerRenderStates(g_lpD3DDevice3, true);
    // There is no index list: the order of the generated vertices alone forms the strip, so they
    // must not be reordered.
    g_lpD3DDevice3->DrawPrimitiveStrided(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_DIFFUSE, &marker.strided,
                                         marker.nVertices, 0);
    SetMarkerRenderStates(g_lpD3DDevice3, false);
}

void FreeLookAtMarker() { g_pMarker.reset(); }
