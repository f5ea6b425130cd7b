/*
 * Runs dialogs built from text templates through their modal loop and checks geometry, control
 * classes, focus, keys, results and what is left behind. The fixture installs kTemplates and a
 * recording procedure on the main window; CScriptedDialog ends itself on a button click, logs
 * where the focus goes and calls the test's hooks. A test creates the dialog, chooses the loop,
 * queues a Script or sets the hooks, and then calls DoModal. All of that has to be ready by then,
 * since DoModal returns only when the dialog has ended.
 */
#include "GuiTestSupport.h"

#include "gui/DDComboBox.h"
#include "gui/DDDialog.h"
#include "gui/DialogTemplate.h"
#include "shell/LoopDriver.h"

#include <chrono>

#include <functional>

using namespace guitest;

namespace {

// A dialog line gives name, title, x, y, width, height, style, font size and font; a control line
// gives class, id, text, rectangle and style. Sizes are in dialog units, not pixels. The bit
// 0x00010000 is WS_TABSTOP: the three radio buttons and the Widget lack it, so the tab stops of
// "keys" are 10, 1, 2 and 11.
const char* const kTemplates = R"(
# A dialog for the key tests: an edit first, the default OK, Cancel and an accelerator.
dialog keys "Keys" 0 0 200 100 0x80C800C0 8 "MS Sans Serif"
control "Edit"   10 "text"    10 10 100 12 0x50010000
control "Button"  1 "&OK"     10 40  50 14 0x50010001
control "Button"  2 "&Cancel" 70 40  50 14 0x50010000
control "Button" 11 "&Xylo"  130 40  50 14 0x50010000
control "Button" 1001 "One"   10 60  50 10 0x50000009
control "Button" 1002 "Two"   70 60  50 10 0x50000009
control "Button" 1003 "Three" 130 60 50 10 0x50000009
control "Widget" 13 "thing"   10 80  50 10 0x50000000
end
dialog kinds "Kinds" 0 0 300 200 0x80C800C0 8 "MS Sans Serif"
control "ListBox"           20 "" 5 5 80 40 0x50010001
control "ComboBox"          21 "" 90 5 80 60 0x50010003
control "ScrollBar"         22 "" 180 5 10 60 0x50000001
control "msctls_progress32" 23 "" 5 70 80 10 0x50000000
control "msctls_trackbar32" 24 "" 5 85 80 15 0x50010000
control "SysTreeView32"     25 "" 90 70 80 60 0x50010007
control "SysTabControl32"   26 "" 180 70 80 60 0x50000000
control "Button" 27 "Push" 5 140 50 14 0x50011003
control "Button" 28 "Check" 60 140 50 14 0x50010003
control "Button" 29 "Group" 120 140 50 30 0x50000007
end
dialog plain "" 0 0 133 62 0x80C800C0 8 "MS Sans Serif"
control "Static" 5 "x" 10 10 20 8 0x50000000
end
)";

// A dialog driven by scripted input; its idle turn runs the test's step and records the focus.
class CScriptedDialog : public CDDDialog {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_INITDIALOG && onInit)
            onInit(*this);
        if (msg == WM_COMMAND && (wParam >> 16) == BN_CLICKED) {
            clicked.push_back(static_cast<int>(wParam & 0xFFFF));
            // The button's id becomes the result, so DoModal returns 1 for OK. Escape does not
            // come through here, which is why tests can tell it from a click by the empty list.
            EndDialog(static_cast<int>(wParam & 0xFFFF));
            return 1;
        }
        return DefDlgProc(msg, wParam, lParam);
    }
    void OnIdle() override
    {
        ++passes;
        CDDWindow* f = FindFocus();
        // 0 stands for no focus. Only changes are logged, so the list is the path of the focus
        // however many idle passes lie between two keys.
        const int id = f ? f->GetId() : 0;
        if (focus.empty() || focus.back() != id)
            focus.push_back(id);
        if (onIdle)
            onIdle(*this, passes);
        // Keeps a test whose script does not end the dialog from hanging: the run ends with 99
        // instead. A result that is already set is left alone.
        if (passes > 3000 && !m_nResult)
            EndDialog(99);
    }
    std::function<void(CScriptedDialog&)> onInit;
    std::function<void(CScriptedDialog&, int)> onIdle;
    std::vector<int> focus;
    std::vector<int> clicked;
    int passes = 0;
};

std::vector<UINT> g_mainHeard;

class DialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        std::string error;
        ASSERT_TRUE(SetDialogTemplatesForTest(kTemplates, &error)) << error;
        SetWindowLongPtrA(g_hwndMain, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Recording));
        g_mainHeard.clear();
    }
    void TearDown() override
    {
        // Null brings the built-in templates back, so the next test does not see these.
        SetDialogTemplatesForTest(nullptr, nullptr);
        GuiTest::TearDown();
    }
    static LRESULT CALLBACK Recording(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        // WM_CHAR is left out, so typed characters do not count; the range still includes the Alt
        // forms such as WM_SYSKEYDOWN.
        if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST && msg != WM_CHAR)
            g_mainHeard.push_back(msg);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
};

} // namespace

TEST_F(DialogTest, TemplateGeometryFollowsTheFontsBaseUnits)
{
    ASSERT_TRUE(SetDialogTemplatesForTest(nullptr, nullptr));
    const DDDialogTemplate* t = FindDialogTemplateId(147);
    ASSERT_NE(t, nullptr) << "the assertion dialog is built into the program";
    EXPECT_EQ(t->strTitle, "Kolvane Assertion");
    CDDDialog d;
    ASSERT_TRUE(d.CreateFromTemplateId(147));
    // The 6 extra pixels are 3 at each side. Of the 24 extra in height, 18 lie above the controls
    // and 6 below.
    EXPECT_EQ(d.m_rcWindow.right - d.m_rcWindow.left, 254 + 6);
    EXPECT_EQ(d.m_rcWindow.bottom - d.m_rcWindow.top, 198 + 24);
    EXPECT_EQ(d.m_rcWindow.left, (640 - 260) / 2);
    EXPECT_EQ(d.m_rcWindow.top, (480 - 222) / 2);
    ASSERT_NE(d.GetFirstChild(), nullptr);
    EXPECT_STREQ(d.GetFirstChild()->Text(), "Kolvane Assertion") << "the title bar comes first";
    EXPECT_EQ(d.GetFirstChild()->m_rcWindow.right, 257);
    struct Want {
        int id;
        RECT r;
        const char* kind;
    } want[] = {{1, {171, 182, 246, 205}, "button"},
                {3, {14, 182, 89, 205}, "button"},
                {4, {93, 182, 168, 205}, "button"},
                {1104, {14, 29, 247, 174}, "static"}};
    for (const Want& w : want) {
        CDDWindow* c = d.GetDlgItem(w.id);
        ASSERT_NE(c, nullptr) << w.id;
        EXPECT_TRUE(c->IsKindOf(w.kind)) << w.id;
        EXPECT_EQ(c->m_rcWindow.left, w.r.left) << w.id;
        EXPECT_EQ(c->m_rcWindow.top, w.r.top) << w.id;
        EXPECT_EQ(c->m_rcWindow.right, w.r.right) << w.id;
        EXPECT_EQ(c->m_rcWindow.bottom, w.r.bottom) << w.id;
    }
    EXPECT_TRUE(d.GetDlgItem(3)->GetStyle() & BS_DEFPUSHBUTTON);

    // 133 x 62 units are 200 x 101 pixels: the dialog is 206 x 125 with the title bar over 200.
    ASSERT_TRUE(SetDialogTemplatesForTest(kTemplates, nullptr));
    CDDDialog p;
    // The template is named "plain": the lookup ignores case.
    ASSERT_TRUE(p.CreateFromTemplate("PLAIN"));
    EXPECT_EQ(p.m_rcWindow.right - p.m_rcWindow.left, 206);
    EXPECT_EQ(p.m_rcWindow.bottom - p.m_rcWindow.top, 125);
    EXPECT_EQ(p.GetFirstChild()->GetId(), 5) << "no title: the first child is the first control";
    // The font's base units are 6 x 13: 133 x 6 / 4 = 199.5 gives 200 and 62 x 13 / 8 = 100.75
    // gives 101, rounded to the nearest pixel. Position (10, 10) becomes (15, 16) the same way,
    // then moves by the border of 3 and the 18 above the controls.
    EXPECT_EQ(p.GetDlgItem(5)->m_rcWindow.left, 15 + 3);
    EXPECT_EQ(p.GetDlgItem(5)->m_rcWindow.top, 16 + 18);
}

TEST_F(DialogTest, EveryTemplateClassBecomesItsToolkitControl)
{
    CDDDialog d;
    ASSERT_TRUE(d.CreateFromTemplate("kinds"));
    // Styles decide among the "Button" entries: 27 is a push-like check box and 28 a plain one,
    // both of kind "check", while the group box 29 counts as "static".
    const struct {
        int id;
        const char* kind;
    } want[] = {{20, "ListBox"}, {21, "ComboBox"}, {22, "scrollbar"}, {23, "progress"}, {24, "trackbar"},
                {25, "TreeView"}, {26, "TabControl"}, {27, "check"}, {28, "check"}, {29, "static"}};
    for (const auto& w : want) {
        CDDWindow* c = d.GetDlgItem(w.id);
        ASSERT_NE(c, nullptr) << w.id;
        EXPECT_TRUE(c->IsKindOf(w.kind)) << w.id << " " << w.kind;
        EXPECT_TRUE(c->GetStyle() & WS_VISIBLE) << "the template's style is ORed in";
    }
    // The combo box's template height is its dropped list; the field is one line high.
    CDDWindow* combo = d.GetDlgItem(21);
    EXPECT_EQ(combo->m_rcWindow.bottom - combo->m_rcWindow.top, 21);
    // 60 units are 60 x 13 / 8 = 97.5, rounded to 98 pixels.
    EXPECT_EQ(static_cast<CDDComboBox*>(combo)->GetDropDown()->m_rcClient.bottom, 98);
}

TEST_F(DialogTest, UnknownClassesAndMissingTemplatesNeverCrash)
{
    CDDDialog d;
    ASSERT_TRUE(d.CreateFromTemplate("keys"));
    // An unknown class still yields a control: its text is the template's "thing", then "**unk"
    // and the class name, so the gap can be seen in the dialog.
    EXPECT_STREQ(d.GetDlgItem(13)->Text(), "thing**unkWidget");
    CDDDialog missing;
    EXPECT_FALSE(missing.CreateFromTemplate("nothing"));
    EXPECT_FALSE(missing.CreateFromTemplateId(4029));
    EXPECT_EQ(missing.GetFirstChild(), nullptr);

    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"dialog 1 \"a\" 0 0 10 10 0 8 \"MS Sans Serif\"\n", "line 2: the last dialog has no end"},
        {"control \"Button\" 1 \"\" 0 0 1 1 0\n", "line 1: a control outside a dialog"},
        {"dialog 1 \"a\" 0 0 10 10 0 8 \"Comic\"\nend\n", "line 1: unknown template font: Comic"},
        {"dialog 1 \"a\" 0 0 0 10 0 8 \"MS Sans Serif\"\nend\n", "line 1: the dialog has no size"},
        {"dialog 1 \"a 0 0 10 10 0 8\n", "line 1: a string is not closed"},
        {"dialog 1 \"a\" 0 0 10 10 0 8 \"MS Sans Serif\"\ncontrol \"B\" 99999 \"\" 0 0 1 1 0\n",
         "line 2: the control id is not valid: 99999"},
        {"dialog 1 \"a\" 0 0 10 10 0 8 \"MS Sans Serif\"\nend\ndialog 1 \"b\" 0 0 10 10 0 8 \"MS Sans Serif\"\nend\n",
         "line 4: the dialog is defined twice"},
        {"button\n", "line 1: unknown line: button"},
    };
    for (const Case& c : cases) {
        std::vector<DDDialogTemplate> out;
        std::string error;
        EXPECT_FALSE(ParseDialogTemplates(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error, c.error);
        // Nothing is handed out on failure, not even the complete first dialog of the text that
        // defines one twice.
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(DialogTest, TabWrapsAndShiftTabGoesBackInTheAssertionDialog)
{
    ASSERT_TRUE(SetDialogTemplatesForTest(nullptr, nullptr));
    CScriptedDialog d;
    ASSERT_TRUE(d.CreateFromTemplateId(147));
    // With this DoModal runs a loop of its own; without it the dialog runs through the program's
    // main loop.
    d.UseOwnMessageLoop();
    // From 1 the three Tabs go to 3, 4 and back to 1; the Tab at 450 ms falls between Shift down
    // at 400 and up at 500 and goes back to 4.
    Script("100 key VK_TAB\n200 key VK_TAB\n300 key VK_TAB\n400 keydown VK_SHIFT\n450 key VK_TAB\n"
           "500 keyup VK_SHIFT\n600 key VK_ESCAPE\n");
    bool pictured = false;
    d.onIdle = [&](CScriptedDialog& self, int) {
        if (!pictured) {
            pictured = true;
            ExpectPicture(g_lpPrimary, self.m_rcWindow, "assert_dialog_147");
        }
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.focus, (std::vector<int>{1, 3, 4, 1, 4})) << "Ignore, Abort, Debug, back to Ignore; Shift+Tab: Debug";
    EXPECT_TRUE(d.clicked.empty());
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonOnKeyDownAndClicksItOnKeyUp)
{
    CScriptedDialog d;
    ASSERT_TRUE(d.CreateFromTemplate("keys"));
    d.UseOwnMessageLoop();
    const uint32_t start = timeGetTime();
    Script("100 keydown VK_RETURN\n300 keyup VK_RETURN\n");
    bool pressedBetween = false;
    d.onIdle = [&](CScriptedDialog& self, int) {
        // The key is down from 100 to 300 ms; looking only between 150 and 250 keeps clear of both
        // edges, and the || keeps a hit from being lost in later passes.
        if (timeGetTime() - start > 150 && timeGetTime() - start < 250)
            pressedBetween = pressedBetween || static_cast<CDDButton*>(self.GetDlgItem(1))->IsPressed();
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.GetDefId(), 1);
    EXPECT_EQ(d.focus.front(), 10) << "the edit is the first tab stop and keeps Enter for the dialog";
    EXPECT_TRUE(pressedBetween);
    EXPECT_EQ(d.clicked, std::vector<int>{1});
}

TEST_F(DialogTest, EnterWithADisabledDefaultButtonClicksNothingAndEscapeEnds)
{
    CScriptedDialog d;
    ASSERT_TRUE(d.CreateFromTemplate("keys"));
    d.GetDlgItem(1)->SetStyle(d.GetDlgItem(1)->GetStyle() | WS_DISABLED);
    d.UseOwnMessageLoop();
    Script("100 key VK_RETURN\n300 key VK_ESCAPE\n");
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_TRUE(d.clicked.empty());
    EXPECT_TRUE(g_mainHeard.empty()) << "keys of a modal dialog never reach the game";
}

TEST_F(DialogTest, AltWithALetterJumpsToTheAcceleratorAndNeverReachesTheGame)
{
    CScriptedDialog d;
    ASSERT_TRUE(d.CreateFromTemplate("keys"));
    d.UseOwnMessageLoop();
    // Alt+X moves the focus to "&Xylo", id 11, without clicking it: a click would end the run with
    // 11 instead of IDCANCEL.
    Script("100 keydown VK_MENU\n150 key X\n200 key Q\n250 keyup VK_MENU\n400 key VK_ESCAPE\n");
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(d.focus, (std::vector<int>{10, 11}));
    for (UINT m : g_mainHeard)
        EXPECT_NE(m, static_cast<UINT>(WM_SYSKEYDOWN)) << "Alt+Q has no control and is still kept from the game";
}

TEST_F(DialogTest, EndDialogWithZeroOrDuringInitDoesNotEndTheRun)
{
    CScriptedDialog d;
    ASSERT_TRUE(d.CreateFromTemplate("keys"));
    d.UseOwnMessageLoop();
    // A result set during WM_INITDIALOG does not last; the run goes on to its idle passes.
    d.onInit = [](CScriptedDialog& self) { self.EndDialog(5); };
    d.onIdle = [](CScriptedDialog& self, int pass) {
        // 0 means that no result is set yet, so it cannot end a run; the 8 set in pass 4 does, and
        // no idle pass follows it.
        if (pass == 2)
            self.EndDialog(0);
        if (pass == 4)
            self.EndDialog(8);
    };
    EXPECT_EQ(d.DoModal(), 8);
    EXPECT_EQ(d.passes, 4);
}

TEST_F(DialogTest, AQuitWhileTheOwnLoopRunsEndsItAndIsKeptForTheProgram)
{
    CScriptedDialog d;
    ASSERT_TRUE(d.CreateFromTemplate("keys"));
    d.UseOwnMessageLoop();
    d.onIdle = [](CScriptedDialog&, int pass) {
        if (pass == 3)
            PostQuitMessage(4);
    };
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    MSG msg;
    // The dialog ends on the quit but must leave it in the queue with its exit code 4, or the
    // program would go on running.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the outer loop still gets the quit";
    EXPECT_EQ(msg.wParam, 4u);

    CScriptedDialog e;
    ASSERT_TRUE(e.CreateFromTemplate("keys"));
    e.UseOwnMessageLoop();
    Script("100 close\n");
    EXPECT_EQ(e.DoModal(), IDCANCEL);
    // A request to close the main window is treated alike: it ends the dialog and is still there
    // for the program.
    ASSERT_TRUE(PeekMessageA(&msg, g_hwndMain, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

TEST_F(DialogTest, TheOwnLoopRestsBetweenEmptyLooksOnTheRealClockAndNeverOnTheVirtual)
{
    // A message box waiting for its answer has nothing to do while the queue is empty: on the
    // real clock each empty look is followed by a rest (the loop spun a whole core before); on
    // the virtual clock a look is one step of the clock and the next follows at once.
    for (const uint32_t step : {0u, 10u}) {
        // A step of 0 selects the real clock, 10 the virtual one.
        PlatformSetVirtualClock(step);
        CScriptedDialog d;
        ASSERT_TRUE(d.CreateFromTemplate("plain"));
        d.UseOwnMessageLoop();
        d.onIdle = [](CScriptedDialog& self, int pass) {
            if (pass == 4)
                self.EndDialog(1);
        };
        const uint32_t start = timeGetTime();
        const auto realStart = std::chrono::steady_clock::now();
        EXPECT_EQ(d.DoModal(), 1);
        const uint32_t taken = timeGetTime() - start;
        if (step == 0) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart);
            // Four passes have three rests between them.
            EXPECT_GE(ms.count(), 3 * int64_t(CLoopDriver::kInputRestMs));
        } else {
            EXPECT_LT(taken, 3 * CLoopDriver::kInputRestMs) << "an empty look on the virtual clock slept";
        }
    }
    PlatformSetVirtualClock(10);
}

TEST_F(DialogTest, TheScreenUnderTheDialogComesBackUnlessItKeepsNoCopy)
{
    CSurface back;
    back.Attach(g_lpBackBuffer);
    // 200 is 0xC8, whose low three bits are 0, so it survives the 5 bits of a blue channel and can
    // be compared without a mask.
    back.Fill(RGB(0, 0, 200));
    UpdateScreen();
    for (bool keep : {true, false}) {
        CScriptedDialog d;
        ASSERT_TRUE(d.CreateFromTemplate("plain"));
        d.UseOwnMessageLoop();
        if (!keep)
            d.m_dwState |= DDWS_NOBACKSAVE;
        d.onIdle = [](CScriptedDialog& self, int) { self.EndDialog(1); };
        EXPECT_EQ(d.DoModal(), 1);
        // The dialog is 206 x 125 and centred, covering x 217 to 423 and y 177 to 302, so this
        // pixel was under it.
        const uint32_t centre = PixelAt(g_lpPrimary, 320, 240);
        if (keep)
            EXPECT_EQ(centre, 0x0000C8u) << "restored";
        else
            EXPECT_NE(centre, 0x0000C8u) << "left as the dialog drew it";
    }
    // The wrapper only borrowed the global back buffer and must let go of it before it is
    // destroyed.
    back.m_lpSurface = nullptr;
}

TEST_F(DialogTest, RadioGroupsAndCheckStates)
{
    CDDDialog d;
    ASSERT_TRUE(d.CreateFromTemplate("keys"));
    DDSendMessage(d.GetDlgItem(1001), BM_SETSTATE, 0, 0);
    EXPECT_EQ(d.IsDlgButtonChecked(1001), 1) << "a click flips a radio button";
    EXPECT_TRUE(d.CheckRadioButton(1001, 1003, 1002));
    EXPECT_EQ(d.IsDlgButtonChecked(1001), 0);
    EXPECT_EQ(d.IsDlgButtonChecked(1002), 1);
    EXPECT_EQ(d.IsDlgButtonChecked(1003), 0);
    // An id outside the range checks nothing and returns false, but the group is still cleared, so
    // 1002 loses its mark.
    EXPECT_FALSE(d.CheckRadioButton(1001, 1003, 1009));
    EXPECT_EQ(d.IsDlgButtonChecked(1002), 0);
    EXPECT_EQ(d.IsDlgButtonChecked(1), 0) << "a push button has no check state";
    d.SetDlgItemInt(10, 77);
    EXPECT_EQ(d.GetDlgItemInt(10), 77);
    EXPECT_EQ(d.GetDlgItemInt(555), 0);
    char buf[8];
    EXPECT_EQ(d.GetDlgItemText(555, buf, sizeof(buf)), nullptr);
    EXPECT_EQ(d.SendDlgItemMessage(555, BM_SETSTATE, 0, 0), 0);
}

TEST_F(DialogTest, WithoutTabStopsTheFocusGoesIntoAFirstChildDialog)
{
    CScriptedDialog outer;
    outer.Create(300, 200, nullptr);
    CDDDialog* inner = new CDDDialog;
    inner->SetRect(10, 10, 200, 100, true, false);
    inner->AddChild(new CDDButton(5, 5, "In", 42, WS_VISIBLE | WS_TABSTOP));
    outer.AddChild(inner);
    outer.UseOwnMessageLoop();
    outer.onIdle = [](CScriptedDialog& self, int) { self.EndDialog(1); };
    outer.DoModal();
    // One pass runs, so the focus was already on the inner button at the first idle turn.
    EXPECT_EQ(outer.focus, std::vector<int>{42});
}

TEST_F(DialogTest, MainLoopAndChildModalRuns)
{
    CScriptedDialog d;
    ASSERT_TRUE(d.CreateFromTemplate("plain"));
    Script("100 key VK_ESCAPE\n");
    EXPECT_EQ(d.DoModal(), IDCANCEL) << "through the program's main loop";
    EXPECT_GT(d.passes, 0) << "the dialog had the idle turn";

    CScriptedDialog owner;
    owner.Create(400, 300, "Owner");
    // The owner is not run itself, so the flag is set by hand to mark it as modal.
    owner.m_dwState |= DDWS_MODAL;
    CScriptedDialog* child = new CScriptedDialog;
    ASSERT_TRUE(child->CreateFromTemplate("keys"));
    child->SetOwner(&owner);
    bool sawChild = false;
    owner.onIdle = [&](CScriptedDialog& self, int) { sawChild = sawChild || self.GetModalChild() == child; };
    Script("300 key VK_ESCAPE\n");
    EXPECT_EQ(child->DoModal(), IDCANCEL);
    EXPECT_TRUE(sawChild) << "the owner keeps its idle turn while the child runs";
    EXPECT_EQ(owner.GetModalChild(), nullptr);
    EXPECT_EQ(owner.GetFirstChild()->GetNext(), nullptr) << "the child is removed again";
    // The run takes the child off the owner but does not delete it; that is left to the caller.
    delete child;
}

TEST_F(DialogTest, AFramedDialogDrawsItsFrame)
{
    CScriptedDialog d;
    ASSERT_TRUE(d.CreateFromTemplateFramed("plain"));
    EXPECT_EQ(d.GetFrameOffset().x, 8);
    EXPECT_EQ(d.GetFrameOffset().y, 8);
    d.UseOwnMessageLoop();
    d.onIdle = [](CScriptedDialog& self, int) {
        // Taken inside the run, because the screen beneath is put back when the dialog ends.
        ExpectPicture(g_lpPrimary, self.m_rcWindow, "framed_dialog");
        self.EndDialog(1);
    };
    d.DoModal();
}
