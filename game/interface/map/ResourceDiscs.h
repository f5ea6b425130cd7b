// The resource deposits on the top-down map: small shaded discs, each textured with one
// quarter of its resource kind's texture. One disc mesh serves every deposit and every map.
#pragma once

#include "interface/map/MapGeometry.h"

#include "3dmath.h"

#include <cstdint>
#include <vector>

struct Disc_Mesh {
    std::vector<Vec3> Model;             // nine rim points, then the centre
    std::vector<uint32_t> Colours;       // grey rim, white centre
    std::vector<uint16_t> Indices;       // nine triangles (rim i, rim i + 1, centre)
    std::vector<Point2> TexCoords[4];    // one quarter of the texture each
};

// The shared mesh, built on the first call and kept for the program's run.
const Disc_Mesh& DiscMesh();
// The texture-coordinate set of a resource kind: 4 -> 2, 5 -> 3, 9 -> 1, every other -> 0.
int DiscTextureSet(int nKind);
