/*
 * Drives the menu's front-end screens (replays, credits, information, career question, boot camp)
 * and the hyperlink code against made-up fonts, models and pictures. The fixture builds those
 * resources in a temporary directory, then resets the globals that the tests read back. Most runs
 * queue timed input with Script and then enter a modal loop, so the script must be set before the
 * screen starts. Layout is checked on screens that are constructed but not run. A late Escape in
 * several scripts ends a screen that missed its expected input, so that test fails instead of
 * hanging.
 */
#include "GuiTestSupport.h"

#include "campaign/CampaignScreens.h"
#include "gui/DDListBox.h"
#include "gui/FrontEndScreens.h"
#include "gui/Hyperlink.h"
#include "gui/MenuScreen.h"
#include "gui/MessageBox.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "EngineConfig.h"
#include "Model.h"

#include <optional>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

using namespace guitest;

namespace {

// Answers of the toolkit's question boxes, in turn, and the questions asked.
std::vector<int> g_answers;
std::vector<std::string> g_questions;
// Stands in for the question box. A null text is noted as an empty string, and once the queued
// answers run out the reply is IDNO, so a question no test expected is declined but still shows up
// in g_questions.
int AnswerInTurn(const char* pszText, UINT)
{
    g_questions.emplace_back(pszText ? pszText : "");
    if (g_answers.empty())
        return IDNO;
    const int answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer;
}

std::vector<std::string> g_opened;
// The test's browser: notes each page it is asked to open.
struct CFakeOpener : CWebPageOpener {
    // Reports success without starting anything, so the result of OpenWebPage in these tests
    // depends on the address check alone.
    bool Open(const char* pszAddress) override
    {
        g_opened.emplace_back(pszAddress);
        return true;
    }
} g_FakeOpener;

// Gives each test its own fonts, models, pictures and texts, on top of what GuiTest sets up.
// Whatever SetUp opens or installs globally, TearDown has to take back, because the libraries,
// texts and openers outlive the fixture object.
class FrontEndScreensTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The menu fonts beside the toolkit's.
        const std::vector<uint8_t> grey = BoxFont(0x00C0C0C0), bright = BoxFont(0x00F0E040);
        // The same global library object is used for the new archive, so it is closed before it is
        // opened again below.
        g_DataLibrary.Close();
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("menufonts.QBL").c_str(),
                                     {{"FntMenu.QFT", grey}, {"FntGDI.QFT", grey}, {"FntGDIH.QFT", grey},
                                      {"FntGDIG.QFT", BoxFont(0x00606060)}, {"FntHUD1.QFT", BoxFont(0x00A0D0A0)},
                                      {"FntMM.QFT", grey}, {"FntMMH.QFT", bright}, {"Font15.QFT", BoxFont(0x00E0E0E0)},
                                      {"Font25.QFT", grey}},
                                     nullptr));
        ASSERT_EQ(g_DataLibrary.Open(m_dir.Path("menufonts.QBL").c_str()), 1);
        LoadMenuFonts();
        // Backgrounds fill the screen; OK and Back stand at the bottom right as the real ones do.
        std::vector<DataLibraryMember> members;
        // Only the "advanced" models carry advan2.bmp. The replays screen is expected to swap that
        // texture for its own, and the other two backgrounds use a different name so the swap can
        // be told apart.
        for (const char* prefix : {"advanced", "credit", "info"}) {
            const char* texture = std::strcmp(prefix, "advanced") == 0 ? "advan2.bmp" : "plain.bmp";
            members.push_back({std::string(prefix) + "intro.a3d", PlateModel(texture, -320, -240, 320, 240, 300)});
            members.push_back({std::string(prefix) + "loop.a3d", PlateModel(texture, -320, -240, 320, 240, 900)});
        }
        // Plate coordinates count from the middle of a 640x480 screen with y upwards. For OK, x
        // 238 to 308 becomes 320 + 238 = 558 to 628, and y -192 to -222 becomes 240 + 192 = 432 to
        // 462. CWatched sets the same rectangle by hand, so the two must change together.
        for (const char* name : {"OK", "OK 2"})
            members.push_back({std::string(name) + ".a3d", PlateModel("ok.bmp", 238, -222, 308, -192, 666)});
        for (const char* name : {"Back", "Back 2"})
            members.push_back({std::string(name) + ".a3d", PlateModel("back.bmp", 132, -222, 202, -192, 666)});
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models.QBL").c_str(), members, nullptr));
        ASSERT_EQ(g_ModelsLibrary.Open(m_dir.Path("models.QBL").c_str()), 1);
        // A checkerboard of 8-pixel squares: pixel (0, 0) gives 0 and the darker colour, pixel (8,
        // 0) gives 1 and the lighter one.
        WritePicture(DataPath("replay.bmp"), 64, 64, [](int x, int y, int, int) -> uint32_t {
            return ((x / 8 + y / 8) % 2) ? 0x402060 : 0x301848;
        });
        // One flat, loud colour, so the picture test would show it at once if the replays screen
        // left this texture in place.
        WritePicture(DataPath("advan2.bmp"), 64, 64, [](int, int, int, int) -> uint32_t { return 0xFF0000; });
        // Both diagonals of a 28x28 square, the size of the delete button's area at (40, 360)-(68,
        // 388).
        WritePicture(DataPath("delfile.bmp"), 28, 28, [](int x, int y, int, int) -> uint32_t {
            return (x == y || x == 27 - y) ? 0xE04030 : 0x202840;
        });
        g_EngineConfig.MenuAnimations = 0;
        SetGameText(849, "Choose a replay");
        SetGameText(981, "Delete the chosen replay");
        SetGameText(1004, "Size");
        g_answers.clear();
        g_questions.clear();
        g_opened.clear();
        // From here on the toolkit's questions go to AnswerInTurn. Being optional lets the hook
        // start after the base set-up and end at a chosen point in TearDown, not when the fixture
        // is destroyed.
        m_Answers.emplace(AnswerInTurn);
        // A known starting name, so a test can see whether a screen changed it.
        std::snprintf(g_szReplayName, sizeof(g_szReplayName), "Replay");
    }
    void TearDown() override
    {
        // The answers hook and the opener go first and the base class last, roughly the reverse of
        // SetUp, because the base set up what the rest was built on.
        m_Answers.reset();
        SetWebPageOpener(nullptr);
        FreeMenuFonts();
        FreeGameText();
        g_ModelsLibrary.Close();
        GuiTest::TearDown();
    }
    std::string ReplayPath(const std::string& name) const { return DataPath("replays/" + name); }
    // Writes exactly cb bytes, since binary mode changes none of them and the size line is
    // compared to the byte. The stream is a temporary, so the file is closed and complete when
    // this returns.
    void WriteReplay(const std::string& name, size_t cb)
    {
        std::filesystem::create_directories(DataPath("replays"));
        std::ofstream(ReplayPath(name), std::ios::binary) << std::string(cb, 'r');
    }
    std::optional<guitest::BoxAnswers> m_Answers;
};

std::vector<std::string> Items(CDDListBox* pList)
{
    std::vector<std::string> out;
    for (int i = 0; i < pList->GetCount(); ++i)
        out.emplace_back(pList->GetItemText(i));
    return out;
}

// Looks at the window's own style bit, not at its parents. A missing window counts as not visible,
// and likewise as not enabled below, so callers pass GetDlgItem results straight in.
bool Visible(CDDWindow* w) { return w && (w->GetStyle() & WS_VISIBLE); }
bool Enabled(CDDWindow* w) { return w && !(w->GetStyle() & WS_DISABLED); }

// Places OK and Back where their models stand (the test bench renders no scene to measure
// them) and runs a function at the first idle turn of the running phase.
template <typename Screen>
class CWatched : public Screen {
public:
    using Screen::Screen;
    // The rectangles are set before the base class takes its idle turn, so scripted clicks find
    // the buttons. The hook runs after that turn, and the phase is asked again because the turn
    // may have changed it.
    void OnIdle() override
    {
        // Once is enough, and only in the running phase.
        if (this->GetPhase() == MENUPHASE_RUNNING && !placed) {
            placed = true;
            for (CDDWindow* c = this->GetFirstChild(); c; c = c->GetNext())
                if (C3DButton* b = dynamic_cast<C3DButton*>(c)) {
                    if (b->GetId() == IDOK)
                        b->SetHitRect(558, 432, 628, 462);
                    else if (b->GetId() == IDCANCEL)
                        b->SetHitRect(452, 432, 522, 462);
                }
        }
        Screen::OnIdle();
        if (this->GetPhase() == MENUPHASE_RUNNING && !done && onRunning) {
            // Set before the call, so a hook that leads to another idle turn is not entered twice.
            done = true;
            onRunning(*this);
        }
    }
    std::function<void(Screen&)> onRunning;
    bool done = false;
    bool placed = false;
};

} // namespace

// Names lose their .dat ending and come out sorted. The text file is left out for its ending, and
// folder.dat because it is a directory.
TEST_F(FrontEndScreensTest, ReplaysAreListedInOrderWithTheSizeOfTheChosenOne)
{
    WriteReplay("beta.dat", 10);
    WriteReplay("Alpha.dat", 1234);
    WriteReplay("gamma.dat", 0);
    WriteReplay("notes.txt", 5);
    std::filesystem::create_directories(DataPath("replays/folder.dat"));
    CReplaysScreen screen;
    CDDListBox* list = dynamic_cast<CDDListBox*>(screen.GetDlgItem(8000));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Items(list), (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->GetStyle(), 0x10010002u);
    EXPECT_TRUE(Visible(screen.GetDlgItem(IDOK)));
    EXPECT_TRUE(Enabled(screen.GetDlgItem(8001)));
    CDDWindow* size = screen.GetDlgItem(8005);
    ASSERT_TRUE(Visible(size));
    EXPECT_STREQ(size->Text(), "Size: 1234 Bytes");
    char name[15];
    // The archive's model names advan2.bmp, so finding replay.bmp here proves that the screen
    // replaced the texture after loading.
    screen.m_LoopModels.at(0)->pModel->m_MaterialDescs.at(0).GetTextureName(name);
    EXPECT_STREQ(name, "replay.bmp") << "the advanced background shows the replays picture";

    // The notification is sent by hand after the selection is set: the list's id is in the low
    // word and LBN_SELCHANGE in the high word. The size line is updated in answer to it.
    list->SetCurSel(2);
    screen.WndProc(WM_COMMAND, MAKEWPARAM(8000, LBN_SELCHANGE), 0);
    EXPECT_STREQ(size->Text(), "Size: 0 Bytes");
    // A file that went away meanwhile has no size line.
    std::filesystem::remove(ReplayPath("gamma.dat"));
    // The selection is the same as before, yet the result differs, so the size has to be read from
    // the disk at each notification and not remembered from when the list was filled.
    screen.WndProc(WM_COMMAND, MAKEWPARAM(8000, LBN_SELCHANGE), 0);
    EXPECT_FALSE(Visible(size));
}

// Constructing the screen is enough to create the folder. With an empty list there is no chosen
// replay, so OK is hidden and the delete button disabled, while Back stays.
TEST_F(FrontEndScreensTest, WithoutReplaysTheScreenCannotBeConfirmedAndTheFolderIsMade)
{
    std::filesystem::remove_all(DataPath("replays"));
    CReplaysScreen screen;
    EXPECT_TRUE(std::filesystem::is_directory(DataPath("replays")));
    EXPECT_EQ(dynamic_cast<CDDListBox*>(screen.GetDlgItem(8000))->GetCount(), 0);
    EXPECT_FALSE(Visible(screen.GetDlgItem(IDOK)));
    EXPECT_TRUE(Visible(screen.GetDlgItem(IDCANCEL)));
    EXPECT_FALSE(Enabled(screen.GetDlgItem(8001)));
    EXPECT_FALSE(Visible(screen.GetDlgItem(8005)));
    EXPECT_EQ(screen.ChosenReplay(), nullptr);
}

TEST_F(FrontEndScreensTest, TheDeleteButtonDeletesTheChosenReplayAtOnce)
{
    WriteReplay("first.dat", 3);
    WriteReplay("second.dat", 4);
    // The delete button at (40, 360)-(68, 388): the first click deletes "first", the next
    // "second", the third finds nothing to delete.
    Script("100 click 54 374\n300 click 54 374\n500 click 54 374\n700 key VK_ESCAPE\n");
    // The clicks land in the middle of the button: (40 + 68) / 2 = 54 and (360 + 388) / 2 = 374.
    // Nothing is selected by hand between them, so the screen itself must move the choice on to
    // "second" after the first deletion.
    CWatched<CReplaysScreen> screen;
    EXPECT_EQ(screen.DoModal(), IDCANCEL);
    EXPECT_TRUE(g_questions.empty()) << "no question before deleting";
    EXPECT_FALSE(std::filesystem::exists(ReplayPath("first.dat")));
    EXPECT_FALSE(std::filesystem::exists(ReplayPath("second.dat")));
    EXPECT_FALSE(Visible(screen.GetDlgItem(IDOK))) << "deleting the last replay takes the OK button away";
    EXPECT_FALSE(Enabled(screen.GetDlgItem(8001)));
}

// Enter must not end the browser. The list starts on "one", Down moves to "two", and only the
// click at (593, 447), the middle of the OK rectangle, confirms it.
TEST_F(FrontEndScreensTest, ReturnDoesNotConfirmButOKPlaysTheChosenReplay)
{
    WriteReplay("one.dat", 1);
    WriteReplay("two.dat", 2);
    // Return, Down in the list, Return again, then OK.
    Script("100 key VK_RETURN\n200 key VK_DOWN\n300 key VK_RETURN\n500 click 593 447\n3000 key VK_ESCAPE\n");
    {
        CWatched<CReplaysScreen> screen;
        EXPECT_EQ(RunReplaysBrowser(screen), IDOK);
        EXPECT_STREQ(g_szReplayName, "two");
    }
    // The inner block has destroyed the screen by now, so nothing may be left on the stack.
    EXPECT_TRUE(g_MenuScreenStack.empty());

    // The name is put back, otherwise the "two" of the first run would still be there and a
    // cancelled run could not be judged.
    std::snprintf(g_szReplayName, sizeof(g_szReplayName), "Replay");
    Script("100 key VK_RETURN\n300 click 487 447\n3000 key VK_ESCAPE\n");
    {
        CWatched<CReplaysScreen> screen;
        // Back and Escape both give IDCANCEL, so only the time tells them apart: the click comes
        // at 300, the Escape at 3000.
        const uint32_t start = timeGetTime();
        EXPECT_EQ(RunReplaysBrowser(screen), IDCANCEL) << "Back";
        EXPECT_LT(timeGetTime() - start, 3000u) << "Back ended it, not the Escape after it";
    }
    EXPECT_STREQ(g_szReplayName, "Replay");
    Script("100 key VK_RETURN\n300 key VK_ESCAPE\n");
    EXPECT_EQ(RunReplaysBrowser(), IDCANCEL);
    EXPECT_STREQ(g_szReplayName, "Replay");

    // Through the shell: back to the main menu (19001).
    MSG msg;
    // Throws away commands left in the queue by the earlier runs, so the message read below can
    // only come from RunReplaysScreen.
    while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    Script("100 key VK_ESCAPE\n");
    RunReplaysScreen();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 19001u);
}

TEST_F(FrontEndScreensTest, TheReplaysScreenLooksRight)
{
    WriteReplay("Alpha.dat", 1234);
    WriteReplay("beta.dat", 10);
    Script("2000 key VK_ESCAPE\n");
    CWatched<CReplaysScreen> screen;
    // The picture is taken from inside the modal loop, while the screen is still up. Comparing
    // after DoModal would be too late.
    screen.onRunning = [](CReplaysScreen&) { ExpectPicture(g_lpPrimary, RECT{30, 100, 640, 400}, "replays_screen"); };
    EXPECT_EQ(screen.DoModal(), IDCANCEL);
    // Without this check the test would pass even if the hook had never run and no picture had
    // been compared.
    EXPECT_TRUE(screen.done);
}

TEST_F(FrontEndScreensTest, TheCreditsAndTheInformationScreenEndWithOK)
{
    Script("100 click 593 447\n3000 key VK_ESCAPE\n");
    {
        CWatched<CCreditsScreen> credits;
        const uint32_t start = timeGetTime();
        EXPECT_EQ(credits.DoModal(), IDOK);
        EXPECT_LT(timeGetTime() - start, 3000u);
    }
    EXPECT_TRUE(g_MenuScreenStack.empty());
    Script("100 key VK_ESCAPE\n");
    ShowCreditsScreen();
    EXPECT_TRUE(g_MenuScreenStack.empty());

    CWatched<CInfoScreen> info("Title", "The tournament is over");
    // This run needs no script: the hook compares the text and then sends the OK command itself,
    // which ends the loop.
    info.onRunning = [](CInfoScreen& self) {
        ExpectPicture(g_lpPrimary, RECT{100, 150, 540, 200}, "info_screen_text");
        self.WndProc(WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(info.DoModal(), IDOK);
    int texts = 0;
    // Leaving out the "3d" windows keeps only plain text lines. Exactly one may remain, which
    // shows that the title given to the constructor gets no line of its own.
    for (CDDWindow* c = info.GetFirstChild(); c; c = c->GetNext())
        if (c->IsKindOf("static") && !c->IsKindOf("3d")) {
            ++texts;
            EXPECT_STREQ(c->Text(), "The tournament is over") << "the title is not shown";
            EXPECT_EQ(c->m_rcWindow.left, 100);
            EXPECT_EQ(c->m_rcWindow.bottom, 400);
        }
    EXPECT_EQ(texts, 1);
    // As the shell's tournament menu runs it.
    Script("100 key VK_ESCAPE\n");
    ShowInfoScreen("", "Text");
    EXPECT_TRUE(g_MenuScreenStack.empty());
}

TEST_F(FrontEndScreensTest, TheCareerQuestionAnswersWithItsButtonAndEscapeKeepsTheCareer)
{
    SetGameText(166, "Yes");
    SetGameText(167, "No");
    SetGameText(1012, "Start a new career?");
    // Never run, only laid out to read texts and button positions. The clicks below go to dialogs
    // that the Ask functions create themselves, which works as long as each is laid out in the
    // same place.
    CRestartCareerDialog layout;
    EXPECT_EQ(layout.m_dwFrameStyle, 0xF1000000u);
    CDDWindow* yes = layout.GetDlgItem(6);
    CDDWindow* no = layout.GetDlgItem(7);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_STREQ(yes->Text(), "Yes");
    EXPECT_STREQ(no->Text(), "No");
    EXPECT_STREQ(layout.GetDlgItem(1495)->Text(), "Start a new career?");
    const RECT y = yes->GetScreenRect(), n = no->GetScreenRect();
    // Builds a one-line script that clicks the middle of a rectangle.
    auto click = [](const RECT& r) {
        return "100 click " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) + "\n";
    };
    Script(click(y));
    EXPECT_EQ(AskRestartCareerDialog(), 6);
    Script(click(n));
    EXPECT_EQ(AskRestartCareerDialog(), 7);
    Script("100 key VK_ESCAPE\n");
    // Escape stays distinct from "no" (7) at this level. AskRestartCareer folds both into false.
    EXPECT_EQ(AskRestartCareerDialog(), IDCANCEL);
    // The shell's question: only "yes" restarts.
    Script(click(n));
    EXPECT_FALSE(AskRestartCareer());
    Script("100 key VK_ESCAPE\n");
    EXPECT_FALSE(AskRestartCareer());
    Script(click(y));
    EXPECT_TRUE(AskRestartCareer());
}

TEST_F(FrontEndScreensTest, TheCareerQuestionLooksRight)
{
    SetGameText(166, "Yes");
    SetGameText(167, "No");
    SetGameText(1012, "Start a new career? Your boot camp progress will be lost.");
    // Compares the dialog's own rectangle on the idle turn and ends with 7, so neither a script
    // nor a click is needed.
    class CPictured : public CRestartCareerDialog {
    public:
        void OnIdle() override
        {
            ExpectPicture(g_lpPrimary, m_rcWindow, "career_question");
            EndDialog(7);
        }
    } dialog;
    EXPECT_EQ(dialog.DoModal(), 7);
}

TEST_F(FrontEndScreensTest, TheHyperlinkOpensOnlyWebAddresses)
{
    SetWebPageOpener(&g_FakeOpener);
    struct Case {
        const char* address;
        bool opened;
    } cases[] = {
        {"http://example.org/download", true},
        {"HTTPS://example.org/a?b=c", true},
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {"http:///etc/passwd", false},
        {"https://example.org/a b", false},
        {"https://example.org/\n--flag", false},
        {"-https://example.org", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // Emptied for each address, so the count below is 1 or 0 for this case alone. It checks
        // that a refused address never reaches the opener, beyond the returned false.
        g_opened.clear();
        EXPECT_EQ(OpenWebPage(c.address), c.opened) << c.address;
        EXPECT_EQ(g_opened.size(), c.opened ? 1u : 0u) << c.address;
    }
    EXPECT_FALSE(OpenWebPage(nullptr));
}

TEST_F(FrontEndScreensTest, TheHyperlinkLineTellsItsParentAndOpensItsAddress)
{
    SetWebPageOpener(&g_FakeOpener);
    // Notes the commands it receives before passing them on, so the tests can see what a clicked
    // line sends.
    struct CParent : public CDDDialog {
        LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
        {
            if (msg == WM_COMMAND)
                commands.push_back(int(wParam));
            return CDDDialog::WndProc(msg, wParam, lParam);
        }
        std::vector<int> commands;
    } parent;
    parent.Create(640, 480, nullptr);
    // The line takes the parent's full width and is 24 high: 300 to 324.
    CHyperlinkLine* line = new CHyperlinkLine(&parent, 300, "Download the new version", "https://example.org/get");
    EXPECT_EQ(line->GetParent(), &parent);
    EXPECT_EQ(line->GetId(), -1);
    EXPECT_EQ(line->m_rcWindow.left, 0);
    EXPECT_EQ(line->m_rcWindow.top, 300);
    EXPECT_EQ(line->m_rcWindow.right, 640);
    EXPECT_EQ(line->m_rcWindow.bottom, 324);
    EXPECT_EQ(line->GetStyle(), 0x10000001u);
    EXPECT_EQ(line->WndProc(WM_MOUSEMOVE, 0, Point(10, 310)), 1);
    line->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 310));
    // The line's id is -1, which in the low word of a command is 0xFFFF, with a zero high word.
    EXPECT_EQ(parent.commands, std::vector<int>{0xFFFF});
    EXPECT_EQ(g_opened, std::vector<std::string>{"https://example.org/get"});

    // An address that does not fit the line's 127 characters is not cut short and opened.
    const std::string longAddress = "https://example.org/" + std::string(120, 'a');
    CHyperlinkLine* tooLong = new CHyperlinkLine(&parent, 100, "Long", longAddress.c_str());
    // The address has 20 + 120 = 140 characters. It is dropped whole, since a shortened address
    // could lead to a different page.
    EXPECT_STREQ(tooLong->Address(), "");
    tooLong->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 110));
    EXPECT_EQ(g_opened.size(), 1u);
    CHyperlinkLine* other = new CHyperlinkLine(&parent, 200, "Mail", "mailto:someone@example.org");
    other->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, Point(10, 210));
    EXPECT_EQ(g_opened.size(), 1u);
    // Each of the three clicks told the parent, although only the first opened a page.
    EXPECT_EQ(parent.commands.size(), 3u);
}

TEST_F(FrontEndScreensTest, TheBootCampMenuShowsItsOwnButtonPictures)
{
    std::vector<DataLibraryMember> members;
    members.push_back({"mainintro.a3d", PlateModel("tmain1.bmp", -100, -100, 100, 100, 300)});
    members.push_back({"mainloop.a3d", PlateModel("tmain2.bmp", -100, -100, 100, 100, 900)});
    // Each of the six buttons gets three models, for example "mainb1.a3d", "mainb1 2.a3d" and
    // "mainb1intro.a3d".
    for (int i = 1; i <= 6; ++i) {
        const std::string n = "mainb" + std::to_string(i);
        for (const std::string& m : {n + ".a3d", n + " 2.a3d", n + "intro.a3d"})
            members.push_back({m, PlateModel("tmain3.bmp", -10, -10, 10, 10, 666)});
    }
    // Replaces the archive from SetUp, which has no main menu models. TearDown closes whichever
    // one is open.
    g_ModelsLibrary.Close();
    ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models2.QBL").c_str(), members, nullptr));
    ASSERT_EQ(g_ModelsLibrary.Open(m_dir.Path("models2.QBL").c_str()), 1);
    const char* const labels[6] = {nullptr, "New", "Continue", "Back", nullptr, nullptr};
    // A null label makes no button, so the six places give three buttons.
    CBootCampScreen menu(labels[0], labels[1], labels[2], labels[3], labels[4], labels[5]);
    std::vector<std::string> textures;
    for (CMenuModel* m : menu.m_LoopModels) {
        char name[15];
        m->pModel->m_MaterialDescs.at(0).GetTextureName(name);
        textures.emplace_back(name);
    }
    // One background and three buttons. The archive's models name tmain2.bmp and tmain3.bmp, so
    // the bc names were put in by the screen.
    EXPECT_EQ(textures, (std::vector<std::string>{"bc2.bmp", "bc3.bmp", "bc3.bmp", "bc3.bmp"}));
    int ids = 0;
    for (CDDWindow* c = menu.GetFirstChild(); c; c = c->GetNext())
        if (c->IsKindOf("3d") && c->GetId() >= 101)
            ids = ids * 1000 + c->GetId();
    EXPECT_EQ(ids, 101102103);
    Script("100 key VK_ESCAPE\n");
    CBootCampScreen again(labels[0], labels[1], labels[2], labels[3], labels[4], labels[5]);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
}
