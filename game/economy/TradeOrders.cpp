// The trade commands' handlers and the validator's rows for them: a trade acts only for
// its sender, between players of the match, with amounts that are not negative and at the
// market's own rates.
#include "economy/Trade.h"

#include "match/CommandValidator.h"
#include "match/GameRules.h"
#include "match/MatchStart.h"
#include "match/OrderGroups.h"
#include "match/ProductionOrders.h"
#include "objects/GameObject.h"

namespace {

// Both bounds matter: kPlayerCount caps the number outright, and the human and computer counts cap
// it to the seats in use. With two humans and one computer player, 0 to 2 pass and 3 is refused.
// The signed parameter lets a negative number from the message fail the first test.
bool IsMatchPlayer(int32_t nPlayer)
{
    return nPlayer >= 0 && nPlayer < kPlayerCount && nPlayer < g_nHumanPlayers + g_nComputerPlayers;
}

// The six tradeable amounts of a vector (the power slot is never read).
bool NoNegativeAmounts(const CGameMessage* pMessage, size_t nVector)
{
    // Slots are four bytes apart from nVector. For a trade the vector starts at 42, so phosnit,
    // slot 6, is read at 66 and ends at 70, the message size; for a gift it starts at 26 and ends
    // at 54. A negative power amount does not refuse the message.
    for (int nSlot = 0; nSlot < kResourceVectorSlots; ++nSlot)
        if (nSlot != VEC_POWER && ReadMessageI32(pMessage, nVector + 4 * size_t(nSlot)) < 0) return false;
    return true;
}

// Serves both buying and selling, which share one layout; the message type alone tells them apart.
bool CheckTrade(const CGameMessage* pMessage, int nSender)
{
    if (!CheckSenderPlayerI32(pMessage, 12, nSender)) return false;
    if (!IsMatchPlayer(ReadMessageI32(pMessage, 12))) return RefuseCommand(pMessage, "player not in the match");
    float afRates[kMarketRates];
    for (int i = 0; i < kMarketRates; ++i) afRates[i] = ReadMessageF32(pMessage, 18 + 4 * size_t(i));
    // Rates the last update replaced still pass, so a trade built just before a market update is
    // accepted just after it. Once a second update has changed the rates again, that message is
    // refused.
    if (!IsTradeableRateSet(afRates)) return RefuseCommand(pMessage, "rates are not the market's");
    if (!NoNegativeAmounts(pMessage, 42)) return RefuseCommand(pMessage, "negative amount");
    return true;
}

bool CheckGift(const CGameMessage* pMessage, int nSender)
{
    if (!CheckSenderPlayerI32(pMessage, 12, nSender)) return false;
    // Only the giver at 12 is tied to the sender; the receiver at 16 just has to be in the match.
    if (!IsMatchPlayer(ReadMessageI32(pMessage, 12)) || !IsMatchPlayer(ReadMessageI32(pMessage, 16)))
        return RefuseCommand(pMessage, "player not in the match");
    // The credits lie outside the vector, at 20, so they need their own test.
    if (ReadMessageI32(pMessage, 20) < 0 || !NoNegativeAmounts(pMessage, 26))
        return RefuseCommand(pMessage, "negative amount");
    return true;
}

bool CheckPlayerValues(const CGameMessage* pMessage, int nSender)
{
    if (!CheckSenderPlayerI32(pMessage, 12, nSender)) return false;
    const int32_t nPercent = ReadMessageI32(pMessage, 16);
    const int32_t nFlag = ReadMessageI32(pMessage, 20);
    // The percentage must be 1 to 100 even when the flag is 0; a percentage of 0 is refused, so
    // switching off goes through the flag.
    if (nPercent < 1 || nPercent > 100) return RefuseCommand(pMessage, "percentage out of range");
    if (nFlag != 0 && nFlag != 1) return RefuseCommand(pMessage, "flag out of range");
    return true;
}

// The object was checked by the row: it is there and the sender may order it.
bool CheckGiveUnit(const CGameMessage* pMessage, int)
{
    // The match rule comes first, so with gifts of units disabled nothing else in the message is
    // looked at.
    if (!g_GameRules.GetOptionBit4()) return RefuseCommand(pMessage, "the rules allow no gifts of units");
    const int32_t nNewOwner = ReadMessageI32(pMessage, 12);
    if (!IsMatchPlayer(nNewOwner)) return RefuseCommand(pMessage, "player not in the match");
    const CGameObject* pUnit = GetGameObject(ReadMessageU16(pMessage, 16));
    // The tests below read through pUnit, so this one has to stay ahead of them.
    if (!pUnit) return RefuseCommand(pMessage, "object is not there");
    if (int32_t(pUnit->m_wPlayer) == nNewOwner) return RefuseCommand(pMessage, "unit is the new owner's already");
    if (!(pUnit->Type & TYPE_MOVING) || (pUnit->State & STATE_DESTROYED))
        return RefuseCommand(pMessage, "not a unit that can be given");
    // Either mark alone is enough to refuse.
    if (pUnit->m_ptItem || pUnit->m_oiContainedBy != kNoObject)
        return RefuseCommand(pMessage, "unit is inside a tunnel or a carrier");
    return true;
}

const OrderHandler kHandlers[] = {
    {CMD_BUY_RESOURCES, OnCommandBuyResources},
    {CMD_SELL_RESOURCES, OnCommandSellResources},
    {CMD_GIVE_RESOURCES, OnCommandGiveResources},
    {CMD_PLAYER_VALUES, OnCommandPlayerValues},
    {CMD_GIVE_UNIT, OnCommandGiveUnit},
};

using S = CommandShape;
// Each command has a row here and one in kHandlers. Only the unit gift fills the object column: 16
// is the offset of its unit id. The other rows leave the sender column false because their check
// functions compare the player at 12 with the sender.
const CommandRule kRules[] = {
    // type               shape     size               count ids player sender object entry max check
    {CMD_BUY_RESOURCES,   S::Fixed, kTradeMessageSize,  -1,  -1,  -1,   false,  -1,   0,    0,  CheckTrade},
    {CMD_SELL_RESOURCES,  S::Fixed, kTradeMessageSize,  -1,  -1,  -1,   false,  -1,   0,    0,  CheckTrade},
    {CMD_GIVE_RESOURCES,  S::Fixed, kGiveResourcesSize, -1,  -1,  -1,   false,  -1,   0,    0,  CheckGift},
    {CMD_PLAYER_VALUES,   S::Fixed, kPlayerValuesSize,  -1,  -1,  -1,   false,  -1,   0,    0,  CheckPlayerValues},
    {CMD_GIVE_UNIT,       S::Fixed, kGiveUnitSize,      -1,  -1,  -1,   false,  16,   0,    0,  CheckGiveUnit},
};

} // namespace

OrderGroup TradeOrderGroup() { return {kHandlers, kRules}; }
