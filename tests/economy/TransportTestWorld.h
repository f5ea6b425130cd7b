// A small world for the transporters and the dispatcher: the game object test world with the
// buildings', stores' and transport classes installed, unit records of the five named kinds
// (steel works, ammunition works, coal mine, iron-ore mine, phosnit mine), a vehicle factory,
// a refinery, a lorry and a fuel tanker, a recording stand-in for the radio, and the
// simulation's rounding mode for the test's length.
#pragma once

#include "../objects/GameObjectTestWorld.h"
#include "../support/ObjectRecordBytes.h"

#include "economy/Building.h"
#include "economy/Extractor.h"
#include "economy/FuelTransporter.h"
#include "economy/ProcessingPlant.h"
#include "economy/ResourceTransporter.h"
#include "economy/Resources.h"
#include "economy/TransportDispatch.h"
#include "economy/TransportRequests.h"
#include "interface/InterfaceSeams.h"
#include "match/GameRules.h"
#include "objects/Door.h"
#include "objects/KindLookup.h"
#include "objects/ObjectRecord.h"
#include "objects/Vehicle.h"

#include <cfenv>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

class TransportTestWorld : public GameObjectTestWorld {
public:
    using Table = std::initializer_list<std::pair<int, int32_t>>;

    TransportTestWorld()
    {
        m_nRounding = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
        ResetHooks();
        s_pRadio = &m_Radio;
        SetOrderInterfaceListener(&m_RadioRecorder);
        for (int p = 0; p < kMaxPlayers; ++p)
            g_GameRules.m_adwPlayerState[p] |= PSTATE_MINE;
        g_nSliceLength = 300;
        for (int p = 0; p < 2; ++p) {
            m_anSteelWorks[p] = KindSpec(p, 0, 0x60101, {{3, 1000}, {9, 1000}, {5, 1000}}, {},
                                         {{3, 10}, {9, -10}, {5, -10}});
            m_anAmmoWorks[p] = KindSpec(p, 1, 0x60101, {{2, 1000}, {3, 1000}, {4, 1000}}, {},
                                        {{2, 10}, {3, -10}, {4, -10}});
            m_anCoalMine[p] = KindSpec(p, 2, 0x20101, {{9, 100000}}, {}, {{9, 100}});
            m_anIronMine[p] = KindSpec(p, 3, 0x20101, {{5, 100000}}, {}, {{5, 100}});
            m_anPhosnitMine[p] = KindSpec(p, 4, 0x20101, {{4, 100000}}, {}, {{4, 100}});
            m_anFactory[p] = Spec(p, 0x60102, {{2, 1000}, {3, 1000}, {8, 1000}}, {}, {{2, -1}, {3, -1}, {8, -1}});
            m_anRefinery[p] = Spec(p, 0x60105, {{8, 1000}, {7, 1000}}, {}, {{8, 10}, {7, -10}});
            m_anPowerStation[p] = Spec(p, 0x60106, {{6, 1000}, {9, 1000}}, {}, {{6, 10}, {9, -10}});
            m_anLorry[p] = Spec(p, 0x201, {{2, 500}, {9, 500}}, {}, {{2, 50}, {9, 50}});
            m_anTanker[p] = Spec(p, 0x204, {{7, 300}, {8, 300}}, {}, {{7, 30}, {8, 30}});
            m_anTank[p] = Spec(p, 0x401201, {}, {}, {});
        }
    }
    ~TransportTestWorld()
    {
        ClearTransportDispatchers();
        ResetHooks();
        SetOrderInterfaceListener(nullptr);
        s_pRadio = nullptr;
        std::fesetround(m_nRounding);
    }

    // A unit record with the three resource tables as {kind, value} pairs; a type code with
    // an index table of its own is entered there when it has none yet.
    int Spec(int nPlayer, int32_t nType, Table capacity, Table initial, Table rate)
    {
        const int i = AddSpec(nPlayer, nType, 1000);
        UnitSpec& s = g_aUnitSpecs[nPlayer][i];
        s.ground.wSpeed = 20;
        for (auto [k, v] : capacity) s.anTables[0][k] = v;
        for (auto [k, v] : initial) s.anTables[1][k] = v;
        for (auto [k, v] : rate) s.anTables[2][k] = v;
        for (int t = 0; t < kSpecIndexTypeTables; ++t)
            if (g_anSpecIndexTypes[t] == nType && g_aSpecIndexTables[t][nPlayer] < 0)
                g_aSpecIndexTables[t][nPlayer] = i;
        return i;
    }
    // One of the five named kinds (0 steel works ... 4 phosnit mine).
    int KindSpec(int nPlayer, int nKind, int32_t nType, Table capacity, Table initial, Table rate)
    {
        const int i = Spec(nPlayer, nType, capacity, initial, rate);
        g_aSpecIndexTables[kSpecIndexTypeTables + nKind][nPlayer] = i;
        return i;
    }

    template <class T> T* Make(int nPlayer, int nSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 100 + m_anNext[nPlayer]++);
        return MakeWithId<T>(oi, nPlayer, nSpec, x, z);
    }
    template <class T> T* MakeWithId(uint16_t oi, int nPlayer, int nSpec, float x, float z)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new T(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    // A producer of its product holding that much.
    CExtractor* Mine(int nSpec, int32_t nRemaining, float x = 500.0f, float z = 500.0f, int nPlayer = 0)
    {
        auto* p = Make<CExtractor>(nPlayer, nSpec, x, z);
        p->m_fWorkRate = 1.0f;
        p->Remaining = nRemaining;
        return p;
    }
    CProcessingPlant* Plant(int nSpec, float x = 1500.0f, float z = 1500.0f, int nPlayer = 0)
    {
        auto* p = Make<CProcessingPlant>(nPlayer, nSpec, x, z);
        p->m_fWorkRate = 1.0f;
        return p;
    }
    CResourceTransporter* Lorry(float x = 100.0f, float z = 100.0f, int nPlayer = 0)
    {
        return Make<CResourceTransporter>(nPlayer, m_anLorry[nPlayer], x, z);
    }
    CFuelTransporter* Tanker(float x = 100.0f, float z = 100.0f, int nPlayer = 0)
    {
        return Make<CFuelTransporter>(nPlayer, m_anTanker[nPlayer], x, z);
    }

    // The truck drives in (the door's part).
    static void Enter(CResourceTransporter* pTruck, CGameObject* pBuilding)
    {
        pTruck->m_oiContainedBy = pBuilding->m_oi;
    }

    std::vector<std::tuple<int, uint16_t, uint16_t>> m_Radio;
    struct RadioRecorder : OrderInterfaceListener {
        void PostRadioEventPair(int nEvent, uint16_t a, uint16_t b) override { s_pRadio->push_back({nEvent, a, b}); }
    } m_RadioRecorder;
    static inline std::vector<std::tuple<int, uint16_t, uint16_t>>* s_pRadio = nullptr;
    int m_anSteelWorks[2] = {}, m_anAmmoWorks[2] = {}, m_anCoalMine[2] = {}, m_anIronMine[2] = {},
        m_anPhosnitMine[2] = {}, m_anFactory[2] = {}, m_anRefinery[2] = {}, m_anPowerStation[2] = {},
        m_anLorry[2] = {}, m_anTanker[2] = {}, m_anTank[2] = {};

private:
    static void ResetHooks()
    {
    }

    int m_nRounding = 0;
    int m_anNext[kMaxPlayers] = {};
};
