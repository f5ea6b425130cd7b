/*
 * Checks picking at three levels: a segment against one triangle, the nearest hit across models,
 * and the 2D triangle test against its XZ counterpart. PickModelTriangles takes the segment and
 * the viewport from globals, which must be set before the call. The nearest distance so far passes
 * from call to call through its last argument, and the hit point comes back in g_vPickPoint.
 */
#include "Picking.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A model of one triangle in the plane z = 0 facing -z (towards a segment from z = -10).
struct OneTriangleModel {
    // Each vertex is 8 floats, of which the first three are the position. The view points into
    // this object's own members, so a copy would still refer to the original.
    float vertices[3][8] = {};
    std::vector<uint16_t> indices{0, 1, 2};
    PickModelView view;
    OneTriangleModel(const Vec3& a, const Vec3& b, const Vec3& c)
    {
        const Vec3* v[3] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i)
            std::memcpy(vertices[i], v[i], sizeof(Vec3));
        view.pVertices = reinterpret_cast<const uint8_t*>(vertices);
        view.dwVertexCount = 3;
        view.faceGroups.push_back(&indices);
    }
};

const Vec3 A(0, 0, 0), B(0, 10, 0), C(10, 0, 0);

} // namespace

TEST(Picking, SegmentAgainstTriangle)
{
    const Vec3 s(2, 2, -10), e(2, 2, 10);
    // t is the fraction of the segment: from z = -10 to 10 the plane z = 0 lies at 0.5. The
    // slanted edge is x + y = 10; the test allows a little beyond it, so 10.04 still hits while 16
    // misses.
    struct Case {
        const char* what;
        Vec3 s, e, a, b, c;
        bool hit;
        float t;
    } cases[] = {
        {"through the middle, facing the start", s, e, A, B, C, true, 0.5f},
        {"same triangle, other winding", s, e, A, C, B, false, 0},
        {"ends before the triangle", s, Vec3(2, 2, -1), A, B, C, false, 0},
        {"starts behind it", Vec3(2, 2, 1), Vec3(2, 2, 10), A, B, C, false, 0},
        {"lies in its plane", Vec3(-5, 1, 0), Vec3(15, 1, 0), A, B, C, false, 0},
        {"clearly outside an edge", Vec3(8, 8, -10), Vec3(8, 8, 10), A, B, C, false, 0},
        {"just outside an edge", Vec3(5.02f, 5.02f, -10), Vec3(5.02f, 5.02f, 10), A, B, C, true, 0.5f},
    };
    for (const Case& c : cases) {
        const PickResult r = IntersectRayTriangle(c.s, c.e, c.a, c.b, c.c);
        EXPECT_EQ(r.bHit != 0, c.hit) << c.what;
        if (c.hit) {
            EXPECT_FLOAT_EQ(r.t, c.t) << c.what;
        }
    }
}

TEST(Picking, NearestHitAcrossModels)
{
    // The viewport pointer addresses a plain int, so nothing called here may read through it as a
    // CViewport.
    static int viewport;
    g_pPickViewport = reinterpret_cast<CViewport*>(&viewport);
    g_vPickRayStart = Vec3(2, 2, -10);
    g_vPickRayEnd = Vec3(2, 2, 10);
    OneTriangleModel model(A, B, C);
    C3DMatrix far(1), nearer(1);
    far._43 = -2.0f;    // crosses at z = -2: t = 0.4
    nearer._43 = -4.0f; // crosses at z = -4: t = 0.3

    // Starts above any possible t, as hits lie between 0 and 1.
    float nearest = 10000.0f;
    EXPECT_TRUE(PickModelTriangles(&model.view, &far, &nearest));
    EXPECT_TRUE(PickModelTriangles(&model.view, &nearer, &nearest));
    EXPECT_FLOAT_EQ(nearest, 0.3f);
    EXPECT_FLOAT_EQ(g_vPickPoint.z, -4.0f);

    // Now the nearer model goes first: the other one's 0.4 does not beat 0.3, so the call reports
    // nothing and keeps the hit point.
    nearest = 10000.0f;
    EXPECT_TRUE(PickModelTriangles(&model.view, &nearer, &nearest));
    EXPECT_FALSE(PickModelTriangles(&model.view, &far, &nearest));
    EXPECT_FLOAT_EQ(g_vPickPoint.z, -4.0f);

    // No viewport, a viewport without its 3D viewport, a matrix that is not affine,
    // or a damaged index: nothing.
    C3DMatrix projective(1);
    projective._34 = 1.0f;
    nearest = 10000.0f;
    EXPECT_FALSE(PickModelTriangles(&model.view, &projective, &nearest));
    SetPickViewportTest([](const CViewport*) { return false; });
    EXPECT_FALSE(PickModelTriangles(&model.view, &far, &nearest));
    SetPickViewportTest(nullptr);
    model.indices = {0, 1, 7};
    EXPECT_FALSE(PickModelTriangles(&model.view, &far, &nearest));
    g_pPickViewport = nullptr;
    // Good indices again, so that only the missing viewport can cause the next refusal.
    model.indices = {0, 1, 2};
    EXPECT_FALSE(PickModelTriangles(&model.view, &far, &nearest));
    EXPECT_EQ(nearest, 10000.0f);
}

TEST(Picking, PointInTriangle2DMatchesTheXZTest)
{
    // Axes 0 and 2 select x and z. The corners differ in y, so reading the wrong axis would show.
    const Vec3 a(0, 5, 0), b(0, 1, 10), c(10, 2, 0);
    for (float x = -2; x <= 12; x += 1.5f)
        for (float z = -2; z <= 12; z += 1.5f) {
            const Vec3 p(x, 0, z);
            EXPECT_EQ(PointInTriangle2D(0, 2, &a.x, &b.x, &c.x, &p.x), PointInTriangleXZ(x, z, &a, &b, &c)) << x << "," << z;
        }
}
