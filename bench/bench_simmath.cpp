// The simulation's own transcendental functions against the C library's float versions.
#include "SimMath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Times each Sim function beside its standard counterpart, one call per iteration. Arguments draws
// 4096 floats from a fixed seed, so both members of a pair get the same inputs when their ranges
// match, and drawing them is not timed. Run cycles through that table and passes each result to
// DoNotOptimize, so the call cannot be dropped as unused.
std::vector<float> Arguments(float lo, float hi)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(4096);
    for (float& f : v)
        f = d(rng);
    return v;
}

// The callable's type is a template parameter, so the compiler can inline the lambda and no
// function pointer call is added to the timing.
template <typename F>
void Run(benchmark::State& state, float lo, float hi, F f)
{
    const std::vector<float> args = Arguments(lo, hi);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(f(args[i]));
        // Wraps without a division: 4095 + 1 = 4096, and 4096 & 4095 = 0. This works only while
        // the table's size is the power of two 4096.
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SimSin(benchmark::State& s) { Run(s, -10.0f, 10.0f, [](float x) { return SimSin(x); }); }
void BM_StdSinf(benchmark::State& s) { Run(s, -10.0f, 10.0f, [](float x) { return std::sin(x); }); }
// Up to about 795 full turns either way, so reducing the argument counts too.
void BM_SimSinLarge(benchmark::State& s) { Run(s, -5000.0f, 5000.0f, [](float x) { return SimSin(x); }); }
void BM_StdSinfLarge(benchmark::State& s) { Run(s, -5000.0f, 5000.0f, [](float x) { return std::sin(x); }); }
void BM_SimCos(benchmark::State& s) { Run(s, -10.0f, 10.0f, [](float x) { return SimCos(x); }); }
void BM_StdCosf(benchmark::State& s) { Run(s, -10.0f, 10.0f, [](float x) { return std::cos(x); }); }
void BM_SimSinCos(benchmark::State& s)
{
    // Summing uses both results, as the standard pair below does with its two calls.
    Run(s, -10.0f, 10.0f, [](float x) {
        float a, b;
        SimSinCos(x, &a, &b);
        return a + b;
    });
}
void BM_StdSinfCosf(benchmark::State& s) { Run(s, -10.0f, 10.0f, [](float x) { return std::sin(x) + std::cos(x); }); }
void BM_SimTan(benchmark::State& s) { Run(s, -10.0f, 10.0f, [](float x) { return SimTan(x); }); }
void BM_StdTanf(benchmark::State& s) { Run(s, -10.0f, 10.0f, [](float x) { return std::tan(x); }); }
// Arcsine and arccosine are defined only from -1 to 1.
void BM_SimAsin(benchmark::State& s) { Run(s, -1.0f, 1.0f, [](float x) { return SimAsin(x); }); }
void BM_StdAsinf(benchmark::State& s) { Run(s, -1.0f, 1.0f, [](float x) { return std::asin(x); }); }
void BM_SimAcos(benchmark::State& s) { Run(s, -1.0f, 1.0f, [](float x) { return SimAcos(x); }); }
void BM_StdAcosf(benchmark::State& s) { Run(s, -1.0f, 1.0f, [](float x) { return std::acos(x); }); }
// The second argument falls from 137.5 to -62.5 as x rises, so its sign changes at x = 37.5 and
// three of the four quadrants are covered; both arguments are never negative together.
void BM_SimAtan2(benchmark::State& s) { Run(s, -100.0f, 100.0f, [](float x) { return SimAtan2(x, 37.5f - x); }); }
void BM_StdAtan2f(benchmark::State& s) { Run(s, -100.0f, 100.0f, [](float x) { return std::atan2(x, 37.5f - x); }); }
void BM_SimFmod(benchmark::State& s) { Run(s, -5000.0f, 5000.0f, [](float x) { return SimFmod(x, 6.2831855f); }); }
void BM_StdFmodf(benchmark::State& s) { Run(s, -5000.0f, 5000.0f, [](float x) { return std::fmod(x, 6.2831855f); }); }

} // namespace

BENCHMARK(BM_SimSin);
BENCHMARK(BM_StdSinf);
BENCHMARK(BM_SimSinLarge);
BENCHMARK(BM_StdSinfLarge);
BENCHMARK(BM_SimCos);
BENCHMARK(BM_StdCosf);
BENCHMARK(BM_SimSinCos);
BENCHMARK(BM_StdSinfCosf);
BENCHMARK(BM_SimTan);
BENCHMARK(BM_StdTanf);
BENCHMARK(BM_SimAsin);
BENCHMARK(BM_StdAsinf);
BENCHMARK(BM_SimAcos);
BENCHMARK(BM_StdAcosf);
BENCHMARK(BM_SimAtan2);
BENCHMARK(BM_StdAtan2f);
BENCHMARK(BM_SimFmod);
BENCHMARK(BM_StdFmodf);
