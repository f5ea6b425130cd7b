// Obstacles between a unit and the step it drives at, and the one detour point that passes
// them. The path planner's passes (the steering pass and the close pass here, the corridor
// walk in CorridorWalk.cpp) fill one global working set of obstacle records and leave their
// answer in g_nAvoidStatus and g_vDetour, which the planner reads right after the pass.
//
// The passes are members of CPathPlanner (PathPlanner.h) and are defined in this module:
//   CheckNearObstacles (PathStep*)   the steering pass: 3 x 3 cells, moving objects too;
//   CheckCloseObstacles (PathStep*)  the close pass: every cell the segment may touch,
//                                    standing objects and landscape items only;
//   ValidateDetour (PathStep*)       drops a useless detour after either pass;
//   GatherObstacles (int bIncludeMoving, int nRadius)  fills the records, then ChooseDetour.
//
// Simulation code: single precision, every distance octagonal (OctagonalLength) except the
// squared length and the dot products of the projection, which are Euclidean. Main thread
// only; the working set is shared by all units, one pass at a time.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CGameObject;
class CPathPlanner;
struct PathStep;

// A point or direction in the ground plane: x and z of the world, height left out.
struct Vec2 {
    float x = 0.0f;
    float z = 0.0f;
};

inline Vec2 Vec2Add(Vec2 a, Vec2 b) { return Vec2{a.x + b.x, a.z + b.z}; }
inline Vec2 Vec2Sub(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.z - b.z}; }
inline Vec2 Vec2Scale(Vec2 a, float f) { return Vec2{a.x * f, a.z * f}; }
// (x, z) turned a quarter turn: (-z, x).
inline Vec2 Vec2Perp(Vec2 a) { return Vec2{-a.z, a.x}; }
inline Vec2 Vec2FromVec3(const Vec3& v) { return Vec2{v.x, v.z}; }
// The octagonal length of the vector.
float Vec2Length(Vec2 a);

struct ObstacleRecord {
    Vec2 vEscape;        // vCentre + vPush: where the unit passes the obstacle
    float fDepth = 0.0f; // fRadius minus the segment's distance from the centre
    float fDistance = 0.0f; // from the unit to the circle's edge; the sort key
    Vec2 vCentre;
    Vec2 vPush;          // from the centre towards the segment, of length fRadius
    Vec2 vClosest;       // the segment's point nearest to the centre
    float fRadius = 0.0f; // footprint radius plus the pass's margin
    CGameObject* pObject = nullptr; // null for landscape items and cells; not owned

    // True when the two obstacles push the path to opposite sides.
    bool Opposes(const ObstacleRecord* pOther) const;
};

constexpr int kObstacleSlots = 20;
constexpr int kMaxObstacles = 19;

// The working set. g_nObstacles holds at most 19 records: the twentieth slot only receives
// the figures of a further obstacle, which is then not counted; g_nObstaclesMet counts every
// obstacle whose box overlapped the segment's box.
extern ObstacleRecord g_aObstacles[kObstacleSlots];
extern int32_t g_nObstacles;
extern int32_t g_nObstaclesMet;
extern Vec2 g_vAvoidStart;
extern Vec2 g_vAvoidGoal;
extern float g_fAvoidLength;
extern float g_fAvoidMargin;
extern int32_t g_bAvoidPastGoal;
extern int32_t g_nAvoidStatus;
extern int32_t g_nAvoidCluster;
extern Vec2 g_vDetour;
extern int32_t g_nDetourIndex;

// g_nAvoidStatus values.
enum : int32_t {
    AVOID_NOTHING = 0,   // nothing met
    AVOID_NEAR = 1,      // something near, but no detour
    AVOID_DETOUR = 2,    // detour chosen; every obstacle met is held as a record
    AVOID_DETOUR_MORE = 3, // detour chosen; other obstacles are near as well
    AVOID_BLOCKED = 4,   // the corridor cannot be passed
};

// g_nAvoidCluster values after ChooseDetour with two or more records.
enum : int32_t {
    AVOID_CLUSTER = 1,
    AVOID_NO_CLUSTER = 4,
};

// Begins a pass on the segment start - goal: sets start, goal, length, margin and the
// past-goal flag and clears the status, the cluster case and both counters (g_vDetour and
// g_nDetourIndex keep their values until a pass chooses a detour).
void BeginAvoidPass(Vec2 start, Vec2 goal, float fMargin, int32_t bPastGoal);

// Projects the point onto the pass's segment from g_vAvoidStart to end: true, with the
// closest point in *pClosest, when the segment is 4.0 long or more and the projection falls
// between the ends (or beyond end when g_bAvoidPastGoal is set).
bool ProjectOntoAvoidSegment(Vec2 point, Vec2 end, Vec2* pClosest);

// One obstacle met by the pass (its box already overlaps the segment's): counts it as met,
// gives the next free record its centre and radius and, when the circle reaches the segment,
// fills the record and holds it. Returns 1 when it was held.
int AddObstacleRecord(Vec2 vCentre, float fRadius, CGameObject* pObject);

// Picks the detour from the records held (sorting them nearest first); returns
// g_nAvoidCluster.
int ChooseDetour();

// The records in ascending fDistance: a quicksort pass above 10 records, then an insertion
// sort that keeps equal keys in their order. SortObstacles is the quicksort on a range (it
// does nothing to a range of 10 records or fewer); PartitionObstacles returns the number
// of records of the left part.
void SortObstacles(ObstacleRecord* a, int n);
void InsertionSortObstacles(ObstacleRecord* a, int n);
void MedianOfThreeObstacles(ObstacleRecord* a, int n);
int PartitionObstacles(ObstacleRecord* a, int n);

// What the passes read of the unit that asks beside the unit object itself (its position,
// half width, footprint radius, grid cell and State): its navigator's speeds and its
// planner's terrain profile.
struct AvoidingUnit {
    CGameObject* pUnit = nullptr;
    float fTopSpeed = 0.0f;
    float fCurrentSpeed = 0.0f;
    float fMaxRise = 0.0f;
    float fMaxDrop = 0.0f;   // negative
};
AvoidingUnit DescribeAvoidingUnit(const CPathPlanner& planner);

// The passes on a described unit; the planner's members call these.
// Fills the records from the cells within nRadius of the unit's cell (g_pObjectGrid), then
// ChooseDetour. The caller has begun the pass.
void GatherObstaclesAround(CGameObject* pUnit, int bIncludeMoving, int nRadius);
void CheckNearObstaclesFor(const AvoidingUnit& unit, PathStep* pStep);
void CheckCloseObstaclesFor(const AvoidingUnit& unit, PathStep* pStep);
void ValidateDetourFor(PathStep* pStep);
void WalkCorridorFor(const AvoidingUnit& unit, PathStep* pStep);

// Zeroes the working set, as at program start (between matches).
void ResetObstacles();
