// The screens of the tournament and the boot camp between one match and the next: the notice,
// the tournament options, the choice of allies, the Round screen with the set-up of the coming
// match, and the Next battle screen of a qualifying match; with the launchers that run them
// one after another. Each screen is built whole by its constructor, runs once modally and
// ends with 1 (OK) or 2 (Back).
#pragma once

#include "SimulatedMatches.h"
#include "Tournament.h"

#include "gui/ButtonMenu.h"
#include "gui/MenuScreen.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CGameSetup;
struct CGameSettings;
class CCellGrid;
class CDDListBox;
class CSpinningGlobe;
class LandscapePreview;
struct QualifyRecord;

enum : int {
    IDC_CAMPAIGN_OK = 1,
    IDC_CAMPAIGN_BACK = 2,
    // Tournament options.
    IDC_TOPT_ONE_MEETING = 9700,
    IDC_TOPT_TWO_MEETINGS = 9701,
    IDC_TOPT_THREE_MEETINGS = 9702,
    IDC_TOPT_FIXED_ARENA = 9703,
    IDC_TOPT_1V1 = 9704,
    IDC_TOPT_2V2 = 9705,
    IDC_TOPT_4V4 = 9706,
    IDC_TOPT_SIZE = 9710,
    IDC_TOPT_HEIGHT = 9711,
    IDC_TOPT_SIZE_LABEL = 9712,
    IDC_TOPT_HEIGHT_LABEL = 9713,
    IDC_TOPT_TEAM_OPTION = 9714,
    IDC_TOPT_KNOCKOUT = 9716,
    IDC_TOPT_PLAYOFFS = 9718,
    // Round screen.
    IDC_ROUND_PREVIEW = 9745,
    IDC_ROUND_DESCRIPTION = 9746,
    IDC_ROUND_TITLE = 9749,
    IDC_ROUND_GLOBE = 9750,
    IDC_ROUND_COUNTRY = 9751,
    IDC_ROUND_GRID = 9800,
    // Select allies.
    IDC_ALLY_LIST = 9874,
    IDC_ALLY_ADD = 9875,
    IDC_ALLY_REMOVE = 9876,
    IDC_ALLY_GLOBE = 9877,
    IDC_ALLY_LEFT = 9878,
    IDC_ALLY_RIGHT = 9879,
    IDC_ALLY_COUNTRY = 9880,
    // Next battle.
    IDC_BATTLE_PREVIEW = 1001,
    IDC_BATTLE_DESCRIPTION = 1002,
    IDC_BATTLE_GLOBE = 1003,
    IDC_BATTLE_COUNTRY = 1004,
    IDC_BATTLE_GRID = 1005,
};

// A static of a campaign screen: visible with the style bits given, the menu font of that
// number alone, its id when not 0; added as a child.
class CDDStatic;
class CDDWindow;
CDDStatic* AddCampaignLabel(CDDWindow* pParent, int left, int top, int right, int bottom, int nId, const char* pszText,
                            uint32_t dwStyle, int nFont);

// ---- Paged screens -------------------------------------------------------------------------

enum : int {
    IDC_PAGE_DOWN = 9870,
    IDC_PAGE_UP = 9871,
};

// A screen of four pages, turned by "up" and "down" or the arrow keys (the same, also while a
// button is hidden), and left with OK (1).
class CPagedScreen : public CMenuScreen {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void ShowPage() = 0;
    // The text of a static of the screen (tests read the pages).
    std::string CellText(int nId);

    int32_t m_nPage = 0;
    // How often a page was filled (tests count the refills).
    int m_nPagesShown = 0;

protected:
    virtual bool CanPage() const { return true; }
    // "up" is shown except on page 0, "down" except on the last page.
    void ShowPageButtons(int nLastPage);
};

// ---- The notice ----------------------------------------------------------------------------

class CCampaignNoticeScreen : public CMenuScreen {
public:
    explicit CCampaignNoticeScreen(const char* pszText);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// Shows a text on the notice screen until OK.
void ShowCampaignNotice(const char* pszText);
// Adds the tournament-over text (game text 503) to a screen and draws it at once.
void ShowTournamentOver(CMenuScreen* pScreen);

// ---- Tournament options --------------------------------------------------------------------

class CCampaignOptionsScreen : public CMenuScreen {
public:
    explicit CCampaignOptionsScreen(CGameSettings* pSettings);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void StoreOptions();
    void ShowOptions();
    void SetArenaSize(int nSize);
    void SetArenaHeight(int nHeight);
    // The meeting radios the team size leaves open: a league's schedule of 2 or 3 meetings
    // must fit the tournament's 31 game days.
    void UpdateMeetingChoices();

    CGameSettings* m_pSettings = nullptr;
};

// The number of meetings a league of this team size can hold: 1 alone (32 teams), up to
// 2 (16 teams), up to 3 (8 teams).
int MaxLeagueMeetings(uint32_t dwTeamSizeFlag);
// "%s = %3.1fk" and "%d%% %s" of the two arena values.
std::string ArenaSizeText(int nSize);
std::string ArenaHeightText(int nHeight);

// ---- Select allies -------------------------------------------------------------------------

class CSelectAlliesScreen : public CMenuScreen {
public:
    explicit CSelectAlliesScreen(CGameSetup* pSetup);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The buttons and the globe after a change of the choice; as the window's own update of
    // each frame it updates the screen's controls first.
    void Update() override;
    void AddAlly();
    void RemoveAlly();
    void StoreAllies();

    CGameSetup* m_pSetup = nullptr;
    int32_t m_nPlayerCountry = 0;
    int32_t m_nAllies = 0;
    int32_t m_nSelected = 0;
    CSpinningGlobe* m_pGlobe = nullptr;
    CDDListBox* m_pList = nullptr;
};

// The allies a team of these tournament flags takes: 1 for two a team, 3 for four, else 0.
int AllyCountOfFlags(uint32_t dwFlags);

// ---- The Round screen ----------------------------------------------------------------------

class CRoundScreen : public CMenuScreen {
public:
    explicit CRoundScreen(CGameSetup* pSetup);
    ~CRoundScreen() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void UpdateTitle();
    void ShowRoundAndDivision(int nRound, bool bPlayoffs);
    void ShowMeeting();
    void UpdateCareerCountry(int nCountry);
    // The coming match's set-up.
    int GetLandscapeCountry(int nTeamNumber);
    bool ChooseHomeAndLandscape();
    int GetBriefingCode(int nPlayerTeam, int nOpponentTeam, bool bPlayerAtHome) const;
    void SetupNextMatch(int nOpponentTeamNumber);

    // True when the screen shows the tournament-over message (no meeting to play).
    bool IsOver() const { return m_bOver; }

    CGameSetup* m_pSetup = nullptr;
    std::unique_ptr<CTournamentSetup> m_pTournament;
    int32_t m_nHomeTeam = 0;
    int32_t m_nAwayTeam = 0;
    std::vector<TeamRankEntry> m_Standings;
    CCellGrid* m_pGrid = nullptr;
    CSpinningGlobe* m_pGlobe = nullptr;
    LandscapePreview* m_pPreview = nullptr;

private:
    void Finish();
    void FillGrid(int nBattleCountry);
    const TournamentTeamRecord* Team(int nTeamNumber) const;
    bool m_bOver = false;
    int m_nSlotCounter = 0;
};

// The knock-out's coin toss: a draw below 16383 of the presentation generator gives the
// away team home.
bool CoinTossSwapsHome(int r);
// The smallest camouflage id from 1 up that none of the set-up's first nCount slots carries.
int FindFreeCamoId(const CGameSetup* pSetup, int nCount);

// ---- The Next battle screen ----------------------------------------------------------------

class CNextBattleScreen : public CMenuScreen {
public:
    explicit CNextBattleScreen(CGameSetup* pSetup);
    ~CNextBattleScreen() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void LoadQualifyingRecord();
    void BuildMatchSetup();
    void ShowLandscape();

    CGameSetup* m_pSetup = nullptr;
    std::unique_ptr<QualifyRecord> m_pQualify;
    CCellGrid* m_pGrid = nullptr;
    CSpinningGlobe* m_pGlobe = nullptr;
    LandscapePreview* m_pPreview = nullptr;
};

// The boot camp's landscape for a division: "Spain" for 1 and 2, "Mexico" 3, "Russia" 4,
// "Iraq" 5; nullptr for any other.
const char* BootCampLandscape(int nDivision);
// The settings of a qualifying match by play style.
void ApplyQualifyingSettings(CGameSettings* pSettings, int nPlayStyle);

// ---- The boot camp -------------------------------------------------------------------------

// The entry to the qualifying battles: the main menu's buttons over "bootcamp.bmp", dressed in
// "bc1.bmp" to "bc4.bmp". A button is made for each label given (places 1 to 6, ids 101 up in
// order); DoModal answers with the id of the button chosen.
class CBootCampScreen : public CMainMenuScreen {
public:
    CBootCampScreen(const char* pszLabel1, const char* pszLabel2, const char* pszLabel3, const char* pszLabel4,
                    const char* pszLabel5, const char* pszLabel6);
};

// ---- Shared by the two match screens -------------------------------------------------------

// Reads "<name>.LND" beside the program into the preview and the description: the landscape's
// library (a plain base name only) is opened for the preview model and the libraries are put
// back on every path. False when the landscape cannot be read.
bool ShowLandscapeOf(const char* pszName, LandscapePreview* pPreview, CMenuScreen* pScreen, int nDescriptionId,
                     float fScale, float fHeightScale);
// The preview of the match's landscape with its description, the battle country's name over
// it and the heading above (game text 424, its bottom edge given); the preview is returned.
LandscapePreview* AddMatchPreview(CMenuScreen* pScreen, int nPreviewId, int nDescriptionId, int nCountryId,
                                  int nHeadingBottom);
// A name copied into a set-up slot's 13-character field: at most 12 characters, the rest zero.
void CopySlotName(char* pszOut, const char* pszIn);
// A text of a fixed field of a record, cut at its end when it has no terminator.
std::string RecordText(const char* psz, size_t cbField);
// The landscape file of a match is there beside the program.
bool LandscapeFileExists(const char* pszName);
// Says in a screen's text that the match's landscape file is missing.
void ShowMissingLandscape(CMenuScreen* pScreen, int nTextId, const char* pszName);
// The play-style text: game text 356 for 0, 357 for 1, "" otherwise.
const char* PlayStyleText(int nPlayStyle);

// ---- The launchers -------------------------------------------------------------------------

// What the front end does after a campaign screen.
enum class CampaignNext { Play, Menu, Options, Nothing };

bool RunTournamentOptions(CGameSetup* pSetup);
bool RunSelectAllies(CGameSetup* pSetup);
// The new tournament: options, allies, the new draw and the Round screen, again from the
// options for Back; never one screen inside another.
void RunTournamentSetupLoop(CGameSetup* pSetup);
void RunRoundScreen();
void RunNextBattleScreen();
void StartBootCamp(CGameSetup* pSetup);
void RunLadderScreen();
void RunTeamInfoScreen();
void RunDrawScreen();
void RunWorldScreen();

// Whether the campaign screen was reached from a menu (Back returns there) or from the set-up
// of a new tournament or boot camp.
extern int32_t g_bCampaignFromMenu;
