/*
 * Shows the player's next tournament meeting and prepares the game set-up for it. The constructor
 * loads the tournament, builds the standings and the controls, and hands over to ShowMeeting,
 * which finds the match, simulates rounds the player sits out, picks home side and landscape, and
 * fills set-up, grid and globe. Team numbers count from one in the draw and in the home and away
 * members, but from zero in nPlayerTeam, the playoff table and the standings, so conversions by
 * one run through the code. m_bOver marks a screen with nothing to play, on which OK has no
 * effect.
 */
#include "CampaignScreens.h"

#include "Career.h"
#include "CellGrid.h"
#include "WorldLadder.h"

#include "gui/DDControls.h"
#include "match/Countries.h"
#include "match/GameSetup.h"
#include "setup/Camouflage.h"
#include "setup/LandscapePreview.h"
#include "setup/SpinningGlobe.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "PresentationRandom.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const Vec3 kGlobePlace(230.0f, 150.0f, -50.0f);

bool IsCountry(int n) { return n >= 1 && n <= kCountryCount; }

// The rows of a team's members in the meeting grid.
struct TeamRows {
    int anHome[4];
    int anAway[4];
};
// Indexed by team size code 0, 1 or 2, for one, two or four members. Home rows lie above row 4 and
// away rows below it; row 4 stays free for the "|" label. Unlisted array places are zero, so a
// reader must stop at the member count or it would write into row 0.
constexpr TeamRows kRowsBySize[3] = {{{2}, {6}}, {{1, 2}, {6, 7}}, {{0, 1, 2, 3}, {5, 6, 7, 8}}};

} // namespace

// Returns the lowest id from 1 up that none of the first nCount slots uses. Ids 1, 2 and 4 give 3.
// The search ends at nCount + 1 at the latest, because nCount slots cannot take more ids than
// that; with a count of 0 the answer is 1.
int FindFreeCamoId(const CGameSetup* pSetup, int nCount)
{
    nCount = std::clamp(nCount, 0, kSetupSlots);
    for (int nId = 1;; ++nId) {
        bool bTaken = false;
        for (int i = 0; i < nCount && !bTaken; ++i) bTaken = pSetup->m_aPlayers[i].m_nCamoId == nId;
        if (!bTaken) return nId;
    }
}

CRoundScreen::CRoundScreen(CGameSetup* pSetup) : m_pSetup(pSetup)
{
    LoadBackgroundModels("nextround");
    m_pTournament = std::make_unique<CTournamentSetup>(pSetup);
    const bool bLoaded = m_pTournament->LoadWithSettings();
    // BuildTeamRanking writes just as many entries as there are teams. The rest keep team -1,
    // which the lookup of a real team index does not match.
    m_Standings.assign(kTournamentMaxTeams, TeamRankEntry{-1, 0});
    BuildTeamRanking(*m_pTournament, m_Standings.data());
    const TournamentState& s = *m_pTournament->GetState();
    if (!bLoaded) {
        // A damaged file: its reason, and nothing of it shown or played.
        AddBackButton();
        AddCampaignLabel(this, 60, 150, 580, 400, 0, m_pTournament->GetLoadError().c_str(), 0, 3);
        m_bOver = true;
        return;
    }
    // Phase 2 is a finished tournament. The globe, preview and grid are not created on this path,
    // so nothing may go on to ShowMeeting from here.
    if (s.nPhase == 2) {
        AddBackButton();
        ShowTournamentOver(this);
        m_bOver = true;
        return;
    }
    AddOKButton();
    AddBackButton();
    m_pPreview = AddMatchPreview(this, IDC_ROUND_PREVIEW, IDC_ROUND_DESCRIPTION, IDC_ROUND_COUNTRY, 220);
    m_pGlobe = new CSpinningGlobe(&kGlobePlace, IDC_ROUND_GLOBE);
    m_pGlobe->SetSelectable(false);
    AddChild(m_pGlobe);
    m_LoopModels.push_back(m_pGlobe->GetGlobe());
    AddCampaignLabel(this, 10, 90, 500, 110, IDC_ROUND_TITLE, "", SS_CENTER, 4);
    UpdateTitle();
    // R is the border between the country column and the place column; it moves with the language
    // flag.
    const int R = g_bLangDefault ? 268 : 242;
    const CellGridColumn aColumns[3] = {
        {5, 120, WS_VISIBLE, GetMenuFont(2), GetMenuFont(3)},
        {121, R, WS_VISIBLE, GetMenuFont(2), GetMenuFont(3)},
        {R + 1, 339, WS_VISIBLE | SS_RIGHT, GetMenuFont(2), GetMenuFont(3)},
    };
    m_pGrid = new CCellGrid(1, 140, 346, 320, IDC_ROUND_GRID, 9, 3, 20, aColumns);
    AddChild(m_pGrid);
    m_pGrid->ClearCells();
    AddCampaignLabel(this, 60, 220, 320, 240, 0, "|", SS_CENTER, 3);
    // ShowMeeting writes to the title, preview, globe and grid without checking that they exist,
    // so it has to come after all four are created.
    ShowMeeting();
    AddCampaignLabel(this, 30, 370, 200, 390, 0, GetGameText(847), 0, 4);
    AddCampaignLabel(this, 30, 392, 200, 410, 0, PlayStyleText(pSetup->m_Settings.m_nPlayStyle), 0, 2);
}

CRoundScreen::~CRoundScreen() = default;

// Takes a one-based number and returns null for anything outside the stored teams. Number 0, which
// an unknown playoff entry of -1 becomes after the conversion, is therefore rejected too.
const TournamentTeamRecord* CRoundScreen::Team(int nTeamNumber) const
{
    const TournamentState& s = *m_pTournament->GetState();
    if (nTeamNumber < 1 || nTeamNumber > std::min(int(s.nTeams), kTournamentMaxTeams)) return nullptr;
    return &s.aTeams[nTeamNumber - 1];
}

void CRoundScreen::UpdateTitle()
{
    const TournamentState& s = *m_pTournament->GetState();
    int nText = 466;
    if (s.nPhase == 1) {
        // Playoff stages 0 and 1 share text 504, and ShowRoundAndDivision tells them apart by a
        // number; later stages have texts of their own.
        nText = s.nPlayoffStage <= 1 ? 504 : s.nPlayoffStage == 2 ? 505 : s.nPlayoffStage == 3 ? 506 : 507;
    }
    char sz[256];
    std::snprintf(sz, sizeof sz, "%s: ", GetGameText(nText));
    SetDlgItemText(IDC_ROUND_TITLE, sz);
    Draw(true);
}

// Builds on the text that UpdateTitle has just set. Resetting it first matters: otherwise a second
// call would append round and division to a title that already carries them.
void CRoundScreen::ShowRoundAndDivision(int nRound, bool bPlayoffs)
{
    UpdateTitle();
    char szTitle[256] = {};
    GetDlgItemText(IDC_ROUND_TITLE, szTitle, sizeof szTitle);
    std::string title = szTitle;
    // Outside the playoffs the round number is added for each round, counted from one. In the
    // playoffs just stages 0 and 1 need it, giving 1 and 2.
    if (!bPlayoffs || nRound == 0 || nRound == 1) title += std::to_string(nRound + 1);
    const int nDivision = GetPlayerDivision();
    const char* pszDivision = GetDivisionName(nDivision);
    char szDivision[320];
    std::snprintf(szDivision, sizeof szDivision, "      %s: %d (%s)", GetGameText(433), nDivision, pszDivision ? pszDivision : "");
    title += szDivision;
    SetDlgItemText(IDC_ROUND_TITLE, title.c_str());
}

// Turns the screen into its end state when ShowMeeting finds nothing to play. Hiding OK is not
// enough, because a key can still send its command; m_bOver makes WndProc ignore that.
void CRoundScreen::Finish()
{
    ShowTournamentOver(this);
    if (CDDWindow* pOK = GetDlgItem(IDC_CAMPAIGN_OK)) pOK->SetStyle(pOK->GetStyle() & ~WS_VISIBLE);
    m_bOver = true;
    Draw(true);
}

// Finds the player's match in one of three ways: from the playoff table, from the knock-out draw,
// or from the league draw through GetDrawRound. The steps after that are shared. Any index or team
// number out of range leads to Finish before it is used.
void CRoundScreen::ShowMeeting()
{
    TournamentState* s = m_pTournament->GetState();
    int32_t anEntries[8] = {};
    int nRound = -1, nMatch = -1;
    if (s->nPhase == 1) {
        int nStage = s->nPlayoffStage;
        int m = FindPlayerMeeting(nStage, *m_pTournament);
        // This simulates only when the player has no match here, and it may move the tournament
        // on. State, stage and match are therefore read again below; the old stage could point at
        // a round already played.
        if (!SimulateRestOfRound(*m_pTournament, m_Standings.data(), m, nStage)) return Finish();
        s = m_pTournament->GetState();
        nStage = s->nPlayoffStage;
        m = FindPlayerMeeting(nStage, *m_pTournament);
        // No match of the player in this stage: nothing to play, nothing to index.
        if (nStage < 0 || nStage >= kPlayoffStages || m < 1 || m > kPlayoffMatches) return Finish();
        UpdateTitle();
        ShowRoundAndDivision(nStage, true);
        // The playoff table holds zero-based team indexes; adding 1 brings them to the numbering
        // of the draw, and an unknown -1 becomes 0, which Team rejects.
        for (int k = 0; k < 8; ++k) anEntries[k] = s->anPlayoff[nStage][m - 1][k] + 1;
    } else if (s->bKnockout) {
        nRound = s->nGameDay;
        int m = FindPlayerMeeting(nRound, *m_pTournament);
        if (!SimulateRestOfRound(*m_pTournament, m_Standings.data(), m, nRound)) return Finish();
        s = m_pTournament->GetState();
        nRound = s->nGameDay;
        m = FindPlayerMeeting(nRound, *m_pTournament);
        if (nRound < 0 || nRound >= kTournamentRounds || m < 0 || m >= kTournamentMatches) return Finish();
        ShowRoundAndDivision(nRound, false);
        std::copy(s->anDraw[nRound][m], s->anDraw[nRound][m] + 8, anEntries);
        nMatch = m;
    } else {
        // On the first league day the career takes the country of the player's own first member.
        // If the career held another country, the world ladder is reset as well.
        if (s->nGameDay == 0) {
            const TournamentTeamRecord* pOwn = Team(s->nPlayerTeam + 1);
            if (pOwn) UpdateCareerCountry(pOwn->anCountry[0]);
        }
        const int t = m_pTournament->GetDrawRound(s->nGameDay);
        const int m = FindPlayerMeeting(t, *m_pTournament);
        // An empty draw (no draw file, a network tournament) has no meeting of the player.
        if (t < 0 || t >= kTournamentRounds || m < 0 || m >= kTournamentMatches) return Finish();
        ShowRoundAndDivision(s->nGameDay, false);
        std::copy(s->anDraw[t][m], s->anDraw[t][m] + 8, anEntries);
    }
    m_nHomeTeam = anEntries[0];
    m_nAwayTeam = anEntries[1];
    if (!Team(m_nHomeTeam) || !Team(m_nAwayTeam)) return Finish();
    // The home side must be settled before SetupNextMatch, which uses m_nHomeTeam for the briefing
    // code. The opponent is worked out after the toss too, since the two members may have changed
    // places.
    const bool bSwapped = ChooseHomeAndLandscape();
    const int nPlayerNumber = s->nPlayerTeam + 1;
    SetupNextMatch(m_nHomeTeam == nPlayerNumber ? m_nAwayTeam : m_nHomeTeam);
    // A swapped knock-out pairing is written both to the file and to the state in memory. If one
    // were left out, the two would disagree about which team is at home. nMatch is set only in the
    // knock-out branch, so it also guards the index.
    if (s->bKnockout && bSwapped && nMatch >= 0) {
        CTournament file;
        if (file.Load()) {
            file.GetState()->anDraw[nRound][nMatch][0] = m_nHomeTeam;
            file.GetState()->anDraw[nRound][nMatch][1] = m_nAwayTeam;
            file.Save();
        }
        s->anDraw[nRound][nMatch][0] = m_nHomeTeam;
        s->anDraw[nRound][nMatch][1] = m_nAwayTeam;
    }
    // Reads the battle country back from the landscape name, so ChooseHomeAndLandscape must have
    // stored it by now.
    const int nBattle = GetCountryIndexEnglish(m_pSetup->m_Settings.m_szLandscapeName);
    m_pGlobe->SelectCountry(nBattle);
    m_nSlotCounter = 0;
    m_pGrid->ClearCells();
    FillGrid(nBattle);
    Draw(true);
}

// Prints one row per member, home team first, and links each member's country to the battle
// country on the globe. A side without a valid team is left blank.
void CRoundScreen::FillGrid(int nBattleCountry)
{
    const TournamentState& s = *m_pTournament->GetState();
    const int nSize = std::clamp(int(s.nTeamSize), 0, 2);
    const int nMembers = nSize == 0 ? 1 : nSize == 1 ? 2 : 4;
    for (int side = 0; side < 2; ++side) {
        const int nTeam = side == 0 ? m_nHomeTeam : m_nAwayTeam;
        const TournamentTeamRecord* pTeam = Team(nTeam);
        if (!pTeam) continue;
        const int* pnRows = side == 0 ? kRowsBySize[nSize].anHome : kRowsBySize[nSize].anAway;
        for (int k = 0; k < nMembers; ++k) {
            const int nRow = pnRows[k];
            const int nCountry = pTeam->anCountry[k];
            m_pGrid->PrintCell(0, nRow, "%s", RecordText(pTeam->aszName[k], sizeof pTeam->aszName[k]).c_str());
            m_pGrid->PrintCell(1, nRow, "%s", IsCountry(nCountry) ? GetCountryName(nCountry) : "");
            // The place goes on the outer row of each side: the first home row and the last away
            // row, which are rows 0 and 8 with four members. Knock-out tournaments show no place.
            const bool bPositionRow = side == 0 ? k == 0 : k == nMembers - 1;
            if (bPositionRow && !s.bKnockout)
                m_pGrid->PrintCell(2, nRow, "%s %d", GetGameText(496),
                                   RankingPosition(nTeam - 1, m_Standings.data(), int(m_Standings.size())));
            if (m_nSlotCounter < kSetupSlots) {
                const uint32_t dwColour = GetCamoColor(m_pSetup->m_aPlayers[m_nSlotCounter].m_nCamoId);
                m_pGlobe->AddCountryLink(nCountry, nBattleCountry, dwColour ? dwColour : 0xFFFFFFFF);
            }
            ++m_nSlotCounter;
        }
    }
}

// A change from one country to another resets the world ladder file. When the career holds no
// country yet (-1), the new one is stored without a reset.
void CRoundScreen::UpdateCareerCountry(int nCountry)
{
    const int c = GetCareerCountry();
    if (c != nCountry && c != -1) {
        CWorldLadder ladder;
        ladder.ResetFile();
    }
    SetCareerCountry(nCountry);
}

// Picks the member whose country supplies the landscape. Single-player teams have just one choice;
// larger teams take turns, one past the index ReadLastMatchTeam returns. With four members a last
// index of 3 gives 4, which wraps to 0. Besides the result it sets g_bLastTeamIsPlayers and, for
// larger teams, g_nLastMemberIndex. An unknown team gives 0, which is no country.
int CRoundScreen::GetLandscapeCountry(int nTeamNumber)
{
    const TournamentState& s = *m_pTournament->GetState();
    g_bLastTeamIsPlayers = nTeamNumber == s.nPlayerTeam + 1;
    const TournamentTeamRecord* pTeam = Team(nTeamNumber);
    if (!pTeam) return 0;
    if (s.nTeamSize == 0) return pTeam->anCountry[0];
    const int nMembers = s.nTeamSize == 1 ? 2 : 4;
    int i = ReadLastMatchTeam(nMembers) + 1;
    if (i >= nMembers) i = 0;
    g_nLastMemberIndex = i;
    return pTeam->anCountry[i];
}

// Draws from 0 to 16382 swap the sides; 16383 and above keep them.
bool CoinTossSwapsHome(int r) { return r < 16383; }

// Tosses for home advantage in knock-out tournaments only, then takes the landscape from the home
// team, so the toss has to come first. The result tells ShowMeeting whether the draw must be
// rewritten.
bool CRoundScreen::ChooseHomeAndLandscape()
{
    const TournamentState& s = *m_pTournament->GetState();
    bool bSwapped = false;
    int nCountry;
    if (s.bKnockout) {
        if (CoinTossSwapsHome(PresentationRandom())) {
            std::swap(m_nHomeTeam, m_nAwayTeam);
            bSwapped = true;
            TracePrint(1, "SWAPPING INITIAL HOME TEAM");
        } else {
            TracePrint(1, "KEEPING INITIAL HOME TEAM");
        }
    }
    nCountry = GetLandscapeCountry(m_nHomeTeam);
    // A country without a name has no landscape: the name stays empty and nothing is read.
    const char* pszName = IsCountry(nCountry) ? GetCountryNameEnglish(nCountry) : "";
    if (!pszName) pszName = "";
    // The set-up stores the English name, while the label shows the name from GetCountryName; the
    // index found here connects the two.
    const int nShown = GetCountryIndexEnglish(pszName);
    SetDlgItemText(IDC_ROUND_COUNTRY, IsCountry(nShown) ? GetCountryName(nShown) : "");
    CGameSettings& settings = m_pSetup->m_Settings;
    // Clearing the whole field and copying at most its size less one keeps the name terminated,
    // even when it is too long.
    std::memset(settings.m_szLandscapeName, 0, sizeof settings.m_szLandscapeName);
    std::strncpy(settings.m_szLandscapeName, pszName, sizeof settings.m_szLandscapeName - 1);
    if (*pszName)
        ShowLandscapeOf(pszName, m_pPreview, this, IDC_ROUND_DESCRIPTION, float(settings.m_nArenaSize) / 3000.0f,
                        float(settings.m_nArenaHeight) / 1000.0f);
    return bSwapped;
}

// Takes zero-based team indexes. Before the first match it compares this division and end rank
// with the previous ones; ranks count only when the division is unchanged, so going from division
// 3 to 2 gives 34 whatever the ranks. Later it compares losses and places: a player at home with a
// loss against an unbeaten opponent gets 26. The case of two unbeaten teams must be tested before
// that of the opponent alone. -1 means no code fits.
int CRoundScreen::GetBriefingCode(int nPlayerTeam, int nOpponentTeam, bool bPlayerAtHome) const
{
    if (m_pTournament->IsNotStarted()) {
        const int nPrevious = GetPreviousDivision(), nDivision = GetPlayerDivision();
        const int nRank = GetPlayerEndRank(), nPreviousRank = GetPreviousEndRank();
        if (nPrevious == -1) return 31;
        if (nDivision < nPrevious) return 34;
        if (nDivision > nPrevious) return 35;
        if (nRank < nPreviousRank) return 32;
        if (nRank > nPreviousRank) return 33;
        return 36;
    }
    const TournamentTeamRecord* pOwn = Team(nPlayerTeam + 1);
    const TournamentTeamRecord* pOther = Team(nOpponentTeam + 1);
    if (!pOwn || !pOther) return -1;
    const int nEntries = int(m_Standings.size());
    const int nOwn = RankingPosition(nPlayerTeam, m_Standings.data(), nEntries);
    const int nOther = RankingPosition(nOpponentTeam, m_Standings.data(), nEntries);
    if (pOwn->nLosses == 0 && pOther->nLosses == 0) return bPlayerAtHome ? 24 : 20;
    if (pOther->nLosses == 0) return bPlayerAtHome ? 26 : 22;
    if (nOther > nOwn) return bPlayerAtHome ? 25 : 21;
    if (nOther < nOwn) return bPlayerAtHome ? 27 : 23;
    return -1;
}

// Draws the arena and fills the player slots: the human in slot 0, then the allies, then the
// opponents. With two a side that is slot 1 for the ally and slots 2 and 3 for the opponents, one
// human and three computers. A network game gets its arena here, but its slots are left alone.
void CRoundScreen::SetupNextMatch(int nOpponentTeamNumber)
{
    const TournamentState& s = *m_pTournament->GetState();
    CGameSettings& settings = m_pSetup->m_Settings;
    // Unless the arena is fixed, a draw of 0 gives size 3000 and height 200, and a draw of 32767
    // gives 9000 and 1000.
    if (!s.bFixedArena) {
        const float x1 = float(PresentationRandom()) / 32767.0f;
        const float x2 = float(PresentationRandom()) / 32767.0f;
        settings.m_nArenaSize = int(6000.0f * x1 + 3000.0f);
        settings.m_nArenaHeight = int(800.0f * x2 + 200.0f);
    }
    TracePrint(1, "Landscape Size: %d, Landscape Height: %d", int(settings.m_nArenaSize), int(settings.m_nArenaHeight));
    if (g_bNetworkPlay) return;
    const int p = s.nPlayerTeam, o = nOpponentTeamNumber - 1;
    const TournamentTeamRecord* pOwn = Team(p + 1);
    const TournamentTeamRecord* pOther = Team(o + 1);
    if (!pOwn || !pOther) return;
    const int nSize = std::clamp(int(s.nTeamSize), 0, 2);
    const int nMembers = nSize == 0 ? 1 : nSize == 1 ? 2 : 4;
    m_pSetup->m_nHumans = 1;
    m_pSetup->m_nComputers = 2 * nMembers - 1;
    auto fill = [this](int nSlot, const TournamentTeamRecord& team, int k) {
        CSetupPlayer& slot = m_pSetup->m_aPlayers[nSlot];
        slot.m_nModels = team.anWeaponSet[k];
        slot.m_nTeam = team.anCountry[k];
        if (nSlot == 0) return;
        // Only the slots before this one are searched, so slots must be filled in rising order for
        // the camouflage ids to differ.
        slot.m_nCamoId = FindFreeCamoId(m_pSetup, nSlot);
        CopySlotName(slot.m_szCamo, GetCamoNameById(slot.m_nCamoId));
    };
    CSetupPlayer& first = m_pSetup->m_aPlayers[0];
    fill(0, *pOwn, 0);
    CopySlotName(first.m_szCamo, RecordText(pOwn->aszCamo[0], sizeof pOwn->aszCamo[0]).c_str());
    // Slot 0 takes its camouflage from the team record. Its id must be set before the other slots
    // are filled, because they avoid the ids already taken.
    first.m_nCamoId = GetCamoId(first.m_szCamo);
    CopySlotName(first.m_szInsignia, RecordText(pOwn->aszInsignia[0], sizeof pOwn->aszInsignia[0]).c_str());
    first.m_nReserved = GetBriefingCode(p, o, m_nHomeTeam == p + 1);
    int nSlot = 1;
    for (int k = 1; k < nMembers; ++k) fill(nSlot++, *pOwn, k);
    for (int k = 0; k < nMembers; ++k) fill(nSlot++, *pOther, k);
    settings.m_nPlayerCount = m_pSetup->m_nHumans + m_pSetup->m_nComputers;
}

LRESULT CRoundScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        switch (int(LOWORD(wParam))) {
        case IDC_CAMPAIGN_OK:
            // Nothing to play on a finished or unreadable tournament (OK is hidden; keys still come).
            if (m_bOver) return 1;
            // A match whose landscape cannot load is not started: the player reads why instead.
            if (!LandscapeFileExists(m_pSetup->m_Settings.m_szLandscapeName)) {
                ShowMissingLandscape(this, IDC_ROUND_DESCRIPTION, m_pSetup->m_Settings.m_szLandscapeName);
                return 1;
            }
            // The player's own match is skipped here; the other open matches of the round get
            // their results before the dialog closes.
            SimulateRound(*m_pTournament, m_Standings.data());
            EndDialog(1);
            return 1;
        case IDC_CAMPAIGN_BACK: EndDialog(2); return 1;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}
