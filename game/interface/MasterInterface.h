// The match screen, the window behind a running match: the main 3D view above the 36-pixel
// button bar with its tabs, and every in-game window (command panel, unit information,
// resources, radio messages, chat bar, camera bar, exit dialog; in a replay the replay bar).
// It routes the mouse that no panel takes to the 3D view, places the camera at the start,
// holds the rules' and the teams' on-screen messages as child windows, owns the initial-units
// panel (id 9200, created hidden), and does the idle work of a match.
#pragma once

#include "gui/GameDialog.h"

#include <cstdint>
#include <memory>

class CInitialUnitsPanel;
class CWavManager;
class InterfaceBtn;

// How a rules message is laid out on the match screen (the centred message's layouts).
enum RulesMessageLayout : int {
    MSG_CENTRED = 0,      // a plain centred message (team changes, eliminations)
    MSG_SINGLE_LINE = 1,  // a rules message that keeps the others
    MSG_LARGE_BOX = 2,    // a rules message that replaced the others
    MSG_OBJECTIVE = 3,
    MSG_BRIEFING = 4,
};

// What the level load hands to the landscape scene and to the match screen: 292 bytes.
struct LevelInfoRecord {
    char szName[16] = {};        // the level's display name, at most 15 characters
    int32_t nWordA = 0;          // the two further words of the level file
    int32_t nWordB = 0;
    float fHorizontalScale = 0.0f;
    float fVerticalScale = 0.0f;
    uint8_t abBlockA[32] = {};
    uint8_t abBlockB[228] = {};
};
static_assert(sizeof(LevelInfoRecord) == 292, "the level info record is 292 bytes");

// The id of the initial-units panel among the match screen's children.
constexpr int kInitialUnitsPanelId = 9200;

class CMasterInterface : public CGameDialog {
public:
    explicit CMasterInterface(const LevelInfoRecord& info);
    ~CMasterInterface() override;
    bool IsKindOf(const char* pszTypeName) const override;
    // Commands of the keys and the tabs, and the mouse over the 3D view.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The match's idle work: the spoken cues, the network pump, the lobby's keep-alive, then
    // the dialog's own.
    void OnIdle() override;
    // The scenario's spoken cues: the scenario and its variant, before the match (a start
    // delay of 19 s) or after it (3 s), and the player the result names as the opponent.
    void StartScenarioSpeech(int nScenario, int nVariant, bool bPreMatch, int nOpponentCandidate);
    // The screen's speech manager (it lives as long as the screen).
    CWavManager* GetWavManager() const { return m_pWavManager.get(); }
    // The tab of a command id, null when the bar has none.
    InterfaceBtn* FindTab(int nCommandId) const;

    const LevelInfoRecord& GetLevelInfo() const { return m_LevelInfo; }
    // The initial-units panel (the child 9200); it exists as long as the screen does.
    CInitialUnitsPanel* GetInitialUnitsPanel();

    // True when no spoken cue is queued or playing: the end countdown's gate is open.
    virtual bool IsScenarioSpeechFinished() const;

    // The rules', the teams' and the eliminations' messages: a timed message window added as
    // a child; nId is the rules' message id, 0 for messages the rules do not keep. Removing one
    // deletes its window (never the initial-units panel) and redraws the screen.
    virtual void ShowRulesMessage(int nId, int nLayout, const char* pszText, uint32_t dwMs, uint32_t dwColour);
    virtual void RemoveRulesMessage(int nId);
    // The initial-units panel follows the rules' countdowns: it opens with the first countdown
    // of the selection once the local player has no design time left and shows the time left;
    // it closes at the end of the selection time; it opens at the end of the design time.
    virtual void SelectionTimeLeft(uint32_t dwMs);
    virtual void SelectionTimeOver();
    virtual void DesignTimeOver();

    // The frame's update of the screen (the program's frame calls it): the interface windows
    // refresh, then the screen and its children update and draw.
    void Update() override;
    // The screen and its windows leave the showing of what they draw to the frame, which
    // shows it once with the 3D picture: a window that showed it itself would flip the pages
    // once more and put the frame's picture out of sight.
    CDDWindow* AddChild(CDDWindow* pChild) override;
    // How many frames the screen has run.
    uint32_t GetFrameCount() const { return m_dwFrames; }

    // Set while the initial-units panel is open.
    bool m_bInitialUnitsMode = false;
    // The compact layout of the interface (small screens): a few panel controls move up.
    bool m_bCompactLayout = false;

private:
    void BuildReplayScreen();
    void BuildMatchScreen(bool bShares, bool bFirstOfPair);
    InterfaceBtn* AddTab(const char* pszBitmap, int nTip, int nCommand, int nPanel, int nGroup);
    void AddPanel(CDDWindow* pWindow);

    LevelInfoRecord m_LevelInfo;
    uint32_t m_dwFrames = 0;
    std::unique_ptr<CWavManager> m_pWavManager;
};

// A window of the button bar (the camera bar, the replay bar) stands right of the tabs: its
// top-left corner at the top-right corner of the bar's first child, the tab laid out rightmost.
void PlaceBesideTabs(CDDWindow* pWindow);

// Places the match's camera at the start: over the local player's first object, or his start
// position when he owns nothing; the top-down map is docked when there is one.
void SetUpStartCamera();

// The match screen while one exists (g_pMasterInterface is one), else null.
CMasterInterface* GetMasterInterface();
// Creates the match screen for a level, makes it g_pMasterInterface and draws it. An earlier
// match screen is destroyed first.
CMasterInterface* CreateMasterInterface(const LevelInfoRecord& info);
// Destroys the match screen (when there is one) and clears g_pMasterInterface.
void DestroyMasterInterface();

