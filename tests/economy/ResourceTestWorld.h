// A small world for the stores and look-up tests: fresh match globals, a 3000 x 3000 map,
// unit records built in memory and objects that hold resources through the holder
// interface as the economy's classes do (a product store, plant reserves and rates, a
// transporter's load), each switched on as a test needs it.
#pragma once

#include "3DObject.h"
#include "economy/Building.h"
#include "economy/Resources.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include <cstdint>

// A holder on top of a game object class: FakeHolder on the plain game object,
// FakeBuilding on the employer building, which joins its owner's building chain.
template <class Base>
class THolder : public Base, public CResourceHolder {
public:
    THolder(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : Base(pMsg, pSpec) {}

    void GetResourceFields(ResourceHolderFields* pFields) override
    {
        if (bStore) {
            pFields->nProduct = nProduct;
            pFields->pnRemaining = &nRemaining;
        }
        if (bPlant) {
            pFields->panInputReserves = anReserves;
            pFields->panProductionRates = anRates;
        }
        if (bLoad) {
            pFields->nLoadCode = nLoadCode;
            pFields->pnLoad = &nLoad;
        }
    }

    bool bStore = false;
    int32_t nProduct = 0;
    int32_t nRemaining = 0;
    bool bPlant = false;
    int32_t anReserves[11] = {};
    int32_t anRates[11] = {};
    bool bLoad = false;
    int32_t nLoadCode = 0;
    int32_t nLoad = 0;
};
using FakeHolder = THolder<CGameObject>;
using FakeBuilding = THolder<CBuilding>;

// Type codes of the test's kinds.
constexpr int32_t kSteelWorksType = 0x60101;   // a processing plant making steel
constexpr int32_t kAmmoWorksType = 0x60101;
constexpr int32_t kMineType = 0x20101;
constexpr int32_t kFactoryType = 0x60102;
constexpr int32_t kAirfieldType = 0x60103;
constexpr int32_t kShipyardType = 0x60104;
constexpr int32_t kRefineryType = 0x60105;
constexpr int32_t kPowerStationType = 0x60106;
constexpr int32_t kStockYardType = 0x60107;
constexpr int32_t kLorryType = 0x201;
constexpr int32_t kTankerType = 0x204;

class ResourceTestWorld {
public:
    ResourceTestWorld()
    {
        ResetAllGlobals();
        for (int p = 0; p < 8; ++p) g_GameRules.CreateTeam(nullptr, p);
        for (int p = 0; p < kMaxPlayers; ++p) g_anUnitSpecCount[p] = 0;
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_dwGameTime = 0;
        g_nLocalPlayer = 0;
    }
    ~ResourceTestWorld()
    {
        ResetAllGlobals();
        for (int p = 0; p < kMaxPlayers; ++p) g_anUnitSpecCount[p] = 0;
    }
    ResourceTestWorld(const ResourceTestWorld&) = delete;
    ResourceTestWorld& operator=(const ResourceTestWorld&) = delete;

    // A unit record of the player's table; returns its index. A type code with a table of
    // its own (GetSpecIndexForType) is entered there when it has none yet.
    int AddSpec(int nPlayer, int32_t nType, int32_t nCategory = 0, int32_t nPrice = 0)
    {
        const int i = g_anUnitSpecCount[nPlayer]++;
        UnitSpec& spec = g_aUnitSpecs[nPlayer][i];
        spec = UnitSpec{};
        spec.nIndex = i;
        spec.nTypeCode = nType;
        spec.nCategory = nCategory;
        spec.nHitPoints = 1000;
        spec.nPrice = nPrice;
        for (int t = 0; t < kSpecIndexTypeTables; ++t)
            if (g_anSpecIndexTypes[t] == nType && g_aSpecIndexTables[t][nPlayer] < 0)
                g_aSpecIndexTables[t][nPlayer] = i;
        return i;
    }
    // A unit record of one of the five named kinds (0 steel works ... 4 phosnit mine).
    int AddKindSpec(int nPlayer, int nKind, int32_t nType)
    {
        const int i = AddSpec(nPlayer, nType, 6);
        g_aSpecIndexTables[kSpecIndexTypeTables + nKind][nPlayer] = i;
        return i;
    }

    // A registered holder of the unit record.
    template <class T = FakeHolder>
    T* Birth(int nPlayer, int nSpec)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNext[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
        auto* pObject = new T(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(pObject, 0);
        return pObject;
    }
    // A producer of the code holding that much.
    template <class T = FakeHolder>
    T* Producer(int nPlayer, int nSpec, int nCode, int32_t nRemaining)
    {
        T* p = Birth<T>(nPlayer, nSpec);
        p->bStore = true;
        p->nProduct = nCode;
        p->nRemaining = nRemaining;
        p->bPlant = HasType(p->Type, kTypeProcessingPlant);
        return p;
    }
    // A plant that consumes the code, holding that much of it in reserve.
    template <class T = FakeHolder>
    T* Consumer(int nPlayer, int nSpec, int nCode, int32_t nReserve)
    {
        T* p = Birth<T>(nPlayer, nSpec);
        p->bStore = true;
        p->bPlant = true;
        p->anRates[nCode] = -10;
        p->anReserves[nCode] = nReserve;
        return p;
    }
    // A transporter carrying that much of the code.
    FakeHolder* Truck(int nPlayer, int nSpec, int nCode, int32_t nLoad)
    {
        FakeHolder* p = Birth(nPlayer, nSpec);
        p->bLoad = true;
        p->nLoadCode = nCode;
        p->nLoad = nLoad;
        return p;
    }

    // A construction truck of the unit record that carries a building of another.
    ConstructionTruck* BirthTruck(int nPlayer, int nSpec, int nBuildingSpec)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNext[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(200.0f, 0.0f, 200.0f), 0.0f);
        const ObjectBirthMessage building = MakeBirthMessage(kNoObject, nPlayer, nBuildingSpec, Vec3(), 0.0f);
        auto* p = new ConstructionTruck(&msg, &g_aUnitSpecs[nPlayer][nSpec], &building,
                                        &g_aUnitSpecs[nPlayer][nBuildingSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    C3DGroup m_Tile;

private:
    int m_anNext[kMaxPlayers] = {};
};
