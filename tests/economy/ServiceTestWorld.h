// The armed-unit test world with the service units: repair vehicles born with the rate of
// their second weapon slot, needy targets, the stock-yard stand-ins of the attack world and
// a recording stand-in for the sparks.
#pragma once

#include "../objects/AttackTestWorld.h"
#include "../support/ObjectRecordBytes.h"
#include "economy/RepairVehicle.h"
#include "effects/EffectSeams.h"
#include "match/ComponentData.h"
#include "objects/ObjectRecord.h"

#include <cstdint>
#include <vector>

struct SparkCall {
    uint16_t oiTarget;
    uint32_t dwColour;
};

class ServiceTestWorld : public AttackTestWorld {
public:
    // The rate base of the repair muzzle: m_RepairRate = 8 x (1.5 x 20) = 240.
    static constexpr int32_t kRateBase = 20;

    ServiceTestWorld()
    {
        s_pSparks = &m_Sparks;
        SetOrderEffectListener(&m_SparkRecorder);
        m_Muzzle.nSpecial = kRateBase;
    }
    ~ServiceTestWorld()
    {
        SetOrderEffectListener(nullptr);
        s_pSparks = nullptr;
    }

    int AddServiceSpec(int nPlayer, int32_t nType, int32_t nHitPoints = 500)
    {
        const int nSpec = AddSpec(nPlayer, nType, nHitPoints);
        g_aUnitSpecs[nPlayer][nSpec].apWeapons[1] = &m_Muzzle;
        return nSpec;
    }

    template <class T = CRepairVehicle>
    T* BirthService(int nPlayer, float x, float z, int32_t nType = kTypeRepairVehicle)
    {
        T* p = BirthUnit<T>(nPlayer, AddServiceSpec(nPlayer, nType), x, z, 0);
        p->ComputeChecksum();
        return p;
    }

    // An armed tank of the player: hit points of the maximum, rounds missing, fuel used.
    CArmed* BirthTank(int nPlayer, float x, float z, uint32_t dwHit, uint32_t dwMaxHit, int nMissing,
                      float fGuzzled, int32_t nFuelCapacity = 100)
    {
        if (!m_pShell) m_pShell = AddShell(0x601, 10);
        const int nSpec = AddArmedSpec(nPlayer, 0xAA01, {m_pShell});
        g_aUnitSpecs[nPlayer][nSpec].nFuelCapacity = nFuelCapacity;
        CArmed* p = BirthUnit(nPlayer, nSpec, x, z, 20);
        p->m_dwMaxHitPoints = dwMaxHit;
        p->m_dwCurrentHitPoints = dwHit;
        p->m_apWeapons[0]->m_nRounds = uint16_t(p->m_apWeapons[0]->m_nMaxRounds - nMissing);
        p->m_fFuelGuzzled = fGuzzled;
        return p;
    }

    std::vector<SparkCall> m_Sparks;
    static inline std::vector<SparkCall>* s_pSparks = nullptr;
    struct SparkRecorder : OrderEffectListener {
        void ShowServiceSparks(CGameObject* p, const Vec3*, uint32_t c) override { s_pSparks->push_back({p->m_oi, c}); }
    } m_SparkRecorder;

private:
    WeaponRecord m_Muzzle;
    ShellSpec* m_pShell = nullptr;
};
