// The game object test world with armed units: births them from unit records built in memory and
// records what the enemy list asks of the grid.
#pragma once

#include "GameObjectTestWorld.h"
#include "objects/Armed.h"
#include "objects/EnemyList.h"
#include "objects/Merit.h"
#include "objects/Weapon.h"
#include "units/Projectile.h"

// The kind of an armed, moving ground vehicle the tests birth.
inline constexpr int32_t kArmedVehicle = 0xAA01;

class ArmedTestWorld : public GameObjectTestWorld {
public:
    ArmedTestWorld() { g_BestUnit.Reset(); }

    // An armed unit of a unit record of the given type at (x, z), ready to be seen (it has run an
    // update).
    CArmed* BirthArmed(int nPlayer, int32_t nType, float x, float z, int nKind = 0)
    {
        const int nSpec = AddSpec(nPlayer, nType, 100);
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNextArmed[nPlayer]++ + 500);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* pUnit = new CArmed(&msg, &g_aUnitSpecs[nPlayer][nSpec], nKind);
        m_Tile.Attach(pUnit, 0);
        pUnit->Time_Last_AI = 1;
        return pUnit;
    }

    // A plain object of the type that has run an update.
    CGameObject* BirthTarget(int nPlayer, int32_t nType, float x, float z)
    {
        CGameObject* p = Birth(nPlayer, AddSpec(nPlayer, nType, 100), x, z);
        p->Time_Last_AI = 1;
        return p;
    }

    // A turret as the carrier's weapon set-up makes it: no birth message, a game-object
    // node attached to the carrier.
    static CArmed* AttachTurret(CArmed* pCarrier, int nKind)
    {
        UnitSpec spec;
        auto* pTurret = new CArmed(nullptr, &spec, nKind);
        pTurret->Init(nullptr, nullptr, NODE_KIND_GAME_OBJECT);
        // A turret serves its carrier's owner.
        pTurret->m_wPlayer = pCarrier->m_wPlayer;
        pCarrier->Attach(pTurret, 0);
        return pTurret;
    }

    // Gives the unit a weapon holding the rounds whose shell deals the damage (the shell
    // must outlive the unit).
    static CWeapon* AddWeapon(CArmed* pUnit, uint16_t nRounds, uint16_t nMaxRounds, const ShellSpec* pShell)
    {
        auto* pWeapon = new CWeapon601;
        pWeapon->m_nRounds = nRounds;
        pWeapon->m_nMaxRounds = nMaxRounds;
        pWeapon->m_pShellSpec = pShell;
        pUnit->m_apWeapons[pUnit->m_nWeapons++] = pWeapon;
        return pWeapon;
    }

    // Takes the object out of the scene and deletes it (with its children).
    static void Delete(CGameObject* p)
    {
        if (p->pParent)
            p->pParent->Detach(p, 0);
        delete p;
    }

    // A geometry record at distance xz straight ahead.
    static TargetInfo At(float xz)
    {
        TargetInfo t;
        t.XZ = xz;
        return t;
    }

private:
    int m_anNextArmed[kMaxPlayers] = {};
};
