// The start of a match: the start message that carries the game set-up to every machine,
// the seeding of the random generator, the computer players' slots and the unit caps, the
// ranges of object indices of the players and the births that the match code makes
// itself (SpawnObject, BirthProjectile).
#pragma once

#include "GameSetup.h"
#include "objects/ObjectFactory.h"
#include "3dmath.h"

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kStartMessageType = 51;
constexpr size_t kStartMessageSize = 1736;
// The header, the host, eight players' ids and the replay flag, then the set-up.
static_assert(12 + 4 + 8 * 4 + 4 + kGameSetupSize == kStartMessageSize);
constexpr int32_t kNoNetworkId = 9999;     // the local DirectPlay id without a network

// Message 51: header {51, 1736, sender}, the starting host, the human players' DirectPlay
// ids by player number, the replay flag and the set-up.
struct StartGameMessage {
    int32_t nType = kStartMessageType;
    int32_t nSize = int32_t(kStartMessageSize);
    int32_t dpidSender = 0;
    int32_t dpidHost = kNoNetworkId;
    int32_t adpidPlayers[8] = {};
    int32_t bFromReplay = 0;
    CGameSetup setup;

    void Write(uint8_t* pOut) const;
    // False, the reason in *pstrError, for a message of another type or size or with a
    // damaged set-up.
    bool Read(const uint8_t* pIn, size_t cbIn, std::string* pstrError = nullptr);
};

// Starts the match that the set-up describes on this machine (host, single player,
// replay). Without a network game it runs OnStartGame at once.
void OnHitStartGame(CGameSetup* pSetup);
// Runs on every machine: resets the match state, seeds GameRand, loads the level. In a
// network game a repeated start message is acknowledged again but starts nothing.
void OnStartGame(const StartGameMessage* pMessage);
// The next network start message starts a match again (the briefing room of the next
// match clears the flag).
void ClearMatchStartedFlag();
// Whether a network start message started a match since the flag was cleared.
bool HasMatchStarted();
// A playback takes the recording's division and its network for its match; when the playback
// is closed, or the next match is not one, they are forgotten: the player's own division counts
// again.
void ForgetPlaybackStart();
// The match's display mode (SetUpGameDisplay); false ends the start. Replay playback sets it
// before its match starts.
bool InitMainGameMode();

// What a tool or a test puts in place of the start's display and world steps, one at a time
// (null: the program's own, SetUpGameDisplay and LoadLevel). The match runner places the
// units of its match file after the level; tests build an empty world (LoadEmptyWorld).
class CMatchStartStandIn {
public:
    virtual ~CMatchStartStandIn() = default;
    virtual bool InitMainGameMode() = 0;
    virtual bool LoadLevel(const StartGameMessage* pMessage) = 0;
};
void SetMatchStartStandIn(CMatchStartStandIn* pStandIn);
// An empty world of the arena's size with the players' records from the start message's
// set-up, for a match without a level (tests).
void LoadEmptyWorld(const StartGameMessage* pMessage);

// The computer players' slots (camouflage, insignia, country, model set) and the unit
// caps that a recorded match gets before its replay header is written.
void PrepareComputerSlots(CGameSetup* pSetup);
void ApplyUnitCaps(CGameSetup* pSetup);
// The seed of a game without network: timeGetTime / (S x 1000) + 1, S the sum of models,
// country and camouflage id over the used slots (taken as 1 when not positive).
int32_t ComputeLocalSeed(const CGameSetup& setup, uint32_t dwNow);
// The set-up's start seed becomes the generator's current state.
void SetStartSeedFromGameRand();

// A network game, or the playback of a replay recorded in one (IsMultiplayerGame forwards
// to it).
bool IsMultiplayerGameImpl();
// The id of the match's host: g_dpidHost, and during the playback of a network game's replay
// the host that the recording names (its seed, since a network game is seeded with its
// host's id); 9999 for a replay of a game without network.
int32_t MatchHostNetId();

// The players of the match: humans hold the first numbers, computer players follow.
extern int32_t g_nHumanPlayers;
extern int32_t g_nComputerPlayers;
// The DirectPlay id of the match's host (9999 without a network).
extern int32_t g_dpidHost;
// This machine's DirectPlay id (9999 without a network).
extern int32_t g_dpidLocalPlayer;

// Object index ranges: player p owns p x 1024 + 1 .. p x 1024 + 1023.
extern uint16_t g_awObjectIdFirst[8];
extern uint16_t g_awObjectIdLast[8];
extern uint16_t g_awObjectIdCurrent[8];
void ResetObjectIdRanges();
// The next free index of the player's range, or 0xFFFF when the range is full or the
// player is outside 0..7.
uint16_t GetNextObjectId(int nPlayer);
// The player's CPlayer::IsUnitLimitReached; true outside 0..7.
bool IsUnitLimitReached(int nPlayer);

// SpawnObject (declared with the object factory) is defined with the match start.
// Builds the 74-byte birth message of a projectile (the launch record gives its rotation and
// rotation order, the two 16-bit values its target and weapon value, the 32-bit value its
// speed) and runs the projectile factory at once with the owner's shell entry of the kind and
// the factory value; false when the shooter is not live or the owner has no such entry.
bool BirthProjectile(uint16_t wShooter, const Vec3* pStart, int nKind, const uint32_t* pLaunch, uint16_t wValue1,
                     uint16_t wValue2, uint32_t dwValue, const Vec3* pTarget, int nFactoryValue);
