// Unit designs in a whole match, the corpus scenario "designs": the build's two favourites join
// the human's kinds in slices 2 and 3, units of a favourite kind come out of his door with the
// figures of its sheet, a design whose figures do not add up is refused, and the computer
// player's recipes pass the same check. Both runs of the process agree every slice (about
// 70 slices, well under a second a run).
#include "ScenarioRun.h"
#include "../support/FileContents.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kTimeMs = 21000;


} // namespace

TEST(DesignsScenario, FavouritesJoinInTheFirstSlicesAndTheirUnitsCarryTheSheetsFigures)
{
    const std::string match = ReadFileText(std::string(KV_CORPUS_DIR) + "/designs.match");
    ASSERT_FALSE(match.empty());
    const ScratchFolder folder("designs-report");
    const std::string strReport = (folder / "report.txt").string();
    const std::string out = RunScenarioTwice(match, kTimeMs, std::vector<std::string>{"--report=" + strReport});
    ASSERT_FALSE(out.empty());

    // The report's end: the two favourites, in name order, one a slice; nothing of "Cheap".
    const std::string report = ReadFileText(strReport);
    const size_t nEnd = report.rfind("end at ");
    ASSERT_NE(nEnd, std::string::npos) << report;
    const std::string end = report.substr(nEnd);
    const std::string hawk = std::to_string(kLevelKinds), raider = std::to_string(kLevelKinds + 1);
    EXPECT_NE(end.find("designs added: 2 (Hawk (kind " + hawk + ") in slice 2, Raider (kind " + raider + ") in slice 3)"),
              std::string::npos)
        << end;
    EXPECT_EQ(end.find("Cheap"), std::string::npos) << end;
    // The computer player's four recipes passed the handler's check of their figures.
    EXPECT_NE(end.find("designs added: 4 (Medium 1 (kind " + hawk + ") in slice 0"), std::string::npos) << end;

    // The two Raiders bought in slices 30 and 31: tanks of player 0 with the sheet's hit points.
    const ObjectSlices slices = ReadObjectSlices(out);
    ASSERT_FALSE(slices.empty());
    const auto& last = slices.rbegin()->second;
    int nRaiders = 0;
    for (const auto& [oi, o] : last)
        if (o.nPlayer == 0 && o.dwType == 0xAA01 && o.nHitPoints == RaiderHitPoints()) ++nRaiders;
    EXPECT_EQ(nRaiders, 2) << out.substr(out.rfind("slice "));
}
