// DirectSound as the game uses it: one device, a primary buffer in the output
// format (22050 Hz, 16 bits, stereo) and secondary buffers of PCM samples that a
// software mixer of our own resamples, pans, attenuates and mixes with clipping.
// Error codes keep the platform's documented values: their names are printed.
#pragma once

#include "win/windows.h"

// ---- Wave format -----------------------------------------------------------------
// Packed as in a wave file's "fmt " block, which callers hand over unchanged (the
// block may sit at any even offset of a file image, and may be only 14 bytes long:
// the mixer never reads wBitsPerSample or cbSize, it derives the sample size from
// nBlockAlign / nChannels).
#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "a wave format block is 18 bytes");
typedef WAVEFORMATEX* LPWAVEFORMATEX;
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;
#define WAVE_FORMAT_PCM 1

// ---- Results -----------------------------------------------------------------------
#define DS_OK S_OK
#define KV_DSERR(code) MAKE_HRESULT(1, 0x878, code)
#define DSERR_ALLOCATED KV_DSERR(10)
#define DSERR_CONTROLUNAVAIL KV_DSERR(30)
#define DSERR_INVALIDPARAM E_INVALIDARG
#define DSERR_INVALIDCALL KV_DSERR(50)
#define DSERR_GENERIC E_FAIL
#define DSERR_PRIOLEVELNEEDED KV_DSERR(70)
#define DSERR_OUTOFMEMORY E_OUTOFMEMORY
#define DSERR_BADFORMAT KV_DSERR(100)
#define DSERR_UNSUPPORTED E_NOTIMPL
#define DSERR_NODRIVER KV_DSERR(120)
#define DSERR_ALREADYINITIALIZED KV_DSERR(130)
#define DSERR_NOAGGREGATION ((HRESULT)0x80040110u)
#define DSERR_BUFFERLOST KV_DSERR(150)
#define DSERR_OTHERAPPHASPRIO KV_DSERR(160)
#define DSERR_UNINITIALIZED KV_DSERR(170)

// ---- Constants ----------------------------------------------------------------------
#define DSSCL_NORMAL 0x00000001
#define DSSCL_PRIORITY 0x00000002
#define DSSCL_EXCLUSIVE 0x00000003
#define DSSCL_WRITEPRIMARY 0x00000004

#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRL3D 0x00000010
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080
#define DSBCAPS_CTRLPOSITIONNOTIFY 0x00000100
#define DSBCAPS_STICKYFOCUS 0x00004000
#define DSBCAPS_GLOBALFOCUS 0x00008000
#define DSBCAPS_GETCURRENTPOSITION2 0x00010000

#define DSBPLAY_LOOPING 0x00000001

#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004

#define DSBLOCK_FROMWRITECURSOR 0x00000001
#define DSBLOCK_ENTIREBUFFER 0x00000002

#define DSBFREQUENCY_ORIGINAL 0
#define DSBFREQUENCY_MIN 100
#define DSBFREQUENCY_MAX 100000
#define DSBPAN_LEFT -10000
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000
#define DSBVOLUME_MIN -10000
#define DSBVOLUME_MAX 0
#define DSBSIZE_MIN 4
#define DSBSIZE_MAX 0x0FFFFFFF

// ---- Records --------------------------------------------------------------------------
// The capabilities record: 96 bytes; the game fills in dwSize and reads nothing back.
struct DSCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMinSecondarySampleRate;
    DWORD dwMaxSecondarySampleRate;
    DWORD dwPrimaryBuffers;
    DWORD dwReserved[19];
};
static_assert(sizeof(DSCAPS) == 96, "the capabilities record is 96 bytes");
typedef DSCAPS* LPDSCAPS;

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    LPWAVEFORMATEX lpwfxFormat;
    GUID guid3DAlgorithm;
};
typedef DSBUFFERDESC* LPDSBUFFERDESC;
typedef const DSBUFFERDESC* LPCDSBUFFERDESC;

struct DSBCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwUnlockTransferRate;
    DWORD dwPlayCpuOverhead;
};
typedef DSBCAPS* LPDSBCAPS;

// ---- Interfaces ------------------------------------------------------------------------
struct IDirectSoundBuffer : IUnknown {
    virtual HRESULT GetCaps(LPDSBCAPS pCaps) = 0;
    virtual HRESULT GetCurrentPosition(LPDWORD pdwPlay, LPDWORD pdwWrite) = 0;
    virtual HRESULT GetFormat(LPWAVEFORMATEX pFormat, DWORD dwSizeAllocated, LPDWORD pdwSizeWritten) = 0;
    virtual HRESULT GetVolume(LPLONG plVolume) = 0;
    virtual HRESULT GetPan(LPLONG plPan) = 0;
    virtual HRESULT GetFrequency(LPDWORD pdwFrequency) = 0;
    virtual HRESULT GetStatus(LPDWORD pdwStatus) = 0;
    virtual HRESULT Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvPart1, LPDWORD pdwBytes1, LPVOID* ppvPart2,
                         LPDWORD pdwBytes2, DWORD dwFlags) = 0;
    virtual HRESULT Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) = 0;
    virtual HRESULT SetCurrentPosition(DWORD dwNewPosition) = 0;
    virtual HRESULT SetFormat(LPCWAVEFORMATEX pFormat) = 0;
    virtual HRESULT SetVolume(LONG lVolume) = 0;
    virtual HRESULT SetPan(LONG lPan) = 0;
    virtual HRESULT SetFrequency(DWORD dwFrequency) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT Unlock(LPVOID pvPart1, DWORD dwBytes1, LPVOID pvPart2, DWORD dwBytes2) = 0;
    virtual HRESULT Restore() = 0;
};
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;

struct IDirectSound : IUnknown {
    virtual HRESULT CreateSoundBuffer(LPCDSBUFFERDESC pDesc, LPDIRECTSOUNDBUFFER* ppBuffer, LPUNKNOWN pOuter) = 0;
    virtual HRESULT GetCaps(LPDSCAPS pCaps) = 0;
    virtual HRESULT DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER pOriginal, LPDIRECTSOUNDBUFFER* ppDuplicate) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwLevel) = 0;
    virtual HRESULT Compact() = 0;
};
typedef IDirectSound* LPDIRECTSOUND;

extern const IID IID_IDirectSound;
extern const IID IID_IDirectSoundBuffer;

// Creates the sound device. The only device is the default one (a null GUID).
HRESULT WINAPI DirectSoundCreate(const GUID* pGuid, LPDIRECTSOUND* ppDS, LPUNKNOWN pOuter);

// ---- The platform's own ------------------------------------------------------------------
// Output format of the mixer: what the backend plays.
constexpr int kMixerRate = 22050;
constexpr int kMixerChannels = 2;

// Mixes the next frameCount frames of everything playing (secondary buffers and the
// music) into interleaved 16-bit stereo frames at kMixerRate, advancing every play
// cursor. The backend calls it through the audio source the mixer registers; tests
// and benchmarks call it directly. Safe against the game's calls on other threads.
// With no frames (nobody hears them) nothing is mixed, and every play state moves on
// exactly as the mix would have moved it.
void MixerRender(int16_t* frames, int frameCount);
