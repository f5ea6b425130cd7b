// A small world for packing buildings up and turning them: the game object test world with
// the buildings' and trucks' hooks installed, a construction truck kind, a
// building that holds resources as the test sets them, resource transporters on a route,
// and a recording listener for the turning marker. The simulation's rounding mode is set for
// the test's length.
#pragma once

#include "../objects/GameObjectTestWorld.h"

#include "ai/BasePlan.h"
#include "economy/Building.h"
#include "economy/BuildingRotation.h"
#include "economy/ResourceTransporter.h"
#include "economy/Resources.h"
#include "effects/EffectSeams.h"
#include "objects/Vehicle.h"

#include <cfenv>
#include <string>
#include <vector>

// A building whose stores the test sets: the product store, and input reserves when it
// is a plant.
class HolderBuilding : public CBuilding, public CResourceHolder {
public:
    using CBuilding::CBuilding;
    void GetResourceFields(ResourceHolderFields* pFields) override
    {
        pFields->nProduct = m_nProduct;
        pFields->pnRemaining = &m_nStore;
        pFields->panInputReserves = m_bPlant ? m_anReserves : nullptr;
    }
    int32_t m_nProduct = 0;
    int32_t m_nStore = 0;
    int32_t m_anReserves[kResourceCodes] = {};
    bool m_bPlant = true;
};

class PackUpTestWorld : public GameObjectTestWorld {
public:
    PackUpTestWorld()
    {
        m_nRounding = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
        ResetHooks();
        s_pLog = &m_Log;
        SetOrderEffectListener(&m_Markers);
        m_nTruck = AddSpec(0, 0x202, 1000);
        g_aPlayers[0].ResetForGame();
    }
    ~PackUpTestWorld()
    {
        // The plans are freed through the hooks, before they go.
        ResetAllGlobals();
        ResetHooks();
        SetOrderEffectListener(nullptr);
        s_pLog = nullptr;
        std::fesetround(m_nRounding);
    }

    template <class T = HolderBuilding> T* Building(int32_t nType, float x = 600.0f, float z = 600.0f,
                                                    int nPlayer = 0, float fHeading = 0.0f)
    {
        const int nSpec = AddSpec(nPlayer, nType, 800);
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 600 + m_nNextBuilding++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), fHeading);
        auto* p = new T(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }
    ConstructionTruck* Truck()
    {
        const int nSpec = AddSpec(0, 0x60101, 800);
        const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(400 + m_nNextBuilding++), 0, m_nTruck, Vec3(), 0.0f);
        const ObjectBirthMessage building = MakeBirthMessage(kNoObject, 0, nSpec, Vec3(), 0.0f);
        return new ConstructionTruck(&msg, &g_aUnitSpecs[0][m_nTruck], &building, &g_aUnitSpecs[0][nSpec]);
    }

    static void Log(const std::string& str, CGameObject* p) { s_pLog->push_back(str + " " + std::to_string(p->m_oi)); }

    // A resource transporter of player 0 on a dedicated route from the building.
    CResourceTransporter* Lorry(const CGameObject* pFrom, float x = 100.0f, float z = 100.0f)
    {
        const int nSpec = AddSpec(0, 0x201, 100);
        const uint16_t oi = uint16_t(500 + m_nNextBuilding++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CResourceTransporter(&msg, &g_aUnitSpecs[0][nSpec]);
        m_Tile.Attach(p, 0);
        p->m_bOnDedicatedPath = 1;
        p->m_oiTransferFrom = pFrom->m_oi;
        return p;
    }

    std::vector<std::string> m_Log;
    static inline std::vector<std::string>* s_pLog = nullptr;
    int m_nTruck = 0;

private:
    // The turning marker: the marker object handed out and its deletion, in the log.
    struct MarkerRecorder : OrderEffectListener {
        C3DObject* PlaceRotationMarker(CGameObject* p, C3DObject* pMarker, const Vec3*, const CEuler* pTarget) override
        {
            Log("marker " + std::to_string(pTarget->y), p);
            return pMarker ? pMarker : &m_Marker;
        }
        void DeleteRotationMarker(C3DObject*) override { s_pLog->push_back("marker deleted"); }
        C3DObject m_Marker;
    } m_Markers;

    static void ResetHooks()
    {
    }

    int m_nRounding = 0;
    int m_nNextBuilding = 0;
};
