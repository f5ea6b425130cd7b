// The shell's start-up rules, the front-end menus' results and the main window's small
// duties, run in-process against a window of the headless platform with a scripted button menu.
#include "ShellTestFolder.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "shell/Shell.h"
#include "Viewport.h"
#include "gui/DDWindow.h"
#include "match/GameSetup.h"

#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Passes every message on to the default handling, so the fixture's window has no behaviour of its
// own. Tests that want the shell's handling call MainWndProc directly with this window's handle.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The button menus of a test: records what they showed and answers the next result.
struct MenuScript : CButtonMenuAnswers {
    // Used up from the front, one for each menu shown, so a test lists its results in the order
    // the menus will ask for them.
    std::vector<int> results;
    std::vector<std::string> shown;  // background and the given labels joined by "|"
    // Builds the line a test compares against: the background, then all six places, with "-" for a
    // null label. The empty places are kept because a label's position matters as well as its
    // text, as in "mb01.bmp|-|-|Multi Player|Options|-|Exit".
    int Answer(const char* pszBackground, const char* const apszLabels[6]) override
    {
        std::string line = pszBackground;
        for (int i = 0; i < 6; ++i) line += std::string("|") + (apszLabels[i] ? apszLabels[i] : "-");
        shown.push_back(line);
        // An exhausted script answers 2, the same value the tests use for leaving a menu. Besides
        // ending a menu that asks again, this keeps front() from being called on an empty vector.
        if (results.empty()) return 2;
        int n = results.front();
        results.erase(results.begin());
        return n;
    }
    // The screens the menus open are noted and left at once with Back.
    std::vector<std::string> screens;
    int OpenScreen(const char* pszScreen) override
    {
        screens.push_back(pszScreen);
        return 2;
    }
} g_Menu;

// A window of the headless platform that stands in for the main window, and the commands
// posted to it.
class FrontEndFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ShellFolders();
        PlatformUseBackend(PlatformBackend::Headless);
        // The window class outlives a single test, and registering the same name a second time in
        // one process fails. The flag is therefore static, and it is set only after the
        // registration has succeeded.
        static bool s_bRegistered = false;
        if (!s_bRegistered) {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = PlainProc;
            wc.lpszClassName = "ShellTestWindow";
            ASSERT_TRUE(RegisterClassA(&wc));
            s_bRegistered = true;
        }
        g_hwndMain = CreateWindowExA(0, "ShellTestWindow", "t", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                     nullptr);
        ASSERT_NE(g_hwndMain, nullptr);
        ResetShellState();
        SetButtonMenuAnswers(&g_Menu);
        // Throws away whatever creating the window or resetting the state has posted, so that a
        // test's first Drain returns only the commands of the menu it ran.
        Drain();
        // The data folder is shared between tests. A replay left in it would add the "Replay"
        // button to the main menu and shift the result number of "Exit".
        std::filesystem::remove_all(ShellFolders().data + "/replays");
    }
    // Empties the queue while the window still exists, then clears the global handle and takes the
    // script out, so that tests without this fixture meet neither.
    void TearDown() override
    {
        Drain();
        DestroyWindow(g_hwndMain);
        g_hwndMain = nullptr;
        SetButtonMenuAnswers(nullptr);
    }
    // The posted front-end commands, WM_CLOSE as 0.
    std::vector<int> Drain()
    {
        std::vector<int> ids;
        MSG msg;
        // The null window filter takes the messages of all windows of this thread, and PM_REMOVE
        // empties the queue as it goes. Messages other than WM_COMMAND and WM_CLOSE are dropped
        // without a trace in the result.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_COMMAND) ids.push_back(int(msg.wParam));
            else if (msg.message == WM_CLOSE) ids.push_back(0);
        }
        return ids;
    }
};


// Starts a new script. The records are cleared as well because g_Menu is a global that lives
// through all cases and tests; without that, shown.at(0) would still hold the menu of an earlier
// case.
void UseMenu(std::vector<int> results)
{
    g_Menu.shown.clear();
    g_Menu.screens.clear();
    g_Menu.results = std::move(results);
}

} // namespace

// The table fixes the matching rules. "/SINGLE" wins over "/MULTI" even when it comes second, and
// then network play stays off. A switch is found inside other text, as in "x/TOURNAMENTy", but
// lower-case "/single" is not recognised and gives the same start as an empty line: 19001 with the
// intro.
TEST(Switches, FirstCommandOfTheCommandLine)
{
    struct Case {
        const char* pszLine;
        int nCommand;
        int bNetwork;
        int bLobby;
        bool bIntro;
    } cases[] = {
        {"/MULTI /SINGLE", 19019, 0, 0, false}, {"/TOURN", 19025, 0, 0, false},  {"/MULTI", 19017, 1, 0, false},
        {"/BOOTCAMP", 19030, 0, 0, false},      {"/LOBBY", 19060, 1, 1, false},  {" /MENU", 19001, 0, 0, true},
        {"/single", 19001, 0, 0, true},         {"", 19001, 0, 0, true},         {"x/TOURNAMENTy", 19025, 0, 0, false},
    };
    for (const Case& c : cases) {
        CommandLineStart start = ReadCommandLineSwitches(c.pszLine);
        EXPECT_EQ(start.nCommand, c.nCommand) << c.pszLine;
        EXPECT_EQ(start.bNetworkPlay, c.bNetwork) << c.pszLine;
        EXPECT_EQ(start.bLobbyMode, c.bLobby) << c.pszLine;
        EXPECT_EQ(start.bPlayIntro, c.bIntro) << c.pszLine;
    }
    // A null command line is accepted and counts as an empty one.
    EXPECT_EQ(ReadCommandLineSwitches(nullptr).nCommand, 19001);
}

// The range 19065 to 19069 is inclusive at both ends. Its neighbours 19064 and 19070 are tested
// because they must already give 0, as any ordinary command does.
TEST(ExitCodes, OnlyTheRestartCodesPassThrough)
{
    EXPECT_EQ(ExitCodeForCommand(19000), 0);
    EXPECT_EQ(ExitCodeForCommand(19064), 0);
    for (int n = 19065; n <= 19069; ++n) EXPECT_EQ(ExitCodeForCommand(n), n);
    EXPECT_EQ(ExitCodeForCommand(19070), 0);
    EXPECT_EQ(ExitCodeForCommand(0), 0);
}

namespace {
DWORD g_dwFakeFreeClusters = 0;
BOOL g_bFakeDiskCallWorks = TRUE;
struct CFakeDisk : CDiskSpaceSource {
    // Reports clusters of 8 x 512 = 4096 bytes, with the number of free ones taken from
    // g_dwFakeFreeClusters. When it plays a failing call it returns before writing, so the
    // caller's variables stay as they were.
    BOOL GetDiskFreeSpace(LPCSTR, LPDWORD pSectors, LPDWORD pBytes, LPDWORD pFree, LPDWORD pTotal) override
    {
        if (!g_bFakeDiskCallWorks) return FALSE;
        *pSectors = 8;
        *pBytes = 512;
        *pFree = g_dwFakeFreeClusters;
        *pTotal = 0xFFFFFFFFu;
        return TRUE;
    }
} g_FakeDisk;
} // namespace

// CheckDiskSpace returns true when space is short. The limit itself is enough: 80 x 256 = 20480
// free clusters pass, while 20479 are one cluster too few.
TEST(DiskCheck, EightyMegabytesAreEnough)
{
    ShellFolders();
    PlatformUseBackend(PlatformBackend::Headless);
    SetDiskFreeSpaceSource(&g_FakeDisk);
    const DWORD kClustersPerMegabyte = 256;  // 8 x 512 bytes a cluster
    g_bFakeDiskCallWorks = TRUE;
    g_dwFakeFreeClusters = 80 * kClustersPerMegabyte;
    EXPECT_FALSE(CheckDiskSpace());
    g_dwFakeFreeClusters = 80 * kClustersPerMegabyte - 1;
    EXPECT_TRUE(CheckDiskSpace());
    g_dwFakeFreeClusters = 0xFFFFFFFFu;  // about 16 terabytes: no 32-bit overflow
    EXPECT_FALSE(CheckDiskSpace());
    // When the disk call fails the free space is unknown, and that must not be reported as a
    // shortage, even though the fake's count is 0.
    g_bFakeDiskCallWorks = FALSE;
    g_dwFakeFreeClusters = 0;
    EXPECT_FALSE(CheckDiskSpace());
    SetDiskFreeSpaceSource(nullptr);
    // Pins the exact figure: 4294967295 clusters of 4096 bytes are 16777215 whole megabytes, the
    // rest being cut off. A product wrapped to 32 bits would give 4095, which is still above 80
    // and would slip through the check above.
    EXPECT_EQ(FreeMegabytes(8, 512, 0xFFFFFFFFu), 16383ull * 1024ull + 1023ull);
}

// At most one flag is set for a number. 1, 2 and 5 are languages that set none of the four, while
// 7 and -1 lie outside the known numbers and fall back to the default as 0 does. Since the cases
// share the globals, each call must also clear the flag set by the one before.
TEST(Language, FlagsFromTheNumber)
{
    struct Case {
        int n, def, l3, l4, l6;
    } cases[] = {{0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {5, 0, 0, 0, 0}, {3, 0, 1, 0, 0},
                 {4, 0, 0, 1, 0}, {6, 0, 0, 0, 1}, {7, 1, 0, 0, 0}, {-1, 1, 0, 0, 0}};
    for (const Case& c : cases) {
        SetLanguageFlags(c.n);
        EXPECT_EQ(g_bLangDefault, c.def) << c.n;
        EXPECT_EQ(g_bLang3, c.l3) << c.n;
        EXPECT_EQ(g_bLang4, c.l4) << c.n;
        EXPECT_EQ(g_bLang6, c.l6) << c.n;
    }
}

// Result numbers count only the labels given, starting at 101, so here 101 is "Multi Player", 102
// "Options" and 103 "Exit". Leaving with 2 posts the same command as "Exit".
TEST_F(FrontEndFixture, MainMenuWithoutReplaysHasThreeButtons)
{
    struct Case {
        int nResult;
        int nPosted;
    } cases[] = {{101, 19017}, {102, 19016}, {103, 19000}, {2, 19000}};
    for (const Case& c : cases) {
        UseMenu({c.nResult});
        RunMainMenu();
        ASSERT_EQ(g_Menu.shown.size(), 1u);
        EXPECT_EQ(g_Menu.shown[0], "mb01.bmp|-|-|Multi Player|Options|-|Exit");
        EXPECT_EQ(Drain(), std::vector<int>{c.nPosted}) << c.nResult;
    }
}

// With a replay present the extra button takes 103, and "Exit" moves on to 104. A caller that kept
// fixed numbers for the buttons would quit the game instead of opening the replays.
TEST_F(FrontEndFixture, MainMenuWithReplaysOffersThem)
{
    std::filesystem::create_directories(ShellFolders().data + "/replays");
    WriteHostFile(ShellFolders().data + "/replays/first.dat", "0123456789");
    struct Case {
        int nResult;
        int nPosted;
    } cases[] = {{103, 19009}, {104, 19000}, {2, 19000}};
    for (const Case& c : cases) {
        UseMenu({c.nResult});
        RunMainMenu();
        EXPECT_EQ(g_Menu.shown.at(0), "mb01.bmp|-|-|Multi Player|Options|Replay|Exit");
        EXPECT_EQ(Drain(), std::vector<int>{c.nPosted}) << c.nResult;
    }
    // Replays are named without their extension: "first.dat" is listed as "first". Its ten bytes
    // give the size text, and once it is deleted the size line is empty and a second delete
    // reports failure.
    EXPECT_EQ(ListReplays(), std::vector<std::string>{"first"});
    EXPECT_NE(ReplaySizeLine("first").find(": 10 Bytes"), std::string::npos);
    EXPECT_TRUE(DeleteReplay("first"));
    EXPECT_FALSE(ReplaysExist());
    EXPECT_EQ(ReplaySizeLine("first"), "");
    EXPECT_FALSE(DeleteReplay("first"));
}

// The flag is checked along with the command because the game menu that follows offers other
// buttons when g_bNetworkPlay is set.
TEST_F(FrontEndFixture, MultiPlayerFromTheMainMenuSetsNetworkPlay)
{
    UseMenu({101});
    RunMainMenu();
    EXPECT_EQ(g_bNetworkPlay, 1);
    EXPECT_EQ(Drain(), std::vector<int>{19017});
}

// The steps build on each other: the game format chosen in the first menu decides where the play
// style menu goes next. Format 1 leads to 19022, format 2 to 19021.
TEST_F(FrontEndFixture, GameForAndPlayStyleSetTheFormatAndStyle)
{
    UseMenu({101});
    RunGameForMenu();  // no career: "Boot Camp" is the first given label
    EXPECT_EQ(g_Menu.shown.at(0), "gamefor2.bmp|-|-|Boot Camp|World Ladder|Back|-");
    EXPECT_EQ(GetGameFormat(), 1);
    EXPECT_EQ(Drain(), std::vector<int>{19030});

    // The choices go into the set-up of the next match; "Skirmish" applies its unit settings.
    EXPECT_EQ(g_GameSetup.m_Settings.m_nGameFormat, 1);
    // Cleared first, so that bit 0x10 found afterwards can only have come from the "Skirmish"
    // choice.
    g_GameSetup.m_Settings.m_nUnitFlags = 0;
    UseMenu({101});
    RunPlayStyleMenu();
    EXPECT_EQ(GetPlayStyle(), 0);
    EXPECT_EQ(g_GameSetup.m_Settings.m_nPlayStyle, 0);
    EXPECT_EQ(g_GameSetup.m_Settings.m_nUnitFlags & 0x10, 0x10);
    EXPECT_EQ(Drain(), std::vector<int>{19022});  // boot camp goes straight to the player set-up

    SetGameFormat(2);
    g_GameSetup.m_Settings.m_nUnitFlags = 0;
    UseMenu({102});
    RunPlayStyleMenu();
    EXPECT_EQ(GetPlayStyle(), 1);
    EXPECT_EQ(g_GameSetup.m_Settings.m_nPlayStyle, 1);
    EXPECT_EQ(g_GameSetup.m_Settings.m_nUnitFlags, 0);  // "Full Strategy" leaves the settings alone
    EXPECT_EQ(Drain(), std::vector<int>{19021});

    UseMenu({2});
    RunPlayStyleMenu();
    EXPECT_EQ(Drain(), std::vector<int>{19019});
}

TEST_F(FrontEndFixture, TheBootCampOffersToContinueOnlyWhileAQualificationIsUnderWay)
{
    // "Player.qlf" with its qualified flag (offset 20) clear is a qualification under way.
    const std::string qualify = ShellFolders().data + "/Player.qlf";
    // All cases answer 102, yet its meaning depends on the labels. Without "Continue" the second
    // given label is "Back" and 102 posts 19019; with it, 102 is "Continue" and posts 19031.
    struct Case {
        int nFlag;  // -1: no file
        int nResult;
        const char* pszShown;
        int nPosted;
    } cases[] = {
        {-1, 102, "bootcamp.bmp|-|New|-|Back|-|-", 19019},
        {0, 102, "bootcamp.bmp|-|New|Continue|Back|-|-", 19031},
        {1, 102, "bootcamp.bmp|-|New|-|Back|-|-", 19019},
    };
    for (const Case& c : cases) {
        // Removed before each case, so that the case with -1 really runs without a file and no
        // flag is carried over.
        std::remove(qualify.c_str());
        if (c.nFlag >= 0) {
            std::vector<uint8_t> record(32, 0);
            record[20] = uint8_t(c.nFlag);
            std::FILE* pOut = std::fopen(qualify.c_str(), "wb");
            ASSERT_NE(pOut, nullptr);
            std::fwrite(record.data(), 1, record.size(), pOut);
            std::fclose(pOut);
        }
        UseMenu({c.nResult});
        RunBootCampMenu();
        EXPECT_EQ(g_Menu.shown.at(0), c.pszShown) << c.nFlag;
        EXPECT_EQ(Drain(), std::vector<int>{c.nPosted}) << c.nFlag;
    }
    // The last case leaves a record with the flag set, which the game menu would take for a
    // finished boot camp and so for a career in later tests.
    std::remove(qualify.c_str());
}

TEST_F(FrontEndFixture, TheGameForMenuOffersASavedGameInItsFirstPlace)
{
    // A saved game in the data folder (its extension in any case) adds "Load Game" in the
    // first place of both single-player forms; the other buttons keep their meaning after it.
    const std::string saved = ShellFolders().data + "/later.SAV";
    // The file is left empty: its presence alone makes the menu offer "Load Game".
    std::FILE* pFile = std::fopen(saved.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fclose(pFile);
    // A career is there when "Player.dat" is, or when "Player.qlf" says the boot camp is over.
    const std::string career = ShellFolders().data + "/Player.dat";
    const std::string qualify = ShellFolders().data + "/Player.qlf";
    // An ASSERT inside a lambda returns from the lambda only, which is why it must return nothing.
    // If the file cannot be opened the test is marked as failed, but the calling loop goes on.
    auto Write = [](const std::string& path, std::vector<uint8_t> bytes) {
        std::FILE* pOut = std::fopen(path.c_str(), "wb");
        ASSERT_NE(pOut, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), pOut);
        std::fclose(pOut);
    };
    std::vector<uint8_t> qualified(32, 0);
    qualified[20] = 1;
    enum Files { None, CareerFile, Qualifying, Qualified };
    // The same result means different things in the two forms. With no career 103 is "World
    // Ladder" (19024) and 104 "Back" (19001); with one, 103 is "Maneuvrs" (19020), 104
    // "Tournament" (19025), and "World Ladder" moves to 105.
    struct Case {
        Files files;
        int nResult;
        int nPosted;
    } cases[] = {
        {None, 101, 19058},       {None, 102, 19030},       {None, 103, 19024},       {None, 104, 19001},
        {None, 2, 19001},         {Qualifying, 103, 19024}, {CareerFile, 101, 19058}, {CareerFile, 102, 19030},
        {CareerFile, 103, 19020}, {CareerFile, 104, 19025}, {CareerFile, 105, 19024}, {CareerFile, 106, 19001},
        {CareerFile, 2, 19001},   {Qualified, 103, 19020},
    };
    for (const Case& c : cases) {
        std::remove(career.c_str());
        std::remove(qualify.c_str());
        if (c.files == CareerFile) Write(career, std::vector<uint8_t>(20, 0));
        if (c.files == Qualifying) Write(qualify, std::vector<uint8_t>(32, 0));
        if (c.files == Qualified) Write(qualify, qualified);
        // A qualification still under way does not count as a career, so Qualifying expects the
        // short form.
        const bool bCareer = c.files == CareerFile || c.files == Qualified;
        UseMenu({c.nResult});
        RunGameForMenu();
        EXPECT_EQ(g_Menu.shown.at(0), bCareer ? "gamefor.bmp|Load Game|Boot Camp|Maneuvrs|Tournament|World Ladder|Back"
                                              : "gamefor2.bmp|Load Game|-|Boot Camp|World Ladder|Back|-");
        EXPECT_EQ(Drain(), std::vector<int>{c.nPosted}) << c.files << " " << c.nResult;
    }
    std::remove(career.c_str());
    std::remove(qualify.c_str());
    // Not in network play, and not without a saved game.
    g_bNetworkPlay = 1;
    // The saved game still exists at this point, so "Practice" in the first place shows that
    // network play alone suppresses "Load Game".
    UseMenu({2});
    RunGameForMenu();
    EXPECT_EQ(g_Menu.shown.at(0), "gamefor.bmp|Practice|-|Maneuvrs|-|World Ladder|Back");
    g_bNetworkPlay = 0;
    Drain();
    std::filesystem::remove(saved);
    EXPECT_FALSE(SavedGamesExist());
    UseMenu({2});
    RunGameForMenu();
    EXPECT_EQ(g_Menu.shown.at(0), "gamefor2.bmp|-|-|Boot Camp|World Ladder|Back|-");
}

// 19016 is the command the main menu posts for "Options", so posting it after a screen closes
// brings this menu up again. Only "Back" and 2 lead out, to 19001, and they open no screen.
TEST_F(FrontEndFixture, OptionsMenuComesBackToItself)
{
    struct Case {
        int nResult;
        const char* pszScreen;
        int nPosted;
    } cases[] = {{101, "options", 19016}, {102, "keys", 19016}, {103, "credits", 19016}, {104, nullptr, 19001},
                 {2, nullptr, 19001}};
    for (const Case& c : cases) {
        UseMenu({c.nResult});
        RunOptionsMenu();
        EXPECT_EQ(g_Menu.shown.at(0), "options2.bmp|-|Audio Visual|Key Config.|Credits|Back|-");
        EXPECT_EQ(g_Menu.screens, c.pszScreen ? std::vector<std::string>{c.pszScreen} : std::vector<std::string>{});
        EXPECT_EQ(Drain(), std::vector<int>{c.nPosted}) << c.nResult;
    }
}

TEST_F(FrontEndFixture, MissingScreenGoesBackToTheMainMenu)
{
    // An empty script is enough: should a menu be asked for, it gets the answer 2.
    UseMenu({});
    ReportMissingScreen("The world ladder screen");
    EXPECT_EQ(Drain(), std::vector<int>{19001});
}

TEST_F(FrontEndFixture, PowerRequestsAreRefusedAndOtherCommandsPassBy)
{
    EXPECT_EQ(MainWndProc(g_hwndMain, WM_POWERBROADCAST, 0, 0), LRESULT(BROADCAST_QUERY_DENY));
    // 19100 is no front-end command: nothing is posted or stored.
    MainWndProc(g_hwndMain, WM_COMMAND, 19100, 0);
    EXPECT_EQ(g_nExitCode, 0);
    EXPECT_TRUE(Drain().empty());
}

// The engine's viewports and the match's interface window as the display state finds them.
TEST_F(FrontEndFixture, DisplayStateToggledTwiceRestoresTheViews)
{
    struct CInterface : CDDWindow {
        bool IsKindOf(const char*) const override { return false; }
    } face;
    // The global now points at an object on this test's stack and must be cleared before the test
    // returns. The checks in between are all EXPECTs, which carry on after a failure, so the
    // clearing below is reached.
    g_pMasterInterface = &face;
    // The last two numbers are a width and a height: the bottom edge expected after the second
    // toggle is 20 + 180 = 200.
    viewport[0].SetRect(10, 20, 290, 180);
    for (int i = 1; i <= 3; ++i) viewport[i].m_bActive = 1;
    ToggleDisplayState();
    EXPECT_EQ(g_nDisplayState, 1);
    EXPECT_EQ(viewport[0].m_rcScreen.left, 0);
    EXPECT_EQ(viewport[0].m_rcScreen.right, g_nScreenWidth);
    EXPECT_EQ(viewport[0].m_rcScreen.bottom, g_nScreenHeight);
    EXPECT_EQ(face.GetStyle() & WS_VISIBLE, 0u);  // the interface is hidden
    // Viewports 1 and 3 are switched off by the first toggle while 2 stays on. All three were made
    // active beforehand, so the difference comes from the toggle.
    EXPECT_FALSE(viewport[1].m_bActive);
    EXPECT_TRUE(viewport[2].m_bActive);
    EXPECT_FALSE(viewport[3].m_bActive);
    ToggleDisplayState();
    EXPECT_EQ(g_nDisplayState, 0);
    EXPECT_EQ(viewport[0].m_rcScreen.left, 10);
    EXPECT_EQ(viewport[0].m_rcScreen.bottom, 200);
    EXPECT_EQ(face.GetStyle() & WS_VISIBLE, uint32_t(WS_VISIBLE));
    EXPECT_TRUE(viewport[1].m_bActive);
    EXPECT_TRUE(viewport[3].m_bActive);
    g_pMasterInterface = nullptr;
    viewport[0].SetRect(0, 0, 0, 0);
    for (CViewport& v : viewport) v.m_bActive = 0;
}

TEST_F(FrontEndFixture, WindowedMoveIsClampedToTheWorkArea)
{
    g_bFullScreen = 0;
    RECT work = {};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    WINDOWPOS pos = {};
    // Starts 50 to the left of the work area and 10 below its bottom, so both axes need
    // correcting. The bottom edge is what must fit, hence the expected y of the work area's bottom
    // less the height of 100.
    pos.x = work.left - 50;
    pos.y = work.bottom + 10;
    pos.cx = 200;
    pos.cy = 100;
    ClampWindowToWorkArea(g_hwndMain, 0, &pos);
    EXPECT_EQ(pos.x, work.left);
    EXPECT_EQ(pos.y, work.bottom - 100);
    // Larger than the work area: its size stays, its bottom-right corner sits on the work area's.
    pos = {};
    // Example: in a work area from 0 to 640 the width becomes 740 and x must come out as 640 - 740
    // = -100, so the overhang is at the left and top.
    pos.cx = (work.right - work.left) + 100;
    pos.cy = (work.bottom - work.top) + 100;
    ClampWindowToWorkArea(g_hwndMain, 0, &pos);
    EXPECT_EQ(pos.x, work.right - pos.cx);
    EXPECT_EQ(pos.y, work.bottom - pos.cy);
    EXPECT_EQ(pos.cx, (work.right - work.left) + 100);
    g_bFullScreen = 0;
}

TEST(Language, LangDatOfTheMenuLibrary)
{
    const ShellTestFolders& folders = ShellFolders();
    PlatformUseBackend(PlatformBackend::Headless);
    const std::string library = folders.game + "/mm.QBL";
    const std::string models = PlatformGamePathOf(folders.game + "/models");
    std::snprintf(g_EngineConfig.Models, sizeof(g_EngineConfig.Models), "%s", models.c_str());
    struct Case {
        const char* pszLangDat;  // null: no member
        // The number is read from the start of the text, so the line end in "7\r\n" does no harm.
        // A library without the member gives 0 and with it the default flag.
        int nNumber, def, l3;
    } cases[] = {{"3", 3, 0, 1}, {"7\r\n", 7, 1, 0}, {nullptr, 0, 1, 0}};
    for (const Case& c : cases) {
        std::vector<DataLibraryMember> members;
        if (c.pszLangDat) members.push_back({"lang.dat", std::vector<uint8_t>(c.pszLangDat, c.pszLangDat + std::strlen(c.pszLangDat))});
        // Added in every case, so that the library without "lang.dat" is still a library with a
        // member in it.
        members.push_back({"gtext.txt", {'x', '\n'}});
        ASSERT_TRUE(WriteDataLibrary(library.c_str(), members, nullptr));
        SetLanguageFlags(0);
        ReadLanguageSettings();
        EXPECT_EQ(g_EngineConfig.CurrentLanguage, c.nNumber) << (c.pszLangDat ? c.pszLangDat : "none");
        EXPECT_EQ(g_bLangDefault, c.def);
        EXPECT_EQ(g_bLang3, c.l3);
    }
    // A member far longer than any number is read only as far as the buffer goes.
    std::string huge = "4" + std::string(100000, ' ');
    ASSERT_TRUE(WriteDataLibrary(library.c_str(),
                                 {{"lang.dat", std::vector<uint8_t>(huge.begin(), huge.end())}}, nullptr));
    ReadLanguageSettings();
    EXPECT_EQ(g_bLang4, 1);
    // A models folder without the letter "m" names no menu library: nothing changes.
    std::snprintf(g_EngineConfig.Models, sizeof(g_EngineConfig.Models), "%s", ".\\data");
    // 9 serves as a marker: a read that went through, even one that found no member, would replace
    // it.
    g_EngineConfig.CurrentLanguage = 9;
    ReadLanguageSettings();
    EXPECT_EQ(g_EngineConfig.CurrentLanguage, 9);
    std::filesystem::remove(library);
    g_EngineConfig = CEngineConfig();
    SetLanguageFlags(0);
}

TEST(StartUp, TextureDetailFlagFollowsTheSetting)
{
    ShellFolders();
    PlatformUseBackend(PlatformBackend::Headless);
    for (int32_t nResolution : {2, 0}) {
        CEngineConfig config;
        // The stored settings are read before one of them is changed, so that writing them back
        // keeps the others.
        ReadEngineConfig(&config);
        config.TextureResolution = nResolution;
        WriteEngineConfig(&config);
        g_bTextureResolutionFull = nResolution == 0 ? 0 : 1; // the opposite of what start-up must set
        ASSERT_TRUE(RegisterMainWindowClass(nullptr));
        EXPECT_EQ(g_bTextureResolutionFull, nResolution == 0 ? 1 : 0) << nResolution;
        // The class must be gone before the next round, or registering the same name again would
        // fail and stop the test at its ASSERT.
        UnregisterClassA("_Kolvane_class32", nullptr);
    }
    g_EngineConfig = CEngineConfig();
}
