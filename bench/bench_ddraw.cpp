// Pixel throughput of the surfaces: full-screen 16-bit blits, keyed blits,
// stretches and the 16-to-32-bit conversion that presentation does. Compare
// with BM_CopyScreen16 (bench_memcpy), a plain copy of the same bytes.
#include "win/ddlayer.h"
#include "win/ddraw.h"
#include "win/devicedesc.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times blits between two 640x480 system-memory surfaces and the conversion of one to 32 bits.
// Each benchmark builds its own Screens, repeats one operation on it and gives Report the pixels
// of a single iteration. The preparation stays outside the timed loop.
constexpr DWORD kWidth = 640, kHeight = 480;

// Owns the DirectDraw object and both surfaces and releases them when the benchmark returns.
struct Screens {
    IDirectDraw* dd = nullptr;
    IDirectDrawSurface* from = nullptr;
    IDirectDrawSurface* to = nullptr;
    Screens()
    {
        DirectDrawCreate(nullptr, &dd, nullptr);
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        from = Make(kWidth, kHeight);
        to = Make(kWidth, kHeight);
        KvSurfaceMemory m;
        KvGetSurfaceMemory(from, &m);
        for (DWORD y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(m.pBits + ptrdiff_t(y) * m.lPitch);
            // Squares of 8x8 pixels alternate between the key colour and a varying pattern, so
            // about half the pixels are skipped by a keyed blit. Pixel (8, 0) is key, and (1, 0)
            // is 31.
            for (DWORD x = 0; x < kWidth; ++x) row[x] = ((x / 8 + y / 8) & 1) ? 0x07E0 : uint16_t(x * 31 + y);
        }
        // Low and high ends are equal, so one single colour is transparent. It takes effect only
        // in blits that pass DDBLT_KEYSRC.
        DDCOLORKEY key = {0x07E0, 0x07E0};
        from->SetColorKey(DDCKEY_SRCBLT, &key);
    }
    ~Screens()
    {
        from->Release();
        to->Release();
        dd->Release();
    }
    IDirectDrawSurface* Make(DWORD w, DWORD h)
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = w;
        d.dwHeight = h;
        d.ddpfPixelFormat = KvPixelFormat565();
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* s = nullptr;
        dd->CreateSurface(&d, &s, nullptr);
        return s;
    }
};

// Unlike a run total, pixels is per iteration, so the counter flag multiplies it by the
// iterations. A screen counts as 307200 x 2 = 614400 bytes.
void Report(benchmark::State& state, int64_t pixels)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * pixels * 2);
    state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Blt16Copy(benchmark::State& state)
{
    Screens s;
    for (auto _ : state) s.to->Blt(nullptr, s.from, nullptr, DDBLT_WAIT, nullptr);
    Report(state, kWidth * kHeight);
}
BENCHMARK(BM_Blt16Copy);

void BM_Blt16Keyed(benchmark::State& state)
{
    Screens s;
    // The rate counts the whole screen, including the pixels the key leaves unwritten.
    for (auto _ : state) s.to->Blt(nullptr, s.from, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
    Report(state, kWidth * kHeight);
}
BENCHMARK(BM_Blt16Keyed);

void BM_Blt16Stretch(benchmark::State& state)
{
    Screens s;
    // The top left 320x240 is doubled in both directions; the rate counts destination pixels.
    RECT quarter = {0, 0, LONG(kWidth / 2), LONG(kHeight / 2)};
    for (auto _ : state) s.to->Blt(nullptr, s.from, &quarter, DDBLT_WAIT, nullptr);
    Report(state, kWidth * kHeight);
}
BENCHMARK(BM_Blt16Stretch);

void BM_Fill16(benchmark::State& state)
{
    Screens s;
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0x1234;
    for (auto _ : state) s.to->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    Report(state, kWidth * kHeight);
}
BENCHMARK(BM_Fill16);

void BM_Convert16To32(benchmark::State& state)
{
    Screens s;
    KvSurfaceMemory m;
    KvGetSurfaceMemory(s.from, &m);
    // Allocated before the loop, so only the conversion is timed. Report still counts the 2 source
    // bytes a pixel, not the 4 written.
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        KvConvertTo32(m.pBits, m.lPitch, m.format, nullptr, kWidth, kHeight, out.data(), LONG(kWidth));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    Report(state, kWidth * kHeight);
}
BENCHMARK(BM_Convert16To32);

} // namespace
