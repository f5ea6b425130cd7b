// The results after a match: the round results' rows, the performance screen's toggles,
// figures and line graph, and the loop of the two screens.
#include "GuiTestSupport.h"

#include "gui/LineGraph.h"
#include "gui/Menu3D.h"
#include "gui/MenuScreen.h"
#include "gui/ResultsScreens.h"
#include "gui/TiledPanel.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Scores.h"
#include "objects/Merit.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "EngineConfig.h"

#include <cstring>
#include <functional>
#include <string>

using namespace guitest;

namespace {

// A plate over a screen rectangle (y down from the top).
std::vector<uint8_t> ScreenPlate(const char* pszTexture, const RECT& r)
{
    // The menu models have their origin at the middle of the 640 x 480 screen with y upwards, so x
    // loses 320 and y is taken from 240. The rectangle {13, 172, 70, 204} becomes x -307..-250 and
    // y 36..68; top and bottom change places in the argument order.
    return PlateModel(pszTexture, float(r.left - 320), float(240 - r.bottom), float(r.right - 320), float(240 - r.top), 666);
}

// Wraps a real screen so that a test can act inside its modal loop: it gives the OK and Cancel
// buttons their hit rectangles, then calls onRunning once when the screen has settled.
template <class Screen>
class CWatched : public Screen {
public:
    void OnIdle() override
    {
        // Done before the base class's idle work, and once only. The rectangles are the button
        // plates of SetUp in screen coordinates: OK's model x 238..308 and y -222..-192 give
        // 558..628 and 432..462.
        if (this->GetPhase() == MENUPHASE_RUNNING && !placed) {
            placed = true;
            for (CDDWindow* c = this->GetFirstChild(); c; c = c->GetNext())
                if (C3DButton* b = dynamic_cast<C3DButton*>(c)) {
                    if (b->GetId() == IDOK) b->SetHitRect(558, 432, 628, 462);
                    else if (b->GetId() == IDCANCEL) b->SetHitRect(452, 432, 522, 462);
                }
        }
        Screen::OnIdle();
        // The phase is read again because the base call may have changed it. The increment stands
        // behind the first two tests, so only running idles count, and the callback comes on the
        // fifth. It must be set before DoModal: with none at the fifth idle, the count passes 5
        // and it is never called.
        if (this->GetPhase() == MENUPHASE_RUNNING && !done && ++frames == 5 && onRunning) {
            done = true;
            onRunning(*this);
        }
    }
    std::function<void(Screen&)> onRunning;
    // Tests check this after DoModal; without it, a screen that closed before the fifth running
    // idle would pass with no picture compared.
    bool done = false;
    bool placed = false;
    int frames = 0;
};

class ResultsScreensTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The library is closed so that the one written below, which holds nothing but box fonts,
        // can be opened in its place. LoadMenuFonts has to come after that.
        g_DataLibrary.Close();
        const std::vector<uint8_t> grey = BoxFont(0x00C0C0C0);
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("menufonts.QBL").c_str(),
                                     {{"FntMenu.QFT", grey}, {"FntGDI.QFT", grey}, {"FntGDIH.QFT", grey},
                                      {"FntGDIG.QFT", BoxFont(0x00606060)}, {"FntHUD1.QFT", grey},
                                      {"FntMM.QFT", grey}, {"FntMMH.QFT", BoxFont(0x00F0E040)},
                                      {"Font15.QFT", BoxFont(0x00E0E0E0)}, {"Font25.QFT", grey}},
                                     nullptr));
        ASSERT_EQ(g_DataLibrary.Open(m_dir.Path("menufonts.QBL").c_str()), 1);
        LoadMenuFonts();
        std::vector<DataLibraryMember> members;
        for (const char* prefix : {"roundresults", "performance"}) {
            members.push_back({std::string(prefix) + "intro.a3d", PlateModel("back.bmp", -320, -240, 320, 240, 300)});
            members.push_back({std::string(prefix) + "loop.a3d", PlateModel("back.bmp", -320, -240, 320, 240, 900)});
        }
        // Both models of a button get the same plate, so the picture is the same whichever of the
        // two is drawn. The statistics toggles below differ: their second model has a texture of
        // its own.
        for (const char* name : {"OK", "OK 2"})
            members.push_back({std::string(name) + ".a3d", PlateModel("ok.bmp", 238, -222, 308, -192, 666)});
        for (const char* name : {"Back", "Back 2"})
            members.push_back({std::string(name) + ".a3d", PlateModel("backbtn.bmp", 132, -222, 202, -192, 666)});
        // Indexed in step with g_aResultStatistics, so the order here must follow that table, and
        // a ninth statistic would need a ninth rectangle.
        const RECT aButtons[8] = {{13, 172, 70, 204},  {13, 221, 89, 253},  {13, 79, 181, 110},  {13, 127, 181, 158},
                                  {13, 367, 127, 401}, {13, 418, 180, 449}, {13, 319, 180, 351}, {13, 269, 180, 302}};
        for (int i = 0; i < kResultStatistics; ++i) {
            members.push_back({std::string(g_aResultStatistics[i].pszModel) + ".a3d", ScreenPlate("stat.bmp", aButtons[i])});
            members.push_back({std::string(g_aResultStatistics[i].pszModel) + " 2.a3d", ScreenPlate("staton.bmp", aButtons[i])});
        }
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models.QBL").c_str(), members, nullptr));
        ASSERT_EQ(g_ModelsLibrary.Open(m_dir.Path("models.QBL").c_str()), 1);
        auto solid = [this](const char* name, uint32_t colour) {
            // The inner lambda captures nothing, so it can't use the parameter, but it can name a
            // static. Each call sets the colour anew before its picture is written.
            static uint32_t s_colour;
            s_colour = colour;
            WritePicture(DataPath(name), 16, 16, [](int, int, int, int) -> uint32_t { return s_colour; });
        };
        solid("back.bmp", 0x203048);
        solid("ok.bmp", 0x30A040);
        solid("backbtn.bmp", 0xA04030);
        solid("stat.bmp", 0x404860);
        solid("staton.bmp", 0xD0B060);
        std::filesystem::create_directories(DataPath("logos"));
        WritePicture(DataPath("logos/mark.bmp"), 24, 24, [](int x, int y, int, int) -> uint32_t {
            return (x > 6 && x < 18 && y > 6 && y < 18) ? 0xF0F0F0 : 0x00FF00;
        });
        g_EngineConfig.MenuAnimations = 0;
        // Each text becomes its own number, such as "T502", so a wrong text number shows up in the
        // compared pictures.
        for (int n : {43, 502, 527, 528, 529, 530, 559, 633, 951, 1008, 1009, 1010, 1011, 417, 418, 419, 420, 421})
            SetGameText(n, ("T" + std::to_string(n)).c_str());
        ResetAllGlobals();
        // The performance figures are those of the local player, so the tests below expect player
        // 0's share and sum.
        g_nLocalPlayer = 0;
    }
    void TearDown() override
    {
        ResetAllGlobals();
        FreeMenuFonts();
        FreeGameText();
        g_ModelsLibrary.Close();
        GuiTest::TearDown();
    }

    // Players 0..n-1 with names, colours, countries and the logo; each his own team.
    static void Players(int n, int nPlayStyle = 1, int nStyle = 0)
    {
        // At most four players, the length of the colour and name tables. The settings are applied
        // before the teams are made, and the tests call this before they build a screen, whose
        // rows and toggles exist from construction on.
        CGameSettings s;
        s.SetDefaults();
        s.m_nPlayerCount = n;
        s.m_nPlayStyle = nPlayStyle;
        s.m_nStyle = nStyle;
        s.m_nTimeTotal = 30;
        g_GameRules.ApplySettings(s);
        g_GameRules.m_nPlayerCount = n;
        g_GameRules.m_nGameMinutes = 75;
        // A COLORREF keeps red in its lowest byte: 0x2040E0 is a red, 0xE06020 a blue.
        const COLORREF colours[4] = {0x2040E0, 0xE06020, 0x20C040, 0xC020C0};
        const char* names[4] = {"Anna", "Boris", "Cleo", "Dmitri"};
        for (int p = 0; p < n; ++p) {
            CPlayer& player = g_aPlayers[p];
            std::strcpy(player.m_szName, names[p]);
            player.m_dwColour = colours[p];
            player.m_nCountry = p + 1;
            std::strcpy(player.m_szInsigniaFile, "mark.bmp");
            g_GameRules.CreateTeam(nullptr, p);
        }
    }
    // Records one snapshot for each damage value. Kills are paired by position and count as 0 once
    // their list runs out, so {400}, {3} is a single snapshot with 400 damage and 3 kills.
    static void Series(int nPlayer, std::initializer_list<int32_t> damage, std::initializer_list<int32_t> kills = {})
    {
        auto k = kills.begin();
        for (int32_t d : damage) {
            g_aPlayers[nPlayer].m_anPeriod[STAT_DAMAGE_DEALT] = d;
            g_aPlayers[nPlayer].m_anPeriod[STAT_KILLS] = k != kills.end() ? *k++ : 0;
            g_aPlayers[nPlayer].TakeStatsSnapshot(0);
        }
    }
};

TEST_F(ResultsScreensTest, RoundResultsWithFourRows)
{
    Players(4);
    // Anna and Cleo are one side and win; Boris and Dmitri stand on the right.
    g_GameRules.AddPlayerToTeam(g_GameRules.FindTeamOfPlayer(0), 2);
    Series(0, {400}, {3});
    Series(2, {300}, {2});
    Series(1, {100}, {1});
    // The click falls on the centre of OK's rectangle, (558 + 628) / 2 = 593 and (432 + 462) / 2 =
    // 447.
    Script("2000 key VK_ESCAPE\n3000 click 593 447\n");
    CWatched<CRoundResultsScreen> screen;
    // Rows are counted by player, not by team: the four players form three teams here.
    EXPECT_EQ(4, screen.GetRowCount());
    screen.onRunning = [](CRoundResultsScreen&) { ExpectPicture(g_lpPrimary, RECT{0, 0, 640, 480}, "round_results"); };
    screen.DoModal();
    EXPECT_TRUE(screen.done);
}

TEST_F(ResultsScreensTest, NoWinnerNoRows)
{
    Players(0);
    CRoundResultsScreen screen;
    EXPECT_EQ(0, screen.GetRowCount());
}

TEST_F(ResultsScreensTest, PerformanceWithThreeSeries)
{
    Players(3);
    Series(0, {0, 120, 300, 380, 500});
    Series(1, {0, 200, 260, 300, 310});
    Series(2, {0, 40, 90, 260, 420});
    // No match is played, so the best unit's figures are filled in by hand before the screen is
    // built.
    g_BestUnit.fMerit = 27500.0f;
    std::strcpy(g_BestUnit.szName, "Hammer");
    g_BestUnit.fEnemyKills = 6;
    g_BestUnit.fEnemyDamage = 12.5f;
    g_BestUnit.fDistance = 4321.0f;
    g_BestUnit.fAge = 930.0f;
    Script("2000 key VK_ESCAPE\n");
    CWatched<CPerformanceScreen> screen;
    screen.onRunning = [](CPerformanceScreen&) { ExpectPicture(g_lpPrimary, RECT{0, 0, 640, 480}, "performance_screen"); };
    screen.DoModal();
    EXPECT_TRUE(screen.done);
}

TEST_F(ResultsScreensTest, TheTogglesShowTheLocalPlayersFigures)
{
    Players(2);
    Series(0, {10, 30}, {1, 0});
    Series(1, {60, 0}, {3, 0});
    // The losses go into a further snapshot of their own. The damage sum expected below is still
    // 10 + 30 = 40, so this snapshot must add no damage again.
    g_aPlayers[0].m_anPeriod[STAT_LOSSES] = 3;
    g_aPlayers[0].TakeStatsSnapshot(0);
    g_aPlayers[1].m_anPeriod[STAT_LOSSES] = 1;
    g_aPlayers[1].TakeStatsSnapshot(0);
    CPerformanceScreen screen;
    EXPECT_EQ(ID_STAT_DAMAGE_INFLICTED, screen.GetSelected()) << "damage inflicted at the start";
    struct Case {
        int nId;
        const char* pszShare;
        int nSum;
    } cases[] = {
        {ID_STAT_DAMAGE_INFLICTED, "40%", 40},
        {ID_STAT_KILLS, "25%", 1},
        // The fewer, the better: shown negative.
        {ID_STAT_DEATHS, "-75%", 3},
    };
    // The share is the local player's part of all players' sums: damage 40 / (40 + 60) = 40%,
    // kills 1 / (1 + 3) = 25%, deaths 3 / (3 + 1) = 75%. Only the share takes the minus sign; the
    // sum of deaths stays 3.
    for (const Case& c : cases) {
        screen.SelectStatistic(c.nId);
        // The toggles exclude each other: choosing one must also release the one chosen before.
        for (int nId : {ID_STAT_DAMAGE_INFLICTED, ID_STAT_DAMAGE_SUSTAINED, ID_STAT_KILLS, ID_STAT_DEATHS}) {
            C3DButton* p = dynamic_cast<C3DButton*>(screen.GetDlgItem(nId));
            ASSERT_NE(nullptr, p) << nId;
            EXPECT_EQ(nId == c.nId ? 1 : 0, p->m_nCheck) << c.nId << " " << nId;
        }
        char sz[32];
        EXPECT_STREQ(c.pszShare, screen.GetDlgItemText(1489, sz, sizeof sz)) << c.nId;
        EXPECT_EQ(c.nSum, screen.GetDlgItemInt(4005)) << c.nId;
    }
}

TEST_F(ResultsScreensTest, WhichTogglesTheMatchHas)
{
    struct Case {
        const char* what;
        int nPlayStyle, nStyle, nTimeTotal;
        bool bResources, bFlagsHeld, bFlagTime;
    } cases[] = {
        {"Full Strategy", 1, 0, 30, true, false, false},
        {"Skirmish", 0, 0, 30, false, false, false},
        {"Capture the Flag with a total time", 1, 2, 30, true, true, true},
        {"Capture the Flag without one", 1, 2, -1, true, false, true},
    };
    for (const Case& c : cases) {
        ResetAllGlobals();
        Players(2, c.nPlayStyle, c.nStyle);
        // Players always sets a total time of 30, so the case's own value is put in afterwards,
        // and before the screen decides on its toggles.
        CGameSettings s = g_GameRules.GetSettings();
        s.m_nTimeTotal = c.nTimeTotal;
        g_GameRules.SetSettings(s);
        CPerformanceScreen screen;
        EXPECT_EQ(c.bResources, screen.GetDlgItem(ID_STAT_MINED) != nullptr) << c.what;
        EXPECT_EQ(c.bResources, screen.GetDlgItem(ID_STAT_REFINED) != nullptr) << c.what;
        EXPECT_EQ(c.bFlagsHeld, screen.GetDlgItem(ID_STAT_FLAGS_HELD) != nullptr) << c.what;
        EXPECT_EQ(c.bFlagTime, screen.GetDlgItem(ID_STAT_FLAG_TIME) != nullptr) << c.what;
        // The kills toggle is there in every case, which shows that a null above means a toggle
        // left out and not a failed lookup.
        EXPECT_NE(nullptr, screen.GetDlgItem(ID_STAT_KILLS)) << c.what;
    }
}

TEST_F(ResultsScreensTest, TheGraphKeepsZeroAndAMarginInside)
{
    // The graph is 390 wide and 146 high. The expected scales leave a tenth spare: 20 * 1.1 = 22
    // units high, 3 * 1.1 = 3.3 points wide. Half of that lies before the first value: 1 unit *
    // 6.64 rounds to 7, and 0.15 * 118.18 to 18.
    CResultsGraph graph(RECT{235, 78, 625, 224}, ID_RESULTS_GRAPH);
    const int32_t values[3] = {0, 10, 20};
    graph.AddSeries(values, 3, 0xFF);
    EXPECT_EQ(20, graph.m_nHighest);
    EXPECT_EQ(0, graph.m_nLowest);
    EXPECT_FLOAT_EQ(146.0f / 22.0f, graph.m_fScaleY);
    EXPECT_EQ(7, graph.m_nOffsetY);
    EXPECT_FLOAT_EQ(390.0f / 3.3f, graph.m_fScaleX);
    EXPECT_EQ(18, graph.m_nOffsetX);
    // A flat series of zeros still has a range; negative values widen it downwards.
    graph.Clear();
    const int32_t zeros[2] = {0, 0};
    graph.AddSeries(zeros, 2, 0xFF);
    EXPECT_EQ(1, graph.m_nHighest);
    const int32_t negative[2] = {-5, 3};
    // Added without a Clear, so the range covers both series: the highest rises from 1 to 3 and
    // the lowest falls to -5.
    graph.AddSeries(negative, 2, 0xFF00);
    EXPECT_EQ(3, graph.m_nHighest);
    EXPECT_EQ(-5, graph.m_nLowest);
    // An empty series changes nothing and draws nothing.
    graph.Clear();
    graph.AddSeries(nullptr, 0, 0xFF);
    EXPECT_EQ(1, graph.m_nHighest);
    EXPECT_EQ(0, graph.m_nLongest);
}

TEST_F(ResultsScreensTest, BackOnThePerformanceScreenShowsTheRoundResultsAgain)
{
    Players(2);
    Series(0, {10});
    // Round results left, performance Back (Escape), round results OK, performance OK (Return).
    Script("1500 key VK_ESCAPE\n3500 key VK_ESCAPE\n5500 key VK_RETURN\n7500 key VK_RETURN\n"
           "20000 key VK_ESCAPE\n22000 key VK_ESCAPE\n24000 key VK_ESCAPE\n");
    // The fourth key comes at 7500 and the spare Escapes start at 20000, so the time taken tells
    // which of them ended the loop. The spare ones keep a failure from waiting for ever.
    const uint32_t start = timeGetTime();
    DoGameResults();
    const uint32_t elapsed = timeGetTime() - start;
    EXPECT_GT(elapsed, 7500u) << "the fourth click ended the results";
    EXPECT_LT(elapsed, 20000u) << "not the Escapes after it";
    EXPECT_TRUE(g_MenuScreenStack.empty());
}

TEST_F(ResultsScreensTest, ATiledPanelRepeatsItsPictureFromItsCornerAndCutsItAtTheEdge)
{
    // A 64 x 64 picture whose every pixel tells its place.
    WritePicture(DataPath("tile.bmp"), 64, 64,
                 [](int x, int y, int, int) -> uint32_t { return uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8; });
    CTiledPanel panel;
    panel.Create(150, 100, nullptr);
    panel.SetImage("tile.bmp", 0, 0);
    ASSERT_NE(nullptr, panel.m_Image.m_lpSurface);
    panel.DrawBackground();
    struct Case {
        int x, y;      // in the panel
        int tx, ty;    // in the tile
    } cases[] = {{0, 0, 0, 0}, {70, 10, 6, 10}, {130, 70, 2, 6}, {149, 99, 21, 35}};
    // The tile's place is the panel's modulo 64: (130, 70) gives (2, 6). The last case is the
    // panel's bottom right pixel, in a copy cut to 22 x 36. Both colours are read from surfaces,
    // so they can be compared directly.
    for (const Case& c : cases) {
        const uint32_t expected = PixelAt(panel.m_Image.m_lpSurface, c.tx, c.ty);
        EXPECT_EQ(expected, PixelAt(panel.m_Surface.m_lpSurface, c.x, c.y)) << c.x << " " << c.y;
    }
    // OK and Cancel end it with their ids.
    for (int nId : {IDOK, IDCANCEL}) {
        // Cleared each time so that the result of IDOK can't be taken for that of IDCANCEL.
        panel.m_nResult = 0;
        DDSendMessage(&panel, WM_COMMAND, WPARAM(nId), 0);
        EXPECT_EQ(nId, panel.GetResult());
    }
}

} // namespace
