// Whole matches of a computer player against an idle human, told from what the runner prints and
// from the orders the recording holds: the base and its economy in one match, the mass attack in
// another. Each match plays twice on one command stream, and its replay, played back without the
// computer player's driver, follows the recorded log.
#include "ProgramRunner.h"
#include "ScratchFolder.h"
#include "ReportCsv.h"
#include "ScenarioRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

// Game commands read from the replay.
constexpr int32_t kSellResources = 7;
constexpr int32_t kMoveTo = 15;
constexpr int32_t kSetAttackMode = 35;
constexpr int32_t kBuyUnit = 71;
constexpr int32_t kBuyUnitAI = 81;
constexpr int32_t kSetMoveValue = 103;
// Rows of the starter unit table (data/components/units1.tab) the computer player buys.
constexpr int32_t kCoalMine = 0, kPhosnitMine = 1, kIronOreMine = 2, kPowerStation = 3, kOilWell = 4, kSteelWorks = 5,
                  kAmmunitionWorks = 6, kRefinery = 7, kVehicleFactory = 8, kDepot = 13;
const std::set<int32_t> kTurretRows = {17, 18, 19, 76, 78, 79, 80};
constexpr int kComputer = 1;
constexpr uint32_t kSliceMs = 300;

struct Record {
    int32_t nSlice = 0;
    int32_t nType = 0;
    std::vector<uint8_t> bytes;   // the whole message
    int32_t I32(size_t n) const
    {
        int32_t v = 0;
        if (n + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + n, 4);
        return v;
    }
    uint16_t U16(size_t n) const
    {
        uint16_t v = 0;
        if (n + 2 <= bytes.size()) std::memcpy(&v, bytes.data() + n, 2);
        return v;
    }
    float F32(size_t n) const
    {
        float v = 0.0f;
        if (n + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + n, 4);
        return v;
    }
};

// The commands of a replay file: after the 1697-byte header and the seed, records of the slice
// and the whole message up to the notes, whose offset the 12-byte trailer gives.
std::vector<Record> ReadReplayRecords(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Record> records;
    if (d.size() < 1701 + 12) {
        ADD_FAILURE() << "the replay " << path << " is short";
        return records;
    }
    int32_t nNotes = 0;
    std::memcpy(&nNotes, d.data() + d.size() - 12, 4);
    size_t p = 1701;
    while (p + 16 <= size_t(nNotes) && size_t(nNotes) <= d.size()) {
        Record r;
        int32_t nSize = 0;
        std::memcpy(&r.nSlice, d.data() + p, 4);
        std::memcpy(&r.nType, d.data() + p + 4, 4);
        std::memcpy(&nSize, d.data() + p + 8, 4);
        if (nSize < 12 || p + 4 + size_t(nSize) > size_t(nNotes)) {
            ADD_FAILURE() << "a damaged record at " << p;
            break;
        }
        r.bytes.assign(d.begin() + long(p + 4), d.begin() + long(p + 4 + size_t(nSize)));
        records.push_back(std::move(r));
        p += 4 + size_t(nSize);
    }
    return records;
}

using Slices = ObjectSlices;

// The first slice in which an object of the player and type stands; -1 when none ever does.
int FirstSliceWith(const Slices& slices, int nPlayer, uint32_t dwType)
{
    for (const auto& [nSlice, objects] : slices)
        for (const auto& entry : objects)
            if (entry.second.nPlayer == nPlayer && entry.second.dwType == dwType) return nSlice;
    return -1;
}

int MostAtOnce(const Slices& slices, int nPlayer, uint32_t dwType)
{
    int nMost = 0;
    for (const auto& entry : slices) {
        int n = 0;
        for (const auto& o : entry.second) n += o.second.nPlayer == nPlayer && o.second.dwType == dwType;
        nMost = std::max(nMost, n);
    }
    return nMost;
}

class ComputerPlayerWholeMatch : public ::testing::Test {
protected:
    // The replay played back with the match file (which places the seats' units), the driver
    // idle, and compared with the log of the recording; the career of the run's game folder says
    // nothing of the division, so the replay's own division must rule the playback. Live, the
    // computer player's orders ran as given: played back, none of them may be refused (what a
    // refused design, sale or purchase changes shows in the objects only much later).
    void ExpectReplayFollowsLog(const std::string& matchText)
    {
        std::ofstream(m_folder / "match.txt") << matchText;
        const ProgramRun played = RunMatchRunner({"--play=" + (m_folder / "take.dat").string(),
                                                  "--against=" + (m_folder / "take.log").string(),
                                                  (m_folder / "match.txt").string()},
                                                 true);
        EXPECT_EQ(played.status, 0) << played.err;
        std::istringstream trace(played.err);
        for (std::string line; std::getline(trace, line);)
            if (line.find(" - Command ") != std::string::npos &&
                (line.find(" dropped") != std::string::npos || line.find(" skipped") != std::string::npos))
                ADD_FAILURE() << "the playback refused a recorded command: " << line;
    }
    ScratchFolder m_folder{"matchrun-whole"};
};

const std::string kEconomyMatch = "[Match]\nLevel=pocket\n"
                                  "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                  "[Seat0]\nKind=idle\nCountry=3\n"
                                  "[Seat1]\nKind=computer\nCountry=5\n";

} // namespace

// Division 1 ("Warlord"): the computer player thinks every 450 ms, wants two mines of each kind
// and three power stations.
TEST_F(ComputerPlayerWholeMatch, TheBaseGrowsTradesAndHiresAfterEightySeconds)
{
    // Its first turret joins the defence post that asked for it in slice 635 (the turret
    // stands from slice 478).
    constexpr int kSlices = 700;
    const std::string replay = (m_folder / "take.dat").string();
    const std::string first =
        RunScenarioTwice(kEconomyMatch, kSlices * int(kSliceMs), {"--division=1", "--record=" + replay});
    ASSERT_FALSE(first.empty());
    const Slices slices = ReadObjectSlices(first);
    const std::vector<Record> records = ReadReplayRecords(replay);

    // The buildings it buys through its entry door, in order.
    std::vector<int32_t> bought;
    std::vector<int32_t> turretSlices;
    for (const Record& r : records) {
        if (r.nType != kBuyUnitAI || r.U16(16) != kComputer) continue;
        bought.push_back(r.I32(30));
        if (kTurretRows.count(r.I32(30))) turretSlices.push_back(r.nSlice);
    }
    ASSERT_GE(bought.size(), 14u);
    // Every missing product, coal first down to ammunition (fuel from the refinery, power, iron
    // ore, phosnit, steel). No starter building makes oil, which nothing uses: the oil well is
    // not bought.
    const std::vector<int32_t> missing = {kCoalMine, kRefinery, kPowerStation, kIronOreMine,
                                          kPhosnitMine, kSteelWorks, kAmmunitionWorks};
    EXPECT_EQ(std::vector<int32_t>(bought.begin(), bought.begin() + 7), missing);
    EXPECT_EQ(std::count(bought.begin(), bought.end(), kOilWell), 0);
    // Second mines: coal, iron ore, phosnit; then the vehicle factory and the depot, and the
    // power stations up to three.
    const std::vector<int32_t> then = {kCoalMine, kIronOreMine, kPhosnitMine, kVehicleFactory, kDepot,
                                       kPowerStation, kPowerStation};
    EXPECT_EQ(std::vector<int32_t>(bought.begin() + 7, bought.begin() + 14), then);
    EXPECT_EQ(std::count(bought.begin(), bought.end(), kPowerStation), 3);
    // Their buildings rise.
    for (uint32_t dwType : {0x20101u, 0x60101u, 0x60102u, 0x60105u, 0x60106u, 0x60107u})
        EXPECT_GE(FirstSliceWith(slices, kComputer, dwType), 0) << std::hex << dwType;
    EXPECT_EQ(MostAtOnce(slices, kComputer, 0x60106u), 3);

    // It sells resources.
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const Record& r) { return r.nType == kSellResources && r.I32(12) == kComputer; }));

    // Its first worker is hired once 80 s of game time have passed, and arrives.
    const auto hire = std::find_if(records.begin(), records.end(),
                                   [](const Record& r) { return r.nType == kBuyUnit && r.U16(32) == kComputer; });
    ASSERT_NE(hire, records.end());
    EXPECT_GT(uint32_t(hire->nSlice + 1) * kSliceMs, 80000u);
    EXPECT_LE(uint32_t(hire->nSlice) * kSliceMs, 80000u + 2 * 450u);
    EXPECT_EQ(FirstSliceWith(slices, kComputer, 0x80C201u), hire->nSlice);

    // A defence post asks for its turret, bought as a truck; the turret stands, goes into the
    // pool and from there to the post that asked for it (its move value is set as it joins).
    ASSERT_FALSE(turretSlices.empty());
    const int nTurret = FirstSliceWith(slices, kComputer, 0x801u);
    ASSERT_GT(nTurret, turretSlices.front());
    std::set<int> turrets;
    for (const auto& entry : slices.rbegin()->second)
        if (entry.second.nPlayer == kComputer && entry.second.dwType == 0x801u) turrets.insert(entry.first);
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&turrets, nTurret](const Record& r) {
        return r.nType == kSetMoveValue && r.nSlice >= nTurret && r.U16(16) == 1 && turrets.count(r.U16(18));
    }));

    ExpectReplayFollowsLog(kEconomyMatch);
}

// The human's entry door stands at (-250, -250). The computer player starts with its level's tank,
// 25 more and a vehicle factory to put up (whose templates are the ones that check for a mass
// attack): 26 ready attack units, and the first mass-attack check sends them on the base.
TEST_F(ComputerPlayerWholeMatch, TwentySixReadyUnitsMoveOnTheHumansKnownBase)
{
    std::string tanks;
    for (int i = 0; i < 25; ++i)
        tanks += " 31 " + std::to_string(120 + (i % 5) * 25) + " " + std::to_string(120 + (i / 5) * 25);
    const std::string match = "[Match]\nLevel=pocket\n"
                              "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\nUnit.Ammo=20\n"
                              "[Seat0]\nKind=scripted\nCountry=3\nUnits=55 -250 -250\n"
                              "[Seat1]\nKind=computer\nCountry=5\nUnits=8 330 330" + tanks + "\n"
                              "[Script]\n1 0 build 3 -250 -250\n";
    constexpr int kSlices = 200;
    constexpr int kGoing = 100; // the slices the attack is followed for (below)
    const std::string replay = (m_folder / "take.dat").string();
    const std::string report = (m_folder / "report.txt").string();
    const std::string first = RunScenarioTwice(match, kSlices * int(kSliceMs),
                                               {"--division=1", "--record=" + replay, "--report=" + report});
    ASSERT_FALSE(first.empty());
    const Slices slices = ReadObjectSlices(first);
    const std::vector<Record> records = ReadReplayRecords(replay);

    // The report counts the computer player's army and its mass attacks (a human has none).
    std::ifstream csv(m_folder / "report.csv");
    const ReportRows rows = ReadReportCsv(std::string(std::istreambuf_iterator<char>(csv), {}));
    ASSERT_TRUE(rows.count({"end", kComputer}) && rows.count({"start", kComputer}) && rows.count({"end", 0}));
    const ReportRow& end = rows.at({"end", kComputer});
    // The 26 tanks it starts with, and the units its vehicle factory, born with full stores,
    // turns out within the minute (the plain build: 29).
    EXPECT_GE(std::stoi(end.at("ready_most")), 26);
    EXPECT_GE(std::stoi(end.at("mass_attacks")), 1);
    EXPECT_GT(std::stoi(end.at("first_mass_attack_ms")), 0);
    EXPECT_EQ(rows.at({"start", kComputer}).at("mass_attacks"), "0");
    EXPECT_EQ(rows.at({"end", 0}).at("ready_units"), "-1");

    // The human's base: his entry door.
    const int nDoor = FirstSliceWith(slices, 0, 0x200102u);
    ASSERT_GE(nDoor, 0);
    ObjectLine door;
    for (const auto& entry : slices.at(nDoor))
        if (entry.second.nPlayer == 0 && entry.second.dwType == 0x200102u) door = entry.second;
    auto distance = [&door](const ObjectLine& o) { return std::hypot(o.x - door.x, o.z - door.z); };

    // Its tasks take the 26 tanks it starts with: each gets its stance.
    std::set<uint16_t> inTasks;
    for (const Record& r : records)
        if (r.nType == kSetAttackMode && r.nSlice == 0) inTasks.insert(r.U16(22));
    EXPECT_EQ(inTasks.size(), 26u);

    // The attack: one slice sends at least 20 of them to the door's position at once.
    std::map<int, std::set<uint16_t>> sentToBase;
    for (const Record& r : records) {
        if (r.nType != kMoveTo) continue;
        if (std::fabs(r.F32(12) - door.x) > 0.01f || std::fabs(r.F32(20) - door.z) > 0.01f) continue;
        for (int i = 0; i < r.U16(28); ++i) sentToBase[r.nSlice].insert(r.U16(30 + 2 * size_t(i)));
    }
    int nAttack = -1;
    for (const auto& [nSlice, ids] : sentToBase)
        if (ids.size() >= 20) {
            nAttack = nSlice;
            break;
        }
    ASSERT_GT(nAttack, 0) << "no slice sends the tanks to the human's base";
    ASSERT_LT(nAttack, kSlices - kGoing);
    // Every tank of the tasks goes, but one already within 200 of the base.
    const auto& before = slices.at(nAttack - 1);
    const std::set<uint16_t>& sent = sentToBase.at(nAttack);
    for (uint16_t oi : inTasks) {
        const auto it = before.find(oi);
        ASSERT_NE(it, before.end()) << oi;
        EXPECT_TRUE(sent.count(oi) || distance(it->second) <= 200.0f) << oi;
    }
    // And they go: 100 slices on, each one sent that is still there is nearer the door by 100.
    // (60 slices on the 800-wide pocket. On the wider one a tank of the block's back row, 1041,
    // first swings some 75 away from the door while it turns among its neighbours, whose push
    // holds its steering point off the door as long as it faces away, and comes round about 15
    // slices later; since the route nodes near the bases its route to the door bends through
    // one of them, and it is nearer by 77 at 75 slices, by 96 at 90.)
    const auto& later = slices.at(nAttack + kGoing);
    int nNearer = 0, nThere = 0;
    std::string lagging;
    for (uint16_t oi : sent) {
        const auto a = before.find(oi);
        const auto b = later.find(oi);
        if (a == before.end() || b == later.end()) continue;
        ++nThere;
        const bool bNearer = distance(b->second) < distance(a->second) - 100.0f;
        nNearer += bNearer;
        if (!bNearer)
            lagging += " " + std::to_string(oi) + " (" + std::to_string(int(distance(a->second))) + " to " +
                       std::to_string(int(distance(b->second))) + ")";
    }
    EXPECT_GE(nThere, 20);
    EXPECT_EQ(nNearer, nThere) << "sent at slice " << nAttack << "; not nearer by 100:" << lagging;

    ExpectReplayFollowsLog(match);
}
