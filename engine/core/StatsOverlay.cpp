/*
 * Measures the frame rate and prints two lines of statistics onto the back buffer. Create makes a
 * font and one off-screen surface per line; each Update then counts the frame, redraws the visible
 * lines with GDI and copies them over with black left out. The measured text sizes link these
 * steps: drawing stores them, and blitting uses them to place and cut the lines. Two installed
 * callbacks supply the view area and the camera position.
 */
#include "StatsOverlay.h"

#include "Direct3DDevice.h"
#include "ShellServices.h"
#include "ddutil.h"
#include "directx.h"

#include <atomic>
#include <cfenv>
#include <cstdarg>
#include <cstdio>

CStatsOverlay g_StatsOverlay;
CStatsOverlay& g_FrameRate = g_StatsOverlay;
float& g_fCurrentFrameRate = g_StatsOverlay.m_fFrameRate;

float g_fYon = 5000.0f;
int32_t g_nRenderCountO = 0;
int32_t g_nRenderCountS = 0;
int32_t g_nRenderCountP = 0;
int32_t g_nRenderCountC = 0;
int32_t& g_nDrawCalls = g_nRenderCountP;
int32_t& g_nReusedVertices = g_nRenderCountC;
uint32_t g_dwSliceLength = 300;

namespace {

StatsViewAreaFn s_pfnViewArea = nullptr;
StatsCameraPositionFn s_pfnCameraPosition = nullptr;

// COLORREF holds blue, green, red from the high byte down, so 0x1464E6 is red 0xE6, green 0x64,
// blue 0x14. The grey counter background differs from the black colour key and is copied as a
// solid box, while the black background of the view line is left out by the blit.
constexpr COLORREF kCountersText = 0x1464E6;
constexpr COLORREF kCountersBack = 0x323232;
constexpr COLORREF kViewText = 0xFFFF00;
constexpr COLORREF kViewBack = 0;

// Draws the text at (0, 0) of the surface on an opaque background and measures it.
void DrawLine(LPDIRECTDRAWSURFACE pSurface, HFONT hFont, const std::string& text, COLORREF textColour,
              COLORREF backColour, SIZE* pSize)
{
    HDC hdc = nullptr;
    // On failure *pSize keeps its former value, so the next blit uses the size of the last text
    // that was drawn.
    if (pSurface->GetDC(&hdc) != DD_OK || !hdc) return;
    HGDIOBJ hOld = SelectObject(hdc, hFont);
    SetTextColor(hdc, textColour);
    SetBkColor(hdc, backColour);
    SetBkMode(hdc, OPAQUE);
    GetTextExtentPoint32(hdc, text.c_str(), int(text.size()), pSize);
    RECT rect = {0, 0, pSize->cx, pSize->cy};
    ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rect, text.c_str(), UINT(text.size()), nullptr);
    // The font must be out of the DC before the DC goes back; otherwise Free could not delete it
    // properly.
    SelectObject(hdc, hOld);
    pSurface->ReleaseDC(hdc);
}

LPDIRECTDRAWSURFACE MakeLineSurface(int nHeight)
{
    LPDIRECTDRAWSURFACE pSurface = CreatePlainSurface(g_nScreenWidth, nHeight, DDSCAPS_SYSTEMMEMORY);
    if (pSurface) {
        DDCOLORKEY key = {0, 0};
        pSurface->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    return pSurface;
}

void ReleaseSurface(LPDIRECTDRAWSURFACE* ppSurface)
{
    if (*ppSurface) {
        (*ppSurface)->Release();
        *ppSurface = nullptr;
    }
}

std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    // The C library rounds printed digits in the thread's rounding mode; the world runs
    // toward zero, but a printed 29.99 reads 30.0.
    int nMode = fegetround();
    fesetround(FE_TONEAREST);
    // Longer text is cut to 511 characters; vsnprintf still terminates it.
    char buffer[512];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(buffer, sizeof buffer, pszFormat, args);
    va_end(args);
    fesetround(nMode);
    return buffer;
}

} // namespace

void SetStatsViewAreaSource(StatsViewAreaFn pfn) { s_pfnViewArea = pfn; }
void SetStatsCameraSource(StatsCameraPositionFn pfn) { s_pfnCameraPosition = pfn; }

CStatsOverlay::CStatsOverlay()
    : m_lpCounterSurface(nullptr), m_lpViewSurface(nullptr), m_bShowView(0), m_bShowCounters(0), m_hFont(nullptr),
      m_sizeCounters{0, 0}, m_sizeView{0, 0}, m_fFrameRate(0.0f), m_nFrames(0), m_nFramesAtMeasure(0), m_dwTime(0),
      m_dwMeasureTime(0), m_fFrameRateSum(0.0f), m_nFrameRateSamples(0)
{
}

void CStatsOverlay::Create()
{
    // Makes a second Create possible without leaking the font and the surfaces of the first.
    Free();
    m_hFont = CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         DEFAULT_QUALITY, VARIABLE_PITCH, "Arial");
    // The height of one digit becomes the height of both surfaces. Without a screen DC it stays 0,
    // CreatePlainSurface refuses the size, and Show then finds no surface to show.
    SIZE size = {0, 0};
    if (HDC hdc = GetDC(nullptr)) {
        HGDIOBJ hOld = SelectObject(hdc, m_hFont);
        GetTextExtentPoint32(hdc, "0", 1, &size);
        SelectObject(hdc, hOld);
        ReleaseDC(nullptr, hdc);
    }
    m_sizeCounters = size;
    m_sizeView = size;
    m_lpCounterSurface = MakeLineSurface(size.cy);
    m_lpViewSurface = MakeLineSurface(size.cy);
    Hide();
}

void CStatsOverlay::Free()
{
    // The show flags are left as they are. The draw and blit steps test the surface pointers too,
    // so an Update after Free still counts frames but draws nothing.
    ReleaseSurface(&m_lpCounterSurface);
    ReleaseSurface(&m_lpViewSurface);
    if (m_hFont) {
        DeleteObject(m_hFont);
        m_hFont = nullptr;
    }
}

void CStatsOverlay::Show()
{
    m_bShowCounters = m_lpCounterSurface != nullptr;
    m_bShowView = m_lpViewSurface != nullptr;
}

void CStatsOverlay::Hide()
{
    m_bShowCounters = 0;
    m_bShowView = 0;
}

void CStatsOverlay::Update(DWORD dwTime)
{
    CountFrame(dwTime);
    DrawCounters();
    DrawViewInfo();
    Blit();
}

void CStatsOverlay::CountFrame(DWORD dwTime)
{
    ++m_nFrames;
    m_dwTime = dwTime;
    // Unsigned, so a wrap of the clock does no harm. The rate covers the real span and not a
    // nominal 3000 ms: 90 frames in 3010 ms give 90 * 1000 / 3010 = 29.9.
    uint32_t dwElapsed = m_dwTime - m_dwMeasureTime;
    if (dwElapsed > 3000) {
        // The keyboard thread reads the rate while the frame measures it.
        const float fRate = float(double(m_nFrames - m_nFramesAtMeasure) * 1000.0 / double(dwElapsed));
        std::atomic_ref<float>(m_fFrameRate).store(fRate, std::memory_order_relaxed);
        m_dwMeasureTime = m_dwTime;
        m_nFramesAtMeasure = m_nFrames;
        // The average takes every measurement with equal weight, whatever the length of its span.
        m_fFrameRateSum += fRate;
        ++m_nFrameRateSamples;
    }
}

float CStatsOverlay::AverageFrameRate() const
{
    return m_nFrameRateSamples > 0 ? m_fFrameRateSum / float(m_nFrameRateSamples) : 0.0f;
}

std::string CStatsOverlay::CountersText() const
{
    return Format("%d %d %3.1f %4d-O %4d-S %4d-P %04d-C", int(FloatToInt(g_fYon)), int(g_dwSliceLength),
                  double(m_fFrameRate), int(g_nRenderCountO), int(g_nRenderCountS), int(g_nRenderCountP),
                  int(g_nRenderCountC));
}

std::string CStatsOverlay::ViewInfoText() const
{
    Vec3 position;
    if (s_pfnCameraPosition) s_pfnCameraPosition(&position);
    char chDevice = g_bHardwareRender ? 'H' : 'S';
    const char* pszModel = g_3DDeviceInfo.ColorModel == D3DCOLOR_RGB ? "RGB" : "MONO";
    return Format("%dx%dx%d(%c - %s) (%6.2f,%6.2f,%6.2f)", int(g_nScreenWidth), int(g_nScreenHeight),
                  int(g_dwDisplayBPP), chDevice, pszModel, double(position.x), double(position.y),
                  double(position.z));
}

void CStatsOverlay::DrawCounters()
{
    if (!m_bShowCounters || !m_lpCounterSurface) return;
    DrawLine(m_lpCounterSurface, m_hFont, CountersText(), kCountersText, kCountersBack, &m_sizeCounters);
}

void CStatsOverlay::DrawViewInfo()
{
    if (!m_bShowView || !m_lpViewSurface) return;
    DrawLine(m_lpViewSurface, m_hFont, ViewInfoText(), kViewText, kViewBack, &m_sizeView);
}

void CStatsOverlay::Blit()
{
    if ((!m_bShowCounters && !m_bShowView) || !g_lpBackBuffer) return;
    // The whole screen is the default; an installed source may overwrite it.
    RECT area = {0, 0, g_nScreenWidth, g_nScreenHeight};
    if (s_pfnViewArea) s_pfnViewArea(&area);
    // Centres a text in the area, with half a pixel added before the conversion: a text 200 wide
    // in an area from 0 to 640 gives 0.5 * 440 + 0.5 = 220.5.
    auto left = [&](const SIZE& text) {
        return area.left + FloatToInt(0.5f * float(area.right - area.left - text.cx) + 0.5f);
    };
    if (m_bShowCounters && m_lpCounterSurface) {
        // Only the measured extent is copied. The surface is as wide as the screen and may still
        // hold the end of an earlier, longer text to the right of it.
        RECT source = {0, 0, m_sizeCounters.cx, m_sizeCounters.cy};
        g_lpBackBuffer->BltFast(DWORD(left(m_sizeCounters)), DWORD(area.top), m_lpCounterSurface, &source,
                                DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    }
    if (m_bShowView && m_lpViewSurface) {
        RECT source = {0, 0, m_sizeView.cx, m_sizeView.cy};
        g_lpBackBuffer->BltFast(DWORD(left(m_sizeView)), DWORD(area.bottom - m_sizeView.cy), m_lpViewSurface,
                                &source, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    }
}
