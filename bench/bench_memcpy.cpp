// The memory bandwidth that every pixel benchmark is measured against: a plain
// copy of one 640x480 16-bit picture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

static void BM_CopyScreen16(benchmark::State& state)
{
    const size_t bytes = 640 * 480 * 2;
    std::vector<uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.counters["pixels/s"] = benchmark::Counter(double(640 * 480), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CopyScreen16);
