#include "GuiTestSupport.h"

#include "gui/ReplayEndDialog.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

using namespace guitest;

namespace {

class ReplayEndDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        SetGameText(171, "The replay has ended.");
        // The button's picture: a plate with a darker edge and a mark in the middle.
        WritePicture(DataPath("repok.bmp"), 70, 32, [](int x, int y, int w, int h) -> uint32_t {
            if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) return 0x806020;
            return (x > 28 && x < 42 && y > 10 && y < 22) ? 0x40C040 : 0x203048;
        });
    }
};

TEST_F(ReplayEndDialogTest, ThePicture)
{
    class CPictured : public CReplayEndDialog {
    public:
        void OnIdle() override
        {
            ExpectPicture(g_lpPrimary, m_rcWindow, "replay_end_dialog");
            EndDialog(1);
        }
    } dialog;
    EXPECT_EQ(dialog.m_rcWindow.right - dialog.m_rcWindow.left, 300);
    EXPECT_EQ(dialog.m_rcWindow.bottom - dialog.m_rcWindow.top, 150);
    EXPECT_EQ(dialog.DoModal(), 1);
}

TEST_F(ReplayEndDialogTest, TheButtonEndsIt)
{
    // The dialog lies centred at (170, 165): its button covers (285..355, 255..287); a click
    // beside it does nothing.
    Script("100 click 250 271\n200 click 320 271\n");
    EXPECT_EQ(ShowReplayEndDialog(), 1);
}

TEST_F(ReplayEndDialogTest, AnAutomaticDemoGoesOnWithoutIt)
{
    // Nobody confirms the end of a demo: without a click the dialog is not waited for.
    g_bDemoMode = 1;
    const int nResult = ShowReplayEndDialog();
    g_bDemoMode = 0;
    EXPECT_EQ(nResult, 1);
}

} // namespace
