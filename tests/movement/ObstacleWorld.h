// A small world for the obstacle passes: a 300 x 300 level of open land in 10 x 10 cells of
// 30 (no landscape, ground at 0), moving units of land units' pass bits, each at its speed,
// and landscape items filed on its cells.
#pragma once

#include "GridFixture.h"
#include "movement/ObjectGrid.h"
#include "movement/Obstacles.h"
#include "match/MapSquares.h"
#include "objects/GameObject.h"

#include <memory>
#include <vector>

class ObstacleWorld {
public:
    ObstacleWorld()
    {
        for (int i = 0; i < 4; ++i) m_afBounds[i] = g_WorldBounds[i];
        g_WorldBounds[0] = g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = g_WorldBounds[3] = 300.0f;
        m_pSavedGrid = g_pObjectGrid;
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        ResetObstacles();
    }
    ~ObstacleWorld()
    {
        delete g_pObjectGrid;
        g_pObjectGrid = m_pSavedGrid;
        for (int i = 0; i < 4; ++i) g_WorldBounds[i] = m_afBounds[i];
        ResetObstacles();
    }
    ObstacleWorld(const ObstacleWorld&) = delete;
    ObstacleWorld& operator=(const ObstacleWorld&) = delete;

    CObjectGrid& Grid() { return *g_pObjectGrid; }
    CGridCell& Cell(int nColumn, int nRow) { return *g_pObjectGrid->Cell(nColumn, nRow); }

    // A game object of footprint radius fRadius filed at the head of its cell's chain.
    // A moving one drives along its forward axis (fForwardX, fForwardZ) at fSpeed.
    CGameObject* AddObject(float x, float z, float fRadius, float fSpeed = 0.0f, float fForwardX = 0.0f,
                           float fForwardZ = 1.0f)
    {
        m_Objects.push_back(MakeMovingUnit(0, x, z, 0.0f, fSpeed));
        CGameObject* p = m_Objects.back().get();
        p->fRadiusXZ = fRadius;
        p->State = fSpeed > 0.0f ? STATE_MOVING : STATE_STOPPED;
        p->mLocal._31 = fForwardX;
        p->mLocal._33 = fForwardZ;
        File(p);
        return p;
    }
    // Files an object made elsewhere at the head of its cell's chain.
    void File(CGameObject* p)
    {
        CGridCell* pCell = g_pObjectGrid->CellAt(p->vPos.x, p->vPos.z);
        p->m_pNextInCell = pCell->pFirstObject;
        pCell->pFirstObject = p;
        p->nFieldOn = pCell->nIndex;
    }
    // The unit that asks: half width and footprint radius.
    CGameObject* AddUnit(float x, float z, float fHalfWidth, float fRadius)
    {
        CGameObject* p = AddObject(x, z, fRadius);
        p->vExtent = Vec3(fHalfWidth, 1.0f, fHalfWidth);
        return p;
    }
    C3DObject* AddItem(float x, float z, float fRadius)
    {
        m_Items.push_back(std::make_unique<C3DObject>());
        C3DObject* p = m_Items.back().get();
        p->vPos = Vec3(x, 0.0f, z);
        p->fRadiusXZ = fRadius;
        g_pObjectGrid->CellAt(x, z)->AddItem(p);
        return p;
    }

private:
    float m_afBounds[4] = {};
    CObjectGrid* m_pSavedGrid = nullptr;
    std::vector<std::unique_ptr<CGameObject>> m_Objects;
    std::vector<std::unique_ptr<C3DObject>> m_Items;
};
