#include "GameRules.h"

CGameRules g_GameRules;

CGameRules::CGameRules() { m_Settings.SetDefaults(); }

void CGameRules::Reset()
{
    ResetTeams();
    m_Settings = CGameSettings();
    m_Settings.SetDefaults();
    for (auto& dw : m_adwPlayerState) dw = 0;
    m_nNextSnapshotMinute = 0;
}

void CGameRules::SetSettings(const CGameSettings& settings) { m_Settings = settings; }

bool CGameRules::IsEconomyEnabled() const { return (m_Settings.m_nOptions & OPT_ECONOMY) != 0; }

bool CGameRules::IsSkirmish() const { return m_Settings.m_nPlayStyle == 0; }

bool CGameRules::IsHunterAndHunted() const { return m_Settings.m_nStyle == 1; }

bool CGameRules::IsCaptureTheFlag() const { return m_Settings.m_nStyle == 2; }

bool CGameRules::IsTurnBased() const { return m_Settings.m_nStyle == 3; }

// Turns are not kept yet: every player may act.
bool CGameRules::IsPlayersTurn(int) const { return true; }

bool CGameRules::IsAmmoMaximal() const { return false; }

static int SettingPercent(int v, int nStepAbove)
{
    const int n = 10 * v;
    if (n < 99 || n == 100) return n;
    return nStepAbove * v - (nStepAbove == 100 ? 900 : 400);
}

int CGameRules::GetWeaponPercent() const { return SettingPercent(m_Settings.m_nUnitWeapon, 100); }
int CGameRules::GetFuelPercent() const { return SettingPercent(m_Settings.m_nUnitFuel, 100); }
int CGameRules::GetArmourPercent() const { return SettingPercent(m_Settings.m_nUnitArmour, 100); }
int CGameRules::GetAmmoPercent() const { return SettingPercent(m_Settings.m_nUnitAmmo, 50); }

bool CGameRules::IsMeritEnabled() const { return (m_Settings.m_nUnitFlags & UNITFLAG_VETERANCY) != 0; }

float CGameRules::GetUnitIncrease() const { return float(m_Settings.m_nUnitIncrease) / 10.0f; }

// Without an attack period every player may attack from the start.
bool CGameRules::CanAttack(int) const { return true; }

// No hunted player is chosen yet: in Hunter and Hunted nobody is a target.
int CGameRules::IsHuntTarget(int) const { return IsHunterAndHunted() ? 0 : 1; }

bool CGameRules::HasSelectionTime() const { return m_Settings.m_nTimeSelect > 0; }

bool CGameRules::IsScoutingOver(int nPlayer) const
{
    return nPlayer >= 0 && nPlayer < 8 && (m_adwPlayerState[nPlayer] & 0x4) != 0;
}

bool CGameRules::IsSelectionDone(int nPlayer) const
{
    return nPlayer >= 0 && nPlayer < 8 && (m_adwPlayerState[nPlayer] & 0x80) != 0;
}

bool CGameRules::SharesControl(int nPlayer) const { return HasControlPartner(nPlayer); }

void ResetGameRules() { g_GameRules.Reset(); }
