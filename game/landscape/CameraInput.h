// What the cameras read of the player's input: held-key intervals, the keyboard and mouse
// state the input code keeps, and the small shared helpers of camera control.
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <utility>
#include <vector>

// A sorted list of (start, end) time pairs in seconds, an open flag (the last pair still
// grows) and a window length.
class IntervalList {
public:
    void Clear() { m_Intervals.clear(); }
    bool Empty() const { return m_Intervals.empty(); }
    void Add(float fStart, float fEnd) { m_Intervals.emplace_back(fStart, fEnd); }
    // Sorts by start then end, drops pairs that end before they start, merges overlaps.
    void Normalise();
    // Total length of the intervals clipped to lo..hi.
    float LengthWithin(float fLo, float fHi) const;
    float TotalLength() const;
    // Drops intervals that end before from and clips the first that overlaps it.
    void Trim(float fFrom);
    void Union(const IntervalList& other);
    static void Unite(IntervalList* pOut, const IntervalList& a, const IntervalList& b);
    static void Intersect(IntervalList* pOut, const IntervalList& a, const IntervalList& b);

    std::vector<std::pair<float, float>> m_Intervals;
    bool m_bOpen = false;
    float m_fWindow = 5.0f;
};

// The intervals between from and to (seconds) during which the key was held.
void GetKeyIntervals(IntervalList* pOut, int nKey, float fFrom, float fTo);
// Pitch and yaw that look along v (roll 0); zero angles for a vector under 1e-7.
void DirectionToRotation(Vec3* pOut, const Vec3* pV);

// The keyboard and mouse state the input code keeps.
extern uint8_t g_abKeyboardState[256];   // bit 0x80 while a key is down (DirectInput codes)
extern bool g_bAltDown;                  // either Alt key down
extern bool g_bCtrlDown;                 // either Ctrl key down
extern bool g_bRightDrag;                // a right-button camera drag is in progress
struct MousePoint {
    int32_t x;
    int32_t y;
};
extern MousePoint g_ptLastMouse;

// Colour conversions: hue in degrees (0..360, -1 for grey), saturation and value 0..1.
void RgbToHsv(float afOut[3], float r, float g, float b);
void HsvToRgb(float afOut[3], float fHue, float fSaturation, float fValue);

struct IDirect3DDevice3;
// Render states of the markers drawn over the scene: on = no culling, no fog, additive
// blending and the marker texture; off = culling counter-clockwise, blending off, fog on.
void SetMarkerRenderStates(IDirect3DDevice3* pDevice, bool bOn);
