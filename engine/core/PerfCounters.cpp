// Profiling counters.
#include "PerfCounters.h"

#include "3dmath.h"
#include "DebugStream.h"
#include "directx.h"

#include <cstdio>
#include <string>

// Times named spans in performance-counter ticks, held in one global table, and turns them into
// milliseconds when a report is collected. RegisterProfileCounters must size the table first, as
// starts and stops ignore an index outside it. A start stores the time and its stop adds the
// difference; collecting also clears the table, so a report covers the span since the one before.
std::vector<CProfileCounter> g_ProfileCounters;
int64_t g_qwPerfFrequency = 0;
uint8_t g_bProfiling = 0;
uint8_t g_bProfilingSecond = 0;
uint8_t g_bProfileDisplay = 0;

namespace {

// The position is the counter's index, so the order must match the PROFILE_ constants: entry 5
// belongs to PROFILE_GET_TRANSFORM_MATRIX.
const char* const kNames[PROFILE_COUNTERS] = {
    "__Prerender", "__Render", "__Dumbslice", "__AiSlice", "__Set_Transform", "__Get_Transform_Matrix",
    "__Process_Vertices", "__Calc_Sphere_Bounds", "__Calc_Screen_Bounds", "__Get_World_Position",
    "__Landscape_Prerender", "__Draw_Primitive", "__Time_Per_Sync", "__Regulate", "__Pre_and_Render",
};

// One colour for each report line: the fifteen counters and the total.
const float kColours[16][3] = {
    {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {0.5f, 1, 0.3f}, {1, 0.5f, 1}, {0, 1, 1},
    {1, 0.3f, 0}, {0.3f, 0.8f, 1}, {0.2f, 0.5f, 1}, {1, 1, 1}, {1, 0, 1}, {0, 1, 0}, {0, 0, 0.5f},
    {0.5f, 0.5f, 0.5f},
};

int64_t Now()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

COLORREF ToColour(const Vec3* c)
{
    // Clamped because RGB keeps only a byte of each component: 2.0 gives 510, which would wrap to
    // 254 instead of 255.
    auto byte = [](float f) {
        const int v = FloatToInt(f * 255.0f);
        return v < 0 ? 0 : (v > 255 ? 255 : v);
    };
    return RGB(byte(c->x), byte(c->y), byte(c->z));
}

} // namespace

CProfileCounter::CProfileCounter()
{
    if (g_qwPerfFrequency == 0) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        g_qwPerfFrequency = f.QuadPart;
    }
}

void RegisterProfileCounters()
{
    g_ProfileCounters.resize(PROFILE_COUNTERS);
    for (int i = 0; i < PROFILE_COUNTERS; ++i)
        g_ProfileCounters[size_t(i)].m_strName = kNames[i];
}

void SetProfiling(uint8_t bEnable, uint8_t bSecond, uint8_t bDisplay)
{
    g_bProfiling = bEnable;
    g_bProfilingSecond = bSecond;
    g_bProfileDisplay = bDisplay;
}

void StartProfileCounter(int i)
{
    if (!g_bProfiling || i < 0 || size_t(i) >= g_ProfileCounters.size())
        return;
    // Starting a running counter again moves its start, so the earlier open span is lost; spans do
    // not nest.
    g_ProfileCounters[size_t(i)].m_bRunning = 1;
    g_ProfileCounters[size_t(i)].m_qwStart = Now();
}

void StopProfileCounter(int i)
{
    if (!g_bProfiling || i < 0 || size_t(i) >= g_ProfileCounters.size())
        return;
    CProfileCounter& c = g_ProfileCounters[size_t(i)];
    // Without this check a stop with no start would add the time since a stale or zero start.
    if (!c.m_bRunning)
        return;
    c.m_bRunning = 0;
    c.m_qwAccumulated += Now() - c.m_qwStart;
}

std::vector<std::string> CollectProfileReport()
{
    std::vector<std::string> lines;
    float total = 0.0f;
    char text[128];
    for (CProfileCounter& c : g_ProfileCounters) {
        // For example, 50000 ticks at 10000000 a second are 5.0 ms.
        const float ms = g_qwPerfFrequency ? float(c.m_qwAccumulated) * 1000.0f / float(g_qwPerfFrequency) : 0.0f;
        total += ms;
        std::snprintf(text, sizeof text, "%s %4.1f", c.m_strName.c_str(), double(ms));
        lines.push_back(text);
        c.m_qwStart = 0;
        c.m_qwAccumulated = 0;
        // A span still open here is dropped, and its later stop does nothing.
        c.m_bRunning = 0;
    }
    std::snprintf(text, sizeof text, "%s %4.1f", "__Total", double(total));
    lines.push_back(text);
    return lines;
}

void DrawProfileReport()
{
    const std::vector<std::string> lines = CollectProfileReport();
    std::string strTrace = "Profile (ms):";
    for (const std::string& line : lines)
        strTrace += "  " + line;
    DebugStreamPrintf(g_DebugStream, "%s\n", strTrace.c_str());
    const Vec3 black(0, 0, 0);
    // The limit of 16 keeps the index inside kColours.
    for (size_t i = 0; i < lines.size() && i < 16; ++i) {
        const Vec3 colour(kColours[i][0], kColours[i][1], kColours[i][2]);
        if (g_lpBackBuffer)
            DrawSurfaceText(g_lpBackBuffer, nullptr, 0, 6 + 13 * int(i), lines[i].c_str(), &black, &colour);
    }
}

HRESULT DrawSurfaceText(IDirectDrawSurface* pSurface, HFONT hFont, int x, int y, const char* pszText,
                        const Vec3* pBackground, const Vec3* pText)
{
    HDC dc = nullptr;
    HRESULT hr = pSurface->GetDC(&dc);
    if (FAILED(hr))
        return hr;
    if (hFont)
        SelectObject(dc, hFont);
    // Both colours are dereferenced, so neither may be null, though transparent mode leaves the
    // background unpainted.
    SetTextColor(dc, ToColour(pText));
    SetBkColor(dc, ToColour(pBackground));
    SetBkMode(dc, TRANSPARENT);
    const char* text = pszText ? pszText : "";
    if (!TextOutA(dc, x, y, text, int(std::char_traits<char>::length(text))))
        DebugStreamPrintf(g_DebugStream, "%s", "TextOut() failed\n");
    // Reached even when TextOutA fails, so the DC is always given back; that failure is only
    // traced, not returned.
    return pSurface->ReleaseDC(dc);
}
