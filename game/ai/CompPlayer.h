// A computer player: its record (enemy knowledge, preferences, pools, routes, defence sites,
// scout points, task chains, key buildings ...) and its operations, grouped by what they do.
// One record per computer-controlled player slot, held by the player record (CPlayer).
#pragma once

#include "3dmath.h"
#include "AIEnemy.h"
#include "AIPrefs.h"
#include "AIRequestList.h"
#include "AITask.h"
#include "FlagClaims.h"
#include "ScoutPoint.h"

#include <cstdint>
#include <cstddef>

class CAIRecordReader;
class CAIRecordWriter;
class CGameObject;
class ConstructionTruck;
struct RoutePoint;

constexpr int kAIPlayerSlots = 8;
constexpr int kAIDefenceSites = 8;

class CCompPlayer {
public:
    // ---- The record, in its order.
    CFlagClaimList m_FlagClaims;                       // Capture the Flag only; not saved
    CAIEnemyInfo m_aEnemy[kAIPlayerSlots];             // by player number
    CAIPrefs m_Prefs;                                  // "AIPref%d.dat", resolved
    CAITask m_aPool[kAIDomainCount];                   // one pool per domain
    RoutePoint* m_apGroundRoute[kAIPlayerSlots] = {};  // owned chains, null when none
    RoutePoint* m_apSeaRoute[kAIPlayerSlots] = {};
    Vec3 m_avDefenceSite[kAIDomainCount][kAIDefenceSites];
    CScoutPointList m_GroundScoutPoints;
    CScoutPointList m_SeaScoutPoints;
    int32_t m_dwLastMassAttackCheck = 0;               // game time, ms
    int32_t m_nPlayer = -1;
    int32_t m_anDomainReserve[kAIDomainCount] = {};    // 4, 3, 2 after the set-up; not saved
    Vec3 m_vBasePosition;
    int32_t m_bSetUp = 0;
    int32_t m_bAttackAllowed = 0;
    int32_t m_dwLastEnemySighting = 0;                 // game time, ms; 0 none
    int32_t m_nCurrentEnemy = -1;
    int32_t m_nTurretsBought = 0;
    int32_t m_nTurretTrucks = 0;
    int32_t m_nPatrolTimeSpan = 180000;                // ms
    CAIRequestList m_aRequests[kAIDomainCount];
    CAITaskChain m_aChains[kAITaskRoles][kAIDomainCount];   // [role][domain]
    // Sixteen object ids, 0xFFFF none. The saved record keeps them in the order: entry door,
    // vehicle factory, shipyard, hanger, standard building 4, 2, 3, oil refinery, power
    // station, standard building 0, 1, the three lorries, the two further ids.
    uint16_t m_oiEntryDoor = 0xFFFF;
    uint16_t m_oiVehicleFactory = 0xFFFF;
    uint16_t m_oiShipyard = 0xFFFF;
    uint16_t m_oiHanger = 0xFFFF;
    uint16_t m_aoiStandardBuilding[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};   // by kind 0..4
    uint16_t m_oiOilRefinery = 0xFFFF;
    uint16_t m_oiPowerStation = 0xFFFF;
    uint16_t m_aoiLorry[3] = {0xFFFF, 0xFFFF, 0xFFFF};     // runs A, B, C
    uint16_t m_aoiReserved[2] = {0xFFFF, 0xFFFF};
    int32_t m_nInfantryLimit = 0;                      // not set by the constructor; not saved
    int32_t m_nInfantryCount = 0;                      // not saved
    int32_t m_anDefenceSiteCount[kAIDomainCount] = {};
    int32_t m_anDefenceSiteCursor[kAIDomainCount] = {};
    int32_t m_anTurretSelector[3] = {1, 1, 1};         // ground, air, sea
    int32_t m_anGroundTurretSpec[3] = {};
    int32_t m_anSeaTurretSpec[2] = {};
    int32_t m_anAirTurretSpec[2] = {};
    int32_t m_dwLastThinkTime = 0;                     // game time, ms
    int32_t m_anCoastKind[kAIDefenceSites] = {};
    int32_t m_anCoastKey[kAIDefenceSites] = {};
    uint32_t m_dwTerrainFlags = 0;
    uint32_t m_adwGroundRouteTime[kAIPlayerSlots] = {};
    uint32_t m_adwSeaRouteTime[kAIPlayerSlots] = {};
    int32_t m_nGroundReachable = 0;
    int32_t m_nSeaReachable = 0;
    int32_t m_anDomain[3] = {0, 2, 1};                 // primary, secondary, third
    // Pending plan: active flag, due time (ms), domain (3 none), template (18 none).
    int32_t m_anPendingPlan[4] = {0, 0, 3, kAINoTemplate};
    int32_t m_bTurretDomainToggle = 0;
    int32_t m_nNextSurrenderCheck = 1200;              // slice number; not saved

    CCompPlayer(const CCompPlayer&) = delete;
    CCompPlayer& operator=(const CCompPlayer&) = delete;

    // ==== record: construction, freeing, saved games, match set-up, tasks' creation
    explicit CCompPlayer(int nPlayer);
    ~CCompPlayer();
    // Frees what the record owns (routes, scout points, tasks, targets ...).
    void FreeData();
    // Reads the record of a saved game, then its links.
    bool Load(CAIRecordReader& in);
    bool LoadLinks(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
    void SaveLinks(CAIRecordWriter& out) const;
    // The game-start set-up (first slice only).
    void SetUpForMatch();
    // A new task of the kind for the domain and template, registered in the task table;
    // null when the table is full. The caller links it into its chain.
    CAITask* CreateTask(int nDomain, int nRole, int nTemplate);

    // (more of record)

    // ==== think: the cycle, plans, production for requests, filing of new units
    int Update();
    void UpdateAllTasks();
    void AcceptSurrender();
    int ChooseDomain();
    void UpdateTemplateWeights(int nDomain);
    int ChooseTemplate(int nDomain);
    bool IsBaseIncomplete() const;
    int ExecutePendingPlan();
    void StartTask(int nRole, int nDomain, int nTemplate);
    void DistributePools();
    void FillTasksFromPool(int nDomain, CAITask* pFirst);
    void FindStrongestEnemy();
    bool IsEnemyNearBase() const;
    int CountAttackUnits();
    void SendAllToAttack(int nEnemy);
    void CheckMassAttack();
    bool ProduceForRequests(int nDomain, CAITask* pFirst, int nTemplate);
    void SetInfantryLimit();
    uint16_t FindFactory(int nDomain);
    bool TryBuyUnit(int nSpec);
    bool TransferUnit(int nSourceDomain, int nSourceRole, int nTargetDomain, int nTargetRole, int nTemplate);
    void OnUnitBuilt(uint16_t oi);
    bool IsFrontQuiet() const;
    CScoutPoint* GetScoutPoint(int nInterval);
    // Both give the point they made, null when none.
    CScoutPoint* ExploreScoutPoint();
    CScoutPoint* AddScoutPointBeyond(CScoutPoint* pPoint);
    void BindScoutPoint(CAITask* pTask, CScoutPoint* pPoint);

    // The surrender check at the start of every update.
    void CheckSurrender();
    // Whether one of the player's scout points (either list) stands on the node.
    bool KnowsRouteNode(const RouteNode* pNode) const;

    // (more of think)

    // ==== base: development, purchases, build sites, trade, economy, map analysis, turrets
    void DevelopBase();
    uint16_t BuyBuildingForResource(int nResource);
    uint16_t BuyUnitOfType(int nTypeCode);
    uint16_t BuyUnit(int nSpec);
    bool WantsVehicleFactory();
    bool WantsHanger();
    bool WantsShipyard();
    // One of the player's turrets was destroyed: one fewer bought, never below 0.
    void OnTurretDestroyed();
    Vec3 ChooseBuildSite(ConstructionTruck* pTruck);
    Vec3 ChooseDefenceSite(ConstructionTruck* pTruck, int nDomain);
    Vec3* NextDefenceSite(int nDomain);
    void OrderTruckToBuild(ConstructionTruck* pTruck, CGameObject* pEntryDoor);
    void ResiteTruck(ConstructionTruck* pTruck);
    int SellResources(int nReserveSplit, int nReserveWhole);
    int BuyResources();
    void RunEconomy();
    void KeepLandSupport();
    void KeepSeaSupport();
    void ManageResources();
    void PlanGroundRoutes();
    void PlanSeaRoutes();
    void AnalyseTerrain();
    void ChooseDomains();
    int NextAttackDue();
    RoutePoint* GetRouteEnd(int i);
    bool CanAddTask(int nRole, int nDomain, int nTemplate);
    void SetUpTurretDefence();
    bool RecordCoastPoint(int nKey, int nColumn, int nRow);
    int GetCellClass(int nColumn, int nRow) const;
    Vec3 GetCellCentre(int nColumn, int nRow) const;

    // (more of base)

    // ==== army: enemy knowledge, flag claims
    void OnEnemySpotted(uint16_t oi, int nTaskIndex);
    void OnAttacked(CGameObject* pHit, CGameObject* pAttacker, int nDamage);
    void InitFlagClaims();

    // (more of army)

    // ==== prefs: templates and designs
    void PrepareUnitTemplates();
    int NextTurretSpec(int nDomain);

    // (more of prefs)
};

// ---- record
// Reads the preference block in the saved-game layout.
bool LoadAIPrefsFromSave(CAIPrefs& prefs, CAIRecordReader& in);
void SaveAIPrefs(const CAIPrefs& prefs, CAIRecordWriter& out);
// (more of record)

// ---- think
class CProductionPlanner;
void UpdateComputerPlayers();
void UpdateComputerPlayer(int nPlayer);
void HireWorkers(int nPlayer);
int HireWorkerForBuilding(int nWorkerSpec, int nPlayer, uint16_t oiBuilding);
void SendTiredWorkerToRest(int nPlayer);
// The hiring limits for a Unit.Workers setting: production buildings min(W + 2, 15), others min(W, 15).
void GetWorkerLimits(int nUnitWorkers, int* pnProduction, int* pnOther);
float GetArmedStrength(int nPlayer);
float GetArmedStrengthRatio(int nPlayerA, int nPlayerB);
void SendLorryOnRun(uint16_t oiLorry, uint16_t oiFirst, uint16_t oiSecond);
// Shared by all computer players; both 59 at the start of every game.
extern int32_t g_nDomainChoiceCounter;
extern int32_t g_nTemplateChoiceCounter;
// Puts the draw counters back to 59 (every match start).
void ResetComputerPlayerDraws();
// The weighted draw shared by both choices: r = (counter + 17) mod the sum of the weights, the
// counter becomes r, and the first candidate whose running total exceeds r is taken (0 when
// none). A sum of 0 (or below: negative weights count as 0) takes 0 and leaves the counter.
int DrawWeighted(const int32_t* anWeights, const int* anCandidates, int nCandidates, int32_t* pnCounter);
// The surrender question: the text shown, the answer the id of the button (6 yes, 7 no).
// Empty: the modal dialog of the toolkit asks the local player. The match runner answers
// without a display.
extern int (*g_pfnAskSurrender)(const char* pszQuestion);
// Shows the surrender question modally; 6 or 7.
int ShowSurrenderDialog(const char* pszQuestion);
// Builds the question for a computer player of that country and number into the buffer;
// false (buffer empty) when the country has no name.
bool FormatSurrenderQuestion(char* pszOut, size_t cbOut, int nCountry, int nPlayer, bool bFrench);
// (more of think)

// ---- base
int CountPowerStations(int nPlayer, int nPowerStationSpec, int nTruckSpec);
// (more of base)

// ---- army
// (more of army)

// ---- prefs
int FindPartVariant(int nKey, int nFirst, int nPlayer);
// (more of prefs)

// Installs the computer player's hooks into the player records, the slice and the objects.
void InstallComputerPlayerHooks();
