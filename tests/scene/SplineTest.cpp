// Key-frame tracks against worked values: absolute and relative tracks, catch-up over
// passed keys, pruning, application to a node and the save record.
#include "Spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Records what a track does to a node.
struct RecordingNode {
    std::vector<std::string> calls;
    Vec3 position;
    void SetRotationOrder(int32_t n) { calls.push_back("order " + std::to_string(n)); }
    void SetRotation(float x, float y, float z)
    {
        calls.push_back("rotation " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z));
    }
    void RotateX(float) { calls.push_back("rx"); }
    void RotateY(float) { calls.push_back("ry"); }
    void RotateZ(float) { calls.push_back("rz"); }
    void SetPosition(const Vec3& v) { position = v; calls.push_back("position"); }
    void Translate(const Vec3& v) { position = position + v; calls.push_back("translate"); }
};

TEST(Spline, FirstKeyAfterZeroAddsAKeyAtZero)
{
    CSpline s;
    const Vec3 p(1, 2, 3);
    s.AddKey(500, &p, nullptr, 7);
    ASSERT_EQ(2u, s.GetKeyCount());
    const CSplineKey& first = s.GetKeys().front();
    EXPECT_EQ(0u, first.m_dwTime);
    EXPECT_EQ(-1, first.m_nValue);
    EXPECT_FLOAT_EQ(0.0f, first.m_vPosition.x);
    EXPECT_EQ(0, s.GetKeys().back().m_Rotation.m_nOrder);
    EXPECT_EQ(500u, s.GetDuration());
}

TEST(Spline, AbsoluteTrackAppliedToANode)
{
    CSpline s;
    s.m_dwFlags = SPLINE_POS_ABSOLUTE | SPLINE_ROT_ABSOLUTE;
    const Vec3 a(0, 0, 0), b(10, 20, -40);
    CEuler ra, rb;
    ra.m_nOrder = rb.m_nOrder = 258;
    rb.y = 2.0f;
    s.AddKey(0, &a, &ra, 0);
    s.AddKey(1000, &b, &rb, 1);
    s.Start(2000);

    struct Case { uint32_t now; int result; float x; };
    const Case cases[] = {{2500, SPLINE_RUNNING, 5}, {3000, SPLINE_RUNNING, 10}, {3001, SPLINE_FINISHED, 10},
        {3001, SPLINE_UNCHANGED, 10}, {5000, SPLINE_FINISHED, 10}};
    RecordingNode node;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        node.calls.clear();
        EXPECT_EQ(c.result, s.Apply(c.now, &node));
        EXPECT_FLOAT_EQ(c.x, node.position.x);
        if (c.result == SPLINE_UNCHANGED) {
            EXPECT_TRUE(node.calls.empty());
        } else {
            ASSERT_EQ(3u, node.calls.size());
            EXPECT_EQ("order 258", node.calls[0]);
            EXPECT_EQ("position", node.calls[2]);
        }
    }
    EXPECT_FLOAT_EQ(-40.0f, node.position.z);
}

TEST(Spline, RelativeTrackHandsOutShares)
{
    CSpline s;
    s.m_dwFlags = SPLINE_POS_RELATIVE;
    const Vec3 d(100, 0, -8);
    s.AddKey(0, nullptr, nullptr, 0);
    s.AddKey(1000, &d, nullptr, 0);
    s.Start(10);
    Vec3 pos;
    CEuler rot;
    EXPECT_EQ(SPLINE_RUNNING, s.Step(260, &pos, &rot));
    EXPECT_FLOAT_EQ(25.0f, pos.x);
    EXPECT_EQ(SPLINE_RUNNING, s.Step(1010, &pos, &rot));
    EXPECT_FLOAT_EQ(75.0f, pos.x);
    EXPECT_FLOAT_EQ(-6.0f, pos.z);
    EXPECT_EQ(SPLINE_FINISHED, s.Step(1011, &pos, &rot));
    EXPECT_FLOAT_EQ(0.0f, pos.x);
}

TEST(Spline, CatchUpOverAPassedKeyFreesIt)
{
    CSpline s;
    s.m_dwFlags = SPLINE_POS_RELATIVE;
    const Vec3 d1(1000, 0, 0), d2(0, 1000, 0);
    s.AddKey(0, nullptr, nullptr, 0);
    s.AddKey(1000, &d1, nullptr, 0);
    s.AddKey(2000, &d2, nullptr, 0);
    s.Start(0);
    Vec3 pos;
    CEuler rot;
    EXPECT_EQ(SPLINE_RUNNING, s.Step(500, &pos, &rot));
    EXPECT_FLOAT_EQ(500.0f, pos.x);
    // From the middle of the first segment to the middle of the second: the first
    // segment's share up to 999, then the second's from 999 (two milliseconds of it
    // lie before the key at 1000 counted from the catch-up point).
    EXPECT_EQ(SPLINE_RUNNING, s.Step(1500, &pos, &rot));
    EXPECT_FLOAT_EQ(499.0f, pos.x);
    EXPECT_FLOAT_EQ(501.0f, pos.y);
    EXPECT_EQ(3u, s.GetKeyCount());   // the key at 1000 is current: nothing passed yet
    EXPECT_EQ(SPLINE_FINISHED, s.Step(2600, &pos, &rot));
    EXPECT_EQ(2u, s.GetKeyCount());   // the first and the last key stay
    EXPECT_EQ(2000u, s.GetDuration());
}

TEST(Spline, RelativeRotationsTurnBeforeMoving)
{
    CSpline s;
    s.m_dwFlags = SPLINE_ROT_RELATIVE | SPLINE_POS_RELATIVE;
    const Vec3 d(0, 0, 10);
    CEuler turn;
    turn.y = 1.0f;
    s.AddKey(0, nullptr, nullptr, 0);
    s.AddKey(100, &d, &turn, 0);
    s.Start(0);
    RecordingNode node;
    EXPECT_EQ(SPLINE_RUNNING, s.Apply(50, &node));
    const std::vector<std::string> expected = {"rx", "ry", "rz", "translate"};
    EXPECT_EQ(expected, node.calls);
    EXPECT_FLOAT_EQ(5.0f, node.position.z);
}

TEST(Spline, EmptyTracksAndEqualKeyTimes)
{
    CSpline s;
    Vec3 pos(7, 7, 7);
    CEuler rot;
    EXPECT_EQ(SPLINE_EMPTY, s.Step(100, &pos, &rot));
    EXPECT_FLOAT_EQ(7.0f, pos.x);
    EXPECT_EQ(nullptr, s.GetCurrentItem(100));

    // Keys at the same time make an empty segment, passed without a division by zero.
    s.m_dwFlags = SPLINE_POS_ABSOLUTE;
    const Vec3 a(1, 0, 0), b(2, 0, 0), c(3, 0, 0);
    s.AddKey(0, &a, nullptr, 0);
    s.AddKey(0, &b, nullptr, 0);
    s.AddKey(100, &c, nullptr, 0);
    s.Start(0);
    EXPECT_EQ(SPLINE_RUNNING, s.Step(50, &pos, &rot));
    EXPECT_TRUE(std::isfinite(pos.x));
    EXPECT_FLOAT_EQ(2.5f, pos.x);
}

TEST(Spline, SaveAndLoadKeepKeysAndElapsedTime)
{
    CSpline s;
    s.m_dwFlags = SPLINE_POS_ABSOLUTE | SPLINE_ROT_ABSOLUTE;
    const Vec3 p(1.5f, -2, 3);
    s.AddRotationKey(300, 0.5f, 0.25f, -1, 513);
    s.AddKey(900, &p, nullptr, 42);
    s.Start(1000);
    Vec3 pos;
    CEuler rot;
    s.Step(1100, &pos, &rot);

    std::vector<uint8_t> bytes;
    s.Save(bytes);
    ASSERT_EQ(16u + 36u * 3u, bytes.size());
    EXPECT_EQ(0x22u, bytes[0]);
    EXPECT_EQ(0xFFu, bytes.back());

    CSpline t;
    ASSERT_TRUE(t.Load(bytes.data(), uint32_t(bytes.size()), 50000));
    EXPECT_EQ(0x22u, t.m_dwFlags);
    EXPECT_EQ(50000u, t.m_dwLastTime);
    EXPECT_EQ(100u, t.m_dwLastTime - t.m_dwStartTime);
    std::vector<uint8_t> again;
    t.Start(1000);
    t.m_dwLastTime = 1100;
    t.Save(again);
    EXPECT_EQ(bytes, again);
    EXPECT_EQ(42, t.GetKeys().back().m_nValue);
    EXPECT_EQ(513, std::next(t.GetKeys().begin())->m_Rotation.m_nOrder);

    // The same record through a file, followed by the owner's next field.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(nullptr, f);
    ASSERT_TRUE(s.Save(f));
    std::fputc(0x5A, f);
    std::rewind(f);
    CSpline u;
    EXPECT_TRUE(u.Load(f, uint32_t(bytes.size()), 7));
    EXPECT_EQ(0x5A, std::fgetc(f));
    std::fclose(f);
}

TEST(Spline, DamagedRecordsStopAtTheirEnd)
{
    CSpline s;
    const Vec3 p(1, 1, 1);
    s.AddKey(0, &p, nullptr, 0);
    s.AddKey(100, &p, nullptr, 0);
    std::vector<uint8_t> bytes;
    s.Save(bytes);
    // Every shorter record lacks its end marker; the track stays empty.
    for (size_t n = 0; n < bytes.size(); ++n) {
        CSpline t;
        EXPECT_FALSE(t.Load(bytes.data(), uint32_t(n), 0)) << n;
        EXPECT_EQ(0u, t.GetKeyCount());
    }
    // A length far beyond the file is bounded by what the file holds.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(nullptr, f);
    std::fwrite(bytes.data(), 1, bytes.size() - 4, f);
    std::rewind(f);
    CSpline t;
    EXPECT_FALSE(t.Load(f, 0xFFFFFFF0u, 0));
    std::fclose(f);
}

} // namespace
