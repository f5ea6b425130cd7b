// Teams and controller pairs of one match. A team is a set of allied players; a controller
// pair is two players sharing one army: the base controller commands the base's kinds, the
// unit controller every other kind. The teams are built once per match (SetupTeams) and the
// pairs likewise (SetupControllers); later only the breaking of alliances changes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CGameSetup;

constexpr uint16_t kNoPartner = 0xFFFF;

struct CTeam {
    uint32_t dwMembers = 0;    // bit p set: player p belongs to the team
    bool bHasName = false;     // a team created without a name has none
    std::string strName;
};

struct CControllerPair {
    uint16_t wBase = 0;
    uint16_t wUnit = 0;
};

class CTeamManager {
public:
    CTeamManager();
    virtual ~CTeamManager();
    CTeamManager(const CTeamManager&) = default;
    CTeamManager& operator=(const CTeamManager&) = default;

    // Takes the player out of his teams, then appends a team holding only him; returns its
    // index. A null name gives a team without a name.
    int CreateTeam(const char* pszName, int nPlayer);
    // Moves the player into the given team (nothing when the index names no team).
    void AddPlayerToTeam(int nTeam, int nPlayer);
    void RemovePlayerFromTeams(int nPlayer);
    void RemoveFromTeam(int nPlayer, int nTeam);
    void RemoveTeam(int nIndex);
    // Index of the first team whose members hold the player; -1 when none.
    int FindTeamOfPlayer(int nPlayer) const;
    // The two players' team entries are equal (two players without a team are allied).
    bool SameTeam(int a, int b) const;
    const char* GetTeamName(int nPlayer) const;
    int GetTeamSize(int nPlayer) const;
    void AnnounceTeamChange(int nPlayer, int nTeam);
    // Every player still in the game gets a team of his own; control partners stay together.
    void BreakAlliances();

    void AddControllerPair(int nBase, int nUnit);
    // Index of the first pair naming the player (base side tested first); -1 when none.
    int FindControllerPair(int nPlayer) const;
    bool HasControlPartner(int nPlayer) const;
    // The other side of the player's pair; 0xFFFF when he has none.
    uint16_t GetControlPartner(int nPlayer) const;
    bool IsBaseController(int nPlayer) const;
    bool IsUnitController(int nPlayer) const;
    bool IsControlPartnerOf(int a, int b) const;
    // The kinds that only the base controller of a pair creates, buys and commands.
    static bool IsBaseKind(uint32_t dwType);

    // The team table entry of the player (-1 none; also for numbers outside 0..7).
    int GetPlayerTeamEntry(int nPlayer) const;
    int GetTeamCount() const { return int(m_Teams.size()); }
    int GetPairCount() const { return int(m_Pairs.size()); }
    int GetBreakCount() const { return m_nBreakCount; }
    const CTeam& GetTeam(int nIndex) const { return m_Teams[size_t(nIndex)]; }

    // Back to no teams, no pairs, counters 0 (before every match).
    void ResetTeams();

protected:
    std::vector<CTeam> m_Teams;
    std::vector<CControllerPair> m_Pairs;
    int32_t m_bSuppressMessages = 0;
    int32_t m_nBreakCount = 0;
    int32_t m_anPlayerTeam[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The one ally test: the two players are on the same team.
int ArePlayersAllied(int a, int b);
// Both players have a pair and b is a's partner.
bool AreControlPartners(int a, int b);
// Adds the player to the other player's team (nothing when that one has none).
void JoinTeamOf(int nPlayer, int nOther);
// The match's teams and pairs from its set-up; bFromSetup in network play.
void SetupTeams(bool bFromSetup, const CGameSetup& setup);
// The teams of a tournament match without a set-up of teams, by the tournament's line-up: 0 each
// of the players alone, 1 two teams of two (players 0-1 and 2-3), 2 two teams of four (0-3 and
// 4-7); any other line-up makes no teams.
void SetupTournamentTeams(int nLineUp, int nPlayers);
void SetupControllers(bool bFromSetup, const CGameSetup& setup);
