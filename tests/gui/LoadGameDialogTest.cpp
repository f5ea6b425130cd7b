// The "Load a Game" dialog: the saved games of the data folder, sorted, without their
// extension; "Load" takes the selected name, "Cancel" ends without one.
#include "GuiTestSupport.h"

#include "gui/DDListBox.h"
#include "gui/DialogTemplate.h"
#include "gui/LoadGameDialog.h"

#include <filesystem>
#include <fstream>
#include <functional>

using namespace guitest;

namespace {

// The dialog with a step of the test in its idle turn.
class CTestLoadDialog : public CLoadGameDialog {
public:
    // The step runs inside DoModal, on the first idle turn after it is set. bDone is raised before
    // the call, so a further idle turn, even one reached from within the step, cannot run it
    // again.
    void OnIdle() override
    {
        if (onIdle && !bDone) {
            bDone = true;
            onIdle(*this);
        }
    }
    // The cast is unchecked and relies on this id belonging to a list box.
    CDDListBox* List() { return static_cast<CDDListBox*>(GetDlgItem(kLoadGameListId)); }
    void Press(int nId) { WndProc(WM_COMMAND, WPARAM(nId), 0); }

    std::function<void(CTestLoadDialog&)> onIdle;
    bool bDone = false;
};

class LoadGameDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_TRUE(SetDialogTemplatesForTest(nullptr, nullptr));
    }
    // The content is one meaningless byte, so a file can be listed only by its name. The temporary
    // stream closes the file before Touch returns.
    void Touch(const std::string& name) { std::ofstream(DataPath(name)) << "x"; }
};

} // namespace

TEST_F(LoadGameDialogTest, ListsTheSavedGamesSortedAndLoadsTheSelectedOne)
{
    for (const char* psz : {"zeta.sav", "Alpha.SAV", "mid.sav", "notes.txt", "mid.sav.new"})
        Touch(psz);
    // A folder with the right extension must stay out of the list, as the three expected items
    // show.
    std::filesystem::create_directories(DataPath("folder.sav"));
    CTestLoadDialog d;
    d.UseOwnMessageLoop();
    std::vector<std::string> items;
    d.onIdle = [&](CTestLoadDialog& self) {
        ExpectPicture(g_lpPrimary, self.m_rcWindow, "load_game_dialog");
        for (int i = 0; i < self.List()->GetCount(); ++i) items.emplace_back(self.List()->GetItemText(i));
        // Index 1 of the sorted list is "mid", though "zeta" was created first.
        self.List()->SetCurSel(1);
        self.Press(IDOK);
    };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(items, (std::vector<std::string>{"Alpha", "mid", "zeta"}));
    EXPECT_EQ(d.GetChosenName(), "mid");
}

TEST_F(LoadGameDialogTest, NothingToLoadGivesAnEmptyNameAndCancelGivesNone)
{
    Touch("notes.txt");
    struct Case {
        int nButton;
        int nResult;
    };
    for (const Case& c : {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}}) {
        CTestLoadDialog d;
        d.UseOwnMessageLoop();
        // Starts at -1 so that a count of 0 also proves the step ran.
        int nCount = -1;
        d.onIdle = [&](CTestLoadDialog& self) {
            nCount = self.List()->GetCount();
            self.Press(c.nButton);
        };
        EXPECT_EQ(d.DoModal(), c.nResult);
        EXPECT_EQ(nCount, 0);
        EXPECT_EQ(d.GetChosenName(), "");
    }
}
