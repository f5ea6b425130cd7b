// The game rules of the running match: a copy of its settings and the answers every
// subsystem asks for (economy, play style, turns, veterancy, limits). Until the rules
// follow the match's phases they answer from the settings alone.
#pragma once

#include "Teams.h"
#include "setup/GameSettings.h"

#include <cstdint>

class CGameRules : public CTeamManager {
public:
    CGameRules();

    // Settings defaults, no teams, every player's state 0.
    void Reset();
    void SetSettings(const CGameSettings& settings);
    const CGameSettings& GetSettings() const { return m_Settings; }

    bool IsEconomyEnabled() const;
    bool IsSkirmish() const;
    bool IsHunterAndHunted() const;
    bool IsCaptureTheFlag() const;
    bool IsTurnBased() const;
    bool IsPlayersTurn(int nPlayer) const;
    bool IsAmmoMaximal() const;
    // The unit settings as percentages: "Unit.Weapon", "Unit.Fuel", "Unit.Armour" and
    // "Unit.Ammo" of 1..10 give 10..100, above that 100 (ammunition 50) per step more.
    int GetWeaponPercent() const;
    int GetFuelPercent() const;
    int GetArmourPercent() const;
    int GetAmmoPercent() const;
    bool IsMeritEnabled() const;
    float GetUnitIncrease() const;
    bool CanAttack(int nPlayer) const;
    int IsHuntTarget(int nPlayer) const;
    bool HasSelectionTime() const;
    bool IsSelectionDone(int nPlayer) const;
    // Player state bit 2: the player's scouting period is over.
    bool IsScoutingOver(int nPlayer) const;
    bool SharesControl(int nPlayer) const;
    int GetUnitMax() const { return m_Settings.m_nUnitMax; }
    int GetUnitCustom() const { return m_Settings.m_nUnitCustom; }
    int GetFlagCount() const { return m_Settings.m_nFlagNum; }
    // How many statistics snapshots the history must be able to hold.
    int GetSnapshotCapacity() const { return m_nNextSnapshotMinute + 10; }

    uint32_t m_adwPlayerState[8] = {};
    int32_t m_nNextSnapshotMinute = 0;
    CGameSettings m_Settings;
};

extern CGameRules g_GameRules;

// Puts the rules back to their start values (between matches).
void ResetGameRules();
