// A small world for the moving unit classes: the game object test world, moving units and
// buildings born of their own classes, and recording stand-ins for the later subsystems
// they call.
#pragma once

#include "GameObjectTestWorld.h"
#include "economy/Building.h"
#include "objects/ConstructionTruck.h"
#include "objects/Detector.h"
#include "objects/Moveable.h"
#include "objects/MoverSeams.h"
#include "objects/ObjectRecord.h"
#include "objects/Worker.h"

#include <string>
#include <vector>

struct MoverCalls {
    std::vector<int> radio;
    int nEngine = 0;
    bool bPlanHasEntry = false;
    int nPlanAdds = 0;
    std::vector<std::pair<int, int32_t>> stocks;
    std::vector<KamikazeBlast> blasts;
};

class MoveableTestWorld : public GameObjectTestWorld {
public:
    MoveableTestWorld()
    {
        ResetMoverHooks();
        s_pCalls = &m_Calls;
        MoverHooks& h = g_MoverHooks;
        h.pfnEngineConsumption = [](const UnitSpec*) { return s_pCalls->nEngine; };
        h.pfnPostRadioEvent = [](int nEvent, uint16_t) { s_pCalls->radio.push_back(nEvent); };
        h.pfnApplyBlast = [](const KamikazeBlast* p) { s_pCalls->blasts.push_back(*p); };
        h.pfnBasePlanHasEntry = [](int, CGameObject*) { return s_pCalls->bPlanHasEntry; };
        h.pfnBasePlanAdd = [](int, CGameObject*) {
            ++s_pCalls->nPlanAdds;
            s_pCalls->bPlanHasEntry = true;
        };
        h.pfnSetStock = [](CGameObject*, int nStock, int32_t n) { s_pCalls->stocks.push_back({nStock, n}); };
    }
    ~MoveableTestWorld()
    {
        ResetMoverHooks();
        s_pCalls = nullptr;
    }

    template <class T = CMoveable> T* BirthUnit(int nPlayer, int nSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 500 + m_anNextUnit[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new T(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    // A building of the unit record at (x, z), with its waiting queue, door and workers.
    template <class T = CBuilding> T* BirthBuilding(int nPlayer, int nSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 600 + m_anNextBuilding[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new T(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    ConstructionTruck* BirthTruck(int nPlayer, int nSpec, int nBuildingSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 500 + m_anNextUnit[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        const ObjectBirthMessage building = MakeBirthMessage(kNoObject, nPlayer, nBuildingSpec, Vec3(), 0.0f);
        auto* p = new ConstructionTruck(&msg, &g_aUnitSpecs[nPlayer][nSpec], &building,
                                        &g_aUnitSpecs[nPlayer][nBuildingSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    static std::vector<uint8_t> SaveOf(const CGameObject* p)
    {
        std::vector<uint8_t> out;
        p->Save(out);
        return out;
    }

    static bool LoadInto(CGameObject* p, const std::vector<uint8_t>& bytes)
    {
        CRecordReader in(bytes.data(), bytes.size());
        return p->LoadRecord(in, 1) && in.Left() == 0;
    }

    MoverCalls m_Calls;
    static inline MoverCalls* s_pCalls = nullptr;

private:
    int m_anNextUnit[kMaxPlayers] = {};
    int m_anNextBuilding[kMaxPlayers] = {};
};
