// What the level load needs of parts of the game that come later: the lobby, the sound and
// the effects, the terrain summary, the formations, the unit icons, the
// players' network names and lobby ids and the network countdown. An empty hook skips its
// step (or gives the answer noted).
#pragma once

#include <cstdint>

struct LevelSeams {
    // Closes the lobby connection of a lobby game.
    void (*pfnCloseLobbyConnection)() = nullptr;
    // Restarts the sound engine and loads the 3D effects of the level.
    void (*pfnRestartSound)() = nullptr;
    void (*pfnLoadEffects)() = nullptr;
    // Builds the terrain summary of the level; deletes it.
    void (*pfnCreateTerrainSummary)() = nullptr;
    void (*pfnDeleteTerrainSummary)() = nullptr;
    // Reads the formation list and builds the match's formation groups.
    void (*pfnLoadFormations)() = nullptr;
    // Renders the unit icons of the designs.
    void (*pfnRenderUnitIcons)() = nullptr;
    // The network name of a player (empty: "Player").
    const char* (*pfnGetNetPlayerName)(int32_t dpid) = nullptr;
    // Reads the players' lobby ids.
    void (*pfnReadLobbyIds)(int nHumans) = nullptr;
    // Shows the countdown box of a network start.
    void (*pfnShowCountdownBox)(bool bShow) = nullptr;
};

extern LevelSeams g_LevelSeams;

// Empties every hook (tests).
void ResetLevelSeams();
