// The level's route graph: the route nodes placed with the level and the directed links
// between them, held in one list and in a 10 x 10 index of buckets over the world. Long
// movement asks FindRoute for a chain of node positions between two points; the nearest
// node searches find the node that serves a point; TakeRandomNode hands out distinct
// random places. Everything here runs inside the lock-step simulation.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CLandscapeFile;
struct LndRouteNode;
struct RouteEdge;
struct RouteSearchRecord;

// The kinds of a node: the low byte of the grid cell flags under it.
constexpr uint32_t kRouteKindLand = 0x01;
constexpr uint32_t kRouteKindWater = 0x20;

struct RouteNode {
    int32_t nId = 0;
    int32_t nRegion = 0;
    int32_t bHasEdges = 0;
    uint8_t byKind = 0;
    RouteNode* pPrev = nullptr;
    RouteNode* pNext = nullptr;
    RouteNode* pBucketPrev = nullptr;
    RouteNode* pBucketNext = nullptr;
    RouteEdge* pFirstEdge = nullptr;
    RouteEdge* pLastEdge = nullptr;
    RouteSearchRecord* pSearch = nullptr;
    Vec3 vPos = {0.0f, 0.0f, 0.0f};
    int32_t bTaken = 0;
};

struct RouteEdge {
    RouteNode* pFrom = nullptr;
    RouteNode* pTo = nullptr;
    RouteEdge* pNext = nullptr;
    RouteEdge* pPrev = nullptr;
    float fCost = 0.0f;
    float fValue = 0.0f;
};

// A planned point; lists of them belong to the caller, who frees every point.
struct RoutePoint {
    float x = 0.0f;
    float z = 0.0f;
    RoutePoint* pNext = nullptr;
};

// What FindRoute returns. Status: 0 the goal node was reached; 1 the cheapest open record
// cost more than the largest cost (the route ends at its parent); 2 no goal node and the
// edge budget ran out (the route ends at the best record); 3 no route; 4 a water route
// whose ends share one node while the terrain blocks the straight line. Statuses 3 and 4
// carry no points and the length 99999.0.
struct RouteResult {
    RoutePoint* pFirst = nullptr;
    float fLength = 0.0f;
    int32_t nStatus = 0;
};

constexpr int kRouteBuckets = 10;

class RouteGraph {
public:
    RouteGraph() = default;
    ~RouteGraph();
    RouteGraph(const RouteGraph&) = delete;
    RouteGraph& operator=(const RouteGraph&) = delete;

    // Builds the nodes and edges of a level's route data (file version, node records).
    // Links to unknown ids and links of a node to itself are skipped with a trace; nodes
    // off the world are filed in the border bucket. Requires g_WorldBounds; takes the
    // node kinds from the grid cells under them (land while there is no grid).
    void Load(const CLandscapeFile* pLevel);
    void Load(uint32_t nVersion, int nNodes, const LndRouteNode* pNodes);

    RouteNode* FindNodeById(int nId) const;
    // The bucket (i x 10 + j) of a point, clamped into the index.
    static int BucketIndex(float x, float z);
    RouteNode* GetBucketAt(const Vec3* pPos) const;
    // A node not handed out before, drawn with GameRand; null when none is left or no
    // bucket holds two nodes.
    RouteNode* TakeRandomNode();

    int NodeCount() const;

    RouteNode* m_pFirst = nullptr;
    RouteNode* m_pLast = nullptr;
    RouteNode* m_apBucketFirst[kRouteBuckets * kRouteBuckets] = {};
    RouteNode* m_apBucketLast[kRouteBuckets * kRouteBuckets] = {};
    int32_t m_anBucketCount[kRouteBuckets * kRouteBuckets] = {};

private:
    void AddNode(RouteNode* pNode);
    void AddEdge(RouteNode* pFrom, RouteNode* pTo, float fValue);
};

// The match's graph; null while no level is loaded.
extern RouteGraph* g_pRouteGraph;

// Nearest node of g_pRouteGraph whose kind shares a bit with the mask and whose region is
// the given one (0: any), less than 10000.0 away; the first of equal candidates wins.
// Over the whole graph:
RouteNode* FindNearestRouteNode(const Vec3* pPos, uint32_t dwKindMask, int nRegion);
// Over the 3 x 3 buckets around the point:
RouteNode* FindNearbyRouteNode(const Vec3* pPos, uint32_t dwKindMask, int nRegion);

// A chain of node positions from one point to another (see RouteResult). A search that
// would need more records than the pool holds, or that stops on its cost limit at the start
// node itself, gives status 3.
RouteResult FindRoute(const Vec3* pFrom, const Vec3* pTo, uint32_t dwKindMask, float fMaxCost, float fMaxValue);
// Frees a chain of route points.
void FreeRoutePoints(RoutePoint* pFirst);

// Fills the land and water nodes of every map square from g_pRouteGraph.
void LinkSquaresToRouteNodes();
// One bucket list: of its nodes lying in map square nSquare, a node strictly nearer the
// centre than the current *ppLand (kind land) or *ppWater (water without land) replaces it.
void FindSquareRouteNodes(RouteNode* pList, RouteNode** ppWater, RouteNode** ppLand, const Vec3* pCentre, int nSquare);

// The level's route graph set-up: creates the graph and the search, resets the search
// pool, loads the level's nodes (call after the object grid exists) and installs the
// route queries other parts use. Returns 1.
int CreateRouteGraph(const CLandscapeFile* pLevel);
// Deletes the graph and the search (globals reset between matches).
void FreeRouteGraph();
