// The runner's pictures are the program's frames of the match: the level, its units and its
// buildings under the runner's camera rule, compared pixel for pixel with the references in
// tests/matchrun/ref (the renderer is deterministic). The references are written anew with
//     KOLVANE_UPDATE_REFS=1 build/tests/matchrun_tests --gtest_filter='MatchPictures.*'
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The share of the picture that is not the black of an empty view, in percent.
int LitPercent(const kvtest::Picture& picture)
{
    size_t nLit = 0;
    for (uint32_t p : picture.pixels) nLit += (p & 0xFFFFFFu) != 0;
    return picture.pixels.empty() ? 0 : int(nLit * 100 / picture.pixels.size());
}

} // namespace

TEST(MatchPictures, TheRunnersScreenshotsShowTheMatch)
{
    // Each match runs to the end of its slice; the run's last slice gets its picture.
    struct Shot {
        const char* pszMatch;
        int nSlice;
        const char* pszReference;
    } const kShots[] = {
        // Two computer players' bases at the two ends of pocket, seen from a spectator's seat.
        {"pocket-bases.match", 399, "pocket_bases"},
        // Six heavy tanks in front of lakeland's first base, their first shots in flight.
        {"lakeland-fight.match", 24, "lakeland_fight"},
        // A helicopter over the water of the strait.
        {"strait-aircraft.match", 30, "strait_aircraft"},
    };
    for (const Shot& shot : kShots) {
        SCOPED_TRACE(shot.pszMatch);
        const std::string time = "--time=" + std::to_string(300 * (shot.nSlice + 1));
        const ProgramRun run = RunMatchRunner(
            {time, "--screenshots=100000", std::string(KV_MATCHRUN_TEST_DIR) + "/pictures/" + shot.pszMatch});
        ASSERT_EQ(run.status, 0) << run.err;
        char szName[32];
        std::snprintf(szName, sizeof szName, "slice%05d.png", shot.nSlice);
        const kvtest::Picture picture = run.Screenshot(szName);
        ASSERT_EQ(picture.width, 640);
        ASSERT_EQ(picture.height, 480);
        // Whatever the look of the level, a view of a match is no black frame.
        EXPECT_GT(LitPercent(picture), 90) << szName;
        kvtest::ExpectReferencePicture(std::string(KV_MATCHRUN_TEST_DIR) + "/ref", shot.pszReference, picture);
    }
}
