// The lobby's tournament options window in this process on the set-up screens' bench, under a
// pinned time zone (UTC) and a pinned calendar clock: what an empty block opens with, when OK
// shows, what OK stores as server times, the pair of exclusive rules and the arena sliders.
#include "../setup/SetupScreenTest.h"

#include "PinnedCalendar.h"
#include "StarterTexts.h"

#include "gui/DDControls.h"
#include "gui/RangeControls.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyModel.h"
#include "lobby/TournamentOptionsScreen.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Seconds since 1970 of a UTC date and time.
std::tm TourFields(uint32_t dwTime)
{
    // The fields come out in UTC whatever the TZ setting, with tm_mon counted from 0, so March is
    // 2.
    const std::time_t t = std::time_t(dwTime);
    std::tm f{};
    gmtime_r(&t, &f);
    return f;
}

// Each test builds its window over m_Info after SetUp has pinned the clock, because the window
// takes its default start from the current time. Controls are then driven in one of three ways:
// messages handed to WndProc, clicks through Click, or a script played while the window runs
// modally. The results are read back from the controls or from m_Info.
class TournamentOptionsTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        // Wednesday 10 March 2027, 12:34 UTC.
        m_pCalendar = std::make_unique<CPinnedCalendar>(UtcSeconds(2027, 3, 10, 12, 34));
        // The model is global and one test gives it a clock difference, which would shift the
        // stored times of later tests if it stayed.
        g_LobbyModel = CLobbyModel();
        ReadStarterTexts();
        m_Info = MakeLobbyGameInfo();
    }
    void TearDown() override
    {
        g_LobbyModel = CLobbyModel();
        // Resetting the pointer here puts the zone and clock back before the base class cleans up;
        // left to the member's destructor, it would happen only after TearDown.
        m_pCalendar.reset();
        SetupScreenTest::TearDown();
    }
    // A missing control and one without text both read as "", so a wrong id fails the comparison
    // instead of crashing.
    static std::string Text(CDDDialog& w, int nId)
    {
        const CDDWindow* p = w.GetDlgItem(nId);
        return p && p->Text() ? p->Text() : "";
    }
    // False also covers a missing control or one that is not a toggle, so only a true answer
    // proves that the control exists.
    static bool Checked(CDDDialog& w, int nId)
    {
        const CDDToggle* p = dynamic_cast<const CDDToggle*>(w.GetDlgItem(nId));
        return p && p->GetCheck() != 0;
    }
    static bool Enabled(CDDDialog& w, int nId)
    {
        const CDDWindow* p = w.GetDlgItem(nId);
        return p && !(p->GetStyle() & WS_DISABLED);
    }
    // OK is hidden rather than disabled when the fields are bad, so the visible bit is what
    // counts.
    static bool OkShown(CDDDialog& w)
    {
        const CDDWindow* p = w.FindChild(IDOK);
        return p && (p->GetStyle() & WS_VISIBLE) != 0;
    }
    // Types into a field as an edit change does: the text, then its change notice.
    static void Enter(CDDDialog& w, int nId, const char* pszText)
    {
        w.GetDlgItem(nId)->SetText(pszText);
        // The low word carries the control's id and the high word the notice, as in an edit
        // field's own message. It makes the window check its fields again; tests that call SetText
        // alone follow it with Validate.
        w.WndProc(WM_COMMAND, WPARAM(nId) | (WPARAM(EN_CHANGE) << 16), 0);
    }
    // A mouse click on the middle of a control, through the window's own message handling
    // (which passes a disabled control by).
    static void Click(CDDDialog& w, int nId)
    {
        const RECT r = w.GetDlgItem(nId)->GetScreenRect();
        const LPARAM at = Point((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        // The qualified call runs CDDDialog's own handler even where a derived window overrides
        // it. Press and release land on the same point, which makes them one click.
        w.CDDDialog::HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        w.CDDDialog::HandleMessage(WM_LBUTTONUP, 0, at);
    }

    // The window keeps a pointer to this block and writes into it, so the block has to outlive the
    // window.
    LobbyGameInfo m_Info{};
    std::unique_ptr<CPinnedCalendar> m_pCalendar;
};

TEST_F(TournamentOptionsTest, AnEmptyBlockOpensWithTheDefaultsTwoHoursAhead)
{
    // The clock stands at 12:34, so the start and the daily time both open at 14:34 on the same
    // day.
    CTournamentOptionsScreen w(&m_Info);
    for (int nId : {TOPT_FORMAT_FIRST, TOPT_FIXED_ARENA, TOPT_KNOCKOUT}) EXPECT_TRUE(Checked(w, nId)) << nId;
    for (int nId = TOPT_FORMAT_FIRST + 1; nId <= TOPT_FORMAT_LAST; ++nId) EXPECT_FALSE(Checked(w, nId)) << nId;
    EXPECT_FALSE(Checked(w, TOPT_RANKED));
    EXPECT_FALSE(Checked(w, TOPT_OPEN_LANDSCAPE));
    const struct {
        int nId;
        const char* pszText;
    } fields[] = {{TOPT_DAY, "10"},        {TOPT_MONTH, "3"},         {TOPT_YEAR, "2027"}, {TOPT_HOUR, "14"},
                  {TOPT_MINUTE, "34"},     {TOPT_DAILY_HOUR, "14"},   {TOPT_DAILY_MINUTE, "34"},
                  {TOPT_LENGTH, "7"},      {TOPT_COUNT, "1"}};
    for (const auto& f : fields) EXPECT_EQ(Text(w, f.nId), f.pszText) << f.nId;
    EXPECT_TRUE(OkShown(w));
    EXPECT_EQ(Text(w, TOPT_SIZE_LABEL), "Arena size = 3.0k");
    EXPECT_EQ(Text(w, TOPT_HEIGHT_LABEL), "100% hills");
    // The clock line shows the present time, not the proposed start, and ends in a line break.
    EXPECT_EQ(Text(w, TOPT_CLOCK), "Time: Wed Mar 10 12:34:00 2027\n");

    // The ranked rule stays disabled for the whole run, even once the cup is unchecked.
    EXPECT_FALSE(Enabled(w, TOPT_RANKED));
    Click(w, TOPT_KNOCKOUT);
    EXPECT_FALSE(Checked(w, TOPT_KNOCKOUT));
    EXPECT_FALSE(Enabled(w, TOPT_RANKED));
    // The click lands on a disabled control and must change nothing, although the rule that
    // excludes it is now off.
    Click(w, TOPT_RANKED);
    EXPECT_FALSE(Checked(w, TOPT_RANKED));
}

// The two hours are added to the hour field without a carry into the day: 22 gives 24 and 23 gives
// 25. Both are out of range, so OK stays hidden until both hour fields are corrected.
TEST_F(TournamentOptionsTest, OpenedAtTenAtNightTheStartHourIsTwentyFourUntilCorrected)
{
    for (int nHour : {22, 23}) {
        PlatformSetCalendarTime(UtcSeconds(2027, 3, 10, nHour, 5));
        CTournamentOptionsScreen w(&m_Info);
        EXPECT_EQ(Text(w, TOPT_HOUR), std::to_string(nHour + 2));
        EXPECT_EQ(Text(w, TOPT_DAILY_HOUR), std::to_string(nHour + 2));
        EXPECT_FALSE(OkShown(w)) << nHour;
        Enter(w, TOPT_HOUR, "23");
        EXPECT_FALSE(OkShown(w)) << "the daily hour is still out of range";
        // No change notice is sent here, so the explicit Validate has to do the check; it returns
        // the verdict and also shows or hides OK.
        w.GetDlgItem(TOPT_DAILY_HOUR)->SetText("23");
        EXPECT_TRUE(w.Validate()) << nHour << ": 23:05 lies ahead";
        EXPECT_TRUE(OkShown(w));
    }
}

TEST_F(TournamentOptionsTest, EachFaultOfTheScheduleHidesOk)
{
    // Each case spoils one field of a freshly opened, valid window, so the hidden OK can be put
    // down to that field alone.
    const struct Case {
        const char* what;
        int nId;
        const char* pszText;
    } cases[] = {
        {"a start in the past", TOPT_HOUR, "12"},   // 12:34 today is not after 12:34:00 plus the run
        {"a start a day back", TOPT_DAY, "9"},
        {"a daily time before the start", TOPT_DAILY_HOUR, "13"},
        {"a length of 0 days", TOPT_LENGTH, "0"},
        {"a count of 0", TOPT_COUNT, "0"},
        {"a day of 32", TOPT_DAY, "32"},
        {"month 13", TOPT_MONTH, "13"},
        {"a minute of 60", TOPT_MINUTE, "60"},
        {"a day that is no number", TOPT_DAY, "x"},
        {"year 0", TOPT_YEAR, "0"},
    };
    for (const Case& c : cases) {
        // The extra 30 seconds put the clock at 12:34:30. Hour 12 then gives a start of 12:34:00,
        // which is already past.
        PlatformSetCalendarTime(UtcSeconds(2027, 3, 10, 12, 34) + 30);
        CTournamentOptionsScreen w(&m_Info);
        ASSERT_TRUE(OkShown(w)) << c.what;
        w.GetDlgItem(c.nId)->SetText(c.pszText);
        EXPECT_FALSE(w.Validate()) << c.what;
        EXPECT_FALSE(OkShown(w)) << c.what;
        // Return with OK hidden stores nothing and keeps the window open.
        w.WndProc(WM_COMMAND, IDOK, 0);
        // The block is shared by all the cases and not remade between them, so a value stored in
        // an earlier round would show up here too.
        EXPECT_EQ(m_Info.dwStartTime, 0u) << c.what;
        EXPECT_EQ(m_Info.dwCount, 0u) << c.what;
    }
}

TEST_F(TournamentOptionsTest, ThirtyFirstFebruaryIsStoredAsTheDayItRunsInto)
{
    // February 2029 has 28 days, so its 31st runs three days over, to 3 March. In the leap year
    // 2028 it runs two days over, to 2 March.
    const struct {
        const char* year;
        int nMarchDay;
    } cases[] = {{"2029", 3}, {"2028", 2}};
    for (const auto& c : cases) {
        // The OK of the round before filled the block, and a filled block opens with its own
        // values instead of the defaults.
        m_Info = MakeLobbyGameInfo();
        // The server's clock is 120 seconds ahead of the local one, and the window must add this
        // to each time it stores.
        g_LobbyModel.m_nClockDifference = 120;
        CTournamentOptionsScreen w(&m_Info);
        Enter(w, TOPT_DAY, "31");
        Enter(w, TOPT_MONTH, "2");
        Enter(w, TOPT_YEAR, c.year);
        Enter(w, TOPT_HOUR, "18");
        Enter(w, TOPT_MINUTE, "30");
        w.GetDlgItem(TOPT_DAILY_HOUR)->SetText("20");
        w.GetDlgItem(TOPT_DAILY_MINUTE)->SetText("0");
        w.GetDlgItem(TOPT_LENGTH)->SetText("3");
        w.GetDlgItem(TOPT_COUNT)->SetText("4");
        ASSERT_TRUE(w.Validate()) << c.year;
        w.WndProc(WM_COMMAND, IDOK, 0);
        // Server times: the entered local times plus the server's two minutes ahead.
        const int nYear = std::atoi(c.year);
        EXPECT_EQ(int64_t(m_Info.dwStartTime), UtcSeconds(nYear, 3, c.nMarchDay, 18, 30) + 120) << c.year;
        EXPECT_EQ(int64_t(m_Info.dwDailyTime), UtcSeconds(nYear, 3, c.nMarchDay, 20, 0) + 120) << c.year;
        // The end is the daily time plus the length in days, not the start plus the length: three
        // days on, at 20:00 rather than 18:30.
        EXPECT_EQ(int64_t(m_Info.dwEndTime), UtcSeconds(nYear, 3, c.nMarchDay + 3, 20, 0) + 120) << c.year;
        EXPECT_EQ(m_Info.dwCount, 4u);
        // Taking the same 120 seconds off again must lead back to the day that was entered.
        const std::tm shown = TourFields(LobbyTimeToLocal(m_Info.dwStartTime, 120));
        EXPECT_EQ(shown.tm_mon, 2) << "shown in March again";
        EXPECT_EQ(shown.tm_mday, c.nMarchDay);
        EXPECT_EQ(m_Info.dwTournamentFlags, (1u << 17) | (1u << 15) | 1u) << "the cup, the fixed arena, 1v1";
    }
}

TEST_F(TournamentOptionsTest, ABlockOpensWithItsOwnRulesAndTruncatedDays)
{
    const uint32_t dwDaily = uint32_t(UtcSeconds(2027, 4, 2, 19, 15));
    // Bit 16 is the ranked rule, bit 18 the open landscape and bit 9 the tenth format. Bits 15 and
    // 17 are clear, so the fixed arena and the cup open unchecked.
    m_Info.dwTournamentFlags = (1u << 16) | (1u << 18) | (1u << 9) | (1u << 13);
    m_Info.dwStartTime = uint32_t(UtcSeconds(2027, 4, 2, 18, 45));
    m_Info.dwDailyTime = dwDaily;
    // 6.9 days are about 596160 seconds; divided by 86400 and cut to whole days, that shows as 6.
    m_Info.dwEndTime = dwDaily + uint32_t(6.9 * 86400);
    m_Info.dwCount = 12;
    CTournamentOptionsScreen w(&m_Info);
    EXPECT_EQ(Text(w, TOPT_LENGTH), "6") << "6.9 days show as 6";
    EXPECT_EQ(Text(w, TOPT_COUNT), "12");
    EXPECT_EQ(Text(w, TOPT_DAY), "2");
    EXPECT_EQ(Text(w, TOPT_MONTH), "4");
    EXPECT_EQ(Text(w, TOPT_HOUR), "18");
    EXPECT_EQ(Text(w, TOPT_MINUTE), "45");
    EXPECT_EQ(Text(w, TOPT_DAILY_HOUR), "19");
    EXPECT_EQ(Text(w, TOPT_DAILY_MINUTE), "15");
    EXPECT_TRUE(Checked(w, TOPT_FORMAT_FIRST + 9));
    EXPECT_FALSE(Checked(w, TOPT_FORMAT_FIRST));
    EXPECT_FALSE(Checked(w, TOPT_FIXED_ARENA));
    EXPECT_TRUE(Checked(w, TOPT_OPEN_LANDSCAPE));
    // The ranked rule is checked and enabled: the two exclude each other both ways.
    EXPECT_TRUE(Checked(w, TOPT_RANKED));
    EXPECT_FALSE(Checked(w, TOPT_KNOCKOUT));
    EXPECT_TRUE(Enabled(w, TOPT_RANKED));
    // A click on either rule clears the other. This needs a block that opens with the ranked rule
    // set, since an empty block leaves it disabled.
    Click(w, TOPT_KNOCKOUT);
    EXPECT_TRUE(Checked(w, TOPT_KNOCKOUT));
    EXPECT_FALSE(Checked(w, TOPT_RANKED));
    Click(w, TOPT_RANKED);
    EXPECT_TRUE(Checked(w, TOPT_RANKED));
    EXPECT_FALSE(Checked(w, TOPT_KNOCKOUT));
    // One format at a time.
    Click(w, TOPT_FORMAT_FIRST + 3);
    EXPECT_TRUE(Checked(w, TOPT_FORMAT_FIRST + 3));
    EXPECT_FALSE(Checked(w, TOPT_FORMAT_FIRST + 9));
    w.WndProc(WM_COMMAND, IDOK, 0);
    // Bit 9 has given way to bit 3 because the formats share one choice, and the ranked rule is
    // back after the two clicks.
    EXPECT_EQ(m_Info.dwTournamentFlags, (1u << 16) | (1u << 18) | (1u << 3)) << "bit 13 is never kept";
}

TEST_F(TournamentOptionsTest, TheSlidersWriteTheArenaAtOnce)
{
    // Whatever the block held, the sliders start at 3000 and 1000.
    const int32_t nSize = 7000, nHeight = 400;
    // The arena block is raw bytes, with the size at offset 68 and the height at 72; memcpy reads
    // and writes them without relying on alignment.
    std::memcpy(m_Info.abArena + 68, &nSize, 4);
    std::memcpy(m_Info.abArena + 72, &nHeight, 4);
    CTournamentOptionsScreen w(&m_Info);
    int32_t n = 0;
    std::memcpy(&n, m_Info.abArena + 68, 4);
    // Opening the window alone has already replaced the 7000, before a slider was touched.
    EXPECT_EQ(n, 3000);
    auto* pSize = dynamic_cast<CDDTrackBar*>(w.GetDlgItem(TOPT_SIZE));
    auto* pHeight = dynamic_cast<CDDTrackBar*>(w.GetDlgItem(TOPT_HEIGHT));
    ASSERT_TRUE(pSize && pHeight);
    pSize->SetPos(5500);
    // SetPos only moves the thumb. The scroll message, with the slider's pointer in LPARAM, makes
    // the window take the new position over into the label and the block. OK is not sent at all in
    // this test.
    w.WndProc(WM_HSCROLL, DDSB_THUMBRELEASED, LPARAM(pSize));
    pHeight->SetPos(750);
    w.WndProc(WM_HSCROLL, DDSB_THUMBRELEASED, LPARAM(pHeight));
    // The size is shown in thousands, 5500 as 5.5k, and the height as a share of 1000, 750 as 75%.
    EXPECT_EQ(Text(w, TOPT_SIZE_LABEL), "Arena size = 5.5k");
    EXPECT_EQ(Text(w, TOPT_HEIGHT_LABEL), "75% hills");
    std::memcpy(&n, m_Info.abArena + 68, 4);
    EXPECT_EQ(n, 5500);
    std::memcpy(&n, m_Info.abArena + 72, 4);
    EXPECT_EQ(n, 750);
}

TEST_F(TournamentOptionsTest, TheRunningWindowTakesTypedFieldsAndOk)
{
    // Opened at 22:05: the hour reads 24; the player types 23 into both hour fields and
    // clicks OK (the edit fields' right ends, Backspace twice, the digits).
    PlatformSetCalendarTime(UtcSeconds(2027, 3, 10, 22, 5));
    Script("400 click 98 217\n450 key VK_BACK\n470 key VK_BACK\n490 key 2\n510 key 3\n"
           "600 click 98 292\n650 key VK_BACK\n670 key VK_BACK\n690 key 2\n710 key 3\n"
           "1400 click 593 467\n");
    // The hook runs once a frame: 0 lets the window go on, and another value closes it with that
    // result. Frame 300 is the limit that keeps the test from hanging if OK is never reached.
    CHookedScreen<CTournamentOptionsScreen> screen(
        [](CHookedScreen<CTournamentOptionsScreen>&, int nFrame) {
            if (nFrame == 300) ADD_FAILURE() << "OK never took";
            return nFrame < 300 ? 0 : 2;
        },
        &m_Info);
    // OK ends the window with 1, whereas the hook could only have ended it with 2.
    EXPECT_EQ(screen.DoModal(), 1);
    EXPECT_EQ(int64_t(m_Info.dwStartTime), UtcSeconds(2027, 3, 10, 23, 5));
    // The length was left at its default of 7 days, which leads from the 10th to the 17th at the
    // typed daily time of 23:05.
    EXPECT_EQ(int64_t(m_Info.dwEndTime), UtcSeconds(2027, 3, 17, 23, 5));
    EXPECT_EQ(m_Info.dwCount, 1u);
}

TEST_F(TournamentOptionsTest, Picture)
{
    m_Info.dwTournamentFlags = (1u << 17) | (1u << 15) | (1u << 7);
    m_Info.dwStartTime = uint32_t(UtcSeconds(2027, 3, 12, 18, 0));
    m_Info.dwDailyTime = uint32_t(UtcSeconds(2027, 3, 12, 20, 30));
    m_Info.dwEndTime = uint32_t(UtcSeconds(2027, 3, 19, 20, 30));
    m_Info.dwCount = 3;
    CHookedScreen<CTournamentOptionsScreen> screen(
        [](CHookedScreen<CTournamentOptionsScreen>&, int nFrame) {
            // A few frames pass before the comparison, so the whole 640 x 480 screen has been
            // drawn. The pinned clock keeps the time line the same on each run.
            if (nFrame == 4) guitest::ExpectPicture(g_lpBackBuffer, {0, 0, 640, 480}, "tournament_options");
            return nFrame < 4 ? 0 : 2;
        },
        &m_Info);
    // The 2 comes from the hook, so the window was closed without OK.
    EXPECT_EQ(screen.DoModal(), 2);
}

} // namespace
