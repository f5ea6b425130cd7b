// Seven computer players and an idle human on the largest starter level, economy on, for
// thirty minutes of game time, played by the headless match runner on the starter data of the
// build's game folder. The runner needs a human seat; the match is one of capturing flags,
// because in the plain style the computer players beat the idle human within some six
// minutes, which ends the match on his machine.
// Counters: "speed" is game time over real time (the goal is at least 200 on one core: run
// it with taskset -c 0), "ai_share" the part of the slices' time spent inside the computer
// players' slice driver, "ai_ms_per_slice" that time per slice; "speed_cpu" is game time over
// the process's processor time (on a busy machine the real time also counts the waits for the
// processor).
#include "MatchRun.h"

#include "ai/CompPlayer.h"
#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

namespace {

constexpr char kLevel[] = "lakeland";
constexpr int kMinutes = 30;

std::string EightComputers(int nMinutes)
{
    std::string text = std::string("[Match]\nLevel=") + kLevel +
                       "\n[Profile]\nPlayStyle=1\nStyle=2\nTime.Total=" + std::to_string(nMinutes) +
                       "\nInitial.Credits=100000\n";
    // The runner needs one human seat: an idle one, who gives no orders.
    text += "[Seat0]\nKind=idle\nCountry=1\n";
    for (int i = 1; i < 8; ++i) text += "[Seat" + std::to_string(i) + "]\nKind=computer\nCountry=" + std::to_string(i + 1) + "\n";
    return text;
}

RunnerOptions Options()
{
    RunnerOptions options;
    options.strSourceFolder = KV_GAME_DIR;
    return options;
}

// The time spent in the computer players' slice driver.
double s_fDriverSeconds = 0.0;
int64_t s_nDriverCalls = 0;

class CDriverTimer : public CComputerPlayerStepWatcher {
public:
    void BeforeStep() override { m_start = std::chrono::steady_clock::now(); }
    void AfterStep() override
    {
        s_fDriverSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        ++s_nDriverCalls;
    }

private:
    std::chrono::steady_clock::time_point m_start;
};
CDriverTimer s_DriverTimer;

bool Prepare(const MatchFile& match, std::string* pError)
{
    static bool s_bDone = false;
    if (s_bDone) return true;
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(300);
    // A first short match starts the program; the timer goes around the driver from then on.
    RunnerOptions options = Options();
    options.dwGameTime = 300;
    const RunResult result = RunMatch(match, options, nullptr);
    if (!result.strError.empty()) {
        *pError = result.strError;
        return false;
    }
    SetComputerPlayerStepWatcher(&s_DriverTimer);
    s_bDone = true;
    return true;
}

void BM_EightComputerPlayersThirtyMinutes(benchmark::State& state)
{
    MatchFile match;
    std::string error;
    if (!ParseMatchFile(EightComputers(kMinutes), &match, &error) || !Prepare(match, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const RunnerOptions options = Options();
    double fGameSeconds = 0.0, fSliceSeconds = 0.0, fCpuSeconds = 0.0;
    s_fDriverSeconds = 0.0;
    s_nDriverCalls = 0;
    size_t nObjects = 0, nSlices = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        const RunResult result = RunMatch(match, options, nullptr);
        fCpuSeconds += double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double fAll = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.strError.empty() || result.slices.empty()) {
            state.SkipWithError(result.strError.empty() ? "no slices" : result.strError.c_str());
            return;
        }
        // The slices' time: all of the run but the match start.
        fSliceSeconds += fAll - result.fStartSeconds;
        fGameSeconds += double(result.slices.back().dwGameTime) / 1000.0;
        nObjects = result.slices.back().objects.size();
        nSlices += result.slices.size();
    }
    state.counters["speed"] = fSliceSeconds > 0.0 ? fGameSeconds / fSliceSeconds : 0.0;
    state.counters["speed_cpu"] = fCpuSeconds > 0.0 ? fGameSeconds / fCpuSeconds : 0.0;
    state.counters["ai_share"] = fSliceSeconds > 0.0 ? s_fDriverSeconds / fSliceSeconds : 0.0;
    state.counters["ai_ms_per_slice"] = s_nDriverCalls > 0 ? 1000.0 * s_fDriverSeconds / double(s_nDriverCalls) : 0.0;
    state.counters["game_s"] = fGameSeconds;
    state.counters["slices"] = double(nSlices);
    state.counters["objects"] = double(nObjects);
}
BENCHMARK(BM_EightComputerPlayersThirtyMinutes)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
