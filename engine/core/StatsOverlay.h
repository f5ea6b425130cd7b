// The frame-rate meter and the two lines of on-screen statistics: the counters line at
// the top of the main view and the view line (display mode, device, camera position) at
// its bottom. The renderer creates the overlay at render start-up, feeds it the game
// clock after every frame and frees it at shut-down; the measured frame rate is read by
// other modules whether the lines show or not.
#pragma once

#include "3dmath.h"

#include "win/ddraw.h"
#include "win/gdi.h"
#include "win/windows.h"

#include <cstdint>
#include <string>

class CStatsOverlay {
public:
    CStatsOverlay();
    CStatsOverlay(const CStatsOverlay&) = delete;
    CStatsOverlay& operator=(const CStatsOverlay&) = delete;

    // Frees what was there, makes the font and the two line surfaces (screen width x
    // line height, system memory, black key) and hides both lines.
    void Create();
    // Releases both surfaces and deletes the font.
    void Free();
    void Release() { Free(); }
    // Shows each line whose surface exists.
    void Show();
    void Hide();
    // Once per frame after the scene is drawn: counts the frame, measures the rate
    // when more than 3000 ms of the given clock have passed, draws and blits the lines.
    void Update(DWORD dwTime);
    // The count and the measure of Update alone: a frame left undrawn where nobody looks.
    void CountFrame(DWORD dwTime);
    void DrawCounters();
    void DrawViewInfo();
    void Blit();

    // The texts of the two lines as they are drawn now.
    std::string CountersText() const;
    std::string ViewInfoText() const;
    // The mean of all measurements so far (0 before the first).
    float AverageFrameRate() const;

    LPDIRECTDRAWSURFACE m_lpCounterSurface;
    LPDIRECTDRAWSURFACE m_lpViewSurface;
    int32_t m_bShowView;
    int32_t m_bShowCounters;
    HFONT m_hFont;
    SIZE m_sizeCounters;
    SIZE m_sizeView;
    float m_fFrameRate;
    int32_t m_nFrames;
    int32_t m_nFramesAtMeasure;
    uint32_t m_dwTime;
    uint32_t m_dwMeasureTime;
    float m_fFrameRateSum;
    int32_t m_nFrameRateSamples;
};

extern CStatsOverlay g_StatsOverlay;
// Other names of the same meter.
extern CStatsOverlay& g_FrameRate;
extern float& g_fCurrentFrameRate;

// ---- What the overlay prints of the renderer and the match clock ---------------------
// The renderer's far distance (5000 unless the "YON" switch gives more than 1).
extern float g_fYon;
// The renderer's counts of the frame, reset when the landscape pass starts: objects
// prepared (O), a count that stays 0 (S), drawing batches (P) and vertices (C).
extern int32_t g_nRenderCountO;
extern int32_t g_nRenderCountS;
extern int32_t g_nRenderCountP;
extern int32_t g_nRenderCountC;
// The same counts under the names the model code uses.
extern int32_t& g_nDrawCalls;
extern int32_t& g_nReusedVertices;
// The length of a simulation slice in ms (300 at start), kept by the match clock.
extern uint32_t g_dwSliceLength;

// The screen rectangle of viewport 0, installed by the scene; without it the overlay
// centres its lines on the whole screen.
typedef void (*StatsViewAreaFn)(RECT* pArea);
void SetStatsViewAreaSource(StatsViewAreaFn pfn);
// The position of the engine's spline camera, installed by the cameras; without it the
// view line shows (0, 0, 0).
typedef void (*StatsCameraPositionFn)(Vec3* pPosition);
void SetStatsCameraSource(StatsCameraPositionFn pfn);
