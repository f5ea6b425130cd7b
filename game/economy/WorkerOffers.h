// What hiring workers and buying buildings and infantry cost: the price of a worker offer
// and the offer a buyer with a given purse takes, and the prices of buildings and infantry,
// which grow with the number of the kind the player already has. Game commands and the
// computer player compute them the same way on every machine.
#pragma once

#include <cstdint>

struct OfferRecord;

// 7 x (trunc(q1 / 100 x 200) + trunc(q2 / 100 x 250) + trunc(q3 / 100 x 150) + q4) of an
// offer: q1 its first quality (fValueA), q2 its second (nPercent2), q3 its third
// (nPercent1), q4 its fourth (nPercent3); each quotient in single precision.
int32_t WorkerOfferPrice(const OfferRecord& offer);
// The price of the offer in that slot of the offer list; 0 for a slot that holds none.
int32_t GetWorkerOfferPrice(int nIndex);
// The slot of the most expensive offer the player can afford with his credits, the first
// of equally priced ones; -1 when none (or for a player outside 0..7).
int ChooseWorkerOffer(int nPlayer);

// trunc((price + 3000 x n x n) x 1.3 + 2000): the sum in single precision times the single
// 1.3, then 2000 added in double.
int32_t BuildingPrice(int32_t n, int32_t nPrice);
// price + 230 x n x n.
int32_t ManPrice(int32_t n, int32_t nPrice);
// How many of a building kind count for its price: the player's objects of the unit record
// and his live construction trucks that carry a building of the same type; for extractors
// and processing plants every building and truck of that type with the same product.
int CountPlayerBuildings(int nPlayer, int nSpecIndex);
// The price the player pays for a building (category 6) or infantry (category 5) unit
// record, 0x8801 kinds included; *pnCounted (may be null) gets the n of the price. Any
// other unit record costs its price; -1 for an index without a record.
int32_t GetPurchasePrice(int nPlayer, int nSpecIndex, int* pnCounted);
