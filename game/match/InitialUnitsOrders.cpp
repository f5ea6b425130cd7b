// Command 96: the initial units a player chose. Every machine checks the choice, charges its
// costs and creates the units in the slice in which the command runs; the panel that sent it
// only showed the player what he could afford. Also what both sides share: the kinds that may
// be chosen, their figures and the rings of places around a start position.
#include "GameRules.h"
#include "InitialUnitsPanel.h"
#include "MapSquares.h"
#include "MatchGlobals.h"
#include "OrderGroups.h"
#include "Player.h"
#include "ProductionOrders.h"
#include "interface/InterfaceSeams.h"
#include "movement/ObjectGrid.h"
#include "movement/Path.h"
#include "movement/RouteGraph.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "3derr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The land mine ends the stock part of a player's table in ChoosableKindCount, yet
// IsSelectableInitialKind refuses the mine itself.
constexpr int32_t kLandMineType = 0x2000201;
constexpr int32_t kShipBits = 0x80200;
constexpr int kCategoryStructure = 6;

// Both bits must be set, not just one. 0x80201 & 0x80200 gives 0x80200, a ship; 0x201 has only the
// 0x200 bit and is not one.
bool IsShipType(int32_t nType) { return (nType & kShipBits) == kShipBits; }

// Without an object grid this and IsWater are false everywhere. FindRingPoints then finds no
// place, and PlaceInitialUnits falls back to the centre point.
bool IsLand(float x, float z) { return g_pObjectGrid && g_pObjectGrid->IsAreaFlagged(1, 30.0f, x, z); }
bool IsWater(float x, float z) { return g_pObjectGrid && g_pObjectGrid->IsAreaFlagged(32, 30.0f, x, z); }

// The bounds are ordered least x, least z, greatest x, greatest z, and the edges count as inside.
// A NaN fails every comparison and so is outside.
bool InWorld(float x, float z)
{
    return x >= g_WorldBounds[0] && x <= g_WorldBounds[2] && z >= g_WorldBounds[1] && z <= g_WorldBounds[3];
}

// The body checks of command 96: the player's own, a count within 300, kinds of his table,
// places on the world.
bool CheckInitialUnits(const CGameMessage* pMessage, int nSender)
{
    // The fields are read by byte offset: player at 12, count at 16, kinds from 20 in steps of 4,
    // positions from 1220 in steps of 12. OnCommandInitialUnits reads the same offsets, so a
    // change of layout must be made in both and in InitialUnitsMessage.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pMessage);
    const int32_t nPlayer = ReadMessageI32(p, 12);
    const int32_t nCount = ReadMessageI32(p, 16);
    if (nPlayer < 0 || nPlayer >= kMaxPlayers) return RefuseCommand(pMessage, "player out of range");
    if (nPlayer != nSender) return RefuseCommand(pMessage, "player is not the sender");
    if (nCount < 0) return RefuseCommand(pMessage, "negative count");
    // This has to come before the loop, because the count bounds its reads. With 300 units the
    // last z lies at 1228 + 12 * 299 = 4816 and ends exactly at byte 4820.
    if (nCount > kMaxInitialUnits) return RefuseCommand(pMessage, "count past its limit");
    for (int32_t i = 0; i < nCount; ++i) {
        const int32_t nSpec = ReadMessageI32(p, 20 + 4 * size_t(i));
        // Only the table range is tested here, and a bad index refuses the whole command. Whether
        // the kind may be chosen is left to the handler, which drops just that unit.
        if (nSpec < 0 || nSpec >= int32_t(g_anUnitSpecCount[nPlayer]))
            return RefuseCommand(pMessage, "spec index out of range");
        const float x = ReadMessageF32(p, 1220 + 12 * size_t(i));
        const float y = ReadMessageF32(p, 1224 + 12 * size_t(i));
        const float z = ReadMessageF32(p, 1228 + 12 * size_t(i));
        // The height is tested too, though InWorld looks only at x and z and the handler puts
        // every unit at height 0.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            return RefuseCommand(pMessage, "position not finite");
        if (!InWorld(x, z)) return RefuseCommand(pMessage, "position off the world");
    }
    return true;
}

const OrderHandler kHandlers[] = {
    {CMD_INITIAL_UNITS, OnCommandInitialUnits},
};

// The size is the same however few units are sent: 20 bytes of header, player and count, 300 * 4
// of kinds and 300 * 12 of positions make 4820.
const CommandRule kRules[] = {
    // type              shape                 size  count ids  player sender-only object entry max pfnCheck
    {CMD_INITIAL_UNITS,  CommandShape::Fixed,  4820, -1,   -1,  -1,    false,      -1,    0,    0,  CheckInitialUnits},
};

} // namespace

OrderGroup InitialUnitsOrderGroup() { return {kHandlers, kRules}; }

// ---- figures ----------------------------------------------------------------------------------

bool IsSelectableInitialKind(const UnitSpec* pSpec, bool bShips)
{
    if (!pSpec || pSpec->nCategory == kCategoryStructure) return false;
    switch (pSpec->nTypeCode) {
    // These kinds are refused whether or not the player can have ships.
    case 0x200102: case 0x202: case 0x204: case 0x201: case kLandMineType:
    case 0x80C201: case 0x81A01: case 0x19A01: case 0x19A02:
        return false;
    // Ship kinds, each with both bits of kShipBits, can be chosen only when FindInitialShipNode
    // has found a place for them.
    case 0x180A01: case 0x80A01: case 0x80A02: case 0x80202: case 0x80201:
        return bShips;
    default:
        return true;
    }
}

// How many kinds of the player's table may be chosen from: all with designs allowed, else those
// up to and including the land mine (his own designs come behind it).
int ChoosableKindCount(int nPlayer)
{
    // The cap keeps every index below the result inside the player's row of g_aUnitSpecs.
    int nCount = std::min(int(g_anUnitSpecCount[nPlayer]), kMaxUnitSpecs);
    if (!g_GameRules.IsDesignAllowed()) {
        // With the mine at index 40 the count becomes 41, so indices 0 to 40 remain. If the table
        // has no mine, the full count stands.
        const int nMine = FindSpecIndexByType(kLandMineType, g_aUnitSpecs[nPlayer], nCount);
        if (nMine >= 0) nCount = nMine + 1;
    }
    return nCount;
}

bool MayChooseInitialKind(int nPlayer, int nSpec, bool bShips)
{
    // The player is tested first because ChoosableKindCount indexes its tables with him unchecked.
    // The panel's list and the command both go through this function, so they agree on what may be
    // chosen.
    if (nPlayer < 0 || nPlayer >= kMaxPlayers || nSpec < 0 || nSpec >= ChoosableKindCount(nPlayer)) return false;
    return IsSelectableInitialKind(&g_aUnitSpecs[nPlayer][nSpec], bShips);
}

// The result holds table indices in ascending order, not type codes. A player out of range gets an
// empty list.
std::vector<int32_t> SelectableInitialKinds(int nPlayer, bool bShips)
{
    std::vector<int32_t> kinds;
    if (nPlayer < 0 || nPlayer >= kMaxPlayers) return kinds;
    const int nCount = ChoosableKindCount(nPlayer);
    for (int i = 0; i < nCount; ++i)
        if (MayChooseInitialKind(nPlayer, i, bShips)) kinds.push_back(i);
    return kinds;
}

bool FindInitialShipNode(int nPlayer, Vec3* pNode)
{
    // A false result means more than a missing place: the callers pass it on as bShips, which
    // takes the ship kinds out of the choice.
    if (nPlayer < 0 || nPlayer >= kMaxPlayers || !g_pRouteGraph) return false;
    const RouteNode* pFound = FindNearestRouteNode(&g_aPlayers[nPlayer].m_vStartPosition, 32, 0);
    if (!pFound) return false;
    // The handler passes null because it needs only the answer. On failure the caller's point is
    // left as it was.
    if (pNode) *pNode = pFound->vPos;
    return true;
}

// ---- placement --------------------------------------------------------------------------------

std::vector<InitialPlacement> FindRingPoints(float fX, float fZ, float fSpacing, int nWanted,
                                             bool (*pfnUsable)(float x, float z))
{
    std::vector<InitialPlacement> points;
    const float fMinX = g_WorldBounds[0], fMinZ = g_WorldBounds[1];
    const float fMaxX = g_WorldBounds[2], fMaxZ = g_WorldBounds[3];
    // The spacing must be above zero or the rings would never grow and the loop below might not
    // end; written as a negated test, it also catches NaN. The centre itself must lie on the
    // world.
    if (nWanted <= 0 || !pfnUsable || !(fSpacing > 0.0f) || !std::isfinite(fX) || !std::isfinite(fZ) ||
        !(fMaxX > fMinX) || !(fMaxZ > fMinZ) || !InWorld(fX, fZ))
        return points;
    // The count is tested for each point, so the search can stop partway round a ring.
    auto take = [&](float x, float z) {
        if (int(points.size()) < nWanted && InWorld(x, z) && pfnUsable(x, z)) points.push_back({x, z});
    };
    for (int a = 0; int(points.size()) < nWanted; ++a) {
        // Ring a is a square with n points a side, centred on the start. At spacing 12, ring 0 has
        // n = 3 and reaches 12 each way, giving 8 points; ring 1 has n = 5, reaches 24 and gives
        // 16. The centre is never a candidate.
        const int n = 2 * a + 3;
        const float c = fSpacing * float(a + 1);
        const float fLeft = fX - c, fBottom = fZ - c;
        const float fRight = fLeft + fSpacing * float(n - 1), fTop = fBottom + fSpacing * float(n - 1);
        // A ring wholly off the world has no point on it, nor has any ring beyond it.
        if (fLeft < fMinX && fRight > fMaxX && fBottom < fMinZ && fTop > fMaxZ) break;
        // The left column goes first, then bottom and top in turn, then the right column. The
        // columns own the corners, so the middle loop runs from 1 to n - 2 and no point is offered
        // twice. This order decides which unit gets which place.
        for (int j = 0; j < n; ++j) take(fLeft, fBottom + fSpacing * float(j));
        for (int j = 1; j < n - 1; ++j) {
            take(fLeft + fSpacing * float(j), fBottom);
            take(fLeft + fSpacing * float(j), fTop);
        }
        for (int j = 0; j < n; ++j) take(fRight, fBottom + fSpacing * float(j));
    }
    return points;
}

std::vector<InitialPlacement> PlaceInitialUnits(int nPlayer, const std::vector<int32_t>& chosen,
                                                const Vec3* pShipNode)
{
    std::vector<InitialPlacement> places;
    if (nPlayer < 0 || nPlayer >= kMaxPlayers) return places;
    const Vec3& start = g_aPlayers[nPlayer].m_vStartPosition;
    // Without a ship node nothing counts as a ship, so pShipNode may be dereferenced wherever this
    // returns true.
    auto isShip = [&](int32_t nSpec) {
        const UnitSpec* pSpec = GetUnitSpec(nPlayer, nSpec);
        return pShipNode && pSpec && IsShipType(pSpec->nTypeCode);
    };
    int nShips = 0;
    for (int32_t nSpec : chosen) nShips += isShip(nSpec) ? 1 : 0;
    const int nLand = int(chosen.size()) - nShips;
    // Land units and ships are searched for separately, around different centres and with
    // different spacings, so neither uses up the other's places.
    const std::vector<InitialPlacement> land = FindRingPoints(start.x, start.z, 12.0f, nLand, IsLand);
    const std::vector<InitialPlacement> water =
        nShips > 0 ? FindRingPoints(pShipNode->x, pShipNode->z, 14.0f, nShips, IsWater) : std::vector<InitialPlacement>{};
    // The result runs parallel to the chosen list, with one cursor for each kind of ground. Land,
    // ship, land takes land[0], water[0], land[1]. When a list runs out, the remaining units all
    // get its centre point.
    size_t nNextLand = 0, nNextWater = 0;
    for (int32_t nSpec : chosen) {
        if (isShip(nSpec))
            places.push_back(nNextWater < water.size() ? water[nNextWater++] : InitialPlacement{pShipNode->x, pShipNode->z});
        else
            places.push_back(nNextLand < land.size() ? land[nNextLand++] : InitialPlacement{start.x, start.z});
    }
    return places;
}

void BuildInitialUnitsMessage(InitialUnitsMessage& msg, int nPlayer, const std::vector<int32_t>& chosen,
                              const std::vector<InitialPlacement>& places)
{
    // Clearing must precede the header's Init, which it would otherwise wipe. It also leaves zeros
    // in the unused slots, which are sent along with the rest.
    std::memset(static_cast<void*>(&msg), 0, sizeof(msg));
    msg.header.Init(CMD_INITIAL_UNITS, int32_t(sizeof(msg)));
    msg.nPlayer = nPlayer;
    int n = int(chosen.size());
    // Units past the capacity of the message's arrays are dropped from the end.
    if (n > kMaxInitialUnits) n = kMaxInitialUnits;
    msg.nCount = n;
    for (int i = 0; i < n; ++i) {
        msg.anSpec[i] = chosen[size_t(i)];
        const InitialPlacement place = size_t(i) < places.size() ? places[size_t(i)] : InitialPlacement{};
        msg.afPosition[i][0] = place.x;
        msg.afPosition[i][1] = 0.0f;
        msg.afPosition[i][2] = place.z;
    }
}

// ---- the command ------------------------------------------------------------------------------

void OnCommandInitialUnits(const CGameMessage* pMessage)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pMessage);
    const int32_t nPlayer = ReadMessageI32(p, 12);
    const int32_t nCount = ReadMessageI32(p, 16);
    // The range test is repeated because the values index the player tables and bound the reads
    // below.
    if (nPlayer < 0 || nPlayer >= kMaxPlayers || nCount < 0 || nCount > kMaxInitialUnits) return;
    if (!g_GameRules.HasSelectionTime()) {
        RefuseCommand(pMessage, "no selection time in this match");
        return;
    }
    // A second command is turned away here, before anything is charged or created.
    if (g_GameRules.m_adwPlayerState[nPlayer] & PSTATE_UNITS_ARRIVED) {
        RefuseCommand(pMessage, "the player's initial units have arrived already");
        return;
    }
    // The same limits and prices as the panel's, checked here so that every machine charges
    // the same: units past the limit, kinds that may not be chosen and units the player can no
    // longer afford are left out; the rest are paid and created in the message's order.
    int nLimit = g_GameRules.GetUnitInitial();
    if (nLimit > kMaxInitialUnits) nLimit = kMaxInitialUnits;
    // Each machine works this out from the start position instead of taking it from the message.
    const bool bShips = FindInitialShipNode(nPlayer, nullptr);
    CPlayer& player = g_aPlayers[nPlayer];
    const Vec3 origin = {0.0f, 0.0f, 0.0f};
    // Only units really created count towards the limit. With a limit of 2 and the first unit
    // refused, the second and third can still be made, and the loop stops at the fourth.
    int nMade = 0;
    for (int32_t i = 0; i < nCount; ++i) {
        const int32_t nSpec = ReadMessageI32(p, 20 + 4 * size_t(i));
        if (nMade >= nLimit) {
            EngineTrace("%d - Command 96: unit %d of player %d is past the limit of %d, left out", g_nAISlice, i,
                        nPlayer, nLimit);
            break;
        }
        if (!MayChooseInitialKind(nPlayer, nSpec, bShips)) {
            EngineTrace("%d - Command 96: kind %d may not be chosen by player %d, left out", g_nAISlice, nSpec, nPlayer);
            continue;
        }
        int32_t anCost[kStockCount] = {};
        anCost[STOCK_CREDITS] = GetSpecCost(nPlayer, nSpec);
        // Each unit is tested against what the earlier ones have left. With 100 credits and prices
        // 60, 60 and 30, the first and third are made and the second is skipped, which is why this
        // continues and does not break.
        if (!player.CanAfford(anCost)) {
            EngineTrace("%d - Command 96: player %d cannot afford kind %d, left out", g_nAISlice, nPlayer, nSpec);
            continue;
        }
        const Vec3 pos = {ReadMessageF32(p, 1220 + 12 * size_t(i)), 0.0f, ReadMessageF32(p, 1228 + 12 * size_t(i))};
        // The heading follows from the world's origin and the unit's place alone, so the message
        // needs no field for it.
        const float fHeading = TurnAngleToPoint(&origin, &pos, 0.0f);
        // The charge comes after the creation, so a unit that could not be created costs nothing
        // and does not use up the limit.
        if (SpawnObject(nSpec, &pos, nPlayer, fHeading) == kNoObject) continue;
        player.SubtractCost(anCost);
        ++nMade;
    }
    EngineTrace("OnCommandInitialUnits() - received units for player %d", nPlayer);
    // This is set even when no unit was made, so an empty choice also completes the player's
    // selection.
    g_GameRules.SetInitialUnitsReceived(nPlayer);
    ClearOwnSelection();
    if (nPlayer == int(g_nLocalPlayer)) SetupMatchCamera();
}
