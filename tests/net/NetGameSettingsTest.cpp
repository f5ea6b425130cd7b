// The network game settings window on the player table's settings: what a host and a guest
// see, what each choice marks and takes, and that only OK hands the window's copy to the table.
// The sub-screens (play style menu, game type screen, landscape selection) answer as the test
// scripts them; RunNetGameSettings runs the window itself.
#include "SetupScreenTest.h"

#include "gui/DDControls.h"
#include "net/NetGameSettings.h"
#include "net/NetSeams.h"
#include "net/PlayerTable.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Stands in for the three sub-screens so that the window's own code runs without opening them.
// Left unscripted, each sub-screen answers as if the player had gone back, so a press is counted
// but changes no setting.
class CScriptedSettingsWindow : public CNetGameSettingsWindow {
public:
    using CNetGameSettingsWindow::CNetGameSettingsWindow;
    // 101 ends up as play style 0, 102 as play style 1, and 103 is Back, which leaves the settings
    // alone.
    int nPlayStyleChoice = 103;
    // The script may write into the settings it is given and still return IDCANCEL. The window
    // must then drop what was written.
    std::function<int(CGameSettings*)> gameType = [](CGameSettings*) { return IDCANCEL; };
    std::function<bool(CGameSetup*)> landscape = [](CGameSetup*) { return false; };
    // Raised before the script answers, so a sub-screen that ends in Back counts as opened too.
    int nSubScreens = 0;

protected:
    int RunPlayStyleMenu() override
    {
        ++nSubScreens;
        return nPlayStyleChoice;
    }
    int RunGameTypeScreen(CGameSettings* pCopy) override
    {
        ++nSubScreens;
        return gameType(pCopy);
    }
    bool RunLandscapeSelection(CGameSetup* pSetup) override
    {
        ++nSubScreens;
        return landscape(pSetup);
    }
};

// The window works on global state: the player table and g_dwFixedSettings. Both start clean for
// each test, and the tests fill the table before they build a window, because the window's copy of
// the settings comes from there.
class NetGameSettingsTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        g_NetPlayers.Clear();
        g_NetPlayers.m_Settings.SetDefaults();
        g_dwFixedSettings = 0;
        // Short, distinct texts let the tests compare whole strings. Text 763, for example, shows
        // as "<<< Choose the play style" while that choice is open, and text 848 becomes "Players
        // = 4" once an arena is chosen.
        SetGameText(762, "Choose the game options");
        SetGameText(763, "Choose the play style");
        SetGameText(814, "Choose the arena");
        SetGameText(848, "Players");
        SetGameText(740, "Open landscape");
    }
    void TearDown() override
    {
        // The globals outlive the fixture, so they are reset before the base class tears down;
        // otherwise a later test in the same process would see this one's host and settings.
        g_NetPlayers.Clear();
        g_dwFixedSettings = 0;
        SetupScreenTest::TearDown();
    }
    static void BeHost(bool bHost)
    {
        // The local player keeps id 2 and only the host id moves, so host or guest is decided by
        // whether the two ids are equal.
        g_NetPlayers.m_dpidLocal = 2;
        g_NetPlayers.m_dpidHost = bHost ? 2 : 1;
    }
    // A missing control and one without text both read as the empty string. Where the difference
    // matters, the tests ask GetDlgItem directly.
    static std::string Text(CNetGameSettingsWindow& w, int nId)
    {
        const CDDWindow* p = w.GetDlgItem(nId);
        return p && p->Text() ? p->Text() : "";
    }
    // Reads the control's own style bit, so the window does not have to be running. A control that
    // was never made counts as not shown, which lets one check cover a host's hidden OK and a
    // guest's missing one.
    static bool Shown(CNetGameSettingsWindow& w, int nId)
    {
        const CDDWindow* p = w.GetDlgItem(nId);
        return p && (p->GetStyle() & WS_VISIBLE);
    }
    static CBitmapFont* Font(CNetGameSettingsWindow& w, int nId)
    {
        CDDWindow* p = w.GetDlgItem(nId);
        return p ? p->m_pFont : nullptr;
    }
    // Calls the window procedure directly, so the choice has been handled by the time this
    // returns. Commands that the window posts in reply are not delivered; a test reads them with
    // PostedCommands.
    static void Press(CNetGameSettingsWindow& w, int nId) { w.WndProc(WM_COMMAND, WPARAM(nId), 0); }
    // The game type screen's OK with options of its own, a play style, a format and an arena.
    static int GameTypeWithOptions(CGameSettings* p)
    {
        p->m_nStyle = 2;
        p->m_nTimeTotal = 45;
        p->m_nInitialCredits = 7777;
        p->m_nUnitMax = 55;
        p->m_nScoreKR = 9;
        p->m_nOptions = 0x10;
        p->m_fSpeed = 1.5f;
        p->m_nFlagNum = 4;
        // From here on the fields are ones the window must not take over from the game type
        // screen. They are filled with telling values so that a leak shows up in the tests.
        p->m_nPlayStyle = 1;
        p->m_nGameFormat = 3;
        p->m_nTournamentFlags = 0x7;
        std::snprintf(p->m_szLandscapeName, sizeof p->m_szLandscapeName, "%s", "strait");
        return IDOK;
    }
    // Returning true means an arena was chosen; the window then takes the name and the player
    // count from this set-up.
    static bool ChoosePocketForFour(CGameSetup* p)
    {
        std::snprintf(p->m_Settings.m_szLandscapeName, sizeof p->m_Settings.m_szLandscapeName, "%s", "pocket");
        p->m_Settings.m_nPlayerCount = 4;
        return true;
    }
};

TEST_F(NetGameSettingsTest, AHostIsAskedForEachChoiceAndAGuestOnlyLooks)
{
    struct Case {
        const char* who;
        bool host;
        int permissionMask;
        bool hasOk;
        const char* playStyle;
        const char* options;
        const char* arena;
    };
    // A host gets permission mask 0, which withholds nothing, and a guest gets -1, which has every
    // bit set and withholds everything.
    const Case cases[] = {
        {"host", true, 0, true, "<<< Choose the play style", "<<< Choose the game options", "Choose the arena"},
        {"guest", false, -1, false, " ", " ", " "},
    };
    for (const Case& c : cases) {
        BeHost(c.host);
        CScriptedSettingsWindow w(c.permissionMask);
        w.Refresh();
        EXPECT_EQ(w.GetDlgItem(IDOK) != nullptr, c.hasOk) << c.who;
        EXPECT_FALSE(Shown(w, IDOK)) << c.who;
        EXPECT_TRUE(Shown(w, IDCANCEL)) << c.who;
        EXPECT_EQ(Text(w, NETSET_PLAY_STYLE_TEXT), c.playStyle) << c.who;
        EXPECT_EQ(Text(w, NETSET_OPTIONS_TEXT), c.options) << c.who;
        if (c.host) {
            EXPECT_EQ(Font(w, NETSET_PLAY_STYLE_TEXT), GetMenuFont(3)) << "a prompt is in the highlighted font";
            EXPECT_EQ(Font(w, NETSET_OPTIONS_TEXT), GetMenuFont(3));
        }
        EXPECT_TRUE(Shown(w, NETSET_ARENA_PROMPT)) << c.who;
        EXPECT_EQ(Text(w, NETSET_ARENA_PROMPT), c.arena) << c.who;
        EXPECT_EQ(Text(w, NETSET_ARENA_PLAYERS), " ") << c.who;
        EXPECT_EQ(Text(w, NETSET_DETAILS), "") << c.who;
        // A guest's choices do nothing: no sub-screen opens.
        Press(w, NETSET_PLAY_STYLE);
        Press(w, NETSET_OPTIONS);
        Press(w, NETSET_MORE_OPTIONS);
        // The host's two are the play style menu and the game type screen. Both answer Back here,
        // so the presses leave the window as it was.
        EXPECT_EQ(w.nSubScreens, c.host ? 2 : 0) << c.who << ": the further options are never allowed";
    }
}

TEST_F(NetGameSettingsTest, ThePermissionMaskSaysWhatMayBeChosen)
{
    BeHost(true);
    struct Case {
        int mask;
        uint32_t permissions;
    };
    // A set bit takes a permission away from 0x4C, which is 0x40 + 0x08 + 0x04. Mask 2 removes
    // 0x04 and leaves 0x48, mask 4 removes 0x08 and leaves 0x44, mask 8 removes 0x40 and leaves
    // 0x0C. 0x3F contains all three bits, so nothing remains.
    for (const Case& c : {Case{0, 0x4C}, Case{-1, 0}, Case{2, 0x48}, Case{4, 0x44}, Case{8, 0x0C}, Case{0x3F, 0}}) {
        CScriptedSettingsWindow w(c.mask);
        EXPECT_EQ(w.GetPermissions(), c.permissions) << c.mask;
        // OK is made only when at least one choice is permitted, because a window that can change
        // nothing has nothing to hand over.
        EXPECT_EQ(w.GetDlgItem(IDOK) != nullptr, c.permissions != 0) << c.mask;
    }
}

TEST_F(NetGameSettingsTest, FullStrategyAfterSkirmishAsksForTheGameOptionsAgain)
{
    BeHost(true);
    CScriptedSettingsWindow w(0);
    w.gameType = GameTypeWithOptions;
    w.landscape = ChoosePocketForFour;
    w.Refresh();
    w.nPlayStyleChoice = 101;
    Press(w, NETSET_PLAY_STYLE);
    Press(w, NETSET_OPTIONS);
    // 0x37 is every mark of the full 0x3F except 0x08, the arena's. OK stays hidden until that one
    // is set as well.
    EXPECT_EQ(w.GetChosenMask(), 0x37u);
    EXPECT_FALSE(Shown(w, IDOK)) << "no arena yet";
    // Called directly because the arena button only posts a command for the front end and does not
    // open the selection itself.
    w.ChooseArena();
    EXPECT_EQ(w.GetChosenMask(), 0x3Fu);
    EXPECT_TRUE(Shown(w, IDOK));
    // rfind with position 0 looks only at the start of the text, so a result other than 0 means
    // the prompt mark is gone.
    EXPECT_NE(Text(w, NETSET_OPTIONS_TEXT).rfind("<<< ", 0), 0u);
    EXPECT_EQ(Font(w, NETSET_OPTIONS_TEXT), GetMenuFont(2));

    // The same play style again keeps the options; another one does not.
    Press(w, NETSET_PLAY_STYLE);
    EXPECT_EQ(w.GetChosenMask(), 0x3Fu);
    w.nPlayStyleChoice = 102;
    Press(w, NETSET_PLAY_STYLE);
    // A different play style clears mark 0x04, so 0x3F becomes 0x3B. The options prompt returns
    // and OK is hidden again, although the arena stays chosen.
    EXPECT_EQ(w.GetChosenMask(), 0x3Bu);
    EXPECT_EQ(w.GetSettings().m_nPlayStyle, 1);
    EXPECT_EQ(Text(w, NETSET_OPTIONS_TEXT), "<<< Choose the game options");
    EXPECT_FALSE(Shown(w, IDOK));
    // Back from the play style menu changes nothing.
    w.nPlayStyleChoice = 103;
    Press(w, NETSET_PLAY_STYLE);
    EXPECT_EQ(w.GetChosenMask(), 0x3Bu);
    EXPECT_EQ(w.GetSettings().m_nPlayStyle, 1);
}

TEST_F(NetGameSettingsTest, SkirmishChangesOnlyTheWindowsCopy)
{
    BeHost(true);
    // The starting values differ from what skirmish sets (options 0x70, unit flags 0x10, play
    // style 0), so each change is visible in the copy.
    g_NetPlayers.m_Settings.m_nOptions = 0xFF;
    g_NetPlayers.m_Settings.m_nUnitFlags = 0;
    g_NetPlayers.m_Settings.m_nPlayStyle = 1;
    const CGameSettings before = g_NetPlayers.m_Settings;
    CScriptedSettingsWindow w(0);
    w.nPlayStyleChoice = 101;
    Press(w, NETSET_PLAY_STYLE);
    EXPECT_EQ(w.GetSettings().m_nPlayStyle, 0);
    EXPECT_EQ(w.GetSettings().m_nOptions, 0x70);
    EXPECT_EQ(w.GetSettings().m_nUnitFlags, 0x10);
    // Both settings are compared in their written form, so padding bytes inside the structure
    // cannot make equal settings look different.
    uint8_t a[kGameSettingsSize], b[kGameSettingsSize];
    g_NetPlayers.m_Settings.Write(a);
    before.Write(b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "nothing reaches the table before OK";
    EXPECT_EQ(g_dwFixedSettings, 0u);
}

TEST_F(NetGameSettingsTest, TheGameTypeScreenChangesNeitherPlayStyleFormatNorArena)
{
    BeHost(true);
    g_NetPlayers.m_Settings.m_nTournamentFlags = 0x100;
    std::snprintf(g_NetPlayers.m_Settings.m_szLandscapeName, 64, "%s", "lakeland");
    CScriptedSettingsWindow w(0);
    w.gameType = GameTypeWithOptions;
    Press(w, NETSET_OPTIONS);
    const CGameSettings& s = w.GetSettings();
    // The game type screen alone sets the same 0x37 as play style and options together, so after
    // it only the arena is still open.
    EXPECT_EQ(w.GetChosenMask(), 0x37u);
    EXPECT_EQ(s.m_nStyle, 2);
    EXPECT_EQ(s.m_nTimeTotal, 45);
    EXPECT_EQ(s.m_nInitialCredits, 7777);
    EXPECT_EQ(s.m_nUnitMax, 55);
    EXPECT_EQ(s.m_nScoreKR, 9);
    EXPECT_EQ(s.m_nOptions, 0x10);
    EXPECT_EQ(s.m_fSpeed, 1.5f);
    EXPECT_EQ(s.m_nFlagNum, 4);
    EXPECT_EQ(s.m_nPlayStyle, g_NetPlayers.m_Settings.m_nPlayStyle);
    EXPECT_EQ(s.m_nGameFormat, g_NetPlayers.m_Settings.m_nGameFormat);
    EXPECT_STREQ(s.m_szLandscapeName, "lakeland");
    EXPECT_EQ(s.m_nTournamentFlags, 0x100) << "put back, whatever the screen did";
    // Back from the game type screen keeps the window's settings and marks nothing.
    CScriptedSettingsWindow back(0);
    // The script changes the time and then backs out. The check holds only if the screen worked on
    // a separate copy that is discarded on IDCANCEL.
    back.gameType = [](CGameSettings* p) {
        p->m_nTimeTotal = 99;
        return IDCANCEL;
    };
    Press(back, NETSET_OPTIONS);
    EXPECT_EQ(back.GetChosenMask(), 0u);
    EXPECT_NE(back.GetSettings().m_nTimeTotal, 99);
}

TEST_F(NetGameSettingsTest, TheTournamentLineIsEmptyOnlyForTheTournament)
{
    BeHost(true);
    for (int nFormat : {0, 1, 2, 3}) {
        g_NetPlayers.m_Settings.m_nGameFormat = nFormat;
        CScriptedSettingsWindow w(0);
        w.Refresh();
        EXPECT_EQ(Text(w, NETSET_TOURNAMENT_TEXT), nFormat == 3 ? "" : "-") << nFormat;
    }
}

TEST_F(NetGameSettingsTest, TheArenaIsChosenOnAFreshSetUpAndShowsItsPlayers)
{
    BeHost(true);
    // Sizes unlike the expected 3000 and 1000 show that the selection starts from a fresh set-up
    // and not from the table's values.
    g_NetPlayers.m_Settings.m_nArenaSize = 1234;
    g_NetPlayers.m_Settings.m_nArenaHeight = 567;
    CScriptedSettingsWindow w(0);
    CGameSettings seen;
    w.landscape = [&](CGameSetup* p) {
        // Keeps what the selection was given, then answers false, so this first visit must leave
        // the arena unmarked and its prompt showing.
        seen = p->m_Settings;
        return false;
    };
    Press(w, NETSET_ARENA);
    EXPECT_EQ(PostedCommands(), std::vector<int>{19023}) << "the arena is the front end's step";
    // The posted command is handed back by hand, as the front end would do, and only then does the
    // selection open.
    Press(w, 19023);
    EXPECT_EQ(seen.m_nArenaSize, 3000) << "the first choice starts from the middle size";
    EXPECT_EQ(seen.m_nArenaHeight, 1000);
    EXPECT_EQ(w.GetChosenMask(), 0u);
    EXPECT_TRUE(Shown(w, NETSET_ARENA_PROMPT));

    w.landscape = ChoosePocketForFour;
    Press(w, 19023);
    EXPECT_EQ(w.GetChosenMask(), 0x8u);
    EXPECT_STREQ(w.GetSettings().m_szLandscapeName, "pocket");
    EXPECT_EQ(w.GetSettings().m_nPlayerCount, 4);
    EXPECT_FALSE(Shown(w, NETSET_ARENA_PROMPT));
    EXPECT_EQ(Text(w, NETSET_ARENA_PLAYERS), "Players = 4");
    // A guest's arena button asks for nothing.
    BeHost(false);
    CScriptedSettingsWindow guest(-1);
    Press(guest, NETSET_ARENA);
    Press(guest, NETSET_PREVIEW);
    // Expecting an empty list here relies on the earlier PostedCommands call having taken 19023
    // off the queue.
    EXPECT_TRUE(PostedCommands().empty());
}

TEST_F(NetGameSettingsTest, AnotherFrontEndStepEndsTheWindowAndGoesOn)
{
    BeHost(true);
    CScriptedSettingsWindow w(0);
    Press(w, 19050);
    EXPECT_EQ(w.GetResult(), IDCANCEL);
    // The window does not handle this step itself: it ends as if cancelled and posts the same
    // command again for the front end to carry on with.
    EXPECT_EQ(PostedCommands(), std::vector<int>{19050});
    // The game type screen's own step after OK brings the window back.
    CScriptedSettingsWindow again(0);
    Press(again, 19056);
    // A result of 0 means the window has not ended.
    EXPECT_EQ(again.GetResult(), 0);
    EXPECT_TRUE(again.IsVisible());
}

TEST_F(NetGameSettingsTest, OnlyOkHandsTheSettingsToTheTable)
{
    BeHost(true);
    // Settled before (a 1009 marks everything): the host's OK shows at once.
    g_dwFixedSettings = 0xF;
    g_NetPlayers.m_Settings.m_nTimeTotal = 33;
    // ShowNetworkSettingsWindow runs until the window ends, so the command that ends it has to be
    // queued before the call.
    PostMessageA(g_hwndMain, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(ShowNetworkSettingsWindow(0));
    EXPECT_EQ(g_dwFixedSettings, 0xFu);
    PostMessageA(g_hwndMain, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(ShowNetworkSettingsWindow(0));
    EXPECT_EQ(g_dwFixedSettings, 0xFu);
    EXPECT_EQ(g_NetPlayers.m_Settings.m_nTimeTotal, 33);
    // A guest has no OK: the window ends only with Back.
    BeHost(false);
    // Both commands are queued: if OK were accepted, the call would return true before Back was
    // read. False shows that OK was passed over.
    PostMessageA(g_hwndMain, WM_COMMAND, IDOK, 0);
    PostMessageA(g_hwndMain, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(ShowNetworkSettingsWindow(-1));
}

// The window as a host sees it with everything chosen, and as a guest sees the same settings;
// the game's own texts.
class NetGameSettingsPictureTest : public NetGameSettingsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it installs the short test texts, which the game's
        // own then replace.
        NetGameSettingsTest::SetUp();
        CDataLibrary menu;
        ASSERT_TRUE(menu.Open((GameFolder() / "mm.QBL").c_str()));
        const char* p = static_cast<const char*>(menu.ReadMember("gtext.txt"));
        ASSERT_NE(p, nullptr);
        // Copied with its explicit length, so the member needs no terminator and the text outlives
        // closing the library.
        const std::string text(p, menu.GetCurrentSize());
        int n = 0;
        for (size_t nAt = 0; nAt < text.size() && n < kGameTextCount; ++n) {
            // The line's position is its text number, so empty lines count too. With "a\r\nb", the
            // first pass ends at 2 and stores "a" as text 0; the next finds no newline, takes the
            // size 4 as its end and stores "b" as text 1. The last line therefore needs no
            // newline.
            const size_t nEnd = std::min(text.find('\n', nAt), text.size());
            std::string line = text.substr(nAt, nEnd - nAt);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            SetGameText(n, line.c_str());
            nAt = nEnd + 1;
        }
        menu.Close();
    }
    void ExpectWindow(int nPermissionMask, const std::function<void(CScriptedSettingsWindow&)>& choose,
                      const std::string& name)
    {
        CHookedScreen<CScriptedSettingsWindow> w(
            [&](CHookedScreen<CScriptedSettingsWindow>& screen, int nFrame) {
                // The choices are made inside the running window on frame 1. Returning 0 keeps it
                // running until frame 4, when the picture is compared and IDCANCEL closes it.
                if (nFrame == 1) choose(screen);
                if (nFrame < 4) return 0;
                guitest::ExpectPicture(g_lpPrimary, RECT{0, 0, 640, 480}, name);
                return IDCANCEL;
            },
            nPermissionMask);
        // The scripts must be in place before Run, since the choices on frame 1 call them.
        w.gameType = GameTypeWithOptions;
        w.landscape = ChoosePocketForFour;
        w.Run();
    }
};

TEST_F(NetGameSettingsPictureTest, TheHostsAndTheGuestsWindow)
{
    BeHost(true);
    ExpectWindow(0, [](CScriptedSettingsWindow& w) { w.Refresh(); }, "net_settings_host_fresh");
    ExpectWindow(0,
                 [](CScriptedSettingsWindow& w) {
                     // The play style goes first: choosing a different one after the options would
                     // clear their mark and bring the prompt back into the picture.
                     w.nPlayStyleChoice = 102;
                     w.ChoosePlayStyle();
                     w.ChooseGameOptions();
                     w.ChooseArena();
                 },
                 "net_settings_host");
    // The guest sees what the host's 1009 settled.
    BeHost(false);
    // Written straight into the table, past the window that would have held back the play style,
    // format and arena. The lines below therefore set those to what the host's window would have
    // settled.
    GameTypeWithOptions(&g_NetPlayers.m_Settings);
    g_NetPlayers.m_Settings.m_nPlayStyle = 1;
    std::snprintf(g_NetPlayers.m_Settings.m_szLandscapeName, 64, "%s", "pocket");
    g_NetPlayers.m_Settings.m_nPlayerCount = 4;
    g_NetPlayers.m_Settings.m_nArenaSize = 3000;
    g_NetPlayers.m_Settings.m_nArenaHeight = 1000;
    g_NetPlayers.m_Settings.m_nGameFormat = 0;
    g_dwFixedSettings = 0xF;
    ExpectWindow(-1, [](CScriptedSettingsWindow& w) { w.Refresh(); }, "net_settings_guest");
}

} // namespace
