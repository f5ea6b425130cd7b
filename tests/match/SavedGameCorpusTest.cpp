// Saved games of the corpus's scenarios: the match runner plays a scenario once, writing a
// saved game after each of several slices; each saved game is then restored and run to the
// same last slice, saving again at once to the same bytes. Every slice after the saved one
// must give the uninterrupted run's lines: the frame checksum and each object with its
// checksum. One scenario with an economy (trucks,
// workers, lorries and their transport requests), one with carriers and trees on the way, one
// with a computer player and a gun packed up and set up again, a short day crossing the night,
// two and seven computer players, and a battle through the night with flares in the air.
#include "CorpusFolder.h"
#include "FileContents.h"
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

struct SavedGameCase {
    const char* pszScenario;
    std::vector<int> saveAt;
    int nLastSlice;
};

// The slices to save after: early, while trucks drive to their sites and soldiers board, with
// buildings going up and units aboard, while the new plants turn to their headings (60, 80),
// and late, with the lorries on their rounds and the carriers crossing; and a match with a
// computer player, which thinks on from its saved record as it would have.
const SavedGameCase kCases[] = {
    {"economy", {10, 42, 60, 80, 120}, 150},
    {"crossing", {42, 80}, 130},    // soldiers walking and aboard; unloaded at slice 100
    {"deploy", {50, 120}, 190},     // the gun packed up at 50, set up again at 120; a computer player
    // By day, while the units switch their lights on at dusk (from slice 141), at night, and
    // on to the lights going off after dawn (some slice 745): the day's clock is saved with
    // its last step.
    {"daylight", {100, 150, 300, 600}, 780},
    // Two computer players: before the first mass attack (slice 319) and while its tanks drive
    // on the base.
    {"massattack", {250, 360}, 440},
    // Seven computer players: as the first shots fall (slice 620) and with an aircraft of
    // theirs in the air (700).
    {"sevencomputers", {620, 700}, 749},
    // A battle through the night: after dusk with the soldiers aboard the landing craft as it
    // lies off the east shore (200), and with the first flares in the air while the craft
    // burns under fire (450); on past its sinking (470) and dawn (some slice 636).
    {"nightbattle", {200, 450}, 699},
};

// Every line the runner prints for the slices after nAfter: each slice's line and its
// objects' lines.
std::vector<std::string> LinesAfter(const std::string& out, int nAfter)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    bool bIn = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) bIn = std::atoi(line.c_str() + 6) > nAfter;
        else if (line.rfind("  ", 0) != 0) continue;
        if (bIn) lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(SavedGameCorpus, ARestoredMatchRunsOnAsTheUninterruptedOne)
{
    const ScratchFolder folder("savedgame-corpus");
    for (const SavedGameCase& c : kCases) {
        SCOPED_TRACE(c.pszScenario);
        const std::string name = c.pszScenario;
        // The match file is copied into the folder, so that the saved games go beside it.
        const fs::path whole = folder / name / "whole";
        fs::create_directories(whole);
        fs::copy_file(kCorpus / (name + ".match"), whole / (name + ".match"));
        std::string saveAt;
        for (int k : c.saveAt) saveAt += (saveAt.empty() ? "" : ",") + std::to_string(k);
        const std::string time = "--time=" + std::to_string(300 * (c.nLastSlice + 1));
        const ProgramRun uninterrupted =
            RunMatchRunner({"--checksums", time, "--save-at=" + saveAt, (whole / (name + ".match")).string()});
        ASSERT_EQ(uninterrupted.status, 0) << uninterrupted.err;

        for (int k : c.saveAt) {
            SCOPED_TRACE("saved after slice " + std::to_string(k));
            const fs::path saved = whole / (name + "-" + std::to_string(k) + ".sav");
            ASSERT_TRUE(fs::exists(saved)) << uninterrupted.out.substr(0, 400);
            const fs::path again = folder / name / ("restored-" + std::to_string(k));
            fs::create_directories(again);
            fs::copy_file(kCorpus / (name + ".match"), again / (name + ".match"));
            const ProgramRun restored = RunMatchRunner({"--checksums", time, "--load=" + saved.string(),
                                                        "--save-at=" + std::to_string(k),
                                                        (again / (name + ".match")).string()});
            ASSERT_EQ(restored.status, 0) << restored.err;
            const fs::path resaved = again / (name + "-" + std::to_string(k) + ".sav");
            EXPECT_TRUE(fs::exists(resaved) && ReadFileBytes(resaved) == ReadFileBytes(saved))
                << "the restored match saves other bytes: cmp " << saved << " " << resaved;

            const std::vector<std::string> expected = LinesAfter(uninterrupted.out, k);
            const std::vector<std::string> got = LinesAfter(restored.out, k);
            ASSERT_FALSE(expected.empty());
            for (size_t i = 0; i < expected.size() && i < got.size(); ++i)
                ASSERT_EQ(got[i], expected[i]) << "line " << i << " after the saved slice";
            EXPECT_EQ(got.size(), expected.size());
        }
    }
}
