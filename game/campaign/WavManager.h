// The scenario speech manager: the spoken cues of a match. It prepares a sequence (the local
// player's finishing-place cue, then the scenario's cues of CueSelection.h), waits a start delay
// of real time (19 s before a match, 3 s after it), plays the cues strictly one after another
// and tells the end of the match when the last one has finished. The match screen owns one.
//
// The cues are presentation only: they read the match and change nothing in it.
#pragma once

#include <cstdint>
#include <memory>

class CSound;

class CWavManager {
public:
    // The millisecond clock of the start delay: timeGetTime unless another is given.
    using Clock = uint32_t (*)();
    explicit CWavManager(Clock pfnClock = nullptr);
    ~CWavManager();
    CWavManager(const CWavManager&) = delete;
    CWavManager& operator=(const CWavManager&) = delete;

    // Drops the sequence there is and prepares a new one: the scenario and variant of the cue
    // selection, a pre-match sequence (19000 ms delay) or a result (3000 ms), and the player the
    // result names as the opponent when he is not the local player's ally.
    void Start(int nScenario, int nVariant, bool bPreMatch, int nOpponentCandidate);
    // One step of playback, on every idle pass: once the delay is over, at most one cue starts,
    // and only when the one before it has finished.
    void Update();
    // Nothing left to wait for: no cue queued, or the last one played and finished.
    bool IsFinished() const;
    // Stops and drops every cue; the manager is inactive.
    void Reset();
    // The start delay has passed since the set-up (latched).
    bool IsDelayOver();

    // What the manager holds, for whoever looks at it.
    bool IsActive() const { return m_bActive != 0; }
    bool IsQueued(int nSlot) const { return nSlot >= 0 && nSlot < kSlots && m_abQueued[nSlot]; }
    bool IsPlayed(int nSlot) const { return nSlot >= 0 && nSlot < kSlots && m_abPlayed[nSlot]; }
    const CSound* GetCue(int nSlot) const { return nSlot >= 0 && nSlot < kSlots ? m_apCue[nSlot].get() : nullptr; }
    uint32_t GetDelay() const { return m_dwDelay; }

    static constexpr int kSlots = 8;
    // The flag word every cue is loaded with: the voice category.
    static constexpr uint32_t kCueFlags = 0x40000000;

private:
    void SetupScenario(bool bPreMatch, int nOpponentCandidate);
    bool LoadCue(int nSlot, const char* pszName);
    uint32_t Now() const;

    std::unique_ptr<CSound> m_apCue[kSlots];
    uint32_t m_dwStartTime = 0;
    int m_bActive = 0;
    int m_bDelayOver = 0;
    int m_nScenario = -1;
    int m_nVariant = -1;
    uint32_t m_dwDelay = 3000;
    int m_abPlayed[kSlots] = {};
    int m_abQueued[kSlots] = {};
    Clock m_pfnClock;
};

// The data library of the voice set switched to the tournament sound library "tourn.qbl", which
// lies beside the voice-set libraries, and back. Failures are not reported: the cues then do
// not load.
void OpenTournamentSoundLibrary();
void RestoreVoiceSetLibrary();
// The path of the tournament sound library.
void GetTournamentSoundLibraryPath(char* pszBuffer, unsigned cbBuffer);
