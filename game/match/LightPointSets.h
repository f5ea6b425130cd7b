// The night lights of a match: per player two pairs of point sets (a small and a large
// light) that the slice loop fills with the positions of the lights to show at night.
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <utility>
#include <vector>

class C3DObject;

class CLightPointSet {
public:
    CLightPointSet(float r, float g, float b, float fParam1, float fParam2, float fParam3, float fParam4);
    // Detaches and deletes its light objects and its drawing object.
    ~CLightPointSet();
    CLightPointSet(const CLightPointSet&) = delete;
    CLightPointSet& operator=(const CLightPointSet&) = delete;

    std::vector<C3DObject*> m_Lights;     // light objects shown now
    std::vector<Vec3> m_Points;
    std::vector<int32_t> m_Indices;
    C3DObject* m_pObject = nullptr;       // draws the set
    std::vector<Vec3> m_Triangles;        // what the triangulation gives
    std::vector<int32_t> m_TriangleIndices;
    float m_afColour[3] = {};
    float m_afParams[4] = {};
    int32_t m_bNotAttached = 1;           // 0: m_pObject hangs under the scene root
};

typedef std::pair<CLightPointSet*, CLightPointSet*> LightPointSetPair;
extern std::vector<LightPointSetPair> g_LightPointSets;

// Destroys every point set and empties the list.
void DestroyLightPointSets();
// The night-light colour of a player colour 0x00BBGGRR: each byte / 255 for the local
// player and / 765 for the others, times 1.3, scaled down so that none exceeds 1.
void GetNightLightColour(uint32_t dwColour, bool bLocalPlayer, float afOut[3]);
// Two pairs for a player: {small, large} and again, the large sets with (150, 200, 1000,
// 1.5), the small ones with (80, 40, 1000, 0.5).
void CreatePlayerLightPointSets(const float afColour[3]);
