// Network matches on 127.0.0.1 that lose their game host or drift apart: one match runner
// process per machine on the real clock. When the game host leaves (its match ends, or it
// vanishes without a word and the session drops it), the others choose the lowest remaining
// human as game host, number the slices from 0 again and play on with one world; with two
// humans the one left plays on alone. An object changed on one machine only (--diverge) is
// found by the host's checksum comparison and repaired by a resynchronisation: the machines
// agree again. Nothing here asserts a time; every wait has a generous limit.
#include "SessionMatchRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::string Tail(const std::string& text) { return text.substr(text.size() > 4000 ? text.size() - 4000 : 0); }

// The slice lines after the first "slice 0" that follows another slice: the match under its
// second game host.
std::vector<std::string> AfterRestart(const std::vector<std::string>& lines)
{
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].rfind("slice 0 ", 0) == 0) return {lines.begin() + long(i), lines.end()};
    return {};
}

// Three machines, the host's leaving after slice 14: the two others agree on player 1 as the
// game host, start again at slice 0 and play on to their end with one world.
void ExpectSurvivorsPlayOn(const std::vector<ProgramRun>& runs)
{
    ASSERT_EQ(runs.size(), 3u);
    for (size_t i = 1; i < runs.size(); ++i) ASSERT_EQ(runs[i].status, 0) << "machine " << i << ":\n" << Tail(runs[i].err);
    const std::vector<std::string> one = SliceLinesOnly(runs[1].out), two = SliceLinesOnly(runs[2].out);
    EXPECT_EQ(one, two);
    const std::vector<std::string> restarted = AfterRestart(one);
    ASSERT_GE(restarted.size(), 10u) << Tail(runs[1].out);
    EXPECT_TRUE(Has(restarted.back(), " time 12000 ")) << restarted.back();
    // (The session numbers the machines in the order they joined.)
    EXPECT_TRUE(Has(runs[1].err, "0 - The game host is player 1 (DPID ")) << Tail(runs[1].err);
    EXPECT_TRUE(Has(runs[1].err, "), this machine"));
    EXPECT_TRUE(Has(runs[2].err, "0 - The game host is player 1 (DPID "));
    EXPECT_TRUE(Has(runs[1].err, "calling OnPlayerQuits()"));
    EXPECT_FALSE(Has(runs[1].err, "SYNC ERROR"));
}

} // namespace

TEST(HostChangeNetwork, TheHostsMatchEndsAndTheOthersChooseTheLowestRemainingHuman)
{
    const std::vector<ProgramRun> runs = PlaySessionMatch(NetMatchPath("fight-three.match"), {4500, 12000, 12000}, {});
    ASSERT_EQ(runs[0].status, 0) << Tail(runs[0].err);
    ExpectSurvivorsPlayOn(runs);
}

TEST(HostChangeNetwork, TheHostVanishesAndTheOthersChooseTheLowestRemainingHuman)
{
    // The host says nothing: the session drops it when it stops answering.
    const std::vector<ProgramRun> runs =
        PlaySessionMatch(NetMatchPath("fight-three.match"), {12000, 12000, 12000}, {{"--vanish=14"}});
    EXPECT_TRUE(Has(runs[0].err, "this machine vanishes after slice 14"));
    ExpectSurvivorsPlayOn(runs);
}

TEST(HostChangeNetwork, WithTwoHumansTheOneLeftPlaysOnAlone)
{
    const std::vector<ProgramRun> runs = PlaySessionMatch(NetMatchPath("fight-two.match"), {4500, 9000}, {});
    ASSERT_EQ(runs[0].status, 0) << Tail(runs[0].err);
    ASSERT_EQ(runs[1].status, 0) << Tail(runs[1].err);
    EXPECT_TRUE(Has(runs[1].err, "One human is left: the match goes on without network"));
    const std::vector<std::string> lines = SliceLinesOnly(runs[1].out);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(Has(lines.back(), " time 9000 ")) << lines.back();
}

TEST(HostChangeNetwork, AnObjectChangedOnOneMachineIsRepairedByAResynchronisation)
{
    // The guest's heavy tank loses half its hit points after slice 11 on the guest alone; slice
    // 12 takes the object checksums.
    const std::vector<ProgramRun> runs =
        PlaySessionMatch(NetMatchPath("fight-two.match"), {9000, 9000}, {{}, {"--diverge=11:1030"}});
    for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].status, 0) << "machine " << i << ":\n" << Tail(runs[i].err);
    EXPECT_TRUE(Has(runs[1].err, "object 1030 changed on this machine after slice 11"));
    EXPECT_TRUE(Has(runs[0].err, "SYNC ERROR: player 1"));
    EXPECT_TRUE(Has(runs[1].err, "Player 1 sending checksums to host"));
    EXPECT_TRUE(Has(runs[0].err, "Received total checksums from player 1"));
    EXPECT_TRUE(Has(runs[0].err, "OnReceivedResyncOK() from player 1"));
    EXPECT_TRUE(Has(runs[0].err, "OnReceivedResyncOK() - all resynced"));
    // The slices from the one whose checksums found the difference differ, until a
    // resynchronisation has repaired all of it (what the changed tank did in that slice to others
    // shows in the next checksums, and is repaired then); the machines agree after it.
    const std::vector<std::string> host = SliceLinesOnly(runs[0].out), guest = SliceLinesOnly(runs[1].out);
    ASSERT_EQ(host.size(), guest.size());
    ASSERT_GE(host.size(), 30u);
    size_t nFirst = host.size(), nLast = 0;
    for (size_t i = 0; i < host.size(); ++i)
        if (host[i] != guest[i]) {
            nFirst = std::min(nFirst, i);
            nLast = i;
        }
    ASSERT_LT(nFirst, host.size());
    EXPECT_EQ(host[nFirst].rfind("slice 12 ", 0), 0u) << host[nFirst];
    EXPECT_LT(nLast + 5, host.size());
    EXPECT_EQ(host.back(), guest.back());
}
