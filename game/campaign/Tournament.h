// A tournament: a league of 32, 16 or 8 teams with optional playoffs, or a knock-out cup. It
// lives whole in one block of 93,104 bytes, the tournament file ("tourns.dat", "tournm.dat" in
// network play), written after every change and read back by everyone who shows or changes it.
// CTournament owns the block; CTournamentSetup also knows the game set-up a tournament is made
// from. The competition logic (results, rounds, playoffs, standings) and the draws are here too.
#pragma once

#include "PairSort.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct CGameSetup;

constexpr int kTournamentMaxTeams = 32;
constexpr int kTournamentRounds = 31;
constexpr int kTournamentMatches = 16;
constexpr int kTournamentGames = 96;
constexpr int kPlayoffStages = 5;
constexpr int kPlayoffMatches = 3;

// Tournament flags ("Tournament.Flags" of the settings).
constexpr uint32_t TFLAG_ONE_A_TEAM = 0x1;
constexpr uint32_t TFLAG_TWO_A_TEAM = 0x80;
constexpr uint32_t TFLAG_FOUR_A_TEAM = 0x800;
constexpr uint32_t TFLAG_ONE_MEETING = 0x1000;
constexpr uint32_t TFLAG_TWO_MEETINGS = 0x2000;
constexpr uint32_t TFLAG_THREE_MEETINGS = 0x4000;
constexpr uint32_t TFLAG_FIXED_ARENA = 0x8000;
constexpr uint32_t TFLAG_PLAYOFFS = 0x10000;
constexpr uint32_t TFLAG_KNOCKOUT = 0x20000;

struct TournamentTeamRecord {
    int32_t anCountry[4];          // 1..32, -1 no member
    char aszName[4][64];
    char aszCamo[4][13];
    char aszInsignia[4][13];
    int32_t anWeaponSet[4];        // 1..4
    int32_t nGames;
    int32_t nPoints;
    int32_t nWins;
    int32_t nLosses;
    int32_t anOpponent[kTournamentGames];  // team index, -1
    int32_t anResult[kTournamentGames];    // 1 won, 2 lost, 0 not played
    int32_t anAway[kTournamentGames];      // 1 when not the first team of the draw match
    int32_t anScore[kTournamentGames][2];  // own score, opponent's score
};
static_assert(sizeof(TournamentTeamRecord) == 2328);

struct TournamentState {
    int32_t nTeamSize;      // 0 one a team (32 teams), 1 two (16), 2 four (8)
    int32_t nPhase;         // 0 league or knock-out, 1 playoffs, 2 finished
    int32_t nMeetings;      // 1..3
    int32_t nMeeting;       // current meeting, 1-based
    int32_t nReserved;
    int32_t nGameDay;       // current game day (league) or knock-out round, 0-based
    int32_t nPlayerTeam;    // index of the player's team
    int32_t nTeams;         // 32, 16, 8
    int32_t nMembers;       // 1, 2, 4
    int32_t anRoundOrder[kTournamentRounds];
    int32_t anDraw[kTournamentRounds][kTournamentMatches][8];  // 1-based team numbers, 0 none
    int32_t anPlayed[kTournamentRounds][kTournamentMatches];
    int32_t bPlayoffs;
    int32_t nPlayoffStage;  // 0..4, 5 when the final has been played
    int32_t bPlayerOut;     // the player's team takes no (further) part in the playoffs
    int32_t anPlayoff[kPlayoffStages][kPlayoffMatches][8];  // team indexes, -1 none
    int32_t anPlayoffPlayed[kPlayoffStages][kPlayoffMatches];
    int32_t anFinalPlaces[6];
    TournamentTeamRecord aTeams[kTournamentMaxTeams];
    int32_t bKnockout;
    int32_t bKnockedOut;    // the player is out of the cup
    int32_t nKnockoutRounds;
    int32_t bFixedArena;
};
static_assert(sizeof(TournamentState) == 93104);
static_assert(offsetof(TournamentState, anDraw) == 160);
static_assert(offsetof(TournamentState, anPlayed) == 16032);
static_assert(offsetof(TournamentState, bPlayoffs) == 18016);
static_assert(offsetof(TournamentState, anPlayoff) == 18028);
static_assert(offsetof(TournamentState, anPlayoffPlayed) == 18508);
static_assert(offsetof(TournamentState, anFinalPlaces) == 18568);
static_assert(offsetof(TournamentState, aTeams) == 18592);
static_assert(offsetof(TournamentState, bKnockout) == 93088);

// The tournament file of the current mode.
const char* GetTournamentFileName();
bool TournamentFileExists();
// Whether a block read from a file is one the game can play on: every count, index, team
// number, country and name within its bounds. False with the reason.
bool CheckTournamentState(const TournamentState& state, std::string* pstrWhy);
// The line-up of a tournament match from the set-up's tournament flags: 0 one a team, 1 two,
// 2 four (the same order of tests as a new tournament's team size).
int TournamentLineUpOfFlags(uint32_t dwFlags);

class CTournament {
public:
    CTournament() = default;
    virtual ~CTournament();
    CTournament(const CTournament&) = delete;
    CTournament& operator=(const CTournament&) = delete;

    // A fresh block.
    void Reset();
    // Reset, then the file. A missing file leaves the fresh block (true). A file that is not a
    // tournament (wrong size, a count or index out of bounds) is refused: the fresh block
    // stays, the reason is traced and kept, and false comes back.
    bool Load();
    // Writes the whole block; false when the file could not be replaced (the old one stays).
    bool Save() const;
    const std::string& GetLoadError() const { return m_strLoadError; }

    TournamentState* GetState() { return m_pState; }
    const TournamentState* GetState() const { return m_pState; }

    // Results.
    void RecordWin(int nTeam);
    void RecordLoss(int nTeam);
    void AddPoints(int nTeam, int nPoints);
    void RecordGameHistory(const int32_t anWinCountries[8], const int32_t anLoseCountries[8], const int32_t anWinScores[8],
                           const int32_t anLoseScores[8], int nMatch);
    void MoveOnAfterMatch(int nMatch);
    int MarkMatchPlayed(int nMatch, bool bPlayoff);
    void UpdateKnockoutDraw(int nTeam, int nResult);
    void PlaceInPlayoffBracket(int nTeam, int nResult);
    void StartPlayoffs();

    // Queries.
    int GetMatchCount(int nRound) const;
    int GetDrawRound(int nGameDay) const;
    int FindKnockoutMatch(int nRound, int nTeamNumber) const;
    int FindPlayoffMatch(int nStage, int nTeam) const;
    int FindPlayerMatch(int nRound) const;
    int FindTeamOfCountry(int nCountry, int nHome, int nAway) const;
    bool IsRoundComplete() const;
    bool IsLastGame() const;
    bool IsEliminatingLoss(int nFlag, int nTeam) const;
    bool IsNotStarted() const;
    int GetPlayerPosition() const;
    int GetPlayerLosses() const;
    float GetKnockoutProgress() const;
    int GetOpponentsPerMeeting() const;
    // The cut-scene number and the result code of the player's game, with the career step.
    void EvaluatePlayerResult(int anOut[2], bool bWon, int nWinnerScore, int nLoserScore);

    // Draws.
    void MakeDraw32();
    void MakeDraw16();
    void MakeDraw8();
    bool ReadDrawFile(const char* pszMember);
    void MakeRoundOrder(int nCount, int nMeetings);

protected:
    void MakeDraw(int nTeams, const char* pszMember);
    void MakeKnockoutDraw(int nTeams);
    bool IsPlayoffs() const { return m_pState->nPhase == 1; }
    bool IsTeam(int nTeam) const { return nTeam >= 0 && nTeam < m_pState->nTeams && nTeam < kTournamentMaxTeams; }

    TournamentState* m_pState = nullptr;
    std::string m_strLoadError;
};

class CTournamentSetup : public CTournament {
public:
    explicit CTournamentSetup(CGameSetup* pSetup) : m_pSetup(pSetup) {}

    bool LoadWithSettings();
    bool SaveWithSettings();
    // A new tournament from the set-up; false (nothing written) when the set-up asks for a
    // schedule the block cannot hold or names no team size, with the reason.
    bool StartNew(std::string* pstrWhy = nullptr);
    bool InitFromSetup(std::string* pstrWhy = nullptr);
    void MakeDraws();

private:
    CGameSetup* m_pSetup;
};

// The standings of a tournament, best first: one pair (team index, key) per team, key = wins
// in the knock-out format (level wins ordered by points), points otherwise.
void BuildTournamentStandings(const TournamentState& state, SortPair* pPairs);

// Phase 2 of the tournament on disk (false without one).
bool IsTournamentFinished();
int FirstFreeCountry(const int32_t* pnUsed, int nCount);
int RandomWeaponSet();
// The C library generator seeded from the clock.
void SeedRandFromClock();
void ShuffleInts(int32_t* pnValues, int nCount, int nSwaps);
// A default set-up: default settings, every slot reset, no players.
void MakeDefaultSetup(CGameSetup* pSetup);
