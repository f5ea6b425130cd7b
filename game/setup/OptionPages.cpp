/*
 * Builds the pages on which a player edits the advanced rules of a game, every page working on one
 * CGameSettings through m_pSettings. A page's constructor creates its controls and ends with
 * LoadControls, which copies the settings into them; StoreControls copies them back. Most pages
 * keep a table that pairs a control id with a member of CGameSettings, so that both directions
 * walk the same rows. Scrolling a track bar changes only its label until StoreControls runs. Pages
 * share settings: the play style and game style decide what is shown, and two pages keep their
 * flags in the same options word.
 */
#include "OptionPages.h"

#include "gui/DDComboBox.h"
#include "gui/MenuParts.h"
#include "gui/MenuScreen.h"
#include "gui/RangeControls.h"
#include "shell/GameText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// ---- The pages' controls ------------------------------------------------------------------

struct Rect {
    int left, top, right, bottom;
};

// Accepts null, so the result of a failed GetDlgItem can be passed straight in. Only the
// WS_VISIBLE bit changes; the alignment and tab stop bits of the style stay as they were.
void Show(CDDWindow* pWindow, bool bShow)
{
    if (pWindow) pWindow->SetStyle(bShow ? (pWindow->GetStyle() | WS_VISIBLE) : (pWindow->GetStyle() & ~WS_VISIBLE));
}

// The base of the other label helpers. An id of -1 marks a label that is not looked up again; a
// label whose text changes later needs a real id, because SetLabel finds it through GetDlgItem.
CDDStatic* AddLabel(CDDWindow* pPage, Rect r, const char* pszText, uint32_t dwAlign, bool bShown = true, int nId = -1)
{
    CDDStatic* pLabel = new CDDStatic(r.left, r.top, r.right, r.bottom, pszText, WS_VISIBLE | dwAlign);
    pLabel->SetFonts(GetMenuFont(2), nullptr);
    pLabel->SetId(nId);
    Show(pLabel, bShown);
    pPage->AddChild(pLabel);
    return pLabel;
}

// A label right-aligned beside its control; a value or unit label left-aligned after it.
CDDStatic* AddRightLabel(CDDWindow* pPage, Rect r, int nText, bool bShown = true, int nId = -1)
{
    return AddLabel(pPage, r, GetGameText(nText), SS_RIGHT, bShown, nId);
}

CDDStatic* AddValueLabel(CDDWindow* pPage, Rect r, const char* pszText, bool bShown = true, int nId = -1)
{
    return AddLabel(pPage, r, pszText, 0, bShown, nId);
}

void AddTitle(CDDWindow* pPage, int nText)
{
    CDDStatic* pTitle = new CDDStatic(320, 25, 630, 45, GetGameText(nText), WS_VISIBLE | SS_CENTER);
    pTitle->SetFonts(GetMenuFont(4), nullptr);
    pPage->AddChild(pTitle);
}

// An item of a list: a number, or a text of the text table (the "no limit" items).
struct Item {
    // Takes precedence when set. Null means that AddCombo fetches the text numbered nText instead,
    // so a plain number leaves nText at 0.
    const char* pszText;
    int nText;
};

CDDComboBox* AddCombo(CDDWindow* pPage, Rect r, int nListHeight, int nId, std::initializer_list<Item> items, bool bShown)
{
    CDDComboBox* pCombo =
        NewMenuComboBox(r.left, r.top, r.right, r.bottom, nListHeight, nId, MenuSquareComboButtonPart);
    // The text goes through "%s" rather than being the format itself, so a percent sign in a game
    // text is printed as it is.
    for (const Item& item : items) pCombo->AddString("%s", item.pszText ? item.pszText : GetGameText(item.nText));
    Show(pCombo, bShown);
    pPage->AddChild(pCombo);
    return pCombo;
}

// The range is set here and the position is left to the caller. LoadControls gives the bar its
// real position at the end of each page's constructor.
CDDTrackBar* AddTrack(CDDWindow* pPage, Rect r, int nId, int nMin, int nMax, bool bShown = true)
{
    CDDTrackBar* pTrack = new CDDTrackBar(r.left, r.top, r.right, r.bottom, nId, WS_VISIBLE);
    pTrack->SetRange(nMin, nMax);
    pTrack->SetLineStep(1);
    Show(pTrack, bShown);
    pPage->AddChild(pTrack);
    return pTrack;
}

CDDCheckBox* AddCheck(CDDWindow* pPage, Rect r, int nText, int nId, bool bShown = true)
{
    CDDCheckBox* pBox = new CDDCheckBox(r.left, r.top, r.right, r.bottom, GetGameText(nText), nId);
    pBox->SetFonts(GetMenuFont(2), GetMenuFont(3));
    pBox->SetColors(0, COLORREF(-1));
    Show(pBox, bShown);
    pPage->AddChild(pBox);
    return pBox;
}

CDDEdit* AddEdit(CDDWindow* pPage, Rect r, int nId, int nMaxLength, bool bShown = true)
{
    CDDEdit* pEdit = new CDDEdit(r.left, r.top, r.right, r.bottom, "", nId, nMaxLength);
    pEdit->SetStyle(WS_VISIBLE | WS_TABSTOP);
    pEdit->SetFonts(GetMenuFont(2), GetMenuFont(3));
    Show(pEdit, bShown);
    pPage->AddChild(pEdit);
    return pEdit;
}

// Null when the page has no control of that id, or has one of another kind. The resource page
// relies on this to tell whether its optional rows were created.
CDDComboBox* ComboOf(CDDDialog* pPage, int nId) { return dynamic_cast<CDDComboBox*>(pPage->GetDlgItem(nId)); }
CDDTrackBar* TrackOf(CDDDialog* pPage, int nId) { return dynamic_cast<CDDTrackBar*>(pPage->GetDlgItem(nId)); }

// Does nothing when the label is absent, so callers can run through a whole table without checking
// which rows the page has. The label is redrawn at once, since setting the text is treated here as
// separate from drawing it.
void SetLabel(CDDDialog* pPage, int nId, const std::string& text)
{
    if (CDDWindow* pLabel = pPage->GetDlgItem(nId)) {
        pLabel->SetText(text.c_str());
        RedrawControl(pLabel);
    }
}

void SetTrackPos(CDDDialog* pPage, int nId, int nPos)
{
    if (CDDTrackBar* pTrack = TrackOf(pPage, nId)) pTrack->SetPos(nPos);
}

// nMissing is the answer when the page has no such track bar. Passing the current setting, as most
// StoreControls methods do, leaves that setting unchanged in this case.
int TrackPos(CDDDialog* pPage, int nId, int nMissing)
{
    const CDDTrackBar* pTrack = TrackOf(pPage, nId);
    return pTrack ? pTrack->GetPos() : nMissing;
}

// Changes only the bits in nBit. This matters for words such as m_nOptions, where the
// miscellaneous page and the turn based page each own different bits and must not clear the
// other's.
void SetBit(int32_t* pnWord, int32_t nBit, bool bOn) { *pnWord = bOn ? (*pnWord | nBit) : (*pnWord & ~nBit); }

std::string Format(const char* pszFormat, int n)
{
    char sz[64];
    std::snprintf(sz, sizeof sz, pszFormat, n);
    return sz;
}

// The format must take an int and then a string, in that order. Output longer than the buffer is
// cut off by snprintf, never written past its end.
std::string WithText(const char* pszFormat, int n, int nText)
{
    char sz[320];
    std::snprintf(sz, sizeof sz, pszFormat, n, GetGameText(nText));
    return sz;
}

// The trackbar a WM_HSCROLL came from.
CDDTrackBar* TrackFrom(LPARAM lParam) { return dynamic_cast<CDDTrackBar*>(reinterpret_cast<CDDWindow*>(lParam)); }

// A page can be without a parent, in which case there is nothing to redraw.
void RedrawParent(CDDWindow* pPage)
{
    if (pPage->GetParent()) pPage->GetParent()->Draw(true);
}

} // namespace

// The text is set before the selection is looked up, so a value that is not among the items, such
// as 7 in a list of 5, 10 and 20, is still handed to the box as text. ReadNumberFromCombo reads
// that text, not the selected index.
void ShowNumberInCombo(CDDComboBox* pCombo, int nValue)
{
    if (!pCombo) return;
    const std::string text = std::to_string(nValue);
    pCombo->SetText(text.c_str());
    pCombo->SetCurSel(pCombo->FindString(text.c_str()));
}

// atoi yields 0 for text that does not begin with a number. A missing box, a missing text and a
// worded item therefore all read as 0, and the caller decides what 0 means.
int ReadNumberFromCombo(const CDDComboBox* pCombo)
{
    if (!pCombo || !pCombo->Text()) return 0;
    return std::atoi(pCombo->Text());
}

// Two scales meet at 10: up to there a step is 10%, above it a step is 100%. So 5 gives 50%, 10
// gives 100%, 11 gives 11 * 100 - 900 = 200%, and 20 gives 1100%.
std::string FactorLabel(int v) { return Format("%d%%", v * 10 <= 100 ? v * 10 : v * 100 - 900); }

// Like FactorLabel up to 10, but above it a step is 50%: 11 gives 11 * 50 - 400 = 150% and 19
// gives 550%. The last position, 20, shows a game text instead of a number.
std::string AmmoFactorLabel(int v)
{
    if (v == 20) return GetGameText(281);
    return Format("%d%%", v * 10 <= 100 ? v * 10 : v * 50 - 400);
}

// Turning other characters into "0" keeps the places of the digits: "12a" becomes "120" and "-5"
// becomes "05", read as 5. Six digits at most also keep the number within the range of int. Null
// or empty text reads as 0 and is then raised to nMin if that is higher.
int ReadDigitsClamped(const char* pszText, int nMin, int nMax)
{
    // At most six characters; everything that is no digit counts as "0".
    char sz[7] = {};
    std::snprintf(sz, sizeof sz, "%s", pszText ? pszText : "");
    for (char* p = sz; *p; ++p)
        if (*p < '0' || *p > '9') *p = '0';
    return std::clamp(std::atoi(sz), nMin, nMax);
}

// ---- Time limits --------------------------------------------------------------------------

namespace {

// The worded item comes first because LoadControls selects index 0 for a limit that is not set.
// Reordering the list would make an unset limit show as some number of minutes.
constexpr std::initializer_list<Item> kLongTimes = {{nullptr, 279}, {"5", 0}, {"10", 0}, {"20", 0}, {"40", 0},
                                                    {"60", 0},      {"120", 0}, {"240", 0}, {"480", 0}};
constexpr std::initializer_list<Item> kShortTimes = {{"0", 0}, {"1", 0}, {"2", 0}, {"3", 0},
                                                     {"4", 0}, {"5", 0}, {"10", 0}};

// The time page's settings by combo box; the limits read 0 (or an item that is no number)
// as "no limit".
struct TimeRow {
    // The row is found by the id of its combo box; bLimit tells LoadControls and StoreControls to
    // translate between "no limit" and a stored value below 1. Without it, 0 is an ordinary value
    // that is shown and stored as 0.
    int nId;
    int32_t CGameSettings::*pField;
    bool bLimit;
};
constexpr TimeRow kTimeRows[] = {
    {IDC_TIME_TOTAL, &CGameSettings::m_nTimeTotal, true},   {IDC_TIME_SELECT, &CGameSettings::m_nTimeSelect, false},
    {IDC_TIME_DESIGN, &CGameSettings::m_nTimeDesign, false}, {IDC_TIME_ATTACK, &CGameSettings::m_nTimeAttack, true},
    {IDC_TIME_SCOUT, &CGameSettings::m_nTimeScout, true},   {IDC_TIME_MINE, &CGameSettings::m_nTimeMine, true},
    {IDC_TIME_TURN, &CGameSettings::m_nTimeTurn, true},
};

} // namespace

CTimeOptionsPage::CTimeOptionsPage(CGameSettings* pSettings) : CAdvancedOptionsPage(pSettings)
{
    AddTitle(this, 558);
    // Play style 0 is Skirmish. Rows that do not apply are hidden, not left out, so LoadControls
    // and StoreControls can go through all of kTimeRows whatever the style.
    const bool bStrategy = pSettings->m_nPlayStyle != 0;
    const struct {
        int nLabel, nId;
        std::initializer_list<Item> items;
        int nUnit;
        bool bShown;
    } rows[] = {
        {560, IDC_TIME_TOTAL, kLongTimes, 559, pSettings->m_nStyle != 1},
        {565, IDC_TIME_SELECT, kShortTimes, 559, true},
        {566, IDC_TIME_DESIGN, kShortTimes, 559, true},
        {561, IDC_TIME_ATTACK, {{nullptr, 279}, {"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}, {"5", 0}}, 559, bStrategy},
        {562, IDC_TIME_SCOUT, kShortTimes, 559, bStrategy},
        {563, IDC_TIME_MINE, kLongTimes, 559, bStrategy},
        {564, IDC_TIME_TURN,
         {{"20", 0}, {"30", 0}, {"40", 0}, {"50", 0}, {"60", 0}, {"80", 0}, {"100", 0}, {"120", 0}, {"150", 0},
          {"180", 0}, {"210", 0}, {"240", 0}, {"300", 0}, {"360", 0}},
         729, pSettings->m_nStyle == 3},
    };
    int k = 0;
    for (const auto& row : rows) {
        // Rows are 35 pixels apart and a hidden row keeps its place. The third row has k = 2, so
        // dy is 70 and its combo box starts at 120 + 70 = 190. The label sits 3 pixels lower than
        // the box to line up with its text.
        const int dy = 35 * k++;
        AddRightLabel(this, {80, 123 + dy, 310, 148 + dy}, row.nLabel, row.bShown);
        AddCombo(this, {317, 120 + dy, 457, 145 + dy}, 100, row.nId, row.items, row.bShown);
        AddValueLabel(this, {460, 123 + dy, 639, 148 + dy}, GetGameText(row.nUnit), row.bShown);
    }
    LoadControls();
}

// Limits below 1, whether 0 or the -1 that StoreControls writes, select the first item. Everything
// else is shown as a number, including a 0 in a row that is no limit.
void CTimeOptionsPage::LoadControls()
{
    for (const TimeRow& row : kTimeRows) {
        CDDComboBox* pCombo = ComboOf(this, row.nId);
        const int nValue = m_pSettings->*row.pField;
        if (row.bLimit && nValue < 1) {
            if (pCombo) pCombo->SetCurSel(0);
        } else {
            ShowNumberInCombo(pCombo, nValue);
        }
    }
    Draw(true);
}

void CTimeOptionsPage::StoreControls()
{
    for (const TimeRow& row : kTimeRows) {
        const int nValue = ReadNumberFromCombo(ComboOf(this, row.nId));
        // The reverse of LoadControls: a limit that reads 0, from "0" or from the worded item, is
        // stored as -1. A select or design time of 0 stays 0, which OnCommand depends on when it
        // tests m_nTimeSelect == 0.
        m_pSettings->*row.pField = (row.bLimit && nValue == 0) ? -1 : nValue;
    }
}

// Keeps times that depend on each other consistent while the player is choosing. Only a completed
// selection (CBN_SELENDOK) triggers this, and the page is reloaded only when a setting was
// changed.
int CTimeOptionsPage::OnCommand(int nId, int nNotification, CDDWindow*)
{
    CGameSettings& s = *m_pSettings;
    switch (nId) {
    case IDC_TIME_SCOUT:
        if (nNotification == CBN_SELENDOK) {
            // The settings must first match the screen: the comparison below works on them, and
            // the LoadControls after it would otherwise put older values back into the other
            // boxes. With an attack time of 2, choosing a scouting time of 5 raises the attack
            // time to 5.
            StoreControls();
            // A scouting time sets the attack time that would come before it.
            if (s.m_nTimeScout > 0 && s.m_nTimeAttack < s.m_nTimeScout) {
                s.m_nTimeAttack = s.m_nTimeScout;
                LoadControls();
            }
        }
        return 1;
    case IDC_TIME_TOTAL: return 1;
    case IDC_TIME_SELECT:
    case IDC_TIME_DESIGN:
        if (nNotification == CBN_SELENDOK) {
            // Both boxes lead here, so the rule holds from either side: choosing a design time
            // with no selection time sets the latter to 1, and setting the selection time back to
            // 0 while a design time remains returns it to 1.
            StoreControls();
            // The design phase comes with a selection phase.
            if (s.m_nTimeDesign > 0 && s.m_nTimeSelect == 0) {
                s.m_nTimeSelect = 1;
                LoadControls();
            }
        }
        return 1;
    default: return 0;
    }
}

// ---- Starting resources -------------------------------------------------------------------

namespace {

constexpr std::initializer_list<Item> kStocks = {{"0", 0},     {"5000", 0},  {"10000", 0}, {"20000", 0}, {"40000", 0},
                                                 {"60000", 0}, {"80000", 0}, {"100000", 0}, {"200000", 0}};

// Pairs a combo box with its setting. Apart from the credits, the boxes exist only outside
// Skirmish, so users of the table have to check each one.
struct ResourceRow {
    int nId;
    int32_t CGameSettings::*pField;
};
constexpr ResourceRow kResourceRows[] = {
    {IDC_RES_CREDITS, &CGameSettings::m_nInitialCredits}, {IDC_RES_POWER, &CGameSettings::m_nInitialPower},
    {IDC_RES_STEEL, &CGameSettings::m_nInitialSteel},     {IDC_RES_FUEL, &CGameSettings::m_nInitialFuel},
    {IDC_RES_AMMO, &CGameSettings::m_nInitialAmmo},
};

} // namespace

CResourceOptionsPage::CResourceOptionsPage(CGameSettings* pSettings) : CAdvancedOptionsPage(pSettings)
{
    AddTitle(this, 567);
    AddRightLabel(this, {120, 143, 370, 168}, 572);
    AddCombo(this, {377, 140, 477, 165}, 100, IDC_RES_CREDITS,
             {{"0", 0}, {"20000", 0}, {"40000", 0}, {"80000", 0}, {"100000", 0}, {"150000", 0}, {"200000", 0},
              {"350000", 0}, {"500000", 0}, {"750000", 0}},
             true);
    // In Skirmish the stocks and the deposits are not there at all.
    if (pSettings->m_nPlayStyle != 0) {
        const struct {
            int nLabel, nId, y;
        } rows[] = {{568, IDC_RES_POWER, 175}, {569, IDC_RES_STEEL, 210}, {570, IDC_RES_FUEL, 245}, {571, IDC_RES_AMMO, 280}};
        for (const auto& row : rows) {
            AddRightLabel(this, {120, row.y + 3, 370, row.y + 28}, row.nLabel);
            AddCombo(this, {377, row.y, 477, row.y + 25}, 100, row.nId, kStocks, true);
        }
        AddRightLabel(this, {120, 315, 370, 340}, 720);
        // The position 10 is only a start; LoadControls replaces it with the setting. The value
        // label is created empty and gets its text there as well.
        AddTrack(this, {373, 312, 473, 337}, IDC_RES_DEPOSIT, 1, 20)->SetPos(10);
        AddValueLabel(this, {476, 315, 639, 340}, "", true, IDC_RES_DEPOSIT_VALUE);
    }
    LoadControls();
}

// Rows the constructor did not create are passed over. One step of the deposit bar stands for 10%,
// so a setting of 10 reads 100%.
void CResourceOptionsPage::LoadControls()
{
    for (const ResourceRow& row : kResourceRows)
        if (CDDComboBox* pCombo = ComboOf(this, row.nId)) ShowNumberInCombo(pCombo, m_pSettings->*row.pField);
    if (TrackOf(this, IDC_RES_DEPOSIT)) {
        SetTrackPos(this, IDC_RES_DEPOSIT, m_pSettings->m_nInitialDeposit);
        SetLabel(this, IDC_RES_DEPOSIT_VALUE, Format("%d%%", m_pSettings->m_nInitialDeposit * 10));
    }
    Draw(true);
}

// Missing boxes must be skipped here: ReadNumberFromCombo returns 0 for null, so in Skirmish the
// stocks, which have no boxes, would otherwise be overwritten with 0. The deposit is kept in the
// same way.
void CResourceOptionsPage::StoreControls()
{
    for (const ResourceRow& row : kResourceRows)
        if (const CDDComboBox* pCombo = ComboOf(this, row.nId)) m_pSettings->*row.pField = ReadNumberFromCombo(pCombo);
    if (TrackOf(this, IDC_RES_DEPOSIT)) m_pSettings->m_nInitialDeposit = TrackPos(this, IDC_RES_DEPOSIT, 10);
}

// Follows the deposit bar as it is moved, with the same 10% step as LoadControls. Scrolling by any
// other control goes on to the base class.
LRESULT CResourceOptionsPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        if (CDDTrackBar* pTrack = TrackFrom(lParam); pTrack && pTrack->GetId() == IDC_RES_DEPOSIT) {
            SetLabel(this, IDC_RES_DEPOSIT_VALUE, Format("%d%%", pTrack->GetPos() * 10));
            RedrawParent(this);
            return 1;
        }
    }
    return CAdvancedOptionsPage::WndProc(msg, wParam, lParam);
}

// ---- Unit rules ---------------------------------------------------------------------------

namespace {

// The track bars of the units page, their value labels and how those read.
struct UnitTrack {
    // Ties a track bar to the label beside it and to its setting, so that LoadControls,
    // StoreControls and WndProc share one list. nKind picks the wording in UnitTrackLabel; a new
    // kind needs a branch there, or it reads as a plain percentage.
    int nId, nValueId;
    int32_t CGameSettings::*pField;
    int nKind;   // 0 percentage, 1 ammunition percentage, 2 a tenth
};
constexpr UnitTrack kUnitTracks[] = {
    {IDC_UNIT_FUEL, IDC_UNIT_FUEL_VALUE, &CGameSettings::m_nUnitFuel, 0},
    {IDC_UNIT_AMMO, IDC_UNIT_AMMO_VALUE, &CGameSettings::m_nUnitAmmo, 1},
    {IDC_UNIT_WEAPON, IDC_UNIT_WEAPON_VALUE, &CGameSettings::m_nUnitWeapon, 0},
    {IDC_UNIT_ARMOUR, IDC_UNIT_ARMOUR_VALUE, &CGameSettings::m_nUnitArmour, 0},
    {IDC_UNIT_INCREASE, IDC_UNIT_INCREASE_VALUE, &CGameSettings::m_nUnitIncrease, 2},
};

std::string UnitTrackLabel(const UnitTrack& t, int v)
{
    if (t.nKind == 1) return AmmoFactorLabel(v);
    if (t.nKind == 2) return FormatTenths(v);
    return FactorLabel(v);
}

// A label made of the text up to its last "(" and the range the edit takes.
std::string RangeLabel(int nText, const char* pszRange)
{
    std::string text = GetGameText(nText);
    const size_t at = text.rfind('(');
    if (at != std::string::npos) text.resize(at);
    return text + pszRange;
}

} // namespace

CUnitOptionsPage::CUnitOptionsPage(CGameSettings* pSettings) : CAdvancedOptionsPage(pSettings)
{
    AddTitle(this, 573);
    // Kept as a member because StoreControls needs it again to choose the upper limit of the
    // initial units: 50 in Skirmish, 15 otherwise, the same numbers the label shows.
    m_bSkirmish = pSettings->m_nPlayStyle == 0;
    const bool bStrategy = !m_bSkirmish;
    const bool sk = m_bSkirmish;
    // Builds the three controls of a track bar row. All bars run from 1 to 20 and begin at 10;
    // pszStart is the matching text until LoadControls fills in the real one.
    auto trackRow = [this](int nLabel, int nId, int nValueId, Rect label, Rect track, Rect value, const char* pszStart,
                           bool bShown) {
        AddRightLabel(this, label, nLabel, bShown);
        AddTrack(this, track, nId, 1, 20, bShown)->SetPos(10);
        AddValueLabel(this, value, pszStart, bShown, nValueId);
    };
    trackRow(574, IDC_UNIT_FUEL, IDC_UNIT_FUEL_VALUE, {180, 290, 330, 315}, {335, 287, 415, 312}, {417, 290, 639, 315},
             "100%", bStrategy);
    trackRow(575, IDC_UNIT_WEAPON, IDC_UNIT_WEAPON_VALUE, {180, 325, 330, 350}, {335, 322, 415, 347},
             {417, 325, 639, 350}, "100%", true);
    trackRow(576, IDC_UNIT_ARMOUR, IDC_UNIT_ARMOUR_VALUE, {180, 360, 330, 385}, {335, 357, 415, 382},
             {417, 360, 639, 385}, "100%", true);
    trackRow(579, IDC_UNIT_AMMO, IDC_UNIT_AMMO_VALUE, {180, 395, 330, 420}, {335, 392, 415, 417}, {417, 395, 639, 420},
             "100%", bStrategy);
    // From here on most controls have two places, one for Skirmish and one for the other play
    // styles. Controls that do not apply in Skirmish are created hidden, so they still exist for
    // LoadControls and StoreControls.
    AddLabel(this, sk ? Rect{75, 75, 385, 100} : Rect{250, 75, 560, 100}, RangeLabel(577, "(60-100):").c_str(),
             SS_RIGHT, bStrategy);
    AddEdit(this, sk ? Rect{393, 72, 453, 97} : Rect{568, 72, 628, 97}, IDC_UNIT_MAX, 4, bStrategy);
    AddLabel(this, sk ? Rect{75, 110, 385, 135} : Rect{250, 110, 560, 135},
             RangeLabel(578, sk ? "(1-50):" : "(1-15):").c_str(), SS_RIGHT, true);
    AddEdit(this, sk ? Rect{393, 107, 453, 132} : Rect{568, 107, 628, 132}, IDC_UNIT_INITIAL, 2, true);
    AddCheck(this, sk ? Rect{200, 202, 445, 227} : Rect{80, 72, 325, 97}, 580, IDC_UNIT_MERIT, true);
    AddCheck(this, sk ? Rect{200, 262, 445, 287} : Rect{80, 132, 325, 157}, 584, IDC_UNIT_DESIGN, bStrategy);
    AddCheck(this, sk ? Rect{200, 297, 445, 322} : Rect{80, 167, 325, 192}, 585, IDC_UNIT_TIRING, bStrategy);
    AddRightLabel(this, sk ? Rect{250, 355, 560, 380} : Rect{250, 225, 560, 250}, 586, bStrategy);
    AddEdit(this, sk ? Rect{568, 352, 628, 377} : Rect{568, 222, 628, 247}, IDC_UNIT_WORKERS, 2, bStrategy);
    AddRightLabel(this, sk ? Rect{250, 300, 560, 325} : Rect{250, 170, 560, 195}, 587, bStrategy);
    AddEdit(this, sk ? Rect{568, 297, 628, 322} : Rect{568, 167, 628, 192}, IDC_UNIT_CUSTOM, 2, bStrategy);
    trackRow(764, IDC_UNIT_INCREASE, IDC_UNIT_INCREASE_VALUE, sk ? Rect{180, 230, 330, 255} : Rect{75, 100, 225, 125},
             sk ? Rect{335, 227, 415, 252} : Rect{230, 97, 310, 122}, sk ? Rect{417, 230, 639, 255} : Rect{312, 100, 639, 125},
             "1.0", true);
    LoadControls();
}

void CUnitOptionsPage::LoadControls()
{
    for (const UnitTrack& t : kUnitTracks) {
        SetTrackPos(this, t.nId, m_pSettings->*t.pField);
        // Read back from the bar, not from the setting, so the label matches the bar even when the
        // setting lies outside 1 to 20. A setting of 0 clamped to 1 reads 10%.
        SetLabel(this, t.nValueId, UnitTrackLabel(t, TrackPos(this, t.nId, 10)));
    }
    SetDlgItemInt(IDC_UNIT_MAX, m_pSettings->m_nUnitMax);
    SetDlgItemInt(IDC_UNIT_INITIAL, m_pSettings->m_nUnitInitial);
    SetDlgItemInt(IDC_UNIT_WORKERS, m_pSettings->m_nUnitWorkers);
    SetDlgItemInt(IDC_UNIT_CUSTOM, m_pSettings->m_nUnitCustom);
    CheckDlgButton(IDC_UNIT_MERIT, (m_pSettings->m_nUnitFlags & UNITFLAG_VETERANCY) ? 1 : 0);
    CheckDlgButton(IDC_UNIT_DESIGN, (m_pSettings->m_nUnitFlags & UNITFLAG_DESIGNER) ? 1 : 0);
    CheckDlgButton(IDC_UNIT_TIRING, (m_pSettings->m_nUnitFlags & UNITFLAG_TIRING) ? 1 : 0);
    Draw(true);
}

void CUnitOptionsPage::StoreControls()
{
    CGameSettings& s = *m_pSettings;
    // The setting itself is the fallback, so a missing bar leaves it as it was.
    for (const UnitTrack& t : kUnitTracks) s.*t.pField = TrackPos(this, t.nId, s.*t.pField);
    // The buffer starts zeroed, so an empty field reads as 0 and is raised to nMin. For the
    // maximum of units, an empty field gives 60, "75" gives 75 and "200" gives 100. The hidden
    // fields of Skirmish pass through the same limits.
    auto edit = [this](int nId, int nMin, int nMax) {
        char sz[8] = {};
        GetDlgItemText(nId, sz, 7);
        return ReadDigitsClamped(sz, nMin, nMax);
    };
    s.m_nUnitMax = edit(IDC_UNIT_MAX, 60, 100);
    s.m_nUnitInitial = edit(IDC_UNIT_INITIAL, 1, m_bSkirmish ? 50 : 15);
    s.m_nUnitWorkers = edit(IDC_UNIT_WORKERS, 1, 15);
    s.m_nUnitCustom = edit(IDC_UNIT_CUSTOM, 1, 100);
    SetBit(&s.m_nUnitFlags, UNITFLAG_VETERANCY, IsDlgButtonChecked(IDC_UNIT_MERIT) != 0);
    SetBit(&s.m_nUnitFlags, UNITFLAG_DESIGNER, IsDlgButtonChecked(IDC_UNIT_DESIGN) != 0);
    SetBit(&s.m_nUnitFlags, UNITFLAG_TIRING, IsDlgButtonChecked(IDC_UNIT_TIRING) != 0);
}

// Looks up the moved bar in kUnitTracks and words its value as LoadControls does. A bar that is
// not in the table falls through to the base class.
LRESULT CUnitOptionsPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL)
        if (CDDTrackBar* pTrack = TrackFrom(lParam))
            for (const UnitTrack& t : kUnitTracks)
                if (t.nId == pTrack->GetId()) {
                    SetLabel(this, t.nValueId, UnitTrackLabel(t, pTrack->GetPos()));
                    RedrawParent(this);
                    return 1;
                }
    return CAdvancedOptionsPage::WndProc(msg, wParam, lParam);
}

int CUnitOptionsPage::OnCommand(int nId, int, CDDWindow*)
{
    // Only the design box needs a redraw of the whole page; the other controls are left to the
    // caller with 0.
    if (nId != IDC_UNIT_DESIGN) return 0;
    RedrawParent(this);
    Draw(true);
    return 1;
}

// ---- Scoring ------------------------------------------------------------------------------

namespace {

struct ScoreRow {
    int nId, nValueId;
    int32_t CGameSettings::*pField;
    // Shows a value as two parts that add up to 10: a position of 3 reads "7/3". The setting holds
    // only the second part, v.
    bool bShare;   // "10 - v / v"
};
constexpr ScoreRow kScoreRows[] = {
    {IDC_SCORE_LMS, 1007, &CGameSettings::m_nScoreLMS, false}, {IDC_SCORE_KR, 1008, &CGameSettings::m_nScoreKR, true},
    {IDC_SCORE_DR, 1009, &CGameSettings::m_nScoreDR, true},    {IDC_SCORE_RR, 1010, &CGameSettings::m_nScoreRR, false},
    {IDC_SCORE_RM, 1011, &CGameSettings::m_nScoreRM, false},   {IDC_SCORE_FT, IDC_SCORE_FT_VALUE, &CGameSettings::m_nFlagFT, false},
    {IDC_SCORE_FH, IDC_SCORE_FH_VALUE, &CGameSettings::m_nFlagFH, false},
};

std::string ScoreText(const ScoreRow& row, int v)
{
    char sz[32];
    if (row.bShare) std::snprintf(sz, sizeof sz, "%d/%d", 10 - v, v);
    else std::snprintf(sz, sizeof sz, "%d", v);
    return sz;
}

} // namespace

CScoringOptionsPage::CScoringOptionsPage(CGameSettings* pSettings) : CAdvancedOptionsPage(pSettings)
{
    AddTitle(this, 588);
    for (const auto& [nText, r] : {std::pair<int, Rect>{589, {430, 102, 525, 117}}, {590, {530, 102, 605, 117}}}) {
        CDDStatic* pHeading = new CDDStatic(r.left, r.top, r.right, r.bottom, GetGameText(nText), WS_VISIBLE);
        pHeading->SetFonts(g_pDDFonts[4], nullptr);
        AddChild(pHeading);
    }
    // Resource scores need a play style other than Skirmish and a game style other than 2; flag
    // scores need game style 2. StoreControls applies the same two conditions and must change
    // together with these.
    const bool bResources = pSettings->m_nPlayStyle != 0 && pSettings->m_nStyle != 2;
    const bool bFlags = pSettings->m_nStyle == 2;
    const struct {
        int y, nLabel, nLabelId, nId, nMin;
        bool bShown;
    } rows[] = {
        {123, 591, -1, IDC_SCORE_LMS, 0, true},   {158, 592, -1, IDC_SCORE_KR, 0, true},
        {193, 593, -1, IDC_SCORE_DR, 0, true},    {228, 595, -1, IDC_SCORE_RR, 0, bResources},
        {263, 596, -1, IDC_SCORE_RM, 0, bResources}, {298, 722, -1, IDC_SCORE_FT, 1, bFlags},
        {333, 721, IDC_SCORE_FH_LABEL, IDC_SCORE_FH, 1, bFlags && pSettings->m_nTimeTotal >= 1},
    };
    for (const auto& row : rows) {
        AddRightLabel(this, {150, row.y, 440, row.y + 25}, row.nLabel, row.bShown, row.nLabelId);
        AddTrack(this, {450, row.y - 3, 550, row.y + 22}, row.nId, row.nMin, 10, row.bShown);
        // The id of the value label comes from kScoreRows, so that the label created here is the
        // one LoadControls and WndProc write to. A row missing from that table would keep -1 and
        // never show a value.
        int nValueId = -1;
        for (const ScoreRow& s : kScoreRows)
            if (s.nId == row.nId) nValueId = s.nValueId;
        AddValueLabel(this, {553, row.y, 639, row.y + 25}, "", row.bShown, nValueId);
    }
    LoadControls();
}

void CScoringOptionsPage::LoadControls()
{
    const CGameSettings& s = *m_pSettings;
    if (s.m_nStyle == 2) {
        // The flag holders' score needs a time limit; it follows a change on the time page.
        const bool bTimed = s.m_nTimeTotal >= 1;
        for (int nId : {int(IDC_SCORE_FH_LABEL), int(IDC_SCORE_FH), int(IDC_SCORE_FH_VALUE)}) Show(GetDlgItem(nId), bTimed);
    }
    for (const ScoreRow& row : kScoreRows) {
        // Every row is loaded, hidden ones too. The label is made from the setting, not from the
        // position of the bar.
        SetTrackPos(this, row.nId, s.*row.pField);
        SetLabel(this, row.nValueId, ScoreText(row, s.*row.pField));
    }
    Draw(true);
}

void CScoringOptionsPage::StoreControls()
{
    CGameSettings& s = *m_pSettings;
    s.m_nScoreLMS = TrackPos(this, IDC_SCORE_LMS, s.m_nScoreLMS);
    s.m_nScoreKR = TrackPos(this, IDC_SCORE_KR, s.m_nScoreKR);
    s.m_nScoreDR = TrackPos(this, IDC_SCORE_DR, s.m_nScoreDR);
    if (s.m_nPlayStyle != 0 && s.m_nStyle != 2) {
        s.m_nScoreRR = TrackPos(this, IDC_SCORE_RR, s.m_nScoreRR);
        s.m_nScoreRM = TrackPos(this, IDC_SCORE_RM, s.m_nScoreRM);
    } else {
        // Scores that do not belong to this kind of game are cleared, so a value left from another
        // style cannot count or satisfy the check at the end.
        s.m_nScoreRR = s.m_nScoreRM = 0;
    }
    // Cleared first and read back only for game style 2, the one in which their bars are shown.
    s.m_nFlagFH = s.m_nFlagFT = 0;
    if (s.m_nStyle == 2) {
        s.m_nFlagFH = TrackPos(this, IDC_SCORE_FH, 0);
        s.m_nFlagFT = TrackPos(this, IDC_SCORE_FT, 0);
    }
    // Some part of the score must count.
    if (s.m_nScoreDR == 0 && s.m_nScoreKR == 0 && s.m_nScoreLMS == 0 && s.m_nScoreRM == 0 && s.m_nScoreRR == 0 &&
        s.m_nFlagFH == 0 && s.m_nFlagFT == 0)
        s.m_nScoreDR = 1;
}

// Unlike the other pages, this one passes the scroll message on to the base class even after it
// has updated a label.
LRESULT CScoringOptionsPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        if (CDDTrackBar* pTrack = TrackFrom(lParam))
            for (const ScoreRow& row : kScoreRows)
                if (row.nId == pTrack->GetId()) SetLabel(this, row.nValueId, ScoreText(row, pTrack->GetPos()));
        RedrawParent(this);
    }
    return CAdvancedOptionsPage::WndProc(msg, wParam, lParam);
}

// ---- Options and speed --------------------------------------------------------------------

CMiscOptionsPage::CMiscOptionsPage(CGameSettings* pSettings) : CAdvancedOptionsPage(pSettings)
{
    AddTitle(this, 599);
    AddCheck(this, {240, 100, 500, 125}, 601, IDC_MISC_PACKUP, pSettings->m_nPlayStyle != 0);
    AddCheck(this, {240, 135, 500, 160}, 602, IDC_MISC_GIVE);
    AddCheck(this, {240, 170, 500, 195}, 603, IDC_MISC_SHUFFLE);
    AddValueLabel(this, {240, 235, 390, 260}, GetGameText(821));
    // The bar counts in tenths, so its range of 10 to 25 covers speeds from 1.0 to 2.5.
    // LoadControls multiplies by 10 and StoreControls divides by it.
    AddTrack(this, {240, 265, 300, 290}, IDC_MISC_SPEED, 10, 25);
    AddValueLabel(this, {305, 265, 405, 290}, "", true, IDC_MISC_SPEED_VALUE);
    LoadControls();
}

namespace {

std::string SpeedLabel(int nPos) { return FormatTenths(nPos) + " " + GetGameText(822); }

} // namespace

// Adding 0.5 before the cast rounds instead of cutting off: a speed of 1.26 gives 12.6 + 0.5 =
// 13.1 and so position 13. The label is taken from the bar afterwards and shows the clamped
// position, so a speed of 0.5 appears as the lowest one.
void CMiscOptionsPage::LoadControls()
{
    const CGameSettings& s = *m_pSettings;
    CheckDlgButton(IDC_MISC_PACKUP, (s.m_nOptions & OPT_PACK_UP) ? 1 : 0);
    CheckDlgButton(IDC_MISC_GIVE, (s.m_nOptions & OPT_GIVE_UNITS) ? 1 : 0);
    CheckDlgButton(IDC_MISC_SHUFFLE, (s.m_nOptions & OPT_SHUFFLE_STARTS) ? 1 : 0);
    // The nearest tenth.
    SetTrackPos(this, IDC_MISC_SPEED, int(s.m_fSpeed * 10.0f + 0.5f));
    SetLabel(this, IDC_MISC_SPEED_VALUE, SpeedLabel(TrackPos(this, IDC_MISC_SPEED, 10)));
    Draw(true);
}

// Only the three bits of this page change in m_nOptions; the turn based page keeps its own bits
// there. A speed between two tenths comes back rounded: 1.26 is loaded as 13 and stored as 1.3.
void CMiscOptionsPage::StoreControls()
{
    CGameSettings& s = *m_pSettings;
    SetBit(&s.m_nOptions, OPT_PACK_UP, IsDlgButtonChecked(IDC_MISC_PACKUP) != 0);
    SetBit(&s.m_nOptions, OPT_GIVE_UNITS, IsDlgButtonChecked(IDC_MISC_GIVE) != 0);
    SetBit(&s.m_nOptions, OPT_SHUFFLE_STARTS, IsDlgButtonChecked(IDC_MISC_SHUFFLE) != 0);
    s.m_fSpeed = float(TrackPos(this, IDC_MISC_SPEED, 10)) / 10.0f;
}

LRESULT CMiscOptionsPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        // The parent is drawn before the label changes. That is enough for the speed, because
        // SetLabel redraws the label itself.
        RedrawParent(this);
        if (CDDTrackBar* pTrack = TrackFrom(lParam); pTrack && pTrack->GetId() == IDC_MISC_SPEED) {
            SetLabel(this, IDC_MISC_SPEED_VALUE, SpeedLabel(pTrack->GetPos()));
            return 1;
        }
    }
    return CAdvancedOptionsPage::WndProc(msg, wParam, lParam);
}

// ---- The day ------------------------------------------------------------------------------

CSunOptionsPage::CSunOptionsPage(CGameSettings* pSettings) : CAdvancedOptionsPage(pSettings)
{
    AddTitle(this, 604);
    AddRightLabel(this, {200, 188, 360, 213}, 605);
    // Both edit fields take at most 4 characters, which keeps a typed number to 9999 or less.
    AddEdit(this, {367, 185, 420, 210}, IDC_SUN_LENGTH, 4);
    AddValueLabel(this, {425, 188, 639, 213}, GetGameText(559));
    AddRightLabel(this, {200, 223, 360, 248}, 606);
    AddEdit(this, {367, 220, 420, 245}, IDC_SUN_START, 4);
    AddValueLabel(this, {425, 223, 639, 248}, GetGameText(559));
    LoadControls();
}

void CSunOptionsPage::LoadControls()
{
    SetDlgItemInt(IDC_SUN_LENGTH, m_pSettings->m_nDayLength);
    SetDlgItemInt(IDC_SUN_START, m_pSettings->m_nStartTime);
    Draw(true);
}

void CSunOptionsPage::StoreControls()
{
    // Stored as typed, 0 included: the day cycle makes a day of no length safe.
    m_pSettings->m_nDayLength = GetDlgItemInt(IDC_SUN_LENGTH);
    m_pSettings->m_nStartTime = GetDlgItemInt(IDC_SUN_START);
    // No control belongs to this value: storing the page sets it to 5 whatever it was before.
    m_pSettings->m_nNightIntensity = 5;
}

// ---- Hunter and Hunted --------------------------------------------------------------------

namespace {

struct HuntRow {
    int nId;
    int32_t CGameSettings::*pField;
};
constexpr HuntRow kHuntRows[] = {{IDC_HUNT_TIME, &CGameSettings::m_nHuntTime},
                                 {IDC_HUNT_GRACE, &CGameSettings::m_nHuntGrace},
                                 {IDC_HUNT_HUNTS, &CGameSettings::m_nHunts}};

} // namespace

CHuntOptionsPage::CHuntOptionsPage(CGameSettings* pSettings) : CAdvancedOptionsPage(pSettings)
{
    AddTitle(this, 609);
    const struct {
        int y, nLabel, nId;
        std::initializer_list<Item> items;
        // 0 means that the row has no unit; its label is then created with an empty text.
        int nUnit;
    } rows[] = {
        {145, 611, IDC_HUNT_TIME, {{"1", 0}, {"2", 0}, {"4", 0}, {"5", 0}, {"10", 0}, {"20", 0}}, 559},
        {180, 612, IDC_HUNT_GRACE, {{"0", 0}, {"1", 0}, {"2", 0}, {"3", 0}}, 559},
        {215, 613, IDC_HUNT_HUNTS,
         {{"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}, {"5", 0}, {"10", 0}, {"15", 0}, {"20", 0}, {"30", 0}},
         0},
    };
    for (const auto& row : rows) {
        AddRightLabel(this, {240, row.y, 375, row.y + 25}, row.nLabel);
        AddCombo(this, {385, row.y - 3, 445, row.y + 22}, 60, row.nId, row.items, true);
        AddValueLabel(this, {450, row.y, 639, row.y + 25}, row.nUnit ? GetGameText(row.nUnit) : "");
    }
    LoadControls();
}

// A negative setting selects the first item of its list. 0 and above are shown as numbers, so a
// grace time of 0 appears as its own item.
void CHuntOptionsPage::LoadControls()
{
    for (const HuntRow& row : kHuntRows) {
        CDDComboBox* pCombo = ComboOf(this, row.nId);
        const int nValue = m_pSettings->*row.pField;
        if (nValue < 0) {
            if (pCombo) pCombo->SetCurSel(0);
        } else {
            ShowNumberInCombo(pCombo, nValue);
        }
    }
    Draw(true);
}

void CHuntOptionsPage::StoreControls()
{
    // Clears the lowest flag each time the page is stored and leaves the other flags alone. The
    // page has no control for it.
    m_pSettings->m_nHuntFlags &= ~1;
    for (const HuntRow& row : kHuntRows) m_pSettings->*row.pField = ReadNumberFromCombo(ComboOf(this, row.nId));
}

// ---- Capture the Flag ---------------------------------------------------------------------

CFlagOptionsPage::CFlagOptionsPage(CGameSettings* pSettings) : CAdvancedOptionsPage(pSettings)
{
    AddTitle(this, 617);
    AddRightLabel(this, {180, 100, 340, 125}, 618);
    AddCombo(this, {345, 97, 405, 122}, 60, IDC_FLAG_NUM,
             {{"1", 0}, {"2", 0}, {"3", 0}, {"4", 0}, {"5", 0}, {"10", 0}, {"20", 0}, {"50", 0}, {"100", 0}}, true);
    AddCheck(this, {180, 170, 480, 195}, 620, IDC_FLAG_LOSE);
    AddRightLabel(this, {180, 240, 310, 265}, 621);
    // The range limits what can be stored: a radius of 10 is labelled 10 on loading, but the bar
    // stands at 20, and StoreControls writes that 20 back.
    AddTrack(this, {320, 237, 420, 262}, IDC_FLAG_RADIUS, 20, 800);
    AddValueLabel(this, {425, 240, 639, 265}, "", true, IDC_FLAG_RADIUS_VALUE);
    LoadControls();
}

void CFlagOptionsPage::LoadControls()
{
    const CGameSettings& s = *m_pSettings;
    CheckDlgButton(IDC_FLAG_LOSE, (s.m_nFlagFlag & 0x2) ? 1 : 0);
    ShowNumberInCombo(ComboOf(this, IDC_FLAG_NUM), s.m_nFlagNum);
    SetTrackPos(this, IDC_FLAG_RADIUS, s.m_nFlagRadius);
    // The setting, not the position the track bar clamped it to.
    SetLabel(this, IDC_FLAG_RADIUS_VALUE, WithText("%d %s", s.m_nFlagRadius, 625));
    Draw(true);
}

void CFlagOptionsPage::StoreControls()
{
    CGameSettings& s = *m_pSettings;
    // Clears the two lowest bits and then sets 0x2 again if the box is checked; higher bits
    // survive. Flags of 7 become 4, and 6 with the box checked. LoadControls looks only at 0x2.
    s.m_nFlagFlag &= ~3;
    if (IsDlgButtonChecked(IDC_FLAG_LOSE)) s.m_nFlagFlag |= 0x2;
    s.m_nFlagNum = ReadNumberFromCombo(ComboOf(this, IDC_FLAG_NUM));
    s.m_nFlagRadius = TrackPos(this, IDC_FLAG_RADIUS, s.m_nFlagRadius);
}

// While the bar moves, the label shows its position, whereas LoadControls shows the setting. The
// two can differ until the bar is first moved.
LRESULT CFlagOptionsPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        RedrawParent(this);
        if (CDDTrackBar* pTrack = TrackFrom(lParam); pTrack && pTrack->GetId() == IDC_FLAG_RADIUS) {
            SetLabel(this, IDC_FLAG_RADIUS_VALUE, WithText("%d %s", pTrack->GetPos(), 625));
            return 1;
        }
    }
    return CAdvancedOptionsPage::WndProc(msg, wParam, lParam);
}

// ---- Turn based ---------------------------------------------------------------------------

namespace {

// Describes one check box completely: its id, text, top edge and the bit it stands for in
// m_nOptions. Adding a row is enough to have it created, loaded and stored, but its bit must not
// be one the miscellaneous page uses.
struct TurnBox {
    int nId, nText, nTop;
    int32_t nBit;
    bool bStrategyOnly;
};
constexpr TurnBox kTurnBoxes[] = {
    {IDC_TURN_PLANS, 724, 140, 0x40000, false},    {IDC_TURN_FORMATIONS, 725, 165, 0x400000, false},
    {IDC_TURN_RESOURCES, 726, 190, 0x100000, true}, {IDC_TURN_CUSTOM, 727, 215, 0x200000, true},
    {IDC_TURN_DESIGN, 728, 240, 0x80000, true},
};

} // namespace

CTurnBasedOptionsPage::CTurnBasedOptionsPage(CGameSettings* pSettings) : CAdvancedOptionsPage(pSettings)
{
    AddTitle(this, 730);
    // Boxes that do not apply in Skirmish are hidden but still created. They are loaded like the
    // rest, so StoreControls reads back the state they were given and their bits survive.
    for (const TurnBox& b : kTurnBoxes)
        AddCheck(this, {120, b.nTop, 630, b.nTop + 25}, b.nText, b.nId, !b.bStrategyOnly || pSettings->m_nPlayStyle != 0);
    LoadControls();
}

void CTurnBasedOptionsPage::LoadControls()
{
    for (const TurnBox& b : kTurnBoxes) CheckDlgButton(b.nId, (m_pSettings->m_nOptions & b.nBit) ? 1 : 0);
    Draw(true);
}

void CTurnBasedOptionsPage::StoreControls()
{
    // Goes bit by bit through SetBit instead of assigning the word, which would wipe the options
    // held by the miscellaneous page.
    for (const TurnBox& b : kTurnBoxes) SetBit(&m_pSettings->m_nOptions, b.nBit, IsDlgButtonChecked(b.nId) != 0);
}
