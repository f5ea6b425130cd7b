// The game program's automatic demo, headless: the main menu left alone for its idle period
// plays the demo the build recorded into the game folder and goes on by itself at its end;
// the next demo is missing, the demos end and the main menu comes back. The demo is deaf to the
// mouse; a key pressed during it leaves it for the main menu at once.
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

ProgramRunOptions DemoOptions(const std::filesystem::path& root, const std::string& script)
{
    ProgramRunOptions options;
    options.args = {"/SINGLE"};
    options.env["KOLVANE_ROOT"] = root.string();
    options.env["KOLVANE_TRACE"] = "1";
    options.virtualStepMs = 20;
    options.timeoutSeconds = 300;
    options.script = script;
    return options;
}

} // namespace

TEST(AutoDemoProgram, TheMainMenuLeftAlonePlaysTheDemoWithoutWindowsAndComesBack)
{
    ASSERT_TRUE(std::filesystem::exists(GameFolder() / "data" / "replays" / "autodem1.dat"));
    const std::filesystem::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    // Escape from the game menu to the main menu, which is then left alone. The demo plays
    // to its end without anybody confirming its end dialog; a click during it, where the
    // main menu's "Replay" and "Exit" are, reaches nothing. After it the main menu comes back
    // and Escape leaves it.
    ProgramRun run = RunProgram(DemoOptions(root, "5000 key VK_ESCAPE\n"
                                                  "75000 click 320 342\n"
                                                  "75500 click 320 410\n"
                                                  "100000 key VK_ESCAPE\n"
                                                  "104000 close\n"));
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19001, 19059, 19051, 19001, 19059, 19001, 19000})) << run.err;
    EXPECT_NE(run.err.find("The replay has ended at slice 100"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No automatic demo autodem2: the demos end"), std::string::npos) << run.err;
}

// A key pressed while the demo plays (about a quarter into it) ends the demo and the series:
// the main menu comes back at once, whichever key it was, and the rest of the key reaches
// nothing (Escape does not leave the menu at once); a second Escape then leaves the menu.
TEST(AutoDemoProgram, AKeyEndsTheDemoForTheMainMenu)
{
    ASSERT_TRUE(std::filesystem::exists(GameFolder() / "data" / "replays" / "autodem1.dat"));
    struct Case {
        const char* pszName;
        const char* pszInput;
    };
    const Case cases[] = {
        {"space", "75000 key VK_SPACE\n"},
        {"escape", "75000 key VK_ESCAPE\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::filesystem::path root = PrivateGameFolder();
        ASSERT_FALSE(root.empty());
        ProgramRun run = RunProgram(DemoOptions(root, std::string("5000 key VK_ESCAPE\n") + c.pszInput +
                                                          "78000 move 320 150\n"
                                                          "80000 screenshot after-demo.png\n"
                                                          "81000 key VK_ESCAPE\n"
                                                          "85000 close\n"));
        const kvtest::Picture shot = run.Screenshot("after-demo.png");
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19019, 19001, 19059, 19051, 19001, 19000})) << run.err;
        EXPECT_NE(run.err.find("The automatic demo is left at slice"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("The replay has ended"), std::string::npos) << run.err;
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
        kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", "main_menu_after_demo", shot);
    }
}
