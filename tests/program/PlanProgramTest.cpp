// Battle plans in the game program, headless: the corpus scenario "plans" saved by the match
// runner and restored through "Load Game"; a box on the map selects the six tanks; the plan
// tab (ATCK) opens the plan editor, its run button run mode, its load toggle the file dialog
// of the landscape's plans, where the starter plan "Raid" is loaded, and its start button
// starts the run. What the program sent is read from its command log: the tanks shared among
// the three routes (15), the first route's wedge (11) and the route orders (38) as the
// schedule sends them; the scenario's script is that log, and the runner's log of it holds the
// program's world.
#include "../support/CommandLog.h"
#include "FileContents.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kPlanCorpus = fs::path(KV_PROGRAM_TEST_DIR) / ".." / "match" / "corpus";
constexpr int kPlansSaveSlice = 10;

// The command types of a command log, in their order.
std::vector<int> CommandTypes(const std::string& commands)
{
    std::vector<int> out;
    std::istringstream lines(commands);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" raw ");
        if (at != std::string::npos) out.push_back(std::stoi(line.substr(at + 5)));
    }
    return out;
}

int Count(const std::vector<int>& types, int nType)
{
    int n = 0;
    for (int t : types) n += t == nType;
    return n;
}

// "Load Game", the saved game, "Load"; a box on the docked map round the tanks (they stand at
// about (-250, -210) of pocket's 1600 units, the map 148 pixels from (476, 328)).
std::string LoadAndSelectTheUnits()
{
    return ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330") +
           ScriptLine(14000, "lbuttondown 519 413") + ScriptLine(14100, "move 524 418") +
           ScriptLine(14200, "move 535 429") + ScriptLine(14300, "lbuttonup 535 429");
}

std::string PlansScript()
{
    std::string s = LoadAndSelectTheUnits();
    // The ATCK tab; the editor stands at the right edge from x 376: run mode, the load toggle.
    s += ScriptLine(16000, "click 90 462") + ScriptLine(17500, "click 392 16") + ScriptLine(18500, "click 416 16");
    // The dialog covers the panel: "Raid" in its list, the load button; the start button.
    // The status line and the squads' orders come every three seconds while the editor shows
    // the run; the wedge of the first route forms on its second leg.
    s += ScriptLine(20000, "click 400 58") + ScriptLine(20500, "click 524 42") + ScriptLine(22000, "click 440 16") +
         ScriptLine(91000, "close");
    return s;
}

} // namespace

TEST(PlanProgram, TheStarterPlanRunsFromThePlanEditorAsTheCorpusScenarioRecordsIt)
{
    const std::string match = ReadFileText(kPlanCorpus / "plans.match");
    ASSERT_NE(match.find("[Script]\n"), std::string::npos);
    std::string base, corpusSent;
    SplitCorpusScript(match, kPlansSaveSlice, &base, &corpusSent);
    const CommandLogRun run = PlaySavedMatchWithCommandLog("plans", base, kPlansSaveSlice, PlansScript(), {}, 300);
    ASSERT_FALSE(run.run.timedOut) << run.run.err;
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    const std::vector<int> types = CommandTypes(run.commands);
    EXPECT_EQ(Count(types, 15), 3) << run.commands;
    EXPECT_GE(Count(types, 38), 3) << run.commands;
    EXPECT_GE(Count(types, 11), 1) << run.commands;
    // The follow order of the first route's wedge goes once, just before the route order that
    // names the formation ("Wedge" at the name's place).
    const size_t n11 = run.commands.find(" raw 11 ");
    ASSERT_NE(n11, std::string::npos);
    const size_t nNext = run.commands.find('\n', n11) + 1;
    const std::string next = run.commands.substr(nNext, run.commands.find('\n', nNext) - nNext);
    EXPECT_NE(next.find(" raw 38 "), std::string::npos) << next;
    EXPECT_NE(next.find(" 57 65 64 67 65 00"), std::string::npos) << next;
    ExpectScenarioHoldsTheProgramsRun(kPlanCorpus / "plans", run);
}


// The formation tab in the program: the same saved match; a box on the map selects the tanks
// and the truck, the FORM tab opens the formation editor, its first library button chooses the
// starter formation "Wedge" and the apply button puts the selection into it: one follow order
// (11) for the four tanks (1 to 4) and the two vehicles the match gave the player besides.
TEST(PlanProgram, TheFormationTabPutsTheSelectedTanksIntoAStarterFormation)
{
    const std::string match = ReadFileText(kPlanCorpus / "plans.match");
    std::string base, corpusSent;
    SplitCorpusScript(match, kPlansSaveSlice, &base, &corpusSent);
    // Four tanks in a row: the saved match's six less the last two.
    const size_t nUnits = base.find("Units=31");
    ASSERT_NE(nUnits, std::string::npos);
    base.replace(nUnits, base.find('\n', nUnits) - nUnits, "Units=31 -270 -200  31 -250 -200  31 -230 -200  31 -270 -220");
    // The FORM tab; the editor stands at the right edge from x 472: the library's first button
    // (beside the file buttons), the apply button.
    const std::string s = LoadAndSelectTheUnits() + ScriptLine(16000, "click 126 462") + ScriptLine(17500, "click 576 18") +
                          ScriptLine(18500, "click 556 55") + ScriptLine(30000, "close");
    const CommandLogRun run = PlaySavedMatchWithCommandLog("formtab", base, kPlansSaveSlice, s, {}, 300);
    ASSERT_FALSE(run.run.timedOut) << run.run.err;
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_EQ(CommandTypes(run.commands), std::vector<int>{11}) << run.commands;
    // After the leader's point (three floats) the count of the units, then their ids.
    const std::vector<uint8_t> body = CommandLogBody(run.commands.substr(0, run.commands.find('\n')));
    ASSERT_GE(body.size(), 14u);
    ASSERT_EQ(body[12] | (body[13] << 8), 6) << run.commands;
    std::vector<int> ids;
    for (size_t i = 0; i < 6; ++i) ids.push_back(body[14 + 2 * i] | (body[15 + 2 * i] << 8));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6})) << run.commands;
}
