/*
 * Feeds mouse and key messages to buttons, radio buttons, edits and bitmap buttons under a
 * recording parent and checks their state, the commands they send and their pixels. CRecorder
 * hands nothing on to its base class and answers 0, so its list holds just the commands that
 * reached it. Where earlier steps may have sent something, a test clears the list before the step
 * it measures. Pixel and picture checks read the primary surface after the root has been drawn,
 * and an edit takes keys only once it has the focus.
 */
#include "GuiTestSupport.h"

#include "gui/BitmapButton.h"
#include "gui/DDControls.h"

#include <utility>

using namespace guitest;

namespace {

// A parent that records the notifications of its controls as (code, id).
class CRecorder : public CDDStatic {
public:
    CRecorder() : CDDStatic(0, 0, 640, 480, "", WS_VISIBLE) { SetColors(0, 0x201000); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM) override
    {
        if (msg == WM_COMMAND)
            got.emplace_back(static_cast<int>(wParam >> 16), static_cast<int>(wParam & 0xFFFF));
        return 0;
    }
    std::vector<std::pair<int, int>> got;
};

// Sets the state GetKeyState reports, as the message loop does when it takes a key.
void SetKey(int vk, bool down)
{
    // The state changes when a key message is taken from the queue, not when it is posted, so the
    // empty loop below does the real work. It takes waiting key messages alone and leaves others
    // queued.
    PostMessageA(g_hwndMain, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), 0);
    MSG msg;
    while (PeekMessageA(&msg, g_hwndMain, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
}

class ControlsTest : public GuiTest {};

} // namespace

TEST_F(ControlsTest, AButtonReleasedOutsideSendsNoClick)
{
    CRecorder root;
    CDDButton* b = new CDDButton(10, 10, "OK", 1, WS_VISIBLE | BS_NOTIFY);
    root.AddChild(b);
    root.HandleMessage(WM_LBUTTONDOWN, 0, Point(20, 20));
    EXPECT_TRUE(b->IsPressed());
    EXPECT_EQ(g_pCaptureWnd, b);
    root.HandleMessage(WM_MOUSEMOVE, 0, Point(200, 200));
    EXPECT_FALSE(b->IsPressed()) << "the pressed look follows the mouse";
    root.HandleMessage(WM_LBUTTONUP, 0, Point(200, 200));
    EXPECT_EQ(g_pCaptureWnd, nullptr);
    // A press dragged off the button ends without BN_UNHILITE as well as without BN_CLICKED.
    EXPECT_EQ(root.got, (std::vector<std::pair<int, int>>{{BN_HILITE, 1}}));
    root.got.clear();
    root.HandleMessage(WM_LBUTTONDOWN, 0, Point(20, 20));
    root.HandleMessage(WM_LBUTTONUP, 0, Point(84, 34));
    EXPECT_EQ(root.got, (std::vector<std::pair<int, int>>{{BN_HILITE, 1}, {BN_UNHILITE, 1}, {BN_CLICKED, 1}}))
        << "released inside (edges included)";
}

TEST_F(ControlsTest, DisabledBitmapButtonsShowTheirThirdCellOnlyWithThreeCells)
{
    CRecorder root;
    CDDButton* two = new CDDButton(0, 0, 40, 20, "strip2.bmp", 1, WS_VISIBLE | BS_BITMAP);
    CDDButton* three = new CDDButton(0, 30, 40, 50, "strip3.bmp", 2, WS_VISIBLE | BS_BITMAP | BS_3STATE);
    root.AddChild(two);
    root.AddChild(three);
    root.Draw(true);
    // The mask keeps the top 5, 6 and 5 bits of the channels, the precision of a 5-6-5 pixel;
    // 0x30A030 passes through it unchanged.
    EXPECT_EQ(PixelAt(g_lpPrimary, 5, 5), 0x30A030u & 0xF8FCF8u);
    two->SetStyle(two->GetStyle() | WS_DISABLED);
    three->SetStyle(three->GetStyle() | WS_DISABLED);
    root.Draw(true);
    EXPECT_EQ(PixelAt(g_lpPrimary, 5, 5), 0x30A030u & 0xF8FCF8u) << "two cells: the normal one";
    EXPECT_EQ(PixelAt(g_lpPrimary, 5, 35), 0x3030A0u & 0xF8FCF8u) << "three cells: the disabled one";
    // The button is still disabled, and no Draw of the root follows: a state set directly must
    // show anyway, painted by the message itself.
    DDSendMessage(two, BM_SETSTATE, 1, 0);
    EXPECT_EQ(PixelAt(g_lpPrimary, 5, 5), 0xA03030u & 0xF8FCF8u) << "pressed";
}

TEST_F(ControlsTest, ARadioButtonFlipsOnEveryClick)
{
    CRecorder root;
    CDDRadioButton* r = new CDDRadioButton(10, 10, 100, 30, "One", 1001);
    root.AddChild(r);
    EXPECT_TRUE(r->IsKindOf("RADIO"));
    EXPECT_FALSE(r->IsKindOf("button"));
    // The second click clears the button again, so a lone radio button behaves like a check box.
    for (int expected : {1, 0}) {
        root.HandleMessage(WM_LBUTTONDOWN, 0, Point(20, 20));
        root.HandleMessage(WM_LBUTTONUP, 0, Point(20, 20));
        EXPECT_EQ(r->GetCheck(), expected);
    }
    EXPECT_EQ(root.got.size(), 2u);
}

TEST_F(ControlsTest, EditTypingRespectsTheMaximumLengthInBothModes)
{
    struct Case {
        const char* name;
        bool insert;
        int caret;
        const char* want;
    } cases[] = {
        {"insert mode, full", true, 2, "abcde"},
        {"overwrite at the end, full", false, 5, "abcde"},
        {"overwrite at the start", false, 0, "Xbcde"},
    };
    for (const Case& c : cases) {
        CRecorder root;
        // Text and limit are both 5 long. Inserting at 2 or writing at 5 would need a sixth
        // character and is refused; overwriting at 0 keeps the length at 5 and goes through.
        CDDEdit* e = new CDDEdit(10, 10, 200, 30, "abcde", 5, 5);
        root.AddChild(e);
        e->SetFocus(true);
        // An edit starts in insert mode, and the Insert key switches it over.
        if (!c.insert)
            DDSendMessage(e, WM_KEYDOWN, VK_INSERT, 0);
        e->SetSel(c.caret, c.caret);
        // Setting the focus and the caret may have sent something; only the typed key is to be
        // counted.
        root.got.clear();
        root.HandleMessage(WM_CHAR, 'X', 0);
        char text[16];
        EXPECT_STREQ(e->GetText(text, sizeof(text)), c.want) << c.name;
        if (std::string(c.want) == "abcde")
            EXPECT_TRUE(root.got.empty()) << c.name << ": nothing changed, nothing sent";
        else
            EXPECT_EQ(root.got, (std::vector<std::pair<int, int>>{{EN_UPDATE, 5}, {EN_CHANGE, 5}})) << c.name;
    }
}

TEST_F(ControlsTest, EditKeysBackspaceAtTheStartAndShiftSelection)
{
    CRecorder root;
    CDDEdit* e = new CDDEdit(10, 10, 200, 30, "hello", 5, 260);
    root.AddChild(e);
    EXPECT_EQ(root.HandleMessage(WM_KEYDOWN, VK_HOME, 0), 0) << "without the focus the edit takes no key";
    e->SetFocus(true);
    EXPECT_EQ(g_pFocusEdit, e);
    EXPECT_TRUE(IsEditFocused());
    root.HandleMessage(WM_KEYDOWN, VK_HOME, 0);
    root.HandleMessage(WM_KEYDOWN, VK_BACK, 0);
    char text[16];
    EXPECT_STREQ(e->GetText(text, sizeof(text)), "hello");
    EXPECT_EQ(e->GetCaret(), 0);
    // WM_KEYDOWN does not carry the Shift state, so it has to be in place before the arrow key and
    // released right after, or later keys would see Shift as held too.
    SetKey(VK_SHIFT, true);
    root.HandleMessage(WM_KEYDOWN, VK_RIGHT, 0);
    SetKey(VK_SHIFT, false);
    EXPECT_EQ(e->GetSelStart(), 0);
    EXPECT_EQ(e->GetSelEnd(), 1);
    root.HandleMessage(WM_CHAR, 'J', 0);
    EXPECT_STREQ(e->GetText(text, sizeof(text)), "Jello") << "typing replaces the selection";
    EXPECT_EQ(root.HandleMessage(WM_KEYDOWN, VK_TAB, 0), 0) << "Tab is left for the dialog";
    EXPECT_EQ(root.HandleMessage(WM_KEYDOWN, VK_F5, 0), 0);
    // The result is 5, the id of the edit, which shows that the key was taken; 0 leaves it to
    // others.
    EXPECT_EQ(root.HandleMessage(WM_KEYDOWN, 'Q', 0), 5) << "other keys are swallowed";
    root.HandleMessage(WM_KEYDOWN, VK_END, 0);
    root.HandleMessage(WM_KEYDOWN, VK_BACK, 0);
    EXPECT_STREQ(e->GetText(text, sizeof(text)), "Jell");
    e->SetFocus(false);
    EXPECT_EQ(g_pFocusEdit, nullptr);
}

TEST_F(ControlsTest, ThePictureOfTheBasicControls)
{
    CRecorder root;
    root.AddChild(new CDDStatic(10, 10, 200, 30, "Centred text", WS_VISIBLE | SS_CENTER));
    // 3 is SS_ICON; such a static shows neither its text nor a picture.
    root.AddChild(new CDDStatic(10, 35, 200, 50, "Icon draws nothing", WS_VISIBLE | 3));
    RECT group = {220, 10, 420, 100};
    root.AddChild(new CDDGroupBox(&group, "Group", WS_VISIBLE));
    root.AddChild(new CDDButton(10, 60, "Button", 1, WS_VISIBLE));
    CDDButton* pressed = new CDDButton(100, 60, "Pressed", 2, WS_VISIBLE);
    root.AddChild(pressed);
    CDDCheckBox* check = new CDDCheckBox(10, 100, 120, 120, "Check", 3);
    check->SetCheck(1);
    root.AddChild(check);
    root.AddChild(new CDDRadioButton(10, 125, 120, 145, "Radio", 4));
    CDDCheckButton* push = new CDDCheckButton(130, 100, 200, 125, "Push", 5, WS_VISIBLE);
    push->SetCheck(1);
    root.AddChild(push);
    CDDEdit* edit = new CDDEdit(10, 150, 200, 170, "Edit me", 6, 260);
    root.AddChild(edit);
    // Focus, selection and the pressed state are set before the single Draw so that they are part
    // of the picture.
    edit->SetFocus(true);
    edit->SetSel(0, 4);
    pressed->Press();
    root.Draw(true);
    ExpectPicture(g_lpPrimary, RECT{0, 0, 430, 180}, "basic_controls");
}

TEST_F(ControlsTest, APassiveBitmapButtonIgnoresInputButDrawsItsCaption)
{
    CRecorder root;
    // The id -1 makes the button passive: no tab stop, no capture and no command.
    CBitmapButton* passive = new CBitmapButton(10, 10, 90, 30, -1, "Label", "strip2.bmp");
    CBitmapButton* active = new CBitmapButton(10, 40, 90, 60, 7, "Go", nullptr);
    root.AddChild(passive);
    root.AddChild(active);
    EXPECT_FALSE(passive->GetStyle() & WS_TABSTOP);
    EXPECT_TRUE(active->GetStyle() & WS_TABSTOP);
    root.HandleMessage(WM_LBUTTONDOWN, 0, Point(20, 20));
    root.HandleMessage(WM_LBUTTONUP, 0, Point(20, 20));
    EXPECT_TRUE(root.got.empty());
    EXPECT_EQ(g_pCaptureWnd, nullptr);
    root.HandleMessage(WM_LBUTTONDOWN, 0, Point(20, 50));
    root.HandleMessage(WM_LBUTTONUP, 0, Point(20, 50));
    // A bitmap button sends the click alone, without the BN_HILITE and BN_UNHILITE that the
    // BS_NOTIFY button above sends.
    EXPECT_EQ(root.got, (std::vector<std::pair<int, int>>{{BN_CLICKED, 7}}));
    root.Draw(true);
    EXPECT_EQ(PixelAt(g_lpPrimary, 11, 11), 0x30A030u & 0xF8FCF8u) << "the picture behind the caption";
}

TEST_F(ControlsTest, ASelectionLongerThanANewCaptionIsCut)
{
    CRecorder root;
    CDDEdit* e = new CDDEdit(10, 10, 200, 30, "a long caption", 5, 260);
    root.AddChild(e);
    e->SetFocus(true);
    // The selection 2 to 12 reaches past the new two-character text; cut to its end, it leaves the
    // caret at 2, and Z is appended.
    e->SetSel(2, 12);
    e->SetText("ab");
    root.HandleMessage(WM_CHAR, 'Z', 0);
    char text[16];
    EXPECT_STREQ(e->GetText(text, sizeof(text)), "abZ");
    e->SetSel(0, 3);
    e->SetText("");
    // The same with nothing left: the range 0 to 3 must shrink to 0, so Delete finds no character
    // to remove.
    root.HandleMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_STREQ(e->GetText(text, sizeof(text)), "");
}
