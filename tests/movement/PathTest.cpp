// Paths: inserting and removing steps, turning a path around, dropping passed steps by
// move type, the save record, the angle helpers and the scouting limit on move targets.

#include "movement/Octagonal.h"
#include "movement/Path.h"

#include "RecordBytes.h"
#include "match/GameRules.h"
#include "match/Player.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Steps differ by x alone, which then names them in the comparisons. A timed step also gets a
// start time of 77, so a test can tell whether that field was cleared or kept.
PathStep Step(float x, int32_t nType, int32_t why, uint32_t dwTime = 0, uint32_t dwFlags = 0)
{
    PathStep s;
    s.vPos = Vec3(x, 0.0f, 0.0f);
    s.fCloseEnoughRadius = 10.0f;
    s.Type = nType;
    s.why = why;
    s.dwTime = dwTime;
    s.dwFlags = dwFlags;
    s.dwTimeStarted = dwTime ? 77 : 0;
    return s;
}

// Clearing first lets a test refill a path that already holds steps.
void Fill(CPath& path, const std::vector<PathStep>& steps)
{
    path.Clear();
    for (const PathStep& s : steps) path.Append(s);
}

// The x of every step, the way a path is compared below.
std::vector<float> Xs(const CPath& path)
{
    // An empty path has a null array; the loop is bounded by nSteps and so never reads it.
    std::vector<float> xs;
    for (int i = 0; i < path.nSteps; ++i) xs.push_back(path.pSteps[i].vPos.x);
    return xs;
}

// Kept apart from Xs because turning a path around moves the steps and changes their types as
// well.
std::vector<int32_t> Types(const CPath& path)
{
    std::vector<int32_t> types;
    for (int i = 0; i < path.nSteps; ++i) types.push_back(path.pSteps[i].Type);
    return types;
}

TEST(PathTest, InsertKeepsOrderAndNegativeIndexCountsAsZero)
{
    CPath path;
    path.Append(Step(1, STEP_PENDING, 2));
    path.Append(Step(3, STEP_PENDING, 2));
    path.InsertAt(1, Step(2, STEP_VIA, 2));
    // On the path 1, 2, 3 the index -5 acts as 0, so the new step becomes the first and the others
    // move up by one.
    path.InsertAt(-5, Step(0, STEP_PASSED, 1));
    path.Prepend(Step(-1, STEP_PASSED, 1));
    EXPECT_EQ(Xs(path), (std::vector<float>{-1, 0, 1, 2, 3}));
    path.RemoveAt(-2);
    EXPECT_EQ(Xs(path), (std::vector<float>{0, 1, 2, 3}));
    // Indices past the end: an insert appends, a removal changes nothing.
    path.InsertAt(99, Step(4, STEP_PENDING, 2));
    // The path now has five steps, 0 to 4, so 5 is the first index past the end.
    path.RemoveAt(5);
    EXPECT_EQ(Xs(path), (std::vector<float>{0, 1, 2, 3, 4}));
}

// An empty path is nSteps 0 together with a null array; the loading test below expects the same
// state from an empty record.
TEST(PathTest, RemovingTheLastStepFreesTheArray)
{
    CPath path;
    path.Append(Step(1, STEP_PENDING, 2));
    path.RemoveAt(0);
    EXPECT_EQ(path.nSteps, 0);
    EXPECT_EQ(path.pSteps, nullptr);
}

// FirstPending gives -1 when no step is pending, and the replacement must then append instead of
// writing at that index.
TEST(PathTest, WithoutPendingStepReplaceAppends)
{
    CPath path;
    Fill(path, {Step(1, STEP_PASSED, 1), Step(2, STEP_VIA, 2)});
    EXPECT_EQ(path.FirstPending(), -1);
    path.ReplaceFirstPending(Step(5, STEP_PENDING, 2));
    EXPECT_EQ(Xs(path), (std::vector<float>{1, 2, 5}));
    EXPECT_EQ(path.FirstPending(), 2);
    // This time the step at index 2 is pending, so it is overwritten in place and the path keeps
    // its three steps.
    path.ReplaceFirstPending(Step(6, STEP_PENDING, 2));
    EXPECT_EQ(Xs(path), (std::vector<float>{1, 2, 6}));
}

TEST(PathTest, CopiesAreIndependent)
{
    CPath a, b;
    Fill(a, {Step(1, STEP_PENDING, 2), Step(2, STEP_PENDING, 2)});
    a.nCurrentStep = 1;
    // The target holds a step already, so the copy has to replace the old content and not add to
    // it.
    Fill(b, {Step(9, STEP_PENDING, 2)});
    a.CopyTo(b);
    a.RemoveAt(0);
    EXPECT_EQ(Xs(b), (std::vector<float>{1, 2}));
    EXPECT_EQ(b.nCurrentStep, 1);
}

// The ends swap roles: the far point becomes the passed start and the old start becomes the
// pending goal, while a via point stays a via point. Times belong to the old direction, so the
// ends lose theirs.
TEST(PathTest, ReverseFlipsTypesAndClearsTimesExceptTheMiddle)
{
    struct Case {
        std::vector<PathStep> steps;
        std::vector<float> xs;
        std::vector<int32_t> types;
    };
    const Case cases[] = {
        {{Step(1, STEP_PENDING, 1, 500, 7)}, {1}, {STEP_PASSED}},
        {{Step(1, STEP_PASSED, 1, 100, 3), Step(2, STEP_PENDING, 1, 200, 5)}, {2, 1}, {STEP_PASSED, STEP_PENDING}},
        {{Step(1, STEP_PASSED, 1, 100), Step(2, STEP_VIA, 2, 200, 5), Step(3, STEP_PENDING, 1, 300)},
         {3, 2, 1},
         {STEP_PASSED, STEP_VIA, STEP_PENDING}},
    };
    for (const Case& c : cases) {
        CPath path;
        Fill(path, c.steps);
        path.Reverse();
        EXPECT_EQ(Xs(path), c.xs);
        EXPECT_EQ(Types(path), c.types);
        for (int i = 0; i < path.nSteps; ++i) {
            // Only a path of three has a middle step here; it keeps time 200, flags 5 and start
            // time 77. With one or two steps every step is an end and all are cleared.
            const bool bMiddle = path.nSteps == 3 && i == 1;
            const PathStep& s = path.pSteps[i];
            EXPECT_EQ(s.dwTime, bMiddle ? 200u : 0u);
            EXPECT_EQ(s.dwFlags, bMiddle ? 5u : 0u);
            EXPECT_EQ(s.dwTimeStarted, bMiddle ? 77u : 0u);
        }
    }
}

// Steps are dropped from the front while their time is set and lies below the limit. Time 0 means
// untimed: it ends the dropping, and the times of later steps are cleared too.
TEST(PathTest, DropStepsBeforeStopsAtTheFirstUntimedOrLaterStep)
{
    struct Case {
        const char* pszName;
        std::vector<PathStep> steps;
        uint32_t dwTime;
        int nMode;
        std::vector<float> xs;
        std::vector<uint32_t> times;
        int nCurrent;
    };
    // The patrol case traced with limit 500: the start, timed 100, is kept and the current step
    // moves to 1; the planner point at 200 is removed; the far point at 900 is not yet due and
    // stays. What remains is 1, 3 with step 1 current.
    const Case cases[] = {
        {"untimed first step",
         {Step(1, STEP_PENDING, 2, 0), Step(2, STEP_PENDING, 2, 300)}, 1000, MOVE_NORMAL, {1, 2}, {0, 0}, 0},
        {"passed planner points go",
         {Step(1, STEP_VIA, 2, 100), Step(2, STEP_VIA, 2, 200), Step(3, STEP_PENDING, 2, 600)}, 500, MOVE_NORMAL,
         {3}, {600}, 0},
        {"a time equal to the limit stays",
         {Step(1, STEP_VIA, 2, 500), Step(2, STEP_PENDING, 2, 600)}, 500, MOVE_FOLLOW, {1, 2}, {500, 600}, 0},
        {"times after an untimed step are cleared",
         {Step(1, STEP_VIA, 2, 100), Step(2, STEP_PENDING, 2, 0), Step(3, STEP_PENDING, 2, 50)}, 500, MOVE_NORMAL,
         {2, 3}, {0, 0}, 0},
        {"patrol passes its start and drops planner points",
         {Step(1, STEP_PASSED, 1, 100), Step(2, STEP_VIA, 2, 200), Step(3, STEP_PENDING, 1, 900)}, 500,
         MOVE_PATROL, {1, 3}, {100, 900}, 1},
        {"there and back passes its start",
         {Step(1, STEP_PENDING, 2, 100), Step(2, STEP_PASSED, 1, 200), Step(3, STEP_PENDING, 1, 900)}, 500,
         MOVE_THERE_AND_BACK, {2, 3}, {200, 900}, 1},
        {"there and back removes a passed order point when the path does not begin with its start",
         {Step(1, STEP_VIA, 1, 100), Step(2, STEP_PENDING, 1, 900)}, 500, MOVE_THERE_AND_BACK, {2}, {900}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CPath path;
        Fill(path, c.steps);
        path.DropStepsBefore(c.dwTime, c.nMode);
        EXPECT_EQ(Xs(path), c.xs);
        std::vector<uint32_t> times;
        for (int i = 0; i < path.nSteps; ++i) times.push_back(path.pSteps[i].dwTime);
        EXPECT_EQ(times, c.times);
        EXPECT_EQ(path.nCurrentStep, c.nCurrent);
    }
}

// A direct move [start, far point], its steps timed as the navigator would time them.
void DriveDirect(CPath& path, uint32_t dwTime, int nMode)
{
    // The steps get times 100 and 200, both below the limit of 1000 used below, so one call
    // finishes a whole leg. Setting them on every call matters because turning around clears the
    // times, and an untimed step would stop the dropping.
    for (int i = 0; i < path.nSteps; ++i) path.pSteps[i].dwTime = 100 * uint32_t(i + 1);
    path.DropStepsBefore(dwTime, nMode);
}

TEST(PathTest, PatrolTurnsAroundForEverAndThereAndBackEnds)
{
    CPath patrol;
    Fill(patrol, {Step(1, STEP_PASSED, 1), Step(2, STEP_PENDING, 1)});
    for (int nLeg = 0; nLeg < 4; ++nLeg) {
        DriveDirect(patrol, 1000, MOVE_PATROL);
        // Even legs end at 2 and odd ones at 1. The end reached is the start of the next leg, and
        // 3 - fEnd gives the other point.
        const float fEnd = nLeg % 2 == 0 ? 2.0f : 1.0f;
        EXPECT_EQ(Xs(patrol), (std::vector<float>{fEnd, 3.0f - fEnd}));
        EXPECT_EQ(Types(patrol), (std::vector<int32_t>{STEP_PASSED, STEP_PENDING}));
        EXPECT_EQ(patrol.nCurrentStep, 0);
    }

    // The first drive reaches 2 and leaves only the way home: 1, now pending. The second drive
    // reaches 1 and leaves the path empty, where a patrol would turn around again.
    CPath direct;
    Fill(direct, {Step(1, STEP_PASSED, 1), Step(2, STEP_PENDING, 1)});
    DriveDirect(direct, 1000, MOVE_THERE_AND_BACK);
    EXPECT_EQ(Xs(direct), (std::vector<float>{1}));
    EXPECT_EQ(Types(direct), (std::vector<int32_t>{STEP_PENDING}));
    DriveDirect(direct, 1000, MOVE_THERE_AND_BACK);
    EXPECT_EQ(direct.nSteps, 0);
}

// The whole record as bytes, which lets two paths be compared in the saved fields that Xs and
// Types leave out.
std::vector<uint8_t> Saved(const CPath& path)
{
    std::vector<uint8_t> out;
    path.Save(out);
    return out;
}

TEST(PathTest, SaveAndLoadRoundTrip)
{
    CPath empty;
    // The header alone: step count and current step, four bytes each.
    EXPECT_EQ(Saved(empty).size(), 8u);
    CPath loaded;
    // The path holds a step before loading, so an empty record must be seen to clear it.
    Fill(loaded, {Step(4, STEP_PENDING, 2)});
    std::vector<uint8_t> bytes = Saved(empty);
    CRecordReader emptyIn(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.Load(emptyIn, int(bytes.size())));
    EXPECT_EQ(loaded.nSteps, 0);
    EXPECT_EQ(loaded.pSteps, nullptr);

    CPath path;
    // Negative, fractional and large values in several fields, so that a field skipped or mixed up
    // in the record shows in the bytes.
    PathStep odd = Step(-3.5f, STEP_VIA, 2, 1234, 0xF);
    odd.vPos = Vec3(-3.5f, 12.25f, 1e4f);
    odd.fLessAmountToMove = -1.0f;
    Fill(path, {Step(1, STEP_PASSED, 1, 10), odd});
    path.nCurrentStep = 1;
    bytes = Saved(path);
    // Header plus 40 bytes a step: 8 + 2 x 40 = 88.
    ASSERT_EQ(bytes.size(), 8u + 2 * 40u);
    CRecordReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(loaded.Load(in, int(bytes.size())));
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(loaded.nCurrentStep, 1);
    EXPECT_EQ(Saved(loaded), bytes);
}

// A record is checked before anything is taken from it: on refusal the path keeps its steps and
// the reader stays at its start.
TEST(PathTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    CPath good;
    Fill(good, {Step(1, STEP_PENDING, 2), Step(2, STEP_PENDING, 2)});
    const std::vector<uint8_t> valid = Saved(good);
    struct Case {
        const char* pszName;
        int32_t nSteps;
        int32_t nCurrent;
        size_t nBytes;
    };
    // The valid record has 88 bytes, while three steps would need 8 + 3 x 40 = 128. The huge count
    // guards the size check against overflow: 0x7FFFFFFF x 40 in 32 bits wraps to -40, which would
    // seem to fit.
    const Case cases[] = {
        {"header cut short", 2, 0, 6},
        {"negative step count", -1, 0, valid.size()},
        {"more steps than bytes", 3, 0, valid.size()},
        {"huge step count", 0x7FFFFFFF, 0, valid.size()},
        {"current step beyond the path", 2, 3, valid.size()},
        {"negative current step", 2, -1, valid.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<uint8_t> bytes;
        PutU32(bytes, uint32_t(c.nSteps));
        PutU32(bytes, uint32_t(c.nCurrent));
        // Only the header is made up; the step bytes come from the valid record, so each refusal
        // is due to the count, the current step or the length.
        bytes.insert(bytes.end(), valid.begin() + 8, valid.end());
        bytes.resize(c.nBytes);
        CPath path;
        Fill(path, {Step(7, STEP_PENDING, 2)});
        CRecordReader in(bytes.data(), bytes.size());
        EXPECT_FALSE(path.Load(in, int(bytes.size())));
        EXPECT_EQ(Xs(path), (std::vector<float>{7}));
        EXPECT_EQ(in.Offset(), 0u);
    }
}

// The turn is the bearing less the heading, wrapped to above minus a half turn and up to a half
// turn inclusive. Bearings grow from +z towards -x.
TEST(PathTest, TurnAngleWrapsIntoHalfTurns)
{
    const Vec3 from(0.0f, 0.0f, 0.0f);
    struct Case {
        Vec3 target;
        float fHeading;
        float fTurn;
    };
    // A point straight behind gives plus a half turn, not minus. In the last case the bearing
    // 1.5708 less the heading -3 makes 4.5708, beyond a half turn, so a full turn comes off:
    // -1.7124.
    const Case cases[] = {
        {Vec3(0, 0, 10), 0.0f, 0.0f},
        {Vec3(-10, 0, 0), 0.0f, 1.5707964f},
        {Vec3(10, 0, 0), 0.0f, -1.5707964f},
        {Vec3(0, 0, 10), 6.2831855f * 3.0f, 0.0f},
        {Vec3(0, 0, -10), 0.0f, 3.1415927f},
        {Vec3(-10, 0, 0), -3.0f, 1.5707964f + 3.0f - 6.2831855f},
    };
    for (const Case& c : cases) {
        const float f = TurnAngleToPoint(&c.target, &from, c.fHeading);
        EXPECT_NEAR(f, c.fTurn, 1e-5f);
        EXPECT_GT(f, -3.1415927f);
        EXPECT_LE(f, 3.1415927f);
    }
    // A heading far off does not keep the wrap going for ever.
    const Vec3 ahead(0, 0, 10);
    // At 1e30 a float is too coarse for a full turn to change it, so wrapping by repeated
    // subtraction would never end. Only the range of the result is checked, and a NaN would fail
    // that too.
    const float fFar = TurnAngleToPoint(&ahead, &from, 1e30f);
    EXPECT_LE(std::fabs(fFar), 3.1415927f);
}

// Targets are left alone until they lie 100 or more beyond the radius, measured by the octagonal
// length, and are then pulled back to the radius itself.
TEST(PathTest, ScoutingPullsFarTargetsBackToTheRadius)
{
    const int nPlayer = 3;
    g_aPlayers[nPlayer].m_fScoutingRadius = 500.0f;
    g_GameRules.m_adwPlayerState[nPlayer] = 0;
    struct Case {
        Vec3 pos;
        int nMoved;
    };
    // With radius 500 the limit is 600, and 600 itself already counts as too far. On the diagonal
    // the octagonal length is 1.5 times one coordinate: 399 gives 598.5 and stays, 400 gives 600
    // and moves.
    const Case cases[] = {
        {Vec3(599, 0, 0), 0},      // r + 99
        {Vec3(600, 0, 0), 1},      // r + 100
        {Vec3(0, 30, -900), 1},
        {Vec3(399, 0, -399), 0},   // octagonal 598.5
        {Vec3(400, 20, 400), 1},   // octagonal 600
    };
    for (const Case& c : cases) {
        Vec3 pos = c.pos;
        EXPECT_EQ(LimitToScoutingArea(nPlayer, &pos), c.nMoved);
        if (c.nMoved) {
            EXPECT_NEAR(OctagonalLength(pos.x, pos.z), 500.0f, 0.01f);
            // The scale comes from x, or from z where x is 0. For (0, 30, -900) it is 500 / 900,
            // so the height must shrink with it, from 30 to about 16.7.
            const float f = pos.x != 0.0f ? pos.x / c.pos.x : pos.z / c.pos.z;
            EXPECT_NEAR(pos.y, c.pos.y * f, 1e-3f);
        } else {
            EXPECT_EQ(pos.x, c.pos.x);
            EXPECT_EQ(pos.z, c.pos.z);
        }
    }
    // With this state bit set the player has no scouting limit, and even a target ten times the
    // radius away is left as it is.
    g_GameRules.m_adwPlayerState[nPlayer] = 0x4;
    Vec3 far(5000, 0, 0);
    EXPECT_EQ(LimitToScoutingArea(nPlayer, &far), 0);
    EXPECT_EQ(far.x, 5000.0f);
    // The player and rules tables are globals that outlive the test, so the state and the radius
    // are put to zero for the tests that follow.
    g_GameRules.m_adwPlayerState[nPlayer] = 0;
    g_aPlayers[nPlayer].m_fScoutingRadius = 0.0f;
}

} // namespace
