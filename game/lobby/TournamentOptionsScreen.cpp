/*
 * Builds the window that edits a tournament's settings block in place, and moves the values
 * between that block and the controls. The constructor creates the controls, sets defaults, then
 * has Load overwrite them with whatever the block already holds. Validate runs at opening, on
 * edits of the start date and time and on idle, and decides whether OK shows; Save runs only after
 * it passes. The two arena sliders are the exception to this path: they write to the block as they
 * move. Controls are found by their TOPT_ ids, so each must be added before anything reads or sets
 * it.
 */
#include "lobby/TournamentOptionsScreen.h"

#include "campaign/CampaignScreens.h"
#include "gui/DDControls.h"
#include "gui/RangeControls.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyModel.h"
#include "net/MenuControls.h"
#include "shell/GameText.h"

#include "win/platform.h"
#include "win/windows.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int kMenuFont = 2, kMenuFontHighlight = 3, kSmallFont = 4;
constexpr int kHudFont = 4; // toolkit font "FntHUD1"
// 12 formats, 7000 to 7011; format i has control id TOPT_FORMAT_FIRST + i and flag bit i.
constexpr int kFormats = TOPT_FORMAT_LAST - TOPT_FORMAT_FIRST + 1;

// These bits lie above the format bits 0-11 in the same flags word, so the two groups can be
// combined with OR.
constexpr uint32_t kFixedArenaBit = 1u << 15;
constexpr uint32_t kRankedBit = 1u << 16;
constexpr uint32_t kKnockoutBit = 1u << 17;
constexpr uint32_t kOpenLandscapeBit = 1u << 18;

// WS_VISIBLE is added to whatever style is passed. An id is set only when it is not 0, so a label
// whose text changes later needs one for SetDlgItemText to find it.
CDDStatic* AddLabel(CDDWindow* pParent, int left, int top, int right, int bottom, const char* pszText, CBitmapFont* pFont,
                    uint32_t dwStyle = 0, int nId = 0)
{
    CDDStatic* p = new CDDStatic(left, top, right, bottom, pszText, WS_VISIBLE | dwStyle);
    p->SetFonts(pFont, nullptr);
    if (nId) p->SetId(nId);
    pParent->AddChild(p);
    return p;
}

CDDStatic* AddMenuLabel(CDDWindow* pParent, int left, int top, int right, int bottom, const char* pszText, int nFont)
{
    return AddLabel(pParent, left, top, right, bottom, pszText, GetMenuFont(nFont));
}

CDDStatic* AddHudLabel(CDDWindow* pParent, int left, int top, int right, int bottom, const char* pszText)
{
    return AddLabel(pParent, left, top, right, bottom, pszText, g_pDDFonts[kHudFont]);
}

// The field starts empty; Load puts the first number in. WS_TABSTOP makes it reachable with the
// Tab key.
void AddField(CDDWindow* pParent, int left, int top, int right, int bottom, int nId, int nChars)
{
    CDDEdit* p = new CDDEdit(left, top, right, bottom, "", nId, nChars);
    p->SetStyle(WS_VISIBLE | WS_TABSTOP);
    p->SetFonts(GetMenuFont(kMenuFont), GetMenuFont(kMenuFont));
    pParent->AddChild(p);
}

// A template so that check boxes and radio buttons get the same font and colours while keeping
// their own type at the call.
template <typename T>
void AddToggle(CDDWindow* pParent, T* p)
{
    p->SetFonts(GetMenuFont(kMenuFont), nullptr);
    p->SetColors(COLORREF(0), COLORREF(-1));
    pParent->AddChild(p);
}

CDDTrackBar* AddSlider(CDDWindow* pParent, int left, int top, int right, int bottom, int nId, int nMin, int nMax)
{
    CDDTrackBar* p = new CDDTrackBar(left, top, right, bottom, nId, WS_VISIBLE);
    p->SetRange(nMin, nMax);
    pParent->AddChild(p);
    return p;
}

// The standard 24-character date text and its line end.
void FormatDate(char* pszOut, size_t cbOut, std::time_t time)
{
    std::tm t{};
    localtime_r(&time, &t);
    char sz[64];
    // A time that asctime_r cannot format gives an empty text instead of an uninitialised buffer.
    if (!asctime_r(&t, sz)) sz[0] = 0;
    std::snprintf(pszOut, cbOut, "%s", sz);
}

// Local calendar fields to seconds since 1970; -1 when the conversion fails or the time does
// not fit the block's 32-bit words (a year of 0, say).
int64_t CalendarToTime(std::tm* pFields)
{
    // mktime also normalises the caller's fields in place, carrying overflowing days into the next
    // month; the date entry and Save's end date depend on that. The comparison is made in 64 bits
    // so that a time past the 32-bit limit is refused, not cut down.
    const std::time_t t = std::mktime(pFields);
    if (t == std::time_t(-1) || t < 0 || int64_t(t) > int64_t(std::numeric_limits<uint32_t>::max())) return -1;
    return int64_t(t);
}

// Uses the platform's calendar clock, the same one Validate compares against and ShowClock
// displays, so defaults and checks agree on what now is.
std::tm LocalNow()
{
    const std::time_t now = std::time_t(PlatformCalendarTime());
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// Shifts the server time by the lobby's clock difference first, then splits it into fields in the
// local time zone.
std::tm LocalFields(uint32_t dwServerTime)
{
    const std::time_t local = std::time_t(LobbyTimeToLocal(dwServerTime, g_LobbyModel.m_nClockDifference));
    std::tm t{};
    localtime_r(&local, &t);
    return t;
}

} // namespace

CTournamentOptionsScreen::CTournamentOptionsScreen(LobbyGameInfo* pInfo) : m_pInfo(pInfo)
{
    LoadBackgroundModels("tournamentoptions");
    char sz[320];
    AddMenuLabel(this, 65, 85, 275, 105, GetGameText(555), kSmallFont);
    AddMenuLabel(this, 65, 110, 175, 130, GetGameText(549), kMenuFontHighlight);
    AddField(this, 75, 130, 100, 155, TOPT_DAY, 4);
    AddField(this, 114, 130, 139, 155, TOPT_MONTH, 4);
    AddField(this, 153, 130, 191, 155, TOPT_YEAR, 4);
    AddMenuLabel(this, 104, 135, 112, 155, "\\", kMenuFont);
    AddMenuLabel(this, 143, 135, 149, 155, "\\", kMenuFont);
    AddHudLabel(this, 77, 160, 100, 175, GetGameText(550));
    AddHudLabel(this, 116, 160, 144, 175, GetGameText(551));
    AddHudLabel(this, 155, 160, 191, 175, GetGameText(552));
    AddMenuLabel(this, 65, 185, 275, 205, GetGameText(556), kMenuFontHighlight);
    AddField(this, 75, 205, 100, 230, TOPT_HOUR, 2);
    AddField(this, 114, 205, 139, 230, TOPT_MINUTE, 2);
    AddMenuLabel(this, 146, 210, 226, 230, "(0-23) : (0-59)", kMenuFont);
    AddHudLabel(this, 77, 235, 110, 250, GetGameText(553));
    AddHudLabel(this, 116, 235, 154, 250, GetGameText(554));
    AddMenuLabel(this, 104, 210, 112, 230, ":", kMenuFont);
    AddMenuLabel(this, 65, 260, 275, 280, GetGameText(557), kMenuFontHighlight);
    AddField(this, 75, 280, 100, 305, TOPT_DAILY_HOUR, 2);
    AddField(this, 114, 280, 139, 305, TOPT_DAILY_MINUTE, 2);
    AddMenuLabel(this, 146, 285, 226, 305, "(0-23) : (0-59)", kMenuFont);
    AddHudLabel(this, 77, 310, 110, 325, GetGameText(553));
    AddHudLabel(this, 116, 310, 154, 325, GetGameText(554));
    AddMenuLabel(this, 104, 285, 112, 305, ":", kMenuFont);
    std::snprintf(sz, sizeof sz, "%s:", GetGameText(534));
    AddMenuLabel(this, 65, 342, 175, 367, sz, kMenuFont);
    AddField(this, 177, 337, 218, 362, TOPT_LENGTH, 4);
    AddMenuLabel(this, 223, 342, 283, 367, GetGameText(536), kMenuFont);
    std::snprintf(sz, sizeof sz, "%s:", GetGameText(535));
    AddMenuLabel(this, 65, 369, 175, 394, sz, kMenuFont);
    AddField(this, 177, 364, 218, 389, TOPT_COUNT, 4);
    AddMenuLabel(this, 365, 50, 639, 70, GetGameText(531), kSmallFont);
    AddToggle(this, new CDDCheckBox(365, 70, 639, 95, GetGameText(739), TOPT_OPEN_LANDSCAPE));
    AddToggle(this, new CDDCheckBox(365, 95, 639, 115, GetGameText(510), TOPT_FIXED_ARENA));
    AddSlider(this, 365, 120, 455, 139, TOPT_SIZE, 3000, 10000);
    // The slider labels start empty and carry ids because SetArenaSize and SetArenaHeight rewrite
    // them with each new value.
    AddLabel(this, 465, 120, 639, 139, "", GetMenuFont(kMenuFont), WS_DISABLED, TOPT_SIZE_LABEL);
    AddSlider(this, 365, 140, 455, 159, TOPT_HEIGHT, 100, 1000);
    AddLabel(this, 465, 140, 639, 159, "", GetMenuFont(kMenuFont), WS_DISABLED, TOPT_HEIGHT_LABEL);
    AddMenuLabel(this, 365, 182, 639, 207, GetGameText(532), kSmallFont);
    AddToggle(this, new CDDCheckBox(365, 207, 639, 227, GetGameText(512), TOPT_KNOCKOUT));
    AddToggle(this, new CDDCheckBox(365, 227, 639, 247, GetGameText(809), TOPT_RANKED));
    AddMenuLabel(this, 365, 260, 545, 285, GetGameText(533), kSmallFont);
    // Two columns form one group: ids 7000-7006 with texts 537-543 on the left, 7007-7011 with
    // texts 544-548 on the right. The ids must stay consecutive, since Load, Save and the radio
    // handling step through them as a range.
    for (int i = 0; i < 7; ++i)
        AddToggle(this, new CDDRadioButton(365, 285 + 20 * i, 545, 305 + 20 * i, GetGameText(537 + i), TOPT_FORMAT_FIRST + i));
    for (int i = 0; i < 5; ++i)
        AddToggle(this, new CDDRadioButton(540, 285 + 20 * i, 620, 305 + 20 * i, GetGameText(544 + i), TOPT_FORMAT_FIRST + 7 + i));
    AddLabel(this, 5, 440, 200, 470, "", GetMenuFont(kMenuFont), 0, TOPT_CLOCK);
    AddOKButton();
    AddBackButton();

    // Defaults come after the controls exist and before Load, which leaves the toggles alone when
    // the block's flags are 0. Validate follows Load because it judges the numbers Load has put in
    // the fields.
    SetArenaSize(3000);
    SetArenaHeight(1000);
    SetChecked(TOPT_FIXED_ARENA, true);
    SetChecked(TOPT_KNOCKOUT, true);
    SetChecked(TOPT_FORMAT_FIRST, true);
    Load();
    Validate();
    ShowClock();
    Draw(true);
}

CTournamentOptionsScreen::~CTournamentOptionsScreen() = default;

bool CTournamentOptionsScreen::IsChecked(int nId)
{
    // An id with no control, or with one that is no toggle, makes the cast null and counts as
    // unchecked.
    const CDDToggle* p = dynamic_cast<const CDDToggle*>(GetDlgItem(nId));
    return p && p->GetCheck() != 0;
}

void CTournamentOptionsScreen::SetChecked(int nId, bool bChecked)
{
    if (CDDToggle* p = dynamic_cast<CDDToggle*>(GetDlgItem(nId))) p->SetCheck(bChecked ? 1 : 0);
}

void CTournamentOptionsScreen::SetArenaSize(int nSize)
{
    // The size is an int at bytes 68-71 of the arena block, copied with memcpy because the block
    // is raw bytes. It is stored here and not in Save, so a new caller changes the settings at
    // once. Slider and label follow, which keeps all three equal whether the call comes from the
    // constructor or from a drag.
    if (m_pInfo) std::memcpy(m_pInfo->abArena + 68, &nSize, 4);
    if (CDDTrackBar* p = dynamic_cast<CDDTrackBar*>(GetDlgItem(TOPT_SIZE))) p->SetPos(nSize);
    SetDlgItemText(TOPT_SIZE_LABEL, ArenaSizeText(nSize).c_str());
    Draw(true);
}

void CTournamentOptionsScreen::SetArenaHeight(int nHeight)
{
    // Bytes 72-75, directly after the size; stored at once in the same way.
    if (m_pInfo) std::memcpy(m_pInfo->abArena + 72, &nHeight, 4);
    if (CDDTrackBar* p = dynamic_cast<CDDTrackBar*>(GetDlgItem(TOPT_HEIGHT))) p->SetPos(nHeight);
    SetDlgItemText(TOPT_HEIGHT_LABEL, ArenaHeightText(nHeight).c_str());
    Draw(true);
}

void CTournamentOptionsScreen::ShowClock()
{
    char szDate[64], sz[320];
    // The date text ends in a line feed from asctime_r, which stays in the label.
    FormatDate(szDate, sizeof szDate, std::time_t(PlatformCalendarTime()));
    std::snprintf(sz, sizeof sz, "%s: %s", GetGameText(808), szDate);
    SetDlgItemText(TOPT_CLOCK, sz);
}

void CTournamentOptionsScreen::Load()
{
    if (!m_pInfo) return;
    const LobbyGameInfo& info = *m_pInfo;
    // A flags word of 0 means nothing has been chosen yet, so the constructor's defaults stay.
    // Otherwise every toggle is set from its bit, which also clears the default format when its
    // bit is off.
    if (const uint32_t dwFlags = info.dwTournamentFlags) {
        SetChecked(TOPT_KNOCKOUT, (dwFlags & kKnockoutBit) != 0);
        SetChecked(TOPT_RANKED, (dwFlags & kRankedBit) != 0);
        SetChecked(TOPT_FIXED_ARENA, (dwFlags & kFixedArenaBit) != 0);
        for (int i = 0; i < kFormats; ++i) SetChecked(TOPT_FORMAT_FIRST + i, (dwFlags & (1u << i)) != 0);
        SetChecked(TOPT_OPEN_LANDSCAPE, (dwFlags & kOpenLandscapeBit) != 0);
    }
    // Decided once, as the window opens.
    SetWindowEnabled(GetDlgItem(TOPT_RANKED), !IsChecked(TOPT_KNOCKOUT));

    const std::tm now = LocalNow();
    if (info.dwStartTime) {
        const std::tm t = LocalFields(info.dwStartTime);
        SetDlgItemInt(TOPT_DAY, t.tm_mday);
        // tm_mon counts from 0 and tm_year from 1900; EnteredFields undoes both offsets.
        SetDlgItemInt(TOPT_MONTH, t.tm_mon + 1);
        SetDlgItemInt(TOPT_YEAR, t.tm_year + 1900);
        SetDlgItemInt(TOPT_HOUR, t.tm_hour);
        SetDlgItemInt(TOPT_MINUTE, t.tm_min);
    } else {
        SetDlgItemInt(TOPT_DAY, now.tm_mday);
        SetDlgItemInt(TOPT_MONTH, now.tm_mon + 1);
        SetDlgItemInt(TOPT_YEAR, now.tm_year + 1900);
        SetDlgItemInt(TOPT_HOUR, now.tm_hour + 2);
        SetDlgItemInt(TOPT_MINUTE, now.tm_min);
    }
    // Only the hour and minute are shown, because the daily time shares the start's date fields.
    if (info.dwDailyTime) {
        const std::tm t = LocalFields(info.dwDailyTime);
        SetDlgItemInt(TOPT_DAILY_HOUR, t.tm_hour);
        SetDlgItemInt(TOPT_DAILY_MINUTE, t.tm_min);
    } else {
        SetDlgItemInt(TOPT_DAILY_HOUR, now.tm_hour + 2);
        SetDlgItemInt(TOPT_DAILY_MINUTE, now.tm_min);
    }
    SetDlgItemInt(TOPT_COUNT, info.dwCount ? int(int32_t(info.dwCount)) : 1);
    // Whole days from the first daily time to the end: a difference of 604,800 seconds gives
    // 604800 / 86400 = 7. The subtraction is signed and 64 bits wide, so an end before the daily
    // time cannot wrap to a huge length.
    if (info.dwEndTime)
        SetDlgItemInt(TOPT_LENGTH, int((int64_t(info.dwEndTime) - int64_t(info.dwDailyTime)) / 86400));
    else
        SetDlgItemInt(TOPT_LENGTH, 7);
}

std::tm CTournamentOptionsScreen::EnteredFields(int nHourId, int nMinuteId)
{
    // Fields not set below stay 0, including tm_isdst, which callers set themselves before
    // converting. Nothing is range-checked here.
    std::tm t{};
    t.tm_mday = GetDlgItemInt(TOPT_DAY);
    t.tm_mon = GetDlgItemInt(TOPT_MONTH) - 1;
    t.tm_year = GetDlgItemInt(TOPT_YEAR) - 1900;
    t.tm_hour = GetDlgItemInt(nHourId);
    t.tm_min = GetDlgItemInt(nMinuteId);
    t.tm_sec = 0;
    return t;
}

bool CTournamentOptionsScreen::Validate()
{
    const auto inRange = [this](int nId, int nMin, int nMax) {
        const int n = GetDlgItemInt(nId);
        return n >= nMin && n <= nMax;
    };
    // The year has no range of its own; CalendarToTime refuses one that does not fit. The ranges
    // are tested first, so only plausible fields reach the conversion.
    bool bValid = inRange(TOPT_DAY, 1, 31) && inRange(TOPT_MONTH, 1, 12) && inRange(TOPT_HOUR, 0, 23) &&
                  inRange(TOPT_DAILY_HOUR, 0, 23) && inRange(TOPT_MINUTE, 0, 59) && inRange(TOPT_DAILY_MINUTE, 0, 59);
    if (bValid) {
        std::tm start = EnteredFields(TOPT_HOUR, TOPT_MINUTE), daily = EnteredFields(TOPT_DAILY_HOUR, TOPT_DAILY_MINUTE);
        start.tm_isdst = 0;
        daily.tm_isdst = 0;
        const int64_t nStart = CalendarToTime(&start), nDaily = CalendarToTime(&daily);
        // The start may not lie in the past, and the daily time may not come before the start on
        // that same date: a start of 18:00 with a daily time of 17:30 fails, 18:00 with 18:00
        // passes.
        bValid = nStart >= 0 && nDaily >= 0 && nStart >= PlatformCalendarTime() && nDaily >= nStart;
    }
    bValid = bValid && GetDlgItemInt(TOPT_LENGTH) >= 1 && GetDlgItemInt(TOPT_COUNT) >= 1;
    ShowMenuButton(this, IDOK, bValid);
    return bValid;
}

void CTournamentOptionsScreen::Save()
{
    if (!m_pInfo) return;
    LobbyGameInfo& info = *m_pInfo;
    // The word is rebuilt from 0, so a bit without a control here comes out clear. Fixed arena,
    // knockout and format 7003 give 0x8000 + 0x20000 + 0x8 = 0x28008.
    uint32_t dwFlags = 0;
    if (IsChecked(TOPT_KNOCKOUT)) dwFlags |= kKnockoutBit;
    if (IsChecked(TOPT_RANKED)) dwFlags |= kRankedBit;
    if (IsChecked(TOPT_FIXED_ARENA)) dwFlags |= kFixedArenaBit;
    for (int i = 0; i < kFormats; ++i)
        if (IsChecked(TOPT_FORMAT_FIRST + i)) {
            dwFlags |= 1u << i;
            // At most one format bit is stored; the lowest checked id wins.
            break;
        }
    if (IsChecked(TOPT_OPEN_LANDSCAPE)) dwFlags |= kOpenLandscapeBit;
    info.dwTournamentFlags = dwFlags;

    const int nDifference = g_LobbyModel.m_nClockDifference;
    const int nDst = LocalNow().tm_isdst;
    // Takes the fields by value, so mktime's normalising stays in the copy. A failed conversion is
    // stored as 0, which Load reads as a time not set.
    const auto toServer = [nDifference](std::tm fields) {
        const int64_t t = CalendarToTime(&fields);
        return t < 0 ? 0u : LocalToServerTime(uint32_t(t), nDifference);
    };
    std::tm start = EnteredFields(TOPT_HOUR, TOPT_MINUTE);
    start.tm_isdst = nDst;
    info.dwStartTime = toServer(start);
    std::tm daily = EnteredFields(TOPT_DAILY_HOUR, TOPT_DAILY_MINUTE);
    daily.tm_isdst = nDst;
    info.dwDailyTime = toServer(daily);
    std::tm end = EnteredFields(TOPT_DAILY_HOUR, TOPT_DAILY_MINUTE);
    end.tm_isdst = nDst;
    // The day may run past the month's end, and mktime carries it: 28 January plus 7 days is day
    // 35, stored as 4 February.
    end.tm_mday += GetDlgItemInt(TOPT_LENGTH);
    info.dwEndTime = toServer(end);
    info.dwCount = uint32_t(GetDlgItemInt(TOPT_COUNT));
}

LRESULT CTournamentOptionsScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        // The message carries the sending control in lParam; the cast picks out track bars, and
        // the id tells which value moved. The base class still gets the message afterwards.
        if (const CDDTrackBar* p = dynamic_cast<const CDDTrackBar*>(reinterpret_cast<CDDWindow*>(lParam))) {
            if (p->GetId() == TOPT_SIZE) SetArenaSize(p->GetPos());
            else if (p->GetId() == TOPT_HEIGHT) SetArenaHeight(p->GetPos());
        }
        return CMenuScreen::WndProc(msg, wParam, lParam);
    }
    if (msg != WM_COMMAND) return CMenuScreen::WndProc(msg, wParam, lParam);
    const int nId = int(LOWORD(wParam));
    switch (nId) {
    case IDOK:
        // OK shows only while the input is valid; Return on invalid input saves nothing.
        if (!Validate()) return 1;
        Save();
        // The dialog's result is 1 after a save and 2 for cancel.
        EndDialog(1);
        return 1;
    case IDCANCEL: EndDialog(2); return 1;
    case TOPT_KNOCKOUT:
        // Checking one of the pair unchecks the other; unchecking it leaves the other alone, so
        // both may be off.
        if (IsChecked(TOPT_KNOCKOUT)) SetChecked(TOPT_RANKED, false);
        Draw(true);
        return 1;
    case TOPT_RANKED:
        if (IsChecked(TOPT_RANKED)) SetChecked(TOPT_KNOCKOUT, false);
        Draw(true);
        return 1;
    // Only the start's fields are rechecked at once; the daily time, length and count wait for the
    // next OnIdle.
    case TOPT_DAY:
    case TOPT_MONTH:
    case TOPT_YEAR:
    case TOPT_HOUR:
    case TOPT_MINUTE:
        if (HIWORD(wParam) == EN_CHANGE) {
            Validate();
            Draw(true);
        }
        return 1;
    default:
        if (nId >= TOPT_FORMAT_FIRST && nId <= TOPT_FORMAT_LAST) {
            CheckRadioButton(TOPT_FORMAT_FIRST, TOPT_FORMAT_LAST, nId);
            Draw(true);
            return 1;
        }
        break;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

void CTournamentOptionsScreen::OnIdle()
{
    // Needed even without input: a valid start time can slip into the past while the window is
    // open, and OK must then disappear.
    Validate();
    ShowClock();
    CMenuScreen::OnIdle();
}
