// A small world for the factory's tests: unit unit records built in memory, the object table
// and the players reset before and after each test.
#pragma once

#include "RivalsRules.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"

#include <gtest/gtest.h>

#include <initializer_list>

class FactoryWorld : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }

    static void Clear()
    {
        ResetObjectTable();
        ResetPlayers();
        ResetObjectIdRanges();
        ResetSpecIndex();
        g_GameRules.Reset();
        StartRivalsRules();
        g_nLocalPlayer = 0;
        for (int p = 0; p < kMaxPlayers; ++p) {
            for (UnitSpec& s : g_aUnitSpecs[p]) s = UnitSpec();
            g_anUnitSpecCount[p] = 0;
        }
        for (float& f : g_WorldBounds) f = 0.0f;
    }

    // Appends a unit record of the type to the player's table; returns its index.
    static int AddSpec(int nPlayer, int32_t nType, const char* pszName = nullptr, int32_t nPrice = 0)
    {
        const int i = g_anUnitSpecCount[nPlayer]++;
        UnitSpec& s = g_aUnitSpecs[nPlayer][i];
        s = UnitSpec();
        s.nIndex = i;
        s.nTypeCode = nType;
        s.pszName = pszName;
        s.nPrice = nPrice;
        s.nHitPoints = 100;
        return i;
    }

    static void AddSpecs(int nPlayer, std::initializer_list<int32_t> types)
    {
        for (int32_t t : types) AddSpec(nPlayer, t);
    }

    static void SetWorld(float fMinX, float fMinZ, float fMaxX, float fMaxZ)
    {
        g_WorldBounds[0] = fMinX;
        g_WorldBounds[1] = fMinZ;
        g_WorldBounds[2] = fMaxX;
        g_WorldBounds[3] = fMaxZ;
    }
};
