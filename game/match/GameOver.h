// The end of a match: what each game-over reason does, the user's exit and the end of the
// game with their results, the return to the mode that started the match, the extra score
// of the computer players when the local player is out, and the final ranking with the
// cut-scene and career values it hands to the end sequence.
#pragma once

#include <cstdint>

// The slice at which the user exited or the game ended.
extern int32_t Last_Meaningful_AISlice;
// The local player's finishing-place cue (91..100, chosen by the final ranking; -1 for none, as
// every match begins) and the end sequence's two values (-1 when none).
extern int32_t g_nCutSceneScenario;
extern int32_t g_nEndValue1;
extern int32_t g_nEndValue2;
// The lobby game's results were reported (the ranking sent them).
extern int32_t g_bLobbyScoresReported;

// What the game over does for a reason once OnGameOver (Eliminations.h) has recorded it: the
// statistics snapshots, the quit notice of a network game, the save-replay window of an ended
// recording, then the front-end command of the reason.
void GameOverByReason(int nReason);
// The final ranking at the end of a decided match: the cut-scene scenario, the end values and
// the career message, the campaign's and the lobby's results, the in-game view's end sequence.
void RankAndChooseCutScene();

// The front end's match commands: 19050, 19052 (results, then the return command) and 19051
// (the main menu).
void OnUserExit();
void OnGameEnded();
void ReturnToMainMenu();

// The command that brings the player back to the mode that started the match (19065..19069).
int GetReturnModeCommand();
void PostReturnModeCommand();
// The results screens after a match (DoGameResults) are modal: a test puts its own stand-in in
// their place, one at a time (null: the results screens).
class CResultsStandIn {
public:
    virtual ~CResultsStandIn() = default;
    virtual void ShowResults() = 0;
};
void SetResultsStandIn(CResultsStandIn* pStandIn);
// Whether the end of a match posts its front-end commands (19050-19052, the main menu and the
// return command) to the main window: on, unless a tool that plays matches without a front
// end turns it off.
void SetFrontEndCommandsPosted(bool bPost);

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

// End values, the reported flag and the last slice back to their start values.
void ResetGameOver();
