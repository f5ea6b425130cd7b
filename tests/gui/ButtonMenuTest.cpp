/*
 * Runs the main menu on small made-up models and checks its button ids, version line, results,
 * idle demo and frame pacing. The fixture writes a model library and opens it before a test
 * creates a screen from a background picture and six button places, where a null place is unused.
 * A test may then queue timed input with Script, and DoModal runs on the virtual clock until a
 * click, Escape or the idle timer ends it. Tests that click use a subclass that gives the buttons
 * fixed hit rectangles, so that script coordinates meet a known button.
 */
#include "GuiTestSupport.h"

#include "gui/ButtonMenu.h"
#include "gui/ProgramVersion.h"

#include "shell/GameText.h"
#include "shell/Shell.h"

#include "EngineConfig.h"
#include "Model.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

using namespace guitest;

namespace {

// One triangle with two animation keys, at 0 and at dwEnd, so the caller chooses where the
// animation ends. It names mb01.bmp as its texture, which lets a test see when a screen puts
// another picture in.
std::vector<uint8_t> ButtonPlateModel(uint32_t dwEnd)
{
    return KeyedFanModel("mb01.bmp", false,
                         {{-50, -50, 0, 0, 0, -1, 0, 0}, {-50, 50, 0, 0, 0, -1, 0, 1}, {50, 50, 0, 0, 0, -1, 1, 1}},
                         {{0, 0.0f}, {dwEnd, 0.0f}});
}

class CButtonMenuScreen : public CMainMenuScreen {
public:
    void OnIdle() override
    {
        // Done once, on the first idle pass that finds the menu running. Ids count from 101 and
        // rows are 50 apart, so button 102 covers y 150 to 190 and a click at (300, 170) hits it.
        if (GetPhase() == MENUPHASE_RUNNING && !placed) {
            placed = true;
            for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
                if (C3DButton* b = dynamic_cast<C3DButton*>(c))
                    b->SetHitRect(200, 100 + 50 * (b->GetId() - 101), 440, 140 + 50 * (b->GetId() - 101));
        }
        CMainMenuScreen::OnIdle();
    }
    bool placed = false;
};

class ButtonMenuTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        std::vector<DataLibraryMember> members = {{"mainintro.a3d", ButtonPlateModel(300)}, {"mainloop.a3d", ButtonPlateModel(900)}};
        for (int i = 1; i <= 6; ++i) {
            const std::string name = "mainb" + std::to_string(i);
            members.push_back({name + ".a3d", ButtonPlateModel(666)});
            members.push_back({name + " 2.a3d", ButtonPlateModel(666)});
            members.push_back({name + "intro.a3d", ButtonPlateModel(200)});
        }
        // The wandering pointer: its model in the library, its marks' model in the models folder.
        members.push_back({"reddot.a3d", ButtonPlateModel(0)});
        // The library has to be complete on disk before it is opened below.
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models.QBL").c_str(), members, nullptr));
        std::filesystem::create_directories(m_dir.Path("models"));
        const std::vector<uint8_t> shot = ButtonPlateModel(0);
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement.
        std::ofstream(m_dir.Path("models/shot.a3d"), std::ios::binary)
            .write(reinterpret_cast<const char*>(shot.data()), std::streamsize(shot.size()));
        std::snprintf(g_EngineConfig.Models, sizeof(g_EngineConfig.Models), "%s/", m_dir.Path("models").c_str());
        ASSERT_EQ(g_ModelsLibrary.Open(m_dir.Path("models.QBL").c_str()), 1);
        g_EngineConfig.MenuAnimations = 1;
    }
    void TearDown() override
    {
        g_ModelsLibrary.Close();
        GuiTest::TearDown();
    }
};

// Lists id and text in child order, so comparing the result also checks the order of the buttons.
std::vector<std::pair<int, std::string>> Buttons(CDDWindow* pScreen)
{
    std::vector<std::pair<int, std::string>> out;
    for (CDDWindow* c = pScreen->m_pFirstChild; c; c = c->m_pNext)
        if (C3DButton* b = dynamic_cast<C3DButton*>(c))
            out.emplace_back(b->GetId(), b->Text());
    return out;
}

// Finds the version line by its looks: a plain static child, not a 3D one, whose text starts with
// "v". Returns null if the screen has none.
const CDDWindow* VersionLine(CDDWindow* pScreen)
{
    for (CDDWindow* c = pScreen->m_pFirstChild; c; c = c->m_pNext)
        if (c->IsKindOf("static") && !c->IsKindOf("3d") && c->Text() && c->Text()[0] == 'v')
            return c;
    return nullptr;
}

} // namespace

TEST_F(ButtonMenuTest, PlacesInUseNumberTheButtonsWithoutGapsAndTheMainMenuShowsItsVersion)
{
    const char* const places[6] = {nullptr, nullptr, "Multi Player", "Options", "Replay", "Exit"};
    CMainMenuScreen main;
    main.Create("mb01.bmp", places);
    // Ids run on without gaps while the names keep the place number: the third place is the first
    // in use, so it gets id 101 but stays "mainb3".
    EXPECT_EQ(Buttons(&main), (std::vector<std::pair<int, std::string>>{
                                  {101, "mainb3"}, {102, "mainb4"}, {103, "mainb5"}, {104, "mainb6"}}));
    EXPECT_EQ(main.m_IntroModels.size(), 5u) << "the background and one per place";
    EXPECT_EQ(main.m_OutroModels.size(), 5u);
    EXPECT_EQ(main.m_LoopModels.size(), 5u);
    int v[4];
    GetProgramVersion(v);
    const CDDWindow* line = VersionLine(&main);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line->Text()),
              "v" + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
                  std::to_string(v[3]));
    char szName[15];
    // Index 1 is the first button's model, as the background comes first.
    main.m_LoopModels[1]->pModel->m_MaterialDescs.at(0).GetTextureName(szName);
    EXPECT_STREQ(szName, "mb01.bmp");

    EXPECT_EQ(main.m_bPointer, 1) << "the main menu's background has the wandering pointer";
    EXPECT_NE(main.m_pPointerModel, nullptr);

    // The same models under another background: no version line, and the buttons' texture follows
    // the picture given.
    CMainMenuScreen other;
    other.Create("gamefor.bmp", places);
    EXPECT_EQ(VersionLine(&other), nullptr);
    other.m_LoopModels[1]->pModel->m_MaterialDescs.at(0).GetTextureName(szName);
    EXPECT_STREQ(szName, "gamefor.bmp") << "the caller's picture replaces the main menu's";
}

TEST_F(ButtonMenuTest, AClickReturnsItsIdAfterTheOutroAndEscapeGivesTwo)
{
    const char* const places[6] = {nullptr, nullptr, "a", "b", "c", "d"};
    CButtonMenuScreen screen;
    screen.Create("mb01.bmp", places);
    // The click comes at 600, well after the intro, once the running menu has placed its hit
    // rectangles.
    Script("500 move 300 170\n600 click 300 170\n");
    EXPECT_EQ(screen.DoModal(), 102);

    // Keys pressed during the intro are dropped when the dialog starts: Escape comes after it.
    Script("800 key VK_ESCAPE\n");
    const char* const none[6] = {};
    EXPECT_EQ(RunButtonMenu("mb01.bmp", none), IDCANCEL);
    // A closed menu must take itself off the screen stack.
    EXPECT_TRUE(g_MenuScreenStack.empty());
}

TEST_F(ButtonMenuTest, TheVersionLineNamesTheLanguageOfTheLanguageFile)
{
    int v[4];
    GetProgramVersion(v);
    const std::string version =
        "v" + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
    // Language 1 adds text 983 and language 2 adds text 984; any other number, negative ones
    // included, leaves the bare version.
    SetGameText(983, " (one)");
    SetGameText(984, " (two)");
    const std::string longText(80, 'x');
    const struct {
        int nLanguage;
        const char* pszText984;
        std::string want;
    } cases[] = {
        {0, nullptr, version},
        {1, nullptr, version + " (one)"},
        {2, nullptr, version + " (two)"},
        {3, nullptr, version},
        {-1, nullptr, version},
        {2, longText.c_str(), (version + longText).substr(0, 63)},
    };
    const char* const places[6] = {"a", nullptr, nullptr, nullptr, nullptr, nullptr};
    for (const auto& c : cases) {
        // Null keeps the text set before. The long text replaces 984 for good, so its case has to
        // come last.
        if (c.pszText984)
            SetGameText(984, c.pszText984);
        g_EngineConfig.CurrentLanguage = c.nLanguage;
        CMainMenuScreen main;
        // Upper case on purpose: the version line must appear however the picture's name is
        // spelled.
        main.Create("MB01.BMP", places);
        const CDDWindow* line = VersionLine(&main);
        ASSERT_NE(line, nullptr) << c.nLanguage;
        EXPECT_EQ(std::string(line->Text()), c.want) << "language " << c.nLanguage;
    }
    FreeGameText();
}

TEST_F(ButtonMenuTest, LeftAloneTheMainMenuStartsTheAutomaticDemo)
{
    // A short idle period of the virtual clock (the main menu's is a minute): mouse and keys
    // restart it.
    constexpr uint32_t kPeriodMs = 2000;
    const struct {
        const char* pszScript;
        int nResult;
        int32_t bDemo;
    } cases[] = {
        {"", IDCANCEL, 1},
        {"1500 move 300 170\n3000 key VK_SHIFT\n4500 move 300 170\n4600 click 300 170\n", 102, 0},
    };
    const char* const places[6] = {nullptr, nullptr, "a", "b", "c", "d"};
    for (const auto& c : cases) {
        // The flag is global and must not carry over from the previous case.
        g_bDemoMode = 0;
        CButtonMenuScreen screen;
        screen.Create("mb01.bmp", places);
        screen.InstallIdleDemoTimer(kPeriodMs);
        if (*c.pszScript) Script(c.pszScript);
        const uint32_t dwStart = timeGetTime();
        EXPECT_EQ(screen.DoModal(), c.nResult) << c.pszScript;
        // The idle timer ends the dialog with IDCANCEL just as Escape does; only this flag tells
        // the two apart.
        EXPECT_EQ(g_bDemoMode, c.bDemo) << c.pszScript;
        if (c.bDemo) {
            EXPECT_GE(timeGetTime() - dwStart, kPeriodMs);
        }
    }
    g_bDemoMode = 0;
}

TEST_F(ButtonMenuTest, AMenuInAWindowDrawsSlowlyAndOnTheVirtualClockAtEveryPass)
{
    // The running frames are counted over two seconds of the virtual clock, the pointer
    // still or moving over the screen. Paced as in a window the menu draws about 15 frames a
    // second (the mouse engine moves the pointer between them), as many with the pointer
    // moving as still; scripted runs, unpaced, draw at every pass of the loop (10 ms each).
    class CCountingScreen : public CButtonMenuScreen {
    public:
        void Update() override
        {
            // Frames of the intro and outro are left out, so only the running menu's pace is
            // measured.
            if (GetPhase() == MENUPHASE_RUNNING) frames.push_back(timeGetTime());
            CButtonMenuScreen::Update();
        }
        std::vector<uint32_t> frames;
    };
    // A destructor puts the pacing setting back even when a failed ASSERT leaves the test early.
    struct PacingGuard {
        ~PacingGuard() { PlatformSetFramePacingForTest(-1); }
    } guard;
    constexpr uint32_t kSpanMs = 2000;
    std::string moving;
    // A move every 20 ms, each one pixel to the right: x goes from 130 at 600 to 279 at 3580.
    for (int t = 600; t < 3600; t += 20)
        moving += std::to_string(t) + " move " + std::to_string(100 + (t / 20) % 400) + " 200\n";
    const struct {
        int nPaced;
        bool bMoving;
        // Paced, 2000 ms in rests of 50 ms allow at most 40 frames; unpaced, passes of 10 ms give
        // about 200. The lower bounds leave room for slower passes.
        size_t nMin, nMax;
    } cases[] = {
        // Rests of 50 ms and the passes that end them (no blank is waited for here).
        {1, false, 28, 40},
        {1, true, 28, 40},
        {0, false, 150, 201},
        {0, true, 150, 201},
    };
    const char* const places[6] = {nullptr, nullptr, "a", "b", "c", "d"};
    for (const auto& c : cases) {
        PlatformSetFramePacingForTest(c.nPaced);
        CCountingScreen screen;
        screen.Create("mb01.bmp", places);
        // Escape at 3600 leaves the running menu more than the two seconds that are counted.
        Script((c.bMoving ? moving : std::string()) + "3600 key VK_ESCAPE\n");
        EXPECT_EQ(screen.DoModal(), IDCANCEL);
        ASSERT_FALSE(screen.frames.empty());
        const uint32_t dwFirst = screen.frames.front();
        // Time is measured from the first running frame, so the length of the intro does not
        // matter.
        const size_t nFrames = size_t(std::count_if(screen.frames.begin(), screen.frames.end(),
                                                    [&](uint32_t t) { return t - dwFirst < kSpanMs; }));
        EXPECT_GE(nFrames, c.nMin) << "paced " << c.nPaced << ", moving " << c.bMoving;
        EXPECT_LE(nFrames, c.nMax) << "paced " << c.nPaced << ", moving " << c.bMoving;
    }
}
