// The music player's wave loops: one loop a segment, converted on loading to the
// mixer's format, with the tempo and measure that decide where segments switch.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct MusicLoop {
    std::vector<int16_t> samples;  // interleaved stereo frames at kMixerRate
    uint32_t nFrames = 0;
    uint32_t nTempo = 120;         // beats per minute
    uint32_t nBeatsPerMeasure = 4;

    uint32_t BeatFrames() const;
    uint32_t MeasureFrames() const;
};

struct MusicLoopTiming {
    uint32_t nTempo = 120;
    uint32_t nBeatsPerMeasure = 4;
};

// Reads the text beside a loop (see MusicLoop.cpp for its format). On refusal
// *pError says which line is wrong and why.
bool ParseMusicLoopTiming(const std::string& text, MusicLoopTiming* pTiming, std::string* pError);

// Makes a loop of a wave image: resampled to the mixer's rate, mono doubled to
// both channels, 8-bit samples widened. On refusal *pError says why.
bool MakeMusicLoop(const uint8_t* image, size_t size, const MusicLoopTiming& timing, MusicLoop* pLoop,
                   std::string* pError);

// Finds a file of a folder by name without regard to case, as the old file
// system did; an empty path when there is none.
std::filesystem::path FindFileNoCase(const std::filesystem::path& folder, const std::string& name);

// Loads the loop of a segment file name from the music folder: the wave is the
// name with its extension replaced by ".wav", the timing the same with ".txt".
// A missing wave gives null with *pMissing set; a damaged wave or timing file
// gives null with *pError saying why.
std::shared_ptr<const MusicLoop> LoadMusicLoop(const std::filesystem::path& folder, const std::string& fileName,
                                               bool* pMissing, std::string* pError);
