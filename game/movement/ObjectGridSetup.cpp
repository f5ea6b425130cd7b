// The object grid's life with the level: built at the scene set-up, deleted by the globals
// reset, and its services to the game objects, which do nothing while no level is loaded.
#include "movement/ObjectGrid.h"

#include "landscape/LandscapeScene.h"
#include "movement/RouteGraph.h"
#include "objects/GameObject.h"

namespace {

constexpr float kWantedCellSize = 30.0f;

} // namespace

void AddToGrid(CGameObject* pObject)
{
    if (g_pObjectGrid)
        g_pObjectGrid->AddObject(pObject);
}

void FileInGridCell(CGameObject* pObject, int nCell)
{
    if (g_pObjectGrid)
        g_pObjectGrid->AddObjectToCell(pObject, nCell);
    else
        pObject->nFieldOn = nCell;
}

void RemoveFromGrid(CGameObject* pObject)
{
    if (g_pObjectGrid)
        g_pObjectGrid->RemoveObject(pObject);
}

bool GridAreaFlagged(uint32_t dwMask, float fSize, float x, float z)
{
    return g_pObjectGrid && g_pObjectGrid->IsAreaFlagged(dwMask, fSize, x, z);
}

bool GridLineOfSight(float x1, float z1, float y1, float x2, float z2, float y2)
{
    return !g_pObjectGrid || g_pObjectGrid->HasLineOfSight(x1, z1, y1, x2, z2, y2);
}

int CreateObjectGrid(CLandscapeFile* pLevel)
{
    ResetObjectGrid();
    g_pObjectGrid = new CObjectGrid(pLevel, kWantedCellSize);
    // The route nodes take their kinds from the grid cells under them.
    CreateRouteGraph(pLevel);
    LinkSquaresToRouteNodes();
    return 1;
}

void ResetObjectGrid()
{
    delete g_pObjectGrid;
    g_pObjectGrid = nullptr;
}
