// What a lobby game brings into its game session: the parts of the match settings the game's
// settings block fixes and the settings themselves, with the host's draws of a tournament
// game's arena.
#pragma once

#include <cstdint>
#include <string>

struct CGameSettings;
class CLobbyItem;

// The players of a tournament match format (bits 0-11 of the tournament flags): sides times
// players per side, 2 to 8; 0 when no format bit is set.
int LobbyTournamentPlayers(uint32_t dwTournamentFlags);

// Copies the parts the game's settings block carries (its flags say which: play style,
// style, arena, options, tournament flags; the game format always) into *pSettings, whose
// other parts stay as they are, and returns the fixed-settings mask the block's flags give
// (1, plus the play style, the style, the arena, the options and the tournament format as
// fixed). On the host of a tournament game the whole mask is fixed and the arena is drawn: a
// random country's landscape for an open landscape, a random size and height unless the arena
// is fixed, and the players of the match format (a block without one keeps its player count
// within 2 to 8). The draws use the presentation generator.
uint32_t ApplyLobbyGameToSettings(const CLobbyItem& item, bool bHost, CGameSettings* pSettings);

// How long a guest searches for its host's session, and the pause between two searches.
constexpr uint32_t kLobbyGameSearchMs = 90000;
constexpr uint32_t kLobbyGameSearchPollMs = 100;

// The password of a lobby game's session: the host's lobby DPID in eight upper-case
// hexadecimal digits, so that only the players of that game find and enter it.
std::string LobbySessionPassword(uint32_t dpidHost);
