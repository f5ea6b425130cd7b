#include "Mixer.h"

#include "win/backend.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

void FillFromBackend(int16_t* frames, int frameCount, void*)
{
    CMixer::Get().Render(frames, frameCount);
}

// One sample of frame i of the given channel as a signed 16-bit value.
template <int Bytes>
inline int32_t ReadSample(const uint8_t* p)
{
    if constexpr (Bytes == 1) {
        return (int32_t(p[0]) - 128) * 256;
    } else {
        return int32_t(int16_t(uint16_t(p[0]) | uint16_t(uint16_t(p[1]) << 8)));
    }
}

// Resamples with linear interpolation between neighbouring frames; a step of
// exactly one frame reproduces the samples unchanged.
template <int Channels, int Bytes>
void MixVoiceT(MixVoice& voice, int32_t* acc, int frameCount, int32_t gainLeft, int32_t gainRight)
{
    const uint8_t* base = voice.pMemory->bytes.data();
    const uint32_t nFrames = voice.nFrames;
    const uint64_t end = uint64_t(nFrames) << 32;
    const uint64_t step = (uint64_t(voice.PlayRate()) << 32) / uint64_t(kMixerRate);
    constexpr int kBlock = Channels * Bytes;
    uint64_t pos = voice.nPosition;
    for (int i = 0; i < frameCount; ++i) {
        uint32_t idx = uint32_t(pos >> 32);
        uint32_t next = idx + 1 < nFrames ? idx + 1 : (voice.bLooping ? 0 : idx);
        int32_t frac = int32_t((pos >> 17) & 0x7FFF);
        const uint8_t* p0 = base + size_t(idx) * kBlock;
        const uint8_t* p1 = base + size_t(next) * kBlock;
        int32_t l0 = ReadSample<Bytes>(p0), l1 = ReadSample<Bytes>(p1);
        int32_t left = l0 + (((l1 - l0) * frac) >> 15);
        int32_t right = left;
        if constexpr (Channels == 2) {
            int32_t r0 = ReadSample<Bytes>(p0 + Bytes), r1 = ReadSample<Bytes>(p1 + Bytes);
            right = r0 + (((r1 - r0) * frac) >> 15);
        }
        acc[2 * i] += int32_t((int64_t(left) * gainLeft) >> 16);
        acc[2 * i + 1] += int32_t((int64_t(right) * gainRight) >> 16);
        pos += step;
        if (pos >= end) {
            if (voice.bLooping) {
                pos %= end;
            } else {
                // A one-shot buffer that played out stops and starts again from
                // the beginning when it is played next.
                voice.bPlaying = false;
                pos = 0;
                break;
            }
        }
    }
    voice.nPosition = pos;
}

// What MixVoiceT does to the play state of a voice, without its samples: the cursor moves on
// by frameCount steps, wraps round a looping buffer's end, and a one-shot buffer that reaches
// its end stops there and starts again from the beginning.
void AdvanceVoice(MixVoice& voice, int frameCount)
{
    const uint64_t end = uint64_t(voice.nFrames) << 32;
    const uint64_t step = (uint64_t(voice.PlayRate()) << 32) / uint64_t(kMixerRate);
    const unsigned __int128 pos = (unsigned __int128)voice.nPosition + (unsigned __int128)step * unsigned(frameCount);
    if (pos < end) {
        voice.nPosition = uint64_t(pos);
    } else if (voice.bLooping) {
        voice.nPosition = uint64_t(pos % end);
    } else {
        voice.bPlaying = false;
        voice.nPosition = 0;
    }
}

} // namespace

int32_t GainFromHundredthsDb(int32_t level)
{
    if (level <= -10000) return 0;
    if (level > 2000) level = 2000;
    return int32_t(std::lround(65536.0 * std::pow(10.0, double(level) / 2000.0)));
}

CMixer& CMixer::Get()
{
    // Never destroyed: the audio thread may still pull frames while the program ends.
    static CMixer* s_pMixer = [] {
        CMixer* pMixer = new CMixer();
        BackendSetAudioSource(&FillFromBackend, nullptr);
        return pMixer;
    }();
    return *s_pMixer;
}

void CMixer::AddVoice(MixVoice* pVoice)
{
    if (std::find(m_voices.begin(), m_voices.end(), pVoice) == m_voices.end()) m_voices.push_back(pVoice);
}

void CMixer::RemoveVoice(MixVoice* pVoice)
{
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), pVoice), m_voices.end());
}

void CMixer::AddSource(IMixSource* pSource)
{
    if (std::find(m_sources.begin(), m_sources.end(), pSource) == m_sources.end()) m_sources.push_back(pSource);
}

void CMixer::RemoveSource(IMixSource* pSource)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), pSource), m_sources.end());
}

void CMixer::MixVoiceInto(MixVoice& voice, int32_t* acc, int frameCount, int32_t lMasterVolume)
{
    if (!voice.bPlaying || voice.nFrames == 0 || !voice.pMemory) return;
    // Pan attenuates the far channel only, by as many hundredths of a decibel as
    // the pan value: at -10000 the right channel is silent, at 10000 the left.
    int32_t level = voice.lVolume + lMasterVolume;
    int32_t gainLeft = GainFromHundredthsDb(level - std::max(0, voice.lPan));
    int32_t gainRight = GainFromHundredthsDb(level + std::min(0, voice.lPan));
    const SampleFormat& f = voice.format;
    if (f.nChannels == 1 && f.nBytesPerSample == 1) MixVoiceT<1, 1>(voice, acc, frameCount, gainLeft, gainRight);
    else if (f.nChannels == 1) MixVoiceT<1, 2>(voice, acc, frameCount, gainLeft, gainRight);
    else if (f.nBytesPerSample == 1) MixVoiceT<2, 1>(voice, acc, frameCount, gainLeft, gainRight);
    else MixVoiceT<2, 2>(voice, acc, frameCount, gainLeft, gainRight);
}

void CMixer::Render(int16_t* frames, int frameCount)
{
    if (frameCount <= 0) return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (!frames) {
        // Nobody hears these frames: everything moves on as if they had been mixed.
        for (MixVoice* pVoice : m_voices)
            if (pVoice->bPlaying && pVoice->nFrames != 0 && pVoice->pMemory) AdvanceVoice(*pVoice, frameCount);
        for (IMixSource* pSource : m_sources) pSource->MixInto(nullptr, frameCount);
        return;
    }
    m_acc.assign(size_t(frameCount) * 2, 0);
    int32_t* acc = m_acc.data();
    for (MixVoice* pVoice : m_voices) MixVoiceInto(*pVoice, acc, frameCount, m_lMasterVolume);
    for (IMixSource* pSource : m_sources) pSource->MixInto(acc, frameCount);
    for (size_t i = 0; i < size_t(frameCount) * 2; ++i)
        frames[i] = int16_t(std::clamp<int32_t>(acc[i], -32768, 32767));
}

bool SampleFormatFromWave(const WAVEFORMATEX* pFormat, SampleFormat* pOut, const char** pWhy)
{
    // Only the first 14 bytes exist in the shortest format blocks.
    WORD wTag, nChannels, nBlockAlign;
    DWORD nRate;
    std::memcpy(&wTag, &pFormat->wFormatTag, 2);
    std::memcpy(&nChannels, &pFormat->nChannels, 2);
    std::memcpy(&nRate, &pFormat->nSamplesPerSec, 4);
    std::memcpy(&nBlockAlign, &pFormat->nBlockAlign, 2);
    if (wTag != WAVE_FORMAT_PCM) { *pWhy = "the samples are not PCM"; return false; }
    if (nChannels != 1 && nChannels != 2) { *pWhy = "only mono and stereo samples can be played"; return false; }
    if (nRate < DSBFREQUENCY_MIN || nRate > DSBFREQUENCY_MAX) {
        *pWhy = "the sample rate is outside 100..100000 Hz";
        return false;
    }
    if (nBlockAlign != nChannels && nBlockAlign != 2 * nChannels) {
        *pWhy = "the block size does not give 8 or 16 bits a sample";
        return false;
    }
    pOut->nChannels = nChannels;
    pOut->nBytesPerSample = nBlockAlign / nChannels;
    pOut->nRate = nRate;
    return true;
}

void SoundTrace(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", line);
}
