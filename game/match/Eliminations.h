// The elimination of players without forces, the count of sides left in the match and the
// game over that ends it.
#pragma once

// Reasons of a game over.
enum GameOverReason : int {
    GO_NONE = 0,
    GO_USER_EXIT = 1,
    GO_MAIN_MENU = 2,
    GO_MATCH_ENDED = 3,
    GO_NETWORK_MATCH_ENDED = 4,
    GO_HOST_LOST = 5,
};

// Marks players without forces as out (their gone flag) and those with forces as in.
void CheckEliminations();
// The players still in; 1 when they are all one team (which may break its alliance).
int CountSidesLeft();
// The match is over for this machine: the reason is recorded and the game over runs
// (GameOverByReason, GameOver.h).
void OnGameOver(int nReason);
// The reason of the last game over of this match, GO_NONE while it runs.
int GetGameOverReason();
void ResetEliminations();
