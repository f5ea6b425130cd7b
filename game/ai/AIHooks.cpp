// Where the computer player meets the rest of the game: the player records create, free,
// save and load its data with the functions here, and the objects report what it must know.
#include "AIRecordIO.h"
#include "CompPlayer.h"
#include "match/Player.h"
#include "ProductionPlanner.h"

#include "objects/GameObject.h"
#include "objects/EnemyList.h"
#include "units/DeployableUnit.h"

#include <cstdint>

// Connects the player records and objects to a computer player's planner and data. Deleting
// releases the owned contents first and then the object, and accepts null. The block functions
// wrap a byte buffer in a record reader or writer and let the object load or save itself through
// it.
bool IsComputerPlayer(int nPlayer)
{
    return nPlayer >= 0 && nPlayer < kPlayerCount && g_aPlayers[nPlayer].m_bComputer != 0;
}

void OnComputerUnitBuilt(int nPlayer, CGameObject* pUnit)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount || !pUnit) return;
    if (CCompPlayer* pData = g_aPlayers[nPlayer].m_pCompPlayer) pData->OnUnitBuilt(pUnit->m_oi);
}

CProductionPlanner* CreateProductionPlanner(int nPlayer)
{
    // An out-of-range number still yields a planner, built with a null player.
    CPlayer* pPlayer = nPlayer >= 0 && nPlayer < kPlayerCount ? &g_aPlayers[nPlayer] : nullptr;
    return new CProductionPlanner(pPlayer);
}

void DeleteProductionPlanner(CProductionPlanner* pPlanner)
{
    if (!pPlanner) return;
    pPlanner->FreeOrders();
    delete pPlanner;
}

CCompPlayer* CreateCompPlayer(int nPlayer) { return new CCompPlayer(nPlayer); }

void DeleteCompPlayer(CCompPlayer* pData)
{
    if (!pData) return;
    pData->FreeData();
    delete pData;
}

size_t ReadPlannerBlock(void* pRecord, const uint8_t* pData, size_t cbData, int nVersion)
{
    CAIRecordReader in(pData, cbData, nVersion);
    // The reader's own failure flag counts as well as Load's result. SIZE_MAX reports either
    // failure, because 0 could be a valid position.
    if (!static_cast<CProductionPlanner*>(pRecord)->Load(in) || in.Failed()) return SIZE_MAX;
    return in.Position();
}

size_t ReadCompPlayerBlock(void* pRecord, const uint8_t* pData, size_t cbData, int nVersion)
{
    CAIRecordReader in(pData, cbData, nVersion);
    if (!static_cast<CCompPlayer*>(pRecord)->Load(in) || in.Failed()) return SIZE_MAX;
    return in.Position();
}

void WritePlannerBlock(const CProductionPlanner* pPlanner, std::vector<uint8_t>& out)
{
    CAIRecordWriter writer(out);
    pPlanner->Save(writer);
}

void WriteCompPlayerBlock(const CCompPlayer* pData, std::vector<uint8_t>& out)
{
    CAIRecordWriter writer(out);
    pData->Save(writer);
    // The links follow the data from Save in the same buffer, so swapping the two calls would
    // change the record's layout.
    pData->SaveLinks(writer);
}
