#include "LaunchCommon.h"
#include "LauncherFolders.h"
#include "win/platform.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct PathFixture : ::testing::Test {
    LauncherFolders folders;
    // The launchers' own folder holds no game, so that a missing ExePath names nothing.
    void SetUp() override { PlatformSetFoldersForTest(folders.disc.string(), (folders.config / "kolvane").string()); }
};

} // namespace

TEST_F(PathFixture, LaunchPathsFollowExePath)
{
    LauncherFolders::Write(folders.game / "kolvane", "");
    const std::string game = LauncherFolders::GamePath(folders.game);
    struct Case {
        const char* what;
        std::string line;   // the registry line, or empty for none
        bool built;
    } cases[] = {
        {"missing", "", false},
        {"empty", "ExePath=", false},
        {"quoted", "ExePath=\"\"" + game + "\\Kolvane.exe\"\"", false},
        {"without a backslash", "ExePath=Kolvane.exe", false},
        {"naming nothing", "ExePath=" + game + "\\Nothing.exe", false},
        {"the game, names without case", "ExePath=" + game + "\\KOLVANE.EXE", true},
        {"the folder itself", "ExePath=" + game + "\\", true},
    };
    for (const Case& c : cases) {
        if (c.line.empty()) fs::remove(folders.config / "kolvane" / "registry.ini");
        else folders.SetExePathLine(c.line);
        std::string gamePath = "unchanged", menuPath = "unchanged";
        EXPECT_EQ(BuildLaunchPath(true, &gamePath), c.built) << c.what;
        EXPECT_EQ(BuildLaunchPath(false, &menuPath), c.built) << c.what;
        EXPECT_EQ(IsGameInstalled(), c.built) << c.what;
        if (c.built) {
            EXPECT_EQ(gamePath, game + "\\Kolvane.exe") << c.what;
            EXPECT_EQ(menuPath, game + "\\pravik.exe") << c.what;
        } else {
            EXPECT_EQ(gamePath, "unchanged") << c.what;
            EXPECT_EQ(menuPath, "unchanged") << c.what;
        }
    }
}

TEST_F(PathFixture, RegistryReadsReportFailureAndKeepTheirSize)
{
    std::string value = "old";
    folders.SetExePathLine("Other=1");
    // The game's key always answers ExePath (the game folder's program by default); any other
    // key or value that is not there fails.
    EXPECT_FALSE(ReadRegistryString("SOFTWARE\\Nobody", "ExePath", &value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(ReadRegistryString(kGameRegistryKey, "Missing", &value));

    const std::string fits(1022, 'a'), tooLong(1023, 'a');
    folders.SetExePathLine("ExePath=" + fits);
    EXPECT_TRUE(ReadRegistryString(kGameRegistryKey, kExePathValue, &value));
    EXPECT_EQ(value, fits);
    folders.SetExePathLine("ExePath=" + tooLong);
    EXPECT_FALSE(ReadRegistryString(kGameRegistryKey, kExePathValue, &value));
    EXPECT_EQ(value, "");
    // A damaged registry file is read without harm: ExePath is missing and names nothing.
    LauncherFolders::Write(folders.config / "kolvane" / "registry.ini", std::string("\0\xff[HKEY\n=\n\x01", 12));
    std::string path = "unchanged";
    EXPECT_FALSE(BuildLaunchPath(true, &path));
    EXPECT_EQ(path, "unchanged");
}
