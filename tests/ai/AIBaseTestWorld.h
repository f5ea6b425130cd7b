// The small world of the base-development tests: the order world of the production tests
// (entry doors, factories, trucks, stand-ins for the doors) with, for computer player 1, the
// producing buildings of every resource, an open 3000 x 3000 object grid, base plans and
// real construction trucks for bought buildings.
#pragma once

#include "../match/ProductionOrderWorld.h"

#include "ai/BasePlan.h"
#include "ai/CompPlayer.h"
#include "campaign/Career.h"
#include "movement/ObjectGrid.h"
#include "objects/ConstructionTruck.h"
#include "objects/KindLookup.h"

#include <memory>
#include <vector>


namespace aibasetest {

using namespace ordertest;

// Further unit records of every player, after those of the order world. Each producing
// building produces the resources named.
enum : int {
    kSpecCoal = kOrderSpecCount,   // 0x20101, resource 9
    kSpecRefinery,                 // 0x60105, resources 7 and 8
    kSpecPower,                    // 0x60106, resource 6
    kSpecIron,                     // 0x20101, resource 5
    kSpecPhosnit,                  // 0x20101, resource 4
    kSpecSteel,                    // 0x60101, resource 3
    kSpecAmmo,                     // 0x60101, resource 2
    kSpecHanger,                   // 0x60103
    kSpecShipyard,                 // 0x60104
    kSpecTurret,                   // 0x8801
    kSpecOdd,                      // 0x60101, resources 1 and 10
    kBaseSpecCount
};

constexpr int kAI = 1;   // the computer player

class AIBaseWorld : public OrderWorld {
protected:
    void SetUp() override
    {
        OrderWorld::SetUp();
        struct Row {
            int nSpec;
            int32_t nType;
            std::vector<int> products;
        };
        const Row rows[] = {
            {kSpecCoal, 0x20101, {9}},       {kSpecRefinery, 0x60105, {7, 8}},
            {kSpecPower, 0x60106, {6}},      {kSpecIron, 0x20101, {5}},     {kSpecPhosnit, 0x20101, {4}},
            {kSpecSteel, 0x60101, {3}},      {kSpecAmmo, 0x60101, {2}},     {kSpecHanger, 0x60103, {}},
            {kSpecShipyard, 0x60104, {}},    {kSpecTurret, 0x8801, {}},     {kSpecOdd, 0x60101, {1, 10}},
        };
        for (int p = 0; p < kMaxPlayers; ++p) {
            for (const Row& row : rows) {
                UnitSpec& spec = g_aUnitSpecs[p][row.nSpec];
                spec = UnitSpec{};
                spec.nIndex = row.nSpec;
                spec.nTypeCode = row.nType;
                spec.nHitPoints = 100;
                spec.nPrice = kUnitPrice;
                spec.nCategory = (row.nType & TYPE_STRUCTURE) ? 6 : 1;
                for (int r : row.products) spec.anTables[2][r] = 10;
            }
            g_anUnitSpecCount[p] = kBaseSpecCount;
        }
        ResetSpecIndex();
        const std::pair<int, int> kinds[] = {
            {0, kSpecSteel}, {1, kSpecAmmo}, {2, kSpecCoal}, {3, kSpecIron}, {4, kSpecPhosnit}};
        for (const auto& [nKind, nSpec] : kinds) g_aSpecIndexTables[kSpecIndexTypeTables + nKind][kAI] = nSpec;
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        g_aPlayers[kAI].ResetForGame();
        g_aPlayers[kAI].m_bComputer = 1;
        g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = 1000000;
        Division(3);
        m_pAI = std::make_unique<CCompPlayer>(kAI);
        m_pAI->m_anDomain[0] = 0;
        m_pAI->m_anDomain[1] = 1;
        m_pAI->m_anDomain[2] = 2;
        m_pAI->m_vBasePosition = Vec3(1500.0f, 0.0f, 1500.0f);
        m_pDoor = Raise(DoorOf(kAI), kAI, kSpecDoor, 1500.0f, 1400.0f);
    }

    void TearDown() override
    {
        m_pAI.reset();
        ClearDivisionOverride();
        ResetDivisionCache();
        ResetSpecIndex();
        OrderWorld::TearDown();
    }

    static void Division(int n)
    {
        SetDivisionOverride(n);
        ResetDivisionCache();
    }
    // A finished building of the computer player.
    CGameObject* Have(int nSpec)
    {
        const float x = 1200.0f + 30.0f * float(m_oiNext % 16);
        return Raise(m_oiNext++, kAI, nSpec, x, 1200.0f);
    }
    // A construction truck of the computer player carrying a building of that unit record.
    ConstructionTruck* TruckWith(int nSpec, float x = 1500.0f, float z = 1500.0f)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(m_oiNext++, kAI, kSpecTruck, Vec3(x, 0.0f, z), 0.0f);
        const ObjectBirthMessage building = MakeBirthMessage(kNoObject, kAI, nSpec, Vec3(), 0.0f);
        return new ConstructionTruck(&msg, &g_aUnitSpecs[kAI][kSpecTruck], &building, &g_aUnitSpecs[kAI][nSpec]);
    }
    // The buildings the computer player's trucks carry, in the chain's order.
    static std::vector<int> TruckLoads()
    {
        std::vector<int> out;
        for (const ConstructionTruck* t = g_aPlayers[kAI].GetFirstConstructionTruck(); t; t = t->m_pNextTruck)
            out.push_back(t->m_pBuildingSpec ? t->m_pBuildingSpec->nIndex : -1);
        return out;
    }
    // The building a purchase added to the trucks (the loads not there before); -1 none.
    static int NewLoad(const std::vector<int>& before)
    {
        const std::vector<int> after = TruckLoads();
        if (after.size() <= before.size()) return -1;
        std::vector<int> rest = after;
        for (int n : before) {
            auto it = std::find(rest.begin(), rest.end(), n);
            if (it != rest.end()) rest.erase(it);
        }
        return rest.empty() ? -1 : rest.front();
    }

    std::unique_ptr<CCompPlayer> m_pAI;
    CGameObject* m_pDoor = nullptr;
    // Buildings take ids above those the purchases use.
    uint16_t m_oiNext = uint16_t(kAI * kObjectIdsPerPlayer + 500);
};

} // namespace aibasetest
