// A small match for the resource buildings: a 1000 x 1000 world with player 0, unit records
// made on the spot and buildings born from birth messages.
#pragma once

#include "economy/Building.h"
#include "economy/Deposits.h"
#include "economy/Extractor.h"
#include "economy/ProcessingPlant.h"
#include "economy/StockYard.h"
#include "economy/TransportRequests.h"
#include "landscape/LandscapeFile.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/ObjectGrid.h"
#include "objects/Attack.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "setup/GameSettings.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

class PlantFixture : public ::testing::Test {
protected:
    PlantFixture()
    {
        ResetAllGlobals();
        ResetDeliveryQueues();
        CGameSettings s;
        s.SetDefaults();
        // The rules open the phases to the players of the match.
        s.m_nPlayerCount = kMaxPlayers;
        g_GameRules.ApplySettings(s);
        g_GameRules.Update();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
        InitMapSquares(0.0f, 0.0f, 1000.0f, 1000.0f);
        CResourceDeposit::UpdateSectorSize();
        g_aPlayers[0].ResetForGame();
        // No pooled stocks unless a test gives them.
        for (int32_t& n : g_aPlayers[0].m_anStocks) n = 0;
        g_nLocalPlayer = 0;
        g_nSliceLength = 300;
        g_dwGameTime = 1000;
    }
    ~PlantFixture() override
    {
        ResetAllGlobals();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
    }

    // A unit record of the type with the three resource tables given as {kind, value} pairs.
    static int AddSpec(int32_t nType, std::initializer_list<std::pair<int, int32_t>> capacity = {},
                       std::initializer_list<std::pair<int, int32_t>> initial = {},
                       std::initializer_list<std::pair<int, int32_t>> rate = {}, int nPlayer = 0)
    {
        const int i = g_anUnitSpecCount[nPlayer]++;
        UnitSpec& s = g_aUnitSpecs[nPlayer][i];
        s = UnitSpec{};
        s.nIndex = i;
        s.nTypeCode = nType;
        s.nHitPoints = 100;
        for (auto [k, v] : capacity) s.anTables[SPEC_CAPACITY][k] = v;
        for (auto [k, v] : initial) s.anTables[SPEC_INITIAL][k] = v;
        for (auto [k, v] : rate) s.anTables[SPEC_RATE][k] = v;
        return i;
    }

    template <class T>
    T* Make(int nSpec, float x = 100.0f, float z = 100.0f, int nPlayer = 0)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + m_anNext[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        T* p = new T(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        if constexpr (std::is_base_of_v<CBuilding, T>) p->m_fWorkRate = 1.0f;
        return p;
    }

    static CResourceDeposit* AddDeposit(float x, float z, int nType)
    {
        const LndDeposit record{0, x, z, 0, nType};
        CResourceDeposit::AddFromLevel(&record);
        return g_DepositGrid.Sector(g_DepositGrid.SectorX(x), g_DepositGrid.SectorZ(z)).pLast;
    }

    static int QueuedRequests(int nPlayer = 0) { return GetTransportRequestQueue(nPlayer)->nCount; }

    int m_anNext[kMaxPlayers] = {1, 1, 1, 1, 1, 1, 1, 1};
};

// Gives the tests the plant's own steps.
class TestPlant : public CProcessingPlant {
public:
    using CProcessingPlant::CProcessingPlant;
    using CProcessingPlant::Produce;
    using CProcessingPlant::RequestStock;
};
