/*
 * Shows one country's tournament team: its place and totals at the top, and below them its games,
 * a page at a time. The constructor creates a fixed set of labels, and ShowSelection refills them
 * from m_nCountry and m_nPage, the two values the commands change. WndProc therefore only adjusts
 * one of these and then calls ShowSelection. The tournament and the ranking are loaded once and
 * not changed while the screen is open.
 */
#include "TeamInfoScreen.h"

#include "gui/DDControls.h"
#include "gui/Menu3D.h"
#include "match/Countries.h"
#include "setup/SpinningGlobe.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

const Vec3 kGlobePlace(230.0f, 150.0f, -50.0f);

// A highlight font of 0 leaves the label with the fonts AddCampaignLabel gave it; any other value
// sets both fonts.
CDDStatic* Cell(CDDWindow* pParent, int left, int top, int right, int bottom, int nId, const char* pszText, int nFont,
                int nHighlight)
{
    CDDStatic* p = AddCampaignLabel(pParent, left, top, right, bottom, nId, pszText, 0, nFont);
    if (nHighlight) p->SetFonts(GetMenuFont(nFont), GetMenuFont(nHighlight));
    return p;
}

const char* CountryText(int nCountry) { return nCountry >= 1 && nCountry <= kCountryCount ? GetCountryName(nCountry) : ""; }

} // namespace

// The page size follows from the nine label rows. Single games take one row each. With two members
// a game takes three rows, so three games fill nine; with four members it takes five, and the
// second game ends on row 8. An unknown size code gives 0, so no game rows are filled.
int TeamInfoGamesPerPage(int nTeamSize) { return nTeamSize == 0 ? 8 : nTeamSize == 1 ? 3 : nTeamSize == 2 ? 2 : 0; }

CTeamInfoScreen::CTeamInfoScreen()
{
    LoadBackgroundModels("teaminfo");
    m_pGlobe = new CSpinningGlobe(&kGlobePlace, IDC_TEAM_GLOBE);
    m_LoopModels.push_back(m_pGlobe->GetGlobe());
    AddChild(m_pGlobe);
    for (const auto& [nId, pszModel, nKey] : {std::tuple<int, const char*, int>{IDC_TEAM_LEFT, "left", VK_LEFT},
                                              {IDC_TEAM_RIGHT, "right", VK_RIGHT}}) {
        C3DButton* pArrow = new C3DButton(&kGlobePlace, nId, pszModel, nullptr);
        m_LoopModels.push_back(pArrow->m_pModel);
        pArrow->m_nHotKey = nKey;
        AddChild(pArrow);
    }
    AddOKButton();
    m_nPage = 0;
    m_pTournament = std::make_unique<CTournament>();
    // A damaged file reads as the fresh block: no team, nothing of it shown.
    m_pTournament->Load();
    const TournamentState& s = *m_pTournament->GetState();
    // Country 1 is the fallback. The player's first member replaces it only if a tournament file
    // exists and both the team index and the country are in range.
    m_nCountry = 1;
    if (TournamentFileExists() && s.nPlayerTeam >= 0 && s.nPlayerTeam < std::min(int(s.nTeams), kTournamentMaxTeams)) {
        const int c = s.aTeams[s.nPlayerTeam].anCountry[0];
        if (c >= 1 && c <= kCountryCount) m_nCountry = c;
    }
    // Left edge and width of the headings depend on the language flag; the value labels below use
    // the same L and W, starting 5 to the right of their heading.
    const int L = g_bLangDefault ? 62 : 52, W = g_bLangDefault ? 60 : 80;
    Cell(this, 112, 90, 450, 190, IDC_TEAM_COUNTRY, "", 5, 0);
    char sz[320];
    for (const auto& [x, y, nText] : {std::tuple<int, int, int>{L, 138, 496}, {L + 150, 138, 499}, {L, 163, 500},
                                      {L + 150, 163, 501}, {L + 300, 138, 502}}) {
        std::snprintf(sz, sizeof sz, "%s:", GetGameText(nText));
        Cell(this, x, y, x + W, y + 25, 0, sz, 3, 3);
    }
    for (const auto& [x, y, nId] : {std::tuple<int, int, int>{L + W + 5, 138, IDC_TEAM_PLACE}, {L + W + 155, 138, IDC_TEAM_PLAYED},
                                    {L + W + 5, 163, IDC_TEAM_WON}, {L + W + 155, 163, IDC_TEAM_LOST},
                                    {L + W + 305, 138, IDC_TEAM_POINTS}})
        Cell(this, x, y, x + 50, y + 25, nId, " ", 3, 0);
    if (s.nMembers > 1)
        for (int i = 0; i < 4; ++i) Cell(this, 340, 75 + 20 * i, 630, 95 + 20 * i, IDC_TEAM_SPARE + i, " ", 2, 0);
    AddTextButton("up", IDC_PAGE_UP, 0, 0);
    AddTextButton("down", IDC_PAGE_DOWN, 0, 0);
    for (const auto& [l, r, nText] : {std::tuple<int, int, int>{62, 202, 514}, {212, 297, 515}, {307, 412, 516}, {422, 592, 502}})
        Cell(this, l, 200, r, 220, 0, GetGameText(nText), 4, 0);
    // Row i of each column has the id base + i, and ShowSelection relies on that to reach a cell,
    // so each base needs nine ids in a row.
    for (int i = 0; i < 9; ++i)
        for (const auto& [l, r, nBase] : {std::tuple<int, int, int>{62, 202, IDC_TEAM_OPPONENT}, {212, 297, IDC_TEAM_HOME},
                                          {307, 412, IDC_TEAM_RESULT}, {422, 592, IDC_TEAM_SCORE}})
            Cell(this, l, 230 + 25 * i, r, 255 + 25 * i, nBase + i, " ", 2, 3);
    // Fills the places past the team count with team -1 before the ranking is built, as
    // BuildTeamRanking leaves them untouched.
    m_pRanking.assign(kTournamentMaxTeams, TeamRankEntry{-1, 0});
    BuildTeamRanking(*m_pTournament, m_pRanking.data());
    // Needs the labels, the page buttons and the ranking, so it comes last.
    ShowSelection();
}

CTeamInfoScreen::~CTeamInfoScreen() = default;

// Returns the text of a control, or an empty string when the screen has no control with that id.
std::string CTeamInfoScreen::Text(int nId)
{
    char sz[256] = {};
    if (GetDlgItem(nId)) GetDlgItemText(nId, sz, sizeof sz);
    return sz;
}

// Takes a zero-based team index and returns its place from 1 up, or -1 when it is not ranked.
int CTeamInfoScreen::GetTeamPosition(int nTeam) const
{
    const int nTeams = std::clamp(int(m_pTournament->GetState()->nTeams), 0, kTournamentMaxTeams);
    return RankingPosition(nTeam, m_pRanking.data(), nTeams);
}

// Returns the first team that has the country among its members, or -1. Both counts are clamped
// because they come from the tournament state and bound the array reads.
int CTeamInfoScreen::GetCountryTeam(int nCountry) const
{
    const TournamentState& s = *m_pTournament->GetState();
    const int nTeams = std::clamp(int(s.nTeams), 0, kTournamentMaxTeams);
    const int nMembers = std::clamp(int(s.nMembers), 0, 4);
    for (int t = 0; t < nTeams; ++t)
        for (int k = 0; k < nMembers; ++k)
            if (s.aTeams[t].anCountry[k] == nCountry) return t;
    return -1;
}

// Rewrites all totals and the game rows of the current page. Rows without a game are overwritten
// with a blank, so that nothing of the previously shown team or page remains.
void CTeamInfoScreen::ShowSelection()
{
    const TournamentState& s = *m_pTournament->GetState();
    if (m_pGlobe) m_pGlobe->SelectCountry(m_nCountry);
    SetDlgItemText(IDC_TEAM_COUNTRY, CountryText(m_nCountry));
    const int t = GetCountryTeam(m_nCountry);
    const TournamentTeamRecord* pTeam = t >= 0 ? &s.aTeams[t] : nullptr;
    // The games a team can hold: a count past the game list would read beyond it.
    const int n = pTeam ? std::clamp(int(pTeam->nGames), 0, kTournamentGames) : 0;
    if (n < 1) {
        // Runs through the ids from place to points, so the five total labels must keep ids within
        // this range.
        for (int nId = IDC_TEAM_PLACE; nId <= IDC_TEAM_POINTS; ++nId) SetDlgItemText(nId, "N\\A");
    } else {
        SetDlgItemText(IDC_TEAM_PLACE, std::to_string(GetTeamPosition(t)).c_str());
        SetDlgItemText(IDC_TEAM_PLAYED, std::to_string(n).c_str());
        SetDlgItemText(IDC_TEAM_WON, std::to_string(pTeam->nWins).c_str());
        SetDlgItemText(IDC_TEAM_LOST, std::to_string(pTeam->nLosses).c_str());
        SetDlgItemText(IDC_TEAM_POINTS, std::to_string(pTeam->nPoints).c_str());
    }
    const int per = TeamInfoGamesPerPage(s.nTeamSize);
    const int nMembers = s.nTeamSize == 0 ? 1 : s.nTeamSize == 1 ? 2 : 4;
    // Larger teams get one row a member and an empty one after it; single players need no gap.
    // With two members, the second game on a page starts at row 3.
    const int nRowsPerGame = s.nTeamSize == 0 ? 1 : s.nTeamSize == 1 ? 3 : 5;
    const int first = m_nPage * per;
    for (int k = 0; k < per; ++k) {
        // With three games a page, page 1 starts at game 3, so its rows show games 3 to 5. Games
        // at or past n count as absent.
        const int g = first + k;
        const int nRow = k * nRowsPerGame;
        const bool bGame = pTeam && g < n;
        const int o = bGame ? pTeam->anOpponent[g] : -1;
        // An opponent index outside the stored teams gives null, and the name cell then stays
        // blank while the result is still shown.
        const TournamentTeamRecord* pOther = o >= 0 && o < std::min(int(s.nTeams), kTournamentMaxTeams) ? &s.aTeams[o] : nullptr;
        for (int m = 0; m < nMembers; ++m) {
            const int r = nRow + m;
            const char* pszOpponent = bGame && pOther ? CountryText(pOther->anCountry[m]) : " ";
            SetDlgItemText(IDC_TEAM_OPPONENT + r, bGame ? (*pszOpponent ? pszOpponent : " ") : " ");
            // Venue, result and score belong to the whole game and stand only beside the first
            // member; the other member rows clear those cells.
            if (m == 0 && bGame) {
                SetDlgItemText(IDC_TEAM_HOME + r, GetGameText(pTeam->anAway[g] == 0 ? 517 : 518));
                SetDlgItemText(IDC_TEAM_RESULT + r, GetGameText(pTeam->anResult[g] == 1 ? 519 : 520));
                char sz[64];
                std::snprintf(sz, sizeof sz, "%d - %d", int(pTeam->anScore[g][0]), int(pTeam->anScore[g][1]));
                SetDlgItemText(IDC_TEAM_SCORE + r, sz);
            } else {
                for (int nBase : {IDC_TEAM_HOME, IDC_TEAM_RESULT, IDC_TEAM_SCORE}) SetDlgItemText(nBase + r, " ");
            }
        }
    }
    // Page up appears once there is a page before this one, page down while games remain. With 8 a
    // page and 9 games, page 0 shows down (8 < 9) and page 1 shows up.
    for (const auto& [nId, bVisible] : {std::pair<int, bool>{IDC_PAGE_UP, first >= per}, {IDC_PAGE_DOWN, (m_nPage + 1) * per < n}})
        if (CDDWindow* p = GetDlgItem(nId)) p->SetStyle(bVisible ? (p->GetStyle() | WS_VISIBLE) : (p->GetStyle() & ~WS_VISIBLE));
    Draw(true);
}

// Cases that change the country or the page break out of the switch to the shared refresh; OK and
// foreign commands return before it.
LRESULT CTeamInfoScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_COMMAND) return CMenuScreen::WndProc(msg, wParam, lParam);
    switch (int(LOWORD(wParam))) {
    case IDC_CAMPAIGN_OK: EndDialog(1); return 1;
    case IDC_TEAM_GLOBE: {
        const int c = int(HIWORD(wParam));
        if (c >= 1 && c <= kCountryCount) m_nCountry = c;
        break;
    }
    // Both arrows wrap around, so the country stays between 1 and kCountryCount.
    case IDC_TEAM_LEFT: m_nCountry = m_nCountry - 1 <= 0 ? kCountryCount : m_nCountry - 1; break;
    case IDC_TEAM_RIGHT: m_nCountry = m_nCountry + 1 > kCountryCount ? 1 : m_nCountry + 1; break;
    case IDC_PAGE_DOWN: ++m_nPage; break;
    // Never a page before the first: it would read before the game list.
    case IDC_PAGE_UP: m_nPage = std::max(m_nPage - 1, 0); break;
    default: return CMenuScreen::WndProc(msg, wParam, lParam);
    }
    ShowSelection();
    return 1;
}
