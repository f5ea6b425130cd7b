// Trade with the market and between players: the market rates and their update, the
// trickle sale of the mines' goods, the holdings sums, the buy, sell, give and give-unit
// commands and the hand-over of an object to another player.
//
// Every amount is an integer; rates are single-precision floats, the prices are formed
// under the simulation's rounding mode and every conversion back truncates toward zero.
#pragma once

#include "match/GameMessage.h"
#include "match/Player.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CGameObject;

// The tradeable resources' slots of a ResourceVector, in this order.
enum ResourceVectorSlot : int {
    VEC_STEEL, VEC_AMMO, VEC_FUEL, VEC_POWER, VEC_COAL, VEC_IRON_ORE, VEC_PHOSNIT, kResourceVectorSlots,
};
// The market's rate slots (power has none).
enum MarketRateSlot : int {
    RATE_STEEL, RATE_AMMO, RATE_FUEL, RATE_COAL, RATE_IRON_ORE, RATE_PHOSNIT, kMarketRates,
};

// Five stocks in the order steel, ammunition, fuel, power, credits (the player's stock
// array and the argument of CPlayer::CanAfford, SubtractCost and AddStock).
struct ResourceCost {
    int32_t an[kStockCount] = {};
    int32_t* Data() { return an; }
    const int32_t* Data() const { return an; }
};

// Seven amounts in vector-slot order. A new vector holds 500000 in every slot; every user
// clears it before filling it.
struct ResourceVector {
    static constexpr int32_t kFresh = 500000;
    int32_t an[kResourceVectorSlots] = {kFresh, kFresh, kFresh, kFresh, kFresh, kFresh, kFresh};
    void Clear();
};

// The market. The rates are the units of a resource one credit buys (n units are worth
// n / rate credits). They start at 1.0 with every match and are set by UpdateMarket.
extern float g_afMarketRates[kMarketRates];
// The match totals recorded by the last market update (only saved games read them).
extern int32_t g_anReferenceTotals[kResourceVectorSlots];
// Game time (ms) of the last market update; the slice loop keeps it.
extern uint32_t g_dwLastMarketUpdate;

// Rates 1.0, reference totals 500000.
void InitMarketRates();
void InitReferenceTotals();
// Before each match: the market starts afresh (rates 1.0, totals 500000); nothing of a
// previous match or program run decides a price.
void ResetMarket();
// Whether six rates are those in force or those the last update replaced: a trade message
// carries the rates it was built with, and no others are accepted.
bool IsTradeableRateSet(const float* pafRates);

// Resource bookkeeping. Codes: 3 steel, 2 ammunition, 8 fuel, 6 power, 9 coal, 5 iron ore,
// 4 phosnit.
// The cost slot of code 3, 2 or 8 takes the amount; any other code changes nothing.
void SetCostByCode(ResourceCost& cost, int nCode, int nAmount);
// The stock of code 3, 2 or 8; 0 for any other code.
int GetStockByCode(const ResourceCost& stocks, int nCode);
// The vector slot of a resource code, -1 for a code trade does not know.
int VectorSlotOfCode(int nCode);
// Adds the player's holdings (stocks, plants, mines, factories, loads) into the vector;
// destroyed holders are skipped. The vector is not cleared first. Nothing for a player
// number outside 0..7.
void AddPlayerHoldings(ResourceVector& sum, int nPlayer);
// AddPlayerHoldings for every player of the match.
void AddMatchHoldings(ResourceVector& sum);
void StoreReferenceTotals(const ResourceVector& totals);
// The market update: takes stock of the match and sets the rates.
void UpdateMarket();
// The narrower sum the computer player sells from: clears the vector, then the factories'
// reserves and the plants' and mines' products.
void GetProductionHoldings(int nPlayer, ResourceVector& sum);
// The trickle sale: every human player with the sale switched on sells his percentage of
// what each living coal, iron-ore and phosnit mine holds (mines below 100 units are left
// alone) at the market rates.
void SellTrickle();

// Wire formats ----------------------------------------------------------------------------
// 6/7: player i32 @12, building u16 @16, six f32 rates @18, vector @42; 70 bytes.
// 82: giver i32 @12, receiver i32 @16, credits i32 @20, building u16 @24, vector @26; 54 bytes.
// 106: player i32 @12, percentage i32 @16 (1..100), flag i32 @20 (0/1); 24 bytes.
// 107: new owner i32 @12, object u16 @16; 18 bytes.
constexpr int32_t kTradeMessageSize = 70;
constexpr int32_t kGiveResourcesSize = 54;
constexpr int32_t kPlayerValuesSize = 24;
constexpr int32_t kGiveUnitSize = 18;

// Message builders (the computer player, tests). The trade messages carry the current
// market rates; the sender field stays 0 for SendGameMessage to stamp.
std::vector<uint8_t> BuildTradeMessage(int32_t nType, int nPlayer, uint16_t oiBuilding, const ResourceVector& amounts);
std::vector<uint8_t> BuildGiveResourcesMessage(int nGiver, int nReceiver, int32_t nCredits, uint16_t oiBuilding,
                                               const ResourceVector& amounts);
std::vector<uint8_t> BuildPlayerValuesMessage(int nPlayer, int32_t nPercent, int32_t bOn);
std::vector<uint8_t> BuildGiveUnitMessage(int nNewOwner, uint16_t oiUnit);

// Command handlers, run in the slice on every machine with a message the validator has
// passed.
void OnCommandBuyResources(const CGameMessage* pMessage);
void OnCommandSellResources(const CGameMessage* pMessage);
void OnCommandGiveResources(const CGameMessage* pMessage);
void OnCommandGiveUnit(const CGameMessage* pMessage);
void OnCommandPlayerValues(const CGameMessage* pMessage);

// Moves the object from its owner's chains and per-kind lists to the new owner's (a
// construction truck also between the truck chains); its game-object children take the
// new owner's number. Object count, index and selection are the caller's business.
void ChangeOwner(CGameObject* pObject, int nNewOwner);

