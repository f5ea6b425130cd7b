// The day as the developer console changes it: a game command, so that every machine of a
// match and every replay steps the same clock.
#pragma once

#include <cstdint>

struct CGameMessage;

// What command 128 sets.
enum DayCommandField : int32_t {
    DAY_SET_LENGTH = 1,
    DAY_SET_TIME = 2,
};
constexpr int32_t kSetDaySize = 20;
// The longest day the cycle's millisecond clock holds, in minutes.
constexpr uint32_t kLongestDayMinutes = 0xFFFFFFFFu / 60000u;

// Sends the command (minutes as the day cycle takes them).
void SendSetDay(DayCommandField field, uint32_t dwMinutes);
bool CheckSetDay(const CGameMessage* pMessage, int nSender);
void OnCommandSetDay(const CGameMessage* pMessage);
