// What bench_matchframe compares: the match frame a player sees (lakeland, 200 tanks of the
// local player before its first base: the landscape, the sky, the units, the markers and the
// match interface) drawn by the program at 1, 8, 2 and 3 drawing threads, from the match's own
// camera and from the far camera that looks over the units to the horizon. The back buffer's
// bytes, the depth buffer's and the pixels the rasteriser counts are the same for every thread
// count. The match is the benchmark's, on its virtual clock, which stands still between the
// draws: nothing but the threads changes from one to the next (on the real clock the waving
// landscape moves between two draws of one slice).
#include "MatchFrame.h"

#include "directx.h"

#include "win/ddraw.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// A surface's rows, whole pitches (a lock finishes what the renderer still holds).
std::vector<uint8_t> SurfaceBytes(LPDIRECTDRAWSURFACE pSurface)
{
    std::vector<uint8_t> bytes;
    DDSURFACEDESC d = {};
    d.dwSize = sizeof(d);
    if (pSurface && SUCCEEDED(pSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) {
        const uint8_t* p = static_cast<const uint8_t*>(d.lpSurface);
        bytes.assign(p, p + size_t(d.dwHeight) * size_t(d.lPitch));
        pSurface->Unlock(nullptr);
    }
    return bytes;
}

struct Frame {
    std::vector<uint8_t> bytes; // the back buffer's rows
    std::vector<uint8_t> depth; // the depth buffer's
    uint64_t nPixels = 0;       // the 3D pixels counted by state
};

// Draws the frame with nThreads drawing threads and takes its picture.
Frame DrawAt(uint32_t nThreads, const std::function<void()>& drawFrame)
{
    PlatformSetRenderThreads(nThreads);
    PlatformCountRasterStates(true);
    drawFrame();
    PlatformCountRasterStates(false);
    Frame f;
    f.nPixels = RasterStatePixels(PlatformRasterStateReport());
    f.bytes = SurfaceBytes(g_lpBackBuffer);
    f.depth = SurfaceBytes(g_lpZBuffer);
    return f;
}

} // namespace

TEST(MatchFrameThreads, TheMatchFrameIsTheSameAtEveryThreadCount)
{
    PlatformUseBackend(PlatformBackend::Headless);
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    ASSERT_NE(pszGame, nullptr);
    MatchFile match;
    RunnerOptions options;
    std::string error;
    ASSERT_TRUE(PrepareMatchFrame(pszGame, &match, &options, &error)) << error;
    bool bDrawn = false;
    options.afterSlice = [&](int32_t nSlice, const std::function<void()>& drawFrame) {
        if (nSlice != kMatchFrameSlice || bDrawn) return;
        bDrawn = true;
        for (const bool bFar : {false, true}) {
            SCOPED_TRACE(bFar ? "the far camera" : "the match's camera");
            if (bFar) LookFarOverTheUnits();
            drawFrame(); // textures and caches made once
            const Frame one = DrawAt(1, drawFrame);
            ASSERT_GT(one.bytes.size(), 0u);
            ASSERT_GT(one.depth.size(), 0u);
            ASSERT_GT(one.nPixels, 100000u);
            // One thread again last: the frame stood still while the others drew it.
            for (const uint32_t n : {8u, 2u, 3u, 1u}) {
                const Frame many = DrawAt(n, drawFrame);
                EXPECT_TRUE(many.bytes == one.bytes) << n << " threads";
                EXPECT_TRUE(many.depth == one.depth) << n << " threads";
                EXPECT_EQ(many.nPixels, one.nPixels) << n << " threads";
            }
        }
        PlatformSetRenderThreads(1);
    };
    const RunResult result = RunMatch(match, options, nullptr);
    ASSERT_TRUE(result.strError.empty()) << result.strError;
    EXPECT_TRUE(bDrawn) << "the match ended before its frame was drawn";
}
