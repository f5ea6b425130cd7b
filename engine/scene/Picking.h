// Picking: the nearest triangle of the models under a screen point. The viewport sets
// the pick segment in world space and asks every model on its path; the nearest hit
// across all models of one pick is left in g_vPickPoint.
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <vector>

struct CViewport;

// What picking reads of a model: vertices of a given stride (32 bytes in the model
// files) whose first three floats are the position, and face groups of 16-bit vertex
// indices, three per triangle.
struct PickModelView {
    const uint8_t* pVertices = nullptr;
    uint32_t dwVertexCount = 0;
    uint32_t dwStride = 32;
    std::vector<const std::vector<uint16_t>*> faceGroups;
};

struct PickResult {
    uint8_t bHit;
    float t;
};

extern CViewport* g_pPickViewport;
extern Vec3 g_vPickRayStart;
extern Vec3 g_vPickRayEnd;
extern Vec3 g_vPickPoint;

// The scene code tells picking whether a viewport has its Direct3D viewport; without
// this hook every viewport counts as having one.
typedef bool (*ViewportReadyFn)(const CViewport* pViewport);
void SetPickViewportTest(ViewportReadyFn pfn);

bool PickModelTriangles(const PickModelView* pModel, const C3DMatrix* pWorld, float* pNearest);
PickResult IntersectRayTriangle(const Vec3& s, const Vec3& e, const Vec3& a, const Vec3& b, const Vec3& c);
bool PointInTriangle2D(int i, int j, const float* a, const float* b, const float* c, const float* p);
Vec3* VectorNormalize(Vec3* out, const Vec3* v);
Vec3* VectorCross(Vec3* out, const Vec3* a, const Vec3* b);
Vec3* TriangleNormal(Vec3* out, const Vec3* a, const Vec3* b, const Vec3* c);
// v x M in a per-thread result that the next call overwrites.
const Vec3* TransformToStatic(const Vec3* v, const C3DMatrix* m);
// Inverse of an affine matrix; null when the fourth column differs from (0,0,0,1) by
// more than 0.001 or the matrix is singular.
C3DMatrix* AffineMatrixInverse(C3DMatrix* dst, const C3DMatrix* src);
