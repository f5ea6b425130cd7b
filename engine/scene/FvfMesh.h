// Meshes in Direct3D's flexible vertex format: the vertices kept per element (positions,
// normals, colours, texture coordinates) beside one interleaved byte list in the order
// the device expects for the format flags; an indexed mesh adds a primitive type and an
// index list. Also the ellipsoid generator the cameras use.
#pragma once

#include "3dmath.h"

#include "win/d3d.h"
#include "win/windows.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

// The format flags of m_dwFVF (Direct3D's D3DFVF bits).
enum : uint32_t {
    FVF_POSITION_MASK = 0x00E,
    FVF_NORMAL = 0x010,
    FVF_DIFFUSE = 0x040,
    FVF_SPECULAR = 0x080,
    FVF_TEX1 = 0x100,
    // Position, normal and one texture set: the layout of D3DVERTEX.
    FVF_VERTEX = 0x112,
};

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// TPosition is Vec3, or Vec4 for vertices with a fourth position component.
template <typename TPosition>
struct CFvfMeshOf {
    int32_t m_nVertices = 0;
    uint8_t m_bDirty = 1;
    std::vector<uint8_t> m_Packed;
    uint32_t m_dwBufferTag = 0;
    uint32_t m_dwFVF = 0;
    std::vector<TPosition> m_Positions;
    std::vector<Vec3> m_Normals;
    std::vector<uint32_t> m_Diffuse;
    std::vector<uint32_t> m_Specular;
    // Only set 0 is used.
    std::array<std::vector<std::pair<float, float>>, 8> m_TexCoords;

    bool HasPosition() const { return (m_dwFVF & FVF_POSITION_MASK) != 0; }
    bool HasNormal() const { return (m_dwFVF & FVF_NORMAL) != 0; }
    bool HasDiffuse() const { return (m_dwFVF & FVF_DIFFUSE) != 0; }
    bool HasSpecular() const { return (m_dwFVF & FVF_SPECULAR) != 0; }
    bool HasTexCoords() const { return (m_dwFVF & FVF_TEX1) != 0; }
};

using CFvfMesh = CFvfMeshOf<Vec3>;
using CFvfMeshXYZW = CFvfMeshOf<Vec4>;

enum : uint32_t {
    PRIMITIVE_TRIANGLE_LIST = 4,
    PRIMITIVE_TRIANGLE_STRIP = 5,
};

struct CIndexedMesh {
    uint32_t m_dwFirst = 0;
    uint32_t m_dwPrimitiveType = 0;
    CFvfMesh m_Vertices;
    // Empty for a primitive drawn without indices.
    std::vector<uint16_t> m_Indices;
    // Room for the device's strided vertex record (twelve pointer and stride pairs).
    std::array<uint8_t, 96> m_StridedData = {};
    uint32_t m_dwLast = 0;
    uint8_t m_bFlag = 0;
};

// An ellipsoid of rings x segments about the origin with the radii rx, ry, rz, as one
// strip of 2 x rings x (segments + 1) vertices: each ring band is a strip of its own,
// running from the pole at +y (first vertex) to the pole at -y, and each band ends where
// the next begins. Normals are those of the unit sphere; u runs from 0 down to -1 around
// the y axis, v from 0 at +y to 1 at -y. *ppOut is allocated with new[] for the caller to
// delete[]; with no ring or no segment, or more vertices than a DWORD counts, it is null
// and *pCount is 0.
void GenerateEllipsoid(UINT rings, UINT segments, float rx, float ry, float rz, D3DVERTEX** ppOut, DWORD* pCount);
