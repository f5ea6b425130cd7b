// The corpus scenario "nightbattle" in a whole match: a ten-minute day from 16:48 passes dusk,
// the night and dawn; seat 0's landing craft sinks with three soldiers aboard and the kill
// statistics count them; damaged units smoke and burn; the flare tank lights its flares at
// night. Both runs of the process agree in every slice and in their reports.
#include "ReportCsv.h"
#include "ScenarioRun.h"
#include "../support/FileContents.h"
#include "ProgramRunner.h"
#include "ScratchFolder.h"

#include "objects/GameObject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kNightBattleTimeMs = 210000;
// Seat 0's units in the order of the match file: the soldiers, the landing craft.
const std::set<int> kNightSoldiers = {2, 3, 4};
constexpr int kNightLandingCraft = 5;
constexpr uint32_t kNightSoldierType = 0xCA01, kNightLandingCraftType = 0x81A01;
// The day's times in a day of 600000 ms: dusk at 18:00, dawn at 6:00.
constexpr uint32_t kNightBattleDay = 600000, kNightBattleDusk = 450000, kNightBattleDawn = 150000;

// The time of day a saved game holds: its day block begins with the day length and the half
// day, then the time of day, dusk and dawn, each a 32-bit word, lowest byte first. -1: the
// block is not found.
int64_t NightBattleSavedTimeOfDay(const fs::path& saved)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(saved);
    const auto Word = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    for (size_t at = 0; at + 20 <= bytes.size(); ++at)
        if (Word(at) == kNightBattleDay && Word(at + 4) == kNightBattleDay / 2 && Word(at + 12) == kNightBattleDusk &&
            Word(at + 16) == kNightBattleDawn)
            return Word(at + 8);
    return -1;
}

// What became of the objects of a run: each object that left the chain, by the slice it left,
// whether it had been destroyed (its last line with no hit points) or went aboard a carrier.
struct NightDeparture {
    int nSlice = 0;
    int nObject = 0;
    ObjectLine last;
    bool bDestroyed = false;
};

std::vector<NightDeparture> NightDepartures(const ObjectSlices& slices)
{
    std::vector<NightDeparture> gone;
    const std::map<int, ObjectLine>* pBefore = nullptr;
    for (const auto& [nSlice, objects] : slices) {
        if (pBefore)
            for (const auto& [oi, o] : *pBefore) {
                // An index given again in the same slice is another object.
                const auto now = objects.find(oi);
                if (now != objects.end() && now->second.dwType == o.dwType) continue;
                gone.push_back({nSlice, oi, o, o.nHitPoints <= 0});
            }
        pBefore = &objects;
    }
    return gone;
}

} // namespace

TEST(NightBattleScenario, TheCraftSinksWithItsSoldiersAtNightAndTheFlaresLightTheFight)
{
    const ScratchFolder folder("nightbattle");
    const fs::path match = folder / "nightbattle.match";
    fs::copy_file(fs::path(KV_CORPUS_DIR) / "nightbattle.match", match);
    const fs::path report = folder / "report.txt";
    const ProgramRun run = RunMatchRunner({"--twice", "--checksums", "--time=" + std::to_string(kNightBattleTimeMs),
                                           "--report=" + report.string(), "--save-at=100,400,690", match.string()},
                                          true);
    ASSERT_EQ(run.status, 0) << "both runs and their reports agree: " << run.err.substr(0, 2000);
    const size_t nSecond = run.out.find("second run\n");
    ASSERT_NE(nSecond, std::string::npos);
    const ObjectSlices slices = ReadObjectSlices(run.out.substr(0, nSecond));
    ASSERT_EQ(slices.size(), size_t(kNightBattleTimeMs / 300));

    // The day's clock, as the saved games keep it: before dusk, after midnight, after dawn.
    // Dusk falls some 40 s in (slice 136), dawn some 190 s in (slice 636).
    const struct {
        int nSlice;
        const char* pszWhat;
        bool (*pIs)(int64_t);
    } kClock[] = {
        {100, "the evening", [](int64_t t) { return t > kNightBattleDawn && t < kNightBattleDusk; }},
        {400, "the night", [](int64_t t) { return t >= 0 && (t < kNightBattleDawn || t > kNightBattleDusk); }},
        {690, "the morning", [](int64_t t) { return t > kNightBattleDawn && t < kNightBattleDusk; }},
    };
    for (const auto& c : kClock) {
        const int64_t t = NightBattleSavedTimeOfDay(folder / ("nightbattle-" + std::to_string(c.nSlice) + ".sav"));
        EXPECT_TRUE(c.pIs(t)) << c.pszWhat << " at slice " << c.nSlice << ": time of day " << t;
    }
    constexpr int kNightDuskSlice = 136, kNightDawnSlice = 636;

    // The soldiers go aboard by day, whole, and the craft sinks at night with them.
    const std::vector<NightDeparture> gone = NightDepartures(slices);
    int nAboard = 0, nSunkAt = -1, nDestroyed = 0;
    for (const NightDeparture& d : gone) {
        if (d.last.nPlayer != 0) continue;
        if (d.bDestroyed) ++nDestroyed;
        if (kNightSoldiers.count(d.nObject) && d.last.dwType == kNightSoldierType && !d.bDestroyed &&
            d.nSlice < kNightDuskSlice)
            ++nAboard;
        if (d.nObject == kNightLandingCraft && d.last.dwType == kNightLandingCraftType && d.bDestroyed)
            nSunkAt = d.nSlice;
    }
    EXPECT_EQ(nAboard, 3);
    EXPECT_GT(nSunkAt, kNightDuskSlice) << "the landing craft sinks at night";
    EXPECT_LT(nSunkAt, kNightDawnSlice);

    // The kill statistics: every object of seat 0 destroyed (the crews that got out of their
    // tanks among them) and the three soldiers who went down with the craft; had they been let
    // out alive, or not been counted, the losses would be three fewer.
    const ReportRows rows = ReadReportCsv(ReadFileText(folder / "report.csv"));
    EXPECT_EQ(ReportNumber(rows, "end", 0, "losses"), nDestroyed + 3);
    EXPECT_EQ(ReportNumber(rows, "end", 1, "kills"), nDestroyed + 3);
    EXPECT_EQ(ReportNumber(rows, "end", 1, "losses"), 0);

    // Damaged units smoke and then burn, at night.
    bool bSmoke = false, bFire = false;
    for (const auto& [nSlice, objects] : slices)
        for (const auto& [oi, o] : objects)
            if (nSlice > kNightDuskSlice && nSlice < kNightDawnSlice) {
                bSmoke = bSmoke || (o.dwState & STATE_DAMAGE_SMOKE);
                bFire = bFire || (o.dwState & STATE_DAMAGE_FIRE);
            }
    EXPECT_TRUE(bSmoke);
    EXPECT_TRUE(bFire);

    // The flare tank's flares go up after dusk and before dawn, many of them.
    int nFirstFlareAt = -1, nFlaresByDawn = 0;
    int nLastSlice = -1;
    for (const LiveEffectsLine& line : ReadLiveEffectsLines(run.err)) {
        if (line.nSlice < nLastSlice) break;  // the second run's lines
        nLastSlice = line.nSlice;
        if (nFirstFlareAt < 0 && line.nFlaresLit > 0) nFirstFlareAt = line.nSlice;
        if (line.nSlice <= kNightDawnSlice) nFlaresByDawn = line.nFlaresLit;
    }
    EXPECT_GT(nFirstFlareAt, kNightDuskSlice);
    EXPECT_GE(nFlaresByDawn, 5);
}
