// Resource deposits and the deposit grid. A deposit lies on the landscape and holds a raw
// resource (iron ore, coal, phosnit or oil) that extractors mine. The level's deposit records
// become deposits when a match starts; they are kept in a grid of 10 x 10 sectors over the
// world so that searches by kind and position stay local. The grid also keeps the per-kind
// totals and the average ground height of the deposits, which saved games carry.
// All of it is simulation: single precision, truncating conversions, fixed orders.
#pragma once

#include "objects/GameObject.h"

#include <cstdint>
#include <vector>

class C3DModel;
struct LndDeposit;

constexpr int kDepositSectors = 10;
constexpr int kDepositResourceKinds = 11;
// The four kinds deposits exist for, in the order of the grid's totals.
constexpr int kDepositTotals = 4;
// The saved record of one deposit.
constexpr size_t kDepositRecordBytes = 40;
// The grid record's fixed part before the sectors: 11 flags, 4 + 4 totals, the count,
// the height sum and the average.
constexpr size_t kDepositGridHeadBytes = 4 * (11 + 4 + 4 + 1 + 2);

// A level record's deposit type (0..3): the resource kind, 0 for any other type.
int DepositKindOfType(int nType);

// Distance in the ground plane as the deposit searches measure it (octagonal):
// dx + dz - 0.5 x min(dx, dz).
float DepositDistance(const Vec3& a, const Vec3& b);

class CResourceDeposit : public CGameObject {
public:
    // A deposit of a level deposit type (0..3) at (x, z): sector, reserves from the type and
    // the "Initial.Deposit" setting, then its model.
    CResourceDeposit(float x, float z, int nType);
    // An empty deposit that a saved game fills (links and marks cleared).
    CResourceDeposit();
    ~CResourceDeposit() override;

    void OnObjectRemoved(CGameObject* pObject) override;
    void Select() override;
    bool OnDoubleClick() override;
    int GetCursorId() override;

    // The 40-byte deposit record.
    void Save(std::vector<uint8_t>& out) const override;
    // False, with the deposit unchanged, when the record is short or damaged (sector out of
    // range, unknown kind, reserves out of order).
    bool Load(const uint8_t* pData, int nLength) override;
    using CGameObject::Load;

    // Gives the deposit its kind's model, sets it on the ground and copies the position.
    void SetUpModel();
    // Takes min(amount, reserve) and lowers the grid's current total of its kind by that.
    int32_t Take(int32_t nAmount);
    // Adds to the reserve, never above the initial reserve.
    void AddReserve(int32_t nAmount);
    // Once per slice of mining: +10, then the model shrinks with the reserve (hidden at 0).
    int Replenish();
    bool IsExploredBy(int nPlayer) const;
    void SetExploredBy(int nPlayer);

    // The grid's operations.
    static void AddFromLevel(const LndDeposit* pRecord);
    static CResourceDeposit* FindNearby(int nKind, const Vec3& vPos);
    static CResourceDeposit* FindNearest(int nKind, const Vec3& vPos);
    static int GetKindAt(const Vec3& vPos, float fRadius);
    static void MarkExplored(int nPlayer, const Vec3& vPos);
    static CResourceDeposit* FindById(int nSectorX, int nSectorZ, int nId);
    static void UpdateSectorSize();
    // The grid record of a saved game. Loading checks the whole record first: a damaged one
    // is refused with a trace and the grid stays as it was.
    static void SaveGrid(std::vector<uint8_t>& out);
    static bool LoadGrid(const uint8_t* pData, size_t nLength);
    // The length of the sound grid record at pData (within nLength bytes); 0 when damaged.
    static size_t MeasureGrid(const uint8_t* pData, size_t nLength);

    // Members, in order.
    int32_t m_nID = 0;
    CResourceDeposit* m_pPrevInSector = nullptr;
    CResourceDeposit* m_pNextInSector = nullptr;
    int32_t m_nRes_x = 0;
    int32_t m_nRes_z = 0;
    Vec3 m_vPos{0.0f, 0.0f, 0.0f};
    int32_t m_resource = 0;
    int32_t m_lReserve = 0;
    int32_t m_lInitialReserve = 0;
    uint32_t m_dwExploredBy = 0;
};

struct DepositSector {
    CResourceDeposit* pFirst = nullptr;
    CResourceDeposit* pLast = nullptr;
    uint32_t dwExploredBy = 0;
    int32_t nCount = 0;
};

class CResourceDepositGrid {
public:
    CResourceDepositGrid() = default;
    ~CResourceDepositGrid();
    CResourceDepositGrid(const CResourceDepositGrid&) = delete;
    CResourceDepositGrid& operator=(const CResourceDepositGrid&) = delete;

    // Empties every sector (destroying its deposits) and zeroes the totals, flags and
    // heights; the kind models, which the landscape set-up loads per level, are released.
    void Clear();
    // The same without the kind models: before the level's deposits are laid or loaded.
    void ClearDeposits();
    // Appends a deposit to its sector: a new one gets the sector's next id, a loaded one
    // keeps its id (and the count is not raised past it).
    void Append(CResourceDeposit* pDeposit, bool bLoaded);
    // The sector of a point (truncated, clamped to 0..9).
    int SectorX(float x) const;
    int SectorZ(float z) const;
    DepositSector& Sector(int x, int z) { return aSectors[x * kDepositSectors + z]; }
    const DepositSector& Sector(int x, int z) const { return aSectors[x * kDepositSectors + z]; }
    // The corner of a sector and a sector's explored-by test (for the maps).
    Vec3 SectorCorner(int x, int z) const;
    bool IsSectorExploredBy(int x, int z, int nPlayer) const;
    // The index of a kind among the four totals (iron ore, coal, oil, phosnit), -1 for others.
    static int TotalIndex(int nKind);
    // The model of a kind: one shared model per kind, which the landscape set-up loads
    // (in the order of the totals).
    static C3DModel* KindModel(int nKind);

    int32_t anKindPresent[kDepositResourceKinds] = {};
    int32_t anInitialTotals[kDepositTotals] = {};
    int32_t anCurrentTotals[kDepositTotals] = {};
    int32_t nDepositCount = 0;
    float fHeightSum = 0.0f;
    float fAverageHeight = 0.0f;
    DepositSector aSectors[kDepositSectors * kDepositSectors];

    float fMinX = 0.0f, fMinZ = 0.0f, fMaxX = 1.0f, fMaxZ = 1.0f;
    float fSectorWidth = 0.1f, fSectorDepth = 0.1f;
    float fInvWidth = 10.0f, fInvDepth = 10.0f;
};

extern CResourceDepositGrid g_DepositGrid;

// The level load's deposits: clears the grid, sizes the sectors from the world and adds a
// deposit for every record.
void CreateLevelDeposits(const LndDeposit* pRecords, int nRecords);
