// The DirectSound device and its buffers on the software mixer.
#include "Mixer.h"

#include "../ComObject.h"
#include "win/dsound.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

// Implements DirectSound playback in software: a device creates buffers, and each secondary buffer
// owns a voice that the shared mixer reads. DirectSoundCreate starts the mixer and returns the
// device, whose CreateSoundBuffer checks the request, allocates the samples and registers the
// voice. The buffer's methods then change that voice under the mixer's lock, and MixerRender pulls
// the mixed output. Samples are shared between a buffer and its duplicates, while position,
// volume, pan and rate belong to each one. A primary buffer has no samples or voice; its volume is
// the mixer's master volume.
const IID IID_IDirectSound = {0x4B5C0A01, 0x6E2D, 0x4F17, {0x9A, 0x30, 0x6B, 0x76, 0x6C, 0x76, 0x01, 0x01}};
const IID IID_IDirectSoundBuffer = {0x4B5C0A01, 0x6E2D, 0x4F17, {0x9A, 0x30, 0x6B, 0x76, 0x6C, 0x76, 0x01, 0x02}};

namespace {

// Size of the shorter descriptor layout, which ends just before guid3DAlgorithm. CreateSoundBuffer
// accepts both sizes because it never reads that field.
constexpr DWORD kShortBufferDescSize = DWORD(offsetof(DSBUFFERDESC, guid3DAlgorithm));

// One class serves both kinds of buffer, split by m_bPrimary. The primary's m_voice.pMemory stays
// null, so a method must branch on m_bPrimary before it touches the samples.
class CSoundBuffer final : public CComObject<IDirectSoundBuffer> {
public:
    // A primary buffer: stands for the mixer's output.
    explicit CSoundBuffer(DWORD dwFlags) : CComObject(IID_IDirectSoundBuffer), m_dwFlags(dwFlags), m_bPrimary(true) {}

    // A secondary buffer over samples of its own or shared with its original.
    CSoundBuffer(DWORD dwFlags, const SampleFormat& format, std::shared_ptr<SampleMemory> pMemory)
        : CComObject(IID_IDirectSoundBuffer), m_dwFlags(dwFlags), m_bPrimary(false)
    {
        m_voice.pMemory = std::move(pMemory);
        m_voice.format = format;
        // Rounds down to whole frames: 1002 bytes of 16-bit stereo, 4 bytes a frame, give 250
        // frames and 2 bytes that no frame covers.
        m_voice.nFrames = uint32_t(m_voice.pMemory->bytes.size() / size_t(format.BlockAlign()));
        // The voice is filled in before it is registered, since the mixer may read it as soon as
        // the lock is released.
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        CMixer::Get().AddVoice(&m_voice);
    }

    CSoundBuffer* Duplicate()
    {
        // Held over both the copy and the registration, so a setter on another thread cannot
        // change the original's settings halfway through the copy.
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        auto* pDuplicate = new CSoundBuffer(*this, nullptr);
        CMixer::Get().AddVoice(&pDuplicate->m_voice);
        return pDuplicate;
    }

    bool IsPrimary() const { return m_bPrimary; }

    HRESULT GetCaps(LPDSBCAPS pCaps) override
    {
        if (!pCaps || pCaps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
        pCaps->dwFlags = m_dwFlags | DSBCAPS_LOCSOFTWARE;
        // The primary has no sample memory to measure, so it reports 0 rather than follow a null
        // pointer.
        pCaps->dwBufferBytes = m_bPrimary ? 0 : DWORD(m_voice.pMemory->bytes.size());
        pCaps->dwUnlockTransferRate = 0;
        pCaps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }

    HRESULT GetCurrentPosition(LPDWORD pdwPlay, LPDWORD pdwWrite) override
    {
        if (m_bPrimary) {
            if (pdwPlay) *pdwPlay = 0;
            if (pdwWrite) *pdwWrite = 0;
            return DS_OK;
        }
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        // The voice counts in frames and the caller in bytes. With 1000 frames of 4 bytes, playing
        // at 22050 Hz from frame 900, the lead is 220 frames: (900 + 220) % 1000 = 120, so play is
        // 3600 and write is 480. The remainder needs nFrames above 0, which CreateSoundBuffer
        // ensures by asking for at least one frame.
        DWORD nAlign = DWORD(m_voice.format.BlockAlign());
        DWORD nPlay = m_voice.PlayFrame();
        // The mixer reads a little ahead of what is heard: 10 ms while playing.
        DWORD nWrite = m_voice.bPlaying ? (nPlay + m_voice.PlayRate() / 100) % m_voice.nFrames : nPlay;
        if (pdwPlay) *pdwPlay = nPlay * nAlign;
        if (pdwWrite) *pdwWrite = nWrite * nAlign;
        return DS_OK;
    }

    HRESULT GetFormat(LPWAVEFORMATEX pFormat, DWORD dwSizeAllocated, LPDWORD pdwSizeWritten) override
    {
        SampleFormat f = m_bPrimary ? SampleFormat{} : m_voice.format;
        WAVEFORMATEX wfx{};
        wfx.wFormatTag = WAVE_FORMAT_PCM;
        wfx.nChannels = WORD(f.nChannels);
        wfx.nSamplesPerSec = f.nRate;
        wfx.nBlockAlign = WORD(f.BlockAlign());
        wfx.nAvgBytesPerSec = f.nRate * DWORD(f.BlockAlign());
        wfx.wBitsPerSample = WORD(f.nBytesPerSample * 8);
        wfx.cbSize = 0;
        // A null pFormat is a size query, so then pdwSizeWritten is required.
        if (!pFormat) {
            if (!pdwSizeWritten) return DSERR_INVALIDPARAM;
            *pdwSizeWritten = sizeof(WAVEFORMATEX);
            return DS_OK;
        }
        // A smaller structure gets only the leading bytes: room for 16 receives everything up to
        // wBitsPerSample and leaves out cbSize.
        DWORD n = dwSizeAllocated < sizeof(WAVEFORMATEX) ? dwSizeAllocated : DWORD(sizeof(WAVEFORMATEX));
        std::memcpy(pFormat, &wfx, n);
        if (pdwSizeWritten) *pdwSizeWritten = n;
        return DS_OK;
    }

    HRESULT GetVolume(LPLONG plVolume) override
    {
        if (!plVolume) return DSERR_INVALIDPARAM;
        // Controls must be asked for at creation: without the matching DSBCAPS_CTRL flag, both the
        // getter and the setter refuse.
        if (!(m_dwFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        *plVolume = m_bPrimary ? CMixer::Get().GetMasterVolume() : m_voice.lVolume;
        return DS_OK;
    }

    HRESULT GetPan(LPLONG plPan) override
    {
        if (!plPan) return DSERR_INVALIDPARAM;
        if (!(m_dwFlags & DSBCAPS_CTRLPAN) || m_bPrimary) return DSERR_CONTROLUNAVAIL;
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        *plPan = m_voice.lPan;
        return DS_OK;
    }

    HRESULT GetFrequency(LPDWORD pdwFrequency) override
    {
        if (!pdwFrequency) return DSERR_INVALIDPARAM;
        if (!(m_dwFlags & DSBCAPS_CTRLFREQUENCY) || m_bPrimary) return DSERR_CONTROLUNAVAIL;
        // Asks the voice for its rate instead of returning dwFrequency, which may hold the
        // DSBFREQUENCY_ORIGINAL marker.
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        *pdwFrequency = m_voice.PlayRate();
        return DS_OK;
    }

    HRESULT GetStatus(LPDWORD pdwStatus) override
    {
        if (!pdwStatus) return DSERR_INVALIDPARAM;
        if (m_bPrimary) {
            *pdwStatus = DSBSTATUS_PLAYING | DSBSTATUS_LOOPING;
            return DS_OK;
        }
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        DWORD dwStatus = 0;
        // Looping is reported only together with playing, because Stop leaves bLooping as it was.
        if (m_voice.bPlaying) dwStatus |= DSBSTATUS_PLAYING | (m_voice.bLooping ? DSBSTATUS_LOOPING : 0);
        *pdwStatus = dwStatus;
        return DS_OK;
    }

    HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvPart1, LPDWORD pdwBytes1, LPVOID* ppvPart2,
                 LPDWORD pdwBytes2, DWORD dwFlags) override
    {
        if (m_bPrimary) return DSERR_PRIOLEVELNEEDED;
        if (!ppvPart1 || !pdwBytes1) return DSERR_INVALIDPARAM;
        uint8_t* base = m_voice.pMemory->bytes.data();
        const DWORD nSize = DWORD(m_voice.pMemory->bytes.size());
        // GetCurrentPosition takes the mixer's lock itself, and std::mutex is not recursive, so
        // this method must not hold it here. The offset is replaced before the range check below,
        // which then covers it too.
        if (dwFlags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &dwOffset);
        if (dwFlags & DSBLOCK_ENTIREBUFFER) dwBytes = nSize;
        if (dwBytes == 0 || dwBytes > nSize || dwOffset >= nSize) return DSERR_INVALIDPARAM;
        // A lock that runs past the end wraps round to the start as a second part.
        DWORD nFirst = nSize - dwOffset < dwBytes ? nSize - dwOffset : dwBytes;
        *ppvPart1 = base + dwOffset;
        *pdwBytes1 = nFirst;
        // For 1000 bytes, offset 900 and length 300, part one is 100 bytes at 900 and part two is
        // 200 bytes at the start. A caller that passes no ppvPart2 gets just the first 100 and a
        // second length of 0.
        if (ppvPart2) *ppvPart2 = dwBytes > nFirst ? base : nullptr;
        if (pdwBytes2) *pdwBytes2 = ppvPart2 ? dwBytes - nFirst : 0;
        return DS_OK;
    }

    HRESULT Play(DWORD, DWORD, DWORD dwFlags) override
    {
        if (m_bPrimary) return DS_OK;  // the output always runs
        // The position is left alone, so playback goes on from where Stop or SetCurrentPosition
        // left it. Calling Play on a running buffer only updates the looping flag.
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        m_voice.bPlaying = true;
        m_voice.bLooping = (dwFlags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD dwNewPosition) override
    {
        if (m_bPrimary) return DSERR_INVALIDCALL;
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        if (dwNewPosition >= m_voice.pMemory->bytes.size()) return DSERR_INVALIDPARAM;
        uint32_t nFrame = dwNewPosition / DWORD(m_voice.format.BlockAlign());
        // The byte check above is not enough when the size is no multiple of the frame: in 1002
        // bytes with 4-byte frames, offset 1001 gives frame 250, one past the last.
        if (nFrame >= m_voice.nFrames) return DSERR_INVALIDPARAM;
        // The position is fixed point with the frame in the upper 32 bits and the fraction below.
        // Byte 10 with 4-byte frames becomes frame 2, fraction 0, so playback starts on a frame
        // boundary.
        m_voice.nPosition = uint64_t(nFrame) << 32;
        return DS_OK;
    }

    HRESULT SetFormat(LPCWAVEFORMATEX pFormat) override
    {
        if (!m_bPrimary) return DSERR_INVALIDCALL;
        if (!pFormat) return DSERR_INVALIDPARAM;
        // The output stays at 22050 Hz, 16-bit stereo; any playable format is taken.
        SampleFormat f;
        const char* pWhy = "";
        // Only checks the format and stores nothing, so GetFormat on the primary gives the same
        // answer afterwards.
        if (!SampleFormatFromWave(pFormat, &f, &pWhy)) return DSERR_BADFORMAT;
        return DS_OK;
    }

    HRESULT SetVolume(LONG lVolume) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
        if (lVolume < DSBVOLUME_MIN || lVolume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        // The primary's volume acts on the whole mix, a secondary's on its own voice only.
        if (m_bPrimary) CMixer::Get().SetMasterVolume(lVolume);
        else m_voice.lVolume = lVolume;
        return DS_OK;
    }

    HRESULT SetPan(LONG lPan) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLPAN) || m_bPrimary) return DSERR_CONTROLUNAVAIL;
        if (lPan < DSBPAN_LEFT || lPan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        m_voice.lPan = lPan;
        return DS_OK;
    }

    HRESULT SetFrequency(DWORD dwFrequency) override
    {
        if (!(m_dwFlags & DSBCAPS_CTRLFREQUENCY) || m_bPrimary) return DSERR_CONTROLUNAVAIL;
        // DSBFREQUENCY_ORIGINAL lies outside the allowed range, so it is let through separately.
        if (dwFrequency != DSBFREQUENCY_ORIGINAL && (dwFrequency < DSBFREQUENCY_MIN || dwFrequency > DSBFREQUENCY_MAX))
            return DSERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        m_voice.dwFrequency = dwFrequency;
        return DS_OK;
    }

    HRESULT Stop() override
    {
        if (m_bPrimary) return DS_OK;
        std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
        m_voice.bPlaying = false;  // the position stays for a later Play
        return DS_OK;
    }

    // Lock hands out pointers into the sample memory itself, so there is nothing to copy back;
    // this only checks that the parts lie inside the buffer.
    HRESULT Unlock(LPVOID pvPart1, DWORD dwBytes1, LPVOID pvPart2, DWORD dwBytes2) override
    {
        if (m_bPrimary) return DSERR_INVALIDCALL;
        const uint8_t* base = m_voice.pMemory->bytes.data();
        const size_t nSize = m_voice.pMemory->bytes.size();
        auto inside = [&](LPVOID p, DWORD n) {
            if (!p) return n == 0;
            const uint8_t* q = static_cast<const uint8_t*>(p);
            // The first test is needed: for a pointer 4 bytes before base and n = 8, the unsigned
            // sum would wrap to 4 and pass.
            return q >= base && size_t(q - base) + n <= nSize;
        };
        if (!pvPart1 || !inside(pvPart1, dwBytes1) || !inside(pvPart2, dwBytes2)) return DSERR_INVALIDPARAM;
        return DS_OK;
    }

    // The samples live in ordinary process memory and are not lost to another application, so
    // there is nothing to bring back.
    HRESULT Restore() override { return DS_OK; }

private:
    // The duplicate: same samples and settings, its own play state, stopped at the start.
    CSoundBuffer(const CSoundBuffer& original, std::nullptr_t)
        : CComObject(IID_IDirectSoundBuffer), m_dwFlags(original.m_dwFlags), m_bPrimary(false)
    {
        // Copies the shared pointer, not the samples, so data written through either buffer is
        // heard in both. Duplicate holds the lock and registers the voice; locking here as well
        // would deadlock.
        m_voice = original.m_voice;
        m_voice.bPlaying = false;
        m_voice.bLooping = false;
        m_voice.nPosition = 0;
    }
    ~CSoundBuffer() override
    {
        if (!m_bPrimary) {
            // The voice leaves the mixer before m_voice is destroyed, so the mixer is never left
            // with a dangling pointer. The samples are freed with the last buffer that shares
            // them.
            std::lock_guard<std::mutex> lock(CMixer::Get().Lock());
            CMixer::Get().RemoveVoice(&m_voice);
        }
    }

    // Creation flags, which decide the controls on offer; a duplicate inherits them.
    DWORD m_dwFlags;
    bool m_bPrimary;
    // The mixer keeps this member's address while the voice is registered. Play state and settings
    // change under the mixer's lock; pMemory and format are fixed once constructed, so they are
    // read without it.
    MixVoice m_voice;
};

// The device keeps no list of its buffers and they hold no pointer back to it; they meet only in
// the mixer.
class CDirectSound final : public CComObject<IDirectSound> {
public:
    CDirectSound() : CComObject(IID_IDirectSound) {}

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pDesc, LPDIRECTSOUNDBUFFER* ppBuffer, LPUNKNOWN pOuter) override
    {
        if (pOuter) return DSERR_NOAGGREGATION;
        if (!pDesc || !ppBuffer) return DSERR_INVALIDPARAM;
        *ppBuffer = nullptr;
        if (pDesc->dwSize != sizeof(DSBUFFERDESC) && pDesc->dwSize != kShortBufferDescSize) return DSERR_INVALIDPARAM;
        if (pDesc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
            // The primary stands for the output, so a size or format in its description is
            // refused.
            if (pDesc->dwBufferBytes != 0 || pDesc->lpwfxFormat) return DSERR_INVALIDPARAM;
            *ppBuffer = new CSoundBuffer(pDesc->dwFlags);
            return DS_OK;
        }
        if (pDesc->dwFlags & DSBCAPS_CTRL3D) {
            SoundTrace("DirectSound: 3D buffers are not supported; use volume and pan");
            return DSERR_CONTROLUNAVAIL;
        }
        if (!pDesc->lpwfxFormat) {
            SoundTrace("DirectSound: a sound buffer needs a wave format");
            return DSERR_INVALIDPARAM;
        }
        SampleFormat format;
        const char* pWhy = "";
        if (!SampleFormatFromWave(pDesc->lpwfxFormat, &format, &pWhy)) {
            SoundTrace("DirectSound: refused a sound buffer: %s", pWhy);
            return DSERR_BADFORMAT;
        }
        // The last test guarantees at least one whole frame, which the position arithmetic relies
        // on.
        if (pDesc->dwBufferBytes < DSBSIZE_MIN || pDesc->dwBufferBytes > DSBSIZE_MAX ||
            pDesc->dwBufferBytes < DWORD(format.BlockAlign())) {
            SoundTrace("DirectSound: refused a sound buffer of %u bytes (it must hold %u to %u bytes)",
                       pDesc->dwBufferBytes, DWORD(DSBSIZE_MIN), DWORD(DSBSIZE_MAX));
            return DSERR_INVALIDPARAM;
        }
        // A failed allocation becomes an error code instead of an exception crossing the COM
        // interface, and *ppBuffer is still null then.
        try {
            auto pMemory = std::make_shared<SampleMemory>();
            // Silence until filled: 128 is the zero of 8-bit samples.
            pMemory->bytes.assign(pDesc->dwBufferBytes, format.nBytesPerSample == 1 ? 0x80 : 0);
            *ppBuffer = new CSoundBuffer(pDesc->dwFlags, format, std::move(pMemory));
        } catch (const std::bad_alloc&) {
            SoundTrace("DirectSound: no memory for a sound buffer of %u bytes", pDesc->dwBufferBytes);
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

    HRESULT GetCaps(LPDSCAPS pCaps) override
    {
        if (!pCaps || pCaps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
        // Clears everything after dwSize, so capabilities not set below read as zero and the
        // caller's size is kept.
        std::memset(reinterpret_cast<uint8_t*>(pCaps) + sizeof(DWORD), 0, sizeof(DSCAPS) - sizeof(DWORD));
        pCaps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
        pCaps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
        pCaps->dwPrimaryBuffers = 1;
        return DS_OK;
    }

    HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pOriginal, LPDIRECTSOUNDBUFFER* ppDuplicate) override
    {
        if (!pOriginal || !ppDuplicate) return DSERR_INVALIDPARAM;
        *ppDuplicate = nullptr;
        // Duplicating needs the voice inside the object, so another implementation of the
        // interface is refused.
        auto* pBuffer = dynamic_cast<CSoundBuffer*>(pOriginal);
        if (!pBuffer) return DSERR_INVALIDPARAM;
        // A primary has no samples to share.
        if (pBuffer->IsPrimary()) return DSERR_INVALIDCALL;
        *ppDuplicate = pBuffer->Duplicate();
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD dwLevel) override
    {
        // The cooperative levels are consecutive, 1 to 4, so one range check covers them: 0 and 5
        // are refused.
        if (dwLevel < DSSCL_NORMAL || dwLevel > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
        m_dwLevel = dwLevel;
        return DS_OK;
    }

    // Each buffer's samples are a separate heap block, so there is no sound memory to pack
    // together.
    HRESULT Compact() override { return DS_OK; }

private:
    ~CDirectSound() override = default;
    DWORD m_dwLevel = 0;
};

} // namespace

HRESULT WINAPI DirectSoundCreate(const GUID* pGuid, LPDIRECTSOUND* ppDS, LPUNKNOWN pOuter)
{
    if (!ppDS) return DSERR_INVALIDPARAM;
    *ppDS = nullptr;
    if (pOuter) return DSERR_NOAGGREGATION;
    static const GUID kNullGuid{};
    // Only the default device exists, chosen by a null pointer or the null GUID; any other GUID
    // finds no driver.
    if (pGuid && *pGuid != kNullGuid) return DSERR_NODRIVER;
    CMixer::Get();  // the output starts with the device
    *ppDS = new CDirectSound();
    return DS_OK;
}

// Gives callers the mixed output without access to CMixer, using the same instance that the
// buffers register with.
void MixerRender(int16_t* frames, int frameCount)
{
    CMixer::Get().Render(frames, frameCount);
}
