// The waving landscape: the tile vertices inside areas of marked map cells (bit 0x20 of the
// level's terrain map) wobble in three dimensions, more where the area is wider, with a motion
// that repeats after 4096 / 30 seconds of real time.
//
// The motion is only seen: the tiles draw moved copies of their vertices, while the ground's
// heights, which the world reads, stay those of the level. It draws from the presentation
// generator and runs on real time, never the game clock.
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <utility>
#include <vector>

class CLandscapeTile;
struct LndByteGrid;

// The side of the animation's grid of points over the level.
constexpr int kVertexGridSide = 65;
// Entries of the offset table; the index wraps with a 12-bit mask.
constexpr int kVertexNoiseEntries = 4096;
// The terrain map bit of the cells whose vertices move.
constexpr uint8_t kWavingCellBit = 0x20;

class CLandscapeVertexAnimation {
public:
    // One moved vertex: the tile, the vertex's number, its phase in the table, its amplitude
    // and the position it moves about.
    struct AnimatedVertex {
        CLandscapeTile* pTile;
        int nVertex;
        int nPhase;
        float fAmplitude;
        Vec3 vBase;
    };

    // Builds the animation of the tiles over the level's terrain map; nothing moves without
    // tiles or marks. The tiles then draw copies of their vertices.
    CLandscapeVertexAnimation(const std::vector<CLandscapeTile*>& tiles, const LndByteGrid& map);
    // The tiles draw their own vertices again.
    ~CLandscapeVertexAnimation();
    CLandscapeVertexAnimation(const CLandscapeVertexAnimation&) = delete;
    CLandscapeVertexAnimation& operator=(const CLandscapeVertexAnimation&) = delete;

    // Every moved vertex to its place at the time (milliseconds of real time).
    void Animate(int nTime);

    const std::vector<AnimatedVertex>& Vertices() const { return m_Vertices; }
    const Vec3& Noise(int i) const { return m_aNoise[size_t(i)]; }

private:
    std::vector<CLandscapeTile*> m_Tiles;   // those whose vertices move
    std::vector<AnimatedVertex> m_Vertices;
    std::vector<Vec3> m_aNoise;
    uint32_t m_dwStartTime = 0;
};

// Every vertex of the tiles within 0.1 of (x, z) in x and z: (tile, vertex number).
void FindVerticesAt(const std::vector<CLandscapeTile*>& tiles, float x, float z,
                    std::vector<std::pair<CLandscapeTile*, int>>* pOut);

// The level's animation (null: none).
extern CLandscapeVertexAnimation* g_pLandscapeVertexAnimation;
// Lets the level's animation go (before its tiles go).
void ReleaseLandscapeVertexAnimation();
