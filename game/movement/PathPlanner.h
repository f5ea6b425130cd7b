// The path planner of a moving unit: decides whether the unit may drive straight at its
// current step or needs via points first (a long route over the route graph, a detour
// round what blocks the line), bends the heading away from what is close each slice, and
// finds the reachable point nearest to an order's target. It also carries the unit's
// terrain profile, which the object grid reads. Everything runs inside the lock-step
// simulation in single precision.
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <vector>

class CMoveable;
class CRecordReader;
struct PathStep;
struct RoutePoint;

// The settings g_fi_bNavPoints, g_fi_repelstr and g_fMax_Search_Distance live with the
// developer console (shell/Console.h).

enum : uint32_t {
    PLANNER_ACTIVE = 0x1,   // the planner plans and tests the grid
};

class CPathPlanner {
public:
    // The save record: position, then the flags, mask and profile.
    static constexpr int RECORD_BYTES = 36;

    explicit CPathPlanner(CMoveable* pUnit);
    ~CPathPlanner() = default;
    CPathPlanner(const CPathPlanner&) = delete;
    CPathPlanner& operator=(const CPathPlanner&) = delete;

    // Climb and descent angles in degrees; the grid's cell size turns them into limits
    // per cell.
    void SetSlopeLimits(float fClimb, float fDescent);

    void Save(std::vector<uint8_t>& out) const;
    // Whether the record at the reader's position fits and holds numbers only (NaN and the
    // infinities are damage).
    static bool IsSoundRecord(const CRecordReader& in);
    // Reads the record when nLength > 0; false, with nothing changed, when it is not sound.
    bool Load(CRecordReader& in, int nLength);
    void Check() {}

    // 1 when the unit may drive on (straight or via the points just inserted), 0 when
    // the planner refused or stopped the unit. May insert steps into the unit's path:
    // callers re-read their step pointers.
    int PlanStep(PathStep* pStep);
    Vec3* GetSteeringPoint(Vec3* pOut, PathStep* pStep);
    Vec3* GetReachablePoint(Vec3* pOut, const Vec3* pTarget);

    // Inside the planner.
    PathStep* InsertPoints(RoutePoint* pList, float fCloseEnough, uint32_t dwFlags);
    RoutePoint* PlanRoute(PathStep* pStep);
    // The route round a blocked corridor, once per ordered step of a ground unit whose
    // straight drive the ground allows: the route over the graph whatever its length; null
    // when there is none.
    RoutePoint* RouteAroundBlock(PathStep* pStep);
    // bLimited: the route stage's own search, refused above 1.5 times the straight drive's
    // cost; unlimited, every route found is kept with the points a straight drive over the
    // ground would pass over.
    RoutePoint* PlanRoute(PathStep* pStep, bool bLimited);
    RoutePoint* AvoidObstacles(PathStep* pStep);

    // The obstacle passes (Obstacles.cpp, CorridorWalk.cpp).
    void GatherObstacles(int bIncludeMoving, int nRadius);
    void CheckNearObstacles(PathStep* pStep);
    void CheckCloseObstacles(PathStep* pStep);
    void ValidateDetour(PathStep* pStep);
    void WalkCorridor(PathStep* pStep);

    CMoveable* m_pUnit = nullptr;
    Vec3* m_pvPos = nullptr;
    uint32_t m_dwFlags = PLANNER_ACTIVE;
    uint32_t m_dwPassMask = 0x1;
    float m_fMaxRise = 0.0f;
    float m_fMaxDrop = 0.0f;
    float m_fSinClimb = 0.0f;
    float m_fSinDrop = 0.0f;
    float m_fClimbAngle = 0.0f;
};

