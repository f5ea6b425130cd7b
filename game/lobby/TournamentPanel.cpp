// The tournament panel's texts and bars.
#include "TournamentPanel.h"

#include "LobbyGameInfo.h"
#include "LobbyModel.h"

#include "shell/GameText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <ctime>

namespace {

// 64 bits wide, so the divisions using it stay in 64-bit arithmetic.
constexpr int64_t kSecondsPerDay = 86400;

// The attribute lets the compiler check the arguments against the format string.
std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* pszFormat, ...)
{
    char sz[512];
    va_list args;
    va_start(args, pszFormat);
    // Text beyond 511 characters is cut off, not overrun.
    std::vsnprintf(sz, sizeof sz, pszFormat, args);
    va_end(args);
    return sz;
}

// A missing text becomes an empty one, since passing null to %s is undefined.
const char* Text(int n)
{
    const char* psz = GetGameText(n);
    return psz ? psz : "";
}

// A null item is of no kind, so callers can pass a missing parent without checking it first.
bool IsKind(const CLobbyItem* pItem, uint32_t dwKind) { return pItem && (pItem->m_dwFlags & dwKind) != 0; }

int Stage(uint32_t dwTournamentFlags)
{
    // The lowest set bit decides: 0x6000 gives 2. With none of the three set the stage is 1.
    if (dwTournamentFlags & 0x1000) return 1;
    if (dwTournamentFlags & 0x2000) return 2;
    if (dwTournamentFlags & 0x4000) return 3;
    return 1;
}

// A server time as the player's local time: "day-month-year hour:minute".
std::string LocalDate(uint32_t dwServerTime, int32_t nClockDifference)
{
    const std::time_t t = std::time_t(LobbyTimeToLocal(dwServerTime, nClockDifference));
    std::tm fields{};
    localtime_r(&t, &fields);
    // tm_mon runs from 0 to 11, so the month names are texts 773 to 784.
    return Format("%02d-%s-%4d %02d:%02d", fields.tm_mday, Text(773 + fields.tm_mon), fields.tm_year + 1900,
                  fields.tm_hour, fields.tm_min);
}

} // namespace

TournamentPanelView ComputeTournamentPanel(const CLobbyItem* pCurrent, const CLobbyItem* pParent, uint32_t dpidOwn,
                                           uint32_t dwLobbyNow, int32_t nClockDifference)
{
    TournamentPanelView view;
    const CLobbyItem* pTournament = nullptr;
    // The panel describes the current item if it is a tournament, or the parent tournament of a
    // current game that the own player does not host. In other cases the default view is returned,
    // with bApplies not set here.
    if (IsKind(pCurrent, LOBBYITEM_TOURNAMENT))
        pTournament = pCurrent;
    else if (IsKind(pCurrent, LOBBYITEM_GAME) && IsKind(pParent, LOBBYITEM_TOURNAMENT) &&
             !(pCurrent->GetMemberFlags(dpidOwn) & LOBBYMEMBER_HOST))
        pTournament = pParent;
    if (!pTournament || !pTournament->HasGameInfo()) return view;

    LobbyGameInfo info;
    // Copied into a local structure because the block is stored as raw bytes; the HasGameInfo test
    // above must come first.
    std::memcpy(&info, pTournament->m_Block.data(), sizeof info);
    const uint32_t dwFlags = pTournament->m_dwFlags;
    const LobbyMember own = pTournament->GetMember(dpidOwn);
    const bool bMember = (own.dwBits & LOBBYMEMBER_TOURNAMENT) != 0;
    // A member is out when the tournament is running and the may-play-now bit is missing; before
    // it runs, that bit is ignored.
    const bool bOut = bMember && (dwFlags & LOBBYTOURN_RUNNING) && !(own.dwBits & LOBBYMEMBER_MAY_PLAY_NOW);
    const int32_t nCount = int32_t(info.dwCount);
    view.bApplies = true;
    if (bMember) {
        view.bStandingSet = true;
        view.strStanding = Format("%s %s: %d %s", Text(355), Text(496), int(own.nValueA), bOut ? Text(886) : "");
    }
    view.bTextShown = view.bTimeBarShown = true;
    // With a count of 5 and nValueB of 2, 3 are left; the bar's range is 5, or 4 with the
    // one-game-fewer bit. A member who is out has 0 left.
    const int32_t nLeft = bOut ? 0 : nCount - own.nValueB;
    const int32_t nLimit = nCount - ((own.dwBits & LOBBYMEMBER_ONE_GAME_FEWER) ? 1 : 0);
    const int32_t nDays = int32_t((int64_t(info.dwEndTime) - int64_t(info.dwDailyTime)) / kSecondsPerDay);

    std::string line1, line2, line3;
    uint32_t dwDate = 0;
    // Tested before the other states, so it wins whatever else is set. The two line ends keep the
    // text three lines high, as in the other states.
    if (dwFlags & LOBBYTOURN_FINISHED) {
        view.strText = Format("%s\n\n", Text(887));
        view.bTimeBarShown = false;
        return view;
    }
    // The state picks the date counted down to: the end while running, the first daily time once
    // entries are closed, otherwise the start.
    if ((dwFlags & LOBBYTOURN_ENTRIES_CLOSED) && (dwFlags & LOBBYTOURN_RUNNING)) {
        dwDate = info.dwEndTime;
        line1 = Format("%s %d, %s %d/%d %s:", Text(786), int(info.dwProgressB), Text(785), int(info.dwProgressA),
                       Stage(info.dwTournamentFlags), Text(890));
        if (bMember) {
            line3 = Format("%d %s %d %s %s", int(nLeft), Text(891), int(nCount), Text(892),
                           (own.dwBits & LOBBYMEMBER_ONE_GAME_FEWER) ? Text(893) : "");
            view.bGamesBarShown = true;
            view.nGamesRange = nLimit;
            view.nGamesValue = nLeft;
        }
    } else if (dwFlags & LOBBYTOURN_ENTRIES_CLOSED) {
        dwDate = info.dwDailyTime;
        line1 = Text(888);
        if (bMember) line3 = Format("%d %s %d %s", int(nCount), Text(889), int(nDays), Text(536));
    } else {
        dwDate = info.dwStartTime;
        line1 = Text(894);
        line3 = Format("%d %s %d %s", int(nCount), Text(889), int(nDays), Text(536));
    }
    line2 = LocalDate(dwDate, nClockDifference);
    view.strText = line1 + "\n" + line2 + "\n" + line3;

    // Signed 64-bit, because subtracting the unsigned times would wrap once the date has passed.
    const int64_t nRemaining = int64_t(dwDate) - int64_t(dwLobbyNow);
    // The bar's scale is the first of a minute, ten minutes, an hour or a day that exceeds the
    // time left: 45 seconds gives 60, exactly 600 gives 3600. Two days left still gives 86,400, so
    // the value can exceed the range; after the date it is negative.
    view.nTimeRange = nRemaining < 60 ? 60 : nRemaining < 600 ? 600 : nRemaining < 3600 ? 3600 : int32_t(kSecondsPerDay);
    view.nTimeValue = int32_t(std::clamp<int64_t>(nRemaining, INT32_MIN, INT32_MAX));
    return view;
}

TournamentPanelView ComputeTournamentPanel(const CLobbyModel& model, uint32_t dwLobbyNow)
{
    const auto current = model.m_Items.find(model.m_dwCurrentItem);
    if (current == model.m_Items.end()) return TournamentPanelView();
    const auto parent = model.m_Items.find(current->second.m_dwParentId);
    // A parent missing from the map is passed as null, which rules out only the parent case. The
    // pointers refer into the model's map and are used only during this call.
    return ComputeTournamentPanel(&current->second, parent == model.m_Items.end() ? nullptr : &parent->second,
                                  model.m_dpidOwn, dwLobbyNow, model.m_nClockDifference);
}
