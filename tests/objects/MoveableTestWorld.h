// A small world for the moving unit classes: the game object test world, and moving units
// and buildings born of their own classes.
#pragma once

#include "GameObjectTestWorld.h"
#include "../support/ObjectRecordBytes.h"
#include "economy/Building.h"
#include "objects/ConstructionTruck.h"
#include "objects/Detector.h"
#include "objects/Moveable.h"
#include "objects/ObjectRecord.h"
#include "objects/Worker.h"

#include <string>
#include <vector>

class MoveableTestWorld : public GameObjectTestWorld {
public:
    template <class T = CMoveable> T* BirthUnit(int nPlayer, int nSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 500 + m_anNextUnit[nPlayer]++);
        return BirthAs<T>(nPlayer, nSpec, oi, x, z);
    }

    // A building of the unit record at (x, z), with its waiting queue, door and workers.
    template <class T = CBuilding> T* BirthBuilding(int nPlayer, int nSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 600 + m_anNextBuilding[nPlayer]++);
        return BirthAs<T>(nPlayer, nSpec, oi, x, z);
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

private:
    int m_anNextUnit[kMaxPlayers] = {};
    int m_anNextBuilding[kMaxPlayers] = {};
};
