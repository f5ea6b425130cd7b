// A small world for the employer buildings: the game object test world with the buildings'
// and the worker's classes installed, unit records of a worker, an ordinary building, the
// kinds with their own work-rate divisors and the recreation building, the rules' default
// worker settings, and recording stand-ins for the radio, the information panel and the
// effects. The simulation's rounding mode is set for the test's length.
#pragma once

#include "../support/EffectRecorder.h"
#include "../support/InterfaceStandIn.h"
#include "../support/ObjectRecordBytes.h"
#include "../objects/GameObjectTestWorld.h"

#include "economy/Building.h"
#include "economy/RecreationBuilding.h"
#include "effects/EffectEmitter.h"
#include "match/ObjectRemoval.h"
#include "objects/Door.h"
#include "objects/ObjectRecord.h"
#include "objects/Vehicle.h"
#include "objects/Worker.h"

#include <cfenv>
#include <string>
#include <vector>

struct BuildingCalls {
    std::vector<std::pair<int, uint16_t>> radio;            // event, object
    std::vector<std::string> rows;                           // "label value max"
    std::vector<EffectSpawnInfo> effects;
};

class BuildingTestWorld : public GameObjectTestWorld {
public:
    BuildingTestWorld()
    {
        m_nRounding = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
        ResetHooks();
        s_pCalls = &m_Calls;
        m_Interface.bPanelShown = true;
        m_Interface.onBarF = [](const char* pszLabel, float fValue, float fMax, int, int) {
            s_pCalls->rows.push_back(std::string(pszLabel ? pszLabel : "") + " " + std::to_string(fValue) + " " +
                                     std::to_string(fMax));
        };
        m_Interface.onBar = [](const char* pszLabel, int nValue, int nMax, int, int) {
            s_pCalls->rows.push_back(std::string(pszLabel ? pszLabel : "") + " " + std::to_string(nValue) + " " +
                                     std::to_string(nMax));
        };
        g_GameRules.m_Settings.m_nUnitWorkers = 4;
        g_GameRules.m_Settings.m_nUnitFlags = 15;

        m_nWorker = AddSpec(0, int32_t(TYPE_WORKER | 1), 50);
        m_nMine = AddSpec(0, int32_t(TYPE_MINE), 500);
        m_nShipyard = AddSpec(0, int32_t(TYPE_SHIPYARD), 500);
        m_nPlant = AddSpec(0, 0x60101, 500);
        m_nRecreation = AddSpec(0, int32_t(TYPE_RECREATION), 500);
        m_nTunnel = AddSpec(0, int32_t(TYPE_TUNNEL), 500);
        m_nPowerStation = AddSpec(0, int32_t(TYPE_POWER_STATION), 500);
        m_nTank = AddSpec(0, 0x401201, 100);
        AddSpec(1, int32_t(TYPE_MINE), 500);
    }
    ~BuildingTestWorld()
    {
        ResetHooks();
        s_pCalls = nullptr;
        g_GameRules.m_Settings.m_nUnitWorkers = 0;
        g_GameRules.m_Settings.m_nUnitFlags = 0;
        std::fesetround(m_nRounding);
    }

    template <class T = CBuilding> T* BirthBuilding(int nPlayer, int nSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 600 + m_anNextBuilding[nPlayer]++);
        return BirthAs<T>(nPlayer, nSpec, oi, x, z);
    }
    CBuilding* Mine(float x = 500.0f, float z = 500.0f) { return BirthBuilding(0, m_nMine, x, z); }
    CRecreationBuilding* Recreation(float x = 1500.0f, float z = 1500.0f)
    {
        return BirthBuilding<CRecreationBuilding>(0, m_nRecreation, x, z);
    }
    // A worker unit standing at (x, z).
    CWorker* Worker(float x, float z)
    {
        return BirthAs<CWorker>(0, m_nWorker, uint16_t(kObjectIdsPerPlayer - 1 - m_nNextWorker++), x, z);
    }

    // Records with skill 10 + i, so that each record can be told apart once it has left.
    static void SetNumberedWorkers(CBuilding* p, int nCount)
    {
        p->m_Workers.clear();
        for (int i = 0; i < nCount; ++i)
            p->m_Workers.push_back(WorkerRecord{100.0f, 100.0f, 10 + i, 100, p->m_oi, 50});
    }

    // The worker units the buildings gave birth to (they take the lowest free ids; the
    // buildings and the workers this world makes stand above them).
    static std::vector<CWorker*> BornWorkers()
    {
        std::vector<CWorker*> out;
        for (int oi = 1; oi < 600; ++oi)
            if (CWorker* p = dynamic_cast<CWorker*>(GetGameObject(uint16_t(oi))))
                out.push_back(p);
        return out;
    }

    static void RemoveBornWorkers()
    {
        for (CWorker* p : BornWorkers())
            RemoveObjectById(p->m_oi);
    }

    BuildingCalls m_Calls;
    EffectRecorder m_EffectRecorder{m_Calls.effects};
    InterfaceStandIn m_Interface{[this](int nEvent, uint16_t oi) { m_Calls.radio.push_back({nEvent, oi}); }};
    static inline BuildingCalls* s_pCalls = nullptr;
    int m_nWorker = 0, m_nMine = 0, m_nShipyard = 0, m_nPlant = 0, m_nRecreation = 0, m_nTunnel = 0,
        m_nPowerStation = 0, m_nTank = 0;

private:
    static void ResetHooks()
    {
    }

    int m_nRounding = 0;
    int m_anNextBuilding[kMaxPlayers] = {};
    int m_nNextWorker = 0;
};
