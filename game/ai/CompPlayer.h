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
#include <vector>

class CAIRecordReader;
class CAIRecordWriter;
class CFactory;
class CGameObject;
class ConstructionTruck;
struct RoutePoint;
enum AICarrierStep : int;

constexpr int kAIPlayerSlots = 8;
constexpr int kAIDefenceSites = 8;

class CCompPlayer {
public:
    // ---- The record, in its order. Saved games hold all of it (the fields the older layout
    // leaves out in the rest of the record, SaveRestOfRecord).
    CFlagClaimList m_FlagClaims;                       // Capture the Flag only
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
    int32_t m_anDomainReserve[kAIDomainCount] = {};    // 4, 3, 2 after the set-up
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
    int32_t m_nInfantryLimit = 0;                      // not set by the constructor
    int32_t m_nInfantryCount = 0;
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
    int32_t m_nNextSurrenderCheck = 1200;              // slice number

    CCompPlayer(const CCompPlayer&) = delete;
    CCompPlayer& operator=(const CCompPlayer&) = delete;

    // ==== record: construction, freeing, saved games, match set-up, tasks' creation
    explicit CCompPlayer(int nPlayer);
    ~CCompPlayer();
    // Frees what the record owns (routes, scout points, tasks, targets ...).
    void FreeData();
    // Reads the record of a saved game, then its links. A refused record leaves the task table
    // as it was; the reader says why.
    bool Load(CAIRecordReader& in);
    // The record without its links (Load's first pass).
    bool LoadRecord(CAIRecordReader& in);
    bool LoadLinks(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
    void SaveLinks(CAIRecordWriter& out) const;
    // What the record's older layout leaves out (routes, defence sites, coast scan, terrain
    // figures, the third domain, reserves, infantry figures, surrender check, flag claims):
    // saved behind the task counts from version 5 on.
    void SaveRestOfRecord(CAIRecordWriter& out) const;
    bool LoadRestOfRecord(CAIRecordReader& in);
    // The game-start set-up (first slice only).
    void SetUpForMatch();
    // A new task of the kind for the domain and template, registered in the task table;
    // null when the table is full. The caller links it into its chain.
    CAITask* CreateTask(int nDomain, int nRole, int nTemplate);
    // Steps of the set-up, in its order: scout points at the home route nodes, the initial
    // armed units filed into role-5 tasks, the base position, the seven turret choices.
    void MakeHomeScoutPoints();
    void FileInitialUnits();
    void FindBasePosition();
    void ChooseTurretSpecs();
    // The pool of a domain 0..2 (null for another), and the chain [role][domain].
    CAITask* GetPool(int nDomain);
    CAITaskChain* GetChain(int nRole, int nDomain);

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
    // The enemy a mass attack goes for: the lowest player number whose base is known, who is
    // still in the match and not on this player's team, a human player while one is left in
    // the match; -1 when none. Among computer enemies one whose start a ground route reaches
    // goes first (the land tasks go only there), and then one with a building seen still
    // standing: a base razed to its last stray units is no place to send an army.
    int ChooseMassAttackTarget() const;
    // Where a mass attack on the enemy goes: his known base position; for a computer enemy
    // whose building there has fallen, the seen building of his still standing nearest it.
    Vec3 MassAttackPoint(int nEnemy) const;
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
    // The truck's site into *pSite and true; false when the searches find none (the truck
    // then keeps no site and gets no plan entry: it asks again at a later step).
    bool ChooseBuildSite(ConstructionTruck* pTruck, Vec3* pSite);
    bool ChooseDefenceSite(ConstructionTruck* pTruck, int nDomain, Vec3* pSite);
    Vec3* NextDefenceSite(int nDomain);
    void OrderTruckToBuild(ConstructionTruck* pTruck, CGameObject* pEntryDoor);
    void ResiteTruck(ConstructionTruck* pTruck);
    int SellResources(int nReserveSplit, int nReserveWhole);
    int BuyResources();
    void RunEconomy();
    void KeepLandSupport();
    // With no tanker left: a tanker ahead of the factory's order, or bought (AIChooseTankerStep);
    // true when one of them was done.
    bool KeepFuelTransport(CFactory* pFactory, int nTankers);
    // With no lorry left: a lorry ahead of the factory's order, or bought (AIChooseLorryStep).
    bool KeepLorryTransport(CFactory* pFactory);
    // Whether the factory's order may give way to a carrier now: it is building, nothing is queued
    // behind it, and the unit limit leaves room (an idle factory is given the carrier's order by
    // the upkeep itself).
    bool MayGiveWayToCarrier(CFactory* pFactory) const;
    // The carrier goes first on the factory (its order dropped) or is bought, as the step says;
    // false for AI_CARRIER_NONE.
    bool GiveWayToCarrier(CFactory* pFactory, AICarrierStep step, int nCarrier);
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
    // The first site of an idle truck whose build position is not set (a step of DevelopBase).
    void GiveTruckFirstSite(ConstructionTruck* pTruck, bool bEntryDoor);
    // The truck carries a mine or refinery bound to a deposit that another object claims.
    bool IsTruckDepositTaken(const ConstructionTruck* pTruck) const;
    // The truck waits to build at a site it cannot reach by ground (across water), on its
    // way or not; GiveUpTruckSite sends it to a new one it can reach.
    bool IsTruckSiteUnreachable(const ConstructionTruck* pTruck) const;
    void GiveUpTruckSite(ConstructionTruck* pTruck);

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
// The domain of a unit's type code: 2 air, 1 sea, 0 ground.
int GetUnitDomain(uint32_t dwType);
struct UnitSpec;
// Index of the first unit record of the type code and category 5 one of whose weapons
// fires shells of the weapon code; -1 when none.
int FindSpecByTypeAndWeapon(int32_t nType, int32_t nWeaponCode, const UnitSpec* pSpecs, int nCount);
// The computer player whose saved record is being read (its links name it), null otherwise.
CCompPlayer* GetLoadingCompPlayer();
// Where a flag stands among the match's flags (g_GameRules), as the saved records name it; -1 for
// none or another object.
int32_t GetMatchFlagIndex(const CGameObject* pFlag);
// Marks the reading of a record: while it lives, GetLoadingCompPlayer names the record and each
// table slot may be taken by one loaded task only. Not nested.
class CAILoadScope {
public:
    explicit CAILoadScope(CCompPlayer* pRecord);
    ~CAILoadScope();
    CAILoadScope(const CAILoadScope&) = delete;
    CAILoadScope& operator=(const CAILoadScope&) = delete;
};
// (more of record)

// ---- the player records' computer data
class CProductionPlanner;
// A computer player's production plan and record, made and freed with the player record (the
// plan of a player outside 0..7 has no player record).
CProductionPlanner* CreateProductionPlanner(int nPlayer);
void DeleteProductionPlanner(CProductionPlanner* pPlanner);
CCompPlayer* CreateCompPlayer(int nPlayer);
void DeleteCompPlayer(CCompPlayer* pData);
// Their blocks in the player's part of a saved game. A reader returns the bytes it used, or
// SIZE_MAX for a damaged block; pRecord is the plan or the record to fill.
size_t ReadPlannerBlock(void* pRecord, const uint8_t* pData, size_t cbData, int nVersion);
size_t ReadCompPlayerBlock(void* pRecord, const uint8_t* pData, size_t cbData, int nVersion);
void WritePlannerBlock(const CProductionPlanner* pPlanner, std::vector<uint8_t>& out);
void WriteCompPlayerBlock(const CCompPlayer* pData, std::vector<uint8_t>& out);
// Whether the player is played by the computer, and the computer player's filing of a unit
// that was built for it (nothing for a player without computer data).
bool IsComputerPlayer(int nPlayer);
void OnComputerUnitBuilt(int nPlayer, CGameObject* pUnit);

// ---- think
// The computer players' step of the slice (never while a replay plays back: the recorded orders
// replay it).
void UpdateComputerPlayers();
// What a benchmark puts around that step to time it: one watcher at a time (null: none).
class CComputerPlayerStepWatcher {
public:
    virtual ~CComputerPlayerStepWatcher() = default;
    virtual void BeforeStep() = 0;
    virtual void AfterStep() = 0;
};
void SetComputerPlayerStepWatcher(CComputerPlayerStepWatcher* pWatcher);
// What the match runner's report puts around the mass attacks to count them: told of each as
// it is sent, with the attacker, the enemy and the ready attack units counted for it. One
// watcher at a time (null: none); it only looks.
class CMassAttackWatcher {
public:
    virtual ~CMassAttackWatcher() = default;
    virtual void OnMassAttack(int nPlayer, int nEnemy, int nReadyUnits) = 0;
};
void SetMassAttackWatcher(CMassAttackWatcher* pWatcher);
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
// The surrender question: the text shown, the answer the id of the button (6 yes, 7 no). The
// modal dialog of the toolkit asks the local player (ShowSurrenderDialog) unless a tool or a
// test sets its own answerer, one at a time (null: the dialog): the match runner answers
// without a display.
class CSurrenderAnswerer {
public:
    virtual ~CSurrenderAnswerer() = default;
    virtual int AnswerSurrender(const char* pszQuestion) = 0;
};
void SetSurrenderAnswerer(CSurrenderAnswerer* pAnswerer);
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
struct CGameMessage;
// The octagonal distance in the ground plane: dx + dz - min(dx, dz) / 2.
float AIPlanarDistance(const Vec3& a, const Vec3& b);
// The tasks' orders, one unit per message: command 15 (move to a point), command 23 (attack
// an object). Both go through AIIssueOrder.
void AIOrderMoveTo(uint16_t oiUnit, const Vec3& vTo);
void AIOrderAttack(uint16_t oiUnit, uint16_t oiTarget);
// Issues a task's order (IssueComputerOrder), or hands it to the sink while a test sets one
// (one at a time; null: none) to watch the orders there.
bool AIIssueOrder(const CGameMessage* pMessage);
class CAIOrderSink {
public:
    virtual ~CAIOrderSink() = default;
    virtual bool TakeOrder(const CGameMessage* pMessage) = 0;
};
void SetAIOrderSink(CAIOrderSink* pSink);
// Our command 125: the aircraft named are marked as sent home (or not). Layout: size 16 + 2n;
// +12 u16 flag (0 or 1), +14 u16 count n, +16 n object ids (u16).
constexpr int32_t kAIReturnHomeHeaderSize = 16;
void BuildAIReturnHome(uint16_t wFlag, const uint16_t* pIds, int nCount, std::vector<uint8_t>* pOut);
void OnCommandAIReturnHome(const CGameMessage* pMessage);
// The removal hook of the objects, for each of the object's eight AI slots that is set: the
// slot of its own player names its task (the object leaves it), any other slot the target of
// that observer (its item leaves the target and the slot is cleared).
void AITargetObjectGone(CAITask* pSlot, uint16_t oi);
// The object leaves every computer player's knowledge at once (it is removed, or given to
// another player under a new index): its task and the targets that list it let it go, and all
// eight slots are cleared.
void ReleaseObjectAISlots(CGameObject* pObject);
// (more of army)

// ---- prefs
int FindPartVariant(int nKey, int nFirst, int nPlayer);
// (more of prefs)
