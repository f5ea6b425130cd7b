// The surrender question of a beaten computer player: its picture, its two answers, and the
// computer player resigning on "yes" from inside its update.
#include "GuiTestSupport.h"

#include "ai/AISurrenderDialog.h"
#include "ai/CompPlayer.h"
#include "ai/ProductionPlanner.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "campaign/Career.h"
#include "shell/GameText.h"

#include <string>

using namespace guitest;

namespace {

class SurrenderDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        SetGameText(166, "Yes");
        SetGameText(167, "No");
        SetGameText(1258, "Do you accept the surrender of");
        SetGameText(413, "Player");
        // Text 246 plus the country: both tests use country 1, so the name comes from text 247.
        SetGameText(246 + 1, "Avaria");
    }
    // Builds one script line that clicks the middle of a rectangle: a button from 10 to 50 across
    // and 20 to 40 down gives "100 click 30 30".
    static std::string Click(const RECT& r)
    {
        return "100 click " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) +
               "\n";
    }
};

TEST_F(SurrenderDialogTest, ThePicture)
{
    char szQuestion[256];
    // Indexes count from 0 and the text counts from 1, so player 1 is shown as Player 2.
    ASSERT_TRUE(FormatSurrenderQuestion(szQuestion, sizeof(szQuestion), 1, 1, false));
    EXPECT_STREQ(szQuestion, "Do you accept the surrender of (Player 2) Avaria?");
    class CPictured : public CSurrenderDialog {
    public:
        using CSurrenderDialog::CSurrenderDialog;
        // Runs inside DoModal while the dialog is on the screen, so its picture can be compared
        // there. EndDialog(7) then ends the modal loop, and the 7 comes back from DoModal.
        void OnIdle() override
        {
            ExpectPicture(g_lpPrimary, m_rcWindow, "surrender_question");
            EndDialog(7);
        }
    } dialog(szQuestion);
    EXPECT_STREQ(dialog.GetDlgItem(kSurrenderYes)->Text(), "Yes");
    EXPECT_STREQ(dialog.GetDlgItem(kSurrenderNo)->Text(), "No");
    EXPECT_STREQ(dialog.GetDlgItem(kSurrenderTextId)->Text(), szQuestion);
    EXPECT_EQ(dialog.DoModal(), 7);
}

TEST_F(SurrenderDialogTest, YesResignsAndNoDoesNot)
{
    ResetAllGlobals();
    ASSERT_TRUE(SetDivisionOverride(1));
    g_nHumanPlayers = 1;
    g_nComputerPlayers = 1;
    g_nLocalPlayer = 0;
    CPlayer& computer = g_aPlayers[1];
    computer.m_bComputer = 1;
    computer.m_nCountry = 1;
    computer.m_pPlanner = new CProductionPlanner(&computer);
    computer.m_pCompPlayer = new CCompPlayer(1);
    computer.m_pCompPlayer->m_bSetUp = 1;
    g_GameRules.CreateTeam(nullptr, 0);
    g_GameRules.CreateTeam(nullptr, 1);
    SetSurrenderAnswerer(nullptr);   // the toolkit's modal question

    // A throwaway dialog with another question gives the button places. They are copied out before
    // it is destroyed, and the clicks hit only if the layout doesn't depend on the question's
    // text.
    RECT rcYes{}, rcNo{};
    {
        CSurrenderDialog layout("?");
        rcYes = layout.GetDlgItem(kSurrenderYes)->GetScreenRect();
        rcNo = layout.GetDlgItem(kSurrenderNo)->GetScreenRect();
    }
    // Neither side has armed units and the computer player has no entry door: it is beaten.
    g_nAISlice = 1201;
    // The click has to be scripted before Update, because Update runs the question modally and
    // comes back once it is answered.
    Script(Click(rcNo));
    computer.m_pCompPlayer->Update();
    EXPECT_EQ(computer.m_bQuit, 0);
    g_nAISlice = 1952;
    Script(Click(rcYes));
    computer.m_pCompPlayer->Update();
    EXPECT_EQ(computer.m_bQuit, 1);

    // The test made these two objects, so it deletes them and clears the pointers; the global
    // player array then keeps no dangling address.
    delete computer.m_pCompPlayer;
    computer.m_pCompPlayer = nullptr;
    delete computer.m_pPlanner;
    computer.m_pPlanner = nullptr;
    ClearDivisionOverride();
    ResetAllGlobals();
}

} // namespace
