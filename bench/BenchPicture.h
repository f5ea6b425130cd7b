// What the rendering benchmarks share: waiting until a frame's picture is really there.
#pragma once

#include "directx.h"

#include "win/ddraw.h"
#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// A lock of the back buffer finishes the drawing that the renderer still holds.
inline void WaitForPicture()
{
    DDSURFACEDESC d = {};
    d.dwSize = sizeof(d);
    if (g_lpBackBuffer && SUCCEEDED(g_lpBackBuffer->Lock(nullptr, &d, DDLOCK_WAIT, nullptr)))
        g_lpBackBuffer->Unlock(nullptr);
}

// With KOLVANE_BENCH_CAPTURE=FOLDER set, one more frame is drawn with one drawing thread and
// its rasteriser work written to FOLDER/NAME.cap, which bench_peer draws again beside other
// renderers. The threads in force afterwards are the caller's to set.
template <class DrawFrame> void CaptureFrameIfAsked(const char* pszName, DrawFrame drawFrame)
{
    const char* pszFolder = std::getenv("KOLVANE_BENCH_CAPTURE");
    if (!pszFolder || !*pszFolder) return;
    PlatformSetRenderThreads(1);
    PlatformBeginRasterCapture();
    drawFrame();
    std::string error;
    const std::string path = std::string(pszFolder) + "/" + pszName + ".cap";
    if (!PlatformEndRasterCapture(path, &error)) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
}

// Draws a frame per iteration and reports the fastest and the median frame ("min_ms",
// "median_ms") beside the mean: on a busy machine the mean follows the other processes.
template <class DrawFrame> void TimeEachFrame(benchmark::State& state, DrawFrame drawFrame)
{
    std::vector<double> ms;
    ms.reserve(size_t(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        drawFrame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
}
