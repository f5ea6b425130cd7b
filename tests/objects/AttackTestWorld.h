// The armed test world with units that carry weapons: shells and weapon slots built in
// memory, a stock yard with a waiting queue and an ammunition reserve, and hooks that
// record what the fighting asks of the economy.
#pragma once

#include "ArmedTestWorld.h"
#include "match/GameRules.h"
#include "objects/ArmedWeapons.h"
#include "objects/Attack.h"
#include "objects/Weapon.h"
#include "units/Projectile.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

// What the economy stand-ins hold: per building its queue and its stocks.
struct AttackEconomy {
    std::map<CGameObject*, std::vector<uint16_t>> queues;
    std::map<CGameObject*, int32_t> ammunition;
    std::map<CGameObject*, int32_t> fuel;
    std::map<CGameObject*, int> extraWaiting;  // queue length beyond the listed ids
    std::vector<int32_t> taken;                // every amount asked for
    float fWorkRate = 1.0f;
};
extern AttackEconomy* g_pAttackEconomy;

class AttackTestWorld : public ArmedTestWorld {
public:
    AttackTestWorld()
    {
        ResetAttackHooks();
        g_pAttackEconomy = &m_Economy;
        InstallEconomy();
    }
    ~AttackTestWorld()
    {
        DropAllProjectiles();
        ResetAttackHooks();
        g_pAttackEconomy = nullptr;
    }

    // A shell of the kind with its cost per round and firepower.
    ShellSpec* AddShell(int32_t nKind, uint16_t wCost = 10, int32_t nFirepower = 100)
    {
        m_Shells.push_back(std::make_unique<ShellSpec>());
        ShellSpec* p = m_Shells.back().get();
        p->nTypeCode = nKind;
        p->wCost = wCost;
        p->nDamage = nFirepower;
        p->nRadius = 1;
        return p;
    }

    // A unit record of the type whose one mount lists the shells; rounds go in the birth message.
    int AddArmedSpec(int nPlayer, int32_t nType, std::initializer_list<const ShellSpec*> shells)
    {
        const int nSpec = AddSpec(nPlayer, nType, 100);
        UnitSpec& spec = g_aUnitSpecs[nPlayer][nSpec];
        spec.nMountCount = 1;
        int i = 0;
        for (const ShellSpec* p : shells)
            spec.aWeaponSlots[0].apShells[i++] = p;
        spec.aWeaponSlots[0].nShells = i;
        return nSpec;
    }

    template <class T = CArmed>
    T* BirthUnit(int nPlayer, int nSpec, float x, float z, int nRounds)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNextUnit[nPlayer]++ + 700);
        ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        msg.nExtra = nRounds;
        T* pUnit;
        if constexpr (std::is_same_v<T, CArmed>)
            pUnit = new CArmed(&msg, &g_aUnitSpecs[nPlayer][nSpec], 0);
        else
            pUnit = new T(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(pUnit, 0);
        pUnit->Time_Last_AI = 1;
        return pUnit;
    }

    // A stock yard of the player with the ammunition reserve and waiting queue length.
    CGameObject* AddStockYard(int nPlayer, float x, float z, int32_t nAmmunition, int nWaiting = 0)
    {
        CGameObject* p = BirthTarget(nPlayer, int32_t(TYPE_STOCK_YARD), x, z);
        m_Economy.ammunition[p] = nAmmunition;
        m_Economy.extraWaiting[p] = nWaiting;
        return p;
    }

    static void InstallEconomy()
    {
        g_AttackHooks.pfnAddWaiting = [](CGameObject* b, uint16_t oi) { g_pAttackEconomy->queues[b].push_back(oi); };
        g_AttackHooks.pfnRemoveWaitingId = [](CGameObject* b, uint16_t oi) {
            auto& q = g_pAttackEconomy->queues[b];
            std::erase(q, oi);
        };
        g_AttackHooks.pfnRemoveWaiting = [](CGameObject* b, CGameObject* u) {
            auto& q = g_pAttackEconomy->queues[b];
            std::erase(q, u->m_oi);
        };
        g_AttackHooks.pfnWaitingCount = [](CGameObject* b) {
            return int(g_pAttackEconomy->queues[b].size()) + g_pAttackEconomy->extraWaiting[b];
        };
        g_AttackHooks.pfnStockOf = [](CGameObject* b, int r) {
            return r == kResourceAmmunition ? g_pAttackEconomy->ammunition[b] : g_pAttackEconomy->fuel[b];
        };
        g_AttackHooks.pfnTakeResource = [](CGameObject* b, int r, int32_t n) {
            g_pAttackEconomy->taken.push_back(n);
            int32_t& stock = r == kResourceAmmunition ? g_pAttackEconomy->ammunition[b] : g_pAttackEconomy->fuel[b];
            const int32_t t = std::min(stock, n);
            stock -= t;
            return t;
        };
        g_AttackHooks.pfnWorkRate = [](CGameObject*) { return g_pAttackEconomy->fWorkRate; };
        // Straight-line costs: the tests have no route graph.
        g_AttackHooks.pfnRouteCost = [](const Vec3* a, const Vec3* b, float, float* pCost) {
            *pCost = std::fabs(a->x - b->x) + std::fabs(a->z - b->z);
            return true;
        };
    }

    // Puts the unit inside the building.
    static void PutInside(CGameObject* pUnit, CGameObject* pBuilding) { pUnit->m_oiContainedBy = pBuilding->m_oi; }

    AttackEconomy m_Economy;

private:
    std::vector<std::unique_ptr<ShellSpec>> m_Shells;
    int m_anNextUnit[kMaxPlayers] = {};
};
