// Ostrel run against stand-in programs: the game it starts again, the menu it hands over to.
#include "LauncherFolders.h"

#include <gtest/gtest.h>

#include <thread>

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// The statuses drive the loop: the first start gets /MENU, status 67 brings a restart with
// /SINGLE, 69 one with /TOURN, and 0 ends the loop and passes on to pravik. Three game runs and
// one menu make the four lines expected.
TEST(Ostrel, RestartsInTheModesAskedForThenHandsOverToTheMenu)
{
    LauncherFolders folders;
    LauncherFolders::InstallStub(folders.game, "kolvane", {"67", "69", "0"});
    LauncherFolders::InstallStub(folders.game, "pravik", {"linger"});
    LauncherFolders::InstallProgram(folders.game, "ostrel");
    // ExePath says Kolvane.exe while the installed file is kolvane, so the path has to be matched
    // without its case and extension.
    folders.SetExePath(folders.game / "Kolvane.exe");
    ProgramRun run = folders.Run(folders.game / "ostrel");
    EXPECT_EQ(run.status, 0) << run.err;
    // Started from the re-launcher's folder, with no descriptor of its own (the test runner
    // leaves two open in it); the menu gets its path alone.
    EXPECT_EQ(folders.WaitForLog(4), (Lines{
                                          LauncherFolders::Started("kolvane", folders.game, {"/MENU"}),
                                          LauncherFolders::Started("kolvane", folders.game, {"/SINGLE"}),
                                          LauncherFolders::Started("kolvane", folders.game, {"/TOURN"}),
                                          LauncherFolders::Started("pravik", folders.game),
                                      }));
    // Ostrel did not wait for the menu.
    EXPECT_FALSE(fs::exists(folders.game / "pravik.finished"));
}

// A game that dies by "kill" instead of leaving with a number is not started again: one /MENU run,
// then the menu, and Ostrel itself still returns 0.
TEST(Ostrel, ACrashEndsTheLoop)
{
    LauncherFolders folders;
    LauncherFolders::InstallStub(folders.game, "kolvane", {"kill"});
    LauncherFolders::InstallStub(folders.game, "pravik");
    LauncherFolders::InstallProgram(folders.game, "ostrel");
    folders.SetExePath(folders.game / "Kolvane.exe");
    ProgramRun run = folders.Run(folders.game / "ostrel");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folders.WaitForLog(2), (Lines{
                                          LauncherFolders::Started("kolvane", folders.game, {"/MENU"}),
                                          LauncherFolders::Started("pravik", folders.game),
                                      }));
}

// ExePath leads to a folder that exists but holds no kolvane. The menu is found there, yet its
// line names the disc folder, because programs start in Ostrel's own folder, not in the one they
// are stored in.
TEST(Ostrel, WithoutTheGameProgramTheMenuStarts)
{
    LauncherFolders folders;
    LauncherFolders::InstallStub(folders.game, "other");
    LauncherFolders::InstallStub(folders.game, "pravik");
    LauncherFolders::InstallProgram(folders.disc, "ostrel");
    folders.SetExePath(folders.game / "other.exe");
    ProgramRun run = folders.Run(folders.disc / "ostrel");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folders.WaitForLog(1), (Lines{LauncherFolders::Started("pravik", folders.disc)}));
}

TEST(Ostrel, AnExePathThatNamesNothingStartsNothing)
{
    LauncherFolders folders;
    LauncherFolders::InstallStub(folders.game, "kolvane");
    LauncherFolders::InstallStub(folders.game, "pravik");
    LauncherFolders::InstallProgram(folders.disc, "ostrel");
    const std::string game = LauncherFolders::GamePath(folders.game);
    // GAME stands for the temporary game folder, whose name is known at run time. The null entry
    // has to stay first: later entries write a registry file that nothing removes.
    const char* const lines[] = {
        nullptr,   // no registry: the default names the re-launcher's own folder, which has no game
        "ExePath=",
        "ExePath=\"\"" "GAME\\Kolvane.exe\"\"",
        "ExePath=Kolvane.exe",
        "ExePath=GAME\\Nothing.exe",
    };
    for (const char* line : lines) {
        std::string text = line ? line : "";
        if (size_t at = text.find("GAME"); at != std::string::npos) text.replace(at, 4, game);
        if (line) folders.SetExePathLine(text);
        ProgramRun run = folders.Run(folders.disc / "ostrel");
        EXPECT_EQ(run.status, 0) << text << run.err;
        // No line is expected, so there is nothing to wait for; the pause gives a wrongly started
        // program time to write one.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(folders.LogLines(), Lines{}) << text;
    }
}
