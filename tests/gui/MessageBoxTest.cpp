/*
 * Checks the toolkit's message boxes, their fall-back to the system box, the assertion report
 * built on them, and some helpers for sorting, colours and record arrays. Boxes are answered by
 * script: clicks and keys reach a box drawn by the toolkit, while an "answer" line supplies the
 * result of the system box. Several tests change global pointers to force the fall-back and put
 * them back themselves; the fixture removes the abort counter and the trace sink.
 */
#include "GuiTestSupport.h"

#include "gui/BitmapButton.h"
#include "gui/DialogTemplate.h"
#include "gui/MessageBox.h"
#include "gui/ProgramVersion.h"

#include "3derr.h"

#include <algorithm>
#include <strings.h>

using namespace guitest;

namespace {

class MessageBoxTest : public GuiTest {
protected:
    // Done here and not in the tests, so that a failed ASSERT, which leaves a test early, does not
    // carry the counter or the sink into the next one.
    void TearDown() override
    {
        SetMessageBoxStandIn(nullptr);
        SetEngineTraceSink(nullptr);
        GuiTest::TearDown();
    }
};

int g_nAborts = 0;

// The assertion's Abort counted instead of ending the test program; the boxes are shown.
struct CCountAborts : CMessageBoxStandIn {
    // Returning instead of ending the program lets AssertionFailed run on, so the abort cases also
    // have a result to compare: false.
    void Abort() override { ++g_nAborts; }
} g_CountAborts;

std::vector<std::string> g_trace;
void KeepTrace(const char* line) { g_trace.emplace_back(line); }

} // namespace

TEST_F(MessageBoxTest, ButtonLayoutsFollowTheType)
{
    // The buttons are 75 wide and 79 apart: 61 and 140 for two, 21, 100 and 179 for three. Type 9
    // matches none of the button sets and gets a single OK. MB_ABORTRETRYIGNORE has Cancel as its
    // third button, in both text and id.
    struct Case {
        UINT type;
        std::vector<std::pair<int, int>> buttons; // (left, id)
        std::vector<const char*> texts;
    } cases[] = {
        {MB_OK, {{102, IDOK}}, {"OK"}},
        {MB_OKCANCEL, {{61, IDOK}, {140, IDCANCEL}}, {"OK", "Cancel"}},
        {MB_ABORTRETRYIGNORE, {{21, IDABORT}, {100, IDRETRY}, {179, IDCANCEL}}, {"Abort", "Retry", "Cancel"}},
        {MB_YESNOCANCEL, {{21, IDYES}, {100, IDNO}, {179, IDCANCEL}}, {"Yes", "No", "Cancel"}},
        {MB_YESNO | MB_ICONQUESTION, {{61, IDYES}, {140, IDNO}}, {"Yes", "No"}},
        {MB_RETRYCANCEL, {{61, IDRETRY}, {140, IDCANCEL}}, {"Retry", "Cancel"}},
        {9, {{102, IDOK}}, {"OK"}},
    };
    for (const Case& c : cases) {
        CDDMessageBox box;
        // A box of 280 x 180 is centred on the 640 x 480 screen: (640 - 280) / 2 = 180 and (480 -
        // 180) / 2 = 150.
        LayoutMessageBox(&box, "Text", "Kolvane", c.type, 280, 180);
        EXPECT_EQ(box.m_rcWindow.left, 180);
        EXPECT_EQ(box.m_rcWindow.top, 150);
        EXPECT_EQ(box.m_dwFrameStyle, 0xF1000000u);
        // The walk relies on the order of the children: title bar, text, then the buttons from
        // left to right, with nothing after the last button.
        CDDWindow* w = box.GetFirstChild();
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->Text(), "Kolvane") << "the title bar";
        w = w->GetNext();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->IsKindOf("static"));
        EXPECT_EQ(w->m_rcWindow.left, 5);
        EXPECT_EQ(w->m_rcWindow.top, 30);
        EXPECT_EQ(w->m_rcWindow.right, 275);
        EXPECT_EQ(w->m_rcWindow.bottom, 140);
        for (size_t i = 0; i < c.buttons.size(); ++i) {
            w = w->GetNext();
            ASSERT_NE(w, nullptr) << c.type;
            EXPECT_EQ(w->m_rcWindow.left, c.buttons[i].first) << c.type;
            EXPECT_EQ(w->m_rcWindow.top, 143) << c.type;
            EXPECT_EQ(w->m_rcWindow.right - w->m_rcWindow.left, 75);
            EXPECT_EQ(w->GetId(), c.buttons[i].second) << c.type;
            EXPECT_STREQ(w->Text(), c.texts[i]);
        }
        EXPECT_EQ(w->GetNext(), nullptr);
    }
}

TEST_F(MessageBoxTest, AQuestionOnTheRunningGameAnswersWithThePressedButton)
{
    // "No" lies at 140 in the box at (180, 150): screen (320..395, 293..318).
    Script("100 click 330 300\n");
    EXPECT_EQ(ShowMessageBox(g_hwndMain, MB_YESNO | MB_ICONQUESTION, "Quit %s?", "now"), IDNO);
    Script("100 key VK_ESCAPE\n");
    EXPECT_EQ(ShowMessageBox(g_hwndMain, MB_YESNO, "Again?"), IDCANCEL) << "Escape gives 2 whatever the buttons";
    Script("100 key VK_RETURN\n");
    EXPECT_EQ(ShowMessageBox(g_hwndMain, MB_OK, "Done"), IDOK);
}

TEST_F(MessageBoxTest, ThePictureOfABox)
{
    CDDMessageBox box;
    LayoutMessageBox(&box, "Could not find texture: grass.bmp", "Kolvane", MB_OKCANCEL, 280, 180);
    // The box is drawn without DoModal, so the modal state and the visible style are set by hand.
    box.m_dwState |= DDWS_MODAL;
    box.SetStyle(box.GetStyle() | WS_VISIBLE);
    box.Draw(true);
    ExpectPicture(g_lpPrimary, box.m_rcWindow, "message_box_okcancel");
}

TEST_F(MessageBoxTest, WithoutAVisibleOwnerTheSystemBoxAnswers)
{
    // Three things lead to the system box here: no owner, a hidden owner, and no primary surface.
    // Without an "answer" line it returns its default button, which is Yes for MB_YESNO.
    Script("0 answer IDNO\n");
    EXPECT_EQ(ShowMessageBox(nullptr, MB_YESNO, "%s", "system"), IDNO);
    ShowWindow(g_hwndMain, SW_HIDE);
    EXPECT_EQ(ShowMessageBox(g_hwndMain, MB_YESNO, "hidden owner"), IDYES) << "the system box's default button";
    ShowWindow(g_hwndMain, SW_SHOW);
    LPDIRECTDRAWSURFACE primary = g_lpPrimary;
    g_lpPrimary = nullptr;
    EXPECT_EQ(ShowMessageBox(g_hwndMain, MB_OKCANCEL, "no display"), IDOK);
    // Put back before the test ends, as the surface is still needed when the display is taken
    // down.
    g_lpPrimary = primary;
}

TEST_F(MessageBoxTest, TheSharedBoxIsOneAtATimeAndCanBeDismissed)
{
    // A box that the shell dismisses on its second idle turn, as on a loss of the foreground.
    class CDismissed : public CDDMessageBox {
    public:
        void OnIdle() override
        {
            // The equality makes this happen once. The inner call finds g_pSharedMessageBox
            // already set and returns at once, so it does not nest a second loop inside this one.
            if (++passes == 2) {
                inner = ShowSharedMessageBox(nullptr, MB_YESNO, "second");
                g_pSharedMessageBox->Dismiss();
            }
        }
        int passes = 0;
        int inner = -1;
    };
    CDismissed box;
    // ShowSharedMessageBox is not used for the outer box, so the test registers it itself.
    g_pSharedMessageBox = &box;
    LayoutMessageBox(&box, "Shared", "Kolvane", MB_YESNO, 280, 180);
    box.UseOwnMessageLoop();
    EXPECT_EQ(box.DoModal(), IDOK) << "dismissed: ended as OK";
    EXPECT_EQ(box.inner, IDOK) << "a second shared box shows nothing and answers OK";
    // Has to be cleared before the next call, which would otherwise take the ended box for a shown
    // one and answer OK without asking.
    g_pSharedMessageBox = nullptr;
    Script("100 key VK_ESCAPE\n");
    EXPECT_EQ(ShowSharedMessageBox(nullptr, MB_YESNO, "%d%%", 5), IDCANCEL);
    EXPECT_EQ(g_pSharedMessageBox, nullptr);
}

TEST_F(MessageBoxTest, TheAssertionReportGoesOnOrEndsAsAnswered)
{
    SetMessageBoxStandIn(&g_CountAborts);
    SetEngineTraceSink(KeepTrace);
    g_trace.clear();
    // Ignore lies at (171, 182) in the dialog at (190, 129).
    struct Case {
        const char* script;
        bool result;
        int aborts;
    } cases[] = {
        {"100 click 370 320\n", true, 0},
        {"100 click 290 320\n", false, 0},
        {"100 click 210 320\n", false, 1},
        {"100 key VK_ESCAPE\n", false, 1},
    };
    for (const Case& c : cases) {
        g_nAborts = 0;
        Script(c.script);
        // The expression contains "%d" on purpose: it has to come out as plain text in the trace
        // and in the dialog, and must not be read as a format.
        EXPECT_EQ(AssertionFailed("nVersion>9 && s == \"%d\"", "model_extras", 17), c.result) << c.script;
        EXPECT_EQ(g_nAborts, c.aborts) << c.script;
    }
    ASSERT_FALSE(g_trace.empty());
    EXPECT_EQ(g_trace.front(), "model_extras(17) : Assertion failed : nVersion>9 && s == \"%d\"");

    // The report's text, as the dialog shows it.
    CDDAssertDialog d("Assertion failed!\n\n file: model_extras\n line: 17\n\nnVersion>9 && s == \"%d\"");
    ASSERT_TRUE(d.IsBuilt());
    EXPECT_STREQ(d.GetDlgItem(1104)->Text(), "Assertion failed!\n\n file: model_extras\n line: 17\n\nnVersion>9 && s == \"%d\"");

    // Without the DirectDraw object the system box asks, with the report as an argument.
    LPDIRECTDRAW2 dd = g_lpDD;
    // The pointer is saved first and restored at the end of the test, so the object itself is
    // untouched.
    g_lpDD = nullptr;
    Script("0 answer IDRETRY\n");
    EXPECT_FALSE(AssertionFailed("a%d", "f", 1)) << "Retry of the system box is Debug";
    Script("0 answer IDIGNORE\n");
    EXPECT_TRUE(AssertionFailed("a%d", "f", 1));
    g_nAborts = 0;
    Script("0 answer IDABORT\n");
    AssertionFailed("a%d", "f", 1);
    EXPECT_EQ(g_nAborts, 1);
    g_lpDD = dd;
}

TEST_F(MessageBoxTest, AMissingAssertionTemplateFallsBackToTheSystemBox)
{
    // An empty template text leaves the report without its dialog, so the scripted answer for the
    // system box decides.
    ASSERT_TRUE(SetDialogTemplatesForTest("", nullptr));
    SetMessageBoxStandIn(&g_CountAborts);
    Script("0 answer IDIGNORE\n");
    EXPECT_TRUE(AssertionFailed("x", "y", 2));
    SetDialogTemplatesForTest(nullptr, nullptr);
}

TEST_F(MessageBoxTest, VersionBytesAndText)
{
    BYTE v[4];
    EXPECT_TRUE(GetProgramVersion(v));
    // The two overloads give the numbers in opposite order: bytes from last to first, ints from
    // first to last. The text is built from the int order.
    int n[4];
    GetProgramVersion(n);
    EXPECT_EQ(v[0], n[3]) << "the last number first, as the version resource held it";
    EXPECT_EQ(v[3], n[0]);
    char text[32];
    char want[32];
    std::snprintf(want, sizeof(want), "v%d.%d.%d.%d", n[0], n[1], n[2], n[3]);
    EXPECT_STREQ(FormatVersionText(text, sizeof(text)), want);
}

TEST(HelpersTest, PartialQuickSortLeavesShortRunsForTheInsertionPass)
{
    int small[] = {5, 3, 9, 1, 7, 2, 8, 6, 4, 0};
    int copy[10];
    std::copy(std::begin(small), std::end(small), copy);
    auto less = [](int a, int b) { return a < b; };
    // Runs of ten or fewer are left to InsertionSort, so the two passes belong together; after the
    // first one alone the data may still be unsorted.
    QuickSortPartial(small, 10, less);
    EXPECT_TRUE(std::equal(std::begin(small), std::end(small), copy)) << "ten or fewer: unchanged";
    InsertionSort(small, 10, less);
    EXPECT_TRUE(std::is_sorted(std::begin(small), std::end(small)));

    std::vector<int> big(500);
    // A fixed seed gives the same numbers in each run. The upper bits are used because the low
    // bits of such a generator repeat quickly; 500 values out of 100 make equal keys certain.
    uint32_t seed = 12345;
    for (int& x : big) {
        seed = seed * 1103515245u + 12345u;
        x = static_cast<int>((seed >> 16) % 100); // many equal keys
    }
    QuickSortPartial(big.data(), 500, less);
    InsertionSort(big.data(), 500, less);
    EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));

    struct Named {
        const char* name;
        int value;
    } names[] = {{"delta", 4}, {"Alpha", 1}, {"charlie", 3}, {"BRAVO", 2}};
    auto byName = [](const Named& a, const Named& b) { return strcasecmp(a.name, b.name) < 0; };
    // Case is ignored, so the order is Alpha, BRAVO, charlie, delta and index 1 holds the value 2.
    InsertionSort(names, 4, byName);
    EXPECT_EQ(names[1].value, 2);
    int part[] = {5, 1, 9, 2, 8};
    // The first element, 5, is the pivot. It changes places with the 2, which leaves {2, 1, 9, 5,
    // 8}; the result 2 is where the right part begins.
    EXPECT_EQ(PartitionByFirst(part, 5, less), 2) << "{2, 1} | {9, 5, 8}";
    EXPECT_EQ(part[0], 2);
}

TEST(HelpersTest, ColoursAndRecordArrays)
{
    const Vec3 c(1.2f, 0.5f, -0.1f);
    // Components are limited to 0..1 and scaled to 255: 1.2 gives FF in the lowest byte, 0.5 gives
    // 127.5, cut to 7F, and -0.1 gives 00.
    EXPECT_EQ(PackColour(&c), 0x00007FFFu);
    struct Team {
        uint32_t players = 0;
        std::string name;
    };
    int count = 0;
    // The functions update count themselves and return the array to use from then on, so the old
    // pointer has to be replaced at each call. Names survive growth, and added records start with
    // their default values.
    Team* teams = GrowRecordArray<Team>(nullptr, &count, 2);
    teams[0].name = "red";
    teams[1].players = 6;
    teams = GrowRecordArray(teams, &count, 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(teams[0].name, "red");
    EXPECT_EQ(teams[2].players, 0u);
    // The later records move down: the one with 6 players goes from index 1 to index 0.
    teams = RemoveRecord(teams, &count, 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(teams[0].players, 6u);
    teams = RemoveRecord(teams, &count, 7);
    EXPECT_EQ(count, 2) << "an index outside the array removes nothing";
    teams = RemoveRecord(teams, &count, 1);
    // Removing the last record returns null with a count of 0, so nothing is left to free.
    teams = RemoveRecord(teams, &count, 0);
    EXPECT_EQ(teams, nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(MessageBoxTest, TheEnginesReportsUseTheToolkitBoxes)
{
    static std::string seen;
    guitest::BoxAnswers answers([](const char* text, UINT) {
        seen = text;
        return int(IDCANCEL);
    });
    CErrorContext context;
    // The percent sign arrives through "%s" and has to survive into the box, where "100% of" could
    // be misread as a format. Report passes on the box's answer.
    context.SetOperation("c:\\engine\\directx.cpp", 12, "%s", "Set 100% of the mode");
    EXPECT_EQ(context.Report(), IDCANCEL);
    EXPECT_NE(seen.find("Set 100% of the mode"), std::string::npos) << seen;
}

TEST_F(MessageBoxTest, WithoutTheToolkitFontTheSystemBoxAsks)
{
    // The primary surface and the owner are still there, so the missing toolkit is what sends the
    // question to the system box.
    DoneWindowToolkit();
    Script("0 answer IDCANCEL\n");
    EXPECT_EQ(ShowMessageBox(g_hwndMain, MB_OKCANCEL, "no font"), IDCANCEL);
}
