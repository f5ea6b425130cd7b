// The base plan of every player: the site chain, its cell reservations, the site searches
// and the saved record.
#include "ai/BasePlan.h"

#include "AIBaseSupport.h"

#include "RecordBytes.h"
#include "economy/Deposits.h"
#include "match/MapSquares.h"
#include "match/Player.h"
#include "movement/BuildingSites.h"
#include "movement/ObjectGrid.h"
#include "movement/Octagonal.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/TraceFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>


namespace {

// These codes are compared whole with the nTypeCode of a building specification. The first three
// give the larger half side in GetReserveRadius and steer the searches in FindBuildSite; the entry
// door's code picks the anchor in FindFallbackSite.
constexpr uint32_t kTypeVehicleFactory = 0x60102;
constexpr uint32_t kTypeAirfield = 0x60103;
constexpr uint32_t kTypeNavalYard = 0x60104;
constexpr uint32_t kTypeEntryDoor = 0x200102;
// The distance of an entry whose object is gone.
constexpr float kMissingObjectDistance = 20.0f;
// Bounds of a loaded entry: cells and rings far outside any grid, or squares wider than
// any building reserves, would make the searches and the reservations run away.
constexpr int32_t kMaxPlanCell = 4096;
constexpr int32_t kMaxReserveRadius = 16;
// Nine flag words take 36 bytes, which brings an entry to 2 + 4 + 4 + 16 + 16 + 4 + 4 + 4 + 36 =
// 90 bytes, the value of kBasePlanEntryBytes. Changing the number changes the saved layout.
constexpr int kFlagWords = 9;

// Distance on the ground plane: height is left out, so a building on a hill counts as near as one
// on the flat.
float OctagonalFrom(const Vec3& vCentre, const CGameObject* pObject)
{
    return OctagonalLength(std::fabs(pObject->vWorldPos.x - vCentre.x), std::fabs(pObject->vWorldPos.z - vCentre.z));
}

// A truck without a building specification gives 0, which equals none of the type codes above, so
// it is treated as an ordinary land building.
uint32_t TruckBuildType(const ConstructionTruck* pTruck)
{
    return pTruck->m_pBuildingSpec ? uint32_t(pTruck->m_pBuildingSpec->nTypeCode) : 0;
}

// Column and row are copied unchanged, so a search that found nothing still shows as 0, 0 to the
// caller.
BuildSiteResult ToBuildSite(const SiteResult& site)
{
    BuildSiteResult r;
    r.vPoint = Vec3(site.x, 0.0f, site.z);
    r.nColumn = site.nColumn;
    r.nRow = site.nRow;
    return r;
}

// The nine cells of an entry's record: columns x-2, x, x+2, within each rows y-2, y, y+2.
template <typename F>
void ForEachRecordCell(const CBasePlanEntry& e, F&& f)
{
    // The order of n is the order of the flag words in the record. For an entry at column 10, row
    // 20, n = 0 is cell (8, 18), n = 1 is (8, 20), n = 4 is the centre and n = 8 is (12, 22). At
    // the edge of the grid clamping can make several n name the same cell.
    int n = 0;
    for (int dc = -2; dc <= 2; dc += 2)
        for (int dr = -2; dr <= 2; dr += 2)
            f(n++, g_pObjectGrid->Cell(g_pObjectGrid->ClampIndex(e.nColumn + dc), g_pObjectGrid->ClampIndex(e.nRow + dr)));
}

int32_t GetI32(const uint8_t* p)
{
    return int32_t(GetU32(p));
}

} // namespace

// ---- Entries -------------------------------------------------------------------------------

void CBasePlanEntry::InitAtCell(int nAtColumn, int nAtRow, const ConstructionTruck* pTruck, int nRadius)
{
    // The entry is known by the truck's object index until SetTruckBuilding puts the building's
    // index in its place.
    m_oi = pTruck->m_oi;
    m_dwTypeCode = TruckBuildType(pTruck);
    m_nResource = GetBuildingResource(pTruck->m_pBuildingSpec);
    // Both rings start as the same square around the cell: for column 10, row 20 they run from 9
    // to 11 and from 19 to 21.
    SetNearRing(nAtColumn - 1, nAtColumn + 1, nAtRow - 1, nAtRow + 1);
    SetShoreRing(nAtColumn - 1, nAtColumn + 1, nAtRow - 1, nAtRow + 1);
    nColumn = nAtColumn;
    nRow = nAtRow;
    m_pNext = nullptr;
    m_nReserveRadius = nRadius;
}

void CBasePlanEntry::InitFromTruck(const ConstructionTruck* pTruck, int nRadius)
{
    int nAtColumn = 0, nAtRow = 0;
    // Without a grid the entry stays at cell 0, 0, and ReserveArea does nothing.
    if (g_pObjectGrid) {
        // World position to cell: the first world bound belongs to x and the second to z. With a
        // bound of -50, cells of 10 and a truck at x = 150 the column is (150 + 50) / 10 = 20.
        nAtColumn = FloatToInt((pTruck->vWorldPos.x - g_WorldBounds[0]) / g_pObjectGrid->fCellSize);
        nAtRow = FloatToInt((pTruck->vWorldPos.z - g_WorldBounds[1]) / g_pObjectGrid->fCellSize);
    }
    InitAtCell(nAtColumn, nAtRow, pTruck, nRadius);
    ReserveArea();
}

void CBasePlanEntry::ReserveArea() const
{
    if (g_pObjectGrid)
        g_pObjectGrid->ReserveArea(nColumn, nRow, m_nReserveRadius);
}

void CBasePlanEntry::SetNearRing(int x0, int x1, int y0, int y1)
{
    aSearch[0] = x0;
    aSearch[1] = x1;
    aSearch[2] = y0;
    aSearch[3] = y1;
}

void CBasePlanEntry::SetShoreRing(int x0, int x1, int y0, int y1)
{
    aShore[0] = x0;
    aShore[1] = x1;
    aShore[2] = y0;
    aShore[3] = y1;
}

// ---- The chain -----------------------------------------------------------------------------

CBasePlan::~CBasePlan()
{
    FreeEntries();
}

void CBasePlan::FreeEntries()
{
    // The head moves on before its entry is deleted, since the link lies inside the entry. Grid
    // reservations are not released here; RemoveBuilding does that for a single building.
    while (CBasePlanEntry* p = m_pFirst) {
        m_pFirst = p->m_pNext;
        delete p;
    }
    m_nEntries = 0;
}

// The distance is measured from the object of the first entry, so the head serves as the centre of
// the base and an added entry does not displace it. If the head is removed, the next entry becomes
// the centre for later additions.
void CBasePlan::AddBuilding(CBasePlanEntry* pEntry, int nPlayer)
{
    if (!pEntry)
        return;
    pEntry->m_pNext = nullptr;
    if (!m_pFirst) {
        m_pFirst = pEntry;
        ++m_nEntries;
        return;
    }
    Vec3 vCentre;
    // The head's object may be gone while its entry remains. The player's start position then
    // stands in as the centre.
    if (const CGameObject* pHead = m_pFirst->m_oi != kNoObject ? GetGameObject(m_pFirst->m_oi) : nullptr) {
        vCentre = pHead->vWorldPos;
    } else {
        TracePrint(1, "**** WARNING - CBasePlan::AddBuilding() - pB->m_oi IS AN INVALID OBJECT\n");
        if (nPlayer >= 0 && nPlayer < kPlayerCount)
            vCentre = g_aPlayers[nPlayer].m_vStartPosition;
    }
    const CGameObject* pObject = GetGameObject(pEntry->m_oi);
    const float d = pObject ? OctagonalFrom(vCentre, pObject) : kMissingObjectDistance;
    // Behind the first entry farther out than the new one; the last entry is never
    // compared, so the chain is only roughly sorted.
    CBasePlanEntry* p = m_pFirst;
    // With distances 0, 10, 30, 40 in the chain and a new entry at 20, the walk stops at 30 and
    // gives 0, 10, 30, 20, 40. With 0, 10, 30 alone, 30 is last and goes uncompared, so 20 is
    // appended. Entries whose object is gone are stepped over.
    for (; p->m_pNext; p = p->m_pNext) {
        const CGameObject* pAt = GetGameObject(p->m_oi);
        if (pAt && OctagonalFrom(vCentre, pAt) > d) {
            pEntry->m_pNext = p->m_pNext;
            p->m_pNext = pEntry;
            ++m_nEntries;
            return;
        }
    }
    p->m_pNext = pEntry;
    ++m_nEntries;
}

bool CBasePlan::RemoveBuilding(uint16_t oi)
{
    // The pointer walks over links instead of entries, so that removing the head needs no case of
    // its own.
    CBasePlanEntry** pp = &m_pFirst;
    while (*pp && (*pp)->m_oi != oi)
        pp = &(*pp)->m_pNext;
    CBasePlanEntry* pEntry = *pp;
    if (!pEntry)
        return false;
    *pp = pEntry->m_pNext;
    // The entry leaves the chain now but lives until the function returns, because its cell and
    // radius are still read below.
    std::unique_ptr<CBasePlanEntry> owned(pEntry);
    --m_nEntries;
    if (!g_pObjectGrid)
        return true;
    const int N = g_pObjectGrid->nCells;
    // The cell is clamped before use, since a loaded entry may lie outside this grid: Load accepts
    // cells up to 4096 either way.
    const int x = std::clamp(pEntry->nColumn, 0, N);
    const int y = std::clamp(pEntry->nRow, 0, N);
    g_pObjectGrid->ReleaseArea(x, y, pEntry->m_nReserveRadius);
    // This must follow both the unlinking and the release: an entry still in the chain would
    // reserve its own square again, and a release coming later would undo the neighbours'
    // reservations.
    RecheckNeighbours(x, y);
    return true;
}

void CBasePlan::RecheckNeighbours(int nColumn, int nRow)
{
    // Reserved squares can overlap, and releasing one also frees the cells it shares. With half
    // side 1, centres at columns 10 and 12 share column 11, so the entry that stays has to reserve
    // its square again.
    for (const CBasePlanEntry* p = m_pFirst; p; p = p->m_pNext)
        if (std::abs(p->nColumn - nColumn) <= 2 && std::abs(p->nRow - nRow) <= 2)
            p->ReserveArea();
}

CBasePlanEntry* CBasePlan::FindEntryByObject(uint16_t oi) const
{
    for (CBasePlanEntry* p = m_pFirst; p; p = p->m_pNext)
        if (p->m_oi == oi)
            return p;
    return nullptr;
}

// The type is the one stored when the entry was made, so a site still under construction is found
// as well as a finished building.
CBasePlanEntry* CBasePlan::FindEntryByType(uint32_t dwTypeCode) const
{
    for (CBasePlanEntry* p = m_pFirst; p; p = p->m_pNext)
        if (p->m_dwTypeCode == dwTypeCode)
            return p;
    return nullptr;
}

// AddTruckSite does not use this value; it takes the half side from the plan's own
// m_nReserveRadius.
int CBasePlan::GetReserveRadius(uint32_t dwTypeCode)
{
    return dwTypeCode == kTypeVehicleFactory || dwTypeCode == kTypeAirfield || dwTypeCode == kTypeNavalYard ? 2 : 1;
}

// ---- Site searches -------------------------------------------------------------------------

BuildSiteResult CBasePlan::FindBuildSite(const ConstructionTruck* pTruck)
{
    // The search goes from the special cases to the general one: a building tied to a deposit,
    // then a naval yard on the shore, then land sites near each entry in chain order, and last the
    // fallback.
    if (!g_pObjectGrid || !pTruck)
        return BuildSiteResult();
    const int nResource = GetBuildingResource(pTruck->m_pBuildingSpec);
    if (nResource == 4 || nResource == 5 || nResource == 7 || nResource == 8 || nResource == 9) {
        // Resource 8 has no deposit kind of its own here and looks for deposits of kind 7; the
        // other four use their own number.
        const int nKind = nResource == 8 ? 7 : nResource;
        const CResourceDeposit* pDeposit = CResourceDeposit::FindNearest(nKind, pTruck->vWorldPos);
        // A deposit across water is no site for a truck: the nearest one it can reach instead.
        if (pDeposit && !AIReachableByGround(pTruck->vWorldPos, pDeposit->m_vPos))
            pDeposit = AIFindReachableDeposit(nKind, pTruck, false);
        if (!pDeposit)
            return FindFallbackSite(pTruck);
        // The deposit decides the place, not the chain: the flat-site search starts at its cell
        // and has no entry whose ring it could update.
        const Vec3 vDeposit = pDeposit->m_vPos;
        const int nColumn = FloatToInt((vDeposit.x - g_WorldBounds[0]) * g_pObjectGrid->fInvCellSize);
        const int nRow = FloatToInt((vDeposit.z - g_WorldBounds[1]) * g_pObjectGrid->fInvCellSize);
        return ToBuildSite(g_pObjectGrid->FindFlatSite(nullptr, nColumn, nRow));
    }
    const uint32_t dwType = TruckBuildType(pTruck);
    // With an empty chain a naval yard falls through to FindFallbackSite, which can search the
    // shore without an entry. On a map without water it is placed like a land building.
    if (m_pFirst && dwType == kTypeNavalYard && g_pObjectGrid->bHasWater)
        return ToBuildSite(g_pObjectGrid->FindShoreSite(m_pFirst));
    const bool bAllowRoughEdge = dwType != kTypeVehicleFactory && dwType != kTypeAirfield;
    for (CBasePlanEntry* p = m_pFirst; p; p = p->m_pNext) {
        // Earlier entries are tried first, so the base tends to fill up around its centre before
        // it spreads. A result with column 0 or row 0 counts as a miss and moves the search to the
        // next entry.
        const SiteResult site = g_pObjectGrid->FindSiteNearEntry(pTruck->m_wPlayer, p, bAllowRoughEdge);
        if (site.nColumn != 0 && site.nRow != 0)
            return ToBuildSite(site);
    }
    return FindFallbackSite(pTruck);
}

BuildSiteResult CBasePlan::FindFallbackSite(const ConstructionTruck* pTruck)
{
    if (!g_pObjectGrid || !pTruck)
        return BuildSiteResult();
    // An entry door in the plan is preferred as the anchor; otherwise the head of the chain
    // serves.
    CBasePlanEntry* pAnchor = FindEntryByType(kTypeEntryDoor);
    if (!pAnchor)
        pAnchor = m_pFirst;
    const bool bShore = TruckBuildType(pTruck) == kTypeNavalYard && g_pObjectGrid->bHasWater;
    if (pAnchor)
        return ToBuildSite(bShore ? g_pObjectGrid->FindShoreSite(pAnchor) : g_pObjectGrid->FindFlatSite(pAnchor, 0, 0));
    // No anchor: the search starts at cell 0, 0 and keeps no ring. A naval yard searches
    // the shore from there through a scratch entry that belongs to no one.
    if (bShore) {
        // The shore search works on an entry's rings, so it gets a temporary one with all its
        // rings at 0. It is not linked into the plan and ends with this block.
        CBasePlanEntry scratch;
        return ToBuildSite(g_pObjectGrid->FindShoreSite(&scratch));
    }
    return ToBuildSite(g_pObjectGrid->FindFlatSite(nullptr, 0, 0));
}

// ---- The saved record ----------------------------------------------------------------------

void CBasePlan::Write(std::vector<uint8_t>& out) const
{
    // Eleven zero words fill bytes 0 to 43. Load skips them and reads the count at byte 44.
    for (int i = 0; i < 11; ++i)
        PutU32(out, 0);
    // Load finds the entries by this count alone, so it has to agree with the number of entries in
    // the chain.
    PutU32(out, uint32_t(m_nEntries));
    for (const CBasePlanEntry* p = m_pFirst; p; p = p->m_pNext) {
        // The object index takes two bytes, low byte first, which leaves the words after it
        // unaligned: the type code begins at byte 2 of the entry.
        out.push_back(uint8_t(p->m_oi));
        out.push_back(uint8_t(p->m_oi >> 8));
        PutU32(out, p->m_dwTypeCode);
        PutU32(out, uint32_t(p->m_nResource));
        for (int32_t n : p->aSearch)
            PutU32(out, uint32_t(n));
        for (int32_t n : p->aShore)
            PutU32(out, uint32_t(n));
        PutU32(out, uint32_t(p->nColumn));
        PutU32(out, uint32_t(p->nRow));
        PutU32(out, uint32_t(p->m_nReserveRadius));
        // Without a grid nine zeros are written, so that the entry keeps its 90 bytes.
        uint32_t adwFlags[kFlagWords] = {};
        if (g_pObjectGrid)
            ForEachRecordCell(*p, [&](int n, CGridCell* pCell) { adwFlags[n] = pCell->dwFlags; });
        for (uint32_t dw : adwFlags)
            PutU32(out, dw);
    }
}

size_t CBasePlan::Load(const uint8_t* pData, size_t cbData)
{
    auto refuse = [](const char* pszWhy) {
        TracePrint(1, "CBasePlan::Load: %s; the plan is kept as it was\n", pszWhy);
        return SIZE_MAX;
    };
    if (!pData || cbData < kBasePlanHeaderBytes)
        return refuse("record too short");
    const int32_t n = GetI32(pData + 44);
    if (n < 0 || n > kMaxBasePlanEntries)
        return refuse("entry count out of range");
    // Three entries need 48 + 3 * 90 = 318 bytes. At the limit of 1023 entries the sum is 92118,
    // far from overflowing. Bytes beyond it are left to the caller.
    const size_t cbUsed = kBasePlanHeaderBytes + size_t(n) * kBasePlanEntryBytes;
    if (cbData < cbUsed)
        return refuse("record shorter than its entries");

    // Entries and flag words are collected here first, because a damaged later entry must leave
    // both the plan and the grid as they were.
    struct Loaded {
        CBasePlanEntry entry;
        uint32_t adwFlags[kFlagWords];
    };
    std::vector<Loaded> loaded(static_cast<size_t>(n));
    auto inCells = [](int32_t v) { return v >= -kMaxPlanCell && v <= kMaxPlanCell; };
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* p = pData + kBasePlanHeaderBytes + size_t(i) * kBasePlanEntryBytes;
        CBasePlanEntry& e = loaded[size_t(i)].entry;
        e.m_oi = uint16_t(p[0] | p[1] << 8);
        e.m_dwTypeCode = GetU32(p + 2);
        e.m_nResource = GetI32(p + 6);
        // The two rings lie one after the other in the record, bytes 10 to 25 and 26 to 41, though
        // one loop reads both.
        for (int k = 0; k < 4; ++k) {
            e.aSearch[k] = GetI32(p + 10 + 4 * k);
            e.aShore[k] = GetI32(p + 26 + 4 * k);
        }
        e.nColumn = GetI32(p + 42);
        e.nRow = GetI32(p + 46);
        e.m_nReserveRadius = GetI32(p + 50);
        for (int k = 0; k < kFlagWords; ++k)
            loaded[size_t(i)].adwFlags[k] = GetU32(p + 54 + 4 * k);
        // The bound also keeps the sums in ForEachRecordCell, column or row plus or minus 2, far
        // from overflow before they are clamped.
        bool bCellsOk = inCells(e.nColumn) && inCells(e.nRow);
        for (int k = 0; k < 4; ++k)
            bCellsOk = bCellsOk && inCells(e.aSearch[k]) && inCells(e.aShore[k]);
        if (!bCellsOk)
            return refuse("entry cell or ring out of range");
        if (e.m_nReserveRadius < 0 || e.m_nReserveRadius > kMaxReserveRadius)
            return refuse("entry reserve radius out of range");
    }

    // The whole record is sound: it replaces the plan. The entries keep their saved order,
    // so that a game saved again writes the same record; the cell flag words carry their
    // reservations over.
    FreeEntries();
    // Appending through the last link keeps the saved order; AddBuilding would sort the entries
    // anew. FreeEntries has set the count to 0, so it is built up again here.
    CBasePlanEntry** ppLast = &m_pFirst;
    for (Loaded& l : loaded) {
        // The copied entry has a null m_pNext, since the link is not in the record, so the chain
        // ends properly after each step.
        CBasePlanEntry* pEntry = new CBasePlanEntry(l.entry);
        if (g_pObjectGrid)
            ForEachRecordCell(*pEntry, [&](int k, CGridCell* pCell) { pCell->dwFlags = l.adwFlags[k]; });
        *ppLast = pEntry;
        ppLast = &pEntry->m_pNext;
        ++m_nEntries;
    }
    return cbUsed;
}

// ---- Players and seams ---------------------------------------------------------------------

CBasePlan* GetPlayerBasePlan(int nPlayer)
{
    return nPlayer >= 0 && nPlayer < kPlayerCount ? g_aPlayers[nPlayer].m_pBasePlan : nullptr;
}

void RemoveFromBasePlan(int nPlayer, uint16_t oi)
{
    if (CBasePlan* pPlan = GetPlayerBasePlan(nPlayer))
        pPlan->RemoveBuilding(oi);
}

void MarkBuildingSites()
{
    if (!g_pObjectGrid)
        return;
    g_pObjectGrid->AnalyseTerrain();
    if (g_pObjectGrid->bHasWater)
        g_pObjectGrid->MarkShores();
}

void AddTruckSite(int nPlayer, const ConstructionTruck* pTruck)
{
    // A truck already in the plan is left alone, so a repeated call makes no second entry and
    // reserves nothing twice.
    CBasePlan* pPlan = GetPlayerBasePlan(nPlayer);
    if (!pPlan || !pTruck || pPlan->FindEntryByObject(pTruck->m_oi))
        return;
    auto pEntry = std::make_unique<CBasePlanEntry>();
    // The half side is the plan's: 1 by default, 2 after SetComputerRadius. The cell is reserved
    // here, before the entry joins the chain and the plan takes ownership.
    pEntry->InitFromTruck(pTruck, pPlan->m_nReserveRadius);
    pPlan->AddBuilding(pEntry.release(), nPlayer);
}

void SetTruckBuilding(int nPlayer, const ConstructionTruck* pTruck, uint16_t oiBuilding)
{
    CBasePlan* pPlan = GetPlayerBasePlan(nPlayer);
    if (!pPlan || !pTruck)
        return;
    // This does nothing when the truck is already registered; otherwise it makes the entry that
    // the next step looks up.
    AddTruckSite(nPlayer, pTruck);
    // Only the object index changes. Cell, type and reservation stay, and from now on
    // RemoveFromBasePlan must be given the building's index, not the truck's.
    if (CBasePlanEntry* pEntry = pPlan->FindEntryByObject(pTruck->m_oi))
        pEntry->m_oi = oiBuilding;
}

size_t ReadBasePlanBlock(void* pRecord, const uint8_t* pData, size_t cbData, int)
{
    // A null plan is reported as a damaged block. The version number plays no part.
    return pRecord ? static_cast<CBasePlan*>(pRecord)->Load(pData, cbData) : SIZE_MAX;
}
