// The match the program shows, headless and through its own menus: the build's demo replay
// played from the main menu's "Replay" shows the level, its units and buildings, not a black
// screen; a replay whose level cannot be loaded says why in a message box and the main menu
// comes back.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PictureFigures {
    size_t nColours = 0;
    double fLit = 0.0;     // share of pixels that are not black
    double fGreen = 0.0;   // share of pixels clearly green (the grass of the ground)
};

PictureFigures FiguresOf(const kvtest::Picture& picture)
{
    PictureFigures f;
    std::set<uint32_t> colours;
    size_t nLit = 0, nGreen = 0;
    for (uint32_t p : picture.pixels) {
        colours.insert(p);
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        if (r + g + b > 24) ++nLit;
        if (g > r + 8 && g > b + 8) ++nGreen;
    }
    const double n = double(picture.pixels.size());
    f.nColours = colours.size();
    f.fLit = n > 0 ? double(nLit) / n : 0.0;
    f.fGreen = n > 0 ? double(nGreen) / n : 0.0;
    return f;
}

// The build's demo replay, alone in a game folder of the test's own (its level's name changed
// when bAPath is set, into a path the game must not follow).
fs::path FolderWithDemo(bool bAPath)
{
    const fs::path root = PrivateGameFolder();
    if (root.empty()) return root;
    std::ifstream in(GameFolder() / "data" / "replays" / "autodem1.dat", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bAPath) {
        const size_t at = bytes.find(std::string("pocket\0", 7));
        if (at == std::string::npos) return {};
        bytes.replace(at, 7, std::string("../x\0\0\0", 7));
    }
    fs::remove_all(root / "data" / "replays");
    fs::create_directories(root / "data" / "replays");
    std::ofstream(root / "data" / "replays" / "demo.dat", std::ios::binary) << bytes;
    return root;
}

ProgramRunOptions ReplayOptions(const fs::path& root, const std::string& script)
{
    ProgramRunOptions options;
    options.env["KOLVANE_ROOT"] = root.string();
    options.env["KOLVANE_TRACE"] = "1";
    options.timeoutSeconds = 400;
    options.script = script;
    return options;
}

} // namespace

// On the game's virtual clock: the main menu's "Replay" place, OK on the replays screen, the
// pointer put in the middle of the view; three pictures while the demo's 100 slices play; OK
// on the end dialog, then "Exit" on the main menu.
TEST(MatchFrameProgram, TheDemoReplayFromTheMenuShowsTheMatch)
{
    const fs::path root = FolderWithDemo(false);
    ASSERT_FALSE(root.empty());
    const ProgramRun run = RunProgram(ReplayOptions(root, "5000 click 320 342\n"
                                                          "12000 click 593 466\n"
                                                          "12500 move 320 240\n"
                                                          "20000 screenshot early.png\n"
                                                          "30000 screenshot middle.png\n"
                                                          "40000 screenshot late.png\n"
                                                          "52000 click 320 271\n"
                                                          "60000 click 320 410\n"
                                                          "66000 close\n"));
    std::vector<kvtest::Picture> shots;
    for (const char* pszName : {"early.png", "middle.png", "late.png"}) shots.push_back(run.Screenshot(pszName));
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("The replay has ended at slice 100"), std::string::npos) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19009, 19059, 19051, 19001, 19000}))
        << run.err;
    for (size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        ASSERT_EQ(shots[i].pixels.size(), 640u * 480u) << run.err;
        const PictureFigures f = FiguresOf(shots[i]);
        // The lit, textured ground of the level with the units and buildings on it.
        EXPECT_GT(f.nColours, 48u);
        EXPECT_GT(f.fLit, 0.8);
        EXPECT_GT(f.fGreen, 0.2);
    }
}

// A replay naming a path for its level: the start stops before the match, a message box says
// why (Return answers it), and the main menu comes back, whose "Exit" ends the program.
TEST(MatchFrameProgram, AReplayWhoseLevelCannotBeLoadedGoesBackToTheMenu)
{
    const fs::path root = FolderWithDemo(true);
    ASSERT_FALSE(root.empty());
    const ProgramRun run = RunProgram(ReplayOptions(root, "5000 click 320 342\n"
                                                          "12000 click 593 466\n"
                                                          "16000 screenshot box.png\n"
                                                          "17000 key VK_RETURN\n"
                                                          "24000 click 320 410\n"
                                                          "30000 close\n"));
    const kvtest::Picture box = run.Screenshot("box.png");
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the match cannot be built: the level name \"../x\" is not a plain file name"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("The replay has ended"), std::string::npos) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19009, 19059, 19098, 19001, 19000}))
        << run.err;
    ASSERT_EQ(box.pixels.size(), 640u * 480u) << run.err;
}
