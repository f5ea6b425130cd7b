// The game program's automatic demo, headless: the main menu left alone for its idle period
// plays the demo the build recorded into the game folder, deaf to the mouse, and goes on by
// itself at its end; the next demo is missing, the demos end and the main menu comes back.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

TEST(AutoDemoProgram, TheMainMenuLeftAlonePlaysTheDemoWithoutWindowsAndComesBack)
{
    ASSERT_TRUE(std::filesystem::exists(GameFolder() / "data" / "replays" / "autodem1.dat"));
    const std::filesystem::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    ProgramRunOptions options;
    options.args = {"/SINGLE"};
    options.env["KOLVANE_ROOT"] = root.string();
    options.env["KOLVANE_TRACE"] = "1";
    options.virtualStepMs = 20;
    options.timeoutSeconds = 300;
    // Escape from the game menu to the main menu, which is then left alone. The demo plays
    // to its end without anybody confirming its end dialog; a click during it, where the
    // main menu's "Replay" and "Exit" are, reaches nothing. After it the main menu comes back
    // and Escape leaves it.
    options.script = "5000 key VK_ESCAPE\n"
                     "75000 click 320 342\n"
                     "75500 click 320 410\n"
                     "100000 key VK_ESCAPE\n"
                     "104000 close\n";
    ProgramRun run = RunProgram(options);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19001, 19059, 19051, 19001, 19059, 19001, 19000})) << run.err;
    EXPECT_NE(run.err.find("The replay has ended at slice 100"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No automatic demo autodem2: the demos end"), std::string::npos) << run.err;
}
