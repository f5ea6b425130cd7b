// Commands that a hostile guest sends in a whole network match of two humans: each is refused
// with a trace, and the match, recorded and played back, gives every slice as the match
// without them; the host's own settings run in the match and in its replay.

#include "CorpusFolder.h"
#include "../support/FileContents.h"
#include "CorpusScenarios.h"
#include "FieldOrderTestWorld.h"
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include <stdlib.h>

using namespace fieldordertest;

namespace {

namespace fs = std::filesystem;

// A line of the match runner's script that sends the message as it stands.
std::string RawLine(int32_t nSlice, int nSeat, const std::vector<uint8_t>& bytes)
{
    std::string line = std::to_string(nSlice) + " " + std::to_string(nSeat) + " raw " +
                       std::to_string(ReadMessageI32(bytes.data(), 0));
    char sz[4];
    for (size_t i = kGameMessageHeaderSize; i < bytes.size(); ++i) {
        std::snprintf(sz, sizeof sz, " %02x", bytes[i]);
        line += sz;
    }
    return line;
}

// The reasons the traces give.
const char* const kNotHost = "not sent by the host";
const char* const kBirth = "births happen inside the slice, never by command";
const char* const kStore = "an extractor's store is never filled from another machine";
const char* const kFarOff = "position not finite or far off the map";

struct HostileLine {
    const char* name;
    int nSeat;                  // 0 the host, 1 the guest
    std::vector<uint8_t> bytes;
    const char* trace;          // the reason the trace gives
};

// The scenario "economy" of the replay corpus: two humans build their bases on the lake, so a
// network game. Player 0's lorries are 13 to 15; player 1's units are 1025 on, 1025 an idle
// construction truck and 1037, 1038 lorries. The first mines stand from slice 250 on: player
// 0's 24 and player 1's 1060 (product 9), player 1's 1048 (product 5).
std::vector<HostileLine> HostileLines()
{
    auto withPoint = [](std::vector<uint8_t> b, size_t nOffset, float x, float z) {
        WritePoint(b, nOffset, Vec3(x, 0.0f, z));
        return b;
    };
    auto fixed = [](int32_t nType, int32_t nSize, std::initializer_list<std::pair<size_t, int32_t>> words) {
        std::vector<uint8_t> b = Message(nType, nSize);
        for (const auto& w : words) WriteMessageI32(b.data(), w.first, w.second);
        return b;
    };
    auto extractor = [](uint16_t oi, int32_t nProduct, int32_t nAmount) {
        std::vector<uint8_t> b = Message(CMD_EXTRACTOR_ORDER, 22);
        WriteMessageU16(b.data(), 12, oi);
        WriteMessageI32(b.data(), 14, nProduct);
        WriteMessageI32(b.data(), 18, nAmount);
        return b;
    };
    auto birth = [](uint16_t oi, int nPlayer, float x) {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, 20, Vec3{x, 0.0f, 1100.0f}, 0.0f);
        std::vector<uint8_t> b(kBirthMessageSize);
        WriteBirthMessage(msg, b.data());
        return b;
    };
    std::vector<uint8_t> speedLimit = IdMessage(CMD_SET_SPEED_LIMIT, 16, 18, {13, 14});
    WriteMessageF32(speedLimit.data(), 12, 1.0f);
    std::vector<uint8_t> ownSpeedLimit = IdMessage(CMD_SET_SPEED_LIMIT, 16, 18, {1037, 1038});
    WriteMessageF32(ownSpeedLimit.data(), 12, 1.0f);
    std::vector<uint8_t> initial = fixed(CMD_INITIAL_UNITS, 4820, {{12, 1}, {16, 1}, {20, 0}});
    std::vector<uint8_t> truck = Message(CMD_TRUCK_ORDER, 42);
    WriteMessageU16(truck.data(), 12, 1025);
    std::vector<uint8_t> purchase = fixed(CMD_BUY_UNIT, 68, {{32, 1}});
    std::vector<uint8_t> purchaseB = fixed(CMD_BUY_UNIT_B, 64, {{16, 1}, {20, 20}});
    const std::vector<uint16_t> mine = {1037, 1038};
    const auto move = [&](float x, float z) { return withPoint(MoveBytes(Vec3(0.0f, 0.0f, 0.0f), 0, mine), 12, x, z); };
    const std::vector<uint8_t> follow = FollowBytes(Vec3(0.0f, 0.0f, 0.0f), {{1037, 0.0f, 0.0f}, {1038, 20.0f, 0.0f}});
    return {
        {"45 from the guest", 1, SliceLengthBytes(149653, 10), kNotHost},
        {"45 from the guest, the largest length", 1, SliceLengthBytes(0x7fffffff, 10), kNotHost},
        {"45 from the guest, a length the host might send", 1, SliceLengthBytes(480, 20), kNotHost},
        {"50 from the guest", 1, SpeedBytes(2.0f), kNotHost},
        {"50 from the guest, not a number", 1, SpeedBytes(kNaN), kNotHost},
        {"12 from the guest for the host's units", 1, speedLimit, kNotHost},
        {"12 from the guest for his own", 1, ownSpeedLimit, kNotHost},
        {"1 from the host", 0, birth(30, 0, 1100.0f), kBirth},
        {"1 from the guest", 1, birth(1100, 1, -450.0f), kBirth},
        {"1 from the guest, NaN", 1, birth(1101, 1, kNaN), kBirth},
        {"1 from the guest, infinite", 1, birth(1102, 1, kInf), kBirth},
        {"1 from the guest, 1e10", 1, birth(1103, 1, 1e10f), kBirth},
        {"120 from the host, 10000", 0, extractor(24, 9, 10000), kStore},
        {"120 from the guest, 1", 1, extractor(1060, 9, 1), kStore},
        {"120 from the guest, 10000", 1, extractor(1048, 5, 10000), kStore},
        {"120 from the guest, the largest amount", 1, extractor(1060, 9, 0x7fffffff), kStore},
        {"120 from the guest, -1", 1, extractor(1048, 5, -1), kStore},
        {"15 NaN", 1, move(kNaN, 1100.0f), kFarOff},
        {"15 far off the map", 1, move(1e10f, 1100.0f), kFarOff},
        {"15 infinite", 1, move(-450.0f, kInf), kFarOff},
        {"36 NaN", 1, withPoint(IdMessage(CMD_ADD_WAYPOINT, 28, 30, mine), 12, kNaN, 1100.0f), kFarOff},
        {"11 infinite", 1, withPoint(follow, 12, -kInf, 1100.0f), kFarOff},
        {"100 NaN", 1, withPoint(IdMessage(CMD_GROUP_ORDER, 12, 28, mine), 16, -450.0f, kNaN), kFarOff},
        {"24 infinite", 1, withPoint(IdMessage(CMD_GOTO_OR_UNLOAD, 24, 26, mine), 12, kInf, 1100.0f), kFarOff},
        {"80 NaN", 1, withPoint(IdMessage(CMD_MINE_LAYER_PLACE, 24, 26, mine), 12, kNaN, kNaN), kFarOff},
        {"71 infinite", 1, withPoint(purchase, 34, kInf, 1100.0f), kFarOff},
        {"81 NaN", 1, withPoint(fixed(CMD_BUY_UNIT_AI, 34, {{16, 1}}), 18, kNaN, 1100.0f), kFarOff},
        {"121 NaN", 1, withPoint(purchaseB, 24, kNaN, 1100.0f), kFarOff},
        {"121 infinite site", 1, withPoint(purchaseB, 36, -450.0f, -kInf), kFarOff},
        {"89 NaN", 1, withPoint(truck, 14, kNaN, 1100.0f), kFarOff},
        {"96 infinite", 1, withPoint(initial, 1220, kInf, 1100.0f), "position not finite"},
        {"124 NaN", 1, withPoint(Message(CMD_AI_SET_DEFENCE_POSITION, 28), 16, kNaN, 1100.0f), kFarOff},
    };
}

// The trace line that refuses the message, as far as it names the command.
std::string RefusalTrace(const HostileLine& l)
{
    const int32_t nType = ReadMessageI32(l.bytes.data(), 0);
    return "Command " + std::to_string(nType) + " of size " + std::to_string(l.bytes.size()) + " dropped: " + l.trace;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// What the runner said about a difference (its own lines), not the program's whole trace.
std::string RunnerLines(const std::string& err)
{
    std::istringstream in(err);
    std::string said;
    bool bAfter = false;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("matchrun: ");
        if (at != std::string::npos) said += line.substr(at) + "\n";
        else if (bAfter && line.rfind("  ", 0) == 0) said += line + "\n";
        bAfter = at != std::string::npos || (bAfter && line.rfind("  ", 0) == 0);
    }
    return said;
}

class HostileMatch : public ::testing::Test {
protected:
    // The scenario with the hostile lines and the extra script lines, written as NAME.match.
    // Each hostile command comes alone in a slice of its own where the scenario sends nothing,
    // so none takes the room of a command of the match; the stores exist from slice 250 on.
    fs::path WriteMatch(const std::string& name, const std::string& extra)
    {
        std::string text = ReadFileText(kCorpus / "economy.match");
        EXPECT_FALSE(text.empty());
        if (!text.empty() && text.back() != '\n') text += '\n';
        int32_t nSlice = 10;
        for (const HostileLine& l : m_lines) {
            const bool bStore = ReadMessageI32(l.bytes.data(), 0) == CMD_EXTRACTOR_ORDER;
            text += RawLine(bStore ? 320 + nSlice : nSlice, l.nSeat, l.bytes) + "\n";
            nSlice += 2;
        }
        const fs::path path = m_folder / (name + ".match");
        std::ofstream(path) << text << extra;
        return path;
    }


    const std::vector<HostileLine> m_lines = HostileLines();
    const std::string m_strAgainstCorpus = "--against=" + (kCorpus / "economy.log").string();
    ScratchFolder m_folder{"hostile-match"};
};

TEST_F(HostileMatch, RefusedCommandsLeaveTheMatchAsItWasWithoutThem)
{
    const fs::path match = WriteMatch("hostile", "");
    const fs::path replay = m_folder / "hostile.dat";
    // The match runs as long as the corpus's log of it.
    int nTimeMs = 0;
    for (const CorpusScenario& s : ReadCorpusScenarios(kCorpus))
        if (s.name == "economy") nTimeMs = s.nTimeMs;
    ASSERT_GT(nTimeMs, 0);
    const ProgramRun recorded = RunMatchRunner(
        {"--time=" + std::to_string(nTimeMs), "--record=" + replay.string(), m_strAgainstCorpus, match.string()}, true);
    EXPECT_EQ(recorded.status, 0) << "the match with the refused commands differs from the match without them:\n"
                                  << RunnerLines(recorded.err);
    for (const HostileLine& l : m_lines) {
        SCOPED_TRACE(l.name);
        const std::string trace = RefusalTrace(l);
        size_t nLines = 0;
        for (const HostileLine& other : m_lines) nLines += RefusalTrace(other) == trace ? 1 : 0;
        EXPECT_GE(CountOf(recorded.err, trace), nLines) << trace;
    }

    // The replay holds what arrived; played back, it refuses the same commands.
    const ProgramRun played = RunMatchRunner({"--play=" + replay.string(), m_strAgainstCorpus, match.string()}, true);
    EXPECT_EQ(played.status, 0) << "the playback differs from the match without the refused commands:\n"
                                << RunnerLines(played.err);
    for (const HostileLine& l : m_lines) EXPECT_NE(played.err.find(RefusalTrace(l)), std::string::npos) << l.name;
}

TEST_F(HostileMatch, TheHostsOwnSettingsRunInTheMatchAndInItsReplay)
{
    // The host lengthens the slices and speeds the game up amid the guest's refused commands.
    const std::vector<uint8_t> length = SliceLengthBytes(450, 20);
    const std::vector<uint8_t> speed = SpeedBytes(1.5f);
    const fs::path match = WriteMatch("hosted", RawLine(71, 0, length) + "\n" + RawLine(73, 0, speed) + "\n");
    const fs::path replay = m_folder / "hosted.dat";
    const ProgramRun recorded = RunMatchRunner({"--time=120000", "--record=" + replay.string(), match.string()}, true);
    ASSERT_EQ(recorded.status, 0) << RunnerLines(recorded.err);
    const std::string log = ReadFileText(m_folder / "hosted.log");
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log, ReadFileText(kCorpus / "economy.log")) << "the host's settings changed nothing";
    EXPECT_EQ(CountOf(recorded.err, kNotHost), 7u);

    const ProgramRun played =
        RunMatchRunner({"--play=" + replay.string(), "--against=" + (m_folder / "hosted.log").string(), match.string()},
                       true);
    EXPECT_EQ(played.status, 0) << "the playback differs from its match:\n" << RunnerLines(played.err);
    EXPECT_EQ(CountOf(played.err, kNotHost), 7u);
}

TEST_F(HostileMatch, AGuestSpeaksForNoComputerPlayerInTheMatchOrInItsReplay)
{
    // Two humans and a computer player on the small field; the computer player's tank, 2050,
    // stands at its base.
    const std::string text = "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=1\n"
                             "Initial.Credits=100000\n[Seat0]\nKind=scripted\n[Seat1]\nKind=scripted\n"
                             "[Seat2]\nKind=computer\n[Script]\n";
    const std::vector<uint8_t> move = MoveBytes(Vec3(0.0f, 0.0f, 0.0f), 0, {2050});
    std::vector<uint8_t> purchase = Message(CMD_BUY_UNIT_AI, 34);
    WriteMessageU16(purchase.data(), 16, 2);
    WritePoint(purchase, 18, Vec3(320.0f, 0.0f, 320.0f));
    WriteMessageI32(purchase.data(), 30, 26);
    const fs::path plain = m_folder / "plain.match";
    std::ofstream(plain) << text;
    const fs::path forged = m_folder / "forged.match";
    std::ofstream(forged) << text << RawLine(20, 1, move) << "\n" << RawLine(22, 1, purchase) << "\n";
    const fs::path log = m_folder / "plain.log";
    const ProgramRun without = RunMatchRunner({"--log=" + log.string(), plain.string()}, true);
    ASSERT_EQ(without.status, 0) << RunnerLines(without.err);

    const fs::path replay = m_folder / "forged.dat";
    const ProgramRun recorded =
        RunMatchRunner({"--record=" + replay.string(), "--against=" + log.string(), forged.string()}, true);
    EXPECT_EQ(recorded.status, 0) << RunnerLines(recorded.err);
    EXPECT_NE(recorded.err.find("Command 15: object 2050 is not the sender's, skipped"), std::string::npos);
    EXPECT_NE(recorded.err.find("Command 81 of size 34 dropped: player is not the sender"), std::string::npos);
    // Played back, the computer player's own recorded orders speak for it, the guest's do not.
    const ProgramRun played =
        RunMatchRunner({"--play=" + replay.string(), "--against=" + log.string(), forged.string()}, true);
    EXPECT_EQ(played.status, 0) << "the playback obeys the guest:\n" << RunnerLines(played.err);
}

} // namespace
