// Command 128: the day's length or time of day, set from the developer console and run in
// its slice on every machine.
#include "effects/DayOrders.h"

#include "effects/DayCycle.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/OrderGroups.h"

// Carries a change of the day's length or time through the message system to the day cycle.
// SendSetDay packs the field at byte 12 and the minutes at byte 16, CheckSetDay judges such a
// message and OnCommandSetDay applies it to g_DayCycle. DayOrderGroup hands out the tables that
// tie the command to both.
void SendSetDay(DayCommandField field, uint32_t dwMinutes)
{
    alignas(4) uint8_t abMessage[kSetDaySize];
    reinterpret_cast<CGameMessage*>(abMessage)->Clear(CMD_SET_DAY, kSetDaySize);
    WriteMessageI32(abMessage, 12, int32_t(field));
    WriteMessageI32(abMessage, 16, int32_t(dwMinutes));
    SendGameMessage(reinterpret_cast<const CGameMessage*>(abMessage));
}

bool CheckSetDay(const CGameMessage* pMessage, int)
{
    const int32_t nField = ReadMessageI32(pMessage, 12);
    if (nField != DAY_SET_LENGTH && nField != DAY_SET_TIME) return RefuseCommand(pMessage, "no such part of the day");
    // A negative number turns into a huge unsigned one, so the single upper bound of 71582 minutes
    // refuses it too.
    const uint32_t dwMinutes = uint32_t(ReadMessageI32(pMessage, 16));
    if (dwMinutes > kLongestDayMinutes) return RefuseCommand(pMessage, "longer than the longest day");
    // The day is the whole match's: only the host's console sets it.
    if (!IsFromMatchHost(pMessage)) return RefuseCommand(pMessage, "not sent by the host");
    return true;
}

void OnCommandSetDay(const CGameMessage* pMessage)
{
    if (!pMessage || pMessage->nSize < kSetDaySize) return;
    const uint32_t dwMinutes = uint32_t(ReadMessageI32(pMessage, 16));
    if (dwMinutes > kLongestDayMinutes) return;
    switch (ReadMessageI32(pMessage, 12)) {
    case DAY_SET_LENGTH:
        g_DayCycle.SetDayLength(dwMinutes);
        // A shorter day can leave the clock past its end, so it wraps: 50 in a day of 40 becomes
        // 10. A length of zero would divide by zero.
        if (g_DayCycle.m_dwDayLength) g_DayCycle.m_dwTimeOfDay %= g_DayCycle.m_dwDayLength;
        break;
    case DAY_SET_TIME:
        g_DayCycle.SetTimeOfDay(dwMinutes);
        break;
    default:
        break;
    }
}

namespace {
const OrderHandler kHandlers[] = {
    {CMD_SET_DAY, OnCommandSetDay},
};
const CommandRule kRules[] = {FixedRule(CMD_SET_DAY, kSetDaySize, -1, CheckSetDay)};
} // namespace

OrderGroup DayOrderGroup() { return {kHandlers, kRules}; }
