// What the player records and the match start need of parts of the game that come later:
// the computer player's data, the campaign's division, bases and deposits, the level load,
// the match display, replays, camouflage and insignia, the projectile factory and the
// network start. Each part installs its hooks; an empty hook gives the answer noted.
#pragma once

#include "3dmath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CProductionPlanner;
class CCompPlayer;
class CBasePlan;
class CBuilding;
class CGameObject;
class ConstructionTruck;
struct CGameSetup;
struct StartGameMessage;

// A block reader of a saved game: the bytes used, or SIZE_MAX for a damaged block.
typedef size_t (*PfnReadBlock)(void* pRecord, const uint8_t* pData, size_t cbData, int nVersion);
// The matching writer: appends the record's block.
typedef void (*PfnWriteBlock)(const void* pRecord, std::vector<uint8_t>& out);

struct PlayerSeams {
    // Computer player data (empty: none is created, nothing to free).
    CProductionPlanner* (*pfnCreatePlanner)(int nPlayer) = nullptr;
    void (*pfnFreePlanner)(CProductionPlanner* pPlanner) = nullptr;
    CCompPlayer* (*pfnCreateCompPlayer)(int nPlayer) = nullptr;
    void (*pfnFreeCompPlayer)(CCompPlayer* pData) = nullptr;
    CBasePlan* (*pfnCreateBasePlan)(int nPlayer) = nullptr;
    void (*pfnFreeBasePlan)(CBasePlan* pPlan) = nullptr;
    void (*pfnInitBasePlan)(CBasePlan* pPlan, int nPlayer) = nullptr;
    // Saved-game blocks of the planner, the computer player's data and the base plan
    // (empty: a block that is present cannot be read and the player's block is refused).
    PfnReadBlock pfnReadPlannerBlock = nullptr;
    PfnReadBlock pfnReadCompPlayerBlock = nullptr;
    PfnReadBlock pfnReadBasePlanBlock = nullptr;
    // Their writers (empty: the block is left out, as if the player had none).
    PfnWriteBlock pfnWritePlannerBlock = nullptr;
    PfnWriteBlock pfnWriteCompPlayerBlock = nullptr;
    PfnWriteBlock pfnWriteBasePlanBlock = nullptr;

    // The links of the chains of buildings and trucks (the link member of each).
    CBuilding** (*pfnNextBuildingLink)(CBuilding* pBuilding) = nullptr;
    ConstructionTruck** (*pfnNextTruckLink)(ConstructionTruck* pTruck) = nullptr;
    // The object as a building or a truck, null when it is none (empty: null).
    CBuilding* (*pfnAsBuilding)(CGameObject* pObject) = nullptr;
    ConstructionTruck* (*pfnAsTruck)(CGameObject* pObject) = nullptr;
    // And back: the game object a building or a truck is (empty: its head is not written).
    CGameObject* (*pfnBuildingAsObject)(CBuilding* pBuilding) = nullptr;
    CGameObject* (*pfnTruckAsObject)(ConstructionTruck* pTruck) = nullptr;

    // The campaign's division 1..5 (empty: 1).
    int (*pfnGetPlayerDivision)() = nullptr;
    // The practice flag of the replay header (empty: 0).
    int (*pfnIsPractice)() = nullptr;
    // The centre of the player's base (empty: his start position).
    bool (*pfnGetPlayerBaseCentre)(int nPlayer, Vec3* pCentre) = nullptr;
    // The position of the coal deposit with stock left nearest to a point (empty: none).
    bool (*pfnFindNearestCoalDeposit)(const Vec3* pFrom, Vec3* pDeposit) = nullptr;

    // The level of the match (empty: an empty world of the arena's size).
    bool (*pfnLoadLevel)(const StartGameMessage* pMessage) = nullptr;
    // The match screen mode (empty: nothing to set up).
    bool (*pfnInitMainGameMode)() = nullptr;
    void (*pfnCreateKeyMap)() = nullptr;
    void (*pfnSetAlternateView)(bool bOn) = nullptr;

    // Replays (empty: nothing is written, nothing can be read).
    bool (*pfnWriteReplayHeader)(const CGameSetup* pSetup, int32_t nDivision, int32_t bNetwork,
                                 int32_t nSeed, uint8_t bPractice) = nullptr;
    bool (*pfnReadReplayHeader)(CGameSetup* pSetup, int32_t* pnDivision, int32_t* pbNetwork,
                                int32_t* pnSeed, uint8_t* pbPractice) = nullptr;
    void (*pfnAppendReplaySeed)(int32_t nSeed) = nullptr;
    // The network ids of the human players, once the start message has them: the recording
    // keeps them in its set-up, so that its playback knows who sent each command.
    void (*pfnNoteReplayPlayerIds)(const int32_t* adpidPlayers) = nullptr;
    bool (*pfnReadReplaySeed)(int32_t* pnSeed) = nullptr;

    // Camouflage and insignia names (empty: none).
    const char* (*pfnGetCamoNameById)(int nId) = nullptr;
    const char* (*pfnGetInsigniaName)(int nEntry) = nullptr;

    // The projectile factory: runs a 74-byte projectile birth (empty: no projectile).
    uint32_t (*pfnBirthProjectile)(const uint8_t* pMessage, int nFactoryValue) = nullptr;
    // The network start: sends the start message and waits for every acknowledgement
    // (empty: a network game cannot start here yet).
    bool (*pfnRunNetworkStart)(StartGameMessage* pMessage) = nullptr;
    // A network start message arrived: acknowledge it to its host (empty: nothing sent).
    void (*pfnAcknowledgeStart)(const StartGameMessage* pMessage) = nullptr;
    // The network game elects its host and starts slice 0 (empty: nothing).
    void (*pfnElectHost)() = nullptr;
};

extern PlayerSeams g_PlayerSeams;

// Empties every hook (tests).
void ResetPlayerSeams();
