// What a run's sound output holds: the waves of the cue libraries as the mixer plays them, and
// a game folder in which only the match's own sounds are heard.
#pragma once

#include "DataLibrary.h"
#include "ProgramRunner.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace heard {
// The samples of a mono 16-bit wave image; empty when it is none.
inline std::vector<int16_t> WaveSamples(const uint8_t* p, size_t n)
{
    const std::string image(reinterpret_cast<const char*>(p), n);
    const size_t at = image.find("data");
    if (image.compare(0, 4, "RIFF") != 0 || at == std::string::npos || at + 8 > n) return {};
    uint32_t size = 0;
    std::memcpy(&size, p + at + 4, 4);
    size = std::min<uint32_t>(size, uint32_t(n - at - 8)) / 2;
    std::vector<int16_t> samples(size);
    std::memcpy(samples.data(), p + at + 8, size_t(size) * 2);
    return samples;
}

// The left channel of the runner's sound output (22050 Hz, 16-bit stereo).
inline std::vector<int16_t> LeftChannel(const std::string& wav)
{
    std::vector<int16_t> left;
    for (size_t i = 44; i + 4 <= wav.size(); i += 4) {
        int16_t v;
        std::memcpy(&v, wav.data() + i, 2);
        left.push_back(v);
    }
    return left;
}

// The sample rate of a wave image's format chunk; 0 when it has none.
inline uint32_t WaveRate(const uint8_t* p, size_t n)
{
    const std::string image(reinterpret_cast<const char*>(p), n);
    const size_t at = image.find("fmt ");
    if (at == std::string::npos || at + 16 > n) return 0;
    uint32_t rate = 0;
    std::memcpy(&rate, p + at + 12, 4);
    return rate;
}

// A cue of the library as the mixer plays it at the full voice level: a recording at the
// output's rate as it is; the cues of 11025 Hz at twice their rate, each sample followed by
// the mean with the next.
inline std::vector<int16_t> HeardCue(CDataLibrary& library, const std::string& name)
{
    void* pMember = library.ReadMember(name.c_str());
    if (!pMember) return {};
    const uint8_t* pImage = static_cast<const uint8_t*>(pMember);
    const std::vector<int16_t> s = WaveSamples(pImage, library.GetCurrentSize());
    if (WaveRate(pImage, library.GetCurrentSize()) == 22050) return s;
    std::vector<int16_t> heard;
    for (size_t i = 0; i < s.size(); ++i) {
        const int32_t l0 = s[i], l1 = i + 1 < s.size() ? s[i + 1] : s[i];
        heard.push_back(int16_t(l0));
        heard.push_back(int16_t(l0 + (((l1 - l0) * 0x4000) >> 15)));
    }
    return heard;
}

// A game folder of the test's own with the music muted, so that only the match's own sounds
// are heard.
inline std::filesystem::path QuietGameFolder()
{
    const std::filesystem::path root = PrivateGameFolder();
    if (root.empty()) return root;
    const std::filesystem::path ini = root / "data/KOLVANE.INI";
    std::ifstream in(ini);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("MusicMute=0");
    if (at == std::string::npos) return {};
    text.replace(at, 11, "MusicMute=1");
    std::ofstream(ini, std::ios::trunc) << text;
    return root;
}

} // namespace heard
