/*
 * Starts, ranks and ends sounds on a DirectSound device. The play calls wrap a registered sound in
 * a new object and push it onto the linked list m_pPlaying, which owns it from then on.
 * UpdateSound walks that list once per call: it moves the listener to the camera, lets each sound
 * work out its volume, sorts the audible ones into m_apMix, deletes the finished ones, and then
 * starts or adjusts what the mix holds. InitSound has to come first, since lookups return null
 * until the table is loaded, and DoneSound releases it all.
 */
#include "shell/SoundEngine.h"

#include "3derr.h"
#include "ShellServices.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "Camera.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"

#include <cstring>

SoundListener g_SoundListener;
CSoundEngine g_SoundEngine;

namespace {

int32_t CurrentSlice() { return g_nAISlice; }

}  // namespace

// pPosition is written only when the result is true.
bool GetSoundObjectPosition(uint16_t oi, Vec3* pPosition)
{
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject || !pPosition) return false;
    *pPosition = *pObject->GetWorldPosition();
    return true;
}

CSoundEngine::CSoundEngine() = default;

// The program shuts the engine down itself (DoneSound) before the platform's own
// objects go away; nothing is released here at static destruction.
CSoundEngine::~CSoundEngine() = default;

// Returns 1 even when no device could be made. Bit 1 of m_dwEngineFlags then stays clear,
// GetRegisteredSound returns null, and the play calls quietly do nothing.
int CSoundEngine::Init(int bAll)
{
    if (CreateDevice()) {
        LoadSounds(bAll);
        m_dwEngineFlags |= 1;
    }
    m_nMixCount = 0;
    SetSFXVolume(static_cast<int>(ReadIniInt("Sounds", "SFXVol", 100)));
    SetVoiceVolume(static_cast<int>(ReadIniInt("Sounds", "VoiceVol", 100)));
    return 1;
}

// Starts with Shutdown, so a second Init drops the old device, table and sounds before building
// new ones.
bool CSoundEngine::CreateDevice()
{
    Shutdown();
    HRESULT hr = DirectSoundCreate(nullptr, &m_lpDS, nullptr);
    if (FAILED(hr)) {
        m_lpDS = nullptr;
        ReportDSError(hr, "SoundEngine", __LINE__);
        return false;
    }
    DSCAPS caps = {};
    // GetCaps needs the structure's size filled in before the call.
    caps.dwSize = sizeof(caps);
    hr = m_lpDS->GetCaps(&caps);
    if (FAILED(hr)) {
        ReportDSError(hr, "SoundEngine", __LINE__);
        return false;
    }
    // Priority level is what entitles the program to change the primary buffer's format in
    // CreatePrimaryBuffer.
    hr = m_lpDS->SetCooperativeLevel(g_hwndMain, DSSCL_PRIORITY);
    if (FAILED(hr)) {
        ReportDSError(hr, "SoundEngine", __LINE__);
        return false;
    }
    return CreatePrimaryBuffer();
}

bool CSoundEngine::CreatePrimaryBuffer()
{
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    HRESULT hr = m_lpDS->CreateSoundBuffer(&desc, &m_lpPrimary, nullptr);
    if (FAILED(hr)) {
        m_lpPrimary = nullptr;
        ReportDSError(hr, "SoundEngine", __LINE__);
        return false;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 22050;
    // 2 channels of 16 bits make 4 bytes a frame, and 22050 frames a second make the 88200 bytes
    // below. The three must change together.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 88200;
    format.wBitsPerSample = 16;
    m_lpPrimary->SetFormat(&format);
    // A primary buffer can only be played looping. Keeping it running keeps the mixer going
    // between sounds.
    hr = m_lpPrimary->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(hr)) {
        ReportDSError(hr, "SoundEngine", __LINE__);
        return false;
    }
    return true;
}

// The order matters. Sounds in play go first, because CSound::Release does nothing once m_lpDS is
// null and because they point into the registered table. The device goes last.
void CSoundEngine::Shutdown()
{
    DeleteAllSounds();
    if (m_apRegistered) {
        for (int i = 0; i < kSoundCount; ++i) delete m_apRegistered[i];
        delete[] m_apRegistered;
        m_apRegistered = nullptr;
    }
    if (m_lpPrimary) {
        m_lpPrimary->Release();
        m_lpPrimary = nullptr;
    }
    if (m_lpDS) {
        m_lpDS->Release();
        m_lpDS = nullptr;
    }
    m_nMixCount = 0;
    m_dwEngineFlags = 0;
}

// With bAll zero only ids 0, 4 and 47 are loaded. A later call with bAll set fills in the rest, as
// slots already taken are skipped. Each row's id indexes the array directly, so it must lie in
// 0..kSoundCount-1.
void CSoundEngine::LoadSounds(int bAll)
{
    // The trailing parentheses zero the array; a null slot means that the id isn't loaded.
    if (!m_apRegistered) m_apRegistered = new CRegisteredSound*[kSoundCount]();
    int nRows = 0;
    const SoundTableRow* pRows = GetSoundTable(&nRows);
    for (int i = 0; i < nRows; ++i) {
        const SoundTableRow& row = pRows[i];
        if (!bAll && row.nId != 0 && row.nId != 4 && row.nId != 47) continue;
        if (m_apRegistered[row.nId]) continue;
        if (row.dwFlags & SF_3D) {
            auto* pSound = new CRegistered3DSound();
            if (pSound->Load(row.pszFile, row.nId, row.dwFlags, row.nVolume, row.nRange, row.nFarVolume)) {
                // The table owns the sound from here; one that failed to load is deleted below and
                // its slot stays null.
                SetRegisteredSound(pSound);
            } else {
                EngineTrace("Failed to load 3D sound: %s", row.pszFile);
                delete pSound;
            }
        } else {
            auto* pSound = new CRegisteredSound();
            if (pSound->Load(row.pszFile, row.nId, row.dwFlags, row.nVolume)) {
                SetRegisteredSound(pSound);
            } else {
                EngineTrace("Failed to load 2D sound: %s", row.pszFile);
                delete pSound;
            }
        }
    }
}

// The mix count is reset too, since m_apMix holds pointers to the same sounds.
void CSoundEngine::DeleteAllSounds()
{
    while (m_pPlaying) {
        SoundNode* pNode = m_pPlaying;
        m_pPlaying = pNode->next;
        pNode->sound->Release();
        delete pNode->sound;
        delete pNode;
    }
    m_nMixCount = 0;
}

// Counts suspended sounds as well, so the number can exceed the mix capacity.
int CSoundEngine::CountPlaying() const
{
    int n = 0;
    for (SoundNode* p = m_pPlaying; p; p = p->next) ++n;
    return n;
}

// Compares addresses and doesn't read through pSound, so it can be asked about a sound the engine
// has since deleted.
bool CSoundEngine::IsPlaying(const CSound* pSound) const
{
    if (!pSound) return false;
    for (SoundNode* p = m_pPlaying; p; p = p->next)
        if (p->sound == pSound) return true;
    return false;
}

void CSoundEngine::Update()
{
    // The listener stands where the main engine camera stands, in the menus and in a match.
    g_SoundListener.view = g_Cameras[0].GetViewMatrix();
    g_Cameras[0].GetPosition(&g_SoundListener.position);
    // The ranking is rebuilt from nothing on each update; entries at or past the count are stale.
    m_nMixCount = 0;

    SoundNode* pPrev = nullptr;
    SoundNode* pNode = m_pPlaying;
    int nCount = 0;
    while (pNode) {
        // Node 10001 trips this guard, which also ends a walk round a circular list. UpdateSound
        // catches the string, and the mix pass below is skipped for that update.
        if (++nCount > 10000) throw "loop sentry";
        CSound* pSound = pNode->sound;
        pSound->Update();
        if (pSound->m_dwFlags & SF_AUDIBLE) AddToMix(pSound);
        // A playing loop that AddToMix refused is suspended so that it can come back later. A
        // one-shot refused while playing simply runs on.
        if (!(pSound->m_dwFlags & SF_MIXED) && (pSound->m_dwFlags & SF_PLAYING) && (pSound->m_dwFlags & SF_LOOP))
            pSound->Suspend();
        // The flag has only told the line above whether the mix took this sound. The second pass
        // sets it again for those still in the mix.
        pSound->m_dwFlags &= ~SF_MIXED;
        SoundNode* pNext = pNode->next;
        if (pSound->IsFinished()) {
            // A finished sound may still sit in this frame's mix after being pushed out.
            for (int i = 0; i < m_nMixCount; ++i) {
                if (m_apMix[i] == pSound) {
                    for (int j = i; j + 1 < m_nMixCount; ++j) m_apMix[j] = m_apMix[j + 1];
                    --m_nMixCount;
                    break;
                }
            }
            // pPrev is the last node kept. The node is unlinked before anything is deleted, so an
            // exception in the deletion leaves the list whole.
            if (pPrev)
                pPrev->next = pNext;
            else
                m_pPlaying = pNext;
            try {
                pSound->Release();
                delete pSound;
                delete pNode;
            } catch (...) {
                EngineTrace("%d - CSoundEngine::Update(): EXCEPTION deleting %p\n", CurrentSlice(),
                            static_cast<void*>(pNode));
            }
        } else {
            pPrev = pNode;
        }
        pNode = pNext;
    }

    // Declared outside the try so that the handler can report which entry failed.
    int i = 0;
    try {
        // Runs only after the whole list is ranked, so a sound pushed out by a louder one isn't
        // started first. Suspended entries, which include new ones, are started; the others get
        // their new volume, pan and rate.
        for (; i < m_nMixCount; ++i) {
            CSound* pSound = m_apMix[i];
            pSound->m_dwFlags |= SF_MIXED;
            if (pSound->m_dwFlags & SF_SUSPENDED)
                pSound->Play();
            else
                pSound->ApplyMix();
        }
    } catch (...) {
        EngineTrace("!!! exception in CSoundEngine::Update(): %p, %d of %d\n",
                    static_cast<void*>(i < m_nMixCount ? m_apMix[i] : nullptr), i, m_nMixCount);
    }
}

// Keeps m_apMix sorted from loudest to quietest by insertion. With -200, -900 and -1500 in the
// mix, a new -900 passes the first two, because an equal volume doesn't displace, and goes in at
// index 2 ahead of -1500.
void CSoundEngine::AddToMix(CSound* pSound)
{
    if (!pSound) return;
    // A full mix refuses a sound no louder than its last entry. The capacity must stay within
    // 1..32: the array has 32 slots, and this test reads the last one in use.
    if (m_nMixCount >= m_nMixCapacity && pSound->m_lVolume <= m_apMix[m_nMixCount - 1]->m_lVolume) return;
    // Limits copies of one registered sound: the eighth matching entry met on the walk refuses the
    // new one. Entries behind the insertion point aren't counted.
    int nBudget = 8;
    for (int i = 0; i < m_nMixCount; ++i) {
        CSound* pEntry = m_apMix[i];
        if (pEntry->m_pRegistered && pEntry->m_pRegistered == pSound->m_pRegistered) {
            if (--nBudget == 0) return;
            // Both copies are at their very start, so together they would only sound louder. A
            // suspended copy refused here stays on the list and can join in a later update, once
            // the first has moved on.
            if (pEntry->m_dwPlayPos == 0 && pSound->m_dwPlayPos == 0) return;
        }
        if (pSound->m_lVolume > pEntry->m_lVolume) {
            // In a full mix the quietest entry is silenced, and the shift below then overwrites
            // its slot. Otherwise the list grows by one.
            if (m_nMixCount >= m_nMixCapacity)
                m_apMix[m_nMixCount - 1]->StopOrSuspend();
            else
                ++m_nMixCount;
            for (int j = m_nMixCount - 1; j > i; --j) m_apMix[j] = m_apMix[j - 1];
            m_apMix[i] = pSound;
            pSound->m_dwFlags |= SF_MIXED;
            return;
        }
    }
    if (m_nMixCount >= m_nMixCapacity) return;
    m_apMix[m_nMixCount++] = pSound;
    pSound->m_dwFlags |= SF_MIXED;
}

// The unsigned id lets one comparison reject negative ids too: -1 arrives as 4294967295.
CRegisteredSound* CSoundEngine::GetRegisteredSound(unsigned int nId) const
{
    if (nId >= static_cast<unsigned int>(kSoundCount) || !m_apRegistered || !(m_dwEngineFlags & 1)) return nullptr;
    return m_apRegistered[nId];
}

// Takes ownership and deletes the slot's previous entry. Sounds in play keep a pointer to their
// entry, so one still in use must not be replaced.
void CSoundEngine::SetRegisteredSound(CRegisteredSound* pSound)
{
    if (!pSound || !m_apRegistered || pSound->m_nId < 0 || pSound->m_nId >= kSoundCount) return;
    delete m_apRegistered[pSound->m_nId];
    m_apRegistered[pSound->m_nId] = pSound;
}

// Takes ownership either way: the sound is put on the list, or deleted and null returned. A
// one-shot out of range is dropped, while a loop is kept because the listener may come near later.
// Nothing is heard yet; Update starts the sound once it gets into the mix.
CSound* CSoundEngine::AddSound(CSound* pSound)
{
    if (!pSound) return nullptr;
    if ((!pSound->IsOutOfRange() || (pSound->m_dwFlags & SF_LOOP)) && pSound->m_pRegistered &&
        pSound->m_pRegistered->m_lpBuffer) {
        m_pPlaying = new SoundNode{pSound, m_pPlaying};
        return pSound;
    }
    delete pSound;
    return nullptr;
}

// Plays without a position and starts at once instead of waiting for the next Update.
CSound* CSoundEngine::Play(int nId)
{
    // A setting of 19 is stored as -4050 and reads back as 19, so it silences; 20 still plays. Id
    // 0 is tested by itself because IsEffectSound doesn't cover it.
    if ((PercentFromLevel(m_lVoiceLevel) < 20 && IsVoiceSound(nId)) || (PercentFromLevel(m_lSFXLevel) < 20 && nId == 0))
        return nullptr;
    CRegisteredSound* pReg = GetRegisteredSound(static_cast<unsigned int>(nId));
    if (!pReg) return nullptr;
    auto* pSound = new CSound();
    if (!pSound->Attach(pReg)) {
        delete pSound;
        return nullptr;
    }
    // Attach gives a positional entry -5000; here it is played flat, so it takes the table volume.
    pSound->SetVolume(pReg->m_lVolume);
    // The replay bar's speed while a replay is played back.
    if (g_bPlayingReplay) {
        if (g_nReplaySpeed == 2) pSound->SetPitch(1.3f);
        if (g_nReplaySpeed == 3) pSound->SetPitch(2.0f);
    }
    // Without SF_3D, ApplyMix adds the voice level, not the effects level. Flags and pitch must be
    // set before Play, which applies them as it makes the buffer.
    pSound->m_dwFlags = (pSound->m_dwFlags & ~SF_3D) | SF_2D;
    pSound->Play();
    // Listed even if Play got no buffer: the sound then counts as finished and the next Update
    // deletes it.
    m_pPlaying = new SoundNode{pSound, m_pPlaying};
    return pSound;
}

CSound3D* CSoundEngine::NewPositionalSound(int nId) const
{
    if (PercentFromLevel(m_lSFXLevel) < 20 && IsEffectSound(nId)) return nullptr;
    CRegisteredSound* pReg = GetRegisteredSound(static_cast<unsigned int>(nId));
    if (!pReg) return nullptr;
    auto* pSound = new CSound3D();
    if (!pSound->Attach(pReg)) {
        delete pSound;
        return nullptr;
    }
    // Covers entries without SF_3D, which Attach would start at their table volume. The sound
    // ranks low until CSound3D::Update works out its real volume.
    pSound->SetVolume(-5000);
    return pSound;
}

CSound* CSoundEngine::Play3D(int nId, const Vec3* pPos)
{
    CSound3D* pSound = NewPositionalSound(nId);
    if (!pSound) return nullptr;
    // Must come before AddSound, which tests the position against the range.
    if (pPos) pSound->SetPosition(pPos);
    return AddSound(pSound);
}

// 0xFFFF stands for no object. The lookup only checks that the object exists; CSound3D::Update
// fetches the position again on each update.
CSound* CSoundEngine::PlayAtObject(int nId, uint16_t oi)
{
    if (oi == 0xFFFF) return nullptr;
    Vec3 pos;
    if (!GetSoundObjectPosition(oi, &pos)) return nullptr;
    CSound3D* pSound = NewPositionalSound(nId);
    if (!pSound) return nullptr;
    pSound->Follow(oi);
    return AddSound(pSound);
}

// 100 is stored as 0, 50 as -2500 and 0 as -5000. Sounds already playing pick it up when they are
// next mixed.
void CSoundEngine::SetVoiceVolume(int nPercent)
{
    m_lVoiceLevel = LevelFromPercent(nPercent);
}

void CSoundEngine::SetSFXVolume(int nPercent)
{
    m_lSFXLevel = LevelFromPercent(nPercent);
}

void InitSound(int bAll)
{
    g_SoundEngine.Init(bAll);
}

void DoneSound()
{
    g_SoundEngine.Shutdown();
}

void UpdateSound()
{
    // A list too long to walk ends this update only: the finished sounds met before the
    // guard tripped are gone, so the updates that follow work the rest of the list off.
    try {
        g_SoundEngine.Update();
    } catch (const char* pszWhat) {
        EngineTrace("!!! %s in UpdateSound()\n", pszWhat);
    } catch (...) {
        EngineTrace("*** EXCEPTION in UpdateSound()\n");
    }
}

// The engine owns the result and deletes it once finished. A caller that keeps the pointer should
// ask IsSoundPlaying before using it.
CSound* PlaySoundEffect(int nId)
{
    return g_SoundEngine.Play(nId);
}

CSound* PlaySoundAt(int nId, const Vec3* pPos)
{
    return g_SoundEngine.Play3D(nId, pPos);
}

CSound* PlaySoundAtObject(int nId, uint16_t oi)
{
    return g_SoundEngine.PlayAtObject(nId, oi);
}

bool IsSoundPlaying(const CSound* pSound) { return g_SoundEngine.IsPlaying(pSound); }

bool IsVoiceSound(int nId)
{
    return (nId >= 41 && nId <= 75) || (nId >= 82 && nId <= 87);
}

// Together with IsVoiceSound this covers ids 1 to 87 without overlap; 0 belongs to neither.
bool IsEffectSound(int nId)
{
    return (nId >= 1 && nId <= 40) || (nId >= 76 && nId <= 81);
}
