// The reference points of a player's base and the rings of places around a start point.
#include "objects/SpawnPlacement.h"

#include "match/MapSquares.h"
#include "match/Player.h"
#include "economy/Building.h"
#include "movement/ObjectGrid.h"
#include "movement/RouteGraph.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "units/OfficialEntryDoor.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kGroundFlag = 1;
constexpr uint32_t kWaterFlag = 32;
constexpr uint32_t kWaterRouteNode = 32;
constexpr float kGridArea = 30.0f;
constexpr float kEntryInset = 200.0f;
constexpr float kWaterNodeReach = 10000.0f;
constexpr float kMaxRingsAway = 1.0e6f;

bool IsShipType(int32_t nType) { return (nType & 0x80200) == 0x80200; }

bool IsFlagged(uint32_t dwMask, float x, float z)
{
    return GridAreaFlagged(dwMask, kGridArea, x, z);
}

bool NearestWaterNode(const Vec3& p, Vec3* pNode)
{
    const RouteNode* pFound = FindNearestRouteNode(&p, kWaterRouteNode, 0);
    if (pFound) *pNode = pFound->vPos;
    return pFound != nullptr;
}

// The map grown by the reach of the grid test: a candidate whose test square lies wholly
// outside it has no cell of the map under it and is not tested.
struct Reach {
    float fMinX, fMinZ, fMaxX, fMaxZ;
    bool HoldsX(float x) const { return x >= fMinX && x <= fMaxX; }
    bool HoldsZ(float z) const { return z >= fMinZ && z <= fMaxZ; }
};

// The j of 0..n-1 for which base + j s may lie inside [lo, hi] (a little wide; each point
// is checked exactly by the caller).
void StepRange(float base, float s, float lo, float hi, int n, int* pjFirst, int* pjLast)
{
    const double fFirst = std::floor((double(lo) - base) / s) - 1.0;
    const double fLast = std::ceil((double(hi) - base) / s) + 1.0;
    *pjFirst = fFirst < 0.0 ? 0 : (fFirst > n ? n : int(fFirst));
    *pjLast = fLast < 0.0 ? -1 : (fLast > n - 1 ? n - 1 : int(fLast));
}

// The rings around (cx, cz): ring r is the square boundary of half side (r + 1) s, its
// candidates in the order of GetRingCandidates. Once a ring encloses the map with the grid
// test's reach, it and every later ring lie wholly outside, and the search stops.
int PlaceRings(float cx, float cz, float s, uint32_t dwMask, Vec3* pOut, int nCount)
{
    if (nCount <= 0 || !std::isfinite(cx) || !std::isfinite(cz)) return 0;
    const float m = 2.0f * kGridArea;
    const Reach reach = {g_WorldBounds[0] - m, g_WorldBounds[1] - m, g_WorldBounds[2] + m, g_WorldBounds[3] + m};
    // Distance (per axis, the larger) from the centre to the reach.
    const float fGapX = cx < reach.fMinX ? reach.fMinX - cx : (cx > reach.fMaxX ? cx - reach.fMaxX : 0.0f);
    const float fGapZ = cz < reach.fMinZ ? reach.fMinZ - cz : (cz > reach.fMaxZ ? cz - reach.fMaxZ : 0.0f);
    const float fGap = fGapX > fGapZ ? fGapX : fGapZ;
    // Bounds that are not numbers, or a centre so far away, have no place.
    if (!std::isfinite(reach.fMinX + reach.fMinZ + reach.fMaxX + reach.fMaxZ) || fGap / s > kMaxRingsAway) return 0;
    int nFound = 0;
    auto test = [&](float x, float z) {
        if (!reach.HoldsX(x) || !reach.HoldsZ(z) || !IsFlagged(dwMask, x, z)) return false;
        pOut[nFound++] = Vec3(x, 0.0f, z);
        return nFound == nCount;
    };
    // Rings that end before the reach begins have nothing to test.
    for (int r = fGap > s ? int(fGap / s) - 1 : 0;; ++r) {
        const float d = float(r + 1) * s;
        if (cx - d < reach.fMinX && cx + d > reach.fMaxX && cz - d < reach.fMinZ && cz + d > reach.fMaxZ) break;
        const int n = 2 * r + 3;
        const float fFar = float(n - 1) * s - d;
        int jFirst, jLast;
        if (reach.HoldsX(cx - d)) {  // west column
            StepRange(cz - d, s, reach.fMinZ, reach.fMaxZ, n, &jFirst, &jLast);
            for (int j = jFirst; j <= jLast; ++j)
                if (test(cx - d, cz + float(j) * s - d)) return nFound;
        }
        StepRange(cx - d, s, reach.fMinX, reach.fMaxX, n, &jFirst, &jLast);  // south and north rows
        for (int j = jFirst < 1 ? 1 : jFirst; j <= jLast && j <= n - 2; ++j) {
            if (test(cx + float(j) * s - d, cz - d)) return nFound;
            if (test(cx + float(j) * s - d, cz + fFar)) return nFound;
        }
        if (reach.HoldsX(cx + fFar)) {  // east column
            StepRange(cz - d, s, reach.fMinZ, reach.fMaxZ, n, &jFirst, &jLast);
            for (int j = jFirst; j <= jLast; ++j)
                if (test(cx + fFar, cz + float(j) * s - d)) return nFound;
        }
    }
    return nFound;
}

} // namespace

int GetRingCandidates(float cx, float cz, float s, int r, Vec3* pOut, int nMax)
{
    const float d = float(r + 1) * s;
    const int n = 2 * r + 3;
    const float fFar = float(n - 1) * s - d;
    int k = 0;
    auto put = [&](float x, float z) {
        if (k < nMax) pOut[k] = Vec3(x, 0.0f, z);
        ++k;
    };
    for (int j = 0; j < n; ++j) put(cx - d, cz + float(j) * s - d);
    for (int j = 1; j <= n - 2; ++j) {
        put(cx + float(j) * s - d, cz - d);
        put(cx + float(j) * s - d, cz + fFar);
    }
    for (int j = 0; j < n; ++j) put(cx + fFar, cz + float(j) * s - d);
    return k < nMax ? k : nMax;
}

int PlaceInRings(const Vec3* pStarts, Vec3* pOut, int nCount, int nPlayer)
{
    if (!pStarts || !pOut || nPlayer < 0 || nPlayer >= kMaxPlayers) return 0;
    const Vec3& c = pStarts[nPlayer];
    return PlaceRings(c.x, c.z, kLandRingSpacing, kGroundFlag, pOut, nCount);
}

int PlaceShipsInRings(const Vec3* pStarts, Vec3* pOut, int nCount, int nPlayer)
{
    if (!pStarts || !pOut || nPlayer < 0 || nPlayer >= kMaxPlayers) return 0;
    Vec3 node;
    if (!NearestWaterNode(pStarts[nPlayer], &node)) return 0;
    return PlaceRings(node.x, node.z, kShipRingSpacing, kWaterFlag, pOut, nCount);
}

void PlaceUnitsAround(const Vec3* pStarts, Vec3* pOut, int nCount, int nPlayer, const int* pnSpecs, int bWater)
{
    if (!pOut || nCount <= 0) return;
    for (int i = 0; i < nCount; ++i) pOut[i] = Vec3();
    if (!pStarts || !pnSpecs || nPlayer < 0 || nPlayer >= kMaxPlayers) return;
    std::vector<bool> bShip(static_cast<size_t>(nCount), false);
    int nShips = 0;
    if (bWater) {
        for (int i = 0; i < nCount; ++i) {
            const UnitSpec* pSpec = GetUnitSpec(nPlayer, pnSpecs[i]);
            bShip[size_t(i)] = pSpec && IsShipType(pSpec->nTypeCode);
            if (bShip[size_t(i)]) ++nShips;
        }
    }
    std::vector<Vec3> ships(static_cast<size_t>(nShips));
    const int nShipPlaces = nShips > 0 ? PlaceShipsInRings(pStarts, ships.data(), nShips, nPlayer) : 0;
    std::vector<Vec3> land(static_cast<size_t>(nCount));
    const int nLandPlaces = PlaceInRings(pStarts, land.data(), nCount, nPlayer);
    int nNextShip = 0, nNextLand = 0;
    for (int i = 0; i < nCount; ++i) {
        if (bShip[size_t(i)]) {
            if (nNextShip < nShipPlaces) pOut[i] = ships[size_t(nNextShip)];
            ++nNextShip;
        } else {
            if (nNextLand < nLandPlaces) pOut[i] = land[size_t(nNextLand)];
            ++nNextLand;
        }
    }
}

bool IsNearRouteNodeOfKind32(const Vec3& p)
{
    Vec3 node;
    if (!NearestWaterNode(p, &node)) return false;
    const float dx = node.x - p.x, dy = node.y - p.y, dz = node.z - p.z;
    return dx * dx + dy * dy + dz * dz <= kWaterNodeReach * kWaterNodeReach;
}

Vec3 GetUnitEntryPoint(int nPlayer, const Vec3& p)
{
    if (CGameObject* pDoor = FindNearestOfficialEntryDoor(nPlayer, &p)) return *pDoor->GetWorldPosition();
    const float fMinX = g_WorldBounds[0], fMinZ = g_WorldBounds[1];
    const float fMaxX = g_WorldBounds[2], fMaxZ = g_WorldBounds[3];
    const float dW = std::fabs(p.x - fMinX), dS = std::fabs(p.z - fMinZ);
    const float dE = std::fabs(p.x - fMaxX), dN = std::fabs(p.z - fMaxZ);
    if (dW < dE && dW < dS && dW < dN) return Vec3(fMinX + kEntryInset, 0.0f, p.z);
    if (dE < dS && dE < dN) return Vec3(fMaxX - kEntryInset, 0.0f, p.z);
    if (dN <= dS) return Vec3(p.x, 0.0f, fMaxZ - kEntryInset);
    return Vec3(p.x, 0.0f, fMinZ + kEntryInset);
}

Vec3 GetPlayerBaseCentre(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kMaxPlayers) return Vec3();
    CBuilding* pBuilding = g_aPlayers[nPlayer].GetFirstBuilding();
    if (pBuilding) {
        Vec3 vMin(10000.0f, 10000.0f, 10000.0f), vMax(-10000.0f, -10000.0f, -10000.0f);
        for (int n = 0; pBuilding && n < kLoopSentryLimit; ++n) {
            const Vec3 v = *pBuilding->GetWorldPosition();
            vMin = Vec3(std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z));
            vMax = Vec3(std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z));
            pBuilding = pBuilding->GetNextBuilding();
        }
        return Vec3((vMin.x + vMax.x) / 2.0f, (vMin.y + vMax.y) / 2.0f, (vMin.z + vMax.z) / 2.0f);
    }
    if (CGameObject* pFirst = GetPlayerFirstObject(nPlayer)) return *pFirst->GetWorldPosition();
    return Vec3();
}
