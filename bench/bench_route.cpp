// The route graph: one route request across a level of 256 x 256 cells of 30 units built in
// memory, with about 2000 route nodes on a lattice linked both ways to their eight
// neighbours and a round lake in the middle that the route has to go round.
#include "landscape/LandscapeFile.h"
#include "match/MapSquares.h"
#include "movement/RouteGraph.h"
#include "movement/RouteSearch.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <vector>

namespace {

// Times FindRoute on a graph that is built once, outside the timed loop, and installed in the
// global route objects. RouteLevel makes the nodes and owns their link arrays, and its destructor
// frees the graph. The benchmark then repeats one request, counting and freeing the returned point
// list inside the timed loop, and reports the last status and point count as counters.
constexpr int kSide = 48;
constexpr float kWorld = 256 * 30.0f;

struct RouteLevel {
    RouteLevel()
    {
        std::fesetround(FE_TOWARDZERO);
        g_WorldBounds[0] = 0.0f;
        g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = kWorld;
        g_WorldBounds[3] = kWorld;
        const float fStep = kWorld / float(kSide);
        const float fCentre = kWorld / 2.0f;
        const float fLake = kWorld / 5.0f;
        // Ids run from 1 to 2304, so id - 1 is the index into links; the ids of lake cells are
        // skipped.
        auto id = [](int i, int j) { return i * kSide + j + 1; };
        // A cell is 7680 / 48 = 160 units wide, so cell 0 has its centre at 80; the lake's radius
        // is 7680 / 5 = 1536.
        auto inLake = [&](int i, int j) {
            const float dx = (float(i) + 0.5f) * fStep - fCentre;
            const float dz = (float(j) + 0.5f) * fStep - fCentre;
            return dx * dx + dz * dz < fLake * fLake;
        };
        // Sized once, before any node takes a pointer into an inner vector.
        links.resize(size_t(kSide * kSide));
        for (int i = 0; i < kSide; ++i) {
            for (int j = 0; j < kSide; ++j) {
                if (inLake(i, j)) continue;
                std::vector<LndRouteLink>& out = links[size_t(id(i, j) - 1)];
                for (int di = -1; di <= 1; ++di)
                    for (int dj = -1; dj <= 1; ++dj) {
                        const int ni = i + di, nj = j + dj;
                        if ((di || dj) && ni >= 0 && nj >= 0 && ni < kSide && nj < kSide && !inLake(ni, nj))
                            out.push_back(LndRouteLink{id(ni, nj), 0.0f});
                    }
                LndRouteNode node{};
                node.nId = id(i, j);
                node.x = (float(i) + 0.5f) * fStep;
                node.z = (float(j) + 0.5f) * fStep;
                node.y = float((i * 7 + j * 3) % 11);
                node.nLinks = int32_t(out.size());
                // Taken only when the list is full, since a later push_back could move its
                // storage.
                node.pLinks = out.data();
                nodes.push_back(node);
            }
        }
        g_RouteSearchPool.Reset();
        g_pRouteGraph = new RouteGraph;
        g_pRouteSearch = new RouteSearch;
        g_pRouteGraph->Load(9, int(nodes.size()), nodes.data());
    }
    ~RouteLevel() { FreeRouteGraph(); }

    std::vector<std::vector<LndRouteLink>> links;
    std::vector<LndRouteNode> nodes;
};

void BM_RouteAcrossLevel(benchmark::State& state)
{
    // Static because the library may call this function several times to settle the iteration
    // count; only the first call builds the level.
    static RouteLevel level;
    const Vec3 vFrom = {40.0f, 0.0f, 60.0f};
    const Vec3 vTo = {kWorld - 50.0f, 0.0f, kWorld - 30.0f};
    int nPoints = 0;
    int nStatus = -1;
    for (auto _ : state) {
        const RouteResult r = FindRoute(&vFrom, &vTo, 1, 100000.0f, 60.0f);
        nStatus = r.nStatus;
        nPoints = 0;
        for (const RoutePoint* p = r.pFirst; p; p = p->pNext)
            ++nPoints;
        FreeRoutePoints(r.pFirst);
        benchmark::DoNotOptimize(r.fLength);
    }
    state.counters["nodes"] = double(level.nodes.size());
    state.counters["points"] = nPoints;
    state.counters["status"] = nStatus;
}
BENCHMARK(BM_RouteAcrossLevel)->Unit(benchmark::kMicrosecond);

} // namespace
