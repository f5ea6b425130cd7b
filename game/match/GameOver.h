// The end of a match: what each game-over reason does, the user's exit and the end of the
// game with their results, the return to the mode that started the match, the extra score
// of the computer players when the local player is out, and the final ranking with the
// cut-scene and career values it hands to the end sequence. OnGameOver and
// RankAndChooseCutScene (Eliminations.h) reach this code through the rules' hooks.
#pragma once

#include <cstdint>

// The slice at which the user exited or the game ended.
extern int32_t Last_Meaningful_AISlice;
// The end sequence's scenario (91..100) and its two values (-1 when none).
extern int32_t g_nCutSceneScenario;
extern int32_t g_nEndValue1;
extern int32_t g_nEndValue2;
// The lobby game's results were reported (the ranking sent them).
extern int32_t g_bLobbyScoresReported;

// What the end of a match needs of parts of the game that come later. An empty hook does
// nothing (or gives the answer noted).
struct GameOverHooks {
    // The end screen's save-replay window (recording, reasons 3 and 4).
    void (*pfnOpenSaveReplayWindow)() = nullptr;
    // The quit notice {48, 16, sender, local id} to every player of the network game.
    void (*pfnSendGameOverNotice)() = nullptr;
    // The session's quit handling run locally for the local player (network user exit).
    void (*pfnQuitLocally)() = nullptr;
    // Style bit 0x8000000 on control 6018 of the in-game button bar.
    void (*pfnMarkEndOfMatchButton)() = nullptr;
    // The in-game view's end sequence (empty: there is no view).
    void (*pfnStartEndSequence)(int nValue1, int nValue2, int nWinner) = nullptr;
    // The tournament's and career's end of match (campaign): the tournament's own choice of
    // the two end values (empty: both stay -1), its results update, the players' team
    // numbers to the career, the career update with the outcome.
    void (*pfnTournamentCutScene)(bool bWon, int nBestWinner, int nBestLoser, int* pnValue1, int* pnValue2) = nullptr;
    void (*pfnUpdateTournamentResults)() = nullptr;
    void (*pfnTeamsToCareer)() = nullptr;
    void (*pfnUpdateCareer)(bool bWon) = nullptr;
    // A network match with an elected host (empty: false).
    bool (*pfnHasElectedHost)() = nullptr;
    // The results screens after the match (empty: none are shown).
    void (*pfnDoGameResults)() = nullptr;
    // Posts a front-end command (empty: to the main window).
    void (*pfnPostCommand)(int nId) = nullptr;
    // Releases the match and sets the front end's display up again (empty: the shell's
    // CleanUp and SetUpDisplay).
    void (*pfnReleaseMatch)() = nullptr;
};
extern GameOverHooks g_GameOverHooks;

// The front end's match commands: 19050, 19052 (results, then the return command) and 19051
// (the main menu).
void OnUserExit();
void OnGameEnded();
void ReturnToMainMenu();

// The command that brings the player back to the mode that started the match (19065..19069).
int GetReturnModeCommand();
void PostReturnModeCommand();

// The computer players still in the match gain three quarters of their armed strength (never
// in a network game); every player then takes a statistics snapshot.
void AddExtraScore();
// The extra score of one player: the integer part of 0.75 x the rounds times value of the
// weapons of his armed objects and their armed children.
int32_t ExtraScoreOf(int nPlayer);
// The extra score a player gained in this match.
int32_t GetExtraScore(int nPlayer);

// The cut-scene scenario for a rank (1 the first) of nLast players; nRand is one draw of the
// presentation generator (0..32767).
int ChooseCutSceneScenario(int nRank, int nLast, int nRand);
// The career's two end values: from the scores of players 0 and 1, for a won or lost match.
void CareerEndValues(bool bWon, int nScore0, int nScore1, int* pnValue1, int* pnValue2);
// The two end values of a network tournament (and format 2): by the best scores of each side.
void TeamEndValues(bool bWon, int nBestWinner, int nBestLoser, int* pnValue1, int* pnValue2);

// Fills OnGameOver, RankAndChooseCutScene and AddExtraScore of the rules and the shell's
// match commands 19050-19052.
void InstallGameOverHooks();
// End values, the reported flag and the last slice back to their start values.
void ResetGameOver();
