// The advanced game options: what each page shows of the settings and what it stores back
// (values its lists do not offer, the clamps, the limits that go together, the scoring that
// must count), the tabs of each style, and what OK, Back and the profile switches leave in
// the caller's record and the settings file.
#include "SetupScreenTest.h"

#include "gui/DDComboBox.h"
#include "gui/RangeControls.h"
#include "setup/AdvancedOptions.h"
#include "setup/OptionPages.h"

#include <cstring>

namespace {

// Builds option pages over a settings record, works their controls as a player would and compares
// the record afterwards. Constructing a page fills its controls from the record, and StoreControls
// writes them back, so a value the controls cannot show may change on the way. The linked time
// limits are the exception: OnCommand stores them at once. The full screen works on a copy of the
// caller's record and hands it over on OK, not on Back. The fixture starts from default settings
// and loads the few texts the labels need.
class AdvancedOptionsTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        m_Settings.SetDefaults();
        // Fields and labels take their words from numbered game texts, so these are set before any
        // page is built.
        for (const auto& [n, psz] : std::vector<std::pair<int, const char*>>{{279, "Unlimited"}, {281, "Unlimited"},
                                                                           {625, "metres"}, {822, "x"}})
            SetGameText(n, psz);
    }
    // Gives null both for a control that does not exist and for one of another kind.
    static CDDComboBox* Combo(CDDDialog& page, int nId) { return dynamic_cast<CDDComboBox*>(page.GetDlgItem(nId)); }
    static std::string Field(CDDDialog& page, int nId)
    {
        const CDDWindow* p = page.GetDlgItem(nId);
        // A missing control and an empty field both read as "", so tests that care about existence
        // ask for the control itself.
        return p && p->Text() ? p->Text() : "";
    }
    static CDDTrackBar* Track(CDDDialog& page, int nId) { return dynamic_cast<CDDTrackBar*>(page.GetDlgItem(nId)); }
    // A trackbar moved by the player: its position, and its notice to the page.
    static void Move(CDDDialog& page, int nId, int nPos)
    {
        CDDTrackBar* p = Track(page, nId);
        ASSERT_NE(p, nullptr) << nId;
        p->SetPos(nPos);
        // Setting the position does not tell the page. The message does, with the trackbar in
        // lParam to show which one moved, and the page then renews the label beside it.
        page.WndProc(WM_HSCROLL, DDSB_THUMBRELEASED, LPARAM(p));
    }
    CGameSettings m_Settings;
};

TEST_F(AdvancedOptionsTest, TheTimePageShowsOnlyWhatItsListsHold)
{
    m_Settings.m_nStyle = 3;
    m_Settings.m_nTimeTurn = 25;
    m_Settings.m_nTimeTotal = 20;
    CTimeOptionsPage page(&m_Settings);
    EXPECT_EQ(Field(page, IDC_TIME_TURN), "") << "25 is no item of the list";
    EXPECT_EQ(Field(page, IDC_TIME_TOTAL), "20");
    EXPECT_EQ(Field(page, IDC_TIME_ATTACK), "Unlimited");
    // Storing an untouched page changes the record: 25 was shown as an empty field and comes back
    // as -1, while 20 and the unlimited attack time survive the round trip.
    page.StoreControls();
    EXPECT_EQ(m_Settings.m_nTimeTurn, -1) << "an empty field stores no limit";
    EXPECT_EQ(m_Settings.m_nTimeTotal, 20);
    EXPECT_EQ(m_Settings.m_nTimeAttack, -1);
    EXPECT_EQ(m_Settings.m_nTimeSelect, 0);
}

TEST_F(AdvancedOptionsTest, LimitsThatGoTogetherFollowEachOther)
{
    CTimeOptionsPage page(&m_Settings);
    // This changes just the field. The page reacts to the notice sent next, which stores the
    // number and adjusts the limit that depends on it.
    ShowNumberInCombo(Combo(page, IDC_TIME_SCOUT), 5);
    EXPECT_EQ(page.OnCommand(IDC_TIME_SCOUT, CBN_SELENDOK, nullptr), 1);
    EXPECT_EQ(m_Settings.m_nTimeScout, 5);
    EXPECT_EQ(m_Settings.m_nTimeAttack, 5) << "the attack comes no earlier than the scouting";
    EXPECT_EQ(Field(page, IDC_TIME_ATTACK), "5");
    ShowNumberInCombo(Combo(page, IDC_TIME_DESIGN), 3);
    EXPECT_EQ(page.OnCommand(IDC_TIME_DESIGN, CBN_SELENDOK, nullptr), 1);
    EXPECT_EQ(m_Settings.m_nTimeDesign, 3);
    // Choosing a design limit also switches this setting to 1.
    EXPECT_EQ(m_Settings.m_nTimeSelect, 1);
    EXPECT_EQ(page.OnCommand(IDC_TIME_TOTAL, CBN_CLOSEUP, nullptr), 1);
    // An id the page does not know is reported as not handled.
    EXPECT_EQ(page.OnCommand(4711, CBN_SELENDOK, nullptr), 0);
}

TEST_F(AdvancedOptionsTest, TheResourcePageStoresWhatItOffers)
{
    {
        CResourceOptionsPage page(&m_Settings);
        EXPECT_EQ(Field(page, IDC_RES_FUEL), "") << "the default 1000 is no item";
        EXPECT_EQ(Field(page, IDC_RES_STEEL), "20000");
        EXPECT_EQ(Field(page, IDC_RES_DEPOSIT_VALUE), "100%");
        page.StoreControls();
        // An empty resource field stores 0, unlike an empty time field, which stores -1.
        EXPECT_EQ(m_Settings.m_nInitialFuel, 0);
    }
    // In Skirmish only the credits are there.
    CGameSettings skirmish;
    skirmish.SetDefaults();
    // The play style has to be set before the page is built, because it decides which controls are
    // created.
    skirmish.m_nPlayStyle = 0;
    CResourceOptionsPage page(&skirmish);
    EXPECT_EQ(page.GetDlgItem(IDC_RES_FUEL), nullptr);
    ShowNumberInCombo(Combo(page, IDC_RES_CREDITS), 500000);
    page.StoreControls();
    EXPECT_EQ(skirmish.m_nInitialCredits, 500000);
    // The page has no controls for fuel and deposit in this style, so storing leaves their
    // defaults alone and does not write the 0 of an empty field.
    EXPECT_EQ(skirmish.m_nInitialFuel, 1000);
    EXPECT_EQ(skirmish.m_nInitialDeposit, 10);
}

TEST_F(AdvancedOptionsTest, TheUnitPageClampsItsFieldsAndLabelsItsFactors)
{
    CUnitOptionsPage page(&m_Settings);
    EXPECT_EQ(Field(page, IDC_UNIT_MAX), "1024");
    page.SetDlgItemText(IDC_UNIT_INITIAL, "-5");
    page.SetDlgItemText(IDC_UNIT_WORKERS, "");
    // A character that is no digit counts as 0 but keeps its place: "7x" gives 7 * 10 + 0 = 70,
    // and "-5" gives 0 * 10 + 5 = 5.
    page.SetDlgItemText(IDC_UNIT_CUSTOM, "7x");
    Move(page, IDC_UNIT_AMMO, 20);
    Move(page, IDC_UNIT_FUEL, 20);
    Move(page, IDC_UNIT_INCREASE, 15);
    EXPECT_EQ(Field(page, IDC_UNIT_AMMO_VALUE), "Unlimited");
    EXPECT_EQ(Field(page, IDC_UNIT_FUEL_VALUE), "1100%");
    // The position counts tenths: 15 is shown as 1.5.
    EXPECT_EQ(Field(page, IDC_UNIT_INCREASE_VALUE), "1.5");
    page.StoreControls();
    EXPECT_EQ(m_Settings.m_nUnitMax, 100) << "1024 clamped";
    EXPECT_EQ(m_Settings.m_nUnitInitial, 5) << "\"-\" reads as 0";
    EXPECT_EQ(m_Settings.m_nUnitWorkers, 1) << "an empty field stores the lower bound";
    EXPECT_EQ(m_Settings.m_nUnitCustom, 70);
    EXPECT_EQ(m_Settings.m_nUnitAmmo, 20);
    EXPECT_EQ(m_Settings.m_nUnitIncrease, 15);
    const struct {
        int v;
        const char *pszFactor, *pszAmmo;
    } labels[] = {{1, "10%", "10%"}, {10, "100%", "100%"}, {11, "200%", "150%"}, {19, "1000%", "550%"}, {20, "1100%", "Unlimited"}};
    for (const auto& l : labels) {
        EXPECT_EQ(FactorLabel(l.v), l.pszFactor) << l.v;
        EXPECT_EQ(AmmoFactorLabel(l.v), l.pszAmmo) << l.v;
    }
    // The cut comes before the clamp. Reading all eight digits first would give the upper bound
    // 999999 instead.
    EXPECT_EQ(ReadDigitsClamped("12345678", 1, 999999), 123456) << "six characters are read";
}

TEST_F(AdvancedOptionsTest, SomePartOfTheScoreAlwaysCounts)
{
    {
        CScoringOptionsPage page(&m_Settings);
        for (int nId : {int(IDC_SCORE_LMS), int(IDC_SCORE_KR), int(IDC_SCORE_DR), int(IDC_SCORE_RR), int(IDC_SCORE_RM)})
            Move(page, nId, 0);
        EXPECT_EQ(Field(page, 1008), "10/0");
        // Written into the record after the page was built, so the zeros checked below come from
        // StoreControls.
        m_Settings.m_nFlagFH = m_Settings.m_nFlagFT = 3;
        page.StoreControls();
        EXPECT_EQ(m_Settings.m_nScoreDR, 1) << "every weight 0 makes the damage ratio count";
        EXPECT_EQ(m_Settings.m_nFlagFH, 0) << "the flags count only in Capture the Flag";
        EXPECT_EQ(m_Settings.m_nFlagFT, 0);
    }
    // Capture the Flag without a time limit: the flag holders' row is hidden, but read.
    m_Settings.m_nStyle = 2;
    m_Settings.m_nTimeTotal = -1;
    m_Settings.m_nScoreRR = m_Settings.m_nScoreRM = 5;
    CScoringOptionsPage page(&m_Settings);
    const CDDWindow* pHolders = page.GetDlgItem(IDC_SCORE_FH);
    ASSERT_NE(pHolders, nullptr);
    EXPECT_FALSE(pHolders->GetStyle() & WS_VISIBLE);
    // The hidden trackbar can still be moved, and its position is stored like that of a visible
    // one.
    Move(page, IDC_SCORE_FH, 4);
    page.StoreControls();
    EXPECT_EQ(m_Settings.m_nFlagFH, 4);
    EXPECT_EQ(m_Settings.m_nScoreRR, 0) << "Capture the Flag counts no resources";
    EXPECT_EQ(m_Settings.m_nScoreRM, 0);
}

TEST_F(AdvancedOptionsTest, TheOtherPagesRoundAndClampAsTheyShow)
{
    m_Settings.m_fSpeed = 1.25f;
    m_Settings.m_nFlagRadius = 1000;
    m_Settings.m_nNightIntensity = 10;
    m_Settings.m_nHuntFlags = m_Settings.m_nFlagFlag = 3;
    {
        CMiscOptionsPage page(&m_Settings);
        // The trackbar counts tenths: 1.25 is 12.5 steps, rounded up to 13, and storing makes the
        // speed 1.3.
        EXPECT_EQ(Track(page, IDC_MISC_SPEED)->GetPos(), 13);
        EXPECT_EQ(Field(page, IDC_MISC_SPEED_VALUE), "1.3 x");
        page.StoreControls();
        EXPECT_FLOAT_EQ(m_Settings.m_fSpeed, 1.3f);
    }
    {
        CFlagOptionsPage page(&m_Settings);
        EXPECT_EQ(Field(page, IDC_FLAG_RADIUS_VALUE), "1000 metres") << "the setting, not the clamped position";
        EXPECT_EQ(Track(page, IDC_FLAG_RADIUS)->GetPos(), 800);
        page.StoreControls();
        // Storing reads the trackbar, not the label. Its range ends at 800, so opening and storing
        // the page lowers a radius of 1000.
        EXPECT_EQ(m_Settings.m_nFlagRadius, 800);
        EXPECT_EQ(m_Settings.m_nFlagFlag, 2) << "bit 0 cleared, bit 1 from the check box";
    }
    {
        CHuntOptionsPage page(&m_Settings);
        page.StoreControls();
        // The setting was 3, bits 0 and 1; storing clears bit 0 and leaves 2.
        EXPECT_EQ(m_Settings.m_nHuntFlags, 2);
    }
    {
        // The day is stored as typed, 0 included; the night's intensity becomes 5.
        CSunOptionsPage page(&m_Settings);
        page.SetDlgItemText(IDC_SUN_LENGTH, "0");
        page.StoreControls();
        EXPECT_EQ(m_Settings.m_nDayLength, 0);
        EXPECT_EQ(m_Settings.m_nNightIntensity, 5);
    }
    {
        // Starting from 0 shows that the two bits come from the check boxes alone.
        m_Settings.m_nOptions = 0;
        CTurnBasedOptionsPage page(&m_Settings);
        page.CheckDlgButton(IDC_TURN_PLANS, 1);
        page.CheckDlgButton(IDC_TURN_DESIGN, 1);
        page.StoreControls();
        EXPECT_EQ(m_Settings.m_nOptions, 0x40000 | 0x80000);
    }
}

TEST_F(AdvancedOptionsTest, EachStyleHasItsTabsAndBackLeavesTheCallersRecord)
{
    for (int nStyle = 0; nStyle < 4; ++nStyle) {
        m_Settings.m_nStyle = nStyle;
        CAdvancedOptionsScreen screen(&m_Settings);
        // Tab buttons are numbered from 100. Six pages use 100 to 105 and a seventh adds 106,
        // which is why style 0 has no such button. The first tab starts out selected.
        EXPECT_EQ(screen.PageCount(), nStyle == 0 ? 6 : 7) << nStyle;
        EXPECT_EQ(screen.GetDlgItem(106) != nullptr, nStyle != 0) << nStyle;
        EXPECT_EQ(screen.IsDlgButtonChecked(100), 1);
    }
    m_Settings.m_nStyle = 0;
    const CGameSettings before = m_Settings;
    CHookedScreen<CAdvancedOptionsScreen> screen(
        [](CHookedScreen<CAdvancedOptionsScreen>& s, int) {
            // The hook runs inside DoModal in place of the player. It edits the screen's own
            // record, changes the tab and then goes back, so neither the edit nor what a tab
            // change stores may reach the caller.
            s.m_Settings.m_nUnitMax = 77;
            s.OnCommand(102, 0);
            return s.OnCommand(IDCANCEL, 0) ? 0 : IDCANCEL;
        },
        &m_Settings);
    EXPECT_EQ(screen.DoModal(), IDCANCEL);
    // Comparing the whole record catches a change in any field, not just in the one edited.
    EXPECT_EQ(std::memcmp(&before, &m_Settings, sizeof before), 0) << "Back changes nothing";
}

TEST_F(AdvancedOptionsTest, OKStoresThePagesAndSavesTheProfileWhenAutoSaveIsOn)
{
    for (const bool bAutoSave : {true, false}) {
        SCOPED_TRACE(bAutoSave);
        // The names differ, so the profile saved in the first round cannot be taken for one saved
        // in the second.
        const char* pszName = bAutoSave ? "On" : "Off";
        std::strcpy(m_Settings.m_szProfileName, pszName);
        // Written before the screen is built, so the screen finds the wanted state in the settings
        // file.
        WriteIniInt("GameProfiles", "AutoSave", bAutoSave ? 1 : 0);
        CHookedScreen<CAdvancedOptionsScreen> screen(
            [](CHookedScreen<CAdvancedOptionsScreen>& s, int) {
                s.OnCommand(IDOK, 0);
                return 0;
            },
            &m_Settings);
        EXPECT_EQ(screen.DoModal(), IDOK);
        // The hook pressed OK without opening a tab, so OK has to store the pages that were not
        // brought to the front as well.
        EXPECT_EQ(m_Settings.m_nUnitMax, 100) << "the units page stored its clamp";
        EXPECT_EQ(m_Settings.m_nInitialFuel, 0) << "the resource page stored its empty fuel field";
        EXPECT_EQ(GameProfileExists(1, 0, pszName), bAutoSave);
        EXPECT_EQ(int(ReadIniInt("GameProfiles", "AutoSave", -1)), bAutoSave ? 1 : 0);
        // The fallback of -1 keeps a missing entry apart from a stored 0.
        EXPECT_EQ(int(ReadIniInt("GameProfiles", "AutoConfig", -1)), 1);
    }
}

TEST_F(AdvancedOptionsTest, TheSaveScreensNameCutsToTheProfilesField)
{
    // The description starts empty, so the text found at the end comes from SaveProfile.
    m_Settings.SetDescription("");
    CAdvancedOptionsScreen screen(&m_Settings);
    // A name of 200 characters is longer than the profile's field. The file and the screen's
    // record must both use the cut name, or the profile could not be found again by the name the
    // record holds.
    screen.SaveProfile(std::string(200, 'n').c_str(), "a description");
    const std::string name(kProfileNameChars, 'n');
    EXPECT_TRUE(GameProfileExists(1, 0, name.c_str()));
    EXPECT_EQ(std::string(screen.m_Settings.m_szProfileName), name);
    // One more character than the longest description, for the terminating zero.
    char szDescription[kProfileDescriptionChars + 1];
    screen.m_Settings.GetDescription(szDescription);
    EXPECT_STREQ(szDescription, "a description");
}

} // namespace
