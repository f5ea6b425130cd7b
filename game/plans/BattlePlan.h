// Battle plans: named sets of routes on the landscape, one per squad of the local player's
// units. Every waypoint of a route has an arrival and a departure on one plan timeline in
// percent (0 at the start of the plan, 100 at its end); the leg before a waypoint carries the
// path length over the route graph, a formation name, a fire order and a speed flag. The
// schedule turns percent into game times and leg speeds once squads run the plan. Plans live
// only on the machine of the player who draws or runs them; what they order travels in game
// commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CPlanSquad;
struct CPlanWaypoint;

struct CPlanLeg {
    static constexpr size_t kFormationBytes = 64;

    int32_t nFireOrder = 0;   // 0..3, carried in the route order
    int32_t bSpeed = 1;       // set: the route order carries the leg's speed as the limit
    float fSpeed = 0.0f;      // set by the schedule
    float fLength = 0.0f;     // octagonal length of the route-graph path
    char szFormation[kFormationBytes] = {};   // empty or " none": no formation
    CPlanWaypoint* pWaypoint = nullptr;

    // The path length from the previous waypoint (kept as it was when no route is found).
    void ComputeLength();
    // Seconds at the speed, never shortened by a factor below 1 (0 at a speed of 0 or none).
    float TravelTime(float fSpeedNow, float fFactor) const;
    void Schedule(uint32_t dwStart, uint32_t dwDuration, float fSquadSpeed, float fFactor);
};

struct CPlanWaypoint {
    CPlanWaypoint() = default;
    ~CPlanWaypoint() { FreeLeg(); }
    CPlanWaypoint(const CPlanWaypoint&) = delete;
    CPlanWaypoint& operator=(const CPlanWaypoint&) = delete;

    void CreateLeg();
    void FreeLeg();
    // The timeline edits: each keeps the moments of the route in order, between 0 and 100.
    void SetArrival(float x);
    void SetDeparture(float x);
    // The arrival to x, the waiting span kept.
    void Move(float x);
    // Makes the departure not later than the limit, moving earlier waypoints as needed; the
    // moment reached.
    float PushEarlier(float fLimit, bool bKeep);
    // Makes the arrival not earlier than the limit, moving later waypoints as needed.
    float PushLater(float fLimit, bool bKeep);

    int32_t nFireOrder = 0;
    int32_t bSpeed = 1;
    float x = 0.0f, z = 0.0f;
    uint32_t dwArrival = 0, dwDeparture = 0;
    float fArrival = 0.0f, fDeparture = 0.0f;
    float fNominalArrival = 0.0f, fNominalDeparture = 0.0f;
    CPlanWaypoint* pPrev = nullptr;
    CPlanWaypoint* pNext = nullptr;
    CPlanLeg* pLeg = nullptr;

private:
    void ArrivalLater(float x, bool bKeep);
    void ArrivalEarlier(float x, bool bKeep);
    void DepartureLater(float x, bool bKeep);
};

struct CPlanItem {
    CPlanItem() = default;
    ~CPlanItem() { ClearWaypoints(); }
    CPlanItem(const CPlanItem&) = delete;
    CPlanItem& operator=(const CPlanItem&) = delete;

    // Appends at the tail; a waypoint with a predecessor gets its leg.
    void AppendWaypoint(CPlanWaypoint* pWaypoint);
    // Unlinks (the waypoint and its leg stay with the caller).
    void RemoveWaypoint(CPlanWaypoint* pWaypoint);
    void ClearWaypoints();
    // Spreads the percent from the waypoint on (the first when null) by path length.
    void DistributeTimes(CPlanWaypoint* pFrom);
    // The speed of the item's squad, 16.666666 without one.
    float SquadSpeed() const;
    // Seconds that 100 % of the plan must last for the squad to keep its arrivals; false when
    // the arrivals' steps sum to 0 (no figure).
    bool TimePerPlan(float fFactor, float* pfSeconds) const;
    uint32_t Schedule(uint32_t dwStart, uint32_t dwDuration, float fFactor);

    CPlanWaypoint* pFirst = nullptr;
    CPlanWaypoint* pLast = nullptr;
    int32_t nWaypoints = 0;
    CPlanItem* pNext = nullptr;
    CPlanItem* pPrev = nullptr;
    CPlanSquad* pSquad = nullptr;
    int32_t nId = 0;
    CPlanItem* pLinked = nullptr;
    int32_t nLinkedId = -1;   // while a file is read
};

class CBattlePlan {
public:
    static constexpr uint32_t kMagic = 40299;

    CBattlePlan() = default;
    ~CBattlePlan() { Clear(); }
    CBattlePlan(const CBattlePlan&) = delete;
    CBattlePlan& operator=(const CBattlePlan&) = delete;

    void AddItem(CPlanItem* pItem);
    void RemoveItem(CPlanItem* pItem);
    // Frees every item; the id counter is kept.
    void Clear();
    CPlanItem* FindItem(int32_t nId) const;
    void ResolveItemLinks();
    // Schedules every item from the start time; the plan's duration in ms.
    uint32_t ComputeSchedule(uint32_t dwStart);

    // The ".PLN" bytes of the plan for a landscape of that width.
    std::vector<uint8_t> Bytes(float fLandscapeWidth) const;
    // Reads a plan's bytes into this (empty) plan, checked whole first: false with the reason
    // and nothing added when they are damaged. The saved width in pfSavedWidth.
    bool Parse(const std::vector<uint8_t>& bytes, float* pfSavedWidth, std::string* pstrError);
    // Positions times current / saved width (nothing for a width that is not above 0 or a
    // factor that is not finite).
    void RescaleToLandscape(float fSavedWidth, float fCurrentWidth);
    // Every leg's length from the waypoints' positions.
    void ComputeLengths();

    // The file of the plan folder: false when it cannot be written.
    bool Save(const char* pszName) const;
    // The plan takes the name; false when the file cannot be read or is damaged.
    bool Load(const char* pszName);

    std::string strName;
    CPlanItem* pFirst = nullptr;
    CPlanItem* pLast = nullptr;
    int32_t nItems = 0;
    int32_t nNextId = 0;
    CPlanItem* pSelectedItem = nullptr;
    CPlanLeg* pSelectedLeg = nullptr;
    CPlanWaypoint* pSelectedWaypoint = nullptr;
};

// The squad speed of an item without a squad.
constexpr float kPlanDefaultSpeed = 16.666666f;

// The plan folder: the data folder and the landscape's name; set whenever a landscape's
// scene is built, the folder made when it is not there.
void SetPlanFolderName(const char* pszLandscape);
void CreatePlanFolder();
const std::string& GetPlanFolder();
const std::string& GetPlanLandscapeName();
// The current landscape's width (its playing area's maximum x minus minimum x), 0 without one.
float GetPlanLandscapeWidth();
