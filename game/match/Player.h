// A player's record: who the player is, which army art and data he uses, his five stocks,
// the chains and lists of everything he owns, his statistics for the results and the
// per-player state of lock-step play. Exactly eight records, g_aPlayers, indexed by player
// number; humans hold the first numbers, computer players follow them. The records live
// for the whole program and are reset between matches.
#pragma once

#include "PlayerColour.h"
#include "3dmath.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

class CGameObject;
class CBuilding;
class ConstructionTruck;
class CProductionPlanner;
class CCompPlayer;
class CBasePlan;
class CPlanRunList;

constexpr int kPlayerCount = 8;
constexpr int kStockCount = 5;          // steel, ammunition, fuel, power, credits
constexpr int kUnlimitedStock = -1;
constexpr int kPeriodCounters = 12;
constexpr int kResourcePriorities = 11;

enum StockIndex : int { STOCK_STEEL, STOCK_AMMO, STOCK_FUEL, STOCK_POWER, STOCK_CREDITS };

// The period counters of the statistics, in their order.
enum PeriodCounter : int {
    STAT_KILLS, STAT_LOSSES, STAT_HITS, STAT_MISSES, STAT_UNITS_PRODUCED, STAT_DAMAGE_DEALT,
    STAT_DAMAGE_RECEIVED, STAT_UNUSED, STAT_FLAGS_HELD, STAT_FLAG_TIME, STAT_REFINED, STAT_MINED,
};

// One entry of a player's statistics history. Readers address a value by its byte offset:
// 0 the game time, 4 + 4 x n counter n.
struct CStatsSnapshot {
    uint32_t dwGameTime = 0;
    int32_t anCounters[kPeriodCounters] = {};
    CStatsSnapshot* pNext = nullptr;

    // The int32 at that byte offset (0, 4, ..., 48); 0 for any other offset.
    int32_t ValueAt(int nOffset) const;
};

typedef std::list<CGameObject*> CObjectList;

// The per-unit record and per-group lists of one player's objects. Looking a key up creates an
// empty list for it, so queries never fail.
struct CObjectsBySpec {
    std::map<int, CObjectList> m_BySpec;
    std::map<int, CObjectList> m_ByGroup;

    // Files the object under its unit record index and under every group key its Type selects;
    // nothing for a null object or one without unit record.
    void Add(CGameObject* pObject);
    // Takes the object out of the first per-unit record list that holds it and out of every
    // group list; nothing for an object without unit record.
    void Remove(CGameObject* pObject);
    void Clear();
};

// The group key of each bit of an object's Type word (low byte cleared); 0 for none.
int GroupKeyOfTypeBit(uint32_t dwBit);

class CPlayer : public CPlayerColour {
public:
    CPlayer();
    ~CPlayer() override;

    virtual void ResetForGame();
    virtual void FreeAIData();

    // Between matches: frees the computer player's data and the history, clears the
    // chains, the network state and the flags; name, art, stocks and lists stay.
    void Reset();
    // DirectPlay id 0, pings cleared; with bComputer the player becomes a computer player
    // and his stocks get the division bonus (s + s / division).
    void StartGame(int bComputer);
    // Reads the player's block of a saved game (the objects are read before the players).
    // A damaged block (short, an object index that names no object) is refused: false,
    // the reason in *pstrError; what was read up to the fault is not kept.
    bool Load(const uint8_t* pData, size_t cbData, int nVersion, size_t* pcbUsed,
              std::string* pstrError = nullptr);
    // Writes the block that Load reads. The heads of the chains are written as object
    // indices; a planner or computer player data without a writer is left out. (Not named
    // Save: that would replace the scene node's own record writer.)
    void SaveBlock(std::vector<uint8_t>& out) const;
    // The scene node's own record stays reachable beside the saved game's block.
    using CPlayerColour::Load;

    // Stocks; -1 is unlimited and never changes.
    bool CanAfford(const int32_t* pCost) const;
    void SubtractCost(const int32_t* pCost);
    void AddStock(const int32_t* pAmounts);

    // The chains of buildings, construction trucks and of all the player's objects.
    void AddBuilding(CBuilding* pBuilding);
    void RemoveBuilding(CBuilding* pBuilding);
    CBuilding* GetFirstBuilding() const { return m_pFirstBuilding; }
    void AddConstructionTruck(ConstructionTruck* pTruck);
    void RemoveConstructionTruck(ConstructionTruck* pTruck);
    ConstructionTruck* GetFirstConstructionTruck() const { return m_pFirstTruck; }
    void AddObject(CGameObject* pObject);
    void RemoveObject(CGameObject* pObject);
    CGameObject* GetFirstObject() const { return m_pFirstObject; }

    // The player owns a whole range of object indices (1023), or at least "Unit.Max"
    // objects other than land mines.
    bool IsUnitLimitReached() const;
    bool IsCustomDesignLimitReached() const;
    // The nearest live repair vehicle (0x203) or supply ship (0x80201) by the octagonal
    // distance over x and z; 0xFFFF when none.
    uint16_t FindNearestRepairVehicle(const Vec3* pPosition) const;
    uint16_t FindNearestSupplyShip(const Vec3* pPosition) const;
    void ComputeScoutingRadius();

    // Statistics.
    void TakeStatsSnapshot(int bSkipIfOut);
    // The int32 at byte offset nOffset of each snapshot, oldest first, at most the rules'
    // snapshot capacity + 10 values; the caller frees the array with delete[].
    int32_t* GetStatsSeries(int* pnCount, int nOffset) const;
    void FreeSnapshots();

    char m_szName[65] = {};
    int32_t m_dpid = 0;
    CProductionPlanner* m_pPlanner = nullptr;
    int32_t m_bComputer = 0;
    int32_t m_aPings[10] = {};
    int32_t m_nPingIndex = 0;
    int32_t m_nReportedTiming = 0;
    int32_t m_nReportedValue41 = 0;
    int32_t m_nLobbyData = 0;
    CBuilding* m_pFirstBuilding = nullptr;
    ConstructionTruck* m_pFirstTruck = nullptr;
    CGameObject* m_pFirstObject = nullptr;
    int32_t m_nModels = 0;
    int32_t m_nCountry = 0;
    int32_t m_nCamouflage = 0;
    int32_t m_nInsignia = 0;
    int32_t m_nGiftBalance = 0;
    int32_t m_nCustomDesigns = 0;
    int32_t m_nConfirmedSlice = 0;
    int32_t m_bResynced = 1;
    int32_t m_bResyncPending = 0;
    int32_t m_nReportedChecksum = 0;
    float m_fScoutingRadius = 0.0f;
    int32_t m_anPeriod[kPeriodCounters] = {};
    CStatsSnapshot* m_pFirstSnapshot = nullptr;
    CStatsSnapshot* m_pLastSnapshot = nullptr;
    int32_t m_bGone = 0;
    int32_t m_bQuit = 0;
    int32_t m_bAutoSale = 0;
    int32_t m_nAutoSalePercent = 30;
    int32_t m_anStocks[kStockCount] = {};
    int32_t m_anPriorities[kResourcePriorities] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    int32_t m_anPriorityExtra[4] = {};
    Vec3 m_vStartPosition;
    char m_szInsigniaFile[13] = {};
    char m_szCamoFile[13] = {};
    CObjectsBySpec m_ObjectsBySpec;
    CCompPlayer* m_pCompPlayer = nullptr;
    CBasePlan* m_pBasePlan = nullptr;
    CPlanRunList* m_pPlanRunner = nullptr;
    int32_t m_nPlayerNumber = 0;
    // +1 for each birth, -1 for each destruction notice.
    int32_t m_nObjectCount = 0;
    // Counts every change of the chain of all objects through AddObject, RemoveObject and Reset
    // (never saved, nothing in the world reads it): a list taken from the chain is still the
    // chain's while this number and the chain's head are those it was taken with.
    uint32_t m_nChainChanges = 0;
};

extern CPlayer g_aPlayers[kPlayerCount];

// Puts every record back as the program start left it, numbers 0..7 (between matches
// and between the simulations of one process).
void ResetPlayers();

// Queries over a player's lists (player number first; nothing is found outside 0..7).
CObjectList& GetPlayerObjectsOfSpec(int nPlayer, int nSpecIndex);
int CountPlayerObjectsOfSpec(int nPlayer, int nSpecIndex);
int CountPlayerObjectsOfType(int nPlayer, int nTypeCode);
int CountPlayerObjectsOfGroup(int nPlayer, int nGroupKey);
int CountPlayerObjects(int nPlayer);
int CountPlayerMines(int nPlayer);
