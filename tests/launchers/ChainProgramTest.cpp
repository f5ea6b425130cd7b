// The whole chain with the real programs: Ostrel starts the game, the game's main menu shows
// and closes, Ostrel hands over to Pravik, which shows and closes. One input script reaches
// every program through the environment.
#include "LauncherFolders.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(LauncherChain, OstrelRunsTheGameThenThePravikMenuEvenWithTheCardSet)
{
    const fs::path game = PrivateGameFolder();
    ASSERT_FALSE(game.empty());
    // The 3D card asked for: the engine finds no second display driver and uses the first.
    std::string settings = LauncherFolders::Read(game / "3ZUDE.CFG");
    size_t at = settings.find("[Config]");
    ASSERT_NE(at, std::string::npos);
    settings.insert(settings.find('\n', at) + 1, "Card=1\n");
    fs::remove(game / "3ZUDE.CFG");
    LauncherFolders::Write(game / "3ZUDE.CFG", settings);

    LauncherFolders folders;
    LauncherFolders::Write(folders.root / "script.txt", "4900 screenshot chain.png\n5000 key VK_ESCAPE\n8000 close\n");
    ProgramRunOptions options;
    options.program = (game / "ostrel").string();
    options.headless = false;
    options.virtualStepMs = 0;
    options.env = {{"XDG_CONFIG_HOME", folders.config.string()},
                   {"KOLVANE_ROOT", game.string()},
                   {"KOLVANE_BACKEND", "headless"},
                   {"KOLVANE_VIRTUAL_CLOCK", "10"},
                   {"KOLVANE_INPUT_SCRIPT", (folders.root / "script.txt").string()},
                   {"KOLVANE_TRACE", "1"}};
    ProgramRun run = RunProgram(options);
    EXPECT_EQ(run.status, 0) << run.err;
    // The game opened its main menu and took its picture.
    EXPECT_NE(run.err.find("Front-end command 19001"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("written (640x480)"), std::string::npos) << run.err;

    // Pravik goes on after Ostrel has ended, writing to the same standard error.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string err;
    while ((err = LauncherFolders::Read(run.folder / "stderr.txt")).find("written (506x375)") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(err.find("written (506x375)"), std::string::npos) << err;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kvtest::ExpectReferencePicture(fs::path(KV_LAUNCHER_TEST_DIR) / "ref", "play", [&] {
        kvtest::Picture picture;
        std::string error;
        EXPECT_TRUE(kvtest::ReadPngFile(game / "chain.png", &picture, &error)) << error;
        return picture;
    }());
    std::error_code ec;
    fs::remove_all(game, ec);
}

TEST(LauncherChain, OstrelFromATextConsoleReturnsWhenTheGameCannotOpenAWindow)
{
    // No display and no headless switch anywhere: the game says so and leaves with status 1,
    // which asks for no restart; Ostrel hands over to Pravik, which says the same, and returns.
    const fs::path game = PrivateGameFolder();
    ASSERT_FALSE(game.empty());
    LauncherFolders folders;
    ProgramRunOptions options;
    options.program = (game / "ostrel").string();
    options.headless = false;
    options.virtualStepMs = 0;
    options.timeoutSeconds = 60;
    options.env = {{"XDG_CONFIG_HOME", folders.config.string()},
                   {"KOLVANE_ROOT", game.string()},
                   {"KOLVANE_BACKEND", ""},
                   {"DISPLAY", ""},
                   {"WAYLAND_DISPLAY", ""}};
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("kolvane: there is no display to open a window on"), std::string::npos) << run.err;
    // Pravik goes on after Ostrel has ended, writing to the same standard error.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string err;
    while ((err = LauncherFolders::Read(run.folder / "stderr.txt")).find("pravik: there is no display") ==
               std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(err.find("pravik: there is no display to open a window on"), std::string::npos) << err;
    std::error_code ec;
    fs::remove_all(game, ec);
}
