// The briefing room's picture of a network match before it starts: one row per human player of
// the game session (name, DPID, set-up, team, unit designs, flags, the round trips of its
// pings) and the match settings being agreed. The briefing room's messages keep the rows of
// every machine equal; when the game host starts the match the table becomes its set-up.
// There is one table for the whole program, g_NetPlayers.
#pragma once

#include "match/GameSetup.h"
#include "setup/GameSettings.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// Flags of a row.
enum : uint32_t {
    NETROW_READY = 0x1,
    NETROW_TEAM_SHARES_SETTINGS = 0x10,   // the team shares one army (the leader's row counts)
    NETROW_NO_CONTROLLERS = 0x20,         // no controller masks are built for the team
    NETROW_CHOICE_40 = 0x40,              // the room's third choice, carried
    NETROW_ANNOUNCED_CAMO = 0x40000000,   // the player has chosen his camouflage
};

// Bits of the fixed-settings mask: the parts of the match settings the host or the lobby fixed.
enum : uint32_t {
    FIXED_GAME_FORMAT = 0x01,
    FIXED_PLAY_STYLE = 0x02,
    FIXED_STYLE = 0x04,
    FIXED_ARENA = 0x08,
    FIXED_TOURNAMENT_FLAGS = 0x10,
    FIXED_ALL = 0x3F,
};
// The table's flag that lets the landscape selection offer its Back button.
constexpr uint32_t kNetTableBackAllowed = FIXED_ARENA;

constexpr size_t kPingHistoryLength = 20;
constexpr int kUnitDesignsPerRow = 155;
constexpr size_t kRowUnitDesignBytes = 155 * 464;
constexpr size_t kMaxNetPlayers = 8;
// Pings of the table's rows go out this often (ms).
constexpr uint32_t kTablePingInterval = 3000;

struct CNetPlayerInfo {
    char m_szName[64] = {};
    int32_t m_dpid = 0;          // 0: no player
    int32_t m_nValue = 0;        // carried with the row
    int32_t m_nSortKey = 0;      // rows are sorted ascending by it
    std::deque<uint32_t> m_Pings;  // round trips in ms, oldest first, at most kPingHistoryLength
    CSetupPlayer m_Setup;
    CSetupTeam m_Team;           // the first eight values are the DPIDs of his team (0 empty)
    std::vector<uint8_t> m_UnitDesigns = std::vector<uint8_t>(kRowUnitDesignBytes, 0);
    uint32_t m_dwFlags = 0;
    // This machine's own record of the art the row shows and since when (its count of applied
    // briefing messages); never sent. The host settles a clash by it.
    char m_szCamoHeld[13] = {};
    char m_szInsigniaHeld[13] = {};
    uint64_t m_nCamoSince = 0;
    uint64_t m_nInsigniaSince = 0;

    // The ping history's newest round trip is added; the oldest goes first when it is full.
    void AddPing(uint32_t dwRoundTrip);
};

class CNetPlayerTable {
public:
    CNetPlayerTable();

    // The row of that DPID; -1 for none or for DPID 0.
    int FindPlayer(int32_t dpid) const;
    // The first row whose team holds that DPID; -1 for none or for DPID 0.
    int FindTeamOf(int32_t dpid) const;
    // Bit (country & 31) for every row that chose its camouflage.
    uint32_t GetCustomArtTeamMask() const;
    // Bit c for the colour c of every row that chose its camouflage.
    uint32_t GetTakenColours() const;
    // Takes the DPID out of every team; its row goes, the later rows move up.
    void RemovePlayer(int32_t dpid);
    // Puts the member into the owner's team (a full team stays as it is) and out of every
    // other; the number of rows.
    int SetTeamMember(int32_t dpidMember, int32_t dpidOwner);
    // Every team-mate shows his leader's insignia, and in a team that shares its army the
    // leader's camouflage, model set, country and colour too; the number of rows.
    int ApplyTeamSettings();
    // A copy of the local player's row, or an empty one when he has none.
    CNetPlayerInfo GetLocalPlayerInfo() const;
    void SortRows();
    // The host's numbering of the players: when the table holds exactly these players (each
    // once), its rows take their order and the sort keys their numbers (0 first) and true is
    // returned; otherwise the table stays as it is. A guest numbers the players it hears of by
    // when it heard of them, which two guests joining at once do differently.
    bool TakeNumbering(const int32_t* adpidPlayers, int nPlayers);
    // No other player outside his team shows his insignia or camouflage (names compared
    // without regard to case), nor a team-mate his camouflage while the team does not share
    // its army. A player without a choice, or whose team leader has none, clashes with
    // nobody; so do rows without a choice.
    bool IsCustomArtUnique(int32_t dpid) const;
    // What of the player's choice the row nOther shows too, by the same rule: ART_CLASH_CAMO,
    // ART_CLASH_INSIGNIA, both or 0.
    enum : uint32_t { ART_CLASH_CAMO = 1, ART_CLASH_INSIGNIA = 2 };
    uint32_t ArtClashWith(int32_t dpid, size_t nOther) const;
    // Every kTablePingInterval ms while the game connection is open, a ping to each row's
    // player (his own included, through the local queue).
    void PingPlayers();
    // The match's set-up: rows sorted, humans in row order, the settings' player count at
    // least the rows and within 2..8, one team slot for each row whose team has more than one
    // member. adpidPlayers receives each player number's DPID (0 for computer players).
    CGameSetup BuildGameSetup(int32_t adpidPlayers[8]);
    // No rows, DPIDs 0, settings at their defaults, the fixed-settings mask 0.
    void Clear();

    std::vector<CNetPlayerInfo> m_Rows;
    int32_t m_dpidLocal = 0;
    int32_t m_dpidHost = 0;
    CGameSettings m_Settings;
    uint32_t m_dwLastPing = 0;
    bool m_bPinged = false;
};

extern CNetPlayerTable g_NetPlayers;
// The parts of the table's settings that the host or the lobby fixed.
extern uint32_t g_dwFixedSettings;

// Both names of a received player set-up are terminated within their 13 bytes and plain
// (no "\", "/" or ":", not "." or ".."); an empty name is allowed.
bool AreSetupNamesPlain(const CSetupPlayer& setup);
bool IsPlainReceivedName(const char* pszName, size_t cbField);
