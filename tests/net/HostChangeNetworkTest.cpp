// Network matches on 127.0.0.1 that lose their game host or drift apart: one match runner
// process per machine on the real clock. When the game host leaves (its match ends, or it
// vanishes without a word and the session drops it), the others choose the lowest remaining
// human as game host, number the slices from 0 again and play on with one world; with two
// humans the one left plays on alone. An object changed on one machine only (--diverge) is
// found by the host's checksum comparison and repaired by a resynchronisation: the machines
// agree again. Nothing here asserts a time; every wait has a generous limit.
#include "ReferencePicture.h"
#include "ScratchFolder.h"
#include "SessionMatchRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::string Tail(const std::string& text) { return text.substr(text.size() > 4000 ? text.size() - 4000 : 0); }

// The game time of a slice line ("slice N time T ..."), or -1.
long SliceTime(const std::string& line)
{
    long nSlice = 0, nTime = -1;
    return std::sscanf(line.c_str(), "slice %ld time %ld", &nSlice, &nTime) == 2 ? nTime : -1;
}

// The slice lines end with the slice that reached the run's time limit: a loaded game host
// lengthens its slices, so the last one may pass the limit, but the one before stays short of it.
::testing::AssertionResult EndsAtTimeLimit(const std::vector<std::string>& lines, long nLimit)
{
    if (lines.empty()) return ::testing::AssertionFailure() << "no slice lines";
    const long nLast = SliceTime(lines.back());
    const long nBefore = lines.size() > 1 ? SliceTime(lines[lines.size() - 2]) : -1;
    if (nLast >= nLimit && nBefore < nLimit) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the last slices do not end at " << nLimit << ": "
                                         << (lines.size() > 1 ? lines[lines.size() - 2] + " / " : "") << lines.back();
}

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
    EXPECT_TRUE(EndsAtTimeLimit(restarted, 12000));
    // (The session numbers the machines in the order they joined.)
    EXPECT_TRUE(Has(runs[1].err, "0 - The game host is player 1 (DPID ")) << Tail(runs[1].err);
    EXPECT_TRUE(Has(runs[1].err, "), this machine"));
    EXPECT_TRUE(Has(runs[2].err, "0 - The game host is player 1 (DPID "));
    EXPECT_TRUE(Has(runs[1].err, "calling OnPlayerQuits()"));
    EXPECT_FALSE(Has(runs[1].err, "SYNC ERROR"));
}

// The window of a window shot (--window-shots=folder): the part of its picture the window
// covers, by the place the run gave for it, and what it said. False (with a failure) without
// the shot.
bool ShotWindow(const ProgramRun& run, const std::filesystem::path& folder, const std::string& name,
                kvtest::Picture* pWindow, std::string* pText)
{
    const std::string key = "matchrun: window shot " + name + ": the window at ";
    const size_t nAt = run.err.find(key);
    if (nAt == std::string::npos) {
        ADD_FAILURE() << "no window shot " << name << ":\n" << Tail(run.err);
        return false;
    }
    long l = 0, t = 0, r = 0, b = 0;
    int nUsed = 0;
    if (std::sscanf(run.err.c_str() + nAt + key.size(), "%ld %ld %ld %ld says \"%n", &l, &t, &r, &b, &nUsed) != 4 ||
        nUsed == 0) {
        ADD_FAILURE() << "the line of " << name << " cannot be read";
        return false;
    }
    const size_t nText = nAt + key.size() + size_t(nUsed);
    *pText = run.err.substr(nText, run.err.find("\"\n", nText) - nText);
    kvtest::Picture shot;
    std::string error;
    if (!kvtest::ReadPngFile(folder / name, &shot, &error)) {
        ADD_FAILURE() << error;
        return false;
    }
    if (l < 0 || t < 0 || r > shot.width || b > shot.height || l >= r || t >= b) {
        ADD_FAILURE() << name << ": the window " << l << " " << t << " " << r << " " << b << " is not in the picture";
        return false;
    }
    pWindow->width = int(r - l);
    pWindow->height = int(b - t);
    pWindow->pixels.clear();
    for (long y = t; y < b; ++y)
        for (long x = l; x < r; ++x) pWindow->pixels.push_back(shot.pixels[size_t(y) * size_t(shot.width) + size_t(x)]);
    return true;
}

// The last line about the player in the report that --report prints after the slice lines:
// the end's.
std::string LastReportLine(const std::string& out, int nPlayer)
{
    const std::string start = "  player " + std::to_string(nPlayer) + " (";
    std::string last;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(start, 0) == 0) last = line;
    return last;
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

TEST(HostChangeNetwork, TheHostResignsSaysHeLeavesAndTheOthersChooseTheLowestRemainingHuman)
{
    // The host resigns in slice 8: his match is over while the others' goes on, so his machine
    // sends its quit notice and ends its network match; the others hear it from him and choose
    // the new game host, before the session drops his machine, once each has run the last slice
    // he released (one may hear the notice before running it, another after).
    const std::vector<ProgramRun> runs =
        PlaySessionMatch(NetMatchPath("host-resigns-three.match"), {12000, 12000, 12000}, {});
    ASSERT_EQ(runs[0].status, 66) << Tail(runs[0].err);
    EXPECT_TRUE(Has(runs[0].out, "game over 4 at slice ")) << Tail(runs[0].out);
    EXPECT_TRUE(Has(runs[0].err, "Sending the quit notice of DPID "));
    for (size_t i : {1u, 2u}) EXPECT_TRUE(Has(runs[i].err, ": player 0 leaves the match")) << Tail(runs[i].err);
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
    EXPECT_TRUE(EndsAtTimeLimit(lines, 9000));
}

TEST(HostChangeNetwork, AnObjectChangedOnOneMachineIsRepairedByAResynchronisation)
{
    // The guest's heavy tank loses half its hit points after slice 11 on the guest alone; slice
    // 12 takes the object checksums.
    // Both machines keep the frames that show the resynchronisation picture and the countdown
    // box of the wait for the game host's announcement.
    // The host records the match.
    const ScratchFolder hostShots("kolvane-resync-host"), guestShots("kolvane-resync-guest");
    const std::string replay = (hostShots.Path() / "host.rpl").string();
    const std::vector<ProgramRun> runs = PlaySessionMatch(
        NetMatchPath("fight-two.match"), {15000, 15000},
        {{"--window-shots=" + hostShots.Path().string(), "--record=" + replay},
         {"--diverge=11:1030", "--window-shots=" + guestShots.Path().string()}});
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
    // 15 s of game time: 50 slices of 300 ms, fewer where a loaded host lengthens them; the
    // checks below need the slices well past the repair.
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
    // The host's recording holds its resynchronisation where it ran, between two slices: played
    // back on one machine it gives every slice of the host's match.
    const ProgramRun playback = RunMatchRunner(
        {"--play=" + replay, "--against=" + (hostShots.Path() / "host.log").string(), NetMatchPath("fight-two.match")});
    EXPECT_EQ(playback.status, 0) << playback.err;

    // The picture in the corner of the main view, 32 x 32, on the host as it finds the
    // difference and on the guest as it is asked for its checksums: the same picture.
    kvtest::Picture picture;
    std::string text;
    for (const auto& [run, folder] : {std::pair{&runs[0], &hostShots}, std::pair{&runs[1], &guestShots}}) {
        if (!ShotWindow(*run, folder->Path(), "resync.png", &picture, &text)) continue;
        EXPECT_EQ(picture.width, 32);
        EXPECT_EQ(picture.height, 32);
        EXPECT_EQ(text, "");
        kvtest::ExpectReferencePicture(std::filesystem::path(KV_NET_TEST_DIR) / "ref", "resync_picture", picture);
    }
    // The guest waits for the host's announcement under the countdown box: its text and the
    // whole seconds left of the three minutes the wait may last. The box shows first as the
    // wait's first pass ends: 179 s left, or 180 when that pass took no millisecond (it sleeps
    // one when no message waits, as none does before the guest's own report has gone out); the
    // picture is pinned for the first.
    if (ShotWindow(runs[1], guestShots.Path(), "countdown.png", &picture, &text)) {
        SCOPED_TRACE(text);
        const size_t nSpace = text.rfind("  ");
        ASSERT_NE(nSpace, std::string::npos);
        EXPECT_FALSE(text.substr(0, nSpace).empty());
        const int nSeconds = std::atoi(text.c_str() + nSpace + 2);
        EXPECT_TRUE(nSeconds == 179 || nSeconds == 180);
        if (nSeconds == 179)
            kvtest::ExpectReferencePicture(std::filesystem::path(KV_NET_TEST_DIR) / "ref", "countdown_box_179", picture);
    }
}

TEST(HostChangeNetwork, AnEliminatedPlayerSaysHeLeavesAndTheOthersPlayOnEqual)
{
    // Seat 2 resigns in slice 8: every machine eliminates him in the same slice. His machine's
    // match is over while the others go on: it sends its quit notice to every player and ends
    // the network match (game over 4); the game host hears the notice before the session drops
    // his machine, and the others play on to their end with one world.
    const std::vector<std::string> report = {"--report"};
    const std::vector<ProgramRun> runs =
        PlaySessionMatch(NetMatchPath("resign-three.match"), {9000, 9000, 9000}, {report, report, report});
    ASSERT_EQ(runs.size(), 3u);
    for (size_t i : {0u, 1u}) ASSERT_EQ(runs[i].status, 0) << "machine " << i << ":\n" << Tail(runs[i].err);
    // The end of a network match returns to the multiplayer screens (19066).
    ASSERT_EQ(runs[2].status, 66) << Tail(runs[2].err);
    EXPECT_TRUE(Has(runs[2].out, "game over 4 at slice ")) << Tail(runs[2].out);
    EXPECT_TRUE(Has(runs[2].err, "Sending the quit notice of DPID ")) << Tail(runs[2].err);
    // The game host deletes the leaver from the session as the notice reaches it; the other
    // machine hears of it either by his own notice or, where the session host's word outruns the
    // notice on a busy machine, by the session's deletion: he leaves the match either way.
    EXPECT_TRUE(Has(runs[0].err, ": player 2 leaves the match")) << Tail(runs[0].err);
    EXPECT_TRUE(Has(runs[1].err, ": player 2 leaves the match") ||
                Has(runs[1].err, "Player Seat 2 has been deleted from the session"))
        << Tail(runs[1].err);
    for (size_t i : {0u, 1u}) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(Has(runs[i].out, "game over")) << Tail(runs[i].out);
        EXPECT_FALSE(Has(runs[i].err, "SYNC ERROR"));
    }
    // The notice came first: the session's own word of his leaving found him gone already.
    const size_t nNotice = runs[0].err.find(": player 2 leaves the match");
    const size_t nDropped = runs[0].err.find("DoSystemMessage() calling OnPlayerQuits()");
    EXPECT_TRUE(nDropped == std::string::npos || nNotice < nDropped);

    // One world on every machine; the two who stay play to the end. The leaver's machine ran
    // the others' slices up to the one after which his match was over (from then on its rules
    // run his end of the match instead of the match's, and its checksums leave the objects out).
    const std::vector<std::string> host = SliceLinesOnly(runs[0].out), one = SliceLinesOnly(runs[1].out),
                                   two = SliceLinesOnly(runs[2].out);
    EXPECT_EQ(one, host);
    ASSERT_FALSE(host.empty());
    EXPECT_TRUE(EndsAtTimeLimit(host, 9000));
    const size_t nDecidedAt = runs[2].out.find("decided at slice ");
    ASSERT_NE(nDecidedAt, std::string::npos) << Tail(runs[2].out);
    const int nDecided = std::atoi(runs[2].out.c_str() + nDecidedAt + 17);
    ASSERT_GE(nDecided, 8);
    ASSERT_GT(two.size(), size_t(nDecided));
    ASSERT_LT(two.size(), host.size());
    EXPECT_EQ(std::vector<std::string>(two.begin(), two.begin() + nDecided + 1),
              std::vector<std::string>(host.begin(), host.begin() + nDecided + 1));
    // Each machine's report has him surrendered and eliminated at the same time; the player who
    // is left in the game is in it on every machine.
    const std::string line = LastReportLine(runs[0].out, 2);
    EXPECT_TRUE(Has(line, "surrendered at ") && Has(line, "eliminated at ")) << line;
    EXPECT_EQ(LastReportLine(runs[1].out, 2), line);
    EXPECT_EQ(LastReportLine(runs[2].out, 2), line);
    EXPECT_EQ(LastReportLine(runs[0].out, 1), LastReportLine(runs[1].out, 1));
}
