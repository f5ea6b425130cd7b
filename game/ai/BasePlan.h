// The base plan of a player: the chain of his building sites, one entry for each building
// that is being put up or stands, each keeping a square of object-grid cells reserved so
// that no second building is planned on top of it. Every player has one, human or
// computer: construction trucks register their sites and hand them to the finished
// building, buildings leave the plan when they go, and the computer player asks it where
// the next building shall stand. The plan draws no random numbers.
#pragma once

#include "3dmath.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CGameObject;
class ConstructionTruck;

// One site of the plan. The object-grid searches read and write the rings.
struct CBasePlanEntry {
    // The construction truck while it builds, then the finished building.
    uint16_t m_oi = 0xFFFF;
    // Type code of the building the truck builds.
    uint32_t m_dwTypeCode = 0;
    // The truck's building resource when the entry was made (kept and saved only).
    int32_t m_nResource = 0;
    // Near ring and shore ring: column minimum, column maximum, row minimum, row maximum.
    int32_t aSearch[4] = {0, 0, 0, 0};
    int32_t aShore[4] = {0, 0, 0, 0};
    // The grid cell at the centre of the site.
    int32_t nColumn = 0;
    int32_t nRow = 0;
    CBasePlanEntry* m_pNext = nullptr;
    // Half side, in cells, of the reserved square.
    int32_t m_nReserveRadius = 0;

    // A site the computer player chose: rings x-1..x+1 by y-1..y+1; reserves nothing yet.
    void InitAtCell(int nColumn, int nRow, const ConstructionTruck* pTruck, int nRadius);
    // The same at the truck's own cell, then reserved.
    void InitFromTruck(const ConstructionTruck* pTruck, int nRadius);
    void ReserveArea() const;
    void SetNearRing(int x0, int x1, int y0, int y1);
    void SetShoreRing(int x0, int x1, int y0, int y1);
};

// The size of one entry in the plan's saved record.
constexpr size_t kBasePlanEntryBytes = 90;
// The eleven leading words and the entry count.
constexpr size_t kBasePlanHeaderBytes = 48;
// A record never holds more entries than a player has object indices.
constexpr int32_t kMaxBasePlanEntries = 1023;

// A chosen site: the centre of the cell (height 0), its column and row and one word that
// is always 0. Column 0 and row 0: nothing was found.
struct BuildSiteResult {
    Vec3 vPoint;
    int32_t nColumn = 0;
    int32_t nRow = 0;
    int32_t nReserved = 0;
};

class CBasePlan {
public:
    CBasePlan() = default;
    ~CBasePlan();
    CBasePlan(const CBasePlan&) = delete;
    CBasePlan& operator=(const CBasePlan&) = delete;

    // Links the entry into the chain (the plan owns it from now on); null is ignored.
    void AddBuilding(CBasePlanEntry* pEntry, int nPlayer);
    // Removes the first entry of the object and releases its square; false when none.
    bool RemoveBuilding(uint16_t oi);
    CBasePlanEntry* FindEntryByObject(uint16_t oi) const;
    CBasePlanEntry* FindEntryByType(uint32_t dwTypeCode) const;
    // Where the truck's building shall stand.
    BuildSiteResult FindBuildSite(const ConstructionTruck* pTruck);
    BuildSiteResult FindFallbackSite(const ConstructionTruck* pTruck);
    static int GetReserveRadius(uint32_t dwTypeCode);
    void SetComputerRadius() { m_nReserveRadius = 2; }
    void FreeEntries();

    // The saved record: written in chain order; Load reads one from the front of the
    // bytes and gives the bytes used, or SIZE_MAX (traced) for a damaged record, which
    // changes neither the plan nor the grid.
    void Write(std::vector<uint8_t>& out) const;
    size_t Load(const uint8_t* pData, size_t cbData);

    int32_t m_nEntries = 0;
    int32_t m_nReserveRadius = 1;
    CBasePlanEntry* m_pFirst = nullptr;

private:
    void RecheckNeighbours(int nColumn, int nRow);
};

// The plan of a player, null when he has none.
CBasePlan* GetPlayerBasePlan(int nPlayer);
// A building or deployable unit of the player leaves the game or packs up.
void RemoveFromBasePlan(int nPlayer, uint16_t oi);
// A truck that starts building registers its site unless the plan has it already; the
// finished building takes over the truck's site (registered first when it has none).
// Nothing happens for a player without a plan.
void AddTruckSite(int nPlayer, const ConstructionTruck* pTruck);
void SetTruckBuilding(int nPlayer, const ConstructionTruck* pTruck, uint16_t oiBuilding);

// Level load and restart, once the object grid is built: the grid marks its buildable
// land cells and, when it has water, its shore cells.
void MarkBuildingSites();
// The base plan's block in the player's part of a saved game: the bytes used, SIZE_MAX for a
// damaged block (pRecord is the plan to fill).
size_t ReadBasePlanBlock(void* pRecord, const uint8_t* pData, size_t cbData, int nVersion);
