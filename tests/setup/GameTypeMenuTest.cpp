// The game type menu: the types and their profiles, the summary of the chosen profile, a
// type without profiles, the advanced options left with OK or Back, and the next command.
#include "SetupScreenTest.h"

#include "gui/DDListBox.h"
#include "setup/GameTypeMenu.h"
#include "shell/Shell.h"

#include <cstring>
#include <fstream>

namespace {

// Runs the game type menu on a settings record that the menu changes directly through a pointer.
// Constructing it already fills the list and applies a profile, so most tests need no modal loop
// and send WM_COMMAND messages themselves. A type button sets the style and refills the list, and
// a list command copies the chosen profile into the record. The advanced options work on a copy,
// which CStandInMenu alters in place of the real screen, and the result decides whether the copy
// is taken over.
class GameTypeMenuTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        // The base class goes first: the settings file and the game text below replace what it has
        // set up.
        SetupScreenTest::SetUp();
        // Two profiles of All Out War, one of Capture the Flag, none of the other types.
        std::ofstream(DataPath("KOLVANE.INI"), std::ios::binary | std::ios::trunc)
            << "[GameProfiles]\r\nAutoSave=0\r\nNum.1.0=2\r\nP1.0.1=1.0.Alpha\r\nP1.0.2=1.0.Beta\r\n"
               "Num.1.2=1\r\nP1.2.1=1.2.Flags\r\n"
               "[1.0.Alpha]\r\nPlayStyle=1\r\nStyle=0\r\nUnit.Max=300\r\n"
               "[1.0.Beta]\r\nPlayStyle=1\r\nStyle=0\r\nUnit.Max=200\r\n"
               "[1.2.Flags]\r\nPlayStyle=1\r\nStyle=2\r\nFlag.Radius=250\r\n";
        SetGameText(628, "Settings");
        m_Settings.SetDefaults();
        m_Settings.m_nPlayStyle = 1;
        m_Settings.m_nStyle = 0;
    }
    // Gives null when the control is missing or is no list box, which the first test checks before
    // it uses the list.
    static CDDListBox* List(CGameTypeMenu& menu) { return dynamic_cast<CDDListBox*>(menu.GetDlgItem(IDC_PROFILE_LIST)); }
    static std::string Summary(CGameTypeMenu& menu)
    {
        const CDDWindow* p = menu.GetDlgItem(IDC_SETTINGS_SUMMARY);
        return p && p->Text() ? p->Text() : "";
    }
    CGameSettings m_Settings;
};

// The advanced options replaced by a stand-in that changes the copy and leaves with a result.
class CStandInMenu : public CGameTypeMenu {
public:
    CStandInMenu(CGameSettings* pSettings, int nResult) : CGameTypeMenu(pSettings), m_nResult(nResult) {}
    // Only the copy is written here. The record behind the menu changes after the return, and only
    // if the result is IDOK.
    int RunAdvancedOptions(CGameSettings* pCopy) override
    {
        // What the pages of the real screen store on OK: no fuel, at most 100 units.
        pCopy->m_nInitialFuel = 0;
        pCopy->m_nUnitMax = 100;
        // In lower case on purpose: the list holds "Beta", so the search for the name must ignore
        // case.
        std::strcpy(pCopy->m_szProfileName, "beta");
        return m_nResult;
    }
    int m_nResult;
};

TEST_F(GameTypeMenuTest, TheFirstProfileOfTheTypeIsAppliedAndSummed)
{
    CGameTypeMenu menu(&m_Settings);
    CDDListBox* pList = List(menu);
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetCount(), 2);
    EXPECT_STREQ(pList->GetItemText(0), "Alpha");
    EXPECT_STREQ(pList->GetItemText(1), "Beta");
    EXPECT_EQ(pList->GetCurSel(), 0);
    EXPECT_STREQ(m_Settings.m_szProfileName, "Alpha");
    EXPECT_EQ(m_Settings.m_nUnitMax, 300);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // summary begins with the heading.
    EXPECT_EQ(Summary(menu).rfind("Settings\n\n", 0), 0u) << Summary(menu);
    EXPECT_EQ(menu.IsDlgButtonChecked(IDC_GAMETYPE_FIRST), 1);

    pList->SetCurSel(1);
    // The test plays the part of the list box here and sends the command a click would cause, with
    // the new selection already set.
    menu.WndProc(WM_COMMAND, IDC_PROFILE_LIST, 0);
    EXPECT_STREQ(m_Settings.m_szProfileName, "Beta");
    EXPECT_EQ(m_Settings.m_nUnitMax, 200);

    // Another type applies its first profile at once.
    menu.WndProc(WM_COMMAND, IDC_GAMETYPE_FIRST + 2, 0);
    EXPECT_EQ(m_Settings.m_nStyle, 2);
    EXPECT_STREQ(m_Settings.m_szProfileName, "Flags");
    EXPECT_EQ(m_Settings.m_nFlagRadius, 250);
    EXPECT_EQ(menu.IsDlgButtonChecked(IDC_GAMETYPE_FIRST), 0);
    EXPECT_EQ(menu.IsDlgButtonChecked(IDC_GAMETYPE_FIRST + 2), 1);
    EXPECT_EQ(g_bSettingsPreview, 0) << "the summary's flag is cleared again";
}

TEST_F(GameTypeMenuTest, ATypeWithoutProfilesShowsAnEmptyListAndKeepsTheSummary)
{
    CGameTypeMenu menu(&m_Settings);
    const std::string summary = Summary(menu);
    const CGameSettings before = m_Settings;
    // Style 1 has no entries in the file. The style is stored all the same, while the name and
    // values of the profile applied before stay in the record.
    menu.WndProc(WM_COMMAND, IDC_GAMETYPE_FIRST + 1, 0);
    EXPECT_EQ(List(menu)->GetCount(), 0);
    EXPECT_EQ(Summary(menu), summary) << "the label is left as it was";
    EXPECT_EQ(m_Settings.m_nStyle, 1) << "the type just chosen stands";
    EXPECT_STREQ(m_Settings.m_szProfileName, before.m_szProfileName);
    EXPECT_EQ(m_Settings.m_nUnitMax, before.m_nUnitMax);
}

TEST_F(GameTypeMenuTest, AdvancedOptionsLeftWithOKStandAndWithBackChangeNothing)
{
    {
        CStandInMenu menu(&m_Settings, IDOK);
        menu.WndProc(WM_COMMAND, IDC_ADVANCED, 0);
        EXPECT_EQ(m_Settings.m_nInitialFuel, 0) << "though the list was filled anew";
        // Alpha holds 300 and Beta 200, so 100 shows that refilling the list and selecting the
        // name did not apply a profile over the options.
        EXPECT_EQ(m_Settings.m_nUnitMax, 100);
        EXPECT_STREQ(m_Settings.m_szProfileName, "beta");
        EXPECT_EQ(List(menu)->GetCurSel(), 1) << "the name is found without regard to case";
    }
    {
        // A name the list does not hold selects nothing.
        struct CUnlisted : CStandInMenu {
            using CStandInMenu::CStandInMenu;
            int RunAdvancedOptions(CGameSettings* pCopy) override
            {
                CStandInMenu::RunAdvancedOptions(pCopy);
                std::strcpy(pCopy->m_szProfileName, "Gamma");
                return IDOK;
            }
        } unlisted(&m_Settings, IDOK);
        unlisted.WndProc(WM_COMMAND, IDC_ADVANCED, 0);
        EXPECT_EQ(List(unlisted)->GetCurSel(), -1);
        EXPECT_STREQ(m_Settings.m_szProfileName, "Gamma");
    }
    {
        // Constructing a menu can itself apply a profile. This one does so before the snapshot is
        // taken, so the comparison below covers only what the second menu does.
        CGameTypeMenu fresh(&m_Settings);
        const CGameSettings before = m_Settings;
        CStandInMenu menu(&m_Settings, IDCANCEL);
        menu.WndProc(WM_COMMAND, IDC_ADVANCED, 0);
        EXPECT_EQ(std::memcmp(&before, &m_Settings, sizeof before), 0) << "Back changes nothing";
    }
}

TEST_F(GameTypeMenuTest, OKGoesOnToThePlayerSetUpOrTheBriefingRoomAndBackToThePlayStyles)
{
    // Restored by the last line. The checks are EXPECTs, which do not leave the test, so a failed
    // one still reaches it.
    const int32_t bNetwork = g_bNetworkPlay;
    g_bNetworkPlay = 0;
    EXPECT_EQ(GameTypeMenuNextCommand(true), 19022);
    EXPECT_EQ(GameTypeMenuNextCommand(false), 19020);
    g_bNetworkPlay = 1;
    EXPECT_EQ(GameTypeMenuNextCommand(true), 19056);
    EXPECT_EQ(GameTypeMenuNextCommand(false), 19020);
    g_bNetworkPlay = bNetwork;
}

TEST_F(GameTypeMenuTest, BackKeepsWhatTheMenuChanged)
{
    CHookedScreen<CGameTypeMenu> menu(
        [](CHookedScreen<CGameTypeMenu>& s, int) {
            // The hook switches the type and then ends the modal loop with IDCANCEL. Unlike Back
            // in the advanced options, this undoes nothing, because the menu works on the record
            // itself.
            s.WndProc(WM_COMMAND, IDC_GAMETYPE_FIRST + 2, 0);
            return IDCANCEL;
        },
        &m_Settings);
    EXPECT_EQ(menu.DoModal(), IDCANCEL);
    EXPECT_EQ(m_Settings.m_nStyle, 2);
    EXPECT_STREQ(m_Settings.m_szProfileName, "Flags");
}

} // namespace
