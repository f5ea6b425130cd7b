// The calendar of the lobby's screen tests: the time zone pinned to UTC while an object lives
// (the one before it put back), the platform's calendar clock pinned to a date, and the seconds
// of a UTC date and time.
#pragma once

#include "win/platform.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

inline int64_t UtcSeconds(int nYear, int nMonth, int nDay, int nHour, int nMinute)
{
    std::tm t{};
    t.tm_year = nYear - 1900;
    t.tm_mon = nMonth - 1;
    t.tm_mday = nDay;
    t.tm_hour = nHour;
    t.tm_min = nMinute;
    return int64_t(timegm(&t));
}

class CPinnedCalendar {
public:
    explicit CPinnedCalendar(int64_t nNow)
    {
        const char* pszZone = std::getenv("TZ");
        m_bHadZone = pszZone != nullptr;
        if (pszZone) m_strZone = pszZone;
        setenv("TZ", "UTC0", 1);
        tzset();
        PlatformSetCalendarTime(nNow);
    }
    ~CPinnedCalendar()
    {
        PlatformSetCalendarTime(0);
        if (m_bHadZone) setenv("TZ", m_strZone.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    CPinnedCalendar(const CPinnedCalendar&) = delete;
    CPinnedCalendar& operator=(const CPinnedCalendar&) = delete;

private:
    bool m_bHadZone = false;
    std::string m_strZone;
};
