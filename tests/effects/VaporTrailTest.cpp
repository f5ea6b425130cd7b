// Vapour trails: spacing, ageing with the point between the two that straddle the lifetime,
// the 2000-point limit, the live head, spin, and the three-fin vertices with their fade.
#include "effects/VaporTrail.h"

#include "../engine/FakeDirect3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

C3DMatrix EmitterAt(float x, float y, float z)
{
    C3DMatrix m;
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// A rotating trail of spacing 10, lifetime 1 s and width 2, white centre, grey edges.
RotatingVaporTrail MakeRotating(float fSpacing = 10.0f, float fLifetime = 1.0f)
{
    RotatingVaporTrail trail;
    trail.SetPointSpacing(fSpacing);
    trail.SetLifetime(fLifetime);
    trail.SetWidth(2.0f);
    const float afColours[12] = {200, 100, 50, 0, 0, 0, 80, 40, 20, 0, 0, 0};
    trail.SetColours(afColours);
    return trail;
}

float HeadX(const RotatingTrailPoint& p) { return p.m_Matrix._41; }

struct DrawRecorder : FakeDevice3 {
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID, DWORD vertexCount, LPWORD indices,
                                 DWORD indexCount, DWORD) override
    {
        draws.push_back({type, fvf, vertexCount, indexCount, indices});
        return D3D_OK;
    }
    struct Draw {
        D3DPRIMITIVETYPE type;
        DWORD fvf, vertices, indices;
        LPWORD pIndices;
    };
    std::vector<Draw> draws;
};

} // namespace

TEST(VaporTrail, AnInertTrailChangesNothing)
{
    RotatingVaporTrail trail;
    EXPECT_EQ(trail.m_fWidth, 0.0f);
    trail.m_fLastTime = 3.0f;
    trail.Update(5.0f, EmitterAt(1, 2, 3));
    EXPECT_TRUE(trail.m_Points.empty());
    EXPECT_EQ(trail.m_fLastTime, 3.0f);
    EXPECT_EQ(trail.m_nVertexCount, 0);
    EXPECT_TRUE(trail.m_Vertices.empty());
}

TEST(VaporTrail, PointsAreStoredOnlyPastTheSpacing)
{
    // Each step: the emitter's x at the time; whether a point is stored; the points then.
    struct Step {
        const char* what;
        float fX;
        bool bAdded;
        size_t nPoints;
    };
    const Step steps[] = {
        {"the first point is stored whatever the spacing", 0.0f, true, 1},
        {"an emitter standing still stores nothing", 0.0f, false, 1},
        {"a move of exactly the spacing stores nothing", 10.0f, false, 1},
        {"any longer move does", 10.001f, true, 2},
        {"short steps do not add up", 15.0f, false, 2},
        {"the spacing counts from the newest point", 20.5f, true, 3},
    };
    RotatingVaporTrail trail = MakeRotating(10.0f, 100.0f);
    float fTime = 0.0f;
    for (const Step& s : steps) {
        trail.Update(fTime, EmitterAt(s.fX, 0, 0));
        EXPECT_EQ(trail.m_bAdded, s.bAdded) << s.what;
        EXPECT_EQ(trail.m_Points.size(), s.nPoints) << s.what;
        EXPECT_EQ(HeadX(trail.m_Current), s.fX) << "the live head is at the emitter: " << s.what;
        // A head not stored has the opposite flip of the newest point.
        EXPECT_EQ(trail.m_Current.m_bFlip, s.bAdded ? trail.m_Points.back().m_bFlip : !trail.m_Points.back().m_bFlip)
            << s.what;
        EXPECT_EQ(trail.m_fLastTime, fTime) << s.what;
        fTime += 0.1f;
    }
    // Stored points alternate their flip: false, true, false.
    std::vector<bool> flips;
    for (const RotatingTrailPoint& p : trail.m_Points) flips.push_back(p.m_bFlip);
    EXPECT_EQ(flips, (std::vector<bool>{false, true, false}));
}

TEST(VaporTrail, AFullTrailWaitsForAgeingToMakeRoom)
{
    RotatingVaporTrail trail = MakeRotating(1.0f, 1000.0f);
    for (int i = 0; i < kMaxTrailPoints; ++i) trail.Update(float(i) * 0.1f, EmitterAt(float(i) * 2.0f, 0, 0));
    ASSERT_EQ(trail.m_Points.size(), size_t(kMaxTrailPoints));
    const float fHead = HeadX(trail.m_Current);
    trail.Update(200.5f, EmitterAt(99999.0f, 0, 0));
    EXPECT_EQ(trail.m_Points.size(), size_t(kMaxTrailPoints)) << "no point is stored";
    EXPECT_EQ(HeadX(trail.m_Current), fHead) << "the live head stays";
    EXPECT_EQ(trail.m_fLastTime, 200.5f);
    // Lifetime 1000 s: at 1000.15 the points of 0.0 and 0.1 s have aged out and one at the
    // lifetime takes their place; the update that made the room still ignores the emitter,
    // the next one looks at it again.
    trail.Update(1000.15f, EmitterAt(99999.0f, 0, 0));
    EXPECT_EQ(trail.m_Points.size(), size_t(kMaxTrailPoints - 1));
    EXPECT_EQ(HeadX(trail.m_Current), fHead);
    trail.Update(1000.16f, EmitterAt(99999.0f, 0, 0));
    EXPECT_EQ(HeadX(trail.m_Current), 99999.0f);
    EXPECT_EQ(trail.m_Points.size(), size_t(kMaxTrailPoints));
}

TEST(VaporTrail, AgeingReplacesTheTailByThePointAtTheLifetime)
{
    // Points at 0.0 s and 2.0 s, lifetime 1.0: at 2.5 s the first is replaced by one at
    // 1.5 s, three quarters of the way, with the second point's flip inverted.
    RotatingVaporTrail trail = MakeRotating(1.0f, 100.0f);
    trail.Update(0.0f, EmitterAt(0, 0, 0));
    trail.Update(2.0f, EmitterAt(8, 4, -4));
    ASSERT_EQ(trail.m_Points.size(), 2u);
    trail.SetLifetime(1.0f);
    trail.Age(2.5f);
    ASSERT_EQ(trail.m_Points.size(), 2u);
    const RotatingTrailPoint& q = trail.m_Points.front();
    EXPECT_FLOAT_EQ(q.m_fTime, 1.5f);
    EXPECT_FLOAT_EQ(q.m_Matrix._41, 6.0f);
    EXPECT_FLOAT_EQ(q.m_Matrix._42, 3.0f);
    EXPECT_FLOAT_EQ(q.m_Matrix._43, -3.0f);
    EXPECT_EQ(q.m_bFlip, !trail.m_Points.back().m_bFlip);
    EXPECT_EQ(q.m_Matrix._11, 1.0f) << "the older point's axes";

    // The same for a non-rotating trail: the pose's figures are interpolated, the spin's
    // direction is the default's.
    NonRotatingVaporTrail plain;
    plain.SetPointSpacing(1.0f);
    plain.SetLifetime(100.0f);
    plain.SetWidth(1.0f);
    NonRotatingTrailPose a, b;
    a.m_bSpinPositive = false;
    a.m_fSpinRate = 2.0f;
    a.m_Placement.rotation = Vec3(0, 0, 0);
    b.m_bSpinPositive = false;
    b.m_fSpinRate = 6.0f;
    b.m_fSpin = 4.0f;
    b.m_Placement.position = Vec3(8, 0, 0);
    b.m_Placement.rotation = Vec3(4, 0, 0);
    plain.Update(0.0f, a);
    plain.Update(2.0f, b);
    plain.SetLifetime(1.0f);
    plain.Age(2.5f);
    const NonRotatingTrailPose& p = plain.m_Points.front().m_Pose;
    EXPECT_TRUE(p.m_bSpinPositive);
    EXPECT_FLOAT_EQ(p.m_fSpinRate, 5.0f);
    EXPECT_FLOAT_EQ(p.m_fSpin, 3.0f);
    EXPECT_FLOAT_EQ(p.m_Placement.position.x, 6.0f);
    EXPECT_FLOAT_EQ(p.m_Placement.rotation.x, 3.0f);
}

// An emitter flying on for a long time: its oldest points age out while new ones come in, the
// points going round their storage again and again, and more of them when the steps get
// shorter (the storage grows with points on both sides of its end). At every step the points
// run from the tail at the lifetime to the emitter, in order, and the vertices from the newest
// back to the tail.
TEST(VaporTrail, ALongFlightKeepsItsPointsInOrder)
{
    RotatingVaporTrail trail = MakeRotating(0.5f, 1.0f);
    float fTime = 0.0f, fX = 0.0f;
    size_t nMost = 0;
    for (int i = 0; i < 700; ++i) {
        fTime += i < 300 ? 0.05f : i < 600 ? 0.004f : 0.1f;
        fX += 1.0f;
        trail.Update(fTime, EmitterAt(fX, 0, 0));
        SCOPED_TRACE(i);
        ASSERT_FALSE(trail.m_Points.empty());
        nMost = std::max(nMost, trail.m_Points.size());
        if (fTime - 1.0f > 0.05f) {
            EXPECT_EQ(trail.m_Points.front().m_fTime, fTime - 1.0f) << "the tail at the lifetime";
        }
        EXPECT_EQ(HeadX(trail.m_Points.back()), fX) << "the newest at the emitter";
        float fLastX = -1.0f, fLastTime = -1.0f;
        for (const RotatingTrailPoint& p : trail.m_Points) {
            EXPECT_GE(HeadX(p), fLastX) << "(the tail may lie on the point after it)";
            EXPECT_GE(p.m_fTime, fLastTime);
            fLastX = HeadX(p);
            fLastTime = p.m_fTime;
        }
        ASSERT_EQ(trail.m_nVertexCount, int(4 * trail.m_Points.size()));
        int j = int(trail.m_Points.size());
        for (const RotatingTrailPoint& p : trail.m_Points) {
            --j;
            ASSERT_EQ(trail.m_Vertices[size_t(4 * j + 2)].x, HeadX(p)) << "point " << j << " from the newest";
        }
    }
    EXPECT_GT(nMost, 200u) << "the short steps kept more points";
    EXPECT_LT(trail.m_Points.size(), 20u) << "and the long ones fewer again";
}

TEST(VaporTrail, AgeingOfEveryPointEmptiesTheTrailAndTheNextTouchStartsAgain)
{
    RotatingVaporTrail trail = MakeRotating(1.0f, 1.0f);
    trail.Update(0.0f, EmitterAt(0, 0, 0));
    trail.Update(0.5f, EmitterAt(5, 0, 0));
    trail.Age(1.5f + 0.001f);
    EXPECT_TRUE(trail.m_Points.empty());
    trail.Touch(2.0f, EmitterAt(6, 0, 0));
    ASSERT_EQ(trail.m_Points.size(), 1u);
    EXPECT_FALSE(trail.m_Points.front().m_bFlip);
    EXPECT_TRUE(trail.m_bAdded);
}

TEST(VaporTrail, SpinReplacesTheCallersSpinAtEveryUpdate)
{
    for (const bool bSpin : {true, false}) {
        NonRotatingVaporTrail trail;
        trail.SetPointSpacing(100.0f);
        trail.SetLifetime(10.0f);
        trail.SetWidth(1.0f);
        trail.SetMaxSpin(90.0f);
        trail.EnableSpin(bSpin);
        bool bChanged = false;
        for (int i = 0; i < 8; ++i) {
            NonRotatingTrailPose pose;
            pose.m_fSpinRate = 99.0f;
            trail.Update(float(i) * 0.1f, pose);   // only the first is stored
            if (bSpin) {
                EXPECT_GE(pose.m_fSpinRate, 0.0f);
                EXPECT_LE(pose.m_fSpinRate, 90.0f * 0.017453292f * 1.0001f);
            }
            bChanged |= pose.m_fSpinRate != 99.0f;
        }
        EXPECT_EQ(trail.m_Points.size(), 1u);
        EXPECT_EQ(bChanged, bSpin) << "spin " << bSpin;
    }
}

// ---- The vertices ---------------------------------------------------------------------------

TEST(TrailGeometry, ALonePointDrawsNothingAndALiveHeadMakesASegment)
{
    DrawRecorder device;
    RotatingVaporTrail trail = MakeRotating(10.0f, 1.0f);
    trail.Update(0.0f, EmitterAt(0, 0, 0));
    EXPECT_EQ(trail.m_nVertexCount, 4);
    EXPECT_EQ(trail.m_nGeometry, kTrailFins);
    trail.Draw(&device);
    EXPECT_TRUE(device.draws.empty()) << "a lone point has no segment";

    trail.Update(0.1f, EmitterAt(5, 0, 0));   // inside the spacing: drawn as the live head
    ASSERT_FALSE(trail.m_bAdded);
    EXPECT_EQ(trail.m_nVertexCount, 8);
    trail.Draw(&device);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].type, D3DPT_TRIANGLELIST);
    EXPECT_EQ(device.draws[0].fvf, DWORD(D3DFVF_LVERTEX));
    EXPECT_EQ(device.draws[0].vertices, 8u);
    EXPECT_EQ(device.draws[0].indices, 18u);
    EXPECT_EQ(device.draws[0].pIndices, RotatingVaporTrail::IndexTable().data()) << "the shared list";
    // The list starts at the emitter: the live head's centre first.
    EXPECT_FLOAT_EQ(trail.m_Vertices[2].x, 5.0f);
    EXPECT_FLOAT_EQ(trail.m_Vertices[6].x, 0.0f);
}

TEST(TrailGeometry, TheSharedIndexListJoinsEachPointToTheNext)
{
    RotatingVaporTrail trail;
    ASSERT_TRUE(RotatingVaporTrail::IndexTableBuilt());
    NonRotatingVaporTrail other;
    ASSERT_TRUE(NonRotatingVaporTrail::IndexTableBuilt());
    const auto& indices = RotatingVaporTrail::IndexTable();
    EXPECT_EQ(indices.size(), 36000u);
    const std::vector<uint16_t> first(indices.begin(), indices.begin() + 18);
    EXPECT_EQ(first, (std::vector<uint16_t>{1, 5, 2, 2, 5, 6, 0, 2, 6, 0, 6, 4, 3, 2, 6, 3, 6, 7}));
    const std::vector<uint16_t> last(indices.end() - 18, indices.end());
    const uint16_t b = 4 * 1999;
    EXPECT_EQ(last, (std::vector<uint16_t>{uint16_t(b + 1), uint16_t(b + 5), uint16_t(b + 2), uint16_t(b + 2),
                                           uint16_t(b + 5), uint16_t(b + 6), uint16_t(b + 0), uint16_t(b + 2),
                                           uint16_t(b + 6), uint16_t(b + 0), uint16_t(b + 6), uint16_t(b + 4),
                                           uint16_t(b + 3), uint16_t(b + 2), uint16_t(b + 6), uint16_t(b + 3),
                                           uint16_t(b + 6), uint16_t(b + 7)}));
}

TEST(TrailGeometry, SizeAndColoursFadeOverThePointsLife)
{
    // One stored point at time 0 (spacing 10, lifetime 1, width 2), built at the ages below.
    struct Case {
        const char* what;
        float fTime;
        bool bDrawn;
        float fHalf;      // the fins' size
        uint32_t dwInner, dwOuter;
    };
    const Case cases[] = {
        {"at its birth: full size and colours", 0.0f, true, 2.0f, 0xC86432u, 0x502814u},
        {"half way", 0.5f, true, 1.0f, 0x643219u, 0x28140Au},
        {"at exactly its lifetime: size 0 and black", 1.0f, true, 0.0f, 0u, 0u},
        {"the least bit later: skipped", 1.0001f, false, 0.0f, 0u, 0u},
        {"stamped later than the build: skipped", -0.5f, false, 0.0f, 0u, 0u},
    };
    for (const Case& c : cases) {
        RotatingVaporTrail trail = MakeRotating(10.0f, 1.0f);
        trail.Touch(0.0f, EmitterAt(0, 0, 0));
        trail.BuildVertices(c.fTime);
        ASSERT_EQ(trail.m_nVertexCount, c.bDrawn ? 4 : 0) << c.what;
        if (!c.bDrawn) continue;
        const D3DLVERTEX* v = trail.m_Vertices.data();
        // P - X - Y, P + Y, P, P + X - Y with X, Y the identity's axes scaled.
        EXPECT_FLOAT_EQ(v[0].x, -c.fHalf) << c.what;
        EXPECT_FLOAT_EQ(v[0].y, -c.fHalf) << c.what;
        EXPECT_FLOAT_EQ(v[1].y, c.fHalf) << c.what;
        EXPECT_FLOAT_EQ(v[3].x, c.fHalf) << c.what;
        EXPECT_EQ(v[2].color, c.dwInner) << c.what;
        EXPECT_EQ(v[0].color, c.dwOuter) << c.what;
        EXPECT_EQ(v[1].specular, 0u);
    }
}

TEST(TrailGeometry, ColoursAboveTwoHundredFiftyFiveWrap)
{
    RotatingVaporTrail trail = MakeRotating();
    const float afColours[12] = {300, 256, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    trail.SetColours(afColours);
    trail.Touch(0.0f, EmitterAt(0, 0, 0));
    trail.BuildVertices(0.0f);
    EXPECT_EQ(trail.m_Vertices[2].color, 0x2C00FFu) << "300 gives the byte 44";
}

// The merge of points under a pixel leaves a point out only where each of its four vertices
// lies within half a pixel of the segment from the same vertex of the points either side, the
// segment ending at those points: a trail that runs on past the next point and turns back
// (the point beyond the segment's end) keeps that point.
TEST(TrailGeometry, APointIsNearTheSegmentOnlyBetweenItsEnds)
{
    // Each point's vertices k = 0..3 at (x + 10 k, y); bLastOff moves vertex 3 0.6 off the line.
    const auto at = [](float x, float y, bool bLastOff = false) {
        TrailScreenPoint p{};
        for (int k = 0; k < 4; ++k) {
            p.x[k] = x + 10.0f * float(k);
            p.y[k] = y + (bLastOff && k == 3 ? 0.6f : 0.0f);
        }
        return p;
    };
    struct Row {
        TrailScreenPoint a, b, p;
        bool bNear;
        const char* what;
    };
    const Row kRows[] = {
        {at(0, 0), at(10, 0), at(5, 0.4f), true, "beside the middle"},
        {at(0, 0), at(10, 0), at(5, 0.6f), false, "too far off the middle"},
        {at(0, 0), at(10, 0), at(10.4f, 0), true, "just past the end, within half a pixel of it"},
        {at(0, 0), at(10, 0), at(10.6f, 0), false, "on the line past the end"},
        {at(0, 0), at(10, 0), at(-0.6f, 0), false, "on the line before the start"},
        {at(0, 0), at(10, 0), at(5, 0, true), false, "one vertex off"},
        {at(3, 3), at(3, 3), at(3.3f, 3.3f), true, "a segment of no length: near its point"},
        {at(3, 3), at(3, 3), at(3.4f, 3.4f), false, "a segment of no length: too far from its point"},
    };
    for (const Row& r : kRows) EXPECT_EQ(TrailVerticesNearSegment(r.p, r.a, r.b), r.bNear) << r.what;
}

// Each channel of both colours, faded, is truncated toward zero and keeps its low eight bits;
// a value no 32-bit integer holds, or one that is not a number, gives 0 (the channels come out
// of one conversion, so each row puts its value in every lane).
TEST(TrailGeometry, ColourBytesAreTruncatedTowardZero)
{
    struct Row {
        float fValue;
        uint32_t dwByte;
        const char* what;
    };
    const Row kRows[] = {
        {255.9f, 0xFFu, "not rounded up to 256"},
        {511.99f, 0xFFu, "511 wraps to 255"},
        {-0.5f, 0x00u, "toward zero, not down to -1"},
        {-1.0f, 0xFFu, "-1 keeps its low bits"},
        {-256.5f, 0x00u, "-256"},
        {3.0e9f, 0x00u, "beyond a 32-bit integer"},
        {std::nanf(""), 0x00u, "not a number"},
    };
    for (const Row& row : kRows) {
        RotatingVaporTrail trail = MakeRotating();
        float afColours[12];
        for (float& f : afColours) f = row.fValue;
        trail.SetColours(afColours);
        trail.Touch(0.0f, EmitterAt(0, 0, 0));
        trail.BuildVertices(0.0f);
        const uint32_t dwAll = row.dwByte * 0x010101u;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(trail.m_Vertices[size_t(k)].color, dwAll) << row.what << ", vertex " << k;
    }
    // Red, green and blue in their own bytes, the inner colour on the centre line only.
    RotatingVaporTrail trail = MakeRotating();
    const float afColours[12] = {1, 2, 3, 0, 0, 0, 4, 5, 6, 0, 0, 0};
    trail.SetColours(afColours);
    trail.Touch(0.0f, EmitterAt(0, 0, 0));
    trail.BuildVertices(0.0f);
    EXPECT_EQ(trail.m_Vertices[2].color, 0x010203u);
    for (int k : {0, 1, 3}) EXPECT_EQ(trail.m_Vertices[size_t(k)].color, 0x040506u) << "vertex " << k;
}

TEST(TrailGeometry, TextureCoordinatesRunForwardAndBack)
{
    RotatingVaporTrail trail = MakeRotating(1.0f, 10.0f);
    for (int i = 0; i < 3; ++i) trail.Update(float(i) * 0.1f, EmitterAt(float(i) * 5.0f, 0, 0));
    ASSERT_EQ(trail.m_nVertexCount, 12);
    // Newest first: flips true, false... from the oldest (false, true, false).
    const float afU[3] = {0.0f, 1.0f, 0.0f};
    for (int p = 0; p < 3; ++p) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(trail.m_Vertices[size_t(4 * p + k)].tu, afU[p]);
        EXPECT_EQ(trail.m_Vertices[size_t(4 * p + 0)].tv, 0.0f);
        EXPECT_EQ(trail.m_Vertices[size_t(4 * p + 1)].tv, 1.0f);
        EXPECT_EQ(trail.m_Vertices[size_t(4 * p + 2)].tv, 0.5f);
        EXPECT_EQ(trail.m_Vertices[size_t(4 * p + 3)].tv, 0.0f);
    }
}

TEST(TrailGeometry, ASpinningPointTurnsFurtherAtEveryBuild)
{
    NonRotatingVaporTrail trail;
    trail.SetPointSpacing(1.0f);
    trail.SetLifetime(1.0f);
    trail.SetWidth(1.0f);
    NonRotatingTrailPose pose;
    pose.m_fSpinRate = 2.0f;
    pose.m_Placement.rotation = Vec3(0, 0, 0);
    trail.Touch(0.0f, pose);
    trail.EnableSpin(true);   // after the touch, so that the caller's rate stays
    trail.m_fLastTime = 0.0f;
    trail.BuildVertices(0.5f);   // elapsed 0.5: spin 1, roll 1
    trail.m_fLastTime = 0.5f;
    EXPECT_FLOAT_EQ(trail.m_Points.front().m_Pose.m_fSpin, 1.0f);
    EXPECT_FLOAT_EQ(trail.m_Points.front().m_Pose.m_Placement.rotation.z, 1.0f);
    trail.BuildVertices(2.0f);   // past its life: not drawn, still turned (spin 4, roll 5)
    EXPECT_EQ(trail.m_nVertexCount, 0);
    EXPECT_FLOAT_EQ(trail.m_Points.front().m_Pose.m_fSpin, 4.0f);
    EXPECT_FLOAT_EQ(trail.m_Points.front().m_Pose.m_Placement.rotation.z, 5.0f);
}

TEST(VaporTrail, ACopyDrawsNothingBeforeItsOwnBuild)
{
    RotatingVaporTrail trail = MakeRotating(1.0f, 10.0f);
    trail.Update(0.0f, EmitterAt(0, 0, 0));
    trail.Update(0.1f, EmitterAt(5, 0, 0));
    ASSERT_EQ(trail.m_nVertexCount, 8);
    const RotatingVaporTrail copy(trail);
    EXPECT_EQ(copy.m_nVertexCount, 0);
    EXPECT_EQ(copy.m_Points.size(), 2u);
    EXPECT_EQ(copy.m_Vertices.size(), trail.m_Vertices.size());
    DrawRecorder device;
    copy.Draw(&device);
    EXPECT_TRUE(device.draws.empty());
}
