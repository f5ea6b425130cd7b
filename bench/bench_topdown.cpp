// The top-down map's work per frame and per second: what each part of the map costs.
#include <benchmark/benchmark.h>

// ---- Night lights ------------------------------------------------------------------------

#include "match/LightPointSets.h"

#include <vector>

namespace {

// The map's night scan once a second: 200 units and buildings spread over a 3000-unit level,
// merged into at most 20 lights of the map's group (aim: well under 1 ms).
void BM_NightScan200To20(benchmark::State& state)
{
    std::vector<Vec3> positions;
    std::vector<float> radii;
    uint32_t seed = 4711;
    auto next = [&seed] {
        seed = seed * 214013u + 2531011u;
        return float((seed >> 16) & 0x7FFF) / 32767.0f * 3000.0f - 1500.0f;
    };
    for (int i = 0; i < 200; ++i) {
        const float x = next();
        const float z = next();
        positions.emplace_back(x, 0.0f, z);
        radii.push_back(i % 5 == 0 ? 500.0f : 400.0f);
    }
    CLightGroup group(Vec3(1.0f, 1.0f, 1.0f), 400.0f, 400.0f, 2000.0f, 0.5f, 2);
    size_t nLights = 0;
    for (auto _ : state) {
        group.m_Positions = positions;
        group.m_Radii = radii;
        group.CalculateDelaunayTriangulation(20);
        nLights = group.m_Lights.size();
        group.ClearInputs();
    }
    state.counters["lights"] = double(nLights);
}
BENCHMARK(BM_NightScan200To20)->Unit(benchmark::kMicrosecond);

} // namespace
