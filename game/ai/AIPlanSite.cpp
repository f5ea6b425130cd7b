// Our own game command 127: a computer player enters a construction truck's site in its
// base plan.
#include "AIPlanSite.h"

#include "BasePlan.h"

#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/ObjectGrid.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "3derr.h"

#include <cstring>

namespace {

// Builds, checks and carries out the message that enters a truck's site in a base plan.
// CapturePlanRings records the rings before they change; BuildAIPlanSite compares the plan with
// that copy and sends the first entry that differs. The handler and CheckAIPlanSite both read the
// message through ReadPlanSite, so they apply the same rules to it.
constexpr size_t kTruckOffset = 12;
constexpr size_t kPlayerOffset = 14;
constexpr size_t kColumnOffset = 16;
constexpr size_t kRowOffset = 20;
constexpr size_t kAnchorOffset = 24;
// Eight 32-bit values follow from here, filling bytes 28 to 59.
constexpr size_t kRingsOffset = 28;
// The cells a plan entry and its rings may name, as the plan's saved record allows them.
constexpr int32_t kMaxSiteCell = 4096;

std::array<int32_t, 8> RingsOf(const CBasePlanEntry& e)
{
    // This order is part of the message: the handler gives values 0 to 3 to SetNearRing and 4 to 7
    // to SetShoreRing.
    return {e.aSearch[0], e.aSearch[1], e.aSearch[2], e.aSearch[3],
            e.aShore[0],  e.aShore[1],  e.aShore[2],  e.aShore[3]};
}

CBasePlanEntry* EntryAt(CBasePlan* pPlan, int32_t nIndex)
{
    if (!pPlan || nIndex < 0) return nullptr;
    int32_t n = 0;
    for (CBasePlanEntry* p = pPlan->m_pFirst; p; p = p->m_pNext, ++n) {
        if (n == nIndex) return p;
        // Bounds the walk even if the chain loops.
        if (n >= kMaxBasePlanEntries) break;
    }
    return nullptr;
}

// The message read and checked; null truck when it is not sound (pszWhy says why).
struct PlanSite {
    ConstructionTruck* pTruck = nullptr;
    int nPlayer = -1;
    int32_t nColumn = 0;
    int32_t nRow = 0;
    // Null in a sound message means that no rings change. The plan keeps ownership of the entry.
    CBasePlanEntry* pAnchor = nullptr;
    std::array<int32_t, 8> rings{};
    const char* pszWhy = nullptr;
};

PlanSite ReadPlanSite(const CGameMessage* pMessage)
{
    PlanSite s;
    auto refuse = [&s](const char* pszWhy) {
        s.pTruck = nullptr;
        s.pszWhy = pszWhy;
        return s;
    };
    if (!pMessage || pMessage->nSize != kAIPlanSiteSize) return refuse("wrong size");
    const int nPlayer = ReadMessageU16(pMessage, kPlayerOffset);
    // The number is read as unsigned, so only the upper bound needs a test; a -1 written by the
    // sender arrives as 65535 and fails it.
    if (nPlayer >= kPlayerCount || !g_aPlayers[nPlayer].m_bComputer) return refuse("not a computer player");
    CGameObject* pObject = GetGameObject(ReadMessageU16(pMessage, kTruckOffset));
    // The id may by now name a destroyed object or one of another kind, and both end as a null
    // truck.
    auto* pTruck = pObject && !(pObject->State & STATE_DESTROYED) ? dynamic_cast<ConstructionTruck*>(pObject) : nullptr;
    if (!pTruck) return refuse("no live construction truck");
    if (pTruck->m_wPlayer != nPlayer) return refuse("another player's truck");
    const int32_t nColumn = ReadMessageI32(pMessage, kColumnOffset);
    const int32_t nRow = ReadMessageI32(pMessage, kRowOffset);
    // Without a grid the count becomes 4097, which leaves kMaxSiteCell as the only limit: cell
    // 4096 passes, 4097 does not.
    const int32_t nCells = g_pObjectGrid ? g_pObjectGrid->nCells : kMaxSiteCell + 1;
    if (nColumn < 0 || nRow < 0 || nColumn >= nCells || nRow >= nCells || nColumn > kMaxSiteCell || nRow > kMaxSiteCell)
        return refuse("cell outside the grid");
    CBasePlan* pPlan = GetPlayerBasePlan(nPlayer);
    if (!pPlan) return refuse("the player has no base plan");
    const int32_t nAnchor = ReadMessageI32(pMessage, kAnchorOffset);
    for (size_t i = 0; i < 8; ++i) {
        s.rings[i] = ReadMessageI32(pMessage, kRingsOffset + 4 * i);
        // The rings are checked even when the anchor is -1, in which case the builder has written
        // zeros.
        if (s.rings[i] < -kMaxSiteCell || s.rings[i] > kMaxSiteCell) return refuse("ring out of range");
    }
    if (nAnchor != -1) {
        s.pAnchor = EntryAt(pPlan, nAnchor);
        if (!s.pAnchor) return refuse("no such plan entry");
    }
    // The truck is set only after all checks have passed, so callers can take a non-null truck as
    // the sign of a sound message.
    s.pTruck = pTruck;
    s.nPlayer = nPlayer;
    s.nColumn = nColumn;
    s.nRow = nRow;
    return s;
}

} // namespace

PlanRings CapturePlanRings(const CBasePlan* pPlan)
{
    PlanRings rings;
    if (!pPlan) return rings;
    for (const CBasePlanEntry* p = pPlan->m_pFirst; p && rings.size() < size_t(kMaxBasePlanEntries); p = p->m_pNext)
        rings.push_back(RingsOf(*p));
    return rings;
}

void BuildAIPlanSite(uint8_t* pMessage, const ConstructionTruck* pTruck, int nPlayer, int nColumn, int nRow,
                     const CBasePlan* pPlan, const PlanRings& before)
{
    // The buffer must hold kAIPlanSiteSize bytes. Clearing it gives bytes 8 to 11, which no write
    // below touches, a fixed value.
    std::memset(pMessage, 0, size_t(kAIPlanSiteSize));
    WriteMessageI32(pMessage, 0, CMD_AI_PLAN_SITE);
    WriteMessageI32(pMessage, 4, kAIPlanSiteSize);
    WriteMessageU16(pMessage, kTruckOffset, pTruck ? pTruck->m_oi : uint16_t(0xFFFF));
    WriteMessageU16(pMessage, kPlayerOffset, uint16_t(nPlayer));
    WriteMessageI32(pMessage, kColumnOffset, nColumn);
    WriteMessageI32(pMessage, kRowOffset, nRow);
    int32_t nAnchor = -1;
    std::array<int32_t, 8> rings{};
    int32_t n = 0;
    for (const CBasePlanEntry* p = pPlan ? pPlan->m_pFirst : nullptr; p && n < kMaxBasePlanEntries;
         p = p->m_pNext, ++n) {
        const std::array<int32_t, 8> now = RingsOf(*p);
        // An entry beyond the captured list counts as changed. If three were captured and entry 1
        // differs, the anchor is 1; if nothing differs, it stays -1 and the rings stay zero.
        if (size_t(n) < before.size() && before[size_t(n)] == now) continue;
        nAnchor = n;
        rings = now;
        break;
    }
    WriteMessageI32(pMessage, kAnchorOffset, nAnchor);
    for (size_t i = 0; i < 8; ++i) WriteMessageI32(pMessage, kRingsOffset + 4 * i, rings[i]);
}

bool AIPlanSiteMovesRings(const uint8_t* pMessage)
{
    return ReadMessageI32(pMessage, kAnchorOffset) != -1;
}

void OnCommandAIPlanSite(const CGameMessage* pMessage)
{
    const PlanSite s = ReadPlanSite(pMessage);
    if (!s.pTruck) {
        EngineTrace("%d - Base plan site order dropped: %s", g_nAISlice, s.pszWhy ? s.pszWhy : "not sound");
        return;
    }
    // The rings are applied before the test for an empty site, so an order with cell 0, 0 can
    // still move them.
    if (s.pAnchor) {
        s.pAnchor->SetNearRing(s.rings[0], s.rings[1], s.rings[2], s.rings[3]);
        s.pAnchor->SetShoreRing(s.rings[4], s.rings[5], s.rings[6], s.rings[7]);
    }
    // No site found: the truck keeps none, and the plan no entry for it.
    if (s.nColumn == 0 && s.nRow == 0) return;
    CBasePlan* pPlan = GetPlayerBasePlan(s.nPlayer);
    // A truck without a building spec uses type 0 to look up its reserve radius.
    const uint32_t dwType = s.pTruck->m_pBuildingSpec ? uint32_t(s.pTruck->m_pBuildingSpec->nTypeCode) : 0;
    auto* pEntry = new CBasePlanEntry();
    pEntry->InitAtCell(s.nColumn, s.nRow, s.pTruck, CBasePlan::GetReserveRadius(dwType));
    // The entry needs its cell and radius from InitAtCell before it can reserve the ground, and it
    // joins the plan last.
    pEntry->ReserveArea();
    pPlan->AddBuilding(pEntry, s.nPlayer);
}

bool CheckAIPlanSite(const CGameMessage* pMessage, int /*nSender*/)
{
    // Outside a replay this check refuses the command whatever it contains; during one, the
    // recorded message must still pass ReadPlanSite.
    if (!g_bPlayingReplay) return RefuseCommand(pMessage, "a computer player's order from another machine");
    const PlanSite s = ReadPlanSite(pMessage);
    if (!s.pTruck) return RefuseCommand(pMessage, s.pszWhy ? s.pszWhy : "not sound");
    return true;
}
