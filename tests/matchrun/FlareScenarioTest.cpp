// The flare in a whole match, the corpus scenario "flare": at night seat 0's flare tank (the
// last of the starter kinds, 42 in Skirmish) fires its flares over seat 1's units, and each
// flare is lit (its light and glare) as it rises. Both runs of the process agree every slice
// and light as many flares.
#include "ScenarioRun.h"
#include "../support/FileContents.h"
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kFlareTimeMs = 60000;

// The effects trace of one run: at each of its "Effects live" lines the head lights (the
// flares' glare nodes among them) and the flares lit since the level loaded.
struct TracedFlares {
    int nLines = 0;
    int nMostHeadLights = 0;
    int nFlaresLit = 0;  // at the last line
};

// The runs of the trace, one entry each: a run's lines begin again at a lower slice.
std::vector<TracedFlares> ReadTracedFlares(const std::string& trace)
{
    std::vector<TracedFlares> runs;
    int nLastSlice = -1;
    for (const LiveEffectsLine& line : ReadLiveEffectsLines(trace)) {
        if (runs.empty() || line.nSlice <= nLastSlice) runs.emplace_back();
        nLastSlice = line.nSlice;
        TracedFlares& run = runs.back();
        ++run.nLines;
        run.nMostHeadLights = std::max(run.nMostHeadLights, line.nHeadLights);
        run.nFlaresLit = line.nFlaresLit;
    }
    return runs;
}

} // namespace

TEST(FlareScenario, TheFlareTankLightsItsFlaresAtNightAndBothRunsAgree)
{
    const std::string match = ReadFileText(std::string(KV_CORPUS_DIR) + "/flare.match");
    ASSERT_FALSE(match.empty());
    std::string trace;
    const std::string out = RunScenarioTwiceTraced(match, kFlareTimeMs, &trace);
    ASSERT_FALSE(out.empty());

    // Kind 42 of the Skirmish match is the flare tank: a tank of seat 0 where the file puts it.
    const ObjectSlices slices = ReadObjectSlices(out);
    ASSERT_FALSE(slices.empty());
    int nFlareTanks = 0;
    for (const auto& [oi, o] : slices.begin()->second)
        if (o.nPlayer == 0 && o.dwType == 0xAA01 && o.x == 760.0f && o.z == -360.0f) ++nFlareTanks;
    EXPECT_EQ(nFlareTanks, 1) << out.substr(0, 2000);

    const std::vector<TracedFlares> runs = ReadTracedFlares(trace);
    ASSERT_EQ(runs.size(), 2u) << trace.substr(0, 4000);
    // A flare goes up some seconds into the fight and another every few seconds after: over a
    // minute many are lit, each carrying its glare while it is in the air.
    EXPECT_GE(runs[0].nFlaresLit, 5) << trace.substr(0, 4000);
    EXPECT_GT(runs[0].nMostHeadLights, 0) << "the flares' glare";
    EXPECT_EQ(runs[1].nFlaresLit, runs[0].nFlaresLit) << "the second run lights as many flares";
    EXPECT_EQ(runs[1].nLines, runs[0].nLines);
}

// The flares' light, glare and smoke are this machine's own: drawn at 60 frames a second with
// every fifth slice's frame shown, or at 4 frames a second, the match gives the corpus's log.
TEST(FlareScenario, TheFrameRateAndTheFramesDrawnGiveOneLog)
{
    const std::string corpus = std::string(KV_CORPUS_DIR);
    const std::string expected = ReadFileText(corpus + "/flare.log");
    ASSERT_FALSE(expected.empty());
    const ScratchFolder folder("flare-logs");
    const struct {
        const char* pszName;
        std::vector<std::string> options;
    } kRuns[] = {
        {"60 frames a second, every fifth slice drawn",
         {"--frame-rate=60", "--screenshots=5", "--screenshot-folder=" + folder.Path().string()}},
        {"4 frames a second", {"--frame-rate=4"}},
    };
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.pszName);
        const std::string log = (folder / "flare.log").string();
        std::vector<std::string> args = {"--time=" + std::to_string(kFlareTimeMs), "--log=" + log};
        args.insert(args.end(), run.options.begin(), run.options.end());
        args.push_back(corpus + "/flare.match");
        const ProgramRun done = RunMatchRunner(args);
        ASSERT_EQ(done.status, 0) << done.err;
        EXPECT_TRUE(ReadFileText(log) == expected) << "the log differs from the corpus's";
    }
}
