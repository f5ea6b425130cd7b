// The software mixer under DirectSound and the music player: every playing buffer
// is resampled to the output rate, attenuated in hundredths of a decibel, panned
// and summed with clipping into 16-bit stereo frames at kMixerRate.
//
// Threads: the backend pulls frames from its audio thread while the game changes
// buffers on the main thread. Every play state (MixVoice, the music sources) is
// read and written only while holding CMixer::Lock().
#pragma once

#include "win/dsound.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Layout of the samples of one buffer: 8-bit unsigned or 16-bit signed, mono or
// stereo, at any rate.
struct SampleFormat {
    int nChannels = 2;
    int nBytesPerSample = 2;
    uint32_t nRate = kMixerRate;
    int BlockAlign() const { return nChannels * nBytesPerSample; }
};

// The samples a buffer and its duplicates share.
struct SampleMemory {
    std::vector<uint8_t> bytes;
};

// The play state of one secondary buffer.
struct MixVoice {
    std::shared_ptr<SampleMemory> pMemory;
    SampleFormat format;
    uint32_t nFrames = 0;      // whole frames in the buffer
    bool bPlaying = false;
    bool bLooping = false;
    uint64_t nPosition = 0;    // play cursor in frames, 32.32 fixed point
    int32_t lVolume = 0;       // hundredths of a decibel, -10000..0
    int32_t lPan = 0;          // -10000 (left only) .. 10000 (right only)
    uint32_t dwFrequency = 0;  // playback rate; 0 plays at the samples' own rate

    uint32_t PlayRate() const { return dwFrequency ? dwFrequency : format.nRate; }
    uint32_t PlayFrame() const { return uint32_t(nPosition >> 32); }
};

// Something else the mixer adds in, such as the music performance. MixInto runs
// with the mixer's lock held and adds frameCount stereo frames to acc; with no acc
// nobody hears them, and the source only moves on by as many frames as it would
// have added.
class IMixSource {
public:
    virtual void MixInto(int32_t* acc, int frameCount) = 0;
protected:
    ~IMixSource() = default;
};

// Gain of an attenuation in hundredths of a decibel as a 16.16 fixed-point
// factor: 0 gives 65536, -600 about half, -10000 or less silence. Levels above 0
// amplify (up to +20 dB).
int32_t GainFromHundredthsDb(int32_t level);

class CMixer {
public:
    // The one mixer; registers itself as the backend's audio source on first use.
    static CMixer& Get();

    std::mutex& Lock() { return m_lock; }

    // Called with Lock() held.
    void AddVoice(MixVoice* pVoice);
    void RemoveVoice(MixVoice* pVoice);
    void AddSource(IMixSource* pSource);
    void RemoveSource(IMixSource* pSource);
    void SetMasterVolume(int32_t level) { m_lMasterVolume = level; }
    int32_t GetMasterVolume() const { return m_lMasterVolume; }

    // Takes the lock itself. With no frames (nobody hears them) nothing is mixed, but
    // every play state moves on exactly as a mix of frameCount frames moves it: the
    // cursors, the one-shot buffers that end, the music's place.
    void Render(int16_t* frames, int frameCount);

    // Mixes one voice into acc (the lock held); exposed for the music player's
    // own use of the same resampler.
    static void MixVoiceInto(MixVoice& voice, int32_t* acc, int frameCount, int32_t lMasterVolume);

private:
    CMixer() = default;
    std::mutex m_lock;
    std::vector<MixVoice*> m_voices;
    std::vector<IMixSource*> m_sources;
    std::vector<int32_t> m_acc;
    int32_t m_lMasterVolume = 0;
};

// Checks a wave format block for the mixer: PCM, 1 or 2 channels, 8 or 16 bits
// (from nBlockAlign / nChannels), 100..100000 Hz. Reads only the first 14 bytes.
// On refusal *pWhy says what is wrong.
bool SampleFormatFromWave(const WAVEFORMATEX* pFormat, SampleFormat* pOut, const char** pWhy);

// Writes a line to the platform's trace (standard error).
void SoundTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
