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

// What the engine needs of the world. Their owners install them; a missing hook
// means: the listener stays where it is, no object exists, no replay is played back,
// slice 0.
struct SoundWorldHooks {
    // The main camera's world-to-camera matrix and its position; false without one.
    bool (*pfnGetListener)(C3DMatrix* pView, Vec3* pPosition) = nullptr;
    // The local position of a game object; false when the table has no such object.
    bool (*pfnGetObjectPosition)(uint16_t oi, Vec3* pPosition) = nullptr;
    // The replay bar's speed while a replay is played back, 0 otherwise.
    int (*pfnReplaySpeed)() = nullptr;
    int32_t (*pfnSlice)() = nullptr;
};
void SetSoundWorldHooks(const SoundWorldHooks& hooks);
const SoundWorldHooks& GetSoundWorldHooks();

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
bool IsVoiceSound(int nId);
bool IsEffectSound(int nId);
