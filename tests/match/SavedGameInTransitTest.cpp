// Saved games written while units are in the air or under the ground, or shells fly: a
// bomber waiting at its airfield's door, flying out, flying home and served in the hangar,
// and one in a kamikaze dive; a para-drop plane with soldiers aboard and jumpers under their
// parachutes; burrowers digging a tunnel, a tank in transit, two tanks fighting inside and the
// tunnel collapsing; purchases waiting inside the official entry door; tanks fighting with
// their shells in flight. The match runner plays each scenario once, writing a saved game
// after each chosen slice; each saved game is restored, saved again at once to the same bytes
// (the aircraft, airfield, transport and door records, the transit registry and its links,
// the projectiles in flight), and played on: the slices after the saved one give the
// uninterrupted run's lines.
//
// The door match of the corpus keeps its computer player (its record, tasks, targets and routes
// come back with the rest); the airfield match is played with its second seat scripted, so
// that its bomber flies the cycle the saves are about.
#include "CorpusFolder.h"
#include "../support/FileContents.h"
#include "ProgramRunner.h"
#include "ScratchFolder.h"
#include "ScenarioMatches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

// How many slices each restored match plays on past its saved slice.
constexpr int kRunOnSlices = 30;

// A corpus match with its computer seats made scripted ones.
std::string CorpusMatchWithoutComputer(const char* pszName)
{
    std::string text = ReadFileText(kCorpus / (std::string(pszName) + ".match"));
    for (size_t at = text.find("Kind=computer"); at != std::string::npos; at = text.find("Kind=computer", at))
        text.replace(at, 13, "Kind=scripted");
    return text;
}

// The airfield match with the bomber made a kamikaze before it is sent at the truck (command
// 105 for object 4).
std::string KamikazeMatch()
{
    std::string text = CorpusMatchWithoutComputer("airfield");
    const std::string attack = "60 0 attack 1025 4\n";
    const size_t at = text.find(attack);
    if (at == std::string::npos) return {};
    text.insert(at, "55 0 raw 105 01 00 04 00\n");
    return text;
}

// Two tanks of each seat, 90 apart, sent at each other at slice 5 (objects 3 and 4 of seat 0,
// 1027 and 1028 of seat 1): from slice 10 on their shells fly a slice or two before they land.
std::string FightMatch()
{
    return "[Match]\nLevel=pocket\n"
           "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nTime.Attack=0\nInitial.Credits=100000\nUnit.Ammo=20\n"
           "[Seat0]\nKind=scripted\nCountry=3\nUnits=31 -150 -100  31 -150 -70\n"
           "[Seat1]\nKind=scripted\nCountry=5\nUnits=31 -60 -100  31 -60 -70\n"
           "[Script]\n"
           "5 0 attack 1027 3 4\n"
           "5 1 attack 3 1027 1028\n";
}

// What the uninterrupted run must show of an object at the saved slice, so that the saved
// game holds what the case is about.
enum class Seen { Airborne, OnGround, ContainedBy, Hidden, Gone };

struct Sight {
    int nObject;
    Seen what;
    int nBy = 0;   // the container of ContainedBy
};

struct SaveAt {
    int nSlice;
    const char* pszWhat;
    std::vector<Sight> sights;
};

struct InTransitCase {
    const char* pszName;
    std::string (*pfnMatch)();
    std::vector<SaveAt> saves;
};

std::ostream& operator<<(std::ostream& os, const InTransitCase& c) { return os << c.pszName; }

const InTransitCase kInTransitCases[] = {
    // The bomber 4 stands by its new airfield 5 and is sent against the other seat's truck at
    // slice 60; called back at 400, it lands at slice 478 and is served in the hangar
    // (at 545 while it still went round beyond the level's edge).
    {"airfield",
     [] { return CorpusMatchWithoutComputer("airfield"); },
     {{90, "waiting in the queue at the airfield's door", {{4, Seen::OnGround}, {5, Seen::OnGround}}},
      {150, "airborne on its way out", {{4, Seen::Airborne}}},
      {430, "airborne on its way home", {{4, Seen::Airborne}}},
      {481, "landed and served in the hangar", {{4, Seen::ContainedBy, 5}}}}},
    // The kamikaze bomber begins its dive at the truck after slice 158 (its pilot is out at
    // 159) and hits the ground at 165 (on the 800-wide pocket of before: 160, 161 and 170). A
    // restored bomber dives on.
    {"kamikaze",
     KamikazeMatch,
     {{158, "the dive just begun", {{4, Seen::Airborne}, {6, Seen::Gone}}},
      {161, "diving, the pilot out", {{4, Seen::Airborne}, {6, Seen::Airborne}}}}},
    // Three soldiers board the plane 4 by its airfield; it takes off at slice 120 and they
    // jump as 8, 9 and 10 in slices 214, 217 and 220 (224, 227 and 230 while the plane still
    // went round beyond the level's edge; from 230 on before the level was widened). The three
    // are aboard by slice 39, before the truck's airfield rises, which takes the index of the
    // last soldier to board (7); they used to reach the plane only by slice 112, pushing each
    // other off it, and the jumpers were 9, 10 and 11.
    {"paradrop",
     [] { return ReadFileText(kCorpus / "paradrop.match"); },
     {{200, "airborne with the soldiers aboard", {{4, Seen::Airborne}}},
      {218, "two jumpers in the air, one soldier aboard", {{4, Seen::Airborne}, {8, Seen::Airborne},
                                                            {9, Seen::Airborne}, {10, Seen::Gone}}}}},
    // The tunnel war (TunnelWarMatch): the break-out makes the far entrance 10 once the break-out
    // model has risen (slice 233). The tank 7 crosses from 8 to 10 (in at slice 289, out at 300)
    // and back, then goes in again; player 1's tank 1028 comes in at 10, and the two fight inside
    // until the entrance 8 folds up (ordered at 470): the tunnel collapses, the entrance 8 and both
    // tanks go at slice 492 and the far entrance 10 at 503.
    {"tunnel",
     TunnelWarMatch,
     {{150, "burrowers digging", {{4, Seen::Hidden}, {5, Seen::Hidden}, {9, Seen::Hidden}}},
      {224, "the break-out model rising", {{4, Seen::Hidden}, {10, Seen::Gone}}},
      {295, "a tank in transit", {{7, Seen::Hidden}}},
      {450, "two tanks fighting inside", {{7, Seen::Hidden}, {1028, Seen::Hidden}}},
      {495, "the collapse on its way to the far entrance", {{8, Seen::Gone}, {10, Seen::OnGround}}}}},
    // The formation of the corpus (command 11 at slice 2): four tanks follow the leader 2, the
    // laggard 5 catching up; seat 1 kills the leader at slice 215 and the nearest follower takes
    // the formation over. A restored formation keeps its leader, its places and their order.
    {"formations",
     [] { return ReadFileText(kCorpus / "formations.match"); },
     {{120, "in formation, the leader slowed for its laggard", {{2, Seen::OnGround}, {5, Seen::OnGround}}},
      {220, "the formation under its new leader", {{2, Seen::Gone}, {3, Seen::OnGround}}}}},
    // The battle plan the program ran (the plans scenario): the first route's two tanks take a
    // wedge behind tank 1 at slice 74 and drive it along the route; a restored wedge follows
    // its leader on as the uninterrupted one does.
    {"plans",
     [] { return ReadFileText(kCorpus / "plans.match"); },
     {{100, "the first squad in its wedge on the plan's first leg", {{1, Seen::OnGround}, {2, Seen::OnGround}}}}},
    // The same plan run to its end with ten units (the planend scenario): the first squad (the
    // truck leading the light tank and a tank) drives its wedge along its last leg.
    {"planend",
     [] { return ReadFileText(kCorpus / "planend.match"); },
     {{250, "the first squad's wedge on its last leg", {{1, Seen::OnGround}, {3, Seen::OnGround}}}}},
    // The plan drawn in the program (the plandrawn scenario): the first squad's wedge leader (the
    // truck) dies on the second seat's mine (gone from slice 182) and the light tank leads the
    // wedge on; a restored wedge under its new leader drives on as the uninterrupted one does.
    {"plandrawn",
     [] { return ReadFileText(kCorpus / "plandrawn.match"); },
     {{170, "the first squad's wedge on its way to the mine", {{1, Seen::OnGround}, {2, Seen::OnGround}, {3, Seen::OnGround}}},
      {220, "the wedge under its new leader", {{1, Seen::Gone}, {2, Seen::OnGround}, {3, Seen::OnGround}}}}},
    // Shells in flight when the game is saved land in the restored match as in the
    // uninterrupted one (a match that lost them parts from it at the next slice).
    {"shells",
     FightMatch,
     {{31, "shells in flight, the tanks still closing in", {{3, Seen::OnGround}, {1028, Seen::OnGround}}},
      {110, "shells in flight, the tanks at their firing places", {{4, Seen::OnGround}, {1027, Seen::OnGround}}}}},
    // Three units bought at slice 40 come out of the official door 3 one at a time; the third
    // (6) is handed back at slice 45.
    {"door",
     [] { return ReadFileText(kCorpus / "door.match"); },
     {{42, "two purchases waiting inside the door", {{4, Seen::ContainedBy, 3}, {5, Seen::Hidden}, {6, Seen::Hidden}}}}},
};

// The object lines of one slice of the runner's output, by object index.
std::map<int, std::string> ObjectsOfSlice(const std::string& out, int nSlice)
{
    std::map<int, std::string> objects;
    std::istringstream in(out);
    bool bIn = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) bIn = std::atoi(line.c_str() + 6) == nSlice;
        else if (bIn && line.rfind("  object ", 0) == 0) objects[std::atoi(line.c_str() + 9)] = line;
    }
    return objects;
}

float NumberAfter(const std::string& line, const std::string& key)
{
    const size_t at = line.find(key);
    return at == std::string::npos ? -1.0e9f : std::strtof(line.c_str() + at + key.size(), nullptr);
}

std::string CheckSight(const std::map<int, std::string>& objects, const Sight& s)
{
    const auto it = objects.find(s.nObject);
    if (s.what == Seen::Gone) return it == objects.end() ? "" : "object is there";
    if (it == objects.end()) return "object is not there";
    const std::string& line = it->second;
    const size_t nPos = line.find("position (");
    const float y = nPos == std::string::npos ? -1.0e9f : NumberAfter(line.substr(line.find(", ", nPos)), ", ");
    const unsigned long dwState = std::strtoul(line.c_str() + line.find(" state ") + 7, nullptr, 16);
    const int nBy = int(NumberAfter(line, " contained by "));
    bool bOk = false;
    switch (s.what) {
    case Seen::Airborne: bOk = y > 80.0f; break;          // the ground there is at 20
    case Seen::OnGround: bOk = y < 40.0f && !(dwState & 0x10000); break;
    case Seen::ContainedBy: bOk = nBy == s.nBy; break;
    case Seen::Hidden: bOk = (dwState & 0x10000) != 0; break;
    case Seen::Gone: break;
    }
    return bOk ? "" : "not as expected: " + line;
}

// Every line the runner prints for slices nFirst to nLast: each slice's line and its
// objects' lines with their checksums.
std::vector<std::string> LinesOfSlices(const std::string& out, int nFirst, int nLast)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    bool bIn = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            const int nSlice = std::atoi(line.c_str() + 6);
            bIn = nSlice >= nFirst && nSlice <= nLast;
        } else if (line.rfind("  ", 0) != 0) {
            continue;
        }
        if (bIn) lines.push_back(line);
    }
    return lines;
}

ProgramRun RunRunner(const fs::path& matchFile, std::vector<std::string> args)
{
    args.push_back(matchFile.string());
    ProgramRun run = RunMatchRunner(std::move(args));
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
}

std::string TimeToSlice(int nLastSlice) { return "--time=" + std::to_string(300 * (nLastSlice + 1)); }

class SavedGameInTransit : public ::testing::TestWithParam<InTransitCase> {};

} // namespace

TEST_P(SavedGameInTransit, IsSavedAgainToTheSameBytesAndRunsOnAsTheUninterruptedMatch)
{
    const InTransitCase& c = GetParam();
    const ScratchFolder folder("savedgame-transit");
    const std::string text = c.pfnMatch();
    ASSERT_FALSE(text.empty());
    // Each run has the match file in a folder of its own, so that its saved games go there.
    auto matchIn = [&](const std::string& sub) {
        fs::create_directories(folder / sub);
        const fs::path file = folder / sub / "match.txt";
        std::ofstream(file) << text;
        return file;
    };

    std::string saveAt;
    int nLast = 0;
    for (const SaveAt& s : c.saves) {
        saveAt += (saveAt.empty() ? "" : ",") + std::to_string(s.nSlice);
        nLast = std::max(nLast, s.nSlice + kRunOnSlices);
    }
    const fs::path wholeFile = matchIn("whole");
    const ProgramRun whole = RunRunner(wholeFile, {"--checksums", TimeToSlice(nLast), "--save-at=" + saveAt});
    ASSERT_FALSE(LinesOfSlices(whole.out, nLast, nLast).empty()) << "the match ended early";

    for (const SaveAt& s : c.saves) {
        SCOPED_TRACE("saved after slice " + std::to_string(s.nSlice) + ": " + s.pszWhat);
        const std::map<int, std::string> objects = ObjectsOfSlice(whole.out, s.nSlice);
        for (const Sight& sight : s.sights)
            EXPECT_EQ(CheckSight(objects, sight), "") << "object " << sight.nObject;

        const std::string k = std::to_string(s.nSlice);
        const fs::path saved = folder / "whole" / ("match-" + k + ".sav");
        ASSERT_TRUE(fs::exists(saved));
        const fs::path againFile = matchIn("restored-" + k);
        const ProgramRun restored = RunRunner(againFile, {"--checksums", TimeToSlice(s.nSlice + kRunOnSlices),
                                                          "--save-at=" + k, "--load=" + saved.string()});
        const fs::path again = folder / ("restored-" + k) / ("match-" + k + ".sav");
        ASSERT_TRUE(fs::exists(again)) << restored.err;
        EXPECT_TRUE(ReadFileText(again) == ReadFileText(saved)) << "the restored match saves other bytes: cmp " << saved
                                                        << " " << again;

        const std::vector<std::string> expected = LinesOfSlices(whole.out, s.nSlice + 1, s.nSlice + kRunOnSlices);
        const std::vector<std::string> got = LinesOfSlices(restored.out, s.nSlice + 1, s.nSlice + kRunOnSlices);
        ASSERT_FALSE(expected.empty());
        for (size_t i = 0; i < expected.size() && i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "line " << i << " after the saved slice";
        EXPECT_EQ(got.size(), expected.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, SavedGameInTransit, ::testing::ValuesIn(kInTransitCases),
                         [](const ::testing::TestParamInfo<InTransitCase>& info) { return info.param.pszName; });
