/*
 * Runs the resource market and hands resources, credits and units from one player to another. The
 * Build functions pack a command into bytes and the OnCommand handlers read it back at the same
 * offsets, so each pair must change together. A trade message carries the rates in force when it
 * was built, and its handler reckons with those instead of the current ones. The holdings sums
 * walk the players' buildings and transporters, and UpdateMarket stores their total when it
 * switches the rates. Giving a unit moves it to a new index as well as a new owner, which is why
 * references to the old index are released first.
 */
#include "economy/Trade.h"

#include "ai/CompPlayer.h"

#include "interface/InterfaceSeams.h"
#include "units/Airfield.h"
#include "economy/Resources.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Slices.h"
#include "objects/Armed.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/Moveable.h"
#include "shell/GameText.h"

#include "3derr.h"
#include "3dmath.h"

#include <algorithm>
#include <cstdio>

// Units per credit: at a rate of 2.5, 100 credits buy 250 units and 250 units sell for 100
// credits.
float g_afMarketRates[kMarketRates];
// Holds kFresh in each slot until StoreReferenceTotals writes real sums over it.
int32_t g_anReferenceTotals[kResourceVectorSlots];

namespace {

// The resources trade handles, by vector slot: code, rate slot (-1 none).
struct TradeResource {
    int nCode;
    // A slot of -1 must never be used as an index into the rates; the market and gift orders leave
    // power out, and SellTrickle tests for it.
    int nRateSlot;
};
// The row number is itself the vector slot, as VectorSlotOfCode returns it and the VEC_ constants
// index this table. Moving a row therefore means changing those constants too.
constexpr TradeResource kByVectorSlot[kResourceVectorSlots] = {
    {RESOURCE_STEEL, RATE_STEEL},     {RESOURCE_AMMO, RATE_AMMO},         {RESOURCE_FUEL, RATE_FUEL},
    {RESOURCE_POWER, -1},             {RESOURCE_COAL, RATE_COAL},         {RESOURCE_IRON_ORE, RATE_IRON_ORE},
    {RESOURCE_PHOSNIT, RATE_PHOSNIT},
};
// The order of purchases and sales (steel, ammunition, fuel, coal, iron ore, phosnit) and
// of gifts (steel, ammunition, fuel, phosnit, iron ore, coal), as vector slots.
constexpr int kMarketOrder[kMarketRates] = {VEC_STEEL, VEC_AMMO, VEC_FUEL, VEC_COAL, VEC_IRON_ORE, VEC_PHOSNIT};
// OnCommandGiveResources indexes its arrays by position in this order, not by vector slot.
constexpr int kGiftOrder[kMarketRates] = {VEC_STEEL, VEC_AMMO, VEC_FUEL, VEC_PHOSNIT, VEC_IRON_ORE, VEC_COAL};

// The rates the market update sets, and those in force before it (a message built just
// before an update still carries them).
constexpr float kUpdatedRates[kMarketRates] = {0.6f, 0.8f, 2.5f, 10.0f, 7.5f, 5.0f};
float s_afPreviousRates[kMarketRates];

// The producer kinds found by name: steel works, ammunition factory and the three mines.
constexpr int kKindSteelWorks = KIND_STEEL_WORKS;
constexpr int kKindAmmoFactory = KIND_AMMUNITION_WORKS;
// The order the trickle sale takes in: iron-ore, coal and phosnit mines.
constexpr int kMineKinds[3] = {KIND_IRON_ORE_MINE, KIND_COAL_MINE, KIND_PHOSNIT_MINE};

constexpr uint32_t kTypeAirfield = 0x60103;
constexpr uint32_t kTypeShipyard = 0x60104;
constexpr uint32_t kTypeVehicleFactory = 0x60102;
constexpr uint32_t kTypeRefinery = 0x60105;
constexpr uint32_t kTypePowerStation = 0x60106;
constexpr uint32_t kTypeConstructionTruck = 0x202;
// At 100 units even the lowest setting of 1 percent takes a whole unit; a mine holding 99 is
// passed over.
constexpr int32_t kTrickleMinimum = 100;

// Notice texts.
enum : int {
    TEXT_GIFT = 33, TEXT_GIFT_RECEIVED = 34, TEXT_GIFT_CAME_BACK = 35, TEXT_GIFT_DELIVERED = 36,
    TEXT_PURCHASE_REFUSED = 37, TEXT_PURCHASE_DONE = 38, TEXT_SALE_DONE = 39,
};

// Guards the indexing of g_aPlayers; player numbers arrive in messages and may hold anything.
bool IsPlayerNumber(int nPlayer) { return nPlayer >= 0 && nPlayer < kPlayerCount; }

// A float amount back to an integer, truncated; nothing below 0 and nothing past the
// 32-bit range (a NaN gives 0).
int32_t TruncateAmount(float f)
{
    // Written as a negated comparison so that a NaN, for which every comparison is false, ends
    // here too.
    if (!(f > 0.0f)) return 0;
    // The limit is 2^31 because a float cannot hold INT32_MAX exactly; values from there up would
    // not fit the conversion.
    if (f >= 2147483648.0f) return INT32_MAX;
    return FloatToInt(f);
}

// a + b without leaving the 32-bit range.
int32_t AddClamped(int32_t a, int32_t b)
{
    // The sum is formed in 64 bits, where two 32-bit values cannot overflow, and only then cut to
    // range.
    const int64_t n = int64_t(a) + int64_t(b);
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

ResourceCost CreditsCost(int32_t nCredits)
{
    ResourceCost cost;
    cost.an[STOCK_CREDITS] = nCredits;
    return cost;
}


const char* Text(int nIndex)
{
    const char* psz = GetGameText(nIndex);
    // The result goes to a %s, which must not be given a null pointer.
    return psz ? psz : "";
}

void PostAmountNotice(int32_t nAmount, int nText)
{
    // A text longer than 255 characters is cut off by snprintf, not written past the buffer.
    char sz[256];
    snprintf(sz, sizeof sz, "%d %s", int(nAmount), Text(nText));
    EngineTrace("%d - Trade notice: %s", g_nAISlice, sz);
    PushRadioText(sz);
}

void PostGiftNotice(int nOther, int nText)
{
    char sz[256];
    snprintf(sz, sizeof sz, "%s %d %s", Text(TEXT_GIFT), nOther, Text(nText));
    PushRadioText(sz);
}

// The holder fields of an object; all empty for an object that holds nothing.
ResourceHolderFields HolderFields(CGameObject* pObject)
{
    ResourceHolderFields fields;
    if (CResourceHolder* pHolder = AsResourceHolder(pObject)) pHolder->GetResourceFields(&fields);
    return fields;
}

int32_t Remaining(const ResourceHolderFields& f) { return f.pnRemaining ? *f.pnRemaining : 0; }
// A building without input reserves, or a code outside the table, counts as 0, so callers need not
// know what kind of holder they have.
int32_t InputReserve(const ResourceHolderFields& f, int nCode)
{
    return f.panInputReserves && nCode >= 0 && nCode < kResourceCodes ? f.panInputReserves[nCode] : 0;
}

void AddToSlot(ResourceVector& sum, int nSlot, int32_t nAmount)
{
    // Drops the -1 that VectorSlotOfCode gives for an unknown code, so callers can pass its answer
    // straight on.
    if (nSlot >= 0 && nSlot < kResourceVectorSlots) sum.an[nSlot] = AddClamped(sum.an[nSlot], nAmount);
}

// Calls fn for each living object of the player's unit record (no record: none).
template <typename Fn>
void ForEachLivingOfSpec(int nPlayer, int nSpecIndex, Fn fn)
{
    // A negative index means the player has no such unit record; that is normal and counts as no
    // objects.
    if (nSpecIndex < 0) return;
    for (CGameObject* pObject : GetPlayerObjectsOfSpec(nPlayer, nSpecIndex))
        if (pObject && !(pObject->State & STATE_DESTROYED)) fn(pObject);
}
template <typename Fn>
void ForEachLivingOfType(int nPlayer, uint32_t dwType, Fn fn)
{
    ForEachLivingOfSpec(nPlayer, GetSpecIndexForType(int32_t(dwType), nPlayer), fn);
}
template <typename Fn>
void ForEachLivingOfKind(int nPlayer, int nKind, Fn fn)
{
    ForEachLivingOfSpec(nPlayer, GetSpecIndexForKind(nKind, nPlayer), fn);
}

// The holders both sums share: the factories' and airfield's reserves and the products of
// the refineries, mines, steel works and ammunition factories. A mine's product goes to the
// slot of what it mines.
void AddProductionHoldings(ResourceVector& sum, int nPlayer, bool bInputs)
{
    // These reserves are counted whatever bInputs says; the flag decides only about the works
    // further down and the power stations.
    for (uint32_t dwType : {kTypeShipyard, kTypeVehicleFactory, kTypeAirfield})
        ForEachLivingOfType(nPlayer, dwType, [&](CGameObject* p) {
            const ResourceHolderFields f = HolderFields(p);
            AddToSlot(sum, VEC_STEEL, InputReserve(f, RESOURCE_STEEL));
            AddToSlot(sum, VEC_AMMO, InputReserve(f, RESOURCE_AMMO));
            AddToSlot(sum, VEC_FUEL, InputReserve(f, RESOURCE_FUEL));
        });
    ForEachLivingOfType(nPlayer, kTypeRefinery,
                        [&](CGameObject* p) { AddToSlot(sum, VEC_FUEL, Remaining(HolderFields(p))); });
    for (int nKind : kMineKinds)
        ForEachLivingOfKind(nPlayer, nKind, [&](CGameObject* p) {
            // The slot comes from the product code of the mine itself, not from the kind being
            // walked.
            const ResourceHolderFields f = HolderFields(p);
            AddToSlot(sum, VectorSlotOfCode(f.nProduct), Remaining(f));
        });
    ForEachLivingOfKind(nPlayer, kKindSteelWorks, [&](CGameObject* p) {
        const ResourceHolderFields f = HolderFields(p);
        AddToSlot(sum, VEC_STEEL, Remaining(f));
        // Without bInputs only the finished steel counts, not the coal and ore waiting to become
        // steel.
        if (!bInputs) return;
        AddToSlot(sum, VEC_COAL, InputReserve(f, RESOURCE_COAL));
        AddToSlot(sum, VEC_IRON_ORE, InputReserve(f, RESOURCE_IRON_ORE));
    });
    // Without bInputs the power stations are left out altogether, their power as well as their
    // coal.
    if (bInputs)
        ForEachLivingOfType(nPlayer, kTypePowerStation, [&](CGameObject* p) {
            const ResourceHolderFields f = HolderFields(p);
            AddToSlot(sum, VEC_POWER, Remaining(f));
            AddToSlot(sum, VEC_COAL, InputReserve(f, RESOURCE_COAL));
        });
    ForEachLivingOfKind(nPlayer, kKindAmmoFactory, [&](CGameObject* p) {
        const ResourceHolderFields f = HolderFields(p);
        AddToSlot(sum, VEC_AMMO, Remaining(f));
        if (!bInputs) return;
        AddToSlot(sum, VEC_STEEL, InputReserve(f, RESOURCE_STEEL));
        AddToSlot(sum, VEC_PHOSNIT, InputReserve(f, RESOURCE_PHOSNIT));
    });
}

// The building a trade of the player starts with: the named one when it is the player's
// own and standing, else none.
uint16_t OwnBuilding(int nPlayer, uint16_t oiBuilding)
{
    // A building that fails the test does not cancel the trade: the handlers carry on with
    // kNoObject in its place.
    if (oiBuilding == kNoObject) return kNoObject;
    const CGameObject* pBuilding = GetGameObject(oiBuilding);
    if (pBuilding && int(pBuilding->m_wPlayer) == nPlayer && !(pBuilding->State & STATE_DESTROYED)) return oiBuilding;
    EngineTrace("%d - Trade of player %d: building %d is not his, none used", g_nAISlice, nPlayer, int(oiBuilding));
    return kNoObject;
}

// nVector is the byte offset where the vector begins in the message: 42 in a trade, 26 in a gift.
int32_t VectorAt(const CGameMessage* pMessage, size_t nVector, int nSlot)
{
    return ReadMessageI32(pMessage, nVector + 4 * size_t(nSlot));
}

// The type sits at byte 0 and the size at byte 4. Bytes 8 to 11 stay zero here, and the builders
// put their own fields from byte 12 on.
std::vector<uint8_t> NewMessage(int32_t nType, int32_t nSize)
{
    std::vector<uint8_t> msg(size_t(nSize), 0);
    WriteMessageI32(msg.data(), 0, nType);
    WriteMessageI32(msg.data(), 4, nSize);
    return msg;
}

// One 32-bit value for each slot, power included, so the place of a slot does not depend on the
// order of trade; VectorAt relies on that.
void WriteVector(std::vector<uint8_t>& msg, size_t nOffset, const ResourceVector& v)
{
    for (int i = 0; i < kResourceVectorSlots; ++i) WriteMessageI32(msg.data(), nOffset + 4 * size_t(i), v.an[i]);
}

} // namespace

// ---- Market ------------------------------------------------------------------------------

void ResourceVector::Clear() { std::fill(std::begin(an), std::end(an), 0); }

// At 1.0 a credit and a unit are worth the same, until the first UpdateMarket.
void InitMarketRates() { std::fill(std::begin(g_afMarketRates), std::end(g_afMarketRates), 1.0f); }

void InitReferenceTotals()
{
    std::fill(std::begin(g_anReferenceTotals), std::end(g_anReferenceTotals), ResourceVector::kFresh);
}

// The previous rates are copied after the reset, so a new match begins with both sets equal and no
// rates of the last match remain acceptable.
void ResetMarket()
{
    InitMarketRates();
    InitReferenceTotals();
    std::copy(std::begin(g_afMarketRates), std::end(g_afMarketRates), s_afPreviousRates);
}

namespace {
// The program starts with the market of a new match.
struct MarketStart {
    // Runs before main. The arrays it fills have no constructors that could run later and undo it.
    MarketStart() { ResetMarket(); }
} s_MarketStart;
} // namespace

// The set is compared as a whole and exactly: five current rates with one previous one match
// neither set, and a NaN matches nothing.
bool IsTradeableRateSet(const float* pafRates)
{
    auto same = [pafRates](const float* pafKnown) {
        for (int i = 0; i < kMarketRates; ++i)
            if (!(pafRates[i] == pafKnown[i])) return false;
        return true;
    };
    return same(g_afMarketRates) || same(s_afPreviousRates);
}

void StoreReferenceTotals(const ResourceVector& totals)
{
    std::copy(std::begin(totals.an), std::end(totals.an), g_anReferenceTotals);
}

// The current rates must be saved before they are overwritten, or both sets would be the same and
// a message built just before the update would match neither. The new rates are fixed numbers; the
// holdings do not influence them and are only stored as reference. After a second update the
// starting rates of 1.0 are in neither set.
void UpdateMarket()
{
    ResourceVector totals;
    // AddMatchHoldings adds to what it is given, so the vector has to start at zero.
    totals.Clear();
    AddMatchHoldings(totals);
    std::copy(std::begin(g_afMarketRates), std::end(g_afMarketRates), s_afPreviousRates);
    std::copy(std::begin(kUpdatedRates), std::end(kUpdatedRates), g_afMarketRates);
    StoreReferenceTotals(totals);
}

// ---- Bookkeeping -------------------------------------------------------------------------

void SetCostByCode(ResourceCost& cost, int nCode, int nAmount)
{
    const int nSlot = GetStockSlotOfCode(nCode);
    // A code without a stock slot leaves the cost unchanged.
    if (nSlot >= 0) cost.an[nSlot] = nAmount;
}

int GetStockByCode(const ResourceCost& stocks, int nCode)
{
    const int nSlot = GetStockSlotOfCode(nCode);
    return nSlot >= 0 ? stocks.an[nSlot] : 0;
}

int VectorSlotOfCode(int nCode)
{
    for (int i = 0; i < kResourceVectorSlots; ++i)
        if (kByVectorSlot[i].nCode == nCode) return i;
    return -1;
}

void AddPlayerHoldings(ResourceVector& sum, int nPlayer)
{
    if (!IsPlayerNumber(nPlayer)) return;
    const CPlayer& player = g_aPlayers[nPlayer];
    // The stock index serves directly as the vector slot, so the STOCK_ and VEC_ numbers from
    // steel to power must stay the same.
    for (int i = STOCK_STEEL; i <= STOCK_POWER; ++i) AddToSlot(sum, i, player.m_anStocks[i]);
    AddProductionHoldings(sum, nPlayer, true);
    ForEachLivingOfType(nPlayer, uint32_t(kTypeResourceTransporter), [&](CGameObject* p) {
        const ResourceHolderFields f = HolderFields(p);
        if (!f.pnLoad || *f.pnLoad <= 0) return;
        // Any other code on a resource transporter, fuel for instance, is not counted; fuel is
        // counted on the fuel transporters below.
        switch (f.nLoadCode) {
        case RESOURCE_AMMO: case RESOURCE_STEEL: case RESOURCE_PHOSNIT: case RESOURCE_IRON_ORE: case RESOURCE_COAL:
            AddToSlot(sum, VectorSlotOfCode(f.nLoadCode), *f.pnLoad);
            break;
        default: break;
        }
    });
    ForEachLivingOfType(nPlayer, uint32_t(kTypeFuelTransporter), [&](CGameObject* p) {
        const ResourceHolderFields f = HolderFields(p);
        if (f.pnLoad && *f.pnLoad > 0 && f.nLoadCode == RESOURCE_FUEL) AddToSlot(sum, VEC_FUEL, *f.pnLoad);
    });
}

void AddMatchHoldings(ResourceVector& sum)
{
    // Assumes that the players in the match hold the lowest numbers. The cap keeps the loop inside
    // g_aPlayers.
    const int nPlayers = std::min(int(g_nHumanPlayers + g_nComputerPlayers), kPlayerCount);
    for (int i = 0; i < nPlayers; ++i) AddPlayerHoldings(sum, i);
}

void GetProductionHoldings(int nPlayer, ResourceVector& sum)
{
    // Clears the sum itself, unlike AddPlayerHoldings, so an invalid player number gives all
    // zeros.
    sum.Clear();
    if (IsPlayerNumber(nPlayer)) AddProductionHoldings(sum, nPlayer, false);
}

// Takes the chosen percentage out of each mine of a human player with automatic sale on and pays
// for it at the current rates. With 5 percent and 1250 units in a mine, 62.5 is truncated to 62
// and 1188 stay; at a rate of 10 those 62 bring 6 credits.
void SellTrickle()
{
    const int nPlayers = std::min(int(g_nHumanPlayers + g_nComputerPlayers), kPlayerCount);
    for (int nPlayer = 0; nPlayer < nPlayers; ++nPlayer) {
        CPlayer& player = g_aPlayers[nPlayer];
        if (player.m_bComputer || !player.m_bAutoSale) continue;
        // A percentage outside 1..100 never reaches the record through the command; one
        // that did anyway sells nothing rather than more than a mine holds.
        const int32_t nPercent = player.m_nAutoSalePercent;
        if (nPercent < 1 || nPercent > 100) continue;
        // Declared inside the player loop so that each player is paid for his own mines only.
        int32_t anTaken[kResourceVectorSlots] = {};
        for (int nKind : kMineKinds)
            ForEachLivingOfKind(nPlayer, nKind, [&](CGameObject* p) {
                // The fields carry pointers into the mine, so the subtraction below changes its
                // real store.
                const ResourceHolderFields f = HolderFields(p);
                const int nSlot = VectorSlotOfCode(f.nProduct);
                if (!f.pnRemaining || nSlot < 0 || kByVectorSlot[nSlot].nRateSlot < 0) return;
                if (*f.pnRemaining < kTrickleMinimum) return;
                // p x amount / 100: exact for every percentage and store below 2^24 / 100.
                const int32_t nTake =
                    TruncateAmount(float(nPercent) * float(*f.pnRemaining) / 100.0f);
                *f.pnRemaining -= nTake;
                anTaken[nSlot] = AddClamped(anTaken[nSlot], nTake);
            });
        int32_t nCredits = 0;
        // Units are added up over the mines before dividing, so a fraction is lost once per
        // resource and not once per mine: two lots of 65 at a rate of 10 bring 13 credits, where
        // single sales would bring 6 each.
        for (int nSlot : {VEC_COAL, VEC_IRON_ORE, VEC_PHOSNIT}) {
            if (anTaken[nSlot] <= 0) continue;
            const float fRate = g_afMarketRates[kByVectorSlot[nSlot].nRateSlot];
            nCredits = AddClamped(nCredits, TruncateAmount(float(anTaken[nSlot]) / fRate));
        }
        const ResourceCost credits = CreditsCost(nCredits);
        player.AddStock(credits.Data());
    }
}

// ---- Messages ----------------------------------------------------------------------------

std::vector<uint8_t> BuildTradeMessage(int32_t nType, int nPlayer, uint16_t oiBuilding, const ResourceVector& amounts)
{
    // The player is at 12, the building at 16, six rates at 18 to 41 and the amounts from 42. The
    // 2-byte building id leaves the rates and amounts off 4-byte boundaries, so they go through
    // the read and write helpers. A purchase carries credits to spend in the amounts, a sale
    // carries units.
    std::vector<uint8_t> msg = NewMessage(nType, kTradeMessageSize);
    WriteMessageI32(msg.data(), 12, nPlayer);
    WriteMessageU16(msg.data(), 16, oiBuilding);
    for (int i = 0; i < kMarketRates; ++i) WriteMessageF32(msg.data(), 18 + 4 * size_t(i), g_afMarketRates[i]);
    WriteVector(msg, 42, amounts);
    return msg;
}

std::vector<uint8_t> BuildGiveResourcesMessage(int nGiver, int nReceiver, int32_t nCredits, uint16_t oiBuilding,
                                               const ResourceVector& amounts)
{
    // With the credits at 20 and the 2-byte building id at 24, the amounts begin at 26 here and
    // not at 42.
    std::vector<uint8_t> msg = NewMessage(CMD_GIVE_RESOURCES, kGiveResourcesSize);
    WriteMessageI32(msg.data(), 12, nGiver);
    WriteMessageI32(msg.data(), 16, nReceiver);
    WriteMessageI32(msg.data(), 20, nCredits);
    WriteMessageU16(msg.data(), 24, oiBuilding);
    WriteVector(msg, 26, amounts);
    return msg;
}

std::vector<uint8_t> BuildPlayerValuesMessage(int nPlayer, int32_t nPercent, int32_t bOn)
{
    // The percentage is packed as given; its range is tested by the handler.
    std::vector<uint8_t> msg = NewMessage(CMD_PLAYER_VALUES, kPlayerValuesSize);
    WriteMessageI32(msg.data(), 12, nPlayer);
    WriteMessageI32(msg.data(), 16, nPercent);
    WriteMessageI32(msg.data(), 20, bOn);
    return msg;
}

// Only the new owner is sent. The handler takes the old one from the unit itself when the command
// is carried out.
std::vector<uint8_t> BuildGiveUnitMessage(int nNewOwner, uint16_t oiUnit)
{
    std::vector<uint8_t> msg = NewMessage(CMD_GIVE_UNIT, kGiveUnitSize);
    WriteMessageI32(msg.data(), 12, nNewOwner);
    WriteMessageU16(msg.data(), 16, oiUnit);
    return msg;
}

// ---- Commands ----------------------------------------------------------------------------

void OnCommandBuyResources(const CGameMessage* pMessage)
{
    const int nPlayer = ReadMessageI32(pMessage, 12);
    if (!IsPlayerNumber(nPlayer)) return;
    CPlayer& player = g_aPlayers[nPlayer];
    const uint16_t oiBuilding = OwnBuilding(nPlayer, ReadMessageU16(pMessage, 16));
    float afRates[kMarketRates];
    for (int i = 0; i < kMarketRates; ++i) afRates[i] = ReadMessageF32(pMessage, 18 + 4 * size_t(i));

    // Summed in 64 bits because several large 32-bit amounts could overflow. Negative amounts
    // count as 0, so one cannot lower the total and get the others past the check.
    int64_t nTotal = 0;
    for (int nSlot : kMarketOrder) nTotal += std::max(0, VectorAt(pMessage, 42, nSlot));
    const int32_t nCredits = player.m_anStocks[STOCK_CREDITS];
    // The purchase is refused as a whole when the credits do not cover all of it; nothing is
    // bought in part for lack of money. An unlimited stock passes without comparison.
    if (nCredits != kUnlimitedStock && nCredits < nTotal) {
        if (nPlayer == int(g_nLocalPlayer)) PushRadioText(Text(TEXT_PURCHASE_REFUSED));
        return;
    }
    int32_t nSpent = 0;
    for (int nSlot : kMarketOrder) {
        const float fRate = afRates[kByVectorSlot[nSlot].nRateSlot];
        const int32_t nCredit = VectorAt(pMessage, 42, nSlot);
        // A rate of zero, below zero or NaN skips the resource, which also protects the division
        // below.
        if (nCredit <= 0 || !(fRate > 0.0f)) continue;
        const int32_t nUnits = TruncateAmount(float(nCredit) * fRate);
        const int32_t nStored = StoreBoughtResource(kByVectorSlot[nSlot].nCode, nUnits, nPlayer, oiBuilding);
        // The charge follows what was stored, not what was asked: 100 credits at 2.5 ask for 250
        // units, and if only 200 are stored, 80 credits are added. The fraction is dropped at each
        // resource.
        nSpent = TruncateAmount(float(nStored) / fRate + float(nSpent));
    }
    const ResourceCost cost = CreditsCost(nSpent);
    player.SubtractCost(cost.Data());
    if (nPlayer == int(g_nLocalPlayer)) PostAmountNotice(nSpent, TEXT_PURCHASE_DONE);
}

// The mirror of a purchase: the amounts are units, and the pay is units divided by rate. If 300
// are offered and 120 taken at a rate of 7.5, the seller gets 16 credits.
void OnCommandSellResources(const CGameMessage* pMessage)
{
    const int nPlayer = ReadMessageI32(pMessage, 12);
    if (!IsPlayerNumber(nPlayer)) return;
    const uint16_t oiBuilding = OwnBuilding(nPlayer, ReadMessageU16(pMessage, 16));
    int32_t nEarned = 0;
    for (int nSlot : kMarketOrder) {
        const float fRate = ReadMessageF32(pMessage, 18 + 4 * size_t(kByVectorSlot[nSlot].nRateSlot));
        const int32_t nUnits = VectorAt(pMessage, 42, nSlot);
        if (nUnits <= 0 || !(fRate > 0.0f)) continue;
        const int32_t nTaken = TakeResourceForSale(kByVectorSlot[nSlot].nCode, nUnits, nPlayer, oiBuilding);
        nEarned = TruncateAmount(float(nTaken) / fRate + float(nEarned));
    }
    const ResourceCost earned = CreditsCost(nEarned);
    g_aPlayers[nPlayer].AddStock(earned.Data());
    if (nPlayer == int(g_nLocalPlayer)) PostAmountNotice(nEarned, TEXT_SALE_DONE);
}

// Works in three passes: take everything from the giver, deliver to the receiver, then return what
// did not fit. Credits follow separately.
void OnCommandGiveResources(const CGameMessage* pMessage)
{
    const int nGiver = ReadMessageI32(pMessage, 12);
    const int nReceiver = ReadMessageI32(pMessage, 16);
    if (!IsPlayerNumber(nGiver) || !IsPlayerNumber(nReceiver)) return;
    const int32_t nCredits = ReadMessageI32(pMessage, 20);
    const uint16_t oiBuilding = OwnBuilding(nGiver, ReadMessageU16(pMessage, 24));

    int32_t anTaken[kMarketRates] = {};
    int32_t anBack[kMarketRates] = {};
    for (int i = 0; i < kMarketRates; ++i) {
        const int nSlot = kGiftOrder[i];
        const int32_t nAmount = std::max(0, VectorAt(pMessage, 26, nSlot));
        // MoveResource answers the part it did not move, so 500 asked with an answer of 120 means
        // 380 taken. A positive amount takes out, a negative one puts in.
        anTaken[i] = nAmount - MoveResource(kByVectorSlot[nSlot].nCode, oiBuilding, nAmount, nGiver, 1);
    }
    bool bCameBack = false;
    for (int i = 0; i < kMarketRates; ++i) {
        // The receiver gets no building named, since the one in the message belongs to the giver.
        anBack[i] = MoveResource(kByVectorSlot[kGiftOrder[i]].nCode, kNoObject, -anTaken[i], nReceiver, 1);
        if (anBack[i] != 0) bCameBack = true;
    }
    // The remainder is passed on with its sign unchanged, so it is put back with the giver at the
    // building it was to come from.
    if (bCameBack)
        for (int i = 0; i < kMarketRates; ++i)
            MoveResource(kByVectorSlot[kGiftOrder[i]].nCode, oiBuilding, anBack[i], nGiver, 1);
    if (nCredits > 0) {
        const int32_t nHeld = g_aPlayers[nGiver].m_anStocks[STOCK_CREDITS];
        // The unlimited mark is tested first because it is no real amount. Otherwise the gift is
        // cut to what is held: 500 asked with 200 held moves 200, and a negative balance moves
        // nothing.
        const int32_t nMoved = nHeld == kUnlimitedStock ? nCredits : std::min(nCredits, std::max(0, nHeld));
        const ResourceCost moved = CreditsCost(nMoved);
        g_aPlayers[nGiver].SubtractCost(moved.Data());
        g_aPlayers[nReceiver].AddStock(moved.Data());
    }
    // Only the two players concerned get a notice; the receiver's comes first in the test.
    if (nReceiver == int(g_nLocalPlayer)) PostGiftNotice(nGiver, TEXT_GIFT_RECEIVED);
    else if (nGiver == int(g_nLocalPlayer))
        PostGiftNotice(nReceiver, bCameBack ? TEXT_GIFT_CAME_BACK : TEXT_GIFT_DELIVERED);
}

void OnCommandPlayerValues(const CGameMessage* pMessage)
{
    const int nPlayer = ReadMessageI32(pMessage, 12);
    const int32_t nPercent = ReadMessageI32(pMessage, 16);
    const int32_t bOn = ReadMessageI32(pMessage, 20);
    // A percentage out of range drops the whole command, the switch included, so even turning the
    // sale off needs a value from 1 to 100.
    if (!IsPlayerNumber(nPlayer) || nPercent < 1 || nPercent > 100) return;
    g_aPlayers[nPlayer].m_nAutoSalePercent = nPercent;
    g_aPlayers[nPlayer].m_bAutoSale = bOn ? 1 : 0;
}

// Moves the object between the lists of both players, taking it out under the old number before
// the new one is written. The object's index and the players' object counts are not touched;
// OnCommandGiveUnit changes those around this call.
void ChangeOwner(CGameObject* pObject, int nNewOwner)
{
    if (!pObject || !IsPlayerNumber(nNewOwner)) return;
    const int nOldOwner = pObject->m_wPlayer;
    const bool bTruck = pObject->Type == kTypeConstructionTruck;
    // Stays null for anything but a truck, and then both truck lists are left alone.
    ConstructionTruck* pTruck = bTruck ? dynamic_cast<ConstructionTruck*>(pObject) : nullptr;
    if (IsPlayerNumber(nOldOwner)) {
        CPlayer& old = g_aPlayers[nOldOwner];
        old.RemoveObject(pObject);
        old.m_ObjectsBySpec.Remove(pObject);
        if (pTruck) old.RemoveConstructionTruck(pTruck);
    }
    pObject->m_wPlayer = uint16_t(nNewOwner);
    CPlayer& owner = g_aPlayers[nNewOwner];
    owner.AddObject(pObject);
    owner.m_ObjectsBySpec.Add(pObject);
    if (pTruck) owner.AddConstructionTruck(pTruck);
    int nSteps = 0;
    // Direct children only get the new player number; they are not entered in the players' lists.
    // The step limit ends the walk should the sibling chain run in a circle.
    for (CGameObject* pChild = pObject->GetFirstGameObjectChild(); pChild;
         pChild = CGameObject::NextGameObjectSibling(pChild)) {
        if (++nSteps > kLoopSentryLimit) break;
        pChild->m_wPlayer = uint16_t(nNewOwner);
    }
}

// The order matters: secure a free index, let everyone drop the old one, then move the unit in the
// table, change its owner and give it new orders. Up to the index check nothing has been changed,
// so a refusal leaves the unit as it was.
void OnCommandGiveUnit(const CGameMessage* pMessage)
{
    const int nNewOwner = ReadMessageI32(pMessage, 12);
    const uint16_t oiOld = ReadMessageU16(pMessage, 16);
    if (!IsPlayerNumber(nNewOwner) || oiOld == kNoObject) return;
    CGameObject* pObject = GetGameObject(oiOld);
    if (!pObject) return;
    const int nOldOwner = pObject->m_wPlayer;
    if (!IsPlayerNumber(nOldOwner) || nOldOwner == nNewOwner) return;
    // A free index of the new owner's range comes first: without one the gift is refused.
    const uint16_t oiNew = GetNextObjectId(nNewOwner);
    // The range is tested before the table is indexed, and an occupied place is refused so that no
    // other object is overwritten.
    if (oiNew == kNoObject || oiNew >= kMaxObjects || g_apObjects[oiNew]) {
        EngineTrace("%d - Unit %d not given: player %d has no free index", g_nAISlice, int(oiOld), nNewOwner);
        return;
    }
    pObject->StopLoopSound();
    // Selection and render callback are cleared while the unit still has its old index and owner.
    if (nOldOwner == int(g_nLocalPlayer)) {
        DeselectObject(pObject);
        if (pObject->HasRenderCallback()) pObject->ClearRenderCallback();
    }
    // Whoever kept the old index (door queues, pick-up lists, enemy records) lets it go as
    // if the unit had left the match; its own parts go with it and are not told.
    int nSteps = 0;
    for (CGameObject* p = GetFirstGameObject(); p; p = p->m_pNextObject) {
        if (++nSteps > kLoopSentryLimit) break;
        if (p != pObject && p->pParent != pObject) p->OnObjectRemoved(pObject);
    }
    // The computer players' tasks and targets knew it under its old owner and index: the old
    // owner's task lets it go and every target that listed it drops it (a slot kept across the
    // change would be read as the new owner's task).
    ReleaseObjectAISlots(pObject);
    --g_aPlayers[nOldOwner].m_nObjectCount;
    // The table and m_oi change together, so that looking up the unit's own index finds it again.
    // This has to wait until the calls above are through, since they work with the old index.
    g_apObjects[oiNew] = pObject;
    g_apObjects[oiOld] = nullptr;
    pObject->m_oi = oiNew;
    ChangeOwner(pObject, nNewOwner);
    ++g_aPlayers[nNewOwner].m_nObjectCount;

    // The new owner's start position becomes the unit's defence position and, if it can navigate,
    // its destination.
    const Vec3 vHome = g_aPlayers[nNewOwner].m_vStartPosition;
    if (HasType(pObject->Type, TYPE_ARMED | TYPE_MOVING))
        if (CArmed* pArmed = dynamic_cast<CArmed*>(pObject)) pArmed->SetDefencePosition(&vHome);
    if (pObject->Type & TYPE_MOVING)
        if (CMoveable* pMover = dynamic_cast<CMoveable*>(pObject); pMover && pMover->HasNavigator())
            pMover->m_Navigator.MoveTo(&vHome, 0.0f, 10.0f, 2);
    if (HasType(pObject->Type, TYPE_AIRCRAFT)) {
        // Cleared first, so an aircraft whose new owner has no airfield ends up with no parent and
        // not with that of the old owner.
        pObject->m_oiParent = kNoObject;
        if (const CGameObject* pAirfield = FindPlayerAirfield(nNewOwner)) pObject->m_oiParent = pAirfield->m_oi;
    }
    if (nNewOwner == int(g_nLocalPlayer)) pObject->Show();
    // Holds the last giver, not the first owner: a unit passed from player 0 to 1 and then to 2
    // ends with 1 here.
    pObject->m_nOriginalOwner = nOldOwner;
    pObject->m_bGivenUnit = 1;
    g_bObjectSetChanged = true;
    EngineTrace("%d - Unit %d (type 0x%X) of player %d given to player %d as %d", g_nAISlice, int(oiOld),
                unsigned(pObject->Type), nOldOwner, nNewOwner, int(oiNew));
}
