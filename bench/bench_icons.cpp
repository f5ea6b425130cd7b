// The pictures a match draws from the unit kinds' own models, on the starter data of pocket as
// the match runner starts it headless (640x480x16, one drawing thread):
//   - Icons: what the level load draws, an icon picture and a production button for every kind
//     of the local player and for 20 favourite designs (the build's two, ten copies each, read
//     as the level load reads them); one iteration is the whole drawing. The goal is under 1 s
//     on one core (taskset -c 0 build/bench/bench_icons). The counters are the kinds and the
//     favourites drawn.
//   - DesignButton: the designer's icon and button of the design on its preview (the first
//     land chassis), two frames and the captures; the goal is under 50 ms.
#include "MatchStartTiming.h"

#include "match/MatchGlobals.h"
#include "objects/UnitRecord.h"
#include "setup/FavouriteDesigns.h"
#include "setup/SetupSeams.h"
#include "setup/UnitDesigner.h"
#include "setup/UnitIconRenderer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr int kFavourites = 20;

// Seat 0 the local player, designs allowed (the profile's defaults), a computer beside him.
const char* const kMatch = "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=1\n"
                           "[Seat0]\nKind=scripted\nCountry=3\n[Seat1]\nKind=computer\nCountry=5\n[Script]\n";

// The run's own favourites folder (the runner's game folder is the current folder): the
// build's favourites copied until there are 20.
bool FillFavourites(std::string* pError)
{
    const fs::path favs = fs::path("data") / "units" / "favs";
    std::error_code ec;
    std::vector<fs::path> starters;
    for (const fs::directory_entry& e : fs::directory_iterator(favs, ec))
        if (e.path().extension() == ".unt") starters.push_back(e.path());
    if (starters.empty()) {
        *pError = "the build has no favourite designs in " + fs::absolute(favs).string();
        return false;
    }
    for (int i = int(starters.size()); i < kFavourites; ++i) {
        const fs::path to = favs / ("Copy" + std::to_string(i) + ".unt");
        fs::copy_file(starters[size_t(i) % starters.size()], to, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *pError = "cannot write " + to.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Plays the match to its second slice and times the body after its first slice, when the
// level is loaded and its first frame drawn.
void TimeAfterLevelLoad(benchmark::State& state, const std::function<void(benchmark::State&)>& body)
{
    PrepareHeadlessRuns();
    MatchFile match;
    std::string error;
    if (!ParseMatchFile(kMatch, &match, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunnerOptions options;
    options.strSourceFolder = KV_GAME_DIR;
    options.dwGameTime = 600;
    bool bTimed = false;
    options.afterSlice = [&](int32_t nSlice, const std::function<void()>& drawFrame) {
        if (nSlice != 0 || bTimed) return;
        bTimed = true;
        drawFrame();
        body(state);
    };
    const RunResult result = RunMatch(match, options, nullptr);
    if (!result.strError.empty()) {
        state.SkipWithError(result.strError.c_str());
        return;
    }
    if (!bTimed) state.SkipWithError("the match ended before its first slice");
}

void BM_Icons(benchmark::State& state)
{
    TimeAfterLevelLoad(state, [](benchmark::State& s) {
        std::string error;
        if (!FillFavourites(&error)) {
            s.SkipWithError(error.c_str());
            return;
        }
        FreeFavouriteDesigns();
        ReadFavouriteDesigns();
        int nFavourites = 0;
        for (auto _ : s) {
            RenderLevelUnitIcons();
            s.PauseTiming();
            nFavourites = g_nFavouriteButtonBitmaps;
            FreeFavouritePictures();
            g_nFavouritesPending = 0;
            s.ResumeTiming();
        }
        s.counters["kinds"] = double(g_anUnitSpecCount[g_nLocalPlayer]);
        s.counters["favourites"] = double(nFavourites);
        if (nFavourites != kFavourites) s.SkipWithError("not every favourite was drawn");
    });
}
BENCHMARK(BM_Icons)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_DesignButton(benchmark::State& state)
{
    TimeAfterLevelLoad(state, [](benchmark::State& s) {
        std::unique_ptr<CUnitDesigner> pDesigner(static_cast<CUnitDesigner*>(CreateDesignerWindow()));
        pDesigner->Show();
        for (auto _ : s)
            if (!pDesigner->AddDesignButton(0)) {
                s.SkipWithError("the designer drew no picture");
                break;
            }
    });
}
BENCHMARK(BM_DesignButton)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
