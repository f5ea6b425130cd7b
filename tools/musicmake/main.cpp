// musicmake: makes the music of the starter data: for each segment of the theme
// a wave loop "NAME.wav" and, beside it, "NAME.txt" with its tempo and measure
// length, as the music player reads them for the segment "NAME.sgt".
//   musicmake OUTPUT_FOLDER
#include "MusicComposer.h"
#include "ToolFiles.h"
#include "WaveFile.h"

#include <cstdio>
#include <filesystem>

namespace {

struct Segment {
    const char* name;
    int intensity;
};

// Template 1 plays in the menus; 2 to 4 as a match grows fiercer.
const Segment SEGMENTS[] = {{"kv_menu", 0}, {"kv_patrol", 1}, {"kv_skirm", 2}, {"kv_battle", 3}};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: musicmake OUTPUT_FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    for (const Segment& s : SEGMENTS) {
        musicmake::SegmentPlan plan;
        plan.intensity = s.intensity;
        musicmake::StereoSamples music = musicmake::ComposeSegment(plan);
        std::string wave = std::string(s.name) + ".wav";
        std::string failure = kvtool::WriteFileAtomically(folder / wave,
            kvtool::EncodeWave({music.left, music.right}, musicmake::SAMPLE_RATE));
        if (failure.empty()) {
            char text[256];
            std::snprintf(text, sizeof text, "# %s: %d measures, a seamless loop\ntempo %d\nmeasure %d\n",
                          wave.c_str(), plan.measures, int(plan.tempo), plan.beatsPerMeasure);
            failure = kvtool::WriteFileAtomically(folder / (std::string(s.name) + ".txt"), std::string(text));
        }
        if (!failure.empty()) {
            std::fprintf(stderr, "musicmake: %s\n", failure.c_str());
            return 1;
        }
    }
    return 0;
}
