// Whole network matches on 127.0.0.1: one match runner process per machine, the host with
// --net-host and every other human seat with --net-join, all on the same match file. Every
// machine must run the same slices with the same world: the slice lines (each with the checksum
// over every object) are the same on all of them. The matches run on the real clock; nothing
// here asserts a time, and every wait has a generous limit.
#include "SessionMatchRuns.h"
#include "match/MatchStart.h"
#include "net/NetDPlay.h"
#include "net/Sessions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {


// The lines of a run that describe the world: its slice lines and what followed the last one.
std::vector<std::string> WorldLines(const std::string& out)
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
                                           const std::vector<std::string>& extra = {},
                                           const std::vector<std::string>& hostExtra = {},
                                           const std::function<void(uint16_t)>& afterHost = {},
                                           uint16_t port = FreeUdpPort())
{
    std::vector<std::vector<std::string>> words(size_t(nMachines), extra);
    words[0].insert(words[0].end(), hostExtra.begin(), hostExtra.end());
    return PlaySessionMatch(match, std::vector<int>(size_t(nMachines), nGameMs), words, afterHost, port);
}

void ExpectOneWorld(const std::vector<ProgramRun>& runs, int32_t nLeastSlices)
{
    ASSERT_FALSE(runs.empty());
    for (size_t i = 0; i < runs.size(); ++i)
        ASSERT_EQ(runs[i].status, 0) << "machine " << i << ":\n" << runs[i].err.substr(runs[i].err.size() > 6000 ? runs[i].err.size() - 6000 : 0);
    const std::vector<std::string> host = WorldLines(runs[0].out);
    ASSERT_GE(int32_t(host.size()), nLeastSlices);
    EXPECT_EQ(host.front().rfind("slice 0 ", 0), 0u) << host.front();
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(WorldLines(runs[i].out), host) << "machine " << i;
}

bool HasLine(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The messages the transport dropped, as its trace names them.
int DroppedMessages(const std::string& trace)
{
    int n = 0;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        if (line.find(" from DPID ") != std::string::npos && line.find(" dropped: ") != std::string::npos) ++n;
    return n;
}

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
    // The host records the match as the game records it.
    const fs::path folder = fs::temp_directory_path() / ("kv-netmatch-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const std::string replay = (folder / "net.rpl").string();
    const std::vector<ProgramRun> runs =
        PlayOverTheSession(NetMatchPath("fight-two.match"), 2, 9000, {"--checksums"}, {"--record=" + replay});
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
    for (const ProgramRun& run : runs) {
        EXPECT_FALSE(HasLine(run.err, "SYNC ERROR"));
        EXPECT_EQ(DroppedMessages(run.err), 0);
    }
    // The host's recording plays back on one machine with every slice's world of the match.
    const ProgramRun playback =
        RunMatchRunner({"--play=" + replay, "--against=" + (folder / "net.log").string(), NetMatchPath("fight-two.match")});
    EXPECT_EQ(playback.status, 0) << playback.err;
    std::error_code ec;
    fs::remove_all(folder, ec);
}

TEST(NetworkMatch, EightPlayersOverTwoMachinesAgreeEverySlice)
{
    const std::vector<ProgramRun> runs = PlayOverTheSession(NetMatchPath("eight-two.match"), 2, 9000);
    ExpectOneWorld(runs, 30);
    EXPECT_FALSE(HasLine(runs[0].err, "SYNC ERROR"));
}

TEST(NetworkMatch, EightPlayersOverThreeMachinesAgreeEverySlice)
{
    const std::vector<ProgramRun> runs = PlayOverTheSession(NetMatchPath("eight-players.match"), 3, 9000);
    ExpectOneWorld(runs, 30);
    EXPECT_FALSE(HasLine(runs[0].err, "SYNC ERROR"));
}

// A member of the session who plays no seat sends what only the game host, the session host or
// a player about himself may send, and what no sound machine sends at all: every machine drops
// it, with a trace, and the match runs as if he were not there.
TEST(NetworkMatch, AnIntruderInTheSessionIsNotHeard)
{
    CNetDPlay intruder;
    std::atomic<bool> bDone{false};
    std::thread sender;
    DPID dpidIntruder = 0;
    const std::vector<ProgramRun> runs = PlayOverTheSession(
        NetMatchPath("fight-two.match"), 2, 6000, {}, {}, [&](uint16_t port) {
            CNetConnectionSettings settings;
            settings.m_nKind = NETKIND_TCPIP;
            settings.m_strHostAddress = "127.0.0.1";
            settings.m_nPort = port;
            for (int i = 0; i < 100 && dpidIntruder == 0; ++i) {
                intruder.Release();
                if (intruder.Create() && intruder.InitializeConnection(settings) &&
                    JoinSession(intruder, GUID{}, kGameApplicationGuid, nullptr))
                    dpidIntruder = intruder.CreatePlayer("Intruder", 0, nullptr).m_dpid;
                else std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            sender = std::thread([&] {
                const int32_t me = int32_t(dpidIntruder);
                auto words = [](std::initializer_list<int32_t> w) {
                    std::vector<uint8_t> b(w.size() * 4);
                    std::memcpy(b.data(), w.begin(), b.size());
                    return b;
                };
                std::vector<uint8_t> start(kStartMessageSize);
                const int32_t header[4] = {51, int32_t(kStartMessageSize), me, me};
                std::memcpy(start.data(), header, sizeof header);
                std::vector<uint8_t> newHost = words({44, 18, me, 0, 0});
                newHost.resize(18);
                const std::vector<std::vector<uint8_t>> hostile = {
                    words({42, 16, me, 5}),                             // a frame tick
                    words({49, 16, me, 5}),                             // a frame query
                    words({52, 40, me, 0, 0x00100001, 5, 15, 16, me, 0}), // a frame bundle of a move
                    words({59, 12, me}),                                // a checksum request
                    words({56, 12, me}),                                // a sync error
                    newHost,                                            // the host's name
                    start,                                              // a start
                    words({48, 16, me, 1}),                             // a quit notice for the host
                    words({15, 16, me, 0}),                             // a command from no player
                    words({1, 16, me, 0}),                              // a birth
                    words({42, 99, me, 5}),                             // a size that is not its bytes
                    words({42, 16, 1, 5}),                              // the host's sender
                    words({7, 8}),                                      // shorter than a header
                    words({45, 20, me, 0, 5000}),                       // a slice length
                    words({50, 16, me, 0}),                             // a host's command
                    words({57, 16, me, 0}),                             // resynchronisation data
                    words({58, 16, me, 9}),                             // a player number out of range
                    words({83, 16, me, 1}),                             // a player turned computer
                };
                // An object checksum list of more entries than there are objects.
                std::vector<uint8_t> checksums = words({60, 22, me, 0, 0});
                checksums.resize(22);
                checksums[20] = 0x28;
                checksums[21] = 0x23;   // 9000
                // Resynchronisation data in chunks (start marker, one chunk, end marker), and a
                // flood of start markers of messages that never come.
                const std::vector<uint8_t> resync = words({57, 16, me, 0});
                std::vector<uint8_t> chunk = words({62, 24 + 16, me, 1, 0, 16});
                chunk.insert(chunk.end(), resync.begin(), resync.end());
                std::vector<std::vector<uint8_t>> more = {checksums, words({63, 20, me, 1, 16}), chunk,
                                                          words({63, 20, me, 1, 0})};
                for (int32_t nId = 100; nId < 108; ++nId) more.push_back(words({63, 20, me, nId, 1000}));
                // Larger than any message of the game.
                std::vector<uint8_t> huge = words({15, 200000, me, 0});
                huge.resize(200000);
                more.push_back(huge);
                std::vector<std::vector<uint8_t>> all = hostile;
                all.insert(all.end(), more.begin(), more.end());
                while (!bDone) {
                    for (const std::vector<uint8_t>& m : all)
                        intruder.GetDirectPlay()->SendEx(dpidIntruder, DPID_ALLPLAYERS, DPSEND_GUARANTEED,
                                                         const_cast<uint8_t*>(m.data()), DWORD(m.size()), 0, 0,
                                                         nullptr, nullptr);
                    // What the session sends him is read and forgotten.
                    std::vector<uint8_t> buffer(256 * 1024);
                    for (;;) {
                        DPID from = 0, to = 0;
                        DWORD cb = DWORD(buffer.size());
                        if (FAILED(intruder.GetDirectPlay()->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb))) break;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                }
            });
        });
    bDone = true;
    if (sender.joinable()) sender.join();
    intruder.Release();
    ASSERT_NE(dpidIntruder, DPID(0));
    ExpectOneWorld(runs, 20);
    for (const ProgramRun& run : runs) {
        EXPECT_GT(DroppedMessages(run.err), 0) << "nothing was dropped";
        EXPECT_FALSE(HasLine(run.err, "SYNC ERROR"));
    }
    EXPECT_TRUE(HasLine(runs[1].err, "only the game host sends it"));
    EXPECT_TRUE(HasLine(runs[0].err, "a command from no player of the match"));
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& err = runs[i].err;
        EXPECT_TRUE(HasLine(err, "Message 58 (16 bytes) from DPID " + std::to_string(dpidIntruder) +
                                     " dropped: a player number out of range"));
        EXPECT_TRUE(HasLine(err, "Message 83 (16 bytes) from DPID " + std::to_string(dpidIntruder) +
                                     " dropped: a type no player sends"));
        EXPECT_TRUE(HasLine(err, "Message 60 (22 bytes) from DPID " + std::to_string(dpidIntruder) +
                                     " dropped: too many object checksums"));
        EXPECT_TRUE(HasLine(err, "A message of 200000 bytes from DPID " + std::to_string(dpidIntruder) +
                                     " dropped: too large"));
        EXPECT_TRUE(HasLine(err, "too many messages at once"));
        // A slice length and a host's command from anyone but the game host run nowhere.
        for (const char* pszType : {"45 (20", "50 (16"})
            EXPECT_TRUE(HasLine(err, std::string("Message ") + pszType + " bytes) from DPID " +
                                         std::to_string(dpidIntruder) + " dropped: a command "))
                << pszType;
    }
    // The resynchronisation data was put together from its chunks and then refused for its
    // sender (on the host, no guest may send it either).
    EXPECT_TRUE(HasLine(runs[1].err, "Message 57 (16 bytes) from DPID " + std::to_string(dpidIntruder) +
                                         " dropped: only the game host sends it"));
}
