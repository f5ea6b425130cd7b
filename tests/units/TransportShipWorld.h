// The transport ship's test world: the starter level "strait" (two beaches and a channel of
// open water along x = 0, with water route nodes off each beach) as the grid and the route
// graph see it, a ship kind and a land vehicle kind, births through the object factory and
// slices run by the slice loop itself, with the frames between them.
#pragma once

#include "../support/EffectRecorder.h"
#include "../objects/RivalsRules.h"
#include "ProgramRunner.h"

#include "effects/EffectEmitter.h"
#include "landscape/LandscapeFile.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Slices.h"
#include "movement/GridCell.h"
#include "movement/ObjectGrid.h"
#include "objects/ArmedVehicle.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "units/Blast.h"
#include "units/Carrier.h"
#include "units/Paratrooper.h"
#include "units/TransportShip.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <vector>

class TransportShipWorld : public ::testing::Test {
protected:
    static constexpr int32_t kTypeTank = 0xAA01;

    void SetUp() override
    {
        std::fesetround(FE_TOWARDZERO);
        Clear();
        g_dwGameTime = 0;
        g_nSliceLength = 300;
        g_nLocalPlayer = 0;
        ASSERT_EQ(m_Level.Load((GameFolder().string() + "/strait.LND").c_str()), 1) << "the starter data is built";
        InitMapSquares(-400.0f, -400.0f, 400.0f, 400.0f);
        // The route nodes take their kinds (water, land) through the grid's hooks.
        ASSERT_EQ(CreateObjectGrid(&m_Level), 1);
        StartRivalsRules();
        for (int p = 0; p < 2; ++p) {
            m_anShipSpec[p] = AddSpec(p, int32_t(TYPE_TRANSPORT_SHIP), 20, 3000);
            m_anTankSpec[p] = AddSpec(p, kTypeTank, 20, 500);
        }
    }
    void TearDown() override
    {
        Clear();
    }
    static void Clear()
    {
        ResetAllGlobals();
        for (int p = 0; p < kMaxPlayers; ++p) {
            for (UnitSpec& s : g_aUnitSpecs[p]) s = UnitSpec();
            g_anUnitSpecCount[p] = 0;
        }
    }

    static int AddSpec(int nPlayer, int32_t nType, uint16_t wSpeed, int32_t nHitPoints)
    {
        const int i = g_anUnitSpecCount[nPlayer]++;
        UnitSpec& s = g_aUnitSpecs[nPlayer][i];
        s = UnitSpec();
        s.nIndex = i;
        s.nTypeCode = nType;
        s.nHitPoints = nHitPoints;
        s.nWeight = 10;
        s.ground.wSpeed = wSpeed;
        s.water.wSpeed = wSpeed;
        return i;
    }

    // A ship of the player at (x, z) that holds nLimit units and lets out all of them at once.
    CTransportShip* Ship(float x, float z, int32_t nLimit = 4, int nPlayer = 0)
    {
        const Vec3 v(x, 0.0f, z);
        auto* p = dynamic_cast<CTransportShip*>(GetGameObject(SpawnObject(m_anShipSpec[nPlayer], &v, nPlayer, 0.0f)));
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        p->m_nLimit = nLimit;
        p->m_nUnloadAmount = nLimit;
        return p;
    }
    CMoveable* Tank(float x, float z, int nPlayer = 0)
    {
        const Vec3 v(x, 0.0f, z);
        CMoveable* p = AsMoveable(GetGameObject(SpawnObject(m_anTankSpec[nPlayer], &v, nPlayer, 0.0f)));
        EXPECT_NE(p, nullptr);
        return p;
    }

    // One slice of the slice loop, then the frames of the slice every 100 ms.
    void RunSlice()
    {
        SliceAllObjects(RebuildObjectChain());
        ++g_nAISlice;
        for (int i = 0; i < 3; ++i) {
            g_dwGameTime += 100;
            BetweenSlices();
        }
    }
    // Slices until the test holds, at most n; false when it never did.
    template <class Test>
    bool RunUntil(int n, Test test)
    {
        for (int i = 0; i < n; ++i) {
            if (test()) return true;
            RunSlice();
        }
        return test();
    }

    // Land, or the shore cells where land units still drive.
    static bool IsAshore(const Vec3& v)
    {
        return (g_pObjectGrid->CellAt(v.x, v.z)->dwFlags & (CELL_LAND | CELL_SHORE)) != 0;
    }

    CLandscapeFile m_Level;
    int m_anShipSpec[2] = {};
    int m_anTankSpec[2] = {};
    std::vector<EffectSpawnInfo> m_Effects;
    EffectRecorder m_EffectRecorder{m_Effects};
};
