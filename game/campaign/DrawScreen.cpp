/*
 * Shows a tournament's draw, a round at a time as a grid of league or knock-out matches, or a page
 * at a time as the playoffs. The constructor loads the tournament, creates the cells of both views
 * and picks the first view from the tournament's phase. After that the "up" and "down" commands
 * move m_nShownRound or m_nPlayoffPage, and m_bPlayoffView tells which of the two counts. Cells
 * are found by consecutive control ids, so the fill methods depend on the order in which the
 * constructor numbered them. Each Show method fills its cells, updates the paging buttons and
 * redraws.
 */
#include "DrawScreen.h"

#include "CampaignScreens.h"
#include "Career.h"

#include "gui/DDControls.h"
#include "gui/Menu3D.h"
#include "match/Countries.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <algorithm>
#include <cstdio>

namespace {

// The knock-out's rounds and their matches by team size: 32, 16 and 8 teams.
constexpr int kKnockoutRoundCount[3] = {5, 4, 3};
// The zeros pad the rounds a smaller field does not have. Each round has half the matches of the
// one before, as winners pair up.
constexpr int kKnockoutRoundMatches[3][5] = {{16, 8, 4, 2, 1}, {8, 4, 2, 1, 0}, {4, 2, 1, 0, 0}};

// The rows of a column of the round view that hold cells, by team size.
struct GridLayout {
    // A whole number of match blocks, each made of both teams' members and a separator. For 1v1 a
    // block is 3 cells, so 12 cells hold 4 matches and the four columns 16; 2v2 has 5-cell blocks
    // and 8 matches, 4v4 has 9-cell blocks and 4 matches.
    int nCells;     // per column
    int anRows[12];
};
// Row numbers left out, such as 3, 7 and 11 for 1v1, are the gaps between the matches of a column.
constexpr GridLayout kGridLayouts[3] = {
    {12, {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}},
    {10, {1, 2, 3, 4, 5, 8, 9, 10, 11, 12}},
    {9, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
};

// The playoff columns: left and right edges.
constexpr int kPlayoffColumns[5][2] = {{1, 213}, {71, 283}, {214, 426}, {354, 566}, {427, 639}};

// What one playoff page shows: its headers (column, text), and per match its column and the
// two texts shown while its teams are not known.
struct PlayoffPage {
    // The text entries of a page are numbers for GetGameText, not strings.
    int nHeaders;
    int anHeader[3][2];
    int nMatches;
    int anMatch[3][3];  // column, top text, bottom text
};
// Indexed by page, which is also the playoff stage whose matches the page shows.
constexpr PlayoffPage kPlayoffPages[5] = {
    {3, {{0, 467}, {2, 468}, {4, 469}}, 3, {{0, 470, 471}, {2, 472, 473}, {4, 474, 475}}},
    {2, {{1, 476}, {3, 477}}, 2, {{1, 478, 479}, {3, 480, 481}}},
    {2, {{1, 482}, {3, 483}}, 2, {{1, 485, 484}, {3, 486, 487}}},
    {1, {{2, 488}}, 1, {{2, 489, 490}}},
    {1, {{2, 491}}, 1, {{2, 493, 492}}},
};

// Nine rows a column is the largest match, 4v4: four members, the separator and four members.
// Column 2, row 3 lies 21 ids after the first.
int PlayoffRowId(int nColumn, int nRow) { return IDC_DRAW_PLAYOFF_ROWS + 9 * nColumn + nRow; }

void SetVisible(CDDWindow* p, bool bVisible)
{
    if (p) p->SetStyle(bVisible ? (p->GetStyle() | WS_VISIBLE) : (p->GetStyle() & ~WS_VISIBLE));
}

} // namespace

// Numbers the matches through all rounds, starting at 1. With 32 teams, match 3 of round 2 is 1 +
// 16 + 8 + 3 = 28. The final has no number, because no later slot refers to it, and gives -1 like
// an invalid size or round.
int GetKnockoutMatchNumber(int nSizeCode, int nRound, int nMatch)
{
    if (nSizeCode < 0 || nSizeCode > 2 || nRound < 0 || nRound >= kKnockoutRoundCount[nSizeCode] - 1) return -1;
    int nFirst = 1;
    for (int r = 0; r < nRound; ++r) nFirst += kKnockoutRoundMatches[nSizeCode][r];
    return nMatch + nFirst;
}

// Names the earlier match whose winner fills a slot: match m is fed by matches 2m and 2m + 1 of
// the round before. With 32 teams, the second side of match 3 in round 1 comes from match 7 of
// round 0, number 8, hence text 441. Round 0 has no feeding matches and gets text 464.
const char* GetKnockoutSlotText(int nSizeCode, int nRound, int nMatch, bool bFirst)
{
    if (nSizeCode < 0 || nSizeCode > 2 || nRound < 1 || nRound >= kKnockoutRoundCount[nSizeCode] || nMatch < 0 ||
        nMatch >= kKnockoutRoundMatches[nSizeCode][nRound])
        return GetGameText(464);
    return GetGameText(433 + GetKnockoutMatchNumber(nSizeCode, nRound - 1, 2 * nMatch + (bFirst ? 0 : 1)));
}

CDrawScreen::CDrawScreen()
{
    LoadBackgroundModels("draw");
    EnablePointer();
    AddOKButton();
    m_nPlayoffPage = -1;
    // The view shown at the end of the constructor already asks m_pTournament for its draw, so it
    // has to be created and loaded before that.
    m_pTournament = std::make_unique<CTournament>();
    // A file that cannot be read leaves the fresh block, whose draw is empty.
    m_pTournament->Load();
    AddTextButton("up", IDC_DRAW_UP, 0, 0);
    AddTextButton("down", IDC_DRAW_DOWN, 0, 0);
    char szDivision[32];
    std::snprintf(szDivision, sizeof szDivision, "%s: %d", GetGameText(433), GetPlayerDivision());
    AddCampaignLabel(this, 400, 30, 580, 50, 0, szDivision, 0, 4);
    AddCampaignLabel(this, 400, 55, 580, 75, IDC_DRAW_ROUND, "", 0, 4);
    // Creates a plate and enters its model, if it has one, in m_LoopModels; adding it as a child
    // is left to the caller.
    auto addPlate = [this](int left, int top, int right, int bottom, int nId, const char* pszText) {
        C3DStatic* pCell = new C3DStatic(left, top, right, bottom, pszText, WS_VISIBLE | SS_CENTER, "cell.a3d", nullptr);
        pCell->SetId(nId);
        if (pCell->m_pModel) m_LoopModels.push_back(pCell->m_pModel);
        return pCell;
    };
    const int nSize = State().nTeamSize;
    // Any other team size gets no cells, and writes to their ids are then ignored by SetGridCell.
    if (nSize >= 0 && nSize <= 2) {
        const GridLayout& layout = kGridLayouts[nSize];
        int nId = IDC_DRAW_CELLS;
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < layout.nCells; ++i) {
                // The row only sets the position; ids run on across the gaps and columns, so a
                // match is a run of consecutive ids. For 1v1 the second column starts with the
                // thirteenth id, at x 172.
                const int r = layout.anRows[i];
                AddChild(addPlate(17 + 155 * c, 100 + 18 * r, 167 + 155 * c, 118 + 18 * r, nId++, ""));
            }
    }
    // The playoff plates start hidden because neighbouring columns overlap: column 0 ends at 213
    // and column 1 starts at 71. A page uses columns 0, 2 and 4, or 1 and 3, or 2 alone, which do
    // not collide.
    for (int c = 0; c < 5; ++c) {
        const int nLeft = kPlayoffColumns[c][0], nRight = kPlayoffColumns[c][1];
        for (int r = -1; r < 9; ++r) {
            const bool bHeader = r < 0;
            C3DStatic* pCell = bHeader ? addPlate(nLeft, 100, nRight, 118, IDC_DRAW_PLAYOFF_HEADERS + c, " ")
                                       : addPlate(nLeft, 136 + 18 * r, nRight, 154 + 18 * r, PlayoffRowId(c, r), " ");
            pCell->SetStyle(pCell->GetStyle() & ~WS_VISIBLE);
            AddChild(pCell);
        }
    }
    m_nShownRound = State().nGameDay;
    m_nPlayoffStage = State().nPlayoffStage;
    if ((IsFinished() && HasPlayoffs()) || IsPlayoffPhase()) {
        // The view flag and page are set before the page is shown, since UpdatePagingButtons reads
        // both.
        m_bPlayoffView = 1;
        m_nPlayoffPage = m_nPlayoffStage;
        ShowPlayoffPage();
    } else if (IsKnockout()) {
        m_bPlayoffView = 0;
        // A finished tournament opens at its first round instead of the current game day.
        if (IsFinished()) m_nShownRound = 0;
        ShowKnockoutRound();
    } else {
        if (IsFinished()) m_nShownRound = 0;
        m_bPlayoffView = 0;
        ShowLeagueRound();
    }
}

CDrawScreen::~CDrawScreen() { m_pTournament.reset(); }

LRESULT CDrawScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDC_CAMPAIGN_OK: EndDialog(1); return 1;
        case IDC_DRAW_DOWN: StepForward(); return 1;
        case IDC_DRAW_UP: StepBack(); return 1;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

// Gives an empty string for an id without a control; longer texts are cut by the 300-byte buffer.
std::string CDrawScreen::CellText(int nId)
{
    char sz[300] = {};
    if (GetDlgItem(nId)) GetDlgItemText(nId, sz, sizeof sz);
    return sz;
}

// One less than the number of teams (32, 16 or 8), as each team meets every other once.
int CDrawScreen::GetRoundsPerMeeting() const
{
    switch (State().nTeamSize) {
    case 0: return 31;
    case 1: return 15;
    case 2: return 7;
    default: return 0;
    }
}

int CDrawScreen::MembersPerTeam() const
{
    switch (State().nTeamSize) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    default: return 0;
    }
}

// Two meetings in 2v2 make 30 rounds. A meeting count outside 1 to 3 gives 0, so the last round
// index becomes -1 and paging forward finds no round to go to.
int CDrawScreen::ScheduleLength() const
{
    const int nMeetings = State().nMeetings;
    if (nMeetings < 1 || nMeetings > 3) return 0;
    return GetRoundsPerMeeting() * nMeetings;
}

void CDrawScreen::SetRoundLabel(int nRound)
{
    char szRound[16];
    // The playoff pages pass -1, as they have no round number; other rounds are stored from 0 and
    // shown from 1.
    if (nRound == -1) std::snprintf(szRound, sizeof szRound, "%s", GetGameText(465));
    else std::snprintf(szRound, sizeof szRound, "%s: %d", GetGameText(466), nRound + 1);
    SetDlgItemText(IDC_DRAW_ROUND, szRound);
}

void CDrawScreen::UpdatePagingButtons()
{
    SetVisible(GetDlgItem(IDC_DRAW_UP), m_nShownRound != 0);
    CDDWindow* pDown = GetDlgItem(IDC_DRAW_DOWN);
    if (!pDown) return;
    const int nKnockoutRounds = State().nKnockoutRounds;
    // The tests run from general to special and later ones override earlier ones, so their order
    // matters. In a 4v4 league of three meetings without playoffs the schedule has 21 rounds, and
    // "down" disappears at round index 20.
    bool bVisible = m_nShownRound < ScheduleLength() - 1;
    if (HasPlayoffs()) bVisible = true;
    if (m_bPlayoffView && m_nPlayoffPage == 4) bVisible = false;
    if ((IsKnockout() && IsFinished()) || m_nShownRound < nKnockoutRounds - 1) bVisible = true;
    // Comes last so that the final hides "down" even where the line above has just shown it for a
    // finished knock-out.
    if (IsKnockout() && m_nShownRound == nKnockoutRounds - 1) bVisible = false;
    SetVisible(pDown, bVisible);
}

void CDrawScreen::ClearGrid()
{
    // Smaller layouts create fewer cells (48, 40 or 36), so ids without a control are skipped.
    for (int nId = IDC_DRAW_CELLS; nId <= IDC_DRAW_LAST_CELL; ++nId)
        if (CDDWindow* p = GetDlgItem(nId)) p->SetText("");
}

void CDrawScreen::HidePlayoffCells()
{
    // Needed before each change of page: FillPlayoffPage shows the cells it writes but hides none,
    // so rows of the previous page would stay on the screen.
    for (int nId = IDC_DRAW_PLAYOFF_ROWS; nId <= IDC_DRAW_LAST_PLAYOFF; ++nId) SetVisible(GetDlgItem(nId), false);
}

void CDrawScreen::StepForward()
{
    const int nOld = m_nShownRound;
    ++m_nShownRound;
    const int nLast = GetRoundsPerMeeting() * State().nMeetings - 1;
    // Stepping past the last league round enters the playoff view. m_nPlayoffPage is then -1, from
    // the constructor or from StepBack, so the increment below lands on page 0.
    if (HasPlayoffs() && m_nShownRound > nLast) {
        m_nShownRound = nLast;
        m_bPlayoffView = 1;
    }
    if (m_bPlayoffView) {
        if (m_nPlayoffPage + 1 <= 5) {
            ++m_nPlayoffPage;
            HidePlayoffCells();
            ShowPlayoffPage();
        }
        return;
    }
    // Past the last round there is nothing to show, whether or not "down" could be pressed.
    const int nLastRound = IsKnockout() ? State().nKnockoutRounds - 1 : ScheduleLength() - 1;
    // A step beyond the end goes back to the old round, and the comparison below then skips the
    // redraw.
    if (m_nShownRound > nLastRound) m_nShownRound = std::max(nOld, 0);
    if (m_nShownRound != nOld) {
        if (IsKnockout()) ShowKnockoutRound();
        else ShowLeagueRound();
    }
}

void CDrawScreen::StepBack()
{
    if (m_bPlayoffView) {
        --m_nPlayoffPage;
        HidePlayoffCells();
        // Going back from page 0 returns to the last league round and leaves the page at -1, which
        // StepForward counts on.
        if (m_nPlayoffPage < 0) {
            m_nShownRound = GetRoundsPerMeeting() * State().nMeetings - 1;
            m_bPlayoffView = 0;
            ShowLeagueRound();
        } else {
            ShowPlayoffPage();
        }
        return;
    }
    const int nOld = m_nShownRound;
    m_nShownRound = std::max(m_nShownRound - 1, 0);
    if (m_nShownRound == nOld) return;
    if (IsKnockout()) ShowKnockoutRound();
    else ShowLeagueRound();
}

// ---- The round view --------------------------------------------------------------------------

void CDrawScreen::SetGridCell(int nId, const char* pszText, bool bSeparator)
{
    CDDWindow* p = GetDlgItem(nId);
    if (!p) return;
    p->SetText(pszText);
    p->SetFonts(GetMenuFont(bSeparator ? 3 : 2), nullptr);
}

// Takes a team index from 0 and gives null for a team or member out of range. nTeams is checked
// together with kTournamentMaxTeams, so a count larger than that cannot lead to a higher index.
const char* CDrawScreen::MemberCountry(int nTeam, int nMember) const
{
    const TournamentState& s = State();
    if (nTeam < 0 || nTeam >= s.nTeams || nTeam >= kTournamentMaxTeams || nMember < 0 || nMember >= 4) return nullptr;
    return GetCountryName(s.aTeams[nTeam].anCountry[nMember]);
}

void CDrawScreen::ShowLeagueRound()
{
    switch (State().nTeamSize) {
    case 0: FillLeagueRound1v1(m_nShownRound); break;
    case 1: FillLeagueRound2v2(m_nShownRound); break;
    case 2: FillLeagueRound4v4(m_nShownRound); break;
    default: break;
    }
    UpdatePagingButtons();
    Draw(true);
}

// The slots are half the number of teams: 16, 8 and 4 matches a round.
void CDrawScreen::FillLeagueRound1v1(int nRound) { FillLeagueRound(nRound, 16); }
void CDrawScreen::FillLeagueRound2v2(int nRound) { FillLeagueRound(nRound, 8); }
void CDrawScreen::FillLeagueRound4v4(int nRound) { FillLeagueRound(nRound, 4); }

// Writes the cells in id order: the first team's members, the separator, the second team's
// members. The slots fill the whole grid (16 x 3 = 48 cells for 1v1), so unlike the knock-out view
// it needs no ClearGrid first.
void CDrawScreen::FillLeagueRound(int nRound, int nMatchSlots)
{
    SetRoundLabel(nRound);
    // The later meetings play the first one's rounds again.
    const int R = GetRoundsPerMeeting();
    // With R = 7, round 9 becomes 2 and round 16 becomes 16 - 14 = 2. The label above is set
    // before this, so it keeps the real round number.
    if (nRound > R - 1) nRound -= nRound >= 2 * R ? 2 * R : R;
    const int d = m_pTournament->GetDrawRound(nRound);
    const int nMembers = MembersPerTeam();
    int nId = IDC_DRAW_CELLS;
    for (int m = 0; m < nMatchSlots; ++m) {
        const int32_t* pnMatch = d >= 0 ? State().anDraw[d][m] : nullptr;
        for (int side = 0; side < 2; ++side) {
            // The draw counts teams from 1, so an entry of 0 becomes -1, no team.
            const int nTeam = pnMatch ? pnMatch[side] - 1 : -1;
            for (int k = 0; k < nMembers; ++k) SetGridCell(nId++, MemberCountry(nTeam, k), false);
            if (side == 0) SetGridCell(nId++, "|", true);
        }
    }
}

void CDrawScreen::ShowKnockoutRound()
{
    UpdatePagingButtons();
    // Later rounds have fewer matches, and the loop writes only those; without clearing, the rest
    // of the previous round would remain.
    ClearGrid();
    SetRoundLabel(m_nShownRound);
    const TournamentState& s = State();
    const int nSize = s.nTeamSize;
    const int nMembers = MembersPerTeam();
    const int d = m_pTournament->GetDrawRound(m_nShownRound);
    // No more matches than the grid has blocks.
    const int nBlocks = nMembers ? (IDC_DRAW_LAST_CELL - IDC_DRAW_CELLS + 1) / (2 * nMembers + 1) : 0;
    const int nMatches = d >= 0 ? std::clamp(m_pTournament->GetMatchCount(d), 0, std::min(nBlocks, kTournamentMatches)) : 0;
    int nId = IDC_DRAW_CELLS;
    for (int m = 0; m < nMatches; ++m) {
        for (int side = 0; side < 2; ++side) {
            const int nTeam = s.anDraw[d][m][side] - 1;
            const bool bFirst = side == 0;
            // The row next to the separator names the match an unknown team comes from.
            const int nSlotRow = bFirst ? nMembers - 1 : 0;
            for (int k = 0; k < nMembers; ++k) {
                // A country of 0 is handled like an unknown team: the slot row gets the match text
                // and the others a blank.
                const int nCountry = nTeam >= 0 && nTeam < s.nTeams ? s.aTeams[nTeam].anCountry[k] : 0;
                if (nCountry != 0) SetGridCell(nId++, GetCountryName(nCountry), false);
                else if (k == nSlotRow) SetGridCell(nId++, GetKnockoutSlotText(nSize, m_nShownRound, m, bFirst), false);
                else SetGridCell(nId++, " ", false);
            }
            if (bFirst) {
                const int nNumber = GetKnockoutMatchNumber(nSize, m_nShownRound, m);
                char szSeparator[32];
                if (nNumber == -1) std::snprintf(szSeparator, sizeof szSeparator, "|");
                else std::snprintf(szSeparator, sizeof szSeparator, "%s (KO%d)", "|", nNumber);
                SetGridCell(nId++, szSeparator, true);
            }
        }
    }
    Draw(true);
}

// ---- The playoff view ------------------------------------------------------------------------

void CDrawScreen::ShowPlayoffPage()
{
    ClearGrid();
    // A finished tournament counts as started, so its pages show the teams and not the placeholder
    // texts.
    const bool bStarted = IsPlayoffPhase() || IsFinished();
    switch (m_nPlayoffPage) {
    case 0: FillPlayoffPage0(bStarted); break;
    case 1: FillPlayoffPage1(bStarted); break;
    case 2: FillPlayoffPage2(bStarted); break;
    case 3: FillPlayoffPage3(bStarted); break;
    default: FillPlayoffPage4(bStarted); break;
    }
    SetRoundLabel(-1);
    UpdatePagingButtons();
    Draw(true);
}

// Writing a cell also makes it visible, as the constructor and HidePlayoffCells leave the rows
// hidden. Null texts are printed as empty, and the result is cut to 259 characters.
void CDrawScreen::SetPlayoffCell(int nId, int bSeparator, int bWithName, const char* pszText, const char* pszName)
{
    CDDWindow* p = GetDlgItem(nId);
    if (!p) return;
    char szText[260];
    if (bWithName) std::snprintf(szText, sizeof szText, "%s (%s)", pszText ? pszText : "", pszName ? pszName : "");
    else std::snprintf(szText, sizeof szText, "%s", pszText ? pszText : "");
    p->SetText(szText);
    SetVisible(p, true);
    p->SetFonts(GetMenuFont(bSeparator == 1 ? 3 : 2), nullptr);
}

// Writes one row a member and returns the id of the row after the team, where the caller puts the
// separator. In 4v4 the first team takes rows 0 to 3, the bar row 4 and the second team rows 5 to
// 8.
int CDrawScreen::WritePlayoffTeam(int nId, int nTeam)
{
    const TournamentState& s = State();
    for (int k = 0; k < MembersPerTeam(); ++k) {
        // A non-null country also proves that nTeam is in range, so the name lookup below may
        // index aTeams with it.
        const char* pszCountry = MemberCountry(nTeam, k);
        // A team not known, or a member without a country, leaves its row empty.
        if (pszCountry) SetPlayoffCell(nId, 0, 1, pszCountry, RecordText(s.aTeams[nTeam].aszName[k], sizeof s.aTeams[nTeam].aszName[k]).c_str());
        else SetPlayoffCell(nId, 0, 0, "", " ");
        ++nId;
    }
    return nId;
}

void CDrawScreen::FillPlayoffPage0(bool bStarted) { FillPlayoffPage(0, bStarted); }
void CDrawScreen::FillPlayoffPage1(bool bStarted) { FillPlayoffPage(1, bStarted); }
void CDrawScreen::FillPlayoffPage2(bool bStarted) { FillPlayoffPage(2, bStarted); }
void CDrawScreen::FillPlayoffPage3(bool bStarted) { FillPlayoffPage(3, bStarted); }
void CDrawScreen::FillPlayoffPage4(bool bStarted) { FillPlayoffPage(4, bStarted); }

// Fills a page in one of three ways: with the teams of both sides once its stage is reached, with
// one known team against a placeholder, or with placeholder texts alone.
void CDrawScreen::FillPlayoffPage(int nPage, bool bStarted)
{
    const TournamentState& s = State();
    const PlayoffPage& page = kPlayoffPages[nPage];
    for (int h = 0; h < page.nHeaders; ++h) {
        CDDWindow* p = GetDlgItem(IDC_DRAW_PLAYOFF_HEADERS + page.anHeader[h][0]);
        if (!p) continue;
        p->SetText(GetGameText(page.anHeader[h][1]));
        SetVisible(p, true);
        p->SetFonts(GetMenuFont(2), nullptr);
    }
    const int nStage = s.nPlayoffStage;
    // A placeholder match takes three rows whatever the team size: top text, bar and bottom text.
    auto writeFixed = [this](int nColumn, int nTop, int nBottom) {
        SetPlayoffCell(PlayoffRowId(nColumn, 0), 0, 0, GetGameText(nTop), " ");
        SetPlayoffCell(PlayoffRowId(nColumn, 1), 1, 0, "|", " ");
        SetPlayoffCell(PlayoffRowId(nColumn, 2), 0, 0, GetGameText(nBottom), " ");
    };
    // At stage 2, pages 0 to 2 show their teams, while pages 3 and 4 go on to the cases below.
    if (bStarted && nStage >= nPage) {
        for (int m = 0; m < page.nMatches; ++m) {
            const int32_t* pnMatch = s.anPlayoff[nPage][m];
            // Playoff entries are used directly as indices into aTeams, unlike those of the draw,
            // which are reduced by one first.
            int nId = WritePlayoffTeam(PlayoffRowId(page.anMatch[m][0], 0), pnMatch[0]);
            SetPlayoffCell(nId++, 1, 0, "|", " ");
            WritePlayoffTeam(nId, pnMatch[1]);
        }
        return;
    }
    // The winner of the first playoff match, and of the semi-final, is known a stage early.
    if ((nPage == 2 && nStage >= 1) || (nPage == 4 && nStage >= 3)) {
        int nId = WritePlayoffTeam(PlayoffRowId(page.anMatch[0][0], 0), s.anPlayoff[nPage][0][0]);
        SetPlayoffCell(nId++, 1, 0, "|", " ");
        SetPlayoffCell(nId, 0, 0, GetGameText(page.anMatch[0][2]), " ");
        for (int m = 1; m < page.nMatches; ++m) writeFixed(page.anMatch[m][0], page.anMatch[m][1], page.anMatch[m][2]);
        return;
    }
    for (int m = 0; m < page.nMatches; ++m) writeFixed(page.anMatch[m][0], page.anMatch[m][1], page.anMatch[m][2]);
}
