// One sound in play: its own buffer, flags, volume, pan and rate; the positional form
// takes its volume and pan from where it lies relative to the listener.
#pragma once

#include "3dmath.h"
#include "win/dsound.h"

#include <cstdint>

class CRegisteredSound;

// PLAYING and SUSPENDED carry the sound's life. AUDIBLE and MIXED are worked out afresh on each
// engine update.
enum : uint32_t {
    SF_PLAYING = 0x1,
    SF_LOOP = 0x2,
    SF_SUSPENDED = 0x4,
    SF_FOLLOW = 0x8,
    SF_AUDIBLE = 0x20,
    SF_MIXED = 0x20000000,
    SF_2D = 0x40000000,
    SF_3D = 0x80000000,
};

class CSound {
public:
    CSound() = default;
    virtual ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Gives up the device buffer but leaves the object; it may be called more than once.
    virtual void Release();
    virtual void Update();
    virtual bool IsOutOfRange() { return false; }

    bool Attach(CRegisteredSound* pRegistered);
    bool SetBuffer(LPDIRECTSOUNDBUFFER lpBuffer, uint32_t dwFlags);
    bool LoadFromFile(const char* pszFile, uint32_t dwFlags);
    bool Duplicate();
    int GetSoundId() const;
    void Play();
    void Suspend();
    uint32_t Stop();
    void StopOrSuspend();
    void SetVolume(int32_t lVolume) { m_lVolume = lVolume; }
    void SetPan(int32_t lPan) { m_lPan = lPan; }
    void SetPitch(float fFactor);
    void ApplyMix();

    bool IsFinished() const { return !(m_dwFlags & (SF_PLAYING | SF_SUSPENDED)); }

    // Owned by this sound. Null until the first Play, or until SetBuffer hands one over.
    LPDIRECTSOUNDBUFFER m_lpBuffer = nullptr;
    uint32_t m_dwFlags = 0;
    // In hundredths of a decibel, 0 being full volume, before ApplyMix adds the master level. The
    // mix ranks by this value.
    int32_t m_lVolume = 0;
    int32_t m_lPan = 0;
    // In Hz; 0 means the buffer's original rate.
    uint32_t m_dwFrequency = 0;
    uint32_t m_dwPlayPos = 0;
    // Borrowed from the engine's table, never deleted here.
    CRegisteredSound* m_pRegistered = nullptr;
};

class CSound3D : public CSound {
public:
    CSound3D() = default;
    ~CSound3D() override = default;

    void Update() override;
    bool IsOutOfRange() override;

    // pPos must not be null. While SF_FOLLOW is set, Update overwrites the position.
    void SetPosition(const Vec3* pPos) { m_vPos = *pPos; }
    void Follow(uint16_t oi);

    Vec3 m_vPos;
    uint16_t m_oiFollow = 0xFFFF;
};
