// A unit's path: the destinations of its orders, the via points of the path planner in
// front of them and, for direct and patrol moves, the point where the move began. The
// navigator holds one path (m_path) and drives its steps in order. Paths are part of the
// simulation: every machine of a match holds the same steps.
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <vector>

class CMoveable;
class CRecordReader;

// One step, 40 bytes, the same in memory and in the save record.
struct PathStep {
    Vec3 vPos;                          // the point; the navigator steers in x and z
    float fCloseEnoughRadius = 0.0f;    // reached within this plus fLessAmountToMove
    float fLessAmountToMove = 0.0f;     // stop this much short (negative: 5.0 when driven)
    int32_t Type = 0;                   // STEP_PENDING, STEP_PASSED or STEP_VIA
    int32_t why = 0;                    // 1 direct orders and waypoints, 2 ordinary moves
    uint32_t dwTime = 0;                // spline time at arrival in ms, 0 not timed
    uint32_t dwFlags = 0;               // the planner's progress bits (STEP_*_DONE)
    uint32_t dwTimeStarted = 0;         // game time the step was first driven, 0 not yet
};
static_assert(sizeof(PathStep) == 40, "a path step is saved as it lies in memory");

enum : int32_t {
    STEP_PENDING = 0,
    STEP_PASSED = 1,
    STEP_VIA = 2,
};

// The planner's marks on a step.
enum : uint32_t {
    STEP_ROUTE_DONE = 0x1,
    STEP_CLOSE_DONE = 0x2,
    STEP_CORRIDOR_DONE = 0x4,
    STEP_STEERING_MOVED = 0x8,
    // The way straight to the step was blocked and the route refused as too long was taken
    // instead: it is taken once per step.
    STEP_ROUTE_AROUND_DONE = 0x10,
};

// Move types of the navigator as the path sees them when it drops passed steps.
enum : int {
    MOVE_NORMAL = 0,
    MOVE_THERE_AND_BACK = 1,
    MOVE_PATROL = 2,
    MOVE_FOLLOW = 3,
};

class CPath {
public:
    // The header of the save record: nSteps and nCurrentStep.
    static constexpr int RECORD_HEADER_BYTES = 8;

    CPath() = default;
    ~CPath() { Clear(); }
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    void Init();
    void Clear();
    void CopyFrom(const CPath& other);
    void CopyTo(CPath& other) const;

    // A negative index counts as 0; the index must not exceed nSteps. Every insert and
    // removal reallocates the step array, so callers re-read their step pointers.
    void InsertAt(int nIndex, const PathStep& step);
    void Append(const PathStep& step);
    void Prepend(const PathStep& step);
    void RemoveAt(int nIndex);

    // Index of the first pending step, -1 when there is none.
    int FirstPending() const;
    // Overwrites the first pending step, or appends the step when there is none.
    void ReplaceFirstPending(const PathStep& step);

    // Turns a direct move or a patrol around.
    void Reverse();
    // Once a step without a time is met, every later step loses its time.
    void ClearLaterTimes();
    // Drops or passes over the steps whose times lie before dwTime, by move type.
    void DropStepsBefore(uint32_t dwTime, int nMode);

    // The step at nCurrentStep, null when the path has no step there.
    PathStep* GetCurrentStep();

    // The save record: i32 nSteps, i32 nCurrentStep, then the steps.
    void Save(std::vector<uint8_t>& out) const;
    // Reads the record when nLength > 0. False, with the path unchanged, when the record
    // is damaged: too short, a negative or oversized step count, or a current step
    // outside 0..nSteps.
    bool Load(CRecordReader& in, int nLength);

    // Builds the on-screen display of this path for the unit (PathDisplay.cpp).
    void ShowPathDisplay(int nPlayer, CMoveable* pUnit);

    int32_t nCurrentStep = 0;
    int32_t nSteps = 0;
    PathStep* pSteps = nullptr;   // exactly nSteps steps; null when there are none
};

// A new array holding a copy of nCount steps; null for nCount 0 or less.
PathStep* CopyPathSteps(const PathStep* pSrc, int nCount);
// Decrements *pCount and returns a new array without the step at nIndex (null, with
// *pCount 0, when nothing is left); frees the old array.
PathStep* RemovePathStep(PathStep* pArray, int* pCount, int nIndex);

// The heading that faces pTarget from pFrom.
float AngleToPoint(const Vec3* pTarget, const Vec3* pFrom);
// How far a unit with this heading must turn to face pTarget, in (-pi, pi].
float TurnAngleToPoint(const Vec3* pTarget, const Vec3* pFrom, float fHeading);

// While the player's scouting period lasts, a move target too far from the player's base
// is pulled back to the scouting radius; 1 when pPos was moved.
int LimitToScoutingArea(int nPlayer, Vec3* pPos);
