// The music loops and the small text file that goes with each.
//
// A segment named "NAME.EXT" in the music settings plays the wave loop "NAME.wav"
// of the music folder. Beside it, "NAME.txt" tells the player the loop's tempo and
// measure, which decide where a new segment may take over:
//
//     # a comment line; blank lines are skipped too
//     tempo 96       beats per minute, a whole number from 20 to 400
//     measure 3      beats per measure, a whole number from 1 to 32
//
// One setting a line, its name and a whole number separated by blanks or by '='.
// A setting left out keeps its default (tempo 120, measure 4), and so does a loop
// without a text file. An unknown name, a missing or malformed number or a number
// out of range refuses the loop with a message naming the line, and the segment
// stays silent. The loop's measures count from its start, and the end of the loop
// is always a boundary.
#include "MusicLoop.h"

#include "../dsound/WaveImage.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Loops larger than this are refused rather than read into memory.
constexpr uintmax_t kMaxLoopFileBytes = 64u * 1024u * 1024u;
// Nor is a loop played that lasts longer than this at the output rate.
constexpr uint64_t kMaxLoopFrames = uint64_t(kMixerRate) * 60u * 15u;

std::string Lower(std::string text)
{
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string* pBytes, uintmax_t nLimit, std::string* pError)
{
    std::error_code ec;
    uintmax_t nSize = std::filesystem::file_size(path, ec);
    if (ec) { *pError = "cannot read " + path.string(); return false; }
    if (nSize > nLimit) { *pError = path.string() + " is too large (" + std::to_string(nSize) + " bytes)"; return false; }
    std::ifstream in(path, std::ios::binary);
    if (!in) { *pError = "cannot open " + path.string(); return false; }
    pBytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

uint32_t MusicLoop::BeatFrames() const
{
    return uint32_t(uint64_t(kMixerRate) * 60u / nTempo);
}

uint32_t MusicLoop::MeasureFrames() const
{
    return uint32_t(uint64_t(kMixerRate) * 60u * nBeatsPerMeasure / nTempo);
}

bool ParseMusicLoopTiming(const std::string& text, MusicLoopTiming* pTiming, std::string* pError)
{
    MusicLoopTiming timing;
    std::istringstream lines(text);
    std::string line;
    int nLine = 0;
    while (std::getline(lines, line)) {
        ++nLine;
        std::replace(line.begin(), line.end(), '=', ' ');
        std::replace(line.begin(), line.end(), '\r', ' ');
        std::istringstream words(line);
        std::string name, value, extra;
        if (!(words >> name) || name[0] == '#') continue;
        auto fail = [&](const std::string& why) {
            *pError = "line " + std::to_string(nLine) + ": " + why;
            return false;
        };
        name = Lower(name);
        uint32_t nMin = 0, nMax = 0;
        uint32_t* pValue = nullptr;
        if (name == "tempo") { pValue = &timing.nTempo; nMin = 20; nMax = 400; }
        else if (name == "measure") { pValue = &timing.nBeatsPerMeasure; nMin = 1; nMax = 32; }
        else return fail("unknown setting \"" + name + "\" (the settings are tempo and measure)");
        if (!(words >> value)) return fail(name + " needs a number");
        if (words >> extra && extra[0] != '#') return fail("more than one number after " + name);
        if (value.size() > 6 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return fail(name + " must be a whole number, not \"" + value + "\"");
        uint32_t n = uint32_t(std::stoul(value));
        if (n < nMin || n > nMax)
            return fail(name + " must be from " + std::to_string(nMin) + " to " + std::to_string(nMax));
        *pValue = n;
    }
    *pTiming = timing;
    return true;
}

bool MakeMusicLoop(const uint8_t* image, size_t size, const MusicLoopTiming& timing, MusicLoop* pLoop,
                   std::string* pError)
{
    WaveImage wave;
    if (!ParseWaveImage(image, size, &wave, pError)) return false;
    const SampleFormat& f = wave.format;
    const uint32_t nInFrames = wave.nDataBytes / uint32_t(f.BlockAlign());
    const uint64_t nOutFrames = uint64_t(nInFrames) * kMixerRate / f.nRate;
    if (nOutFrames == 0) {
        *pError = "the loop is too short to play";
        return false;
    }
    if (nOutFrames > kMaxLoopFrames) {
        *pError = "the loop lasts longer than 15 minutes";
        return false;
    }
    auto sample = [&](uint32_t frame, int channel) -> int32_t {
        const uint8_t* p = wave.pData + size_t(frame) * f.BlockAlign() + size_t(channel) * f.nBytesPerSample;
        if (f.nBytesPerSample == 1) return (int32_t(p[0]) - 128) * 256;
        return int32_t(int16_t(uint16_t(p[0]) | uint16_t(uint16_t(p[1]) << 8)));
    };
    MusicLoop loop;
    loop.nTempo = timing.nTempo;
    loop.nBeatsPerMeasure = timing.nBeatsPerMeasure;
    loop.nFrames = uint32_t(nOutFrames);
    loop.samples.resize(size_t(nOutFrames) * 2);
    // Linear interpolation; the frame after the last is the first, as in a loop.
    const uint64_t step = (uint64_t(f.nRate) << 32) / uint64_t(kMixerRate);
    uint64_t pos = 0;
    for (uint32_t i = 0; i < loop.nFrames; ++i, pos += step) {
        uint32_t idx = uint32_t(pos >> 32);
        if (idx >= nInFrames) idx = nInFrames - 1;
        uint32_t next = idx + 1 < nInFrames ? idx + 1 : 0;
        int32_t frac = int32_t((pos >> 17) & 0x7FFF);
        for (int c = 0; c < 2; ++c) {
            int channel = f.nChannels == 2 ? c : 0;
            int32_t s0 = sample(idx, channel), s1 = sample(next, channel);
            loop.samples[size_t(i) * 2 + size_t(c)] = int16_t(s0 + (((s1 - s0) * frac) >> 15));
        }
    }
    *pLoop = std::move(loop);
    return true;
}

std::filesystem::path FindFileNoCase(const std::filesystem::path& folder, const std::string& name)
{
    std::error_code ec;
    std::filesystem::path exact = folder / name;
    if (std::filesystem::is_regular_file(exact, ec)) return exact;
    std::string wanted = Lower(name);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (Lower(entry.path().filename().string()) == wanted && entry.is_regular_file(ec)) return entry.path();
    }
    return {};
}

std::shared_ptr<const MusicLoop> LoadMusicLoop(const std::filesystem::path& folder, const std::string& fileName,
                                               bool* pMissing, std::string* pError)
{
    *pMissing = false;
    std::string stem = fileName;
    size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos && stem.find_first_of("/\\", dot) == std::string::npos) stem.erase(dot);
    std::filesystem::path wavePath = FindFileNoCase(folder, stem + ".wav");
    if (wavePath.empty()) {
        *pMissing = true;
        *pError = "there is no \"" + stem + ".wav\" in " + folder.string();
        return nullptr;
    }
    MusicLoopTiming timing;
    std::filesystem::path textPath = FindFileNoCase(folder, stem + ".txt");
    if (!textPath.empty()) {
        std::string text;
        if (!ReadWholeFile(textPath, &text, 64 * 1024, pError)) return nullptr;
        if (!ParseMusicLoopTiming(text, &timing, pError)) {
            *pError = textPath.filename().string() + ", " + *pError;
            return nullptr;
        }
    }
    std::string bytes;
    if (!ReadWholeFile(wavePath, &bytes, kMaxLoopFileBytes, pError)) return nullptr;
    auto pLoop = std::make_shared<MusicLoop>();
    if (!MakeMusicLoop(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), timing, pLoop.get(), pError)) {
        *pError = wavePath.filename().string() + ": " + *pError;
        return nullptr;
    }
    return pLoop;
}
