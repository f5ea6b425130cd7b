// Named timing counters read from the high-resolution performance counter, and a
// once-a-frame text report of the milliseconds each gathered, drawn on the back buffer
// and written to the trace. The render pass times its prerender and render passes; the
// counters move only while profiling is switched on (the engine settings' "Profiling").
#pragma once

#include "win/ddraw.h"
#include "win/gdi.h"
#include "win/windows.h"

#include <cstdint>
#include <string>
#include <vector>

struct Vec3;

enum {
    PROFILE_PRERENDER = 0,
    PROFILE_RENDER = 1,
    PROFILE_GET_TRANSFORM_MATRIX = 5,
    PROFILE_LANDSCAPE_PRERENDER = 10,
    PROFILE_PRE_AND_RENDER = 14,
    PROFILE_COUNTERS = 15,
};

struct CProfileCounter {
    CProfileCounter();
    uint8_t m_bRunning = 0;
    int64_t m_qwStart = 0;
    int64_t m_qwAccumulated = 0;
    std::string m_strName;
};

extern std::vector<CProfileCounter> g_ProfileCounters;
extern int64_t g_qwPerfFrequency;
extern uint8_t g_bProfiling;
extern uint8_t g_bProfilingSecond;
extern uint8_t g_bProfileDisplay;

void RegisterProfileCounters();
void SetProfiling(uint8_t bEnable, uint8_t bSecond, uint8_t bDisplay);
void StartProfileCounter(int i);
void StopProfileCounter(int i);
// The report's lines: "%s %4.1f" of each counter and "__Total"; the counters are cleared.
std::vector<std::string> CollectProfileReport();
// Draws the report on the back buffer and writes it to the trace in one line.
void DrawProfileReport();
HRESULT DrawSurfaceText(IDirectDrawSurface* pSurface, HFONT hFont, int x, int y, const char* pszText,
                        const Vec3* pBackground, const Vec3* pText);
