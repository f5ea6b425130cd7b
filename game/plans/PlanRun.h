// Running battle plans. The local player runs copies of plans; each item of a running plan
// has a squad of his units that the slice moves from waypoint to waypoint on schedule. The
// bookkeeping lives on his machine only (never saved, checksummed or replayed); every order
// it gives leaves as a game command (11, 15, 26, 38) that every machine executes.
#pragma once

#include "interface/ObjectIdList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBattlePlan;
class CPlanSquad;
struct CPlanItem;
struct CPlanWaypoint;

// One unit of a squad; the unit points to it (m_pPlanMember) while it belongs to the squad.
struct CPlanSquadMember {
    enum : int32_t { NEW = 0, MOVING = 1, ARRIVED = 2 };

    // The unit is destroyed: it leaves its squad.
    void Detach();

    CPlanSquad* pSquad = nullptr;
    CPlanWaypoint* pWaypoint = nullptr;
    uint16_t oi = 0xFFFF;
    int32_t nState = NEW;
};

class CPlanSquad {
public:
    enum : int32_t { IDLE = 0, MOVING = 2, WAITING = 3, FINISHED = 4 };
    static constexpr float kNoSpeed = 9999.0f;

    CPlanSquad(const uint16_t* pIds, int nCount);
    ~CPlanSquad();
    CPlanSquad(const CPlanSquad&) = delete;
    CPlanSquad& operator=(const CPlanSquad&) = delete;

    void AddUnits(const uint16_t* pIds, int nCount);
    void RemoveUnit(uint16_t oi);
    void ComputeSlowestSpeed();
    // Where the squad stands on the plan timeline, in percent.
    float Progress() const;
    // Sends the squad to its current waypoint: the leg's formation first (one follow order,
    // from here), then the route order.
    void IssueOrder();
    void SetWaypoint(CPlanWaypoint* pWaypoint);
    void Begin();
    void Halt();
    void Stop();
    // False once the squad has finished.
    bool Update(uint32_t dwGameTime);
    void Disband();
    // The item lets the squad go (the squad keeps its units).
    void DetachItem() { m_pItem = nullptr; }

    std::vector<std::unique_ptr<CPlanSquadMember>> m_Members;
    int32_t m_nIndex = 0;
    CObjectGroup m_Units;
    CPlanWaypoint* m_pCurrent = nullptr;
    CPlanWaypoint* m_pPrevious = nullptr;
    CPlanItem* m_pItem = nullptr;
    int32_t m_nState = IDLE;
    float m_fSlowestSpeed = kNoSpeed;

private:
    void Unlink(uint16_t oi);
};

class CPlanRun {
public:
    enum : int32_t { IDLE = 0, RUNNING = 1, PAUSED = 2, ABORTED = 3 };

    // The run owns the plan.
    explicit CPlanRun(CBattlePlan* pPlan);
    ~CPlanRun();
    CPlanRun(const CPlanRun&) = delete;
    CPlanRun& operator=(const CPlanRun&) = delete;

    void Start(uint32_t dwGameTime);
    void Pause(uint32_t dwGameTime);
    void Abort();
    void Update(uint32_t dwGameTime);
    // The units join the squad of the plan's selected item (a new squad when it has none) and
    // are sent to its first waypoint.
    void AssignUnits(const uint16_t* pIds, int nCount);
    // The local player's selection shared out among the items, in order.
    void AssignSelection(const CObjectIdList& selection);
    void RemoveSquad(CPlanSquad* pSquad);

    std::string m_strName;
    int32_t m_nNumber = 0;
    int32_t m_nState = IDLE;
    std::unique_ptr<CBattlePlan> m_pPlan;
    std::vector<std::unique_ptr<CPlanSquad>> m_Squads;
    uint32_t m_dwDuration = 0;
    uint32_t m_dwStart = 0;
};

class CPlanRunList {
public:
    void Add(std::unique_ptr<CPlanRun> pRun);
    // The run leaves the list (returned to the caller).
    std::unique_ptr<CPlanRun> Remove(CPlanRun* pRun);
    CPlanRun* Find(const char* pszName) const;
    void UpdateAll(uint32_t dwGameTime);
    void Clear() { m_Runs.clear(); }

    int32_t m_nCount = 0;
    std::vector<std::unique_ptr<CPlanRun>> m_Runs;
};

// The route order (38) for the ids to the target; the leg's fire order, formation and speed
// limit (-1 none).
std::vector<uint8_t> BuildPlanRouteOrder(const float afTarget[3], int32_t nFireOrder, const char* pszFormation,
                                         float fSpeedLimit, const uint16_t* pIds, int nCount);
