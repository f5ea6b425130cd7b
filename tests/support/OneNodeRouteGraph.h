// The route graph of a level with a single land node. Every route runs through that node,
// so the route planner's cost from a point to a goal is the octagonal distance from the
// point to the node plus the node's to the goal: with the node where a unit stands, the
// costs of the services it looks for are their plain octagonal distances from it. Needs
// the world bounds of the map squares; ResetAllGlobals frees the graph again.
#pragma once

#include "landscape/LandscapeFile.h"
#include "movement/RouteGraph.h"
#include "movement/RouteSearch.h"

inline void BuildOneNodeRouteGraph(float x, float z)
{
    FreeRouteGraph();
    LndRouteNode node{};
    node.nId = 1;
    node.nGroup = 1;
    node.x = x;
    node.z = z;
    g_pRouteGraph = new RouteGraph;
    g_pRouteSearch = new RouteSearch;
    g_RouteSearchPool.Reset();
    g_pRouteGraph->Load(9, 1, &node);
}
