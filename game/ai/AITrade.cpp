// Resource trading of the computer player: selling from its stores above a reserve and
// refilling the stores of its steel works, ammunition works and oil refinery from surplus
// credits, through the market's sell (7) and buy (6) commands.
#include "AIBaseSupport.h"
#include "AIOrders.h"
#include "CompPlayer.h"

#include "economy/Resources.h"
#include "economy/Trade.h"
#include "match/GameMessage.h"
#include "match/Player.h"
#include "objects/GameObject.h"

#include <algorithm>
#include <vector>

namespace {

// What the computer player keeps of its credits when it buys.
constexpr int32_t kBuyCreditReserve = 150000;
// The stores the purchases fill: steel works, ammunition works, oil refinery.
constexpr int32_t kSteelTarget = 100000;
constexpr int32_t kAmmunitionTarget = 20000;
constexpr int32_t kFuelTarget = 1000;

int32_t PlayerCredits(int nPlayer) { return AICredits(nPlayer); }

// The building's own stock (its Remaining); 0 for an object that holds none.
int32_t RemainingOf(CGameObject* pBuilding)
{
    CResourceHolder* pHolder = AsResourceHolder(pBuilding);
    if (!pHolder) return 0;
    ResourceHolderFields fields;
    pHolder->GetResourceFields(&fields);
    return fields.pnRemaining ? *fields.pnRemaining : 0;
}

void IssueTrade(int32_t nType, int nPlayer, const ResourceVector& amounts)
{
    const std::vector<uint8_t> message = BuildTradeMessage(nType, nPlayer, kNoObject, amounts);
    IssueComputerOrder(reinterpret_cast<const CGameMessage*>(message.data()));
}

} // namespace

ResourceVector AISaleAmounts(const ResourceVector& stocks, int nReserveSplit, int nReserveWhole)
{
    ResourceVector amounts;
    amounts.Clear();
    auto atLeastZero = [](int64_t n) { return int32_t(std::max<int64_t>(0, n)); };
    amounts.an[VEC_STEEL] = atLeastZero((int64_t(stocks.an[VEC_STEEL]) - nReserveSplit) / 6);
    amounts.an[VEC_AMMO] = atLeastZero((int64_t(stocks.an[VEC_AMMO]) - nReserveSplit) / 6);
    amounts.an[VEC_FUEL] = atLeastZero(int64_t(stocks.an[VEC_FUEL]) - nReserveWhole);
    amounts.an[VEC_POWER] = 0;   // never traded
    for (int i : {int(VEC_COAL), int(VEC_IRON_ORE), int(VEC_PHOSNIT)})
        amounts.an[i] = atLeastZero(int64_t(stocks.an[i]) - nReserveWhole);
    return amounts;
}

bool AIPurchaseAmounts(int32_t nCredits, const int32_t anRemaining[3], ResourceVector* pAmounts)
{
    pAmounts->Clear();
    int64_t nBudget = std::max<int64_t>(0, int64_t(nCredits) - kBuyCreditReserve);
    if (nBudget == 0) return false;
    const int32_t anTarget[3] = {kSteelTarget, kAmmunitionTarget, kFuelTarget};
    const int anSlot[3] = {VEC_STEEL, VEC_AMMO, VEC_FUEL};
    for (int i = 0; i < 3; ++i) {
        // A missing building (-1) adds nothing; the budget decides only whether the next
        // building is considered, it does not cap the amounts.
        if (anRemaining[i] < 0 || (i > 0 && nBudget <= 0)) continue;
        pAmounts->an[anSlot[i]] = std::max(0, anTarget[i] - anRemaining[i]);
        nBudget -= pAmounts->an[anSlot[i]];
    }
    return true;
}

int CCompPlayer::SellResources(int nReserveSplit, int nReserveWhole)
{
    if (m_nPlayer < 0 || m_nPlayer >= kPlayerCount) return 1;
    ResourceVector stocks;
    GetProductionHoldings(m_nPlayer, stocks);
    IssueTrade(CMD_SELL_RESOURCES, m_nPlayer, AISaleAmounts(stocks, nReserveSplit, nReserveWhole));
    return 1;
}

int CCompPlayer::BuyResources()
{
    if (m_nPlayer < 0 || m_nPlayer >= kPlayerCount) return 0;
    const uint16_t aoi[3] = {m_aoiStandardBuilding[0], m_aoiStandardBuilding[1], m_oiOilRefinery};
    int32_t anRemaining[3];
    for (int i = 0; i < 3; ++i) {
        CGameObject* pBuilding = AILiveObject(aoi[i]);
        anRemaining[i] = pBuilding ? std::max(0, RemainingOf(pBuilding)) : -1;
    }
    ResourceVector amounts;
    if (!AIPurchaseAmounts(PlayerCredits(m_nPlayer), anRemaining, &amounts)) return 0;
    IssueTrade(CMD_BUY_RESOURCES, m_nPlayer, amounts);
    return 1;
}
