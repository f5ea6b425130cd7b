// The eleven resources of the economy and the places that hold them: a player's stocks,
// the product store of a resource-holding building, the input reserves of a processing
// plant and the load of a resource transporter. The queries ask one holder how much it
// has; the moves take resources out of, or put them into, a player's holdings as a whole
// (trade, gifts, sales). Also the fuel and ammunition capacities of unit records.
//
// Every move runs inside a game command in its slice, in the same order on every machine.
#pragma once

#include <cstdint>

class CGameObject;
struct UnitSpec;

// Resource codes.
enum ResourceCode : int {
    RESOURCE_NONE_0 = 0,
    RESOURCE_NONE_1 = 1,
    RESOURCE_AMMO = 2,
    RESOURCE_STEEL = 3,
    RESOURCE_PHOSNIT = 4,
    RESOURCE_IRON_ORE = 5,
    RESOURCE_POWER = 6,
    RESOURCE_7 = 7,
    RESOURCE_FUEL = 8,
    RESOURCE_COAL = 9,
    RESOURCE_NONE_10 = 10,
};
constexpr int kResourceCodes = 11;

// The type bits of the holders.
constexpr uint32_t kTypeResourceBuilding = 0x20100;   // extractors, plants, factories, airfield
constexpr uint32_t kTypeProcessingPlant = 0x60100;
constexpr int32_t kTypeResourceTransporter = 0x201;
constexpr int32_t kTypeFuelTransporter = 0x204;

// What the game shows of a resource: its name (a game text), the colour the interface
// draws it with, the pile model where it lies on the ground (null: none) and the player
// stock it goes to (a StockIndex, -1: none).
struct ResourceInfo {
    int nText;
    uint32_t dwColour;
    const char* pszPileModel;
    int nStockSlot;
};
extern const ResourceInfo g_aResourceInfo[kResourceCodes];
// The resource colours, by code.
extern const uint32_t Rcolors[kResourceCodes];

// The player stock slot of a code (STOCK_STEEL for 3, STOCK_AMMO for 2, STOCK_FUEL for 8),
// -1 for every other code (also for codes outside 0..10).
int GetStockSlotOfCode(int nCode);

// The fields a holder lends to the resource moves. A class fills what it has and leaves
// the rest null; a derived class calls its base first.
struct ResourceHolderFields {
    // A resource-holding building: MyProduct and Remaining.
    int32_t nProduct = -1;
    int32_t* pnRemaining = nullptr;
    // A processing plant: m_anInputReserves and m_anResourceProductionRate, 11 each.
    int32_t* panInputReserves = nullptr;
    const int32_t* panProductionRates = nullptr;
    // A resource transporter: m_resourceCurrentLoad and m_lCurrentLoad.
    int32_t nLoadCode = -1;
    int32_t* pnLoad = nullptr;
};

// Implemented by every game object class that holds resources (the extractor and the
// classes built on it, the resource and fuel transporters).
class CResourceHolder {
public:
    virtual ~CResourceHolder() = default;
    virtual void GetResourceFields(ResourceHolderFields* pFields) = 0;
};
// The object as a holder; null for a null object or one that holds nothing.
CResourceHolder* AsResourceHolder(CGameObject* pObject);

// Queries on one holder; a null holder holds nothing.
bool IsProducerOf(CGameObject* pBuilding, int nCode);
bool HasResource(CGameObject* pObject, int nCode);
int32_t GetResourceAmount(CGameObject* pObject, int nCode);
// nStart plus GetResourceAmount of each object in [first, last).
template <class It>
int32_t SumResourceAmount(It first, It last, int32_t nStart, int nCode)
{
    for (; first != last; ++first)
        nStart += GetResourceAmount(*first, nCode);
    return nStart;
}

// Moves on one holder.
// Takes at most nAmount and at most what the holder has; returns what it took.
int32_t TakeResourceFromBuilding(CGameObject* pObject, int nCode, int32_t nAmount);
// A producer of the code takes the whole amount into its store (no upper limit) and it is
// returned; anything else takes nothing (0).
int32_t AddProductIfProducer(CGameObject* pBuilding, int nCode, int32_t nAmount);
// Takes up to nAmount from the player's stock of the code; returns what was taken. An
// unlimited stock gives the whole amount and stays unlimited; a code without a stock, 0.
int32_t TakeFromPlayerStock(int nCode, int nPlayer, int32_t nAmount);

// Moves across a player's holdings.
// Takes a positive amount from, or puts a negative amount into, the player's holdings;
// returns the part that was not moved (gifts).
int32_t MoveResource(int nCode, uint16_t oiBuilding, int32_t nAmount, int nPlayer, int bTransportersToo);
// Withdraws up to nAmount; returns the amount withdrawn (sales).
int32_t TakeResourceForSale(int nCode, int32_t nAmount, int nPlayer, uint16_t oiBuilding);
// Stores a bought amount; returns the amount stored (purchases).
int32_t StoreBoughtResource(int nCode, int32_t nAmount, int nPlayer, uint16_t oiBuilding);
// Withdraws up to nAmount from the player's resource and fuel transporters; returns it.
int32_t TakeResourceFromTransporters(int nCode, int nPlayer, int32_t nAmount);

// Capacities of unit records.
int32_t GetSpecFuelCapacity(const UnitSpec* pSpec);
int32_t GetSpecAmmoCapacity(const UnitSpec* pSpec);
// A building unit record's value for a resource (0..10) in its resource table.
int32_t GetSpecResource(const UnitSpec* pSpec, int nResource);
