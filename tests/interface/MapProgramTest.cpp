// The map in the real program, headless: a match the runner saved is loaded from the game
// menu's "Load Game" at 640 x 480. The map window stands docked in the bottom-right corner;
// its buttons zoom the map, stop its following of the camera and swap the views and back; the
// options untick the map and move the music to 0, which the settings file keeps; and the next
// run of the program starts its match without the map. A click on a unit's marker and a box
// dragged on the map select the units under them. The second view's key hides and shows the
// map, a right click on it turns the camera to the place clicked, and where the computer's unit
// dies the map shows its death ping.
#include "../support/CommandLog.h"
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The short match of the program tests: two units of the player, saved at slice 10.
const char* const kMatch = kShortMatchAgainstTheComputer;
constexpr int kSaveSlice = kShortMatchSaveSlice;

// At 640 x 480 the map window is (472, 324)-(640, 480); the map's square is 148 pixels from
// (476, 328), its buttons the column from x 624.
constexpr int kMapLeft = 476, kMapTop = 328, kMapSide = 148;

// At zoom 1 the map shows the whole of pocket, 1600 units from -800 to 800 in x and z, with x to
// the right and z up: the screen's pixel of a point of the field.
constexpr float kPocketSide = 1600.0f;
int MapX(float x) { return kMapLeft + int((x + kPocketSide / 2.0f) * float(kMapSide) / kPocketSide + 0.5f); }
int MapY(float z) { return kMapTop + int((kPocketSide / 2.0f - z) * float(kMapSide) / kPocketSide + 0.5f); }

// "Load Game", the saved game, "Load": the match is up by 12 s.
std::string LoadTheMatch()
{
    return ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330");
}

std::string Settings(const fs::path& root)
{
    std::ifstream in(root / "data" / "KOLVANE.INI");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The orders of a command log without their slice and seat: "TYPE HH ...".
std::vector<std::string> OrderBodies(const std::string& commands)
{
    std::vector<std::string> out;
    std::istringstream lines(commands);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(" raw ");
        if (at != std::string::npos) out.push_back(line.substr(at + 5));
    }
    return out;
}

// The runner saves the match at the slice in a game folder of the run's own; the game loads it
// from "Load Game" and plays the script (which starts with LoadTheMatch()); the folder goes.
ProgramRun PlayFromLoadGame(const std::string& strName, const char* pszMatch, int nSaveSlice, const std::string& script)
{
    const fs::path root = PrivateGameFolder();
    if (root.empty()) {
        ADD_FAILURE() << "no game folder of the test's own";
        return {};
    }
    const ProgramRun saving = WriteRunnerSavedGame(root, strName, pszMatch, nSaveSlice);
    EXPECT_EQ(saving.status, 0) << saving.err;
    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    options.script = script;
    ProgramRun run = RunProgram(options);
    std::error_code ec;
    fs::remove_all(root, ec);
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("xception"), std::string::npos) << run.err;
    return run;
}

// How many pixels of the rectangle [x0, x1) x [y0, y1) differ between two screenshots.
int PixelsChanged(const kvtest::Picture& a, const kvtest::Picture& b, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += a.pixels[size_t(y * a.width + x)] != b.pixels[size_t(y * b.width + x)];
    return n;
}

// The same for what a picture should keep: the day's light steps every ten game seconds, and
// a step between two screenshots moves the ground's colours by a level or two of the 16-bit
// screen (4 or 8 in a channel), so only a pixel with a channel moved by more than 8 counts.
int PixelsChangedBeyondTheLight(const kvtest::Picture& a, const kvtest::Picture& b, int x0, int y0, int x1, int y1)
{
    const auto moved = [](uint32_t p, uint32_t q) {
        for (int s = 0; s < 24; s += 8)
            if (std::abs(int((p >> s) & 255) - int((q >> s) & 255)) > 8) return true;
        return false;
    };
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += moved(a.pixels[size_t(y * a.width + x)], b.pixels[size_t(y * b.width + x)]);
    return n;
}

// The camera's arrow is added to the map's picture in 0x596600: the pixels of the map square
// that are that much brighter in `with` than in `without` are the arrow's in `with` and not in
// `without`. Their count, and their middle in *pX, *pY.
int ArrowPixels(const kvtest::Picture& with, const kvtest::Picture& without, double* pX, double* pY)
{
    double sx = 0.0, sy = 0.0;
    int n = 0;
    for (int y = kMapTop; y < kMapTop + kMapSide; ++y)
        for (int x = kMapLeft; x < kMapLeft + kMapSide; ++x) {
            const uint32_t p = with.pixels[size_t(y * with.width + x)], q = without.pixels[size_t(y * without.width + x)];
            const int dr = int((p >> 16) & 255) - int((q >> 16) & 255);
            const int dg = int((p >> 8) & 255) - int((q >> 8) & 255);
            const int db = int(p & 255) - int(q & 255);
            if (std::abs(dr - 0x59) <= 3 && std::abs(dg - 0x66) <= 3 && std::abs(db) <= 3) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n) {
        *pX = sx / n;
        *pY = sy / n;
    }
    return n;
}

// The pixels of the map square in the death ping's orange (its ring as it grows) within 16
// pixels of (x, y), and elsewhere on the square. The map is lit by the day's ambient light, at
// noon the level's made 1.3 times brighter: the ring's red saturates, its green reaches 0xa0 and
// its blue 0x50, and red leads green by 20 at least.
void DeathRingPixels(const kvtest::Picture& p, int x, int y, int* pNear, int* pFar)
{
    *pNear = *pFar = 0;
    for (int py = kMapTop; py < kMapTop + kMapSide; ++py)
        for (int px = kMapLeft; px < kMapLeft + kMapSide; ++px) {
            const uint32_t c = p.pixels[size_t(py * p.width + px)];
            const int r = int((c >> 16) & 255), g = int((c >> 8) & 255), b = int(c & 255);
            if (r < 0x60 || g < 0x40 || g > 0xa0 || b > 0x50 || r - g < 20) continue;
            (std::abs(px - x) <= 16 && std::abs(py - y) <= 16 ? *pNear : *pFar) += 1;
        }
}

} // namespace

TEST(MapProgram, TheMapIsDockedItsButtonsWorkAndTheOptionsTakeItAwayForTheNextRun)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const ProgramRun saving = WriteRunnerSavedGame(root, "map", kMatch, kSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;

    // The map window is (472, 324)-(640, 480); its buttons stand at x 624..640 from y 328, 22
    // pixels each: zoom, second zoom, camera, view, drag. The options' tab is the bar's second
    // button; on its general page the map's box is the first, on the sound page the music bar's
    // thumb (at 80%) is dragged to the left end.
    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    options.script = LoadTheMatch() + ScriptLine(14000, "screenshot docked.png") + ScriptLine(14500, "click 632 339") +
                     ScriptLine(14900, "screenshot zoomed.png") + ScriptLine(15000, "click 632 383") +
                     ScriptLine(15500, "click 632 405") + ScriptLine(16000, "screenshot swapped.png") +
                     ScriptLine(16500, "click 632 405") + ScriptLine(16900, "screenshot back.png") +
                     ScriptLine(17000, "click 55 462") +
                     ScriptLine(17500, "click 490 82") + ScriptLine(18000, "click 518 18") +
                     ScriptLine(18500, "lbuttondown 561 163") + ScriptLine(18600, "move 520 163") +
                     ScriptLine(18700, "move 470 163") + ScriptLine(18800, "lbuttonup 470 163") +
                     ScriptLine(19500, "close");
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(map-" + std::to_string(kSaveSlice)), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("xception"), std::string::npos) << run.err;
    const kvtest::Picture docked = run.Screenshot("docked.png");
    ASSERT_EQ(docked.pixels.size(), 640u * 480u) << run.err;
    kvtest::ExpectReferencePicture(std::string(KV_INTERFACE_TEST_DIR) + "/ref", "map_program_docked", docked);
    // The zoom button shows a smaller part of the field on the map; the view button puts the
    // map in the 3D view's place and the 3D view in the corner, and again puts both back, the
    // map still zoomed.
    const kvtest::Picture zoomed = run.Screenshot("zoomed.png"), swapped = run.Screenshot("swapped.png");
    const kvtest::Picture back = run.Screenshot("back.png");
    for (const kvtest::Picture* p : {&zoomed, &swapped, &back}) ASSERT_EQ(p->pixels.size(), 640u * 480u);
    constexpr int kSquare = kMapSide * kMapSide, kMainView = 640 * 324;
    const int kMapRight = kMapLeft + kMapSide, kMapBottom = kMapTop + kMapSide;
    EXPECT_GT(PixelsChanged(zoomed, docked, kMapLeft, kMapTop, kMapRight, kMapBottom), kSquare / 2);
    EXPECT_LT(PixelsChangedBeyondTheLight(zoomed, docked, 0, 0, 640, 324), kMainView / 50);
    EXPECT_GT(PixelsChanged(swapped, docked, 0, 0, 640, 324), kMainView * 8 / 10);
    EXPECT_GT(PixelsChanged(swapped, zoomed, kMapLeft, kMapTop, kMapRight, kMapBottom), kSquare / 2);
    EXPECT_LT(PixelsChangedBeyondTheLight(back, zoomed, kMapLeft, kMapTop, kMapRight, kMapBottom), kSquare / 50);
    EXPECT_LT(PixelsChangedBeyondTheLight(back, docked, 0, 0, 640, 324), kMainView / 50);
    const std::string ini = Settings(root);
    EXPECT_NE(ini.find("IconMap=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MusicVol=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("MusicMute=1"), std::string::npos) << ini;

    ProgramRunOptions again = GameMenuRunOptions(root, 240);
    again.script = LoadTheMatch() + ScriptLine(14000, "screenshot without.png") + ScriptLine(14500, "close");
    ProgramRun next = RunProgram(again);
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(next.timedOut) << next.err;
    EXPECT_EQ(next.status, 0) << next.err;
    const kvtest::Picture without = next.Screenshot("without.png");
    ASSERT_EQ(without.pixels.size(), 640u * 480u) << next.err;
    kvtest::ExpectReferencePicture(std::string(KV_INTERFACE_TEST_DIR) + "/ref", "map_program_without", without);
}

// The map's views are presentation only: the same match played with the map left shown,
// hidden (W, the second view's key) or swapped with the 3D view (the view button) and back
// sends the same orders (the next unit stopped, twice) and its world is one slice log.
TEST(MapProgram, TheMapShownHiddenOrSwappedChangesNoSlice)
{
    struct Variant {
        const char* pszName;
        std::string first, second;
    };
    const Variant variants[] = {
        {"shown", "", ""}, {"hidden", "key W", "key W"}, {"swapped", "click 632 405", "click 632 405"}};
    std::vector<CommandLogRun> runs;
    for (const Variant& v : variants) {
        std::string script = LoadTheMatch() + ScriptLine(14000, "key N") + ScriptLine(14500, "key S");
        if (!v.first.empty()) script += ScriptLine(15000, v.first);
        script += ScriptLine(16000, "key N") + ScriptLine(16500, "key S");
        if (!v.second.empty()) script += ScriptLine(17000, v.second);
        script += ScriptLine(18000, "key N") + ScriptLine(18500, "key S") + ScriptLine(20000, "close");
        runs.push_back(PlaySavedMatchWithCommandLog(std::string("mapviews-") + v.pszName, kMatch, kSaveSlice, script,
                                                    {}, 240));
        const ProgramRun& run = runs.back().run;
        ASSERT_FALSE(run.timedOut) << v.pszName << run.err;
        ASSERT_EQ(run.status, 0) << v.pszName << run.err;
        EXPECT_EQ(run.err.find("xception"), std::string::npos) << v.pszName << run.err;
    }
    EXPECT_EQ(CommandLogTypes(runs[0].commands), (std::vector<int>{26, 26, 26})) << runs[0].commands;
    for (size_t i = 1; i < runs.size(); ++i) {
        SCOPED_TRACE(variants[i].pszName);
        EXPECT_EQ(runs[i].commands, runs[0].commands);
        EXPECT_FALSE(runs[i].slices.empty());
        EXPECT_EQ(runs[i].slices, runs[0].slices) << "the map's view changed the world";
    }
}

// On the map (zoom 1: the whole of pocket, 1600 units, on 148 pixels from (476, 328)) the
// player's units stand still: the truck at (-250, -250), the scout car at (-262, -262), the
// two tanks of the match file at (-200, -150) and (-150, -150), at (532, 416) and (536, 416)
// on the screen. A click on the first tank's marker selects it alone; a box dragged over both
// tanks' markers, and no other (the truck's is 9 pixels below them), selects the two. Each
// selection is then told to stop (S), and the order names the units selected.
TEST(MapProgram, AClickOnAMarkerAndABoxOnTheMapSelectTheirUnits)
{
    const int x = MapX(-200.0f), y = MapY(-150.0f), x2 = MapX(-150.0f);
    auto at = [](int px, int py) { return std::to_string(px) + " " + std::to_string(py); };
    const std::string script = LoadTheMatch() + ScriptLine(14000, "click " + at(x - 1, y)) + ScriptLine(14500, "key S") +
                               ScriptLine(15500, "lbuttondown " + at(x - 4, y - 4)) + ScriptLine(15600, "move " + at(x, y - 2)) +
                               ScriptLine(15700, "move " + at(x2, y)) + ScriptLine(15800, "move " + at(x2 + 4, y + 4)) +
                               ScriptLine(15900, "lbuttonup " + at(x2 + 4, y + 4)) + ScriptLine(16500, "key S") +
                               ScriptLine(18000, "close");
    const CommandLogRun r = PlaySavedMatchWithCommandLog("mapselect", kMatch, kSaveSlice, script, {}, 240);
    ASSERT_FALSE(r.run.timedOut) << r.run.err;
    ASSERT_EQ(r.run.status, 0) << r.run.err;
    EXPECT_EQ(r.run.err.find("xception"), std::string::npos) << r.run.err;
    // The stop order's body: the count of units, then their object indices (16 bits each).
    EXPECT_EQ(OrderBodies(r.commands), (std::vector<std::string>{"26 01 00 03 00", "26 02 00 03 00 04 00"}))
        << r.commands;
}

// The second view's key (W) hides the map window: its corner of the screen is then what a run
// started without the map shows there. The key again brings the window back as it was (only
// the computer's moving unit has moved on it). A right click on the map, far from the camera,
// turns the camera to that place: the 3D view shows another part of the field, and the
// camera's arrow on the map moves towards the place clicked.
TEST(MapProgram, TheSecondViewKeyHidesAndShowsTheMapAndARightClickOnItTurnsTheCamera)
{
    constexpr int kClickX = 600, kClickY = 350;
    const std::string click = std::to_string(kClickX) + " " + std::to_string(kClickY);
    const ProgramRun run = PlayFromLoadGame(
        "mapkeys", kMatch, kSaveSlice,
        LoadTheMatch() + ScriptLine(14000, "screenshot docked.png") + ScriptLine(14500, "key W") +
            ScriptLine(15500, "screenshot hidden.png") + ScriptLine(16000, "key W") +
            ScriptLine(17000, "screenshot back.png") + ScriptLine(17500, "rbuttondown " + click) +
            ScriptLine(17600, "rbuttonup " + click) + ScriptLine(20000, "screenshot turned.png") +
            ScriptLine(20500, "close"));
    ASSERT_FALSE(run.timedOut);
    const kvtest::Picture docked = run.Screenshot("docked.png"), hidden = run.Screenshot("hidden.png");
    const kvtest::Picture back = run.Screenshot("back.png"), turned = run.Screenshot("turned.png");
    for (const kvtest::Picture* p : {&docked, &hidden, &back, &turned}) ASSERT_EQ(p->pixels.size(), 640u * 480u);
    kvtest::Picture without;
    std::string error;
    ASSERT_TRUE(kvtest::ReadPngFile(std::string(KV_INTERFACE_TEST_DIR) + "/ref/map_program_without.png", &without,
                                    &error))
        << error;

    constexpr int kSquare = kMapSide * kMapSide;
    EXPECT_EQ(PixelsChanged(hidden, without, 472, 324, 640, 480), 0) << "the map window is still shown";
    EXPECT_GT(PixelsChanged(hidden, docked, kMapLeft, kMapTop, kMapLeft + kMapSide, kMapTop + kMapSide), kSquare / 2);
    EXPECT_EQ(PixelsChanged(back, docked, 624, 324, 640, 480), 0) << "the map's buttons are not back";
    EXPECT_LT(PixelsChangedBeyondTheLight(back, docked, kMapLeft, kMapTop, kMapLeft + kMapSide, kMapTop + kMapSide), kSquare / 50);

    EXPECT_GT(PixelsChanged(turned, back, 0, 0, 640, 324), 640 * 324 * 8 / 10) << "the 3D view did not turn";
    double fWasX = 0.0, fWasY = 0.0, fNowX = 0.0, fNowY = 0.0;
    // The arrow is drawn at the map's scale: about 60 pixels on the 1600-wide pocket.
    ASSERT_GT(ArrowPixels(back, turned, &fWasX, &fWasY), 40) << "no arrow before the click";
    ASSERT_GT(ArrowPixels(turned, back, &fNowX, &fNowY), 40) << "the arrow did not move";
    EXPECT_LT(std::hypot(fNowX - kClickX, fNowY - kClickY) + 5.0, std::hypot(fWasX - kClickX, fWasY - kClickY))
        << "the arrow went from (" << fWasX << ", " << fWasY << ") to (" << fNowX << ", " << fNowY << ")";
    kvtest::ExpectReferencePicture(std::string(KV_INTERFACE_TEST_DIR) + "/ref", "map_program_right_click", turned);
}

// The match of the death ping's whole-match test, saved at 30 s: the player's two tanks stand
// within range of the computer's scout car at (-312, -12) and destroy it a few seconds after the
// program has loaded the match. On the map (zoom 1, 1600 units on 148 pixels) its place is
// (521, 403); the frames every quarter of a second show the ping's orange ring grow there, and
// nowhere else, and then fade.
TEST(MapProgram, WhereTheComputersScoutCarDiesTheMapShowsItsDeathPing)
{
    const char* const kDeathMatch = "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=5\n"
                                    "[Seat0]\nKind=scripted\nCountry=3\nUnits=5 -300 -95  5 -250 -60\n"
                                    "[Seat1]\nKind=computer\nCountry=5\n";
    std::string script = LoadTheMatch();
    std::vector<int> times;
    for (int t = 14000; t <= 19000; t += 250) {
        times.push_back(t);
        script += ScriptLine(t, "screenshot " + std::to_string(t) + ".png");
    }
    const ProgramRun run = PlayFromLoadGame("mapdeath", kDeathMatch, 100, script + ScriptLine(19500, "close"));
    ASSERT_FALSE(run.timedOut);
    const int x = MapX(-312.0f), y = MapY(-12.0f);
    std::vector<int> ringAt;   // the times of the frames with the ring
    for (int t : times) {
        const kvtest::Picture frame = run.Screenshot(std::to_string(t) + ".png");
        ASSERT_EQ(frame.pixels.size(), 640u * 480u) << t;
        int nNear = 0, nFar = 0;
        DeathRingPixels(frame, x, y, &nNear, &nFar);
        EXPECT_LE(nFar, 5) << "at " << t << " ms the orange shows away from the car";
        // The ring is drawn at the map's scale: on the 1600-wide pocket it peaks at about 36
        // pixels, with none away from the car.
        if (nNear >= 20) ringAt.push_back(t);
    }
    ASSERT_FALSE(ringAt.empty()) << "no frame shows the ring where the car died";
    EXPECT_GT(ringAt.front(), times.front()) << "the ring before the car died";
    EXPECT_LT(ringAt.back(), times.back()) << "the ring has not faded";
    EXPECT_LE(ringAt.back() - ringAt.front(), 2200) << "longer than the ping lives";
}
