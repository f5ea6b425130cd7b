// What the rules, the teams, the styles and the end of match need of the match screen and of
// parts of the game that come later (the in-game interface, the campaign, the game over and
// its results, aircraft, sound). Each part installs its hooks; an empty hook gives the answer
// noted.
#pragma once

#include <cstdint>

class CGameObject;

// How a rules message is laid out on the match screen (the centred message's layouts).
enum RulesMessageLayout : int {
    MSG_CENTRED = 0,      // a plain centred message (team changes, eliminations)
    MSG_SINGLE_LINE = 1,  // a rules message that keeps the others
    MSG_LARGE_BOX = 2,    // a rules message that replaced the others
    MSG_OBJECTIVE = 3,
    MSG_BRIEFING = 4,
};

struct RulesHooks {
    // The match screen exists (empty: it does not; texts are formatted but not shown).
    bool (*pfnHasMasterInterface)() = nullptr;
    // Adds a timed message window to the match screen. nId is the rules' message id, 0 for
    // messages the rules do not keep (empty: nothing is shown).
    void (*pfnShowMessage)(int nId, int nLayout, const char* pszText, uint32_t dwMs, uint32_t dwColour) = nullptr;
    // Removes a shown rules message's window and redraws the screen (empty: nothing).
    void (*pfnRemoveMessage)(int nId) = nullptr;
    // The selection or design countdown box over the main view (empty: nothing shown).
    void (*pfnShowCountdownBox)(const char* pszText, uint32_t dwColour) = nullptr;
    void (*pfnHideCountdownBox)() = nullptr;
    // The initial-units screen (control 9200): the selection's ms left, the end of the
    // selection time, the end of the design time (empty: nothing).
    void (*pfnSelectionTimeLeft)(uint32_t dwMs) = nullptr;
    void (*pfnSelectionTimeOver)() = nullptr;
    void (*pfnDesignTimeOver)() = nullptr;
    // The unit information window: rows deleted and laid out again; with a design countdown,
    // its graph row (seconds left of the total) is added (empty: nothing).
    void (*pfnClearUnitInfo)() = nullptr;
    void (*pfnShowDesignCountdown)(const char* pszLabel, int nSecondsLeft, int nTotal) = nullptr;
    // Empties the local player's selection (empty: nothing).
    void (*pfnClearOwnSelection)() = nullptr;
    // The in-game button bar: toggles a button; enables or disables it (empty: no bar).
    void (*pfnToggleBarButton)(int nId) = nullptr;
    void (*pfnSetBarButtonEnabled)(int nId, bool bEnable) = nullptr;
    // Every queued spoken cue has been played (empty: true, no speech holds the end).
    bool (*pfnSpeechCuesDone)() = nullptr;
    // The first value of the tournament state: its team line-up (empty: 0, each alone).
    int (*pfnTournamentLineUp)() = nullptr;
    // Other players still in the network session (empty: 0).
    int (*pfnCountRemainingPlayers)() = nullptr;
    // A sound effect of the interface (empty: silent).
    void (*pfnPlaySoundEffect)(int nEffect) = nullptr;
    // The build panel shows the offer list again (empty: nothing).
    void (*pfnRefreshBuildPanel)() = nullptr;
    // An aircraft goes back to its ground state when the selection ends (empty: nothing).
    void (*pfnGroundAircraft)(CGameObject* pAircraft) = nullptr;
    // The end of a match: the game over with its reason, the final ranking, the extra
    // score of the computer players when the local player is eliminated (empty: nothing
    // beyond what OnGameOver records).
    void (*pfnOnGameOver)(int nReason) = nullptr;
    void (*pfnRankAndChooseCutScene)() = nullptr;
    void (*pfnAddExtraScore)() = nullptr;
};

extern RulesHooks g_RulesHooks;

// Empties every hook (tests).
void ResetRulesHooks();
// Installs the rules into the slices (the per-slice update, the decided test, the offers)
// and the division into the player records' seams.
void InstallRulesHooks();
