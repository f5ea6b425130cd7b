// What an armed unit tells the armed rows of the information panel.
#include "objects/Armed.h"

#include "objects/Attack.h"
#include "objects/Merit.h"
#include "objects/ObjectInfo.h"
#include "objects/Weapon.h"
#include "shell/GameText.h"
#include "units/Projectile.h"

namespace {

// The ammunition rows of the unit's weapons, then those of its armed children, recursively.
void AddAmmunition(const CArmed* pUnit, std::vector<ArmedInfoAmmo>* pOut, int nDepth)
{
    for (int i = 0; i < pUnit->m_nWeapons && i < kMaxArmedWeapons; ++i) {
        const CWeapon* pWeapon = pUnit->m_apWeapons[i];
        if (!pWeapon) continue;
        ArmedInfoAmmo ammo;
        if (pWeapon->m_pShellSpec && pWeapon->m_pShellSpec->pszName) ammo.strShotName = pWeapon->m_pShellSpec->pszName;
        ammo.nCurrent = pWeapon->m_nRounds;
        ammo.nMax = int16_t(pWeapon->m_nMaxRounds);
        pOut->push_back(ammo);
    }
    // A scene is never this deep; the bound keeps a damaged one from recursing without end.
    if (nDepth >= 16) return;
    for (CArmed* pChild = pUnit->GetFirstArmedChild(); pChild; pChild = CArmed::GetNextArmedSibling(pChild))
        AddAmmunition(pChild, pOut, nDepth + 1);
}

void AddWeapons(const CArmed* pUnit, std::vector<ArmedInfoWeapon>* pOut)
{
    for (int i = 0; i < pUnit->m_nWeapons && i < kMaxArmedWeapons; ++i) {
        const CWeapon* pWeapon = pUnit->m_apWeapons[i];
        if (!pWeapon) continue;
        ArmedInfoWeapon weapon;
        weapon.dwReload = pWeapon->m_dwReload;
        weapon.dwSecondDelay = pWeapon->m_dwReloadSpread;
        weapon.dwReadyTime = pWeapon->m_dwNextShot;
        pOut->push_back(weapon);
    }
}

} // namespace

bool GetArmedInfo(CGameObject* pObject, ArmedInfo* pInfo)
{
    const CArmed* pUnit = AsArmed(pObject);
    if (!pUnit || !pInfo) return false;
    pInfo->strRankName = GetVeterancyRankName(GetVeterancyRank(pUnit->merit));
    pInfo->fMerit = pUnit->merit;
    pInfo->nEnemyKills = pUnit->num_enemy_kills;
    pInfo->nFriendlyKills = pUnit->num_friendly_kills;
    pInfo->nEnemyDamage = pUnit->enemy_dammage;
    pInfo->nFriendlyDamage = pUnit->friendly_dammage;
    pInfo->strAttackMode = GetGameText(GetAttackModeTextId(pUnit->AM));
    pInfo->strStance = GetGameText(GetStanceTextId(pUnit->m_nStance));
    // Why the unit moves: 1 a player ordered it, 2 it set off by itself.
    pInfo->nStatus = pUnit->m_Navigator.m_whyMoving;
    AddAmmunition(pUnit, &pInfo->ammunition, 0);
    AddWeapons(pUnit, &pInfo->weapons);
    for (CArmed* pChild = pUnit->GetFirstArmedChild(); pChild; pChild = CArmed::GetNextArmedSibling(pChild))
        AddWeapons(pChild, &pInfo->weapons);
    return true;
}
