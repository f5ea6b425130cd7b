// The music of the starter data: one theme of looping segments in A minor, each
// a whole number of measures long so that the player can switch between them at
// any measure boundary. Segment 0 is calm (menus); 1 to 3 climb in intensity.
#pragma once

#include <cstdint>
#include <vector>

namespace musicmake {

constexpr uint32_t SAMPLE_RATE = 22050;

struct SegmentPlan {
    int intensity = 0;       // 0 calm .. 3 fierce
    int measures = 8;
    int beatsPerMeasure = 4;
    int tempo = 96;          // beats a minute
};

struct StereoSamples {
    std::vector<float> left, right;
};

// Composes and renders one segment as a seamless loop (the ringing of the last
// notes is folded into the start).
StereoSamples ComposeSegment(const SegmentPlan& plan);

// Length in samples of one measure of the plan.
uint32_t MeasureFrames(const SegmentPlan& plan);

} // namespace musicmake
