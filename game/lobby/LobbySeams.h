// What the game asks of the online lobby before it is built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

// A lobby game closes its lobby connection as its level loads (nothing without a lobby).
void CloseLobbyConnection();

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
