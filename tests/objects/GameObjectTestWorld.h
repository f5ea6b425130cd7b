// A small world for the game object tests: fresh match globals, a 3000 x 3000 map cut
// into 10 x 10 squares of 300, a plain scene node standing in for the landscape tile
// that holds the objects, unit records built in memory and, when a test asks, an object
// grid of open land over the map.
#pragma once

#include "RivalsRules.h"
#include "3DObject.h"
#include "economy/Building.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class GameObjectTestWorld {
public:
    GameObjectTestWorld()
    {
        ResetAllGlobals();
        StartRivalsRules();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_dwGameTime = 0;
        g_nLocalPlayer = 0;
    }
    ~GameObjectTestWorld()
    {
        ResetAllGlobals();
        for (float& f : g_WorldBounds) f = 0.0f;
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

    // A registered object of class T, of the unit record, with the id, at (x, z), held by the
    // stand-in tile.
    template <class T> T* BirthAs(int nPlayer, int nSpec, uint16_t oi, float x, float z)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new T(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    // A registered object of the unit record at (x, z), held by the stand-in tile.
    CGameObject* Birth(int nPlayer, int nSpec, float x, float z, uint16_t oi = kNoObject)
    {
        if (oi == kNoObject)
            oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNext[nPlayer]++);
        return BirthAs<CGameObject>(nPlayer, nSpec, oi, x, z);
    }

    // A building of the unit record at (x, z) holding nWorkers workers (at least one).
    CBuilding* BirthStaffedBuilding(int nPlayer, int nSpec, float x, float z, int nWorkers)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNext[nPlayer]++);
        CBuilding* pBuilding = BirthAs<CBuilding>(nPlayer, nSpec, oi, x, z);
        const std::vector<WorkerRecord> workers(size_t(std::max(nWorkers, 1)), MakeNewWorkerRecord(oi));
        pBuilding->RestoreWorkers(workers.data(), int(workers.size()));
        return pBuilding;
    }

    // A registered object made a scene child of another game object.
    CGameObject* BirthChild(CGameObject* pParent, int nPlayer, int nSpec)
    {
        CGameObject* pChild = Birth(nPlayer, nSpec, pParent->vPos.x, pParent->vPos.z);
        m_Tile.Detach(pChild, 0);
        pParent->Attach(pChild, 0);
        return pChild;
    }

    // An object grid of open land at height 0 over the map, in cells of 30; objects born
    // from now on are filed in it.
    static CObjectGrid& BuildGrid()
    {
        g_WorldBounds[0] = 0.0f;
        g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = 3000.0f;
        g_WorldBounds[3] = 3000.0f;
        ResetObjectGrid();
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        return *g_pObjectGrid;
    }

    // Every cell of the grid gets these terrain flags.
    static void PaintGrid(uint32_t dwFlags)
    {
        for (int i = 0; i < g_pObjectGrid->nTotal; ++i) g_pObjectGrid->pCells[i].dwFlags = dwFlags;
    }

    // The columns of cells from x0 to x1, every row, rise to a wall of 500 that hides what
    // lies behind it.
    static void RaiseWall(float x0, float x1)
    {
        CObjectGrid& grid = *g_pObjectGrid;
        for (int nRow = 0; nRow < grid.nCells; ++nRow)
            for (int c = grid.ColumnOf(x0); c <= grid.ColumnOf(x1); ++c) grid.Cell(c, nRow)->fHeight = 500.0f;
    }

    // Whether the object is in the chain of the grid cell it was last filed in.
    static bool IsOnGrid(const CGameObject* pObject)
    {
        if (!g_pObjectGrid || pObject->nFieldOn < 0 || pObject->nFieldOn >= g_pObjectGrid->nTotal)
            return false;
        for (CGameObject* p = g_pObjectGrid->pCells[pObject->nFieldOn].pFirstObject; p; p = p->m_pNextInCell)
            if (p == pObject)
                return true;
        return false;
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
