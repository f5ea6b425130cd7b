// The world's object grid: construction from the level, filing of game objects and the
// queries of movement, sight and placement.
#include "movement/ObjectGrid.h"

#include "objects/GameObject.h"

CObjectGrid* g_pObjectGrid = nullptr;
GridMoverHooks g_GridMoverHooks;

GridMover DescribeMover(CGameObject* pUnit)
{
    GridMover mover;
    if (pUnit && g_GridMoverHooks.pfnDescribe && !g_GridMoverHooks.pfnDescribe(pUnit, &mover))
        mover = GridMover();
    return mover;
}
