// The runner's match report: its options, a report that could not be written stopping the
// run before the match, figures the rules make certain in small matches (a kamikaze's kills,
// losses and the crews that get out; a purchase, a sale and a resignation; what a placed truck
// sets up), a fight of two armies seen through its fire figures, a factory waiting for steel
// told from an idle one, and the same report twice over every scenario of the replay corpus
// without a change to its slice logs.
#include "../support/FileContents.h"
#include "MatchRun.h"
#include "CorpusScenarios.h"
#include "ProgramRunner.h"
#include "ReportCsv.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(KV_CORPUS_DIR);

class MatchReportRun : public ::testing::Test {
protected:
    // Runs the match file's text (or a file of the corpus) with the report into the test's
    // folder; the report's CSV rows, and the text in *pText. The run ends with the status
    // given (66: the return command after a network game).
    ReportRows Report(const std::string& matchText, int nTimeMs, std::string* pText = nullptr, int nStatus = 0)
    {
        const fs::path file = m_folder / "match.txt";
        std::ofstream(file) << matchText;
        return ReportOf(file, nTimeMs, pText, nStatus);
    }
    ReportRows ReportOf(const fs::path& matchFile, int nTimeMs, std::string* pText = nullptr, int nStatus = 0)
    {
        const fs::path report = m_folder / "report.txt";
        const ProgramRun run =
            RunMatchRunner({"--time=" + std::to_string(nTimeMs), "--report=" + report.string(), matchFile.string()});
        EXPECT_EQ(run.status, nStatus) << run.err;
        if (pText) *pText = ReadFileText(report);
        return ReadReportCsv(ReadFileText(m_folder / "report.csv"));
    }

    ScratchFolder m_folder{"matchrun-report"};
};

// The body of a trade of player 0 without a building: six market rates (1.0 unless given),
// then seven amounts of which the first (steel) is given.
std::string TradeBody(const std::string& strSteel, const std::string& strRate = "00 00 80 3f")
{
    std::string body = "00 00 00 00 ff ff";
    for (int i = 0; i < 6; ++i) body += " " + strRate;
    body += " " + strSteel;
    for (int i = 0; i < 6; ++i) body += " 00 00 00 00";
    return body;
}

} // namespace

TEST(MatchReportOptions, TheReportGoesToItsFileWithTheCsvBesideItOrToTheOutput)
{
    struct Case {
        std::vector<std::string> words;
        bool bRead;
        std::string strFile;      // the report's file, or the message of a refusal
        std::string strCsv;
    } const kCases[] = {
        {{"--report", "m.txt"}, true, "", ""},
        {{"--report=r.txt", "m.txt"}, true, "r.txt", "r.csv"},
        {{"--report=out/r", "m.txt"}, true, "out/r", "out/r.csv"},
        {{"--report=r.txt", "--report", "m.txt"}, true, "", ""},
        {{"--report=r.csv", "m.txt"}, false, "the report's CSV goes beside it", ""},
        {{"--report=", "m.txt"}, false, "unknown option --report=", ""},
    };
    for (const Case& c : kCases) {
        RunnerOptions options;
        std::string error;
        ASSERT_TRUE(IsRunnerOption(c.words.front()));
        ASSERT_EQ(ReadRunnerOptions(c.words, &options, &error), c.bRead) << c.words.front() << ": " << error;
        if (!c.bRead) {
            EXPECT_NE(error.find(c.strFile), std::string::npos) << error;
            continue;
        }
        EXPECT_TRUE(options.bReport);
        EXPECT_EQ(options.strReportFile, c.strFile);
        if (!c.strCsv.empty()) {
            EXPECT_EQ(CsvPathOfReport(options.strReportFile), c.strCsv);
        }
    }
}

TEST_F(MatchReportRun, AReportThatCannotBeWrittenStopsTheRunBeforeTheMatch)
{
    const fs::path match = kCorpus / "kamikaze.match";
    const struct {
        std::string strOption;
        const char* pszError;
    } kCases[] = {
        {"--report=" + (m_folder / "r.csv").string(), "the report's CSV goes beside it"},
        {"--report=" + (m_folder / "no" / "r.txt").string(), "its folder is not there or not writable"},
    };
    for (const auto& c : kCases) {
        const ProgramRun run = RunMatchRunner({"--time=3000", c.strOption, match.string()});
        EXPECT_EQ(run.status, 2) << c.pszError;
        EXPECT_NE(run.err.find(c.pszError), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("slice "), std::string::npos) << run.out;
    }
}

TEST_F(MatchReportRun, AKamikazeBlastShowsAsKillsLossesAndTheCrewsThatGetOut)
{
    // The kamikaze of seat 0 takes seat 1's truck and the tank beside it; their crews get out.
    std::string text;
    const ReportRows rows = ReportOf(kCorpus / "kamikaze.match", 30000, &text);
    ASSERT_FALSE(rows.empty());
    for (int p : {0, 1})
        for (const char* psz : {"kills", "losses", "born_infantry"}) EXPECT_EQ(ReportNumber(rows, "start", p, psz), 0) << psz;
    const int nKills = ReportNumber(rows, "end", 0, "kills");
    EXPECT_GE(nKills, 2);
    EXPECT_EQ(ReportNumber(rows, "end", 1, "losses"), nKills);
    EXPECT_EQ(ReportNumber(rows, "end", 0, "losses"), 0);
    EXPECT_EQ(ReportNumber(rows, "end", 1, "kills"), 0);
    EXPECT_GE(ReportNumber(rows, "end", 1, "born_infantry"), 1);
    for (const char* psz : {"born_combat", "born_vehicles", "born_aircraft", "born_ships", "born_infantry", "produced"})
        EXPECT_EQ(ReportNumber(rows, "end", 0, psz), 0) << psz;
    // Every unit of seat 1 that is no longer there is one of his losses; seat 0 has all of his.
    int nUnitsBefore = ReportNumber(rows, "end", 1, "born_infantry"), nUnitsAfter = 0, nUnits0Before = 0, nUnits0After = 0;
    for (const char* psz : {"units_combat", "units_vehicles", "units_aircraft", "units_ships", "units_infantry"}) {
        nUnitsBefore += ReportNumber(rows, "start", 1, psz);
        nUnitsAfter += ReportNumber(rows, "end", 1, psz);
        nUnits0Before += ReportNumber(rows, "start", 0, psz);
        nUnits0After += ReportNumber(rows, "end", 0, psz);
    }
    EXPECT_EQ(nUnitsBefore - nUnitsAfter, nKills);
    EXPECT_GT(nUnits0Before, 0);
    EXPECT_EQ(nUnits0After, nUnits0Before);
    // Seat 1 keeps his far tank: nobody is out, nobody has won.
    for (int p : {0, 1}) {
        EXPECT_EQ(ReportField(rows, "end", p, "result"), "in the game");
        EXPECT_EQ(ReportNumber(rows, "end", p, "eliminated_ms"), -1);
    }
    // Half a minute: the start and the end, no minute between.
    EXPECT_EQ(rows.count({"1", 0}), 0u);
    EXPECT_NE(text.find("end at 0:30 (game time 30000 ms, slice 99): the time asked for has run out\n"),
              std::string::npos)
        << text;
    // The same match in another process gives the same report.
    std::string again;
    ReportOf(kCorpus / "kamikaze.match", 30000, &again);
    EXPECT_EQ(again, text);
}

TEST_F(MatchReportRun, TwoArmiesOnOpenGroundFireFromTheirWeaponsRangeAndNoneCreepsIntoItsEnemy)
{
    // The corpus fight played on to three minutes, twice in one process (the two runs and
    // their reports must agree): tanks and a rocket launcher a side engage what they see, and
    // a tank sent from far behind attacks. The built-in kinds reach 100; the crews that get out
    // of the wrecks reach farther, and stand where their vehicles went.
    const fs::path report = m_folder / "fight.txt";
    const ProgramRun run = RunMatchRunner(
        {"--time=180000", "--twice", "--report=" + report.string(), (kCorpus / "fight.match").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const ReportRows rows = ReadReportCsv(ReadFileText(m_folder / "fight.csv"));
    ASSERT_FALSE(rows.empty());
    for (int p : {0, 1}) {
        SCOPED_TRACE(p);
        EXPECT_GE(ReportNumber(rows, "end", p, "kills"), 1);
        EXPECT_GE(ReportNumber(rows, "end", p, "shots_at_objects"), 100);
        // They open fire as the enemy comes into range and hold where they stand: most shots
        // from well out, none from beside the enemy. (Driving on into their enemies, they
        // fired from a fifth of their range and stood 5 from them.)
        // The nearest: at 2:12 seat 1's light tank 1027 drives up to the soldier who left a
        // wreck of seat 0 (to 21 from him) and so stands 19.2 from the rocket launcher beside
        // him, which it fires at from 19.4 (before checked slices stopped rounding the units
        // again, this match's nearest were 38.5 and 30); 15 still tells that from standing 5
        // from them.
        EXPECT_GE(ReportFigure(rows, "end", p, "shot_range_percent_median"), 60.0);
        EXPECT_GE(ReportFigure(rows, "end", p, "shot_distance_min"), 15.0);
        // Two medium tanks' bounding circles meet at about 36.
        EXPECT_GE(ReportFigure(rows, "end", p, "closest_to_engaged_enemy"), 15.0);
        // No unit is hurt by its own shots; what its side takes from them is shells bursting
        // short of an enemy beside a friend.
        EXPECT_LE(10 * ReportNumber(rows, "end", p, "own_side_damage"), ReportNumber(rows, "end", p, "enemy_damage"));
    }
    EXPECT_NE(ReadFileText(report).find("fire: shots "), std::string::npos);
}

TEST_F(MatchReportRun, APurchaseASaleAndAResignationShowInTheFigures)
{
    // Seat 0 buys steel for 1000 credits and sells 300 steel at the starting rates of 1.0; what
    // the game refuses is no trade (a sale of nothing, a purchase at rates that are not the
    // market's, one the credits do not cover, one that seat 1 sends for seat 0); seat 1 resigns: his objects go, counted as his losses and
    // seat 0's kills, and the match ends. The end's figures are taken before the world goes.
    std::string text;
    const ReportRows rows = Report("[Match]\nLevel=pocket\n"
                             "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=1\nInitial.Credits=100000\n"
                             "[Seat0]\nKind=scripted\nCountry=3\n"
                             "[Seat1]\nKind=scripted\nCountry=5\n"
                             "[Script]\n"
                             "2 0 raw 6 " + TradeBody("e8 03 00 00") + "\n"
                             "4 0 raw 7 " + TradeBody("2c 01 00 00") + "\n"
                             "5 0 raw 7 " + TradeBody("00 00 00 00") + "\n"
                             "5 0 raw 6 " + TradeBody("e8 03 00 00", "00 00 00 40") + "\n"
                             "5 0 raw 6 " + TradeBody("40 0d 03 00") + "\n"
                             "5 1 raw 6 " + TradeBody("e8 03 00 00") + "\n"
                             "6 1 raw 104 01 00 00 00\n",
                             60000, &text, 66);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(ReportNumber(rows, "end", 0, "buys"), 1);
    EXPECT_EQ(ReportNumber(rows, "end", 0, "buy_credits"), 1000);
    EXPECT_EQ(ReportNumber(rows, "end", 0, "sells"), 1);
    EXPECT_EQ(ReportNumber(rows, "end", 0, "sell_units"), 300);
    EXPECT_EQ(ReportNumber(rows, "end", 0, "credits") - ReportNumber(rows, "start", 0, "credits"), -1000 + 300);
    EXPECT_EQ(ReportNumber(rows, "end", 0, "held_steel") - ReportNumber(rows, "start", 0, "held_steel"), 1000 - 300);
    EXPECT_EQ(ReportNumber(rows, "end", 1, "buys"), 0);
    EXPECT_EQ(ReportNumber(rows, "end", 1, "credits"), ReportNumber(rows, "start", 1, "credits"));

    EXPECT_EQ(ReportField(rows, "end", 1, "result"), "surrendered");
    EXPECT_EQ(ReportField(rows, "end", 0, "result"), "won");
    // The resignation runs in slice 6, which ends at 2100 ms; the elimination follows.
    EXPECT_EQ(ReportNumber(rows, "end", 1, "surrendered_ms"), 2100);
    EXPECT_GE(ReportNumber(rows, "end", 1, "eliminated_ms"), 2100);
    EXPECT_EQ(ReportNumber(rows, "end", 0, "eliminated_ms"), -1);
    const int nLosses = ReportNumber(rows, "end", 1, "losses");
    EXPECT_GT(nLosses, 0);
    EXPECT_EQ(ReportNumber(rows, "end", 0, "kills"), nLosses);
    EXPECT_NE(text.find("): game over 4 (the network match ended), decided at slice 7\n"), std::string::npos) << text;
    EXPECT_GT(ReportNumber(rows, "end", 0, "units_combat"), 0);
}

TEST_F(MatchReportRun, WhatAPlacedTruckSetsUpCountsByItsKind)
{
    // Seat 0's truck 3, placed with Units=, sets up what it carries: a mine (kind 0), a building
    // that has no full power without a power station, or an emplacement (kind 76), no building.
    const struct {
        int nKind;
        int nBuildings, nEmplacements;
    } kCases[] = {{0, 1, 0}, {76, 0, 1}};
    for (const auto& c : kCases) {
        std::string text;
        const ReportRows rows = Report("[Match]\nLevel=pocket\n"
                                 "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=3\nInitial.Credits=100000\n"
                                 "[Seat0]\nKind=scripted\nCountry=3\nUnits=" + std::to_string(c.nKind) + " -150 -100\n"
                                 "[Seat1]\nKind=computer\nCountry=5\n"
                                 "[Script]\n"
                                 "1 0 build 3 -150 -60\n",
                                 30000, &text);
        ASSERT_FALSE(rows.empty());
        SCOPED_TRACE("kind " + std::to_string(c.nKind));
        for (const char* psz : {"buildings", "emplacements"}) EXPECT_EQ(ReportNumber(rows, "start", 0, psz), 0) << psz;
        EXPECT_EQ(ReportField(rows, "start", 0, "buildings_by_kind"), "");
        EXPECT_EQ(ReportNumber(rows, "end", 0, "buildings"), c.nBuildings);
        EXPECT_EQ(ReportNumber(rows, "end", 0, "emplacements"), c.nEmplacements);
        EXPECT_EQ(ReportNumber(rows, "end", 0, "buildings_short_of_power"), c.nBuildings);
        EXPECT_EQ(ReportNumber(rows, "end", 0, "buildings_full_power"), 0);
        if (c.nBuildings == 0) continue;
        const std::string kind = ReportField(rows, "end", 0, "buildings_by_kind");
        ASSERT_GT(kind.size(), 2u);
        EXPECT_EQ(kind.substr(kind.size() - 2), ":1") << kind;
        // The text names the kind the same way.
        EXPECT_NE(text.find("buildings: 1 (" + kind.substr(0, kind.size() - 2) + " 1), emplacements 0"),
                  std::string::npos)
            << text;
    }
}

// The flagship economy's vehicle factories rise with no steel, and the first steel reaches
// them in minute 7: the unit they are ordered at 1:30 waits for it. Without the orders they
// stand idle. Either way all of their time is counted, in one state at a time.
TEST_F(MatchReportRun, AFactoryWaitingForSteelIsToldFromAnIdleOne)
{
    const std::string economy = ReadFileText(kCorpus / "economy.match");
    std::string withoutOrders;
    std::istringstream lines(economy);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" produce ") == std::string::npos) withoutOrders += line + "\n";
    const struct {
        const char* pszWhat;
        const std::string& text;
        bool bOrdered;
    } kCases[] = {{"ordered", economy, true}, {"not ordered", withoutOrders, false}};
    constexpr int kMinutes = 6;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszWhat);
        const ReportRows rows = Report(c.text, kMinutes * 60000);
        ASSERT_TRUE(rows.count({"end", 1}));
        for (int p = 0; p < 2; ++p) {
            const int nBuilding = ReportNumber(rows, "end", p, "factory_building_ms");
            const int nIdle = ReportNumber(rows, "end", p, "factory_idle_ms");
            const int nSteel = ReportNumber(rows, "end", p, "factory_steel_wait_ms");
            const int nAmmunition = ReportNumber(rows, "end", p, "factory_ammunition_wait_ms");
            const int nFuel = ReportNumber(rows, "end", p, "factory_fuel_wait_ms");
            // The factory rises in the match's second minute.
            EXPECT_GT(nBuilding + nIdle + nSteel + nAmmunition + nFuel, (kMinutes - 2) * 60000) << p;
            EXPECT_LE(nBuilding + nIdle + nSteel + nAmmunition + nFuel, kMinutes * 60000) << p;
            EXPECT_EQ(nAmmunition + nFuel, 0) << p;
            if (c.bOrdered) {
                EXPECT_GT(nSteel, 3 * 60000) << p;
                EXPECT_LT(nBuilding, 30000) << p;
            } else {
                EXPECT_EQ(nSteel + nBuilding, 0) << p;
            }
        }
    }
}

namespace {

using Scenario = CorpusScenario;

std::vector<Scenario> CorpusScenarios() { return ReadCorpusScenarios(kCorpus); }

class CorpusReport : public ::testing::TestWithParam<Scenario> {};

} // namespace

// Both runs of --twice give the same report (the runner compares them, status 3 otherwise),
// with a section for every whole minute, while the run still gives the corpus's slice log.
TEST_P(CorpusReport, TwoRunsGiveTheSameReportAndTheSliceLogStaysAsItWas)
{
    const Scenario& s = GetParam();
    const ScratchFolder folder("matchrun-corpus-report");
    const fs::path report = folder / "report.txt";
    const ProgramRun run = RunMatchRunner({"--time=" + std::to_string(s.nTimeMs), "--twice",
                                           "--against=" + (kCorpus / (s.name + ".log")).string(),
                                           "--report=" + report.string(), (kCorpus / (s.name + ".match")).string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const ReportRows rows = ReadReportCsv(ReadFileText(folder / "report.csv"));
    for (int nMinute = 1; nMinute <= s.nTimeMs / 60000; ++nMinute)
        EXPECT_EQ(rows.count({std::to_string(nMinute), 0}), 1u) << "minute " << nMinute;
    EXPECT_EQ(rows.count({std::to_string(s.nTimeMs / 60000 + 1), 0}), 0u);
    EXPECT_EQ(rows.count({"end", 0}), 1u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, CorpusReport, ::testing::ValuesIn(CorpusScenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });
