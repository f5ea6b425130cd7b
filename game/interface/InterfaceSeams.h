// What the match asks of the in-game interface and the top-down map before they are built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

// The match camera and view take their match settings once the local player's initial units
// stand (nothing until there is an in-game view).
void SetupMatchCamera();

// The centred countdown box of a network start: shown as the level is loaded, hidden at the
// first slice (nothing until there is an in-game view).
void ShowCountdownBox(bool bShow);

// The end screen's save-replay window of an ended recording (nothing until there is one).
void OpenSaveReplayWindow();

// The final ranking marks the end-of-match button of the in-game button bar (control 6018).
void MarkEndOfMatchButton();

// The in-game view's end sequence with the two end values and the winner (nothing until
// there is a view).
void StartEndSequence(int nValue1, int nValue2, int nWinner);

// The rules' selection or design countdown box over the main 3D view, in the local player's
// colour, and its hiding (nothing until there is a main view).
void ShowRulesCountdownBox(const char* pszText, uint32_t dwColour);
void HideRulesCountdownBox();

// The unit information window: its rows deleted and the window laid out again; with the design
// countdown, a graph row of the seconds left of the total (nothing until there is the window).
void ClearUnitInfo();
void ShowDesignCountdown(const char* pszLabel, int nSecondsLeft, int nTotal);

// Empties the local player's selection (nothing until there is one).
void ClearOwnSelection();

// The in-game button bar: a button toggled (10020 closes the designer), a button enabled or
// disabled (nothing until there is a bar).
void ToggleBarButton(int nId);
void SetBarButtonEnabled(int nId, bool bEnable);

// The build panel shows the offer list again when it is open (nothing until there is one).
void RefreshBuildPanelIfOpen();

// The slices' parts of the interface: the replay bar during playback, the unit panels after
// an object of the local player was lost, and between slices the unit command panel, the
// resource window and the radio-message window (nothing until there is an interface).
void UpdateReplayBar();
void RefreshUnitPanels();
void RefreshFramePanels();

// Selects the player's next unit and centres the camera on it (a restored match; nothing until
// there is an interface).
void SelectNextUnit(int nPlayer);

// What a test sees of the calls above that it watches, while the interface is not built: one
// stand-in at a time (null: none).
class CMatchInterfaceStandIn {
public:
    virtual ~CMatchInterfaceStandIn() = default;
    virtual void OpenSaveReplayWindow() {}
    virtual void StartEndSequence(int /*nValue1*/, int /*nValue2*/, int /*nWinner*/) {}
    virtual void ShowRulesCountdownBox(const char* /*pszText*/, uint32_t /*dwColour*/) {}
    virtual void SetBarButtonEnabled(int /*nId*/, bool /*bEnable*/) {}
    virtual void RefreshBuildPanelIfOpen() {}
    virtual void RefreshUnitPanels() {}
};
void SetMatchInterfaceStandIn(CMatchInterfaceStandIn* pStandIn);

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
