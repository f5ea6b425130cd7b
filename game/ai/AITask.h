// A computer player's tasks: groups of units with a role in a domain (ground, sea, air) and
// a unit template. Kinds: ground and pool tasks (CAITask), sea, air and defence posts. Every
// task but the pools sits in its player's task table and in one chain [role][domain].
#pragma once

#include "3dmath.h"
#include "AIEnemy.h"
#include "AIRequestList.h"
#include "AITaskRefs.h"

#include <cstdint>

class CCompPlayer;
class CGameObject;
class CScoutPoint;
class CAIRecordReader;
class CAIRecordWriter;

constexpr int kAITaskRoles = 11;            // roles 0..10; 0 marks the pools
constexpr int kAIMaxTasksPerPlayer = 100;   // slots of the task table
constexpr int kAIGroupCapacity = 100;       // members of a task
constexpr int kAINoTemplate = 18;

// Kind codes, stored in the task and its saved record.
enum : int32_t {
    AI_TASK_POOL = 0,
    AI_TASK_GROUND = 1,
    AI_TASK_AIR = 2,
    AI_TASK_SEA = 4,
    AI_TASK_POST = 8,
};

// Room for 100 object indices, in the order they joined.
struct CAITaskMembers {
    uint16_t m_aoiMembers[kAIGroupCapacity] = {};
    int32_t m_nCount = 0;

    // False when the group is full.
    bool Add(uint16_t oi);
    // False when the index is not in the group; the last entry moves into the gap.
    bool Remove(uint16_t oi);
    // Position of the index, -1 when absent.
    int Find(uint16_t oi) const;
    void Clear() { m_nCount = 0; }
};

class CAITask {
public:
    int32_t m_nKind = AI_TASK_POOL;
    int32_t m_nTableIndex = -1;     // slot in the player's task table; -1 until registered
    int32_t m_nRole = 0;
    int32_t m_nDomain = 0;
    int32_t m_nTemplate = kAINoTemplate;
    int32_t m_nPlayer = -1;
    int32_t m_dwPurchaseDeadline = 0;   // game time, ms
    int32_t m_dwLastRoamTime = 0;       // game time, ms
    int32_t m_nRoamRoute = 0;           // start position 0..7 last roamed towards
    CScoutPoint* m_pScoutPoint = nullptr;
    CGameObject* m_pClaimedFlag = nullptr;
    int32_t m_nWantedSpec = -1;
    int32_t m_nWantedSize = 0;
    int32_t m_nReservedWord = 0;        // copied from the template, only saved
    uint32_t m_dwLastUpdate = 0;
    int32_t m_nUpdateInterval = 1000;
    CAITask* m_pNext = nullptr;
    CAITask* m_pPrev = nullptr;
    CAITaskMembers m_Members;
    CAITaskCandidates m_Candidates;
    CAITarget* m_pTarget = nullptr;
    int32_t m_anCommitted[4] = {};      // never changed after creation
    CAIRequestList m_Requests;
    CCompPlayer* m_pOwner = nullptr;    // null for the pools

    // A pool: no owner, domain 0, role 0, template 18.
    CAITask();
    CAITask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate);
    virtual ~CAITask();
    CAITask(const CAITask&) = delete;
    CAITask& operator=(const CAITask&) = delete;

    // ---- Virtual operations, in this order.
    virtual bool NeedsUnits();
    virtual void Update();
    virtual void Patrol(int nTimeSpan);
    virtual void RequestUnits();
    virtual void SetRole(int nRole);
    virtual void Save(CAIRecordWriter& out) const;
    virtual bool Load(CAIRecordReader& in);
    virtual void SaveLinks(CAIRecordWriter& out) const;
    virtual bool LoadLinks(CAIRecordReader& in);

    // ---- Model: membership, requests and scout points.
    void AddMember(uint16_t oi);
    void RemoveMember(uint16_t oi);
    void PurgeMembers();
    int CountMembersOfType(int nTypeCode) const;
    bool HasRequestFor(int nSpec) const;
    void BindScoutPoint(CScoutPoint* pPoint);
    void ReleaseScoutPoint();
    // Registers the task in its player's task table: the next slot (false when the table is full).
    bool Register();
    // (more of record)

    // ---- Behaviour of ground and sea tasks.
    void Regroup();
    void Reinforce();
    void Attack();
    void ChooseTarget();
    void ChooseNearTarget();
    void AttachTarget(CAITarget* pTarget);
    void DetachTarget();
    bool HasLiveTarget() const;
    bool HasMembers() const;
    bool IsHalfStrength() const;
    bool IsHunted() const;
    void MoveMembersTo(const Vec3& vPoint);
    void SendFightersTo(const Vec3& vPoint);
    void MoveToScoutPoint();
    void ReturnToBase();
    void Evade(bool bHunted);
    Vec3 FindSafeSpot();
    void GoForFlag();
    bool MoveAlongRoute(CGameObject* pUnit, const Vec3& vFrom, const Vec3& vTo, float fRange);
    // (more of army)
};

class CAISeaTask : public CAITask {
public:
    CAISeaTask() = default;
    CAISeaTask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate);
    void Update() override;             // the ground task's
    void SetRole(int nRole) override;   // kind code 4
};

class CAIAirTask : public CAITask {
public:
    CAITargetItem m_TargetItem;         // kept empty; only saved and loaded

    CAIAirTask() = default;
    CAIAirTask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate);
    void Update() override;
    void Patrol(int nTimeSpan) override;   // the ground task's
    void SetRole(int nRole) override;      // kind code 2
    void Save(CAIRecordWriter& out) const override;
    bool Load(CAIRecordReader& in) override;

    // ---- Behaviour.
    void ChooseMission();
    void ReturnToAirfield();
    void StrikeEnemyBase();
    bool AllAtAirfield() const;
    bool AnyLowOnFuel() const;
    bool AnyOutOfAmmo() const;
    // (more of army)
};

// Purchase states of a defence post.
enum : int32_t {
    AI_POST_IDLE = 0,
    AI_POST_REQUESTED = 1,
    AI_POST_BOUGHT = 2,
    AI_POST_CONFIRMED = 3,
};

class CAIPostTask : public CAITask {
public:
    Vec3 m_vPostPosition;
    int32_t m_anReserved[3] = {};       // only saved and loaded
    int32_t m_bPostKnown = 0;
    int32_t m_nWantedTurrets = 1;
    int32_t m_nWantedGuards = 1;
    int32_t m_nTurretSpec = -1;         // unit record of the domain's template 0
    int32_t m_nGuardSpec = -1;          // unit record of the domain's template 2
    int32_t m_nPurchaseState = AI_POST_IDLE;

    CAIPostTask() = default;
    CAIPostTask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate);
    bool NeedsUnits() override;
    void Update() override;
    void RequestUnits() override;
    void SetRole(int nRole) override;   // kind code 8, post fields
    void Save(CAIRecordWriter& out) const override;
    bool Load(CAIRecordReader& in) override;

    // ---- Behaviour.
    bool HasEnoughTurrets() const;
    bool HasEnoughGuards() const;
    void RequestTurret();
    void RequestGuard();
    void FindPostPosition();
    void GatherAtPost();
    void CheckPurchase();
    // (more of army)
};

// The tasks of one role and domain (24 bytes of the original record: first, last and four
// words). Add counts; nothing uncounts.
class CAITaskChain {
public:
    CAITask* m_pFirst = nullptr;
    CAITask* m_pLast = nullptr;
    int32_t m_nCount = 0;
    int32_t m_nReserved = 0;
    int32_t m_nCount2 = 0;
    int32_t m_nLimit = 0;

    CAITaskChain() = default;
    ~CAITaskChain() { Free(); }
    CAITaskChain(const CAITaskChain&) = delete;
    CAITaskChain& operator=(const CAITaskChain&) = delete;

    // Appends and counts.
    void Add(CAITask* pTask);
    // Appends without counting (loading).
    void Append(CAITask* pTask);
    void UpdateAll();
    bool IsSatisfied(int nTemplate) const;
    void Free();
    // The four counters, then the tasks.
    bool Load(CAIRecordReader& in);
    bool LoadTasks(CAIRecordReader& in);
    bool LoadLinks(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
    void SaveLinks(CAIRecordWriter& out) const;
};

// The per-player task table; a task keeps its slot for life, slots are never reused.
extern int32_t g_aAITaskCount[8];
extern CAITask* g_aAITasks[8][kAIMaxTasksPerPlayer];

// The task of a player's slot, null when the slot is empty or out of range.
CAITask* GetAITask(int nPlayer, int nIndex);
// Reads the eight counts of the task table.
bool LoadAITaskCounts(CAIRecordReader& in);
void SaveAITaskCounts(CAIRecordWriter& out);
// Empties the task table and its counts (every match starts with none) and forgets every
// route node's scout points.
void ResetAITaskTable();
// An empty task of a saved kind code (1 ground, 2 air, 4 sea, 8 defence post; 0 a pool), with
// no owner and role 0, for loading; null for any other code.
CAITask* MakeTaskOfKind(int nKind);
