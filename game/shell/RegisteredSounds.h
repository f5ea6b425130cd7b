// The game's 101 sounds by id: the table of wave files and playing properties, the
// registered sounds holding one silent master buffer per id, and the wave reader.
#pragma once

#include "win/dsound.h"

#include <cstddef>
#include <cstdint>

constexpr int kSoundCount = 101;

class CRegistered3DSound;

class CRegisteredSound {
public:
    CRegisteredSound() = default;
    virtual ~CRegisteredSound();
    CRegisteredSound(const CRegisteredSound&) = delete;
    CRegisteredSound& operator=(const CRegisteredSound&) = delete;

    // The sound as a positional one, null when it is none: every placed sound asks it twice
    // in every frame, far more cheaply than a cast through the type tables.
    virtual const CRegistered3DSound* AsPositional() const { return nullptr; }

    bool Load(const char* pszFile, int nId, uint32_t dwFlags, int nVolume);
    void Free();

    LPDIRECTSOUNDBUFFER m_lpBuffer = nullptr;
    char* m_pszFile = nullptr;
    int32_t m_nId = 0;
    uint32_t m_dwFlags = 0;
    int32_t m_lVolume = 0;
};

class CRegistered3DSound : public CRegisteredSound {
public:
    CRegistered3DSound() = default;
    ~CRegistered3DSound() override = default;

    const CRegistered3DSound* AsPositional() const override { return this; }

    bool Load(const char* pszFile, int nId, uint32_t dwFlags, int nVolume, int nRange, int nFarVolume);

    int32_t m_nRange = 0;
    int32_t m_lFarVolume = 0;
};

// One row of the sound table.
struct SoundTableRow {
    int32_t nId;
    uint32_t dwFlags;
    const char* pszFile;
    int32_t nVolume;
    int32_t nRange;
    int32_t nFarVolume;
};
// The rows in loading order.
const SoundTableRow* GetSoundTable(int* pnRows);

// Finds the "fmt " and "data" chunks of a RIFF WAVE image of cbImage bytes. Every
// length is checked against the image; a chunk that claims more than the image holds
// is refused. Out pointers point into the image; each may be null when not wanted.
bool ParseWaveData(const void* pImage, size_t cbImage, const WAVEFORMATEX** ppFormat, const uint8_t** ppData,
                   uint32_t* pdwSize);

// A wave image held while its buffer is filled: a library member or a mapped file.
struct WaveDataHandle {
    const void* pView = nullptr;  // the mapped file, null for a library member
    size_t cbView = 0;
    bool bLibrary = false;
};
bool GetWaveData(const char* pszFile, const WAVEFORMATEX** ppFormat, const uint8_t** ppData, uint32_t* pdwSize,
                 WaveDataHandle* pHandle);
void ReleaseWaveData(WaveDataHandle* pHandle);
bool FillSoundBuffer(LPDIRECTSOUNDBUFFER lpBuffer, const uint8_t* pData, uint32_t dwSize);
LPDIRECTSOUNDBUFFER LoadSoundBuffer(LPDIRECTSOUND lpDS, const char* pszFile);
