// Writing and reading plain PCM wave files (RIFF WAVE with a "fmt " and a "data"
// chunk), as the data tools make and use them.
#pragma once

#include "ToolFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace kvtool {

// Samples in -1..1, one vector per channel (1 or 2), all of the same length.
inline std::vector<uint8_t> EncodeWave(const std::vector<std::vector<float>>& channels, uint32_t rate)
{
    const uint16_t count = uint16_t(channels.size());
    const uint32_t frames = channels.empty() ? 0 : uint32_t(channels[0].size());
    const uint32_t dataSize = frames * count * 2;
    ByteWriter out;
    out.Tag("RIFF");
    out.U32(4 + (8 + 16) + (8 + dataSize));
    out.Tag("WAVE");
    out.Tag("fmt ");
    out.U32(16);
    out.U16(1);                       // PCM
    out.U16(count);
    out.U32(rate);
    out.U32(rate * count * 2);        // bytes per second
    out.U16(uint16_t(count * 2));     // block alignment
    out.U16(16);                      // bits per sample
    out.Tag("data");
    out.U32(dataSize);
    for (uint32_t i = 0; i < frames; ++i) {
        for (const auto& channel : channels) {
            float s = std::clamp(channel[i], -1.0f, 1.0f);
            out.U16(uint16_t(int16_t(std::lround(s * 32767.0f))));
        }
    }
    return out.Data();
}

// Reads a 16-bit PCM wave (mono or stereo, mixed down to mono). False when the
// file is not one; the chunk walk never goes past the end of the bytes.
inline bool DecodeWaveMono(const std::string& bytes, std::vector<float>& samples, uint32_t& rate)
{
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return false;
    uint16_t channels = 0, bits = 0;
    size_t dataAt = 0, dataSize = 0;
    bool haveFormat = false, haveData = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = u32(at + 4);
        size_t body = at + 8;
        size_t avail = bytes.size() - body;
        if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16 && avail >= 16) {
            if (u16(body) != 1)
                return false;
            channels = u16(body + 2);
            rate = u32(body + 4);
            bits = u16(body + 14);
            haveFormat = true;
        } else if (bytes.compare(at, 4, "data") == 0) {
            dataAt = body;
            dataSize = std::min<size_t>(size, avail);
            haveData = true;
        }
        if (size > avail)
            break;
        at = body + size + (size & 1);
    }
    if (!haveFormat || !haveData || bits != 16 || channels < 1 || channels > 2 || rate == 0)
        return false;
    size_t frames = dataSize / (2u * channels);
    samples.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (uint16_t c = 0; c < channels; ++c)
            sum += float(int16_t(u16(dataAt + (i * channels + c) * 2))) / 32768.0f;
        samples[i] = sum / float(channels);
    }
    return true;
}

} // namespace kvtool
