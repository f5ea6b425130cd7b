// The draw of the saved tournament: who meets whom in one league round, the matches of one
// knock-out round with their numbers and the slots later results fill, or one page of the
// six-team playoffs. "up" and "down" page through the rounds and on into the playoffs; OK
// leaves. It only reads the tournament.
#pragma once

#include "CampaignScreens.h"
#include "Tournament.h"

#include "gui/MenuScreen.h"

#include <memory>
#include <string>

enum : int {
    IDC_DRAW_ROUND = 9760,
    IDC_DRAW_CELLS = 9761,          // the round view's cells, 9761 up to 9808 at most
    IDC_DRAW_LAST_CELL = 9808,
    IDC_DRAW_PLAYOFF_ROWS = 9815,   // column c, row r: 9815 + 9 c + r
    IDC_DRAW_PLAYOFF_HEADERS = 9860, // column c: 9860 + c
    IDC_DRAW_LAST_PLAYOFF = 9864,
    IDC_DRAW_DOWN = IDC_PAGE_DOWN,
    IDC_DRAW_UP = IDC_PAGE_UP,
};

class CDrawScreen : public CMenuScreen {
public:
    CDrawScreen();
    ~CDrawScreen() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    int GetRoundsPerMeeting() const;
    void SetRoundLabel(int nRound);
    void UpdatePagingButtons();
    void ClearGrid();
    void HidePlayoffCells();
    void ShowLeagueRound();
    void ShowKnockoutRound();
    void ShowPlayoffPage();
    void FillLeagueRound1v1(int nRound);
    void FillLeagueRound2v2(int nRound);
    void FillLeagueRound4v4(int nRound);
    void FillPlayoffPage0(bool bStarted);
    void FillPlayoffPage1(bool bStarted);
    void FillPlayoffPage2(bool bStarted);
    void FillPlayoffPage3(bool bStarted);
    void FillPlayoffPage4(bool bStarted);
    void SetPlayoffCell(int nId, int bSeparator, int bWithName, const char* pszText, const char* pszName);

    // The text of a control of the screen (tests read the views).
    std::string CellText(int nId);

    std::unique_ptr<CTournament> m_pTournament;
    int32_t m_nShownRound = 0;
    int32_t m_nPlayoffStage = 0;
    int32_t m_nPlayoffPage = -1;
    int32_t m_bPlayoffView = 0;

private:
    const TournamentState& State() const { return *m_pTournament->GetState(); }
    bool IsPlayoffPhase() const { return State().nPhase == 1; }
    bool IsFinished() const { return State().nPhase == 2; }
    // A knock-out cup has no playoffs, whatever its flags say.
    bool HasPlayoffs() const { return State().bPlayoffs && !State().bKnockout; }
    bool IsKnockout() const { return State().bKnockout != 0; }
    int MembersPerTeam() const;
    int ScheduleLength() const;
    void StepForward();
    void StepBack();
    void FillLeagueRound(int nRound, int nMatchSlots);
    // One cell of the round view: its text (none clears it) and the font of a team row or
    // of the separator.
    void SetGridCell(int nId, const char* pszText, bool bSeparator);
    // The member's country name, or none for a team or a country that is not there.
    const char* MemberCountry(int nTeam, int nMember) const;
    // The rows of a playoff team from its column's row id on; the row after the last.
    int WritePlayoffTeam(int nId, int nTeam);
    void FillPlayoffPage(int nPage, bool bStarted);
};

// The number of a knock-out match, counted from 1 through the first round, then the second and
// on; -1 for the final and for anything else.
int GetKnockoutMatchNumber(int nSizeCode, int nRound, int nMatch);
// The text of a knock-out slot whose team is not known yet: the winner of its first or second
// feeder match of the round before (game text 433 + that match's number), else game text 464.
const char* GetKnockoutSlotText(int nSizeCode, int nRound, int nMatch, bool bFirst);
