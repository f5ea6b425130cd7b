// The night lights: a light group takes any number of light sources (a position and a radius
// each), thins them towards a target number by merging the two closest neighbours again and
// again (neighbours are the edges of the Delaunay triangulation of the sources' ground
// positions), and shows one point light per surviving source under its own node, in one
// viewport. The match keeps per player two pairs of groups for the main view, which the
// night-light mesh between slices fills with the units near the camera; the top-down map
// keeps a group of its own. All of it is presentation: nothing here feeds the world.
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <utility>
#include <vector>

class C3DObject;
class C3DLightObject;

struct LightPoint {
    float fRadius = 0.0f;
    Vec3 vPosition;
    float r = 1.0f, g = 1.0f, b = 1.0f; // 0.0 .. 1.0
};

struct MeshTriangle {
    int32_t an[3] = {0, 0, 0};
};

struct MeshEdge {
    float fLength = 0.0f;
    int32_t nFirst = 0;
    int32_t nSecond = 0;
};

struct LightMesh {
    std::vector<MeshTriangle> m_Triangles;
    std::vector<LightPoint> m_Points;
    void Clear()
    {
        m_Triangles.clear();
        m_Points.clear();
    }
};

// The triangles of the last triangulation: three site numbers each.
constexpr int32_t kTriangleBufferRoom = 1000;
struct TriangleBuffer {
    int32_t anSites[kTriangleBufferRoom * 3] = {};
    int32_t nTriangles = 0;
};
extern TriangleBuffer g_TriangleBuffer;

// Lights of a group that has the local player's first building, whose owner has no power
// station, or no building at all.
constexpr uint32_t kNightLightFixedColour = 0x323264;

class CLightGroup {
public:
    // Creates and shows the node; a group of viewport 0 hangs it under the main scene's root
    // (when there is one). The top-down map's group is ((1, 1, 1), 400, 400, 2000, 0.5, 2).
    CLightGroup(const Vec3& vColour, float fRadius, float fMinRange, float fMaxRange, float fHeightFactor,
                int nViewport);
    // Removes the lights, takes the node out of the scene and deletes it.
    ~CLightGroup();
    CLightGroup(const CLightGroup&) = delete;
    CLightGroup& operator=(const CLightGroup&) = delete;

    // Detaches and deletes every light of the last run.
    void RemoveLights();
    // Rebuilds the lights from the positions and radii: at most nMaxLights of them (and at
    // most half the sources, but never fewer than 2 when merging), merged along the shortest
    // edges of the triangulation. The inputs stay as they are; throws the C string
    // "loop sentry" when the merging cannot reach its target (nMaxLights 0).
    void CalculateDelaunayTriangulation(unsigned nMaxLights);
    // What the callers do after a run: the mesh, the positions and the radii emptied.
    void ClearInputs();

    std::vector<C3DLightObject*> m_Lights;   // owned: the lights of the last run
    std::vector<Vec3> m_Positions;           // input: one position per source
    std::vector<float> m_Radii;              // input: one radius per position
    C3DObject* m_pNode = nullptr;            // owned: the lights hang under it
    LightMesh m_Mesh;                        // the triangulation of the last run
    Vec3 m_vColour;
    float m_fRadius = 0.0f;
    float m_fMinRange = 0.0f;
    float m_fMaxRange = 0.0f;
    float m_fHeightFactor = 0.0f;            // a light stands this many ranges above the ground
    int32_t m_nViewport = 0;
};

// The sphere that holds both: the point t of the way from a to b, the radius reaching the
// farther of the two spheres, the colour as far between theirs.
LightPoint MergeLightPoints(const LightPoint& a, const LightPoint& b, float t);

// The main view's groups, per player {small, large} twice.
typedef std::pair<CLightGroup*, CLightGroup*> LightGroupPair;
extern std::vector<LightGroupPair> g_LightGroups;

// Destroys every group and empties the list.
void DestroyLightGroups();
// The night-light colour of a player colour 0x00BBGGRR: each byte / 255 for the local
// player and / 765 for the others, times 1.3, scaled down so that none exceeds 1.
void GetNightLightColour(uint32_t dwColour, bool bLocalPlayer, float afOut[3]);
// Two pairs for a player: {small, large} and again, the large groups with (150, 200, 1000,
// 1.5), the small ones with (80, 40, 1000, 0.5), all of viewport 0.
void CreatePlayerLightGroups(const float afColour[3]);

// The night-light mesh of the main view, once per frame between slices, at the hour of the
// game day fHour (0..24): at night, at most once per 1000 ms of game time (every time with
// bForce), the units near the main camera light the ground: buildings through the first
// group of the second pair, the others through the first group of the first pair, at most
// 20 lights each. By day nothing changes.
void UpdateNightLightMesh(float fHour, bool bForce = false);
// The mesh's clock starts again (a new match).
void ResetNightLightMesh();
