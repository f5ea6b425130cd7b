// Vehicle tracks: thin dark lines burnt into the ground texture of the tile a vehicle
// drives over. The movers append segments to the tile's list; the tile paints them when
// it is drawn, one tile per 900 ms of render time for the whole landscape, and forgets
// them. Every further pass over a texel darkens it one more step, down to a floor.
#pragma once

#include "3dmath.h"

#include "landscape/GroundTexels.h"

#include <cstdint>
#include <vector>

class CLandscapeTile;

struct TrackSegment {
    Vec3 vFrom;    // the vehicle's position at the previous slice
    Vec3 vTo;      // its position now
    float fWidth;  // a hint of the producer; the painter draws every segment alike
};

// The render time of the last paint pass (all tiles), and the least time between passes.
extern uint32_t g_dwLastTrackPaint;
constexpr uint32_t kTrackPaintInterval = 900;
// Set by the first paint call of the program, which consults "NOTRACKS" once.
extern bool g_bTrackDefineRead;

// Draws the segments into the locked texture whose texels cover the world rectangle
// (fLeft, fTop)-(fRight, fBottom) in x and z: end points map to texels (clamped onto the
// border) and every texel of the integer line between them is darkened one step.
void DrawTrackSegments(const CLockedTexels& texels, const TexelLayout& layout, float fLeft, float fTop,
                       float fRight, float fBottom, const std::vector<TrackSegment>& segments);

// One step darker: each colour field above 1 loses 1; the bits outside the fields stay.
uint16_t DarkenTrackTexel(const TexelLayout& layout, uint16_t w);

// The tile's pass over its pending segments (called when the tile is drawn). The first
// call of the program switches ground marks off for good when "NOTRACKS" is defined.
void PaintTracks(CLandscapeTile* pTile);
