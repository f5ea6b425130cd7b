/*
 * Keeps a unit's ordered steps in a heap array that is reallocated at every insert and removal,
 * and supplies the angle and range helpers used to aim at them. CPath owns the array, and the free
 * functions that copy or shrink it return a new one for the path to store. Times on the steps
 * decide which of them DropStepsBefore discards, passes over or turns round. Save and Load carry
 * the same fields in the same order, so a change to one needs the other.
 */
#include "movement/Path.h"

#include "Octagonal.h"
#include "RecordBytes.h"
#include "SimMath.h"
#include "match/GameRules.h"
#include "match/Player.h"
#include "objects/ObjectRecord.h"
#include "objects/SpawnPlacement.h"

#include <cmath>
#include <cstring>

PathStep* CopyPathSteps(const PathStep* pSrc, int nCount)
{
    if (nCount <= 0 || !pSrc) return nullptr;
    PathStep* pNew = new PathStep[nCount];
    std::memcpy(pNew, pSrc, sizeof(PathStep) * size_t(nCount));
    return pNew;
}

// With three steps and nIndex 1, steps 0 and 2 move into the new array. The index must lie inside
// the array: otherwise nothing is left out and the copy runs one step past the new, shorter array.
PathStep* RemovePathStep(PathStep* pArray, int* pCount, int nIndex)
{
    const int nOld = *pCount;
    *pCount = nOld - 1;
    if (*pCount <= 0) {
        *pCount = 0;
        delete[] pArray;
        return nullptr;
    }
    PathStep* pNew = new PathStep[*pCount];
    int j = 0;
    for (int i = 0; i < nOld; ++i)
        if (i != nIndex) pNew[j++] = pArray[i];
    delete[] pArray;
    return pNew;
}

// Sets the fields without freeing anything, so it suits a path that owns no array yet; Clear is
// the one that releases steps.
void CPath::Init()
{
    nCurrentStep = 0;
    nSteps = 0;
    pSteps = nullptr;
}

void CPath::Clear()
{
    nCurrentStep = 0;
    delete[] pSteps;
    pSteps = nullptr;
    nSteps = 0;
}

void CPath::CopyFrom(const CPath& other)
{
    // Copying a path onto itself would free the source before it is read.
    if (&other == this) return;
    delete[] pSteps;
    pSteps = CopyPathSteps(other.pSteps, other.nSteps);
    nCurrentStep = other.nCurrentStep;
    nSteps = pSteps ? other.nSteps : 0;
}

void CPath::CopyTo(CPath& other) const
{
    if (&other == this) return;
    other.Clear();
    other.CopyFrom(*this);
}

// Indices outside the path are brought to the nearest end. The old array is freed only after the
// copy, so step may refer to an element of this same path. nCurrentStep is not shifted.
void CPath::InsertAt(int nIndex, const PathStep& step)
{
    if (nIndex < 0) nIndex = 0;
    if (nIndex > nSteps) nIndex = nSteps;
    PathStep* pNew = new PathStep[nSteps + 1];
    for (int i = 0; i < nIndex; ++i) pNew[i] = pSteps[i];
    pNew[nIndex] = step;
    for (int i = nIndex; i < nSteps; ++i) pNew[i + 1] = pSteps[i];
    delete[] pSteps;
    pSteps = pNew;
    ++nSteps;
}

void CPath::Append(const PathStep& step)
{
    InsertAt(nSteps, step);
}

void CPath::Prepend(const PathStep& step)
{
    InsertAt(0, step);
}

// An index at or past the end does nothing. nCurrentStep keeps its value, so removing the current
// step makes the following one current.
void CPath::RemoveAt(int nIndex)
{
    if (nIndex < 0) nIndex = 0;
    if (nIndex >= nSteps) return;
    int nCount = nSteps;
    pSteps = RemovePathStep(pSteps, &nCount, nIndex);
    nSteps = nCount;
}

int CPath::FirstPending() const
{
    for (int i = 0; i < nSteps; ++i)
        if (pSteps[i].Type == STEP_PENDING) return i;
    return -1;
}

void CPath::ReplaceFirstPending(const PathStep& step)
{
    const int i = FirstPending();
    if (i < 0)
        Append(step);
    else
        pSteps[i] = step;
}

PathStep* CPath::GetCurrentStep()
{
    if (nCurrentStep < 0 || nCurrentStep >= nSteps) return nullptr;
    return &pSteps[nCurrentStep];
}

namespace {

// A reversed step starts afresh: no times, no planner marks, pending and passed swapped.
void TurnStepAround(PathStep& step)
{
    step.dwTime = 0;
    step.dwFlags = 0;
    step.dwTimeStarted = 0;
    // Via points keep their type in either direction.
    if (step.Type == STEP_PENDING)
        step.Type = STEP_PASSED;
    else if (step.Type == STEP_PASSED)
        step.Type = STEP_PENDING;
}

} // namespace

void CPath::Reverse()
{
    const int n = nSteps;
    // The loop below works on pairs and would do nothing for a single step, so that one is turned
    // here.
    if (n == 1) {
        TurnStepAround(pSteps[0]);
        return;
    }
    for (int i = 0; i < n / 2; ++i) {
        PathStep tmp = pSteps[i];
        pSteps[i] = pSteps[n - 1 - i];
        pSteps[n - 1 - i] = tmp;
        TurnStepAround(pSteps[i]);
        TurnStepAround(pSteps[n - 1 - i]);
    }
}

// Times 100, 0, 300 become 100, 0, 0.
void CPath::ClearLaterTimes()
{
    bool bUntimed = false;
    for (int i = 0; i < nSteps; ++i) {
        if (bUntimed)
            pSteps[i].dwTime = 0;
        else if (pSteps[i].dwTime == 0)
            bUntimed = true;
    }
}

// Walks the timed steps that lie before dwTime. In both two-way modes a passed step can stay as
// the far end of the way back, and reaching a pending step with why 1 turns the path round;
// there-and-back drops that step first, while a patrol keeps it. Steps with another why are
// removed. After a turn the first step has no time, which ends the loop.
void CPath::DropStepsBefore(uint32_t dwTime, int nMode)
{
    ClearLaterTimes();
    nCurrentStep = 0;
    while (nCurrentStep < nSteps) {
        // s refers into the array that RemoveAt frees, so it must not be read after a branch has
        // changed the path.
        const PathStep& s = pSteps[nCurrentStep];
        if (s.dwTime == 0 || !(s.dwTime < dwTime)) break;
        if (nMode == MOVE_THERE_AND_BACK && s.why == 1) {
            if (s.Type == STEP_PENDING) {
                RemoveAt(nCurrentStep);
                Reverse();
                nCurrentStep = 0;
            } else if (pSteps[0].Type == STEP_PASSED) {
                ++nCurrentStep;
            } else {
                RemoveAt(nCurrentStep);
            }
        } else if (nMode == MOVE_PATROL && s.why == 1) {
            if (s.Type == STEP_PENDING) {
                Reverse();
                nCurrentStep = 0;
            } else {
                ++nCurrentStep;
            }
        } else if (nMode == MOVE_THERE_AND_BACK || nMode == MOVE_PATROL) {
            RemoveAt(nCurrentStep);
        } else {
            // Normal moves and following keep nCurrentStep at 0: the passed step is the
            // first of the path.
            RemoveAt(0);
        }
    }
    ClearLaterTimes();
}

void CPath::Save(std::vector<uint8_t>& out) const
{
    PutU32(out, uint32_t(nSteps));
    PutU32(out, uint32_t(nCurrentStep));
    for (int i = 0; i < nSteps; ++i) {
        const PathStep& s = pSteps[i];
        PutF32(out, s.vPos.x);
        PutF32(out, s.vPos.y);
        PutF32(out, s.vPos.z);
        PutF32(out, s.fCloseEnoughRadius);
        PutF32(out, s.fLessAmountToMove);
        PutU32(out, uint32_t(s.Type));
        PutU32(out, uint32_t(s.why));
        PutU32(out, s.dwTime);
        PutU32(out, s.dwFlags);
        PutU32(out, s.dwTimeStarted);
    }
}

// The new steps are read into their own array and replace the old ones only at the end, which is
// what keeps the path unchanged on failure. With 88 bytes left, (88 - 8) / 40 allows two steps, so
// a count of three is refused.
bool CPath::Load(CRecordReader& in, int nLength)
{
    if (nLength <= 0) return true;
    if (in.Left() < size_t(RECORD_HEADER_BYTES)) return false;
    const int32_t nCount = int32_t(GetU32(in.Here()));
    const int32_t nCurrent = int32_t(GetU32(in.Here() + 4));
    const int nKept = nCount > 0 ? nCount : 0;
    // Every count and index comes from another machine or a file: a step count the
    // record cannot hold or a current step outside the path refuses the record.
    if (nCount < 0 || nCurrent < 0 || nCurrent > nKept ||
        size_t(nKept) > (in.Left() - RECORD_HEADER_BYTES) / sizeof(PathStep))
        return false;
    in.Skip(RECORD_HEADER_BYTES);
    PathStep* pNew = nKept ? new PathStep[nKept] : nullptr;
    for (int i = 0; i < nKept; ++i) {
        PathStep& s = pNew[i];
        uint32_t dwType = 0, dwWhy = 0;
        // A step's point and radii are numbers, or the record is damaged.
        if (!(in.ReadF32(&s.vPos.x) && in.ReadF32(&s.vPos.y) && in.ReadF32(&s.vPos.z) &&
              in.ReadF32(&s.fCloseEnoughRadius) && in.ReadF32(&s.fLessAmountToMove))) {
            delete[] pNew;
            return false;
        }
        // The size check above has already made room for every step certain, so these results are
        // not tested.
        in.ReadU32(&dwType);
        in.ReadU32(&dwWhy);
        in.ReadU32(&s.dwTime);
        in.ReadU32(&s.dwFlags);
        in.ReadU32(&s.dwTimeStarted);
        s.Type = int32_t(dwType);
        s.why = int32_t(dwWhy);
    }
    delete[] pSteps;
    pSteps = pNew;
    nSteps = nKept;
    nCurrentStep = nCurrent;
    return true;
}

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Into (-pi, pi], one single-precision step at a time. Far-off or non-finite values
// would keep the steps going (almost) for ever: they are brought near first.
float WrapAngle(float a)
{
    if (!std::isfinite(a)) return a;
    // Within this bound the loops below take about 32 steps at most.
    if (std::fabs(a) > 64.0f * kPi) a = SimFmod(a, kTwoPi);
    while (a > kPi) a -= kTwoPi;
    while (!(a > -kPi)) a += kTwoPi;
    return a;
}

} // namespace

// Heading 0 looks along +z, and a target towards -x gives a positive angle.
float AngleToPoint(const Vec3* pTarget, const Vec3* pFrom)
{
    return SimAtan2(pFrom->x - pTarget->x, pTarget->z - pFrom->z);
}

// The difference of two wrapped angles can approach a full turn, so it is wrapped again: 3.0 -
// (-3.0) = 6.0 becomes about -0.28, the short way round.
float TurnAngleToPoint(const Vec3* pTarget, const Vec3* pFrom, float fHeading)
{
    const float fWrapped = WrapAngle(fHeading);
    return WrapAngle(AngleToPoint(pTarget, pFrom) - fWrapped);
}

// The limit lies 100 beyond the radius, but a target past it is pulled back to the radius itself.
// With a radius of 300, a target 350 away stays, and one 450 away is scaled by 300 / 450 to 300.
// The height moves towards the centre's height by the same factor.
int LimitToScoutingArea(int nPlayer, Vec3* pPos)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return 0;
    if (g_GameRules.IsScoutingOver(nPlayer)) return 0;
    const Vec3 c = GetPlayerBaseCentre(nPlayer);
    const float r = g_aPlayers[nPlayer].m_fScoutingRadius;
    const float v[2] = {pPos->x - c.x, pPos->z - c.z};
    const float d = OctagonalLength(v);
    const float fLimit = r + 100.0f;
    if (!(d >= fLimit)) return 0;
    const float f = r / d;
    pPos->x = c.x + (pPos->x - c.x) * f;
    pPos->y = c.y + (pPos->y - c.y) * f;
    pPos->z = c.z + (pPos->z - c.z) * f;
    return 1;
}
