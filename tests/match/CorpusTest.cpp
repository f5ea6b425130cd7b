// The replay corpus: each scenario of tests/match/corpus is recorded by the game's own
// recording through the match runner, then the replay is played back by the runner; both runs
// must give the slice log kept beside the scenario, slice by slice and object by object. Two
// recordings of one scenario are the same file, byte for byte.
#include "CorpusFolder.h"
#include "CorpusScenarios.h"
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

using Scenario = CorpusScenario;

std::vector<Scenario> ReadScenarios() { return ReadCorpusScenarios(kCorpus); }

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Corpus : public ::testing::TestWithParam<Scenario> {
protected:
    // Records the scenario into the replay at path (its log beside it), checked against the
    // expected log as it runs.
    ProgramRun Record(const Scenario& s, const fs::path& replay)
    {
        return RunMatchRunner({"--time=" + std::to_string(s.nTimeMs), "--record=" + replay.string(),
                       "--against=" + (kCorpus / (s.name + ".log")).string(), (kCorpus / (s.name + ".match")).string()});
    }

    ScratchFolder m_folder{"corpus-test"};
};

} // namespace

TEST_P(Corpus, RecordingAndPlaybackGiveTheExpectedLog)
{
    const Scenario& s = GetParam();
    ASSERT_TRUE(fs::exists(kCorpus / (s.name + ".log"))) << "no expected log: run scripts/rerecord-corpus";
    const fs::path replay = m_folder / (s.name + ".dat");
    const ProgramRun recorded = Record(s, replay);
    ASSERT_EQ(recorded.status, 0) << "the recording differs from the expected log:\n" << recorded.err;
    ASSERT_TRUE(fs::exists(replay));
    // The observer's log beside the replay is the expected one, byte for byte.
    EXPECT_TRUE(ReadBytes(m_folder / (s.name + ".log")) == ReadBytes(kCorpus / (s.name + ".log")));

    // The match file gives the units the runner placed as the level was loaded; the commands
    // come from the replay alone.
    const ProgramRun played = RunMatchRunner({"--play=" + replay.string(), "--against=" + (kCorpus / (s.name + ".log")).string(),
                                      (kCorpus / (s.name + ".match")).string()});
    EXPECT_EQ(played.status, 0) << "the playback differs from the expected log:\n" << played.err;
    EXPECT_NE(played.out.find("game over 2 at slice "), std::string::npos) << played.out.substr(0, 400);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, Corpus, ::testing::ValuesIn(ReadScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

TEST(CorpusRecording, TwoRecordingsOfOneScenarioAreTheSameFile)
{
    // The shortest scenario of the list, recorded by two processes.
    std::vector<Scenario> scenarios = ReadScenarios();
    ASSERT_FALSE(scenarios.empty());
    Scenario s = scenarios.front();
    for (const Scenario& other : scenarios)
        if (other.nTimeMs < s.nTimeMs) s = other;
    const ScratchFolder folder("corpus-twice");
    std::string bytes[2];
    for (int i = 0; i < 2; ++i) {
        const fs::path replay = folder / ("take" + std::to_string(i) + ".dat");
        const ProgramRun run = RunMatchRunner({"--time=" + std::to_string(s.nTimeMs), "--record=" + replay.string(),
                                               (kCorpus / (s.name + ".match")).string()});
        ASSERT_EQ(run.status, 0) << run.err;
        bytes[i] = ReadBytes(replay);
    }
    // A header, the seed and the records at least.
    EXPECT_GT(bytes[0].size(), 1701u + 12u);
    EXPECT_TRUE(bytes[0] == bytes[1]) << s.name << ": " << bytes[0].size() << " and " << bytes[1].size() << " bytes";
}

TEST(CorpusRecording, TheAutomaticDemoIsAWholeMatchOfItsScenario)
{
    // The build recorded it from the scenario "door", which places no units of its own: played
    // without the match file it gives that scenario's log.
    const fs::path demo = fs::path(KV_AUTODEMO_DIR) / "autodem1.dat";
    ASSERT_TRUE(fs::exists(demo)) << demo;
    const ProgramRun run = RunMatchRunner({"--play=" + demo.string(), "--against=" + (kCorpus / "door.log").string()});
    EXPECT_EQ(run.status, 0) << run.err;
}
