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
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kPlanCorpus = fs::path(KV_PROGRAM_TEST_DIR) / ".." / "match" / "corpus";
constexpr int kPlansSaveSlice = 10;
// Long enough for the starter plan to run to its end with ten units: the roads through the route
// nodes near the bases bring the squads to their last waypoints late, and the slowest squad's
// departure from there comes at about 120 s.
constexpr int kPlanEndMs = 170000;
// Long enough for the drawn plan's wedge, its leader lost on the mine, to reach its route's end
// on the roads through the route nodes near the bases.
constexpr int kDrawnEndMs = 150000;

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

namespace {

// The plans match with four tanks (objects 3 to 6, after the truck and the light tank the
// match gives the player).
std::string FourTanksMatch()
{
    const std::string match = ReadFileText(kPlanCorpus / "plans.match");
    std::string base, corpusSent;
    SplitCorpusScript(match, kPlansSaveSlice, &base, &corpusSent);
    const size_t nUnits = base.find("Units=31");
    if (nUnits == std::string::npos) return {};
    base.replace(nUnits, base.find('\n', nUnits) - nUnits, "Units=31 -270 -200  31 -250 -200  31 -230 -200  31 -270 -220");
    return base;
}

// The formation tab's Circle on the four tanks: after the map's box a box in the view round
// the tanks alone; the FORM tab, the Circle tool, the canvas's middle, apply; saved as "arc"
// through the save toggle's dialog, loaded back through the load toggle's (its name the
// list's first), apply again. bVisitPlanTab: after the first apply the plan tab's editor
// shows (the formation editor hides) and the formation tab comes back.
std::string CircleScript(bool bVisitPlanTab)
{
    std::string s = LoadAndSelectTheUnits() + ScriptLine(15100, "lbuttondown 280 132") + ScriptLine(15200, "move 350 170") +
                    ScriptLine(15300, "move 432 206") + ScriptLine(15400, "lbuttonup 432 206") + ScriptLine(16000, "click 126 462") +
                    ScriptLine(17000, "click 512 149") + ScriptLine(17500, "click 555 231") + ScriptLine(18500, "click 556 55");
    if (bVisitPlanTab)
        s += ScriptLine(18800, "screenshot formtab.png") + ScriptLine(19000, "click 90 462") +
             ScriptLine(19300, "screenshot plantab.png") + ScriptLine(19500, "click 126 462");
    s += ScriptLine(20000, "click 518 18") + ScriptLine(21000, "key A") + ScriptLine(21100, "key R") + ScriptLine(21200, "key C") +
         ScriptLine(21500, "click 624 45");
    s += ScriptLine(23000, "click 490 18") + ScriptLine(24000, "click 496 58") + ScriptLine(24500, "click 620 42") +
         ScriptLine(26000, "click 556 55") + ScriptLine(30000, "close");
    return s;
}

struct FollowOrder {
    std::vector<int> ids;
    std::vector<std::pair<float, float>> offsets;   // (x, z) from the leader, the first id
};

FollowOrder ReadFollowOrder(const std::string& line)
{
    FollowOrder order;
    const std::vector<uint8_t> body = CommandLogBody(line);
    if (body.size() < 14) return order;
    const size_t n = body[12] | (body[13] << 8);
    // The ids from 14 in room for 220, then one offset (x, z) a unit.
    const size_t nOffsets = 14 + 2 * 220;
    if (body.size() != nOffsets + 8 * n) return order;
    for (size_t i = 0; i < n; ++i) {
        order.ids.push_back(body[14 + 2 * i] | (body[15 + 2 * i] << 8));
        float xz[2];
        std::memcpy(xz, body.data() + nOffsets + 8 * i, sizeof xz);
        order.offsets.emplace_back(xz[0], xz[1]);
    }
    return order;
}

// The ids of a move order (15): after the point and a word, the count and the ids.
std::vector<int> MoveOrderIds(const std::string& line)
{
    std::vector<int> ids;
    const std::vector<uint8_t> body = CommandLogBody(line);
    if (body.size() < 18) return ids;
    const size_t n = body[16] | (body[17] << 8);
    for (size_t i = 0; i < n && 19 + 2 * i < body.size(); ++i) ids.push_back(body[18 + 2 * i] | (body[19 + 2 * i] << 8));
    return ids;
}

struct ObjectAt {
    uint32_t state = 0;
    unsigned hp = 0;
    float x = 0, z = 0;
    float heading = 0;
};

// Each slice's objects (state, hit points, ground position, heading), from a runner's output
// with --checksums.
std::map<int, std::map<int, ObjectAt>> SliceObjects(const std::string& out)
{
    std::map<int, std::map<int, ObjectAt>> slices;
    std::map<int, ObjectAt>* pSlice = nullptr;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        int nSlice = 0;
        unsigned nObject = 0, nPlayer = 0, nType = 0;
        ObjectAt o;
        float y = 0;
        const size_t nPos = line.find("position (");
        if (std::sscanf(line.c_str(), "slice %d ", &nSlice) == 1)
            pSlice = &slices[nSlice];
        else if (pSlice && nPos != std::string::npos &&
                 std::sscanf(line.c_str(), " object %u player %u type 0x%x state 0x%x hit points %u", &nObject, &nPlayer, &nType,
                             &o.state, &o.hp) == 5 &&
                 std::sscanf(line.c_str() + nPos, "position (%f, %f, %f) heading %f", &o.x, &y, &o.z, &o.heading) == 4)
            (*pSlice)[int(nObject)] = o;
    }
    return slices;
}

} // namespace

// The formation tab in the program: the four tanks selected, the Circle tool places a circle in
// the middle of the canvas, the apply button sends the follow order; the save toggle's dialog
// writes it under a typed name, the load toggle's dialog reads it back and the apply button
// sends the same slots again. The runner playing what the program sent brings each tank to its
// slot about the leader.
TEST(PlanProgram, ACircleDrawnOnTheFormationTabTakesFourTanksToItsSlotsAndIsSavedAndLoadedBack)
{
    const std::string base = FourTanksMatch();
    ASSERT_FALSE(base.empty());
    const CommandLogRun run =
        PlaySavedMatchWithCommandLog("formcircle", base, kPlansSaveSlice, CircleScript(false), {}, 300, {"arc.frm", "formname.lst"});
    ASSERT_FALSE(run.run.timedOut) << run.run.err;
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    ASSERT_EQ(CommandTypes(run.commands), (std::vector<int>{11, 11})) << run.commands;
    const size_t nSecond = run.commands.find('\n') + 1;
    const FollowOrder first = ReadFollowOrder(run.commands.substr(0, nSecond - 1));
    const FollowOrder again = ReadFollowOrder(run.commands.substr(nSecond, run.commands.find('\n', nSecond) - nSecond));
    ASSERT_EQ(first.ids.size(), 4u) << run.commands;
    std::vector<int> ids = first.ids;
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 5, 6})) << "the tanks, not the truck or the light tank";
    // The leader's slot is its own place; the circle's slots stand apart from it.
    EXPECT_EQ(first.offsets[0], (std::pair<float, float>{0.0f, 0.0f}));
    for (size_t i = 1; i < first.offsets.size(); ++i)
        EXPECT_GT(std::hypot(first.offsets[i].first, first.offsets[i].second), 10.0f) << i;
    // The formation read back gives the same slots (which tank takes which depends on where
    // they stand by then).
    auto sorted = [](std::vector<std::pair<float, float>> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(again.offsets), sorted(first.offsets));

    // The saved file: version 2, nothing reserved, the anchor, the editor scale of the slider's
    // 100, one record: a Circle in the middle, unturned, unscaled.
    const std::string& frm = run.dataFiles.at("arc.frm");
    ASSERT_EQ(frm.size(), 24u + 64u) << "one shape";
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, frm.data() + at, 4);
        return v;
    };
    auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, frm.data() + at, 4);
        return v;
    };
    EXPECT_EQ(i32(0), 2);
    EXPECT_EQ(i32(4), 0);
    EXPECT_FLOAT_EQ(f32(8), 0.0f);
    EXPECT_FLOAT_EQ(f32(12), -500.0f);
    EXPECT_FLOAT_EQ(f32(16), 1.0f);
    EXPECT_EQ(i32(20), 1);
    EXPECT_EQ(i32(24), 0) << "a Circle";
    for (size_t at = 28; at < 44; at += 4) EXPECT_EQ(i32(at), 0) << at;
    EXPECT_NEAR(f32(44), 0.0f, 1.0f);
    EXPECT_NEAR(f32(48), 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(f32(52), 1.0f);
    EXPECT_FLOAT_EQ(f32(56), 1.0f);
    EXPECT_FLOAT_EQ(f32(60), 0.0f);
    EXPECT_FLOAT_EQ(f32(64), 1.0f);
    for (size_t at = 68; at < 88; at += 4) EXPECT_EQ(i32(at), 0) << at;
    // The name joins the match's list of formations.
    const std::string& list = run.dataFiles.at("formname.lst");
    EXPECT_NE(list.find(std::string("arc\0", 4)), std::string::npos);

    // The runner plays what the program sent (its world the program's): within 40 slices of the
    // second order every tank stands at its slot's distance from the leader (within 3), the
    // leader where it stood.
    ScratchFolder folder("formcircle");
    const fs::path file = folder / "formcircle.match";
    {
        std::ofstream out(file);
        out << base << run.commands;
    }
    const ProgramRun played =
        RunMatchRunner({"--checksums", "--time=40000", "--log=" + (folder / "formcircle.log").string(), file.string()});
    ASSERT_EQ(played.status, 0) << played.err;
    // The runner's world is the program's.
    std::string why;
    EXPECT_TRUE(LogHoldsSlices(ReadFileText(folder / "formcircle.log"), run.slices, &why)) << why;
    const int nOrdered = std::stoi(run.commands.substr(nSecond));
    const auto slices = SliceObjects(played.out);
    int nReached = -1;
    for (int nSlice = nOrdered; nSlice <= nOrdered + 40 && nReached < 0; ++nSlice) {
        const auto slice = slices.find(nSlice);
        ASSERT_NE(slice, slices.end()) << nSlice;
        const auto& at = slice->second;
        bool bAll = at.count(again.ids[0]) > 0;
        for (size_t i = 1; bAll && i < again.ids.size(); ++i) {
            const auto unit = at.find(again.ids[i]);
            bAll = unit != at.end() &&
                   std::fabs(std::hypot(unit->second.x - at.at(again.ids[0]).x, unit->second.z - at.at(again.ids[0]).z) -
                             std::hypot(again.offsets[i].first, again.offsets[i].second)) < 3.0f;
        }
        if (bAll) nReached = nSlice;
    }
    ASSERT_GE(nReached, 0) << "the tanks never stood in their slots";
    const auto& reached = slices.at(nReached);
    const auto& ordered = slices.at(nOrdered);
    EXPECT_LT(std::hypot(reached.at(again.ids[0]).x - ordered.at(again.ids[0]).x,
                         reached.at(again.ids[0]).z - ordered.at(again.ids[0]).z),
              3.0f)
        << "the leader keeps its place";
}

namespace {

// The pixels of a 640 x 480 screenshot's rectangle, row by row.
std::vector<uint32_t> ScreenRegion(const kvtest::Picture& shot, int left, int top, int right, int bottom)
{
    std::vector<uint32_t> out;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) out.push_back(shot.pixels[size_t(y) * 640 + size_t(x)]);
    return out;
}

// The lines of the program's trace that begin with the text, in their order.
std::vector<std::string> TraceLines(const std::string& trace, const std::string& begin)
{
    std::vector<std::string> out;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(begin);
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
}


// A plan run with the ten units of the plan scenarios: the move orders to the routes' starts
// (15) share them as 3, 3 and 4; the squads' ids in the routes' order.
std::vector<std::vector<int>> ExpectTenUnitsSharedAmongThreeRoutes(const std::string& commands)
{
    std::vector<std::vector<int>> squads;
    std::istringstream lines(commands);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" raw 15 ") == std::string::npos) continue;
        const std::vector<uint8_t> body = CommandLogBody(line);
        EXPECT_TRUE(body.size() >= 18u && body.size() == 18u + 2u * (body[16] | (body[17] << 8))) << line;
        squads.push_back(MoveOrderIds(line));
    }
    EXPECT_EQ(squads.size(), 3u) << commands;
    std::vector<size_t> sizes;
    std::vector<int> ids;
    for (const auto& squad : squads) {
        sizes.push_back(squad.size());
        ids.insert(ids.end(), squad.begin(), squad.end());
    }
    std::sort(sizes.begin(), sizes.end());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 4}));
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    return squads;
}

// The first route's wedge: one follow order (11) of that squad's units, the route order naming
// "Wedge" next. The follow order's line.
std::string ExpectOneWedgeOfTheSquad(const std::string& commands, std::vector<int> squad)
{
    EXPECT_EQ(Count(CommandTypes(commands), 11), 1) << commands;
    const std::string follow = CommandLogLine(commands, 11);
    std::vector<int> formed = ReadFollowOrder(follow).ids;
    std::sort(formed.begin(), formed.end());
    std::sort(squad.begin(), squad.end());
    EXPECT_EQ(formed, squad) << follow;
    if (follow.empty()) return follow;
    const size_t nNext = commands.find(follow) + follow.size() + 1;
    const std::string next = commands.substr(nNext, commands.find('\n', nNext) - nNext);
    EXPECT_NE(next.find(" raw 38 "), std::string::npos) << next;
    EXPECT_NE(next.find(" 57 65 64 67 65 00"), std::string::npos) << next;
    return follow;
}

// The squads' steps as the program traced them: one squad at least waits for its departure,
// none leaves a waypoint before its departure or after it has finished, each of the three
// finishes once, and then the run is over and idle (state 0); each finished squad is stopped
// (26).
void ExpectTheSquadsWaitLeaveOnScheduleAndFinish(const CommandLogRun& run, const std::string& strRun)
{
    int nEarly = 0, nFinished = 0;
    std::set<int> finished;
    std::string steps;
    for (const std::string& step : TraceLines(run.run.err, "Plan squad ")) {
        steps += step + "\n";
        int nSquad = -1;
        unsigned t = 0, d = 0;
        if (std::sscanf(step.c_str(), "Plan squad %d waits at %u until %u", &nSquad, &t, &d) == 3) {
            nEarly += t < d;
        } else if (std::sscanf(step.c_str(), "Plan squad %d leaves at %u (departure %u)", &nSquad, &t, &d) == 3) {
            EXPECT_GT(t, d) << step << ": left before its departure";
            EXPECT_EQ(finished.count(nSquad), 0u) << step;
        } else if (std::sscanf(step.c_str(), "Plan squad %d has finished at %u", &nSquad, &t) == 2) {
            EXPECT_TRUE(finished.insert(nSquad).second) << step;
            ++nFinished;
        }
    }
    EXPECT_GT(nEarly, 0) << "no squad waited for its departure\n" << steps;
    EXPECT_EQ(finished, (std::set<int>{0, 1, 2})) << steps;
    EXPECT_EQ(nFinished, 3) << steps;
    const std::vector<std::string> over = TraceLines(run.run.err, "Plan run ");
    const std::string end = "Plan run \"" + strRun + "\" is over: state 0";
    EXPECT_EQ(over, std::vector<std::string>{end}) << steps;
    EXPECT_GT(run.run.err.find(end), run.run.err.rfind("has finished at"));
    EXPECT_EQ(Count(CommandTypes(run.commands), 26), 3) << run.commands;
}

} // namespace

// The starter plan run to its end with ten units (eight tanks, the truck and the light tank),
// as the corpus scenario "planend" records its commands:
// the run shares them out as 3, 3 and 4 among its routes; a squad that arrives early waits,
// none leaves a waypoint before its departure, the first route's squad forms its wedge (one
// follow order of its units just before the route order naming it) and its followers come to
// their wedge slots while the leader drives on along the route, every squad finishes and
// the run is idle again (state 0). A picture of the screen just after the start: the panel in
// run mode (status line, the run's map, the timeline) and the routes' path lines in the view.
TEST(PlanProgram, TheStarterPlanRunWithTenUnitsWaitsLeavesOnScheduleAndEnds)
{
    // The corpus scenario "planend": eight tanks, no computer player (its base and units would
    // fight the squads on their way).
    const std::string match = ReadFileText(kPlanCorpus / "planend.match");
    std::string base, corpusSent;
    SplitCorpusScript(match, kPlansSaveSlice, &base, &corpusSent);
    ASSERT_NE(base.find("[Seat1]\nKind=scripted\n"), std::string::npos);
    std::string s = LoadAndSelectTheUnits();
    s += ScriptLine(16000, "click 90 462") + ScriptLine(17500, "click 392 16") + ScriptLine(18500, "click 416 16");
    s += ScriptLine(20000, "click 400 58") + ScriptLine(20500, "click 524 42") + ScriptLine(22000, "click 440 16") +
         ScriptLine(26000, "screenshot started.png") + ScriptLine(kPlanEndMs, "close");
    const CommandLogRun run = PlaySavedMatchWithCommandLog("planend", base, kPlansSaveSlice, s, {}, 600);
    ASSERT_FALSE(run.run.timedOut) << run.run.err;
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", "plan_run_started", run.run.Screenshot("started.png"));

    const std::vector<std::vector<int>> squads = ExpectTenUnitsSharedAmongThreeRoutes(run.commands);
    ASSERT_EQ(squads.size(), 3u);
    const std::string follow = ExpectOneWedgeOfTheSquad(run.commands, squads[0]);
    ExpectTheSquadsWaitLeaveOnScheduleAndFinish(run, "Raid (1)");
    // The scenario's script is what the program sent, and its log is the program's world.
    EXPECT_EQ(corpusSent, run.commands) << "write the corpus scenario anew from the program's commands";
    std::string why;
    EXPECT_TRUE(LogHoldsSlices(ReadFileText(kPlanCorpus / "planend.log"), run.slices, &why)) << why;

    // The squad forms up on its wedge legs: the runner plays the scenario (its world the
    // program's, above) and, after the follow order and while the leader still drives on, more
    // than 100 units short of the place where it comes to rest at the route's end, both
    // followers stand within 4 units of their slots (the offset turned by the leader's heading
    // as the runner prints it and put at the leader's place).
    const FollowOrder wedge = ReadFollowOrder(follow);
    ASSERT_EQ(wedge.ids.size(), 3u) << follow;
    const ProgramRun played =
        RunMatchRunner({"--checksums", "--time=" + std::to_string(kPlanEndMs), (kPlanCorpus / "planend.match").string()});
    ASSERT_EQ(played.status, 0) << played.err;
    const auto slices = SliceObjects(played.out);
    ASSERT_FALSE(slices.empty());
    const int nLeader = wedge.ids[0];
    ASSERT_TRUE(slices.rbegin()->second.count(nLeader));
    const ObjectAt rest = slices.rbegin()->second.at(nLeader);
    auto slotGap = [](const ObjectAt& leader, const std::pair<float, float>& offset, const ObjectAt& unit) {
        const float c = std::cos(leader.heading), s = std::sin(leader.heading);
        const float x = leader.x + offset.first * c - offset.second * s, z = leader.z + offset.first * s + offset.second * c;
        return std::hypot(unit.x - x, unit.z - z);
    };
    int nInPlace = -1;
    float fClosest = 1e9f;
    for (const auto& [nSlice, objects] : slices) {
        const auto leader = objects.find(nLeader);
        if (nSlice <= std::stoi(follow) || leader == objects.end() || !(leader->second.state & 0x30000000u) ||
            std::hypot(leader->second.x - rest.x, leader->second.z - rest.z) <= 100.0f)
            continue;
        float fWorst = 0.0f;
        for (size_t i = 1; i < wedge.ids.size(); ++i) {
            const auto unit = objects.find(wedge.ids[i]);
            fWorst = std::max(fWorst, unit == objects.end() ? 1e9f : slotGap(leader->second, wedge.offsets[i], unit->second));
        }
        fClosest = std::min(fClosest, fWorst);
        if (fWorst < 4.0f) {
            nInPlace = nSlice;
            break;
        }
    }
    EXPECT_GE(nInPlace, 0) << "the followers were never all in their wedge slots while the leader drove on; closest "
                           << fClosest;
}

// The formation editor as the player sees it: a Circle placed on the canvas beside the
// library's thumbnails of the starter formations, the preview of its slots for the four
// selected tanks, and the question whether to keep the unsaved circle (dialog 204) that the
// new button asks; its No drops the circle. Nothing reaches the world.
TEST(PlanProgram, TheFormationEditorInPlaceAndPreviewModesAndItsQuestion)
{
    const std::string base = FourTanksMatch();
    ASSERT_FALSE(base.empty());
    const std::string s = LoadAndSelectTheUnits() + ScriptLine(15100, "lbuttondown 280 132") + ScriptLine(15200, "move 350 170") +
                          ScriptLine(15300, "move 432 206") + ScriptLine(15400, "lbuttonup 432 206") +
                          ScriptLine(16000, "click 126 462") + ScriptLine(17000, "click 512 149") +
                          ScriptLine(17500, "click 555 231") + ScriptLine(17600, "move 600 120") +
                          ScriptLine(18000, "screenshot placed.png") + ScriptLine(18500, "click 488 94") +
                          ScriptLine(18600, "move 600 120") + ScriptLine(19000, "screenshot preview.png") +
                          ScriptLine(19500, "click 546 18") + ScriptLine(20000, "screenshot question.png") +
                          ScriptLine(20500, "click 366 273") + ScriptLine(21000, "move 600 120") +
                          ScriptLine(21500, "screenshot dropped.png") + ScriptLine(26000, "close");
    const CommandLogRun run = PlaySavedMatchWithCommandLog("formpictures", base, kPlansSaveSlice, s, {}, 300);
    ASSERT_FALSE(run.run.timedOut) << run.run.err;
    EXPECT_EQ(run.run.status, 0) << run.run.err;
    EXPECT_TRUE(CommandTypes(run.commands).empty()) << run.commands;
    const std::string ref = std::string(KV_PROGRAM_TEST_DIR) + "/ref";
    kvtest::ExpectReferencePicture(ref, "formation_editor_placed", run.run.Screenshot("placed.png"));
    kvtest::ExpectReferencePicture(ref, "formation_editor_preview", run.run.Screenshot("preview.png"));
    kvtest::ExpectReferencePicture(ref, "formation_editor_question", run.run.Screenshot("question.png"));
    // After No the question has gone and the canvas is empty: the screen is the placed one's
    // less the circle.
    const kvtest::Picture placed = run.run.Screenshot("placed.png"), dropped = run.run.Screenshot("dropped.png");
    ASSERT_EQ(placed.pixels.size(), 640u * 480u);
    ASSERT_EQ(dropped.pixels.size(), 640u * 480u);
    EXPECT_NE(ScreenRegion(dropped, 500, 180, 610, 296), ScreenRegion(placed, 500, 180, 610, 296)) << "the circle is still there";
    EXPECT_NE(ScreenRegion(dropped, 200, 180, 440, 300), ScreenRegion(run.run.Screenshot("question.png"), 200, 180, 440, 300))
        << "the question is still there";
}

// Which editors show changes nothing in the world: the formation tab's run again with the plan
// tab's editor opened between the two applies (it hides the formation editor and the minimap
// panel, and hangs its path node in the scene) sends the same commands in the same slices, and
// the world after every slice is the same.
TEST(PlanProgram, TheEditorsShownOrHiddenLeaveOneLog)
{
    const std::string base = FourTanksMatch();
    ASSERT_FALSE(base.empty());
    const CommandLogRun plain = PlaySavedMatchWithCommandLog("formcircle", base, kPlansSaveSlice, CircleScript(false), {}, 300);
    const CommandLogRun visited = PlaySavedMatchWithCommandLog("formvisit", base, kPlansSaveSlice, CircleScript(true), {}, 300);
    ASSERT_EQ(plain.run.status, 0) << plain.run.err;
    ASSERT_EQ(visited.run.status, 0) << visited.run.err;
    ASSERT_EQ(CommandTypes(plain.commands), (std::vector<int>{11, 11})) << plain.commands;
    // The plan editor took the formation editor's place at the right.
    const kvtest::Picture form = visited.run.Screenshot("formtab.png"), plan = visited.run.Screenshot("plantab.png");
    ASSERT_EQ(form.pixels.size(), 640u * 480u);
    ASSERT_EQ(plan.pixels.size(), 640u * 480u);
    const std::vector<uint32_t> formPanel = ScreenRegion(form, 380, 0, 640, 300), planPanel = ScreenRegion(plan, 380, 0, 640, 300);
    int nChanged = 0;
    for (size_t i = 0; i < formPanel.size(); ++i) nChanged += formPanel[i] != planPanel[i];
    EXPECT_GT(nChanged, 20000) << "the plan editor did not show";
    EXPECT_EQ(visited.commands, plain.commands);
    const std::vector<std::string> a = SliceLogBlocks(plain.slices), b = SliceLogBlocks(visited.slices);
    EXPECT_GT(a.size(), 50u) << "the runs played too few slices to compare";
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "the editors changed the world";
}

namespace {

// A plan drawn on the plan tab's map, whose 256 pixels from (380, 28) show pocket's 1600 units
// (6.25 a pixel, z from the top): three routes of three waypoints from the tanks' corner
// towards the north-east, each ended with a right click, which chooses nothing, so that the
// next click on open ground begins a new route. The first route's second leg is chosen (a
// click on its middle) and put into the starter "Wedge" through the leg's formation list. The
// save toggle's dialog keeps it as "ambush"; run mode, the load toggle, the plan (the list's
// first), load; the start button.
std::string DrawnPlanScript()
{
    std::string s;
    int t = 16500;
    auto at = [&](const std::string& line) {
        s += ScriptLine(t, line);
        t += 600;
    };
    // Route 1: (-250, -180), (-100, -60), (150, 150).
    at("click 468 185");
    at("click 492 166");
    at("click 532 132");
    at("click 512 149");
    // The list drops below its box: " none", "Column", "Ring", "Wedge".
    at("click 610 14");
    at("click 605 70");
    at("rbuttondown 532 132");
    at("rbuttonup 532 132");
    // Route 2: (-300, -100), (-180, 60), (50, 250).
    at("click 460 172");
    at("click 479 146");
    at("click 516 116");
    at("rbuttondown 516 116");
    at("rbuttonup 516 116");
    // Route 3: (-150, -280), (60, -160), (250, 50).
    at("click 484 201");
    at("click 518 182");
    at("click 548 148");
    at("rbuttondown 548 148");
    at("rbuttonup 548 148");
    at("click 440 16");
    for (const char* key : {"A", "M", "B", "U", "S", "H"}) at(std::string("key ") + key);
    at("click 524 42");
    at("click 392 16");
    at("click 416 16");
    at("click 400 58");
    at("click 524 42");
    at("click 440 16");
    return s;
}

struct DrawnWaypoint {
    float x = 0, z = 0;
    std::string formation;   // of the leg that ends here; empty for a first waypoint
};

// The routes of a ".PLN" file: after the magic, the landscape width and the count, each item's
// id, link flag (and id), count of waypoints; a waypoint's 44 bytes (x and z at 12 and 16, the
// leg flag last), a leg's fire order, speed flag and 64 bytes of formation name.
std::vector<std::vector<DrawnWaypoint>> ReadPlanRoutes(const std::string& file, float* pfWidth)
{
    std::vector<std::vector<DrawnWaypoint>> routes;
    size_t at = 0;
    auto i32 = [&]() {
        int32_t v = 0;
        if (at + 4 <= file.size()) std::memcpy(&v, file.data() + at, 4);
        at += 4;
        return v;
    };
    auto f32 = [&](size_t from) {
        float v = 0;
        if (from + 4 <= file.size()) std::memcpy(&v, file.data() + from, 4);
        return v;
    };
    if (file.size() < 16) return routes;
    *pfWidth = f32(4);
    at = 8;
    const int nItems = i32();
    for (int i = 0; i < nItems && at < file.size(); ++i) {
        i32();
        if (i32()) i32();
        const int nWaypoints = i32();
        routes.emplace_back();
        for (int w = 0; w < nWaypoints && at + 44 <= file.size(); ++w) {
            DrawnWaypoint point;
            point.x = f32(at + 12);
            point.z = f32(at + 16);
            at += 40;
            if (i32()) {
                at += 8;
                if (at + 64 <= file.size()) point.formation = std::string(file.c_str() + at, strnlen(file.c_str() + at, 64));
                at += 64;
            }
            routes.back().push_back(point);
        }
    }
    return routes;
}


// The octagonal length by which a follower's slot is ordered.
float OctagonalKey(float x, float z)
{
    const float ax = std::fabs(x), az = std::fabs(z);
    return ax + az - std::min(ax, az) / 2.0f;
}

} // namespace

// A battle plan drawn in the program and run to its end, as the corpus scenario "plandrawn"
// records it: three routes clicked on the plan tab's map (the first route's second leg in a
// wedge) are saved, read back in run mode and started with the ten selected units, shared as
// 3, 3 and 4; squads wait and leave on schedule, the first forms its wedge on its second leg
// (one follow order just before the route order naming it). The wedge's leader drives onto the
// second seat's mines and dies; the nearest follower leads on, the squad reaches the route's
// end without it and finishes, and the run is idle again (state 0).
TEST(PlanProgram, ARouteDrawnOnThePlanTabRunsToItsEndAndTheWedgeGoesOnWhenItsLeaderDies)
{
    const fs::path scenario = kPlanCorpus / "plandrawn";
    const std::string match = ReadFileText(fs::path(scenario.string() + ".match"));
    std::string base, corpusSent;
    SplitCorpusScript(match, kPlansSaveSlice, &base, &corpusSent);
    ASSERT_NE(base.find("[Seat1]\nKind=scripted\n"), std::string::npos);
    const std::string s = LoadAndSelectTheUnits() + ScriptLine(16000, "click 90 462") + DrawnPlanScript() +
                          ScriptLine(kDrawnEndMs, "close");
    const CommandLogRun run = PlaySavedMatchWithCommandLog("plandrawn", base, kPlansSaveSlice, s, {}, 600, {"pocket/ambush.PLN"});
    ASSERT_FALSE(run.run.timedOut) << run.run.err;
    EXPECT_EQ(run.run.status, 0) << run.run.err;

    // The routes as clicked, each point within a pixel of its landscape place; the wedge on the
    // first route's second leg only.
    float fWidth = 0;
    const std::vector<std::vector<DrawnWaypoint>> routes = ReadPlanRoutes(run.dataFiles.at("pocket/ambush.PLN"), &fWidth);
    EXPECT_FLOAT_EQ(fWidth, 1600.0f);
    const float afDrawn[3][3][2] = {{{-250, -180}, {-100, -60}, {150, 150}},
                                    {{-300, -100}, {-180, 60}, {50, 250}},
                                    {{-150, -280}, {60, -160}, {250, 50}}};
    ASSERT_EQ(routes.size(), 3u);
    for (size_t r = 0; r < 3; ++r) {
        ASSERT_EQ(routes[r].size(), 3u) << r;
        for (size_t w = 0; w < 3; ++w) {
            EXPECT_NEAR(routes[r][w].x, afDrawn[r][w][0], 6.25f) << r << " " << w;
            EXPECT_NEAR(routes[r][w].z, afDrawn[r][w][1], 6.25f) << r << " " << w;
            EXPECT_EQ(routes[r][w].formation, r == 0 && w == 2 ? "Wedge" : "") << r << " " << w;
        }
    }

    const std::vector<std::vector<int>> squads = ExpectTenUnitsSharedAmongThreeRoutes(run.commands);
    ASSERT_EQ(squads.size(), 3u);
    const std::string follow = ExpectOneWedgeOfTheSquad(run.commands, squads[0]);
    const FollowOrder wedge = ReadFollowOrder(follow);
    ASSERT_EQ(wedge.ids.size(), 3u) << follow;
    ExpectTheSquadsWaitLeaveOnScheduleAndFinish(run, "ambush (1)");

    // The scenario's script is what the program sent, and its log is the program's world.
    EXPECT_EQ(corpusSent, run.commands) << "write the corpus scenario anew from the program's commands";
    std::string why;
    EXPECT_TRUE(LogHoldsSlices(ReadFileText(fs::path(scenario.string() + ".log")), run.slices, &why)) << why;

    // The runner plays the scenario: the wedge's leader is destroyed on its leg, after the follow
    // order and before its squad is stopped; its followers live on, follow the nearest of them and
    // come to the route's end.
    // Played twice in one process, the two worlds are the same after every slice.
    const ProgramRun played = RunMatchRunner({"--checksums", "--twice", "--time=" + std::to_string(kDrawnEndMs), scenario.string() + ".match"});
    ASSERT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.out.find("second run\n"), std::string::npos) << "the runner played the match once";
    const auto slices = SliceObjects(played.out);
    const int nFormed = std::stoi(follow);
    // The stop of the first squad: its living units.
    int nStopped = -1;
    std::istringstream stops(run.commands);
    for (std::string line; std::getline(stops, line);) {
        const std::vector<uint8_t> body = CommandLogBody(line);
        if (line.find(" raw 26 ") != std::string::npos && body.size() >= 4 &&
            std::count(squads[0].begin(), squads[0].end(), body[2] | (body[3] << 8)))
            nStopped = std::stoi(line);
    }
    const int nLeader = wedge.ids[0];
    int nDied = -1;
    for (const auto& [nSlice, objects] : slices) {
        const auto leader = objects.find(nLeader);
        if (leader == objects.end() || (leader->second.state & 0x40000000u) || leader->second.hp == 0) {
            nDied = nSlice;
            break;
        }
    }
    ASSERT_GT(nDied, nFormed) << "the leader did not die in its wedge";
    EXPECT_LT(nDied, nStopped) << "the squad was stopped before its leader died";
    // The follower of the nearest slot (the smallest octagonal length of its offset) leads on to
    // the route's end; the other follows it on, far behind, and is within the squad's arrival
    // distance of its slot when the squad is stopped.
    auto key = [](const std::pair<float, float>& o) {
        return OctagonalKey(o.first, o.second);
    };
    size_t nNew = 1;
    for (size_t i = 2; i < wedge.ids.size(); ++i)
        if (key(wedge.offsets[i]) < key(wedge.offsets[nNew])) nNew = i;
    const auto& died = slices.at(nDied);
    const auto& last = slices.rbegin()->second;
    auto toEnd = [&](const ObjectAt& o) { return std::hypot(o.x - routes[0][2].x, o.z - routes[0][2].z); };
    for (size_t i = 1; i < wedge.ids.size(); ++i) {
        ASSERT_TRUE(last.count(wedge.ids[i]) && died.count(wedge.ids[i])) << wedge.ids[i];
        const ObjectAt before = died.at(wedge.ids[i]), after = last.at(wedge.ids[i]);
        EXPECT_EQ(after.state & 0x40000000u, 0u) << wedge.ids[i];
        if (i == nNew)
            EXPECT_LT(toEnd(after), 20.0f) << "the new leader did not come to the route's end";
        else {
            // It makes for its slot beside the new leader, not for the route's end itself: the
            // arrival distance (200) is counted from that slot, its offset from the new leader's
            // away from the end.
            const float fSlot = std::hypot(wedge.offsets[i].first - wedge.offsets[nNew].first,
                                           wedge.offsets[i].second - wedge.offsets[nNew].second);
            EXPECT_LT(toEnd(after), std::min(toEnd(before) - 100.0f, 200.0f + fSlot)) << wedge.ids[i] << " did not follow on";
        }
    }
}
