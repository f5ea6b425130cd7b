// The description of one match: the settings, the numbers of human and computer players,
// the start seed, one slot per player and one per team. It is sent in the start message,
// heads replays and saved games, and is written and read field by field, little-endian.
#pragma once

#include "setup/GameSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kSetupPlayerSize = 42;
constexpr size_t kSetupTeamSize = 112;
constexpr size_t kGameSetupSize = 1684;
constexpr int kSetupSlots = 8;
// The settings, five int32 (saved-game flag, humans, computers, teams, seed), the slots.
static_assert(kGameSettingsSize + 5 * 4 + kSetupSlots * (kSetupPlayerSize + kSetupTeamSize) == kGameSetupSize);

struct CSetupPlayer {
    int32_t m_nModels = 1;        // model set 1..4
    int32_t m_nTeam = 1;          // the player's country 1..32
    int32_t m_nCamoId = -1;       // camouflage entry, -1 for none
    int32_t m_nReserved = 0;
    char m_szCamo[13] = {};       // camouflage name
    char m_szInsignia[13] = {};   // insignia name

    void Reset();
};

struct CSetupTeam {
    int32_t m_anMembers[8] = {};
    int32_t m_nBaseControllers = 0;   // mask of the players that control this team's bases
    int32_t m_nUnitControllers = 0;   // mask of the players that control this team's units
    char m_szName[64] = {};
    int32_t m_anReserved[2] = {-1, -1};

    void Reset();
};

struct CGameSetup {
    CGameSettings m_Settings;
    int32_t m_bSavedGame = 0;     // 1 when the set-up comes from a saved game
    int32_t m_nHumans = 0;        // humans hold the first slots
    int32_t m_nComputers = 0;     // computer players follow them
    int32_t m_nTeams = 0;
    int32_t m_nStartSeed = 0;
    CSetupPlayer m_aPlayers[kSetupSlots];
    CSetupTeam m_aTeams[kSetupSlots];

    CGameSetup() { Reset(); }
    // Settings defaults, every slot reset, the counts, the flag and the seed 0.
    void Reset();
    void Write(uint8_t* pOut) const;
    // Reads a set-up of exactly kGameSetupSize bytes. A damaged one (wrong size, player
    // counts outside 0..8 or summing above 8, a used slot with a model set outside 1..4
    // or a country outside 1..32, a text without its terminator, bad settings) is refused:
    // false, the reason in *pstrError, the set-up unchanged.
    bool Read(const uint8_t* pIn, size_t cbIn, std::string* pstrError = nullptr);
};

// One player or team slot as the set-up and the briefing room's messages lay it out
// (kSetupPlayerSize and kSetupTeamSize bytes). Reading takes the bytes as they are: the
// caller checks what came from outside.
void WriteSetupPlayer(const CSetupPlayer& player, uint8_t* pOut);
void ReadSetupPlayer(const uint8_t* pIn, CSetupPlayer* pPlayer);
void WriteSetupTeam(const CSetupTeam& team, uint8_t* pOut);
void ReadSetupTeam(const uint8_t* pIn, CSetupTeam* pTeam);

// The set-up of the match (the next one before a match starts).
extern CGameSetup g_GameSetup;

// The index of the first of nCount names equal to pszName (case counts), -1 when none.
int FindNameIndex(const char* pszName, const char* const* apszNames, int nCount);
// Draws a country for slot nSlot that none of the first nSlots slots holds: the integer
// part of GameRand / 32767 x 32, drawn again while it is 0 or taken. Not written while a
// replay is played back.
void PickRandomTeam(CGameSetup* pSetup, int nSlots, int nSlot);
