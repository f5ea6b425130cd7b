// The settings block of a lobby room, game or tournament: which kind of item it is, which
// parts of the match settings it fixes, and those parts. A part is valid only when its flag
// says so; a reader takes the defaults of the match settings for the rest. The block's first
// word is its size in bytes (300 for a whole one); a copy is kept at the full 300 bytes,
// zero-filled past its size.
#pragma once

#include <cstddef>
#include <cstdint>

struct CGameSettings;
class CLobbyItem;

constexpr uint32_t kLobbyGameInfoSize = 300;
// The least block a reader takes: size, reserved and flags words.
constexpr uint32_t kLobbyGameInfoMinimum = 12;

// Flags word of the block (and of an item).
enum : uint32_t {
    LOBBYITEM_ROOM = 0x1,
    LOBBYITEM_GAME = 0x2,
    LOBBYITEM_TOURNAMENT = 0x4,
    LOBBYITEM_KIND_MASK = 0xF,
    LOBBYITEM_CLASS_A = 0x10,
    LOBBYITEM_CLASS_B = 0x20,
    LOBBYINFO_PLAY_STYLE = 0x100,
    LOBBYINFO_STYLE = 0x200,
    LOBBYINFO_OPTIONS = 0x800,
    LOBBYINFO_TOURNAMENT_FORMAT = 0x1000,
    LOBBYINFO_LANDSCAPE = 0x2000,
};

// Bits of the tournament flags word that the lobby reads.
enum : uint32_t {
    LOBBYTOURN_FORMAT_MASK = 0xFFF,
    LOBBYTOURN_ARENA_FIXED = 0x8000,
    LOBBYTOURN_OPEN_LANDSCAPE = 0x40000,
};

#pragma pack(push, 1)
struct LobbyGameInfo {
    uint32_t dwSize;           // 0
    uint32_t dwReserved4;      // 4: passed on unchanged
    uint32_t dwFlags;          // 8
    uint32_t dwTimeLimit;      // 12: server time
    int32_t nPlayStyle;        // 16: with LOBBYINFO_PLAY_STYLE
    int32_t nStyle;            // 20: with LOBBYINFO_STYLE
    uint32_t dwTournamentFlags; // 24: with LOBBYINFO_TOURNAMENT_FORMAT
    uint8_t abArena[80];       // 28: the match settings' arena block, with LOBBYINFO_LANDSCAPE
    uint32_t dwStartTime;      // 108: server times of a tournament
    uint32_t dwDailyTime;      // 112
    uint32_t dwEndTime;        // 116
    uint8_t abReserved120[8];  // 120
    uint32_t dwProgressA;      // 128
    uint32_t dwProgressB;      // 132
    uint32_t dwCount;          // 136: 0 = the tournament part is incomplete
    uint8_t abTime[28];        // 140: Time.*, with LOBBYINFO_OPTIONS as all below
    uint8_t abInitial[24];     // 168: Initial.*
    uint8_t abUnit[40];        // 192: Unit.*
    uint8_t abScore[24];       // 232: Score.*
    int32_t nOptions;          // 256
    float fSpeed;              // 260
    uint8_t abSun[12];         // 264: Sun.*
    uint8_t abStyleParameters[24]; // 276: Hunt.* (24 bytes), Flag.* over the first 20
};
#pragma pack(pop)
static_assert(sizeof(LobbyGameInfo) == kLobbyGameInfoSize, "the settings block is 300 bytes");

// A block built from nothing: zeros with the size word set.
LobbyGameInfo MakeLobbyGameInfo();

// True for a received block of cbBytes: its size word 12 to 300 and within the bytes.
bool CheckLobbyGameInfo(const uint8_t* pBlock, size_t cbBytes);
// Reads a received block into *pInfo (zero-filled past its size; the landscape name always
// terminated); false, *pInfo unchanged, when CheckLobbyGameInfo refuses it.
bool ReadLobbyGameInfo(const uint8_t* pBlock, size_t cbBytes, LobbyGameInfo* pInfo);

// Copies into match settings the game format (3 with the block's tournament format, else 2)
// and each part of the block that dwFlags names (the block's own flags, or fewer). A block
// speed that is no positive finite number leaves the speed as it was.
void CopyLobbyGameInfo(const LobbyGameInfo& info, uint32_t dwFlags, CGameSettings* pSettings);
// Writes the game options of match settings into a block (what LOBBYINFO_OPTIONS fixes: the
// time limits to the sun and the style parameters) with its style and arena block; the flags
// are the caller's. The style parameters are the hunt's for Hunter and Hunted and the flags'
// otherwise, as CopyLobbyGameInfo reads them back.
void StoreLobbyGameOptions(const CGameSettings& settings, LobbyGameInfo* pInfo);
// The match settings of a settings block: the defaults, then the parts its flags fix.
void ApplyLobbyGameInfo(const LobbyGameInfo& info, CGameSettings* pSettings);
// The match settings of a lobby item: its block's, or the defaults with format 2 without one.
CGameSettings* GetLobbyGameSettings(CGameSettings* pSettings, const CLobbyItem& item);
