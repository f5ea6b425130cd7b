// The day of the corpus's "daylight" match in whole matches of the runner: its time runs the
// same on every machine, whatever this machine's light does, and its dusk switches the units'
// lights. The corpus's "damage" and "nightbattle" matches: what this machine shows of the
// battle (its effects options, its frame rate, its device) leaves the world alone.
#include "ProgramRunner.h"
#include "ReferencePicture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kDaylight = fs::path(KV_CORPUS_DIR) / "daylight.match";
// Past dawn and the lights going off again (some 225 s in).
const std::string kTime = "--time=240000";

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text)
{
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << text;
}

// The slice lines (each slice's and its objects') of a run.
std::vector<std::string> SliceLines(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("slice ", 0) == 0 || line.rfind("  ", 0) == 0) lines.push_back(line);
    return lines;
}

// The number of the first slice whose line differs (-1: none).
int FirstDifferentSlice(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    int nSlice = -1;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i].rfind("slice ", 0) == 0) nSlice = std::atoi(a[i].c_str() + 6);
        if (a[i] != b[i]) return nSlice;
    }
    return a.size() == b.size() ? -1 : nSlice;
}

// A game folder of the test's own with one change; removed at the end.
class OwnGameFolder {
public:
    OwnGameFolder() : m_root(PrivateGameFolder()) {}
    ~OwnGameFolder()
    {
        std::error_code ec;
        if (!m_root.empty()) fs::remove_all(m_root, ec);
    }
    const fs::path& Root() const { return m_root; }

private:
    fs::path m_root;
};

} // namespace

TEST(DaylightMatch, TheLightOfTheMachineChangesNothingOfTheMatch)
{
    const ProgramRun plain = RunMatchRunner({"--checksums", kTime, kDaylight.string()});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> expected = SliceLines(plain.out);
    ASSERT_GT(expected.size(), 800u) << plain.out.substr(0, 400);

    // "Device" 0 keeps the level's light; the day runs on as on every other machine.
    {
        OwnGameFolder folder;
        ASSERT_FALSE(folder.Root().empty());
        std::string cfg = ReadText(folder.Root() / "3ZUDE.CFG");
        const size_t at = cfg.find("Device=3");
        ASSERT_NE(at, std::string::npos);
        cfg.replace(at, 8, "Device=0");
        WriteText(folder.Root() / "3ZUDE.CFG", cfg);
        const ProgramRun run =
            RunMatchRunner({"--game=" + folder.Root().string(), "--checksums", kTime, kDaylight.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FirstDifferentSlice(expected, SliceLines(run.out)), -1) << "Device 0";
    }
    // A damaged envelope file leaves the light as it was, and the match as it was.
    for (const std::string& text : {std::string(300, '#') + "\n", std::string("5000\n0 1 2 3\n"),
                                    std::string("2\nnan nan nan nan\n24 1 1 1\n")}) {
        OwnGameFolder folder;
        ASSERT_FALSE(folder.Root().empty());
        WriteText(folder.Root() / "data" / "light envelopes.txt", text);
        const ProgramRun run =
            RunMatchRunner({"--game=" + folder.Root().string(), "--checksums", kTime, kDaylight.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FirstDifferentSlice(expected, SliceLines(run.out)), -1) << text.substr(0, 20);
    }
}

TEST(DaylightMatch, TheUnitsSwitchTheirLightsAtDusk)
{
    const ProgramRun day = RunMatchRunner({"--checksums", kTime, kDaylight.string()});
    ASSERT_EQ(day.status, 0) << day.err;
    // The same match in a day of no length: always noon.
    const ScratchFolder noon("kv-daylight");
    std::string match = ReadText(kDaylight);
    const size_t at = match.find("Sun.dwDayLength=10");
    ASSERT_NE(at, std::string::npos);
    match.replace(at, 18, "Sun.dwDayLength=0");
    const fs::path noonMatch = noon / "noon.match";
    WriteText(noonMatch, match);
    const ProgramRun always = RunMatchRunner({"--checksums", kTime, noonMatch.string()});
    ASSERT_EQ(always.status, 0) << always.err;
    // 18:00 comes 40 s in (slice 133); the lights are checked every 5 s and every unit
    // switches within 15 s after: the two matches part there and not before.
    const int nSlice = FirstDifferentSlice(SliceLines(day.out), SliceLines(always.out));
    EXPECT_GE(nSlice, 133);
    EXPECT_LE(nSlice, 200);
}

namespace {

// The envelope file of the pictures, the test's own so that the starter data's may change.
const char* const kPictureEnvelopes = "# ambient\n5\n0 15 20 45\n6 40 40 50\n12 110 110 100\n18 90 60 50\n24 15 20 45\n"
                                      "# sun\n5\n0 20 25 60\n6 160 110 80\n12 240 235 220\n18 230 120 60\n24 20 25 60\n"
                                      "# fog\n5\n0 5 8 20\n6 120 100 100\n12 140 170 210\n18 200 110 70\n24 5 8 20\n";

// The match of the pictures: a day of 24 minutes (a minute is an hour) from the hour.
std::string PictureMatch(int nHour)
{
    return "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=10\nInitial.Credits=100000\n"
           "Sun.dwDayLength=24\nSun.dwStartTime=" +
           std::to_string(nHour) +
           "\n[Seat0]\nKind=scripted\nCountry=3\nUnits=9 300 -300  43 250 -220\n[Seat1]\nKind=computer\nCountry=5\n";
}

// The part of a runner's screenshot from (x, y), w x h, against the reference of that name.
void ExpectScreenshotPart(const fs::path& shot, int x0, int y0, int w, int h, const char* pszName)
{
    kvtest::Picture whole;
    std::string strError;
    ASSERT_TRUE(kvtest::ReadPngFile(shot, &whole, &strError)) << strError;
    ASSERT_GE(whole.width, x0 + w);
    ASSERT_GE(whole.height, y0 + h);
    kvtest::Picture part;
    part.width = w;
    part.height = h;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) part.pixels.push_back(whole.pixels[size_t(y * whole.width + x)]);
    kvtest::ExpectReferencePicture(std::string(KV_EFFECTS_TEST_DIR) + "/ref", pszName, part);
}

} // namespace

TEST(DaylightMatch, TheSceneAtNoonDuskAndMidnight)
{
    OwnGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    WriteText(folder.Root() / "data" / "light envelopes.txt", kPictureEnvelopes);
    const struct {
        const char* pszName;
        int nHour;
    } kShots[] = {{"day_noon", 12}, {"day_dusk", 18}, {"day_midnight", 0}};
    for (const auto& shot : kShots) {
        SCOPED_TRACE(shot.pszName);
        const fs::path match = folder.Root() / (std::string(shot.pszName) + ".match");
        const fs::path shots = folder.Root() / shot.pszName;
        fs::create_directories(shots);
        WriteText(match, PictureMatch(shot.nHour));
        // Slice 10 is 3 s in: three of the cycle's steps later, the hour is still the start's.
        const ProgramRun run = RunMatchRunner({"--game=" + folder.Root().string(), "--time=3300", "--screenshots=10",
                                               "--screenshot-folder=" + shots.string(), match.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        // The ground, trees and the hill under the messages, left of the map window.
        ExpectScreenshotPart(shots / "slice00010.png", 0, 200, 320, 120, shot.pszName);
    }
}

// Rocket launchers and tanks of both sides fight in front of lakeland's first base, under the
// runner's camera over seat 0's start: the first tank falls in slice 153 and, at 60 frames a
// second, breaks up; two slices later its pieces are in the air over the field.
TEST(BattlePicture, ATankThatFallsBreaksUpInTheMatchScene)
{
    const ScratchFolder folder("kv-debrisscene");
    const fs::path match = folder / "fight.match";
    WriteText(match, "[Match]\nLevel=lakeland\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=2\n"
                     "[Seat0]\nKind=scripted\nCountry=3\nUnits=9 960 400  7 970 360  6 950 440\n"
                     "[Seat1]\nKind=scripted\nCountry=5\nUnits=9 830 330  6 840 290  5 820 370\n");
    const ProgramRun run = RunMatchRunner({"--time=46800", "--frame-rate=60", "--screenshots=155",
                                           "--screenshot-folder=" + folder.Path().string(), match.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // The field with the fighting units, right of the unit panel's texts, left of the map.
    ExpectScreenshotPart(folder / "slice00155.png", 185, 200, 280, 120, "debris_battle");
}

namespace {

// What this machine shows of a corpus match is its own: with every effect switched off, at a
// high or a low frame rate (below 8 frames a second bursts lose their light and debris its
// pieces), with frames drawn, or on "Device" 0 (which keeps the level's light while the day
// runs on), the match played for nTimeMs gives the corpus's log.
void ExpectTheCorpusLogWhateverThisMachineShows(const std::string& name, int nTimeMs)
{
    const fs::path match = fs::path(KV_CORPUS_DIR) / (name + ".match");
    const std::string expected = ReadText(fs::path(KV_CORPUS_DIR) / (name + ".log"));
    ASSERT_FALSE(expected.empty());
    const ScratchFolder logs("kv-" + name + "log");
    const struct {
        const char* pszName;
        const char* pszConfig;             // "KEY=VALUE" of 3ZUDE.CFG in place of the build's, or empty
        std::vector<std::string> options;  // the runner's
    } kRuns[] = {
        {"effects off", "Effects=0", {}},
        {"60 frames a second, every fifth slice drawn", "", {"--frame-rate=60", "--screenshots=5"}},
        {"4 frames a second", "", {"--frame-rate=4"}},
        {"device 0", "Device=0", {"--frame-rate=60"}},
    };
    for (const auto& run : kRuns) {
        SCOPED_TRACE(run.pszName);
        OwnGameFolder folder;
        ASSERT_FALSE(folder.Root().empty());
        const std::string strConfig = run.pszConfig;
        if (!strConfig.empty()) {
            std::string cfg = ReadText(folder.Root() / "3ZUDE.CFG");
            const std::string strKey = strConfig.substr(0, strConfig.find('=') + 1);
            const size_t at = cfg.find("\n" + strKey);
            ASSERT_NE(at, std::string::npos) << strKey;
            const size_t end = cfg.find('\n', at + 1);
            cfg.replace(at + 1, end - at - 1, strConfig);
            WriteText(folder.Root() / "3ZUDE.CFG", cfg);
        }
        const fs::path log = logs / (name + ".log");
        std::vector<std::string> args = {"--game=" + folder.Root().string(), "--time=" + std::to_string(nTimeMs),
                                         "--log=" + log.string()};
        args.insert(args.end(), run.options.begin(), run.options.end());
        if (std::find(run.options.begin(), run.options.end(), "--screenshots=5") != run.options.end())
            args.push_back("--screenshot-folder=" + logs.Path().string());
        args.push_back(match.string());
        const ProgramRun done = RunMatchRunner(args);
        ASSERT_EQ(done.status, 0) << done.err;
        const std::string got = ReadText(log);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(FirstDifferentSlice(SliceLines(expected), SliceLines(got)), -1);
        EXPECT_TRUE(got == expected);
    }
}

} // namespace

// The smoke, fire and bursts of the damage match.
TEST(DamageMatch, OptionsFrameRateAndDeviceGiveOneLog) { ExpectTheCorpusLogWhateverThisMachineShows("damage", 150000); }

// The night battle: its smoke, fire and bursts, its flares' light and glare, the units' lights
// switched at dusk and dawn and the landing craft's end.
TEST(NightBattleMatch, OptionsFrameRateAndDeviceGiveOneLog)
{
    ExpectTheCorpusLogWhateverThisMachineShows("nightbattle", 210000);
}

// The lakes of the starter level "lakeland" are marked cells: their ground waves.
TEST(WavingLandscape, TheLakesOfTheStarterLevelWave)
{
    const ProgramRun run = RunMatchRunner({"--time=600", (fs::path(KV_CORPUS_DIR) / "sortie.match").string()}, true);
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t at = run.err.find("Waving landscape: ");
    ASSERT_NE(at, std::string::npos) << run.err.substr(0, 2000);
    int nPoints = 0, nVertices = 0, nTiles = 0;
    ASSERT_EQ(std::sscanf(run.err.c_str() + at, "Waving landscape: %d points, %d vertices of %d tiles", &nPoints,
                          &nVertices, &nTiles),
              3);
    EXPECT_GT(nPoints, 0);
    EXPECT_GE(nVertices, nPoints);
    EXPECT_LE(nVertices, 4 * nPoints);
    EXPECT_GT(nTiles, 0);
}
