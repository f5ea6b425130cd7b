// musicmake: makes the music of the starter data: for each segment of the theme
// a wave loop and, beside it, a small text file with its tempo and measure length.
//   musicmake OUTPUT_FOLDER
#include "MusicComposer.h"
#include "ToolFiles.h"
#include "WaveFile.h"

#include <cstdio>
#include <filesystem>
#include <utility>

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
            std::snprintf(text, sizeof text,
                          "# Music segment: a wave loop and its timing\nwave=%s\ntempo=%g\nbeats=%d\nmeasures=%d\n",
                          wave.c_str(), double(plan.tempo), plan.beatsPerMeasure, plan.measures);
            failure = kvtool::WriteFileAtomically(folder / (std::string(s.name) + ".sgt"), std::string(text));
        }
        if (!failure.empty()) {
            std::fprintf(stderr, "musicmake: %s\n", failure.c_str());
            return 1;
        }
    }
    // The theme's style and chord map: the player loads them before the segments.
    const std::pair<const char*, const char*> extras[] = {
        {"kolvane.sty", "# Style of the theme Kolvane\ntempo=96\nbeats=4\n"},
        {"kolvane.cdm", "# Chord map of the theme Kolvane\nkey=A minor\nchords=Am F C G\n"},
    };
    for (const auto& [name, text] : extras) {
        std::string failure = kvtool::WriteFileAtomically(folder / name, std::string(text));
        if (!failure.empty()) {
            std::fprintf(stderr, "musicmake: %s\n", failure.c_str());
            return 1;
        }
    }
    return 0;
}
