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

// Frames drawn with nThreads drawing threads against frames drawn with one, in turns: each
// iteration draws a block of frames with one thread and a block with nThreads (which comes
// first alternates), and only the last frames of a block are timed, once the device has
// judged afresh whether its threads pay (with shorter blocks a judge that went the wrong way
// on the first frames after the switch had often not come back by the timed ones). On a
// machine whose speed swings from second to second with the other processes (the same frame
// on one core pinned takes 6 ms, then 11 ms) runs of a benchmark at one thread count and then
// another compare the machine's moments; frames taken in turns share them. Counters: "one_median_ms", "one_min_ms" (one thread),
// "median_ms", "min_ms" (nThreads), "ratio" (the median of nThreads' timed frames over one's)
// and "ratio_blocks" (the median of each iteration's ratio of its two blocks' medians).
template <class DrawFrame> void TimeThreadsAgainstOne(benchmark::State& state, uint32_t nThreads, DrawFrame drawFrame)
{
    constexpr int kBlock = 128; // frames a block: the judge decides within about 30, or 60 when it goes back
    constexpr int kTimed = 48;  // of them, the last timed
    std::vector<double> one, many, blockRatios;
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    auto block = [&](uint32_t n, std::vector<double>& all) {
        PlatformSetRenderThreads(n);
        std::vector<double> ms;
        for (int i = 0; i < kBlock; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            drawFrame();
            const double f = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (i >= kBlock - kTimed) ms.push_back(f);
        }
        all.insert(all.end(), ms.begin(), ms.end());
        return median(ms);
    };
    bool bOneFirst = true;
    for (auto _ : state) {
        double fOne, fMany;
        if (bOneFirst) {
            fOne = block(1, one);
            fMany = block(nThreads, many);
        } else {
            fMany = block(nThreads, many);
            fOne = block(1, one);
        }
        bOneFirst = !bOneFirst;
        blockRatios.push_back(fMany / std::max(fOne, 1e-9));
    }
    PlatformSetRenderThreads(1);
    if (one.empty()) return;
    state.counters["one_median_ms"] = median(one);
    state.counters["one_min_ms"] = *std::min_element(one.begin(), one.end());
    state.counters["median_ms"] = median(many);
    state.counters["min_ms"] = *std::min_element(many.begin(), many.end());
    state.counters["ratio"] = median(many) / std::max(median(one), 1e-9);
    state.counters["ratio_blocks"] = median(blockRatios);
    state.counters["threads"] = double(nThreads);
}
