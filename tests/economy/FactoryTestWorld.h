// A small world for the factory and shipyard tests: the unit records of a vehicle factory,
// a shipyard and a few vehicles built in memory, the match reset before and after each
// test, the factory hooks installed and recording stand-ins for the production panel, the
// radio and the computer player.
#pragma once

#include "../support/DoorDriverStandIn.h"
#include "economy/Building.h"
#include "economy/BuildingRegistry.h"
#include "economy/ProcessingPlant.h"
#include "economy/Resources.h"
#include "economy/Factory.h"
#include "economy/Shipyard.h"
#include "interface/InterfaceSeams.h"
#include "match/ComponentData.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "match/CommandDispatch.h"
#include "movement/ObjectGrid.h"
#include "interface/InterfaceSeams.h"
#include "objects/Attack.h"
#include "objects/Door.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "objects/RallyMarker.h"
#include "shell/Console.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// What the stand-ins saw.
struct FactoryRecorder {
    struct Event {
        std::string strWhat;
        int32_t a = 0;
        int32_t b = 0;
        int32_t c = 0;
    };
    std::vector<Event> events;

    int Count(const std::string& strWhat) const
    {
        int n = 0;
        for (const Event& e : events)
            if (e.strWhat == strWhat) ++n;
        return n;
    }
    const Event* Last(const std::string& strWhat) const
    {
        for (size_t i = events.size(); i-- > 0;)
            if (events[i].strWhat == strWhat) return &events[i];
        return nullptr;
    }
};

inline FactoryRecorder g_FactoryRecorder;

// The doors of the factories always work and record where they walk units; the rest of
// the walk is the units' navigators'.
inline DoorDriverStandIn g_RecordingDoorDriver(
    [](CGameObject* p, const Vec3& v, float r, int why) {
        g_FactoryRecorder.events.push_back({"moveto", p->m_oi, int32_t(v.x), int32_t(r) * 10 + why});
    },
    true);

class FactoryWorld : public ::testing::Test {
protected:
    static constexpr int32_t kTypeTank = 0xA01;
    static constexpr int32_t kTypeShip = 0x80A01;
    static constexpr int32_t kTypeAircraft = 0x18A01;

    void SetUp() override
    {
        m_nRounding = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
        Clear();
        InstallRecorders();
        for (int p = 0; p < kPlayerCount; ++p)
            g_GameRules.m_adwPlayerState[p] |= PSTATE_MINE;
        SetUnitLimits(500, 1);
        m_nFactorySpec = AddSpec(0, 0x60102, "Factory");
        m_nShipyardSpec = AddSpec(0, 0x60104, "Shipyard");
        m_nTankSpec = AddVehicle(0, kTypeTank, "Tank", 8000, 200, 2000);
        m_nShipSpec = AddVehicle(0, kTypeShip, "Ship", 3000, 100, 400);
        m_nPlaneSpec = AddVehicle(0, kTypeAircraft, "Plane", 1000, 50, 0);
        m_nTruckSpec = AddSpec(0, 0x202, "Construction truck");
        for (int p = 1; p < 3; ++p) {
            AddSpec(p, 0x60102, "Factory");
            AddSpec(p, 0x60104, "Shipyard");
            AddVehicle(p, kTypeTank, "Tank", 8000, 200, 2000);
        }
        BuildSpecIndex(kPlayerCount);
    }

    void TearDown() override
    {
        Clear();
        std::fesetround(m_nRounding);
    }

    static void Clear()
    {
        SetOrderInterfaceListener(nullptr);
        SetObjectInterfaceListener(nullptr);
        ResetAllGlobals();
        SetDoorUnitDriver(nullptr);
        g_FactoryRecorder = FactoryRecorder{};
        SetMatchInterfaceStandIn(nullptr);
        g_nLocalPlayer = 0;
        g_bPlayingReplay = 0;
        g_bRecordReplay = 0;
        g_bFastBuild = 0;
        for (int p = 0; p < kMaxPlayers; ++p) {
            for (UnitSpec& s : g_aUnitSpecs[p]) s = UnitSpec();
            g_anUnitSpecCount[p] = 0;
        }
    }

    static void Record(const char* psz, int32_t a = 0, int32_t b = 0, int32_t c = 0)
    {
        g_FactoryRecorder.events.push_back({psz, a, b, c});
    }

    // The unit panels of the interface, refreshed when a factory's vehicle is out.
    struct UnitPanels : CMatchInterfaceStandIn {
        void RefreshUnitPanels() override { Record("refresh"); }
    };
    static inline UnitPanels s_Panels;
    // The production panel, the radio and the unit groups of the interface, in the record.
    struct PanelRecorder : OrderInterfaceListener {
        int32_t GetProductionItemKey(int nSpec) override { return int32_t(100 + nSpec); }
        void AddProductionItemFactory(int32_t k, uint16_t oi) override { Record("add", k, oi); }
        void UpdateProductionItem(int32_t k, uint16_t oi) override { Record("update", k, oi); }
        void SetProductionItemProgress(int32_t k, int n) override { Record("progress", k, n); }
        void EditProductionItem(int32_t k, uint16_t oi, int b) override { Record("edit", k, oi, b); }
        void PostRadioEventValue(int e, uint16_t oi, int32_t v) override { Record("radio", e, oi, v); }
        void SendJoinGroupCommand(int g, uint16_t oiUnit, uint16_t) override { Record("group", oiUnit, g); }
    };
    static inline PanelRecorder s_Panel;
    struct RadioRecorder : ObjectInterfaceListener {
        void PostRadioEvent(int e, uint16_t oi) override { Record("radio", e, oi); }
    };
    static inline RadioRecorder s_Radio;

    static void InstallRecorders()
    {
        SetOrderInterfaceListener(&s_Panel);
        SetObjectInterfaceListener(&s_Radio);
        SetMatchInterfaceStandIn(&s_Panels);
        SetDoorUnitDriver(&g_RecordingDoorDriver);
    }

    static int AddSpec(int nPlayer, int32_t nType, const char* pszName)
    {
        const int i = g_anUnitSpecCount[nPlayer]++;
        UnitSpec& s = g_aUnitSpecs[nPlayer][i];
        s = UnitSpec();
        s.nIndex = i;
        s.nTypeCode = nType;
        s.pszName = pszName;
        s.nHitPoints = 1000;
        return i;
    }

    // A designed vehicle of that weight, fuel and ammunition (one weapon of 1 per shot).
    int AddVehicle(int nPlayer, int32_t nType, const char* pszName, int32_t nWeight, int32_t nFuel, int32_t nAmmo)
    {
        const int i = AddSpec(nPlayer, nType, pszName);
        UnitSpec& s = g_aUnitSpecs[nPlayer][i];
        s.nWeight = nWeight;
        s.nDesignKind = 5;
        m_Designs.push_back(std::make_unique<DesignRecord>());
        m_Designs.back()->nFuel = nFuel;
        s.pDesign = m_Designs.back().get();
        m_Weapon.nValue1 = 1;
        if (nAmmo > 0) {
            s.nWeaponCount = 1;
            s.apWeapons[0] = &m_Weapon;
            s.anAmmunition[0] = int16_t(nAmmo);
        }
        return i;
    }

    template <typename T = CFactory>
    T* Build(int nPlayer, int nSpec, const Vec3& vPos = Vec3(1000.0f, 0.0f, 1000.0f))
    {
        const uint16_t oi = GetNextObjectId(nPlayer);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, vPos, 0.0f);
        T* p = dynamic_cast<T*>(BirthStructure(&msg, 0));
        EXPECT_NE(p, nullptr);
        return p;
    }

    // A factory of player 0 with full power, a work rate of exactly 1.0 and full reserves.
    CFactory* BuildReadyFactory(int nPlayer = 0, int nSpec = -1)
    {
        CFactory* p = Build(nPlayer, nSpec < 0 ? m_nFactorySpec : nSpec);
        if (!p) return nullptr;
        MakeReady(p);
        return p;
    }

    static void MakeReady(CFactory* p)
    {
        p->m_bFullPower = 1;
        // 35 / 1.4 is 25 and the efficiency just above 100 makes the factor 1.0, so the
        // building's own work rate comes out as 1.0 in every slice.
        p->m_Workers.resize(1);
        p->m_Workers[0].m_nSkillLevel = 35;
        p->m_Workers[0].m_nStamina = 101;   // never tires
        p->m_Workers[0].m_fCurrentWorkEfficiency = std::nextafter(100.0f, 200.0f);
        p->m_Workers[0].m_fStartWorkEfficiency = p->m_Workers[0].m_fCurrentWorkEfficiency;
        p->UpdateWorkRate();
        EXPECT_EQ(p->m_fWorkRate, 1.0f);
        p->m_anInputReserves[2] = 100000;
        p->m_anInputReserves[3] = 100000;
        p->m_anInputReserves[8] = 100000;
    }

    // Runs the commands given so far (the pending bundle) as the next slice would; returns
    // their count.
    static int RunPending()
    {
        const CommandBundle bundle = g_PendingCommands;
        g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
        return RunCommandBundle(&bundle);
    }

    static void SetUnitLimits(int nMax, int nWorkers)
    {
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nUnitMax = nMax;
        settings.m_nUnitWorkers = nWorkers;
        g_GameRules.SetSettings(settings);
    }

    static int Slice(CGameObject* p)
    {
        g_dwGameTime += 300;
        ++g_nAISlice;
        return p->UpdateSlice(1);
    }

    int m_nRounding = 0;
    int m_nFactorySpec = -1;
    int m_nShipyardSpec = -1;
    int m_nTankSpec = -1;
    int m_nShipSpec = -1;
    int m_nPlaneSpec = -1;
    int m_nTruckSpec = -1;
    std::vector<std::unique_ptr<DesignRecord>> m_Designs;
    WeaponRecord m_Weapon;
};
