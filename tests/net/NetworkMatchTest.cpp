// Whole network matches on 127.0.0.1: one match runner process per machine, the host with
// --net-host and every other human seat with --net-join, all on the same match file. Every
// machine must run the same slices with the same world: the slice lines (each with the checksum
// over every object) are the same on all of them. The matches run on the real clock; nothing
// here asserts a time, and every wait has a generous limit.
#include "SessionMatchRuns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {


// The lines of a run that describe the world: its slice lines and what followed the last one.
std::vector<std::string> SliceLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("slice ", 0) == 0 || line.rfind("  object ", 0) == 0 || line.rfind("decided ", 0) == 0 ||
            line.rfind("game over ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Plays the match with one process per human seat; the runs in seat order.
std::vector<ProgramRun> PlayOverTheSession(const std::string& match, int nMachines, int nGameMs,
                                           const std::vector<std::string>& extra = {})
{
    return PlaySessionMatch(match, std::vector<int>(size_t(nMachines), nGameMs),
                            std::vector<std::vector<std::string>>(size_t(nMachines), extra));
}

void ExpectOneWorld(const std::vector<ProgramRun>& runs, int32_t nLeastSlices)
{
    ASSERT_FALSE(runs.empty());
    for (size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i].status, 0) << "machine " << i << ":\n" << runs[i].err.substr(runs[i].err.size() > 6000 ? runs[i].err.size() - 6000 : 0);
    const std::vector<std::string> host = SliceLines(runs[0].out);
    ASSERT_GE(int32_t(host.size()), nLeastSlices);
    EXPECT_EQ(host.front().rfind("slice 0 ", 0), 0u) << host.front();
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(SliceLines(runs[i].out), host) << "machine " << i;
}

bool HasLine(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The object's distance on the ground from (x, z) in the first and the last slice of a run with
// --checksums; NaN when it is missing.
std::pair<double, double> DistanceFrom(const std::string& out, int nObject, double x, double z)
{
    std::vector<double> distances;
    const std::string prefix = "  object " + std::to_string(nObject) + " ";
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("position (");
        double px = 0, py = 0, pz = 0;
        if (line.rfind(prefix, 0) == 0 && at != std::string::npos &&
            std::sscanf(line.c_str() + at, "position (%lf, %lf, %lf)", &px, &py, &pz) == 3)
            distances.push_back(std::hypot(px - x, pz - z));
    }
    if (distances.empty()) return {std::nan(""), std::nan("")};
    return {distances.front(), distances.back()};
}

} // namespace

TEST(NetworkMatch, TwoMachinesPlayOneMatchInLockStep)
{
    const std::vector<ProgramRun> runs = PlayOverTheSession(NetMatchPath("fight-two.match"), 2, 9000, {"--checksums"});
    ExpectOneWorld(runs, 30);
    // The guest's order, sent from its own machine through the host's frame bundles, ran on
    // both: seat 1's first unit drives towards the point it was sent to.
    const auto [dFirst, dLast] = DistanceFrom(runs[0].out, 1025, 860.0, -620.0);
    EXPECT_LT(dLast, dFirst - 100.0);
    // The host started the match, the guest acknowledged it, and the host was elected.
    EXPECT_TRUE(HasLine(runs[0].err, "acknowledgement recieved"));
    EXPECT_TRUE(HasLine(runs[0].err, "DetermineNewHost() - returning host as 0"));
    EXPECT_TRUE(HasLine(runs[1].err, "AndTheNewHostIs() - not us"));
    EXPECT_TRUE(HasLine(runs[1].err, "The game host is player 0"));
    EXPECT_FALSE(HasLine(runs[0].err, "SYNC ERROR"));
    EXPECT_FALSE(HasLine(runs[0].err, "not sent by the host"));
}

TEST(NetworkMatch, ThreeMachinesAndAComputerPlayerAgreeEverySlice)
{
    const std::vector<ProgramRun> runs = PlayOverTheSession(NetMatchPath("fight-three.match"), 3, 9000);
    ExpectOneWorld(runs, 30);
    EXPECT_FALSE(HasLine(runs[0].err, "SYNC ERROR"));
}
