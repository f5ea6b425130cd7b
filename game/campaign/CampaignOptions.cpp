/*
 * Shows the tournament options and turns the checked controls into settings. kFlagControls serves
 * both ways: ShowOptions checks the controls from the flag bits, and StoreOptions builds the bits
 * from the controls on OK. Until then the controls alone hold the player's choice, while arena
 * size and height are stored as soon as a slider moves. UpdateMeetingChoices has to follow each
 * change of team size or format, since it hides the choices that do not fit and corrects the
 * checked one.
 */
#include "CampaignScreens.h"

#include "gui/DDControls.h"
#include "gui/RangeControls.h"
#include "setup/GameSettings.h"
#include "shell/GameText.h"

#include <cstdio>

namespace {

struct FlagControl {
    int nId;
    uint32_t dwFlag;
};
// Each control of the screen and the bit of "Tournament.Flags" it stands for.
constexpr FlagControl kFlagControls[] = {
    {IDC_TOPT_1V1, TFLAG_ONE_A_TEAM},          {IDC_TOPT_2V2, TFLAG_TWO_A_TEAM},
    {IDC_TOPT_4V4, TFLAG_FOUR_A_TEAM},         {IDC_TOPT_ONE_MEETING, TFLAG_ONE_MEETING},
    {IDC_TOPT_TWO_MEETINGS, TFLAG_TWO_MEETINGS}, {IDC_TOPT_THREE_MEETINGS, TFLAG_THREE_MEETINGS},
    {IDC_TOPT_FIXED_ARENA, TFLAG_FIXED_ARENA}, {IDC_TOPT_PLAYOFFS, TFLAG_PLAYOFFS},
    {IDC_TOPT_KNOCKOUT, TFLAG_KNOCKOUT},
};
// "Options" bit 12: the team play option that goes with two or four a team.
constexpr int32_t kTeamPlayOption = 0x1000;

// Styles a new control, adds it to the parent and returns it with its own type, so the caller can
// go on setting it up.
template <typename T>
T* Toggle(T* p, CDDWindow* pParent)
{
    p->SetFonts(GetMenuFont(2), nullptr);
    p->SetColors(COLORREF(0), COLORREF(-1));
    pParent->AddChild(p);
    return p;
}

// Null when the control is missing or is no toggle; IsChecked then answers false and SetChecked
// does nothing.
CDDToggle* ToggleOf(CDDDialog* pScreen, int nId) { return dynamic_cast<CDDToggle*>(pScreen->GetDlgItem(nId)); }

bool IsChecked(CDDDialog* pScreen, int nId)
{
    const CDDToggle* p = ToggleOf(pScreen, nId);
    return p && p->GetCheck() != 0;
}

void SetChecked(CDDDialog* pScreen, int nId, bool bChecked)
{
    if (CDDToggle* p = ToggleOf(pScreen, nId)) p->SetCheck(bChecked ? 1 : 0);
}

void SetStyleBit(CDDDialog* pScreen, int nId, uint32_t dwBit, bool bSet)
{
    // Only the given bit changes; the control's other style bits stay as they are.
    if (CDDWindow* p = pScreen->GetDlgItem(nId)) p->SetStyle(bSet ? (p->GetStyle() | dwBit) : (p->GetStyle() & ~dwBit));
}

void SetVisible(CDDDialog* pScreen, int nId, bool bVisible) { SetStyleBit(pScreen, nId, WS_VISIBLE, bVisible); }

} // namespace

// The most meetings offered for a team size. Two meetings fit into 31 game days for up to 16 teams
// (2 * 15 = 30), three for up to 11 (3 * 10 = 30). Two a team is tested first, and flags without a
// team size count as one a team.
int MaxLeagueMeetings(uint32_t dwTeamSizeFlag)
{
    // A league of n teams plays n - 1 game days a meeting, and the block holds 31.
    if (dwTeamSizeFlag & TFLAG_TWO_A_TEAM) return 2;
    if (dwTeamSizeFlag & TFLAG_FOUR_A_TEAM) return 3;
    return 1;
}

std::string ArenaSizeText(int nSize)
{
    char sz[320];
    // 7600 is shown as 7.6k.
    std::snprintf(sz, sizeof sz, "%s = %3.1fk", GetGameText(409), double(float(nSize) / 1000.0f));
    return sz;
}

std::string ArenaHeightText(int nHeight)
{
    char sz[320];
    // The height is kept in tenths of a percent and the division drops the rest: 255 shows as 25%,
    // and the slider's range of 100 to 1000 as 10% to 100%.
    std::snprintf(sz, sizeof sz, "%d%% %s", nHeight / 10, GetGameText(410));
    return sz;
}

CCampaignOptionsScreen::CCampaignOptionsScreen(CGameSettings* pSettings) : m_pSettings(pSettings)
{
    LoadBackgroundModels("tornop");
    AddOKButton();
    AddBackButton();
    char sz2[320], sz3[320];
    std::snprintf(sz2, sizeof sz2, "2 %s", GetGameText(508));
    std::snprintf(sz3, sizeof sz3, "3 %s", GetGameText(508));
    Toggle(new CDDRadioButton(122, 130, 322, 150, "1v1", IDC_TOPT_1V1), this);
    Toggle(new CDDRadioButton(122, 150, 322, 170, "2v2", IDC_TOPT_2V2), this);
    Toggle(new CDDRadioButton(122, 170, 322, 190, "4v4", IDC_TOPT_4V4), this);
    Toggle(new CDDRadioButton(122, 242, 322, 262, GetGameText(509), IDC_TOPT_ONE_MEETING), this);
    Toggle(new CDDRadioButton(122, 262, 322, 282, sz2, IDC_TOPT_TWO_MEETINGS), this);
    Toggle(new CDDRadioButton(122, 282, 322, 302, sz3, IDC_TOPT_THREE_MEETINGS), this);
    Toggle(new CDDCheckBox(335, 193, 535, 213, GetGameText(510), IDC_TOPT_FIXED_ARENA), this);
    CDDTrackBar* pSize = new CDDTrackBar(335, 218, 415, 237, IDC_TOPT_SIZE, WS_VISIBLE);
    pSize->SetRange(3000, 10000);
    AddChild(pSize);
    AddCampaignLabel(this, 420, 218, 600, 237, IDC_TOPT_SIZE_LABEL, "", WS_DISABLED, 2);
    CDDTrackBar* pHeight = new CDDTrackBar(335, 243, 415, 262, IDC_TOPT_HEIGHT, WS_VISIBLE);
    pHeight->SetRange(100, 1000);
    AddChild(pHeight);
    AddCampaignLabel(this, 420, 243, 600, 262, IDC_TOPT_HEIGHT_LABEL, "", WS_DISABLED, 2);
    if (m_pSettings) {
        // The sliders and labels must exist by now, because the setters find them by id and fill
        // them in. Without settings the labels stay empty.
        SetArenaSize(m_pSettings->m_nArenaSize);
        SetArenaHeight(m_pSettings->m_nArenaHeight);
    }
    CDDCheckBox* pTeamOption = Toggle(new CDDCheckBox(335, 299, 535, 319, GetGameText(511), IDC_TOPT_TEAM_OPTION), this);
    // The box only mirrors the team size, so it is disabled for the player.
    pTeamOption->SetStyle(pTeamOption->GetStyle() | WS_DISABLED);
    Toggle(new CDDCheckBox(122, 358, 322, 378, GetGameText(512), IDC_TOPT_KNOCKOUT), this);
    Toggle(new CDDCheckBox(122, 378, 322, 398, GetGameText(513), IDC_TOPT_PLAYOFFS), this);
    // The screen always opens on the knock-out format.
    if (m_pSettings) m_pSettings->m_nTournamentFlags = int32_t(uint32_t(m_pSettings->m_nTournamentFlags) | TFLAG_KNOCKOUT);
    // Comes after all controls are added and the knock-out bit is set: it looks the controls up by
    // id and would pass over any not there yet.
    ShowOptions();
    Draw(true);
}

void CCampaignOptionsScreen::ShowOptions()
{
    // Without settings no flag is set, so the boxes are cleared and UpdateMeetingChoices falls
    // back to one meeting.
    const uint32_t dwFlags = m_pSettings ? uint32_t(m_pSettings->m_nTournamentFlags) : 0;
    for (const FlagControl& c : kFlagControls) SetChecked(this, c.nId, (dwFlags & c.dwFlag) != 0);
    const bool bTeams = IsChecked(this, IDC_TOPT_2V2) || IsChecked(this, IDC_TOPT_4V4);
    SetChecked(this, IDC_TOPT_TEAM_OPTION, bTeams);
    SetVisible(this, IDC_TOPT_TEAM_OPTION, bTeams);
    if (bTeams) SetStyleBit(this, IDC_TOPT_TEAM_OPTION, WS_DISABLED, true);
    UpdateMeetingChoices();
}

void CCampaignOptionsScreen::UpdateMeetingChoices()
{
    // Format and team size are read from the controls, not from the settings, which are not
    // updated before OK.
    const bool bLeague = !IsChecked(this, IDC_TOPT_KNOCKOUT);
    uint32_t dwSize = TFLAG_ONE_A_TEAM;
    if (IsChecked(this, IDC_TOPT_2V2)) dwSize = TFLAG_TWO_A_TEAM;
    else if (IsChecked(this, IDC_TOPT_4V4)) dwSize = TFLAG_FOUR_A_TEAM;
    const int nMax = MaxLeagueMeetings(dwSize);
    const int anMeetings[3] = {IDC_TOPT_ONE_MEETING, IDC_TOPT_TWO_MEETINGS, IDC_TOPT_THREE_MEETINGS};
    bool bChosenFits = false;
    for (int i = 0; i < 3; ++i) {
        // A league of two a team has nMax 2, so three meetings is hidden; if it was the checked
        // one, bChosenFits stays false and one meeting is checked below. A cup hides all three,
        // yet the choice is still corrected.
        SetVisible(this, anMeetings[i], bLeague && i < nMax);
        bChosenFits = bChosenFits || (i < nMax && IsChecked(this, anMeetings[i]));
    }
    SetVisible(this, IDC_TOPT_PLAYOFFS, bLeague);
    // A schedule the team size cannot hold is never kept, shown or hidden.
    if (!bChosenFits) CheckRadioButton(IDC_TOPT_ONE_MEETING, IDC_TOPT_THREE_MEETINGS, IDC_TOPT_ONE_MEETING);
}

void CCampaignOptionsScreen::StoreOptions()
{
    if (!m_pSettings) return;
    // Built from zero, so a bit without a row in kFlagControls is lost on OK; a new flag needs its
    // row there.
    uint32_t dwFlags = 0;
    for (const FlagControl& c : kFlagControls)
        if (IsChecked(this, c.nId)) dwFlags |= c.dwFlag;
    // A cup has no playoffs: the Draw screen would show empty playoff pages.
    if (dwFlags & TFLAG_KNOCKOUT) dwFlags &= ~TFLAG_PLAYOFFS;
    m_pSettings->m_nTournamentFlags = int32_t(dwFlags);
    // Only the team play bit is changed; the other options keep their values.
    if (IsChecked(this, IDC_TOPT_TEAM_OPTION)) m_pSettings->m_nOptions |= kTeamPlayOption;
    else m_pSettings->m_nOptions &= ~kTeamPlayOption;
}

void CCampaignOptionsScreen::SetArenaSize(int nSize)
{
    // Setting, slider and label change together here, both when the screen opens and while the
    // slider is dragged.
    if (m_pSettings) m_pSettings->m_nArenaSize = nSize;
    if (CDDTrackBar* p = dynamic_cast<CDDTrackBar*>(GetDlgItem(IDC_TOPT_SIZE))) p->SetPos(nSize);
    SetDlgItemText(IDC_TOPT_SIZE_LABEL, ArenaSizeText(nSize).c_str());
    Draw(true);
}

void CCampaignOptionsScreen::SetArenaHeight(int nHeight)
{
    if (m_pSettings) m_pSettings->m_nArenaHeight = nHeight;
    if (CDDTrackBar* p = dynamic_cast<CDDTrackBar*>(GetDlgItem(IDC_TOPT_HEIGHT))) p->SetPos(nHeight);
    SetDlgItemText(IDC_TOPT_HEIGHT_LABEL, ArenaHeightText(nHeight).c_str());
    Draw(true);
}

LRESULT CCampaignOptionsScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        // lParam carries the control that scrolled. The cast gives null for anything but a track
        // bar, and the message goes on to the base class either way.
        if (const CDDTrackBar* p = dynamic_cast<const CDDTrackBar*>(reinterpret_cast<CDDWindow*>(lParam))) {
            if (p->GetId() == IDC_TOPT_SIZE) SetArenaSize(p->GetPos());
            else if (p->GetId() == IDC_TOPT_HEIGHT) SetArenaHeight(p->GetPos());
        }
        return CMenuScreen::WndProc(msg, wParam, lParam);
    }
    if (msg != WM_COMMAND) return CMenuScreen::WndProc(msg, wParam, lParam);
    const int nId = int(LOWORD(wParam));
    switch (nId) {
    case IDC_CAMPAIGN_OK:
        StoreOptions();
        EndDialog(1);
        return 1;
    // Ends without StoreOptions, so the checked choices are dropped; RunTournamentOptions takes
    // any result but 1 as going back.
    case IDC_CAMPAIGN_BACK: EndDialog(2); return 1;
    case IDC_TOPT_ONE_MEETING:
    case IDC_TOPT_TWO_MEETINGS:
    case IDC_TOPT_THREE_MEETINGS: {
        const CDDWindow* p = GetDlgItem(nId);
        // A meeting count the team size cannot hold stays unchosen (by keyboard too).
        if (p && (p->GetStyle() & WS_VISIBLE)) CheckRadioButton(IDC_TOPT_ONE_MEETING, IDC_TOPT_THREE_MEETINGS, nId);
        return 1;
    }
    case IDC_TOPT_1V1:
        // The new size must be checked before UpdateMeetingChoices runs, because that reads it
        // from the radio buttons.
        CheckRadioButton(IDC_TOPT_1V1, IDC_TOPT_4V4, nId);
        SetVisible(this, IDC_TOPT_TEAM_OPTION, false);
        SetChecked(this, IDC_TOPT_TEAM_OPTION, false);
        UpdateMeetingChoices();
        Draw(true);
        return 1;
    case IDC_TOPT_2V2:
    case IDC_TOPT_4V4:
        CheckRadioButton(IDC_TOPT_1V1, IDC_TOPT_4V4, nId);
        SetVisible(this, IDC_TOPT_TEAM_OPTION, true);
        SetStyleBit(this, IDC_TOPT_TEAM_OPTION, WS_DISABLED, true);
        // Checked by code because the player cannot do it; StoreOptions later reads this box to
        // set the team play bit.
        SetChecked(this, IDC_TOPT_TEAM_OPTION, true);
        UpdateMeetingChoices();
        Draw(true);
        return 1;
    case IDC_TOPT_KNOCKOUT: {
        // The box's state is read, not changed, here. Switching to a league starts again at one
        // meeting, even if a higher count was checked before.
        const bool bKnockout = IsChecked(this, IDC_TOPT_KNOCKOUT);
        if (!bKnockout) CheckRadioButton(IDC_TOPT_ONE_MEETING, IDC_TOPT_THREE_MEETINGS, IDC_TOPT_ONE_MEETING);
        UpdateMeetingChoices();
        Draw(true);
        return 1;
    }
    default: break;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}
