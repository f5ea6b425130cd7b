// The armed test world with units that carry weapons: shells and weapon slots built in
// memory, and stock yards of the economy's own class with their waiting queues and their
// ammunition and fuel reserves.
#pragma once

#include "ArmedTestWorld.h"
#include "match/GameRules.h"
#include "objects/ArmedWeapons.h"
#include "objects/Attack.h"
#include "economy/StockYard.h"
#include "objects/Weapon.h"
#include "units/Projectile.h"

#include <memory>
#include <type_traits>
#include <vector>

class AttackTestWorld : public ArmedTestWorld {
public:
    ~AttackTestWorld() { DropAllProjectiles(); }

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

    // A stock yard of the player with the ammunition reserve, working at the full rate;
    // nWaiting other units of the player already wait at it.
    CPlantVariant* AddStockYard(int nPlayer, float x, float z, int32_t nAmmunition, int nWaiting = 0)
    {
        const int nSpec = AddSpec(nPlayer, int32_t(TYPE_STOCK_YARD), 100);
        UnitSpec& spec = g_aUnitSpecs[nPlayer][nSpec];
        spec.anTables[SPEC_CAPACITY][kResourceAmmunition] = kYardCapacity;
        spec.anTables[SPEC_CAPACITY][kResourceFuel] = kYardCapacity;
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 600 + m_anNextYard[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CPlantVariant(&msg, &spec);
        m_Tile.Attach(p, 0);
        p->Time_Last_AI = 1;
        p->m_fWorkRate = 1.0f;
        p->SetInputReserve(kResourceAmmunition, nAmmunition);
        if (nWaiting > 0) {
            const int nWaiter = AddSpec(nPlayer, 0x401201, 100);
            for (int i = 0; i < nWaiting; ++i)
                p->AddWaiting(Birth(nPlayer, nWaiter, x + 50.0f, z + 10.0f * float(i))->m_oi);
        }
        return p;
    }

    // The ids in a building's waiting queue, in order.
    static std::vector<uint16_t> Queue(const CBuilding* pBuilding)
    {
        std::vector<uint16_t> out;
        for (const OiKey& e : pBuilding->m_Waiting) out.push_back(e.oi);
        return out;
    }

    // Puts the unit inside the building.
    static void PutInside(CGameObject* pUnit, CGameObject* pBuilding) { pUnit->m_oiContainedBy = pBuilding->m_oi; }

    static constexpr int32_t kYardCapacity = 100000;

private:
    std::vector<std::unique_ptr<ShellSpec>> m_Shells;
    int m_anNextUnit[kMaxPlayers] = {};
    int m_anNextYard[kMaxPlayers] = {};
};
