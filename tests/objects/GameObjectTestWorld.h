// A small world for the game object tests: fresh match globals, a 3000 x 3000 map cut
// into 10 x 10 squares of 300, a plain scene node standing in for the landscape tile
// that holds the objects, and unit unit records built in memory.
#pragma once

#include "RivalsRules.h"
#include "3DObject.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectSeams.h"
#include "objects/UnitRecord.h"

#include <cstdint>

class GameObjectTestWorld {
public:
    GameObjectTestWorld()
    {
        ResetAllGlobals();
        StartRivalsRules();
        ResetObjectSeams();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_dwGameTime = 0;
        g_nLocalPlayer = 0;
    }
    ~GameObjectTestWorld()
    {
        ResetAllGlobals();
        ResetObjectSeams();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
    }
    GameObjectTestWorld(const GameObjectTestWorld&) = delete;
    GameObjectTestWorld& operator=(const GameObjectTestWorld&) = delete;

    // A unit record of the player's table; returns its index.
    int AddSpec(int nPlayer, int32_t nType, int32_t nHitPoints, int32_t nPrice = 0)
    {
        const int i = g_anUnitSpecCount[nPlayer]++;
        UnitSpec& spec = g_aUnitSpecs[nPlayer][i];
        spec = UnitSpec{};
        spec.nIndex = i;
        spec.nTypeCode = nType;
        spec.nHitPoints = nHitPoints;
        spec.nPrice = nPrice;
        return i;
    }

    // A registered object of the unit record at (x, z), held by the stand-in tile.
    CGameObject* Birth(int nPlayer, int nSpec, float x, float z, uint16_t oi = kNoObject)
    {
        if (oi == kNoObject)
            oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNext[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* pObject = new CGameObject(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(pObject, 0);
        return pObject;
    }

    // A registered object made a scene child of another game object.
    CGameObject* BirthChild(CGameObject* pParent, int nPlayer, int nSpec)
    {
        CGameObject* pChild = Birth(nPlayer, nSpec, pParent->vPos.x, pParent->vPos.z);
        m_Tile.Detach(pChild, 0);
        pParent->Attach(pChild, 0);
        return pChild;
    }

    // Objects in a square's chain, in order.
    static int CountInSquare(uint16_t wSquare)
    {
        int n = 0;
        for (CGameObject* p = GetMapSquare(wSquare)->pFirstObject; p; p = p->m_pNextInSquare)
            ++n;
        return n;
    }

    C3DGroup m_Tile;

private:
    int m_anNext[kMaxPlayers] = {};
};
