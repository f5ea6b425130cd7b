// Small helpers for the sound tests: generated samples, wave images and buffers.
#pragma once

#include "win/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest {

// Derives the dependent fields so that they agree: 2 channels of 16 bits give a block of 4 bytes,
// and at 22050 Hz 88200 bytes a second. The extra size stays 0.
inline WAVEFORMATEX Format(int channels, int bits, uint32_t rate)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(channels);
    f.nSamplesPerSec = rate;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.wBitsPerSample = WORD(bits);
    return f;
}

// 16-bit samples as little-endian bytes.
inline std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes(samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The cast to unsigned makes the shift well defined for negative samples: -2 is 0xFFFE,
        // stored as FE FF.
        bytes[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    return bytes;
}

// A mono sine tone of the given frequency and peak level.
inline std::vector<int16_t> Tone(double hz, int16_t peak, uint32_t rate, uint32_t frames)
{
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = int16_t(std::lround(peak * std::sin(2.0 * std::numbers::pi * hz * double(i) / double(rate))));
    return samples;
}

// Appends the lowest byte first, whatever the byte order of the host.
inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The claimed size is separate from the body so that a test can write a header that disagrees with
// its contents.
inline void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body, uint32_t claimed)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(id[i]));
    Put32(out, claimed);
    for (uint8_t b : body) out.push_back(b);
    // RIFF blocks start on even offsets. The padding byte is not part of the claimed size.
    if (body.size() & 1) out.push_back(0);
}

inline std::vector<uint8_t> FormatBlock(const WAVEFORMATEX& f, size_t bytes = 16)
{
    std::vector<uint8_t> block(sizeof(WAVEFORMATEX));
    std::memcpy(block.data(), &f, sizeof(f));
    // The default of 16 cuts off the trailing extra-size field, leaving the plain PCM block. A
    // larger size is filled with zeros.
    block.resize(bytes);
    return block;
}

// A RIFF WAVE image with a "fmt " and a "data" block.
inline std::vector<uint8_t> WaveFile(const WAVEFORMATEX& f, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::vector<uint8_t> fmt = FormatBlock(f);
    PutChunk(out, "fmt ", fmt, uint32_t(fmt.size()));
    PutChunk(out, "data", data, uint32_t(data.size()));
    // The size is patched in last, once known, and leaves out the 8 bytes of the id and the size
    // itself. With 4 data bytes the image is 48 bytes and this field 40.
    uint32_t riff = uint32_t(out.size() - 8);
    std::memcpy(out.data() + 4, &riff, 4);
    return out;
}

// A secondary buffer with all controls holding the given bytes.
inline LPDIRECTSOUNDBUFFER MakeBuffer(LPDIRECTSOUND pDS, const WAVEFORMATEX& f, const std::vector<uint8_t>& bytes)
{
    // The descriptor needs a pointer to a non-const format, so a local copy is used.
    WAVEFORMATEX format = f;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = DWORD(bytes.size());
    desc.lpwfxFormat = &format;
    LPDIRECTSOUNDBUFFER pBuffer = nullptr;
    EXPECT_EQ(pDS->CreateSoundBuffer(&desc, &pBuffer, nullptr), DS_OK);
    if (!pBuffer) return nullptr;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    EXPECT_EQ(pBuffer->Lock(0, DWORD(bytes.size()), &p1, &n1, &p2, &n2, 0), DS_OK);
    // Locking the whole buffer from offset 0 cannot wrap, so the first part covers all the bytes
    // and the second needs no copy.
    std::memcpy(p1, bytes.data(), n1);
    EXPECT_EQ(pBuffer->Unlock(p1, n1, p2, n2), DS_OK);
    // The caller owns the buffer and must release it.
    return pBuffer;
}

// Renders frames from the mixer; interleaved left, right.
inline std::vector<int16_t> Render(int frames)
{
    std::vector<int16_t> out(size_t(frames) * 2);
    MixerRender(out.data(), frames);
    return out;
}

} // namespace soundtest
