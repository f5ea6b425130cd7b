// A small world for the computer player's record and tasks: the armed test world's map and
// players, a computer player record of player 0 with its preferences set here, armed units of
// chosen unit records, a route graph of a few land nodes, and the orders the record issues
// (caught where the replay would record them).
#pragma once

#include "../objects/ArmedTestWorld.h"
#include "../support/RecordedCommands.h"
#include "ai/AIRecordIO.h"
#include "ai/AITask.h"
#include "ai/CompPlayer.h"
#include "ai/ScoutPoint.h"
#include "landscape/LandscapeFile.h"
#include "match/GameMessage.h"
#include "movement/RouteGraph.h"
#include "shell/Shell.h"

#include <cstring>
#include <memory>
#include <vector>

class RecordTestWorld : public ArmedTestWorld {
public:
    RecordTestWorld()
    {
        ResetAITaskTable();
        g_bPlayingReplay = 0;
        g_aPlayers[0].m_bComputer = 1;
        m_pRecord = std::make_unique<CCompPlayer>(0);
        for (auto& domain : m_pRecord->m_Prefs.m_aDomains)
            for (int t = 0; t < kAITemplateCount; ++t) {
                domain.m_aTemplates[t].m_nSpec = 10 + t;
                domain.m_aTemplates[t].m_nGroupSize = 2;
            }
    }
    ~RecordTestWorld()
    {
        m_pRecord.reset();
        m_Orders.Stop();
        g_aPlayers[0].m_bComputer = 0;
        ResetAITaskTable();
    }

    // The commands recorded into the replay are the orders the computer player gave.
    RecordedCommands m_Orders;

    CCompPlayer& Record() { return *m_pRecord; }

    // An armed unit of an existing unit record (its own object id) at (x, z).
    CArmed* Unit(int nSpec, float x = 500.0f, float z = 500.0f, int nPlayer = 0)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_nNextUnit++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* pUnit = new CArmed(&msg, &g_aUnitSpecs[nPlayer][nSpec], 0);
        m_Tile.Attach(pUnit, 0);
        return pUnit;
    }

    // A route graph of land nodes with ids 1.. at the positions given (x, z).
    static void MakeRouteGraph(const std::vector<Vec3>& positions)
    {
        FreeRouteGraph();
        std::vector<LndRouteNode> nodes(positions.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            std::memset(&nodes[i], 0, sizeof(nodes[i]));
            nodes[i].nId = int32_t(i + 1);
            nodes[i].x = positions[i].x;
            nodes[i].z = positions[i].z;
        }
        g_pRouteGraph = new RouteGraph;
        g_pRouteGraph->Load(9, int(nodes.size()), nodes.data());
    }

private:
    std::unique_ptr<CCompPlayer> m_pRecord;
    int m_nNextUnit = 600;
};
