// The ellipsoid generator.
#include "FvfMesh.h"

#include <cmath>
#include <cstdint>

// Walks the ellipsoid in bands from +y to -y, writing each as a zigzag of upper and lower ring
// vertices; unit-sphere directions are scaled by the radii for positions and kept unscaled as
// normals.
void GenerateEllipsoid(UINT rings, UINT segments, float rx, float ry, float rz, D3DVERTEX** ppOut, DWORD* pCount)
{
    if (!ppOut || !pCount)
        return;
    *ppOut = nullptr;
    *pCount = 0;
    // A band has a vertex pair at each segment edge, both ends included: 2 rings of 4 segments
    // give 2 * 2 * 5 = 20.
    const uint64_t count = 2ull * rings * (uint64_t(segments) + 1);
    if (rings == 0 || segments == 0 || count > UINT32_MAX)
        return;

    // One step below pi and 2 pi, as the ring and segment angles have always been.
    const float dTheta = 3.1415925f / float(rings);
    const float dPhi = 6.283185f / float(segments);

    D3DVERTEX* v = new D3DVERTEX[count];
    D3DVERTEX* out = v;
    auto put = [&out, rx, ry, rz](float s, float c, float sinPhi, float cosPhi, float u, float tv) {
        const float nx = sinPhi * s, ny = c, nz = cosPhi * s;
        *out++ = D3DVERTEX{rx * nx, ry * ny, rz * nz, nx, ny, nz, u, tv};
    };
    for (UINT i = 0; i < rings; ++i) {
        const float s0 = std::sin(float(i) * dTheta), c0 = std::cos(float(i) * dTheta);
        const float s1 = std::sin(float(i + 1) * dTheta), c1 = std::cos(float(i + 1) * dTheta);
        const float v0 = float(i) / float(rings), v1 = float(i + 1) / float(rings);
        // The last step returns to the first direction, up to rounding, but with u = -1, so the
        // texture closes at the seam.
        for (UINT j = 0; j <= segments; ++j) {
            const float sinPhi = std::sin(float(j) * dPhi), cosPhi = std::cos(float(j) * dPhi);
            const float u = -float(j) / float(segments);
            put(s0, c0, sinPhi, cosPhi, u, v0);
            put(s1, c1, sinPhi, cosPhi, u, v1);
        }
    }
    *ppOut = v;
    *pCount = DWORD(count);
}
