// Flexible-vertex-format meshes: empty meshes as constructed, and the ellipsoid's vertex
// count, pole, normals, radii, texture coordinates and joined bands.
#include "FvfMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Owns the generated array and frees it with delete[]. The count starts at a value no test
// expects, so a generator that doesn't write it is noticed.
struct Ellipsoid {
    std::unique_ptr<D3DVERTEX[]> v;
    DWORD count = 0xFFFFFFFF;
};

// The three default radii differ, so mixed-up axes can't pass unseen.
Ellipsoid Generate(UINT rings, UINT segments, float rx = 2.0f, float ry = 3.0f, float rz = 4.0f)
{
    // Deliberately not null: the generator has to overwrite it even when it makes no vertices. If
    // it didn't, the unique_ptr would try to free address 1.
    D3DVERTEX* p = reinterpret_cast<D3DVERTEX*>(1);
    Ellipsoid e;
    GenerateEllipsoid(rings, segments, rx, ry, rz, &p, &e.count);
    e.v.reset(p);
    return e;
}

TEST(FvfMesh, ConstructedEmpty)
{
    CFvfMesh mesh;
    EXPECT_EQ(0, mesh.m_nVertices);
    EXPECT_EQ(1, mesh.m_bDirty);
    EXPECT_EQ(0u, mesh.m_dwBufferTag);
    EXPECT_EQ(0u, mesh.m_dwFVF);
    EXPECT_TRUE(mesh.m_Packed.empty() && mesh.m_Positions.empty() && mesh.m_TexCoords[7].empty());
    EXPECT_FALSE(mesh.HasPosition());

    // The Has... answers come from the format flags alone; the vertex arrays are still empty here.
    mesh.m_dwFVF = FVF_VERTEX;
    EXPECT_TRUE(mesh.HasPosition() && mesh.HasNormal() && mesh.HasTexCoords());
    EXPECT_FALSE(mesh.HasDiffuse() || mesh.HasSpecular());

    CFvfMeshXYZW xyzw;
    EXPECT_EQ(1, xyzw.m_bDirty);
    // Four packed floats per position, with no padding.
    static_assert(sizeof(xyzw.m_Positions[0]) == 16);

    CIndexedMesh indexed;
    EXPECT_EQ(0u, indexed.m_dwFirst);
    EXPECT_EQ(0u, indexed.m_dwLast);
    EXPECT_EQ(0, indexed.m_bFlag);
    EXPECT_TRUE(indexed.m_Indices.empty());
    for (uint8_t b : indexed.m_StridedData)
        ASSERT_EQ(0, b);
}

TEST(Ellipsoid, SevenBySevenStartsAtTheUpperPole)
{
    Ellipsoid e = Generate(7, 7);
    // Seven bands of 2 * (7 + 1) vertices: each band has an upper and a lower vertex at every
    // segment border, and the first border is repeated to close the ring.
    ASSERT_EQ(112u, e.count);
    ASSERT_TRUE(e.v);
    const D3DVERTEX& pole = e.v[0];
    EXPECT_FLOAT_EQ(0.0f, pole.x);
    EXPECT_FLOAT_EQ(3.0f, pole.y);
    EXPECT_FLOAT_EQ(0.0f, pole.z);
    EXPECT_FLOAT_EQ(1.0f, pole.ny);
    EXPECT_FLOAT_EQ(0.0f, pole.tu);
    EXPECT_FLOAT_EQ(0.0f, pole.tv);
    // The last vertex is the lower pole, up to rounding of the angle one step short of pi.
    const D3DVERTEX& last = e.v[111];
    EXPECT_NEAR(-3.0f, last.y, 1e-5f);
    EXPECT_NEAR(0.0f, last.x, 1e-5f);
    // tu runs downwards from 0 to -1 around the ring, while tv runs from 0 to 1 from pole to pole.
    EXPECT_FLOAT_EQ(-1.0f, last.tu);
    EXPECT_FLOAT_EQ(1.0f, last.tv);
}

TEST(Ellipsoid, BandsJoinNormalsAreUnitAndPositionsScaleByRadius)
{
    const UINT rings = 7, segments = 7;
    Ellipsoid e = Generate(rings, segments);
    ASSERT_EQ(112u, e.count);
    const DWORD band = 2 * (segments + 1);
    // Stops one band early because each step looks at the start of the following band. For band 0
    // that compares vertex 15 with vertex 16.
    for (UINT i = 0; i + 1 < rings; ++i) {
        const D3DVERTEX& end = e.v[(i + 1) * band - 1];
        const D3DVERTEX& next = e.v[(i + 1) * band];
        EXPECT_NEAR(end.x, next.x, 1e-5f) << "band " << i;
        EXPECT_NEAR(end.y, next.y, 1e-5f) << "band " << i;
        EXPECT_NEAR(end.z, next.z, 1e-5f) << "band " << i;
    }
    for (DWORD k = 0; k < e.count; ++k) {
        const D3DVERTEX& v = e.v[k];
        EXPECT_NEAR(1.0f, std::sqrt(v.nx * v.nx + v.ny * v.ny + v.nz * v.nz), 1e-5f) << k;
        // Each position is the normal scaled by the radius of its axis, so the normal is the
        // direction on the unit sphere, not the perpendicular of the stretched surface.
        EXPECT_FLOAT_EQ(2.0f * v.nx, v.x) << k;
        EXPECT_FLOAT_EQ(3.0f * v.ny, v.y) << k;
        EXPECT_FLOAT_EQ(4.0f * v.nz, v.z) << k;
    }
    // Within a band the vertices alternate between its upper and lower ring.
    EXPECT_FLOAT_EQ(0.0f, e.v[2].tv);
    // Vertex 3 is on the lower ring, one of seven rings down and one of seven segments round.
    EXPECT_FLOAT_EQ(1.0f / 7.0f, e.v[3].tv);
    EXPECT_FLOAT_EQ(-1.0f / 7.0f, e.v[3].tu);
}

TEST(Ellipsoid, NoRingOrNoSegmentGivesNoVertices)
{
    struct Case {
        UINT rings, segments;
    } cases[] = {{0, 7}, {7, 0}, {0, 0}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const Case& c : cases) {
        Ellipsoid e = Generate(c.rings, c.segments);
        EXPECT_EQ(0u, e.count) << c.rings << " x " << c.segments;
        EXPECT_FALSE(e.v) << c.rings << " x " << c.segments;
    }
    Ellipsoid one = Generate(1, 1);
    // The smallest shape: one band with 2 * (1 + 1) vertices.
    EXPECT_EQ(4u, one.count);
    // Both outputs may be null; there is nothing to compare, the call only has to return.
    GenerateEllipsoid(7, 7, 1, 1, 1, nullptr, nullptr);
}

} // namespace
