// What a computer player knows of the other players: per player the key buildings seen and a
// chain of targets (groups of seen objects by map square), each with its items.
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <vector>

#include "AITaskRefs.h"

class CAIRecordReader;
class CAIRecordWriter;
class CAITask;
class CGameObject;

// One seen object of a target.
struct CAITargetItem {
    CAITargetItem* m_pNext = nullptr;
    CAITargetItem* m_pPrev = nullptr;
    uint16_t m_oiObject = 0xFFFF;
    Vec3 m_vLastPosition;
    int32_t m_bMoved = 0;          // the position changed at the last refresh
    int32_t m_nReserved = 0;       // 0 when made; saved with the item
    int32_t m_nStrength = 0;

    bool Load(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
};

// Strength value of an object as an item: weapons for armed kinds, a figure by building type,
// 50 for lorries and tankers, 5 for anything else.
int GetItemStrength(const CGameObject* pObject);

class CAITarget {
public:
    int32_t m_nReserved0 = 0;
    int32_t m_nObserver = -1;      // the computer player's number
    int32_t m_nEnemy = -1;
    CAITarget* m_pNext = nullptr;
    CAITarget* m_pPrev = nullptr;
    int32_t m_nReserved1 = 0;
    int32_t m_dwLastHitTime = 0;   // game time
    int32_t m_nPriority = 0;       // damage received from this target's objects
    int32_t m_anStrength[3] = {};  // land, sea, air
    int32_t m_nReserved2 = 0;
    Vec3 m_vCentre;
    float m_fBaseDistance = 0.0f;  // of the centre from the computer player's base
    CAITargetItem* m_pFirstItem = nullptr;
    CAITargetItem* m_pLastItem = nullptr;
    int32_t m_nItemCount = 0;
    uint16_t m_wSquare = 0xFFFF;   // map square index
    CAITaskRefList m_Tasks;        // tasks attached to the target

    CAITarget() = default;
    ~CAITarget() { FreeItems(); }
    CAITarget(const CAITarget&) = delete;
    CAITarget& operator=(const CAITarget&) = delete;

    void AddObject(uint16_t oi);
    void RemoveItem(uint16_t oi);
    void RefreshItem(uint16_t oi);
    void Recompute();
    bool NeedsForces(int nDomain) const;
    void AttachTask(CAITask* pTask);
    void DetachTask(CAITask* pTask);
    void FreeItems();
    bool Load(CAIRecordReader& in);
    bool LoadLinks(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
    void SaveLinks(CAIRecordWriter& out) const;
};

// A task's candidate targets: nodes of links and target; new nodes go first.
struct CAITaskCandidate {
    CAITaskCandidate* m_pNext = nullptr;
    CAITaskCandidate* m_pPrev = nullptr;
    CAITarget* m_pTarget = nullptr;
};

class CAITaskCandidates {
public:
    CAITaskCandidate* m_pFirst = nullptr;
    CAITaskCandidate* m_pLast = nullptr;
    int32_t m_nCount = 0;

    CAITaskCandidates() = default;
    ~CAITaskCandidates() { Free(); }
    CAITaskCandidates(const CAITaskCandidates&) = delete;
    CAITaskCandidates& operator=(const CAITaskCandidates&) = delete;

    void Add(CAITarget* pTarget);
    bool Contains(const CAITarget* pTarget) const;
    void Free();
    bool Load(CAIRecordReader& in);
    bool LoadLinks(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
    void SaveLinks(CAIRecordWriter& out) const;
};

// Key-building slots of an enemy.
enum : int {
    AI_KEY_ENTRY_DOOR = 0,
    AI_KEY_POWER_STATION = 1,
    AI_KEY_UNUSED = 2,
    AI_KEY_VEHICLE_FACTORY = 3,
    AI_KEY_SHIPYARD = 4,
    AI_KEY_HANGER = 5,
};

class CAIEnemyInfo {
public:
    uint16_t m_aoiKeyBuilding[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    int32_t m_nPlayer = -1;        // the computer player's own number
    int32_t m_nEnemy = -1;
    int32_t m_bSeen = 0;
    int32_t m_bAttacked = 0;
    int32_t m_bBaseKnown = 0;
    int32_t m_dwLastSeen = 0;      // game time
    Vec3 m_vBasePosition;
    int32_t m_anStrength[3] = {};  // land, sea, air
    int32_t m_nReserved0 = 0;
    int32_t m_nTargetCount = 0;
    int32_t m_nReserved1 = 0;
    CAITarget* m_pFirstTarget = nullptr;
    CAITarget* m_pLastTarget = nullptr;
    // The target of each map square for this observer and enemy (null where none); grows
    // with the squares used. Not saved: loading files each target in its square again.
    std::vector<CAITarget*> m_apSquareTarget;

    CAIEnemyInfo() = default;
    ~CAIEnemyInfo() { FreeTargets(); }
    CAIEnemyInfo(const CAIEnemyInfo&) = delete;
    CAIEnemyInfo& operator=(const CAIEnemyInfo&) = delete;

    void AddObject(uint16_t oi);
    void RemoveObject(uint16_t oi);
    void RefreshObject(uint16_t oi);
    void NoteKeyBuilding(CGameObject* pObject);
    void ForgetKeyBuilding(CGameObject* pObject);
    // Refreshes the three totals (and every target's strengths).
    void TotalStrength();
    // The sum of the three totals of the last refresh.
    int GetTotalStrength() const;
    // True when a target that still lists an object lies within 300 of the base.
    bool HasTargetNearBase() const;
    // The seen building of this enemy still standing that lies nearest the known base
    // position (the first of equals in target order): true and its position, or false when
    // every building seen of him has fallen (or none was seen). Without a position asked for, it
    // stops at the first one standing.
    bool FindStandingBuilding(Vec3* pPosition) const;
    void FreeTargets();
    bool Load(CAIRecordReader& in);
    bool LoadLinks(CAIRecordReader& in);
    void Save(CAIRecordWriter& out) const;
    void SaveLinks(CAIRecordWriter& out) const;
    // The target of a map square, null when none (or the square is out of range).
    CAITarget* GetSquareTarget(int nSquare) const;
};

// The target that lists an object for an observer (the object's per-observer target
// pointer), null when none; and setting it.
CAITarget* GetObjectTarget(const CGameObject* pObject, int nObserver);
void SetObjectTarget(CGameObject* pObject, int nObserver, CAITarget* pTarget);
