// The main lobby window's tournament panel, worked out from the lobby model: for a tournament,
// or a game inside one that the player does not host, the phase and the next date that
// matters (1991), the time left until it as a bar (1992), the member's games still to play as
// a bar (1993) and the member's standing (1800). The window applies what this gives.
#pragma once

#include <cstdint>
#include <string>

class CLobbyItem;
class CLobbyModel;

// Panel controls of the main lobby window.
constexpr int kTournamentTextControl = 1991;
constexpr int kTournamentTimeBar = 1992;
constexpr int kTournamentGamesBar = 1993;
constexpr int kTournamentStandingLine = 1800;

// Flags of a tournament item.
enum : uint32_t {
    LOBBYTOURN_RUNNING = 0x1000000,
    LOBBYTOURN_FINISHED = 0x2000000,
    LOBBYTOURN_ENTRIES_CLOSED = 0x4000000,
};

// Member bits of a tournament's member entry that the panel reads.
enum : uint32_t {
    LOBBYMEMBER_ONE_GAME_FEWER = 0x20,
    LOBBYMEMBER_MAY_PLAY_NOW = 0x40,
};

struct TournamentPanelView {
    // False: the window hides 1991, 1992 and 1993 and changes nothing else.
    bool bApplies = false;
    bool bTextShown = false;     // 1991
    bool bTimeBarShown = false;  // 1992
    bool bGamesBarShown = false; // 1993
    std::string strText;         // 1991: three lines
    // 1800: set only for a member.
    bool bStandingSet = false;
    std::string strStanding;
    int32_t nTimeRange = 0; // 1992 runs 0..nTimeRange
    int32_t nTimeValue = 0;
    int32_t nGamesRange = 0; // 1993 runs 0..nGamesRange
    int32_t nGamesValue = 0;
};

// The panel for the current item (its parent for a game), the own DPID, lobby time now and
// the server clock difference (seconds) that turns server times into local ones.
TournamentPanelView ComputeTournamentPanel(const CLobbyItem* pCurrent, const CLobbyItem* pParent, uint32_t dpidOwn,
                                           uint32_t dwLobbyNow, int32_t nClockDifference);
// The same for the model's current item, at lobby time now.
TournamentPanelView ComputeTournamentPanel(const CLobbyModel& model, uint32_t dwLobbyNow);
