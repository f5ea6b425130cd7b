// Pravik run headless with scripted input against stand-in programs: its two states, the
// installer, the card setting, the hand-over to the game and its fallback loop, the manual.
#include "LauncherFolders.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <thread>

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

namespace {

// Centres of the buttons in the dialog's client area.
const char* const kSetupOrPlay = "106 167";
// Same column as kSetupOrPlay, 29 pixels lower. The autorun test samples this button at (106,
// 190), so moving the button means changing that point too.
const char* const kNetworkSpawn = "106 196";
// Starts the game as kSetupOrPlay does in the play state, but writes Card=1 instead of Card=0.
const char* const kPlayOnCard = "303 167";
const char* const kManual = "256 263";

const fs::path kRefs = fs::path(KV_LAUNCHER_TEST_DIR) / "ref";

// Every test begins in the setup state, since no game is installed here although ExePath already
// points at its place. A test that needs the play state calls InstallGame before Run.
struct PravikFixture : ::testing::Test {
    LauncherFolders folders;

    void SetUp() override
    {
        LauncherFolders::InstallProgram(folders.disc, "pravik");
        LauncherFolders::InstallStub(folders.disc, "setup");
        LauncherFolders::InstallStub(folders.root, "opener");
        folders.SetExePath(folders.game / "Kolvane.exe");
        // Card starts at 1 so that a click on the plain play button leaves a visible change to 0.
        // The other entries are there to prove that they survive the rewrite.
        LauncherFolders::Write(folders.game / "3ZUDE.CFG", "[Config]\nCard=1\nExceptions=0\n\n[Video]\nWidth=640\n");
        LauncherFolders::Write(folders.game / "kolvanemanual" / "default.htm", "<p>manual</p>\n");
    }
    void InstallGame(const std::vector<std::string>& statuses = {})
    {
        LauncherFolders::InstallStub(folders.game, "kolvane", statuses);
    }
    ProgramRun Run(const std::string& script, unsigned stepMs = 10, std::map<std::string, std::string> env = {})
    {
        ProgramRunOptions options;
        options.script = script;
        options.virtualStepMs = stepMs;
        options.env = env;
        options.env["KOLVANE_BROWSER"] = (folders.root / "opener").string();
        return folders.Run(folders.disc / "pravik", options);
    }
};

// A point past the right or bottom edge yields 0xFFFFFFFF, which can't equal kButtonFace, so a
// picture that is too small counts as "button not shown". Negative coordinates are not checked;
// callers must not pass them.
uint32_t PixelAt(const kvtest::Picture& picture, int x, int y)
{
    if (x >= picture.width || y >= picture.height) return 0xFFFFFFFF;
    return picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)];
}

constexpr uint32_t kButtonFace = 0xC0C0C0;

} // namespace

// The first run must come before InstallGame, because the presence of the game file alone decides
// between the two pictures. Neither script clicks, so the log has to stay empty.
TEST_F(PravikFixture, SetupAndPlayStatesShowTheirButtons)
{
    ProgramRun setup = Run("100 screenshot setup.png\n200 key VK_ESCAPE\n");
    EXPECT_EQ(setup.status, 0) << setup.err;
    kvtest::ExpectReferencePicture(kRefs, "setup", setup.Screenshot("setup.png"));

    InstallGame();
    ProgramRun play = Run("100 screenshot play.png\n200 key VK_ESCAPE\n");
    EXPECT_EQ(play.status, 0) << play.err;
    kvtest::ExpectReferencePicture(kRefs, "play", play.Screenshot("play.png"));
    EXPECT_EQ(folders.LogLines(), Lines{});
}

// Runs on the real clock: the installer the menu starts runs beside it.
TEST_F(PravikFixture, TheInstallPollMovesToPlayOnceTheGameIsThere)
{
    LauncherFolders::Write(folders.disc / "setup.creates", (folders.game / "kolvane").string() + "\n");
    // The installer starts at 300 ms, the picture at 1500 ms must still show setup, and the one at
    // 6500 ms must show play. The menu thus has five seconds between the pictures to notice the
    // game without any further input.
    ProgramRun run = Run(std::string("300 click ") + kSetupOrPlay +
                             "\n1500 screenshot before.png\n6500 screenshot after.png\n6600 key VK_ESCAPE\n",
                         0);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folders.LogLines(), Lines{LauncherFolders::Started("setup", folders.disc)});
    kvtest::ExpectReferencePicture(kRefs, "setup", run.Screenshot("before.png"));
    kvtest::ExpectReferencePicture(kRefs, "play", run.Screenshot("after.png"));
}

// Values 1 and 7 hide the button; 0, -1, a missing entry, a missing file and a damaged file leave
// it visible. The second case also shows that section and key names match without case and that
// blanks around the equals sign are accepted.
TEST_F(PravikFixture, AutorunHidesNetworkSpawnOnlyWhenInstalledIsPositive)
{
    struct Case {
        const char* autorun;   // null: no file
        bool shown;
    } cases[] = {
        {"[Setup]\nInstalled=1\n", false},
        {"[setup]\ninstalled = 7\n", false},
        {"[Setup]\nInstalled=0\n", true},
        {"[Setup]\nInstalled=-1\n", true},
        {"[Setup]\nOther=1\n", true},
        {nullptr, true},
        {"\x01\xff[Setup\nInstalled\n=1", true},
    };
    for (const Case& c : cases) {
        fs::remove(folders.disc / "autorun.inf");
        // Written in mixed case, so a hidden button also proves that the file is found whatever
        // the case of its name.
        if (c.autorun) LauncherFolders::Write(folders.disc / "AutoRun.inf", c.autorun);
        ProgramRun run = Run("100 screenshot menu.png\n200 key VK_ESCAPE\n");
        EXPECT_EQ(run.status, 0) << run.err;
        kvtest::Picture picture = run.Screenshot("menu.png");
        // The point lies inside the network button, six pixels above its centre; the button face
        // colour there means that the button was drawn.
        EXPECT_EQ(PixelAt(picture, 106, 190) == kButtonFace, c.shown) << (c.autorun ? c.autorun : "(no file)");
        fs::remove(folders.disc / "AutoRun.inf");
    }
}

TEST_F(PravikFixture, PlayWritesTheCardAndHandsOverToTheGame)
{
    struct Case {
        const char* button;
        const char* card;
    } cases[] = {{kSetupOrPlay, "0"}, {kPlayOnCard, "1"}};
    // The first game lingers: the menu is gone before it ends.
    InstallGame({"linger", "0"});
    for (const Case& c : cases) {
        // Without this the second round's WaitForLog would be satisfied at once by the line left
        // from the first.
        fs::remove(folders.log);
        ProgramRun run = Run(std::string("100 click ") + c.button + "\n5000 key VK_ESCAPE\n");
        EXPECT_EQ(run.status, 0) << run.err;
        // The game starts from its folder, without a switch, and the menu is gone at once.
        EXPECT_EQ(folders.WaitForLog(1), Lines{LauncherFolders::Started("kolvane", folders.game)}) << c.card;
        // The first game alone lingers. The second ends at once and may have left its finished
        // file by now, so the check would mean nothing there.
        if (&c == &cases[0]) {
            EXPECT_FALSE(fs::exists(folders.game / "kolvane.finished")) << "the menu waited for the game";
        }
        // Only "Card" changes; the file keeps its name and everything else.
        EXPECT_EQ(LauncherFolders::Read(folders.game / "3ZUDE.CFG"),
                  std::string("[Config]\nCard=") + c.card + "\nExceptions=0\n\n[Video]\nWidth=640\n");
        // A second file in lower case would mean that the existing 3ZUDE.CFG was not recognised
        // and a new one was written beside it.
        EXPECT_FALSE(fs::exists(folders.game / "3zude.cfg"));
    }
}

TEST_F(PravikFixture, NetworkSpawnRunsTheInstallerFromTheMenuFolderThenPlayRunsTheGame)
{
    InstallGame();
    // What the menu folder's path would run up to its blank, were it one command line.
    LauncherFolders::InstallStub(folders.root, "Menu");
    ProgramRun run = Run(std::string("100 click ") + kNetworkSpawn + "\n200 click " + kSetupOrPlay +
                         "\n5000 key VK_ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // The installer runs beside the menu, so the game may start before it writes its line.
    Lines lines = folders.WaitForLog(2);
    // Both lists are sorted, so the comparison checks which programs ran and with what arguments,
    // but not which of them wrote first.
    std::sort(lines.begin(), lines.end());
    Lines expected = {LauncherFolders::Started("setup", folders.disc, {"-n"}),
                      LauncherFolders::Started("kolvane", folders.game)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

// Runs on the real clock: the stand-in installer takes the game away beside the menu.
TEST_F(PravikFixture, AVanishedGameTurnsPlayBackIntoSetup)
{
    InstallGame();
    LauncherFolders::Write(folders.disc / "setup.removes", (folders.game / "kolvane").string() + "\n");
    // The first click starts the installer, which removes the game; the second comes 900 ms later
    // on a button that still offered Play when the menu opened.
    ProgramRun run = Run(std::string("100 click ") + kNetworkSpawn + "\n1000 click " + kSetupOrPlay +
                             "\n1500 screenshot after.png\n1600 key VK_ESCAPE\n",
                         0);
    EXPECT_EQ(run.status, 0) << run.err;
    // The line with -n comes from the network button. The one without it shows that the click on
    // Play looked for the game again, missed it and ran the installer instead.
    EXPECT_EQ(folders.LogLines(), (Lines{LauncherFolders::Started("setup", folders.disc, {"-n"}),
                                         LauncherFolders::Started("setup", folders.disc)}));
    kvtest::ExpectReferencePicture(kRefs, "setup", run.Screenshot("after.png"));
    // Play would have turned Card=1 into Card=0, so its absence shows that the settings were not
    // touched on the way to setup.
    EXPECT_EQ(LauncherFolders::Read(folders.game / "3ZUDE.CFG").find("Card=0"), std::string::npos);
}

// The variable makes one start fail, here the direct hand-over. The menu then runs the game
// itself, first with /MENU, and status 65 brings a restart with /LOBBY before 0 ends the loop. A
// hand-over that succeeds passes no switch.
TEST_F(PravikFixture, AFailedHandOverRunsTheGameUnderTheRestartLoop)
{
    InstallGame({"65", "0"});
    ProgramRun run = Run(std::string("100 click ") + kSetupOrPlay + "\n200 screenshot after.png\n300 key VK_ESCAPE\n",
                         10, {{"KOLVANE_TEST_FAILED_STARTS", "1"}});
    EXPECT_EQ(run.status, 0) << run.err;
    // Read without waiting: under the loop the menu stays until the game has ended, so both lines
    // are in the log once Run returns.
    EXPECT_EQ(folders.LogLines(), (Lines{LauncherFolders::Started("kolvane", folders.game, {"/MENU"}),
                                         LauncherFolders::Started("kolvane", folders.game, {"/LOBBY"})}));
    // Back in the menu afterwards.
    kvtest::ExpectReferencePicture(kRefs, "play", run.Screenshot("after.png"));
}

TEST_F(PravikFixture, TheManualReachesTheOpenerAsOneArgument)
{
    InstallGame();
    ProgramRun run = Run(std::string("100 click ") + kManual + "\n200 key VK_ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.err;
    Lines lines = folders.WaitForLog(1);
    ASSERT_EQ(lines.size(), 1u);
    const std::string page = (folders.game / "kolvanemanual" / "default.htm").string();
    // The page's path contains the blank of "Game Folder". Had it been split there, the line would
    // hold one more field between bars and the comparison would fail.
    EXPECT_EQ(lines[0], LauncherFolders::Started("opener", run.folder, {page}));

    // A manual that is not a file of the game folder is not opened.
    fs::remove_all(folders.game / "kolvanemanual");
    fs::create_directories(folders.root / "elsewhere");
    LauncherFolders::Write(folders.root / "elsewhere" / "default.htm", "x");
    // The page can still be reached under its usual name, but the link leads out of the game
    // folder, and that is what must keep it from being opened.
    fs::create_directory_symlink(folders.root / "elsewhere", folders.game / "kolvanemanual");
    fs::remove(folders.log);
    run = Run(std::string("100 click ") + kManual + "\n200 key VK_ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // Time for an opener started by mistake to write its line before the log is checked for being
    // empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(folders.LogLines(), Lines{});
}

// The installation is told by the menu's state, not by the word "setup" in the game's path.
TEST_F(PravikFixture, AGameInAFolderNamedSetupStillPlays)
{
    const fs::path game = folders.root / "gamesetup";
    fs::create_directories(game);
    LauncherFolders::InstallStub(game, "kolvane");
    folders.SetExePath(game / "Kolvane.exe");
    ProgramRun run = Run(std::string("100 click ") + kSetupOrPlay + "\n5000 key VK_ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folders.WaitForLog(1), Lines{LauncherFolders::Started("kolvane", game)});
    // This folder had no settings file, so one is created, with a lower-case name and nothing but
    // the card entry.
    EXPECT_EQ(LauncherFolders::Read(game / "3zude.cfg"), "[Config]\nCard=0\n");
}

// The game is in place, but without a readable ExePath the menu can't find it and shows setup. The
// last check makes sure that the menu leaves the damaged file as it was, byte for byte.
TEST_F(PravikFixture, ADamagedRegistryIsTheSetupState)
{
    InstallGame();
    const std::string junk = "\x01\xfe[HKEY_LOCAL_MACHINE\\SOFTWARE\nExePath\n=\n[";
    LauncherFolders::Write(folders.config / "kolvane" / "registry.ini", junk);
    ProgramRun run = Run("100 screenshot menu.png\n200 key VK_ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.err;
    kvtest::ExpectReferencePicture(kRefs, "setup", run.Screenshot("menu.png"));
    EXPECT_EQ(LauncherFolders::Read(folders.config / "kolvane" / "registry.ini"), junk);
}

// No installer ships: its buttons then do nothing, and say nothing.
TEST_F(PravikFixture, WithoutAnInstallerSetupDoesNothing)
{
    // With no game installed either, the first button means Setup, so both clicks in the script
    // ask for the missing installer.
    fs::remove(folders.disc / "setup");
    ProgramRun run = Run(std::string("100 click ") + kSetupOrPlay + "\n200 click " + kNetworkSpawn +
                         "\n300 screenshot after.png\n400 key VK_ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folders.LogLines(), Lines{});
    kvtest::ExpectReferencePicture(kRefs, "setup", run.Screenshot("after.png"));
    EXPECT_EQ(run.err.find("setup"), std::string::npos) << run.err;
}

// Three ways out: the Escape key, closing the window, and a click on the menu at (106, 226). No
// script has a second way to end the menu, so one that failed would show up as a timeout.
TEST_F(PravikFixture, EscapeAndTheCloseBoxEndTheMenu)
{
    InstallGame();
    for (const char* script : {"100 key VK_ESCAPE\n", "100 close\n", "100 click 106 226\n"}) {
        ProgramRun run = Run(script);
        EXPECT_FALSE(run.timedOut) << script;
        EXPECT_EQ(run.status, 0) << script << run.err;
    }
    EXPECT_EQ(folders.LogLines(), Lines{});
}

TEST_F(PravikFixture, SettingsThatCannotBeWrittenStillPlay)
{
    InstallGame();
    fs::remove(folders.game / "3ZUDE.CFG");
    // A folder under the settings file's name makes writing fail whatever the user's rights are.
    // The game must start all the same, and the folder must stay there, empty.
    fs::create_directory(folders.game / "3zude.cfg");
    ProgramRun run = Run(std::string("100 click ") + kSetupOrPlay + "\n5000 key VK_ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folders.WaitForLog(1), Lines{LauncherFolders::Started("kolvane", folders.game)});
    EXPECT_TRUE(fs::is_directory(folders.game / "3zude.cfg"));
    EXPECT_TRUE(fs::is_empty(folders.game / "3zude.cfg"));

    // A damaged settings file keeps what it holds; only "Card" is added.
    fs::remove(folders.game / "3zude.cfg");
    // Has no complete section header and no equals sign, so there is no entry to replace: the menu
    // has to add [Config] and Card=0 behind it.
    const std::string junk = "\x01\xfe[Conf\nno equals here\n";
    LauncherFolders::Write(folders.game / "3zude.cfg", junk);
    fs::remove(folders.log);
    run = Run(std::string("100 click ") + kSetupOrPlay + "\n5000 key VK_ESCAPE\n");
    EXPECT_EQ(run.status, 0) << run.err;
    folders.WaitForLog(1);
    std::string after = LauncherFolders::Read(folders.game / "3zude.cfg");
    // Compares the start of the file with the junk, which must stand unchanged in front of
    // whatever was added.
    EXPECT_EQ(after.compare(0, junk.size(), junk), 0);
    EXPECT_NE(after.find("[Config]"), std::string::npos);
    EXPECT_NE(after.find("Card=0"), std::string::npos);
}
