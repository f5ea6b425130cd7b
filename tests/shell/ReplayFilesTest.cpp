// The replays folder's files as the replays screen sees them: the names it lists, the size
// line and the deletion, which never reaches a file outside the folder.
#include "ShellTestFolder.h"

#include "shell/GameText.h"
#include "shell/Shell.h"

#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

namespace {

// Gives each test an empty replays folder inside the shared data folder and clears the folder and
// the texts again afterwards, so the order of the tests does not matter.
class ReplayFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellFolders();
        // Cleared here as well as in TearDown, so that nothing another test put there shows up in
        // the listing; remove_all accepts a missing folder.
        std::filesystem::remove_all(Replays());
        std::filesystem::create_directories(Replays());
        // ReplaySizeLine takes its label from this text, hence the "Size: 1 Bytes" expected for a
        // file of one byte.
        SetGameText(1004, "Size");
    }
    void TearDown() override
    {
        std::filesystem::remove_all(Replays());
        FreeGameText();
    }
    static std::string Replays() { return ShellFolders().data + "/replays"; }
};

} // namespace

TEST_F(ReplayFilesTest, NamesAreListedWithoutRegardToCaseAndOnlyDatFiles)
{
    for (const char* name : {"zeta.dat", "Beta.dat", "alpha.dat", "beta.dat", "readme.txt"})
        WriteHostFile(Replays() + "/" + name, "x");
    // A directory may carry the extension too, so the listing has to check the entry's type and
    // not the name alone.
    std::filesystem::create_directories(Replays() + "/folder.dat");
    // A plain byte order would put "Beta" before "alpha". The two names that differ in case alone
    // need a host file system that keeps them apart.
    EXPECT_EQ(ListReplays(), (std::vector<std::string>{"alpha", "Beta", "beta", "zeta"}));
    EXPECT_EQ(ReplaySizeLine("zeta"), "Size: 1 Bytes");
}

TEST_F(ReplayFilesTest, OnlyBareNamesReachTheFiles)
{
    // Sits one level above the replays folder, so "../precious" with the extension added would
    // name exactly this file.
    const std::string outside = ShellFolders().data + "/precious.dat";
    WriteHostFile(outside, "keep me");
    std::filesystem::create_directories(Replays() + "/sub");
    WriteHostFile(Replays() + "/sub/inner.dat", "keep me too");
    struct Case {
        const char* name;
        bool bare;
    } cases[] = {
        {"replay 1", true}, {"a..b", true},     {"..", false},          {".", false},
        {"", false},        {"../precious", false}, {"..\\precious", false}, {"sub/inner", false},
        {"sub\\inner", false}, {"c:precious", false}, {"tab\there", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsReplayName(c.name), c.bare) << c.name;
        if (!c.bare) {
            EXPECT_FALSE(DeleteReplay(c.name)) << c.name;
            EXPECT_EQ(ReplaySizeLine(c.name), "") << c.name;
        }
    }
    EXPECT_FALSE(IsReplayName(nullptr));
    EXPECT_FALSE(DeleteReplay(nullptr));
    // A false result does not prove that the file survived, so both contents are read back.
    EXPECT_EQ(ReadHostFile(outside), "keep me");
    EXPECT_EQ(ReadHostFile(Replays() + "/sub/inner.dat"), "keep me too");
    // Lies outside the folder that TearDown empties.
    std::filesystem::remove(outside);
}

TEST_F(ReplayFilesTest, AReadOnlyReplayIsMadeWritableAndDeleted)
{
    const std::string path = Replays() + "/locked.dat";
    WriteHostFile(path, "1234");
    // Replaces the whole mode with owner read, so no write bit is left.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    EXPECT_TRUE(DeleteReplay("locked"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(DeleteReplay("locked")) << "nothing left to delete";
}

namespace {
LRESULT CALLBACK ReplayTestProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The replays screen of the test: chooses "chosen" and ends with its result.
struct CReplaysChoice : CButtonMenuAnswers {
    int nResult = 0;
    int Answer(const char*, const char* const*) override { return 2; }
    int OpenScreen(const char* pszScreen) override
    {
        if (std::strcmp(pszScreen, "replays") != 0) return 2;
        std::snprintf(g_szReplayName, sizeof(g_szReplayName), "chosen");
        return nResult;
    }
};
} // namespace

TEST_F(ReplayFilesTest, TheReplaysScreenLeadsToThePlaybackOrBackToTheMainMenu)
{
    PlatformUseBackend(PlatformBackend::Headless);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ReplayTestProc;
    wc.lpszClassName = "ReplayTestWindow";
    RegisterClassA(&wc);
    g_hwndMain = CreateWindowExA(0, "ReplayTestWindow", "t", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(g_hwndMain, nullptr);
    CReplaysChoice screen;
    SetButtonMenuAnswers(&screen);
    for (const auto& [result, command] : {std::pair{1, 19059}, std::pair{2, 19001}}) {
        screen.nResult = result;
        RunReplaysScreen();
        MSG msg;
        // Filters on WM_COMMAND so that other queued messages do not count, and removes the
        // message so that the second round cannot find the first one's.
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << result;
        EXPECT_EQ(int(msg.wParam), command) << result;
    }
    // The registered object is a local of this test, so it is withdrawn before it goes out of
    // scope.
    SetButtonMenuAnswers(nullptr);
    DestroyWindow(g_hwndMain);
    g_hwndMain = nullptr;
}
