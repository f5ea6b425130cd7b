// Loading a 256 x 256 24-bit BMP into a 5-6-5 texture picture, and resizing it.
#include "bmpconv.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr LONG kSide = 256;

// The caller owns the returned picture and must call Free on it.
SurfaceDib MakePicture()
{
    SurfaceDib pic = CreateBitmapView(kSide, kSide, 24);
    BYTE* bits = static_cast<BYTE*>(pic.pvBits);
    // x counts bytes, not pixels, so a pixel's three channels differ by 3 each, wrapping at 256:
    // row 1 starts 5, 8, 11. Rows are stepped by lPitch, which may exceed the 768 bytes of colour.
    for (LONG y = 0; y < kSide; ++y)
        for (LONG x = 0; x < kSide * 3; ++x) bits[size_t(y) * size_t(pic.lPitch) + size_t(x)] = BYTE(x * 3 + y * 5);
    return pic;
}

// The picture as BMP file bytes.
std::vector<uint8_t> MakeFileBytes()
{
    SurfaceDib pic = MakePicture();
    std::vector<uint8_t> bytes = EncodeBitmapFile(pic);
    // The encoded bytes stand in their own vector, so the picture can go before they are returned.
    pic.Free();
    return bytes;
}

SurfaceDib Make565(LONG w, LONG h) { return CreateBitmapView(w, h, 16, 0xF800, 0x07E0, 0x001F); }

} // namespace

static void BM_LoadBmp24Into565(benchmark::State& state)
{
    std::vector<uint8_t> file = MakeFileBytes();
    SurfaceDib texture = Make565(kSide, kSide);
    for (auto _ : state) {
        // A new stream for each load starts again at the first byte of the file; making it is part
        // of the time measured.
        CBitmapMemoryStream stream(file.data(), file.size());
        benchmark::DoNotOptimize(LoadBitmapIntoView(stream, texture));
    }
    texture.Free();
    state.counters["pixels/s"] = benchmark::Counter(double(kSide * kSide), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LoadBmp24Into565);

// Target side in the argument: 128 and 64 reduce, 512 enlarges.
static void BM_Resize24To565(benchmark::State& state)
{
    SurfaceDib pic = MakePicture();
    LONG side = LONG(state.range(0));
    SurfaceDib target = Make565(side, side);
    for (auto _ : state) benchmark::DoNotOptimize(ResizeBitmap(&pic, &target));
    pic.Free();
    target.Free();
    // The rate counts target pixels: side 64 gives 4,096 an iteration, though the source has
    // 65,536.
    state.counters["pixels/s"] = benchmark::Counter(double(side * side), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Resize24To565)->Arg(128)->Arg(64)->Arg(512);

static void BM_ResizeKeyed24To565(benchmark::State& state)
{
    SurfaceDib pic = MakePicture();
    LONG side = LONG(state.range(0));
    SurfaceDib target = Make565(side, side);
    // No source pixel equals the key exactly: with 255 in the middle byte, its neighbours are 252
    // and 2.
    for (auto _ : state) benchmark::DoNotOptimize(ResizeBitmapKeyed(&pic, &target, 0x00FF00));
    pic.Free();
    target.Free();
    state.counters["pixels/s"] = benchmark::Counter(double(side * side), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResizeKeyed24To565)->Arg(128)->Arg(24);
