// The sound engine: the DirectSound device, the table of registered sounds, every
// sound in play, and the per-frame ranking of the audible ones into a mix of 32.
#pragma once

#include "3dmath.h"
#include "shell/RegisteredSounds.h"
#include "shell/Sounds.h"
#include "win/dsound.h"

#include <cstdint>

struct SoundNode {
    CSound* sound;
    SoundNode* next;
};

struct SoundListener {
    C3DMatrix view;  // world to listener
    Vec3 position;
};
extern SoundListener g_SoundListener;

// Where a game object's sounds play: its world position; false when the object table has no
// such object.
bool GetSoundObjectPosition(uint16_t oi, Vec3* pPosition);

class CSoundEngine {
public:
    CSoundEngine();
    ~CSoundEngine();
    CSoundEngine(const CSoundEngine&) = delete;
    CSoundEngine& operator=(const CSoundEngine&) = delete;

    int Init(int bAll);
    bool CreateDevice();
    bool CreatePrimaryBuffer();
    void Shutdown();
    void LoadSounds(int bAll);
    void DeleteAllSounds();
    void Update();
    void AddToMix(CSound* pSound);
    CRegisteredSound* GetRegisteredSound(unsigned int nId) const;
    void SetRegisteredSound(CRegisteredSound* pSound);
    CSound* AddSound(CSound* pSound);
    CSound* Play(int nId);
    CSound* Play3D(int nId, const Vec3* pPos);
    CSound* PlayAtObject(int nId, uint16_t oi);
    // A new positional sound of the id at -5000, not yet mixed; null when the id is unknown,
    // or when it is an effect and effects are turned down below a fifth.
    CSound3D* NewPositionalSound(int nId) const;
    void SetVoiceVolume(int nPercent);
    void SetSFXVolume(int nPercent);

    // A percentage outside 0..100 (a damaged setting) counts as its nearest end.
    static int32_t LevelFromPercent(int nPercent)
    {
        nPercent = nPercent < 0 ? 0 : (nPercent > 100 ? 100 : nPercent);
        return nPercent * 5000 / 100 - 5000;
    }
    static uint32_t PercentFromLevel(int32_t lLevel)
    {
        return static_cast<uint32_t>(lLevel + 5000) * 100u / 5000u;
    }
    int CountPlaying() const;
    // The sound is one the engine still holds (it deletes a sound once it has finished).
    bool IsPlaying(const CSound* pSound) const;

    LPDIRECTSOUND m_lpDS = nullptr;
    LPDIRECTSOUNDBUFFER m_lpPrimary = nullptr;
    CRegisteredSound** m_apRegistered = nullptr;
    SoundNode* m_pPlaying = nullptr;
    int32_t m_nMixCount = 0;
    CSound* m_apMix[32] = {};
    uint32_t m_dwEngineFlags = 0;
    int32_t m_lVoiceLevel = 0;
    int32_t m_lSFXLevel = 0;
    int32_t m_nMixCapacity = 32;
};

extern CSoundEngine g_SoundEngine;

void InitSound(int bAll);
void DoneSound();
void UpdateSound();
CSound* PlaySoundEffect(int nId);
CSound* PlaySoundAt(int nId, const Vec3* pPos);
CSound* PlaySoundAtObject(int nId, uint16_t oi);
bool IsSoundPlaying(const CSound* pSound);
bool IsVoiceSound(int nId);
bool IsEffectSound(int nId);
