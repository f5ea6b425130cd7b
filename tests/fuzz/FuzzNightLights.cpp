// libFuzzer entry: any floats (undefined and infinite ones too) as the sources of the night
// lights. The sweep alone writes only into the room it is given and names only input points;
// a light group merges the first 150 of the same sources (enough for every path of the
// merging, and quick) and makes at most one light per source. The first
// two bytes (little-endian, 0..2047) are the room of the sweep's buffer and the group's number
// of lights; the rest are floats, four per source (x, y, z, radius).
#include "interface/map/VoronoiSweep.h"
#include "match/LightPointSets.h"

#include "LightObject.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* pszWhat)
{
    std::fprintf(stderr, "night lights fuzz target: %s\n", pszWhat);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const int32_t nRoom = (data[0] | data[1] << 8) & 0x7FF;
    std::vector<float> floats((size - 2) / sizeof(float));
    if (!floats.empty()) std::memcpy(floats.data(), data + 2, floats.size() * sizeof(float));
    const size_t nSources = floats.size() / 4;
    if (nSources > 700) return 0;
    const size_t nGroupSources = std::min(nSources, size_t(150));

    // The sweep over the ground plane (x and z of every source), into a buffer of exactly its
    // room, so that a write past it is caught.
    std::vector<float> ground;
    for (size_t i = 0; i < nSources; ++i) {
        ground.push_back(floats[4 * i]);
        ground.push_back(floats[4 * i + 2]);
    }
    std::vector<int32_t> triangles(size_t(nRoom) * 3);
    int32_t nTriangles = -1;
    Triangulate(ground.data(), ground.data() + ground.size(), &nTriangles, triangles.data(), nRoom);
    if (nSources == 0 && nTriangles != -1) Fail("a count written without a point");
    if (nSources > 0 && (nTriangles < 0 || nTriangles > nRoom)) Fail("a count outside the room");
    for (int32_t i = 0; i < 3 * std::max(nTriangles, 0); ++i)
        if (triangles[size_t(i)] < 0 || triangles[size_t(i)] >= int32_t(nSources)) Fail("a site that is no input");

    // The same sources through a light group of the main view.
    CLightGroup group(Vec3(1.0f, 1.0f, 1.0f), 80.0f, 40.0f, 1000.0f, 0.5f, 0);
    for (size_t i = 0; i < nGroupSources; ++i) {
        group.m_Positions.push_back(Vec3(floats[4 * i], floats[4 * i + 1], floats[4 * i + 2]));
        group.m_Radii.push_back(floats[4 * i + 3]);
    }
    try {
        group.CalculateDelaunayTriangulation(unsigned(nRoom));
    } catch (const char* pszWhat) {
        // Asked for no light at all, the merging gives up by its loop guard.
        if (nRoom != 0 || std::strcmp(pszWhat, "loop sentry") != 0) Fail("an unexpected exception");
        return 0;
    }
    if (group.m_Lights.size() > nGroupSources) Fail("more lights than sources");
    for (C3DLightObject* p : group.m_Lights)
        if (p->pParent != group.m_pNode) Fail("a light outside the group's node");
    return 0;
}
