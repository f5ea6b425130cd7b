#include "WavManager.h"

#include "match/GameOver.h"
#include "CueSelection.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "shell/Sounds.h"
#include "shell/TraceFile.h"
#include "win/windows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

void GetTournamentSoundLibraryPath(char* pszBuffer, unsigned cbBuffer)
{
    if (!pszBuffer || cbBuffer == 0) return;
    // The voice-set libraries' folder: the voice set's path ("...\data0\") without its last part.
    char szVoice[260];
    GetVoiceSetLibraryPath(szVoice);
    size_t n = std::strlen(szVoice);
    if (n > 0 && szVoice[n - 1] == '\\') szVoice[--n] = '\0';
    char* pSlash = std::strrchr(szVoice, '\\');
    if (pSlash)
        pSlash[1] = '\0';
    else
        szVoice[0] = '\0';
    std::snprintf(pszBuffer, cbBuffer, "%stourn.qbl", szVoice);
}

void OpenTournamentSoundLibrary()
{
    char szPath[260];
    GetTournamentSoundLibraryPath(szPath, sizeof szPath);
    TracePrint(2, "Reading Tournament .WAV's from %s", szPath);
    g_DataLibrary.Open(szPath);
}

void RestoreVoiceSetLibrary()
{
    char szPath[260];
    GetVoiceSetLibraryPath(szPath);
    AppendLibraryExtension(szPath);
    TracePrint(2, "Restored %s", szPath);
    g_DataLibrary.Open(szPath);
}

CWavManager::CWavManager(Clock pfnClock) : m_pfnClock(pfnClock) { Reset(); }

CWavManager::~CWavManager() { Reset(); }

uint32_t CWavManager::Now() const { return m_pfnClock ? m_pfnClock() : timeGetTime(); }

void CWavManager::Start(int nScenario, int nVariant, bool bPreMatch, int nOpponentCandidate)
{
    m_nScenario = nScenario;
    m_nVariant = nVariant;
    m_dwDelay = bPreMatch ? 19000 : 3000;
    SetupScenario(bPreMatch, nOpponentCandidate);
}

bool CWavManager::LoadCue(int nSlot, const char* pszName)
{
    // A name the selection could not form names no recording.
    if (!pszName || !*pszName) return false;
    m_apCue[nSlot] = std::make_unique<CSound>();
    return m_apCue[nSlot]->LoadFromFile(pszName, kCueFlags);
}

void CWavManager::SetupScenario(bool bPreMatch, int nOpponentCandidate)
{
    const CueInputs inputs = GatherCueInputs(bPreMatch, nOpponentCandidate);
    TracePrint(1, "SetupScenario() me=%d, opp=%d, allies=%d", inputs.nMyCountry, inputs.nOpponentCountry,
               inputs.bAllies ? 1 : 0);
    Reset();
    // The place cue comes from the voice-set library, before the switch.
    if (g_nCutSceneScenario != -1) {
        if (!LoadCue(0, GetPlaceCueName(g_nCutSceneScenario))) {
            Reset();
            return;
        }
        m_abQueued[0] = 1;
    }
    // The library is switched only when there are cues to read from it: without the libraries
    // the cues are files of the data folder.
    const std::vector<std::string> cues = SelectScenarioCues(m_nScenario, m_nVariant, inputs);
    const bool bSwitch = !cues.empty() && g_EngineConfig.ReadFromLibrary;
    if (bSwitch) OpenTournamentSoundLibrary();
    for (size_t i = 0; i < cues.size() && i + 1 < size_t(kSlots); ++i) {
        const int nSlot = int(i) + 1;
        if (!LoadCue(nSlot, cues[i].c_str())) {
            if (bSwitch) RestoreVoiceSetLibrary();
            Reset();
            return;
        }
        m_abQueued[nSlot] = 1;
    }
    // The waves were copied into their buffers: the switch back leaves them as they are.
    if (bSwitch) RestoreVoiceSetLibrary();
    for (int k = 0; k < kSlots; ++k) {
        if (!m_abQueued[k]) continue;
        CSound& cue = *m_apCue[k];
        cue.SetVolume(0);
        cue.SetPan(0);
        cue.m_dwFrequency = 0;
        cue.ApplyMix();
    }
    TracePrint(1, "Wav Manager - Scenario = %d, %d", m_nScenario, m_nVariant);
    m_bActive = 1;
    m_dwStartTime = Now();
}

bool CWavManager::IsDelayOver()
{
    // Measured as the time gone by, so that a clock passing its 32-bit end does not cut the
    // delay short.
    if (!m_bDelayOver && uint32_t(Now() - m_dwStartTime) > m_dwDelay) m_bDelayOver = 1;
    return m_bDelayOver != 0;
}

void CWavManager::Update()
{
    if (!m_bActive || !IsDelayOver()) return;
    for (auto& pCue : m_apCue)
        if (pCue) pCue->Update();
    for (int k = 0; k < kSlots; ++k) {
        if (!m_abQueued[k] || m_abPlayed[k]) continue;
        const CSound* pBefore = nullptr;
        if (k == 1 && m_abQueued[0]) pBefore = m_apCue[0].get();
        if (k >= 2) pBefore = m_apCue[k - 1].get();
        if (pBefore && !pBefore->IsFinished()) continue;
        m_abPlayed[k] = 1;
        m_apCue[k]->m_dwFlags &= ~SF_LOOP;
        m_apCue[k]->Play();
        return;
    }
}

bool CWavManager::IsFinished() const
{
    for (int k = kSlots - 1; k >= 0; --k)
        if (m_abQueued[k]) return m_abPlayed[k] && m_apCue[k]->IsFinished();
    return true;
}

void CWavManager::Reset()
{
    for (int k = 0; k < kSlots; ++k) {
        m_abQueued[k] = 0;
        m_abPlayed[k] = 0;
        m_apCue[k].reset();
    }
    m_bDelayOver = 0;
    m_bActive = 0;
}
