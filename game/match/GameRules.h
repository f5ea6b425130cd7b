// The game rules of the running match: a copy of its settings, a state word per player, the
// timed phases of the match (selection, design, mining, scouting, attack, total time), the
// rules' own messages and the game styles (the hunt, the flags, the turns) with the end of
// match. Every subsystem asks it what the rules allow; its Update runs once per slice.
#pragma once

#include "Teams.h"
#include "setup/GameSettings.h"

// The window layer names PostMessage as a macro: seen everywhere, it names the rules' own
// PostMessage the same way in every file.
#include "win/windows.h"

#include <cstdint>
#include <string>
#include <vector>

class CFlag;
class CRecordReader;

// Player state word bits.
enum : uint32_t {
    PSTATE_OUT = 0x1,            // the player's game is over
    PSTATE_SCOUTED = 0x4,        // scouting time over
    PSTATE_ATTACK = 0x8,         // the player may attack
    PSTATE_MINE = 0x10,          // the player may mine and move resources
    PSTATE_UNITS_ARRIVED = 0x20, // the player's initial units have arrived
    PSTATE_DESIGNED = 0x40,      // the player has finished designing
    PSTATE_SELECTED = 0x80,      // the selection phase is over for the player
};

// Warned and passed flag bits.
enum : uint32_t {
    PHASE_TOTAL = 0x1,
    PHASE_SCOUT = 0x4,
    PHASE_ATTACK = 0x8,
    PHASE_MINE = 0x10,
    PHASE_SELECT = 0x20,
    PHASE_DESIGN = 0x40,
    PHASE_OPENING = 0x100,
    PHASE_HUNT_TARGET = 0x10000000,
    PHASE_HUNT_RUNNING = 0x20000000,
};

constexpr int kFirstRulesMessageId = 27800;

class CGameRules : public CTeamManager {
public:
    CGameRules();
    ~CGameRules() override;
    CGameRules(const CGameRules&) = delete;
    CGameRules& operator=(const CGameRules&) = delete;

    // Settings defaults, no teams, no pairs and every state cleared (between matches).
    void Reset();
    // The settings alone, state untouched (tests and the stand-in world of a bare match).
    void SetSettings(const CGameSettings& settings);
    const CGameSettings& GetSettings() const { return m_Settings; }

    // The match's settings, its phases shifted by the selection time.
    void ApplySettings(const CGameSettings& settings);
    void ResetState();
    // Once per slice on every machine.
    void Update();

    // Settings tests.
    bool IsEconomyEnabled() const;
    bool GetOptionBit2() const;
    bool GetOptionBit4() const;
    bool BreaksLastAlliance() const;
    bool HasSharedArmy() const;
    bool LocalPlayerRunsBase() const;
    bool ShufflesStartPositions() const;
    bool KeepsAttackButton() const;
    bool KeepsCustomButton() const;
    bool KeepsDesignButton() const;
    bool KeepsFormationButton() const;
    bool KeepsResourceButton() const;
    bool IsSkirmish() const;
    bool IsHunterAndHunted() const;
    bool IsCaptureTheFlag() const;
    bool IsTurnBased() const;
    int GetFlagCount() const { return m_Settings.m_nFlagNum; }
    bool HasSelectionTime() const;
    bool HasDesignTime() const;
    int GetSelectTime() const { return m_Settings.m_nTimeSelect; }
    int GetDesignTime() const { return m_Settings.m_nTimeDesign; }
    int GetUnitWorkers() const { return m_Settings.m_nUnitWorkers; }
    int GetUnitInitial() const { return m_Settings.m_nUnitInitial; }
    int GetUnitCustom() const { return m_Settings.m_nUnitCustom; }
    int GetUnitMax() const { return m_Settings.m_nUnitMax; }
    bool IsDesignAllowed() const;
    bool GetUnitFlagBit2() const;
    bool GetUnitFlagBit3() const;
    // The merit of armed units: the same test as GetUnitFlagBit2.
    bool IsMeritEnabled() const { return GetUnitFlagBit2(); }
    float GetDepositFactor() const;
    float GetIncreaseFactor() const;
    // The merit's scale: the same as GetIncreaseFactor.
    float GetUnitIncrease() const { return GetIncreaseFactor(); }
    int GetWeaponPercent() const;
    int GetFuelPercent() const;
    int GetArmourPercent() const;
    int GetAmmoPercent() const;
    bool IsAmmoMaximal() const;

    // The score weights as percentages of W = "Score.LMS" + 20 + "Score.RR" + "Score.RM" +
    // "Flag.FH" + "Flag.FT" (Scores.cpp). The resource weights are 0 in Skirmish, the flag
    // weights 0 outside Capture the Flag.
    float GetWeightDamageInflicted() const;
    float GetWeightDamageSustained() const;
    float GetWeightKills() const;
    float GetWeightDeaths() const;
    float GetWeightMined() const;
    float GetWeightRefined() const;
    float GetWeightLastStanding() const;
    float GetWeightFlagsHeld() const;
    float GetWeightFlagTime() const;

    // Player tests and setters (numbers outside 0..7 answer false and change nothing).
    bool IsLocalPlayerDead() const;
    void SetPlayerOut(int nPlayer);
    bool IsScoutingOver(int nPlayer) const;
    bool MayAttack(int nPlayer) const;
    // The enemy lists' name of MayAttack.
    bool CanAttack(int nPlayer) const { return MayAttack(nPlayer); }
    bool CanMine(int nPlayer) const;
    void SetDesignDone(int nPlayer);
    bool IsDesignDone(int nPlayer) const;
    bool IsSelectionDone(int nPlayer) const;
    // The selection phase is over for the match: it ends for every player at once, so the
    // answer is the same on every machine, whoever sits at it.
    bool IsSelectionOver() const { return IsSelectionDone(0); }
    void SetInitialUnitsReceived(int nPlayer);
    bool SharesControl(int nPlayer) const;
    int GetSnapshotCapacity() const { return m_nNextSnapshotMinute + 10; }

    // Time limits.
    int GetMinuteLimitState(int nMinutes, int nValueForNone) const;
    int GetSecondLimitState(int nSeconds, int nValueForNone) const;

    // Messages.
    void PostMessage(int nPlayer, const char* pszText, uint32_t dwMs, bool bReplace);
    void PostObjectiveMessage(const char* pszText);
    void ClearMessages();
    void ForgetMessage(int nId);
    void ShowCountdownBox(bool bShow);
    void UpdateSelectionCountdown();
    void UpdateDesignCountdown();

    // Game styles, briefing and end of match (GameStyles.cpp).
    void ShowBriefingForMatch();
    void ShowBriefing(int nPlayer, const char* pszText, uint32_t dwMs);
    void CreateFlags();
    bool IsGameDecided();
    // The same decision as the world sees it, also while a replay plays back: the end
    // countdown's stop to attacks and mining is part of the match the replay recorded.
    bool IsMatchDecided();
    bool IsLocalSideGone() const;
    void RunEndCountdown();
    void ComputeHuntSchedule();
    void UpdateHuntStyle();
    void UpdateHunt();
    bool HasHuntSchedule() const;
    bool IsHunted(int nPlayer) const;
    bool MayBeAttacked(int nPlayer) const;
    // The enemy lists' name of MayBeAttacked.
    int IsHuntTarget(int nPlayer) const { return MayBeAttacked(nPlayer) ? 1 : 0; }
    int GetNextHunted() const;
    bool IsHuntGrace() const;
    void UpdateFlags();
    int CountFlagsHeldBy(int nPlayer) const;
    void UpdateTurns();
    bool IsPlayersTurn(int nPlayer);
    void ShowTurnMessage(bool bNameFirst);

    // The rules' state that a saved game carries: the players' state words, the warned and
    // passed phases, the hunt's schedule and target, the turn, the minute counters, the end
    // countdown, the phase limits the match has moved, and each flag's place, holder and
    // times held.
    void SaveState(std::vector<uint8_t>& out) const;
    // Reads that state, checked whole before anything changes: false, with the reason in
    // *pstrError, when it is damaged or its flags are not the match's.
    bool ReadState(CRecordReader& in, std::string* pstrError);

    uint32_t m_adwPlayerState[8] = {};
    uint32_t m_dwWarned = 0;
    uint32_t m_dwPassed = 0;
    int32_t m_nPlayerCount = 0;
    float m_fRateFactor = 1.0f;
    int32_t m_nHuntStart = 0;
    int32_t m_nHuntEnd = 0;
    int32_t m_nHunted = -1;
    int32_t m_nTurnDeadline = 0;
    int32_t m_nTurnPlayer = 0;
    int32_t m_nGameMinutes = 0;
    int32_t m_nNextSnapshotMinute = 0;
    int32_t m_nEndDeadline = 0;
    bool m_bCountdownBox = false;
    std::vector<int> m_anMessageIds;
    int32_t m_nNextMessageId = kFirstRulesMessageId;
    CGameSettings m_Settings;
    std::vector<CFlag*> m_apFlags;

private:
    void FreeFlags();
    void CheckMining();
    void CheckScouting();
    void CheckAttack();
    void CheckTotalTime();
    void TakeSnapshots();
    // Sets (or, with bOn false, clears) a phase bit for every player below the player count.
    void SetPhaseBit(uint32_t dwBit, bool bOn);
    int ShowRulesMessage(int nLayout, const char* pszText, uint32_t dwMs, uint32_t dwColour);
    std::vector<CFlag*> m_apOwnedFlags;
};

extern CGameRules g_GameRules;

// Puts the rules back to their start values (between matches).
void ResetGameRules();

// Time limits over the game time (-1: none).
bool CheckTimeLimit(int nSeconds);
bool CheckTimeLimitMinutes(int nMinutes);
int32_t MinutesLimitRemainingMs(int nMinutes);
int32_t SecondsLimitRemainingMs(int nSeconds);
// Enables or disables the turn-dependent buttons of the button bar.
void EnableTurnButtons(bool bEnable);
void SetBarButtonEnabled(int nId, bool bEnable);
