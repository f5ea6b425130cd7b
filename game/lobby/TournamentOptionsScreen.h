// The tournament options window: the organiser of a lobby tournament sets its schedule (start
// date and time, a daily time of day, the length in days), its count of games, its match
// format and its arena rules. It edits a settings block in place; the input is checked all
// the time, and OK shows only while it is valid. A clock line shows the local time.
//
// Times in the block are server times; the fields show and take local times, through the
// lobby model's conversions and the platform's calendar clock. Two old habits stay: a day
// past the end of its month is carried into the next (31 February is 3 March, 2 March in a
// leap year), and the default start hour is the current one plus 2, never wrapped (24 or 25
// late in the evening, which keeps OK hidden until it is corrected).
#pragma once

#include "gui/MenuScreen.h"

#include <cstdint>
#include <ctime>

struct LobbyGameInfo;

enum : int {
    TOPT_FORMAT_FIRST = 7000, // the twelve match formats, 7000 to 7011 (tournament flags bits 0-11)
    TOPT_FORMAT_LAST = 7011,
    TOPT_FIXED_ARENA = 7012,  // bit 15
    TOPT_SIZE = 7013,
    TOPT_SIZE_LABEL = 7014,
    TOPT_HEIGHT = 7015,
    TOPT_HEIGHT_LABEL = 7016,
    TOPT_KNOCKOUT = 7017,     // bit 17, exclusive with 7018
    TOPT_RANKED = 7018,       // bit 16
    TOPT_LENGTH = 7019,
    TOPT_COUNT = 7020,
    TOPT_DAY = 7021,
    TOPT_MONTH = 7022,
    TOPT_YEAR = 7023,
    TOPT_HOUR = 7024,
    TOPT_MINUTE = 7025,
    TOPT_DAILY_HOUR = 7026,
    TOPT_DAILY_MINUTE = 7027,
    TOPT_OPEN_LANDSCAPE = 7028, // bit 18
    TOPT_CLOCK = 7029,
};

class CTournamentOptionsScreen : public CMenuScreen {
public:
    explicit CTournamentOptionsScreen(LobbyGameInfo* pInfo);
    ~CTournamentOptionsScreen() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnIdle() override;

    void SetArenaSize(int nSize);
    void SetArenaHeight(int nHeight);
    void ShowClock();
    // The block into the controls.
    void Load();
    // Shows OK exactly while the input is valid; true then.
    bool Validate();
    // The controls into the block: tournament flags, the three times and the count.
    void Save();

private:
    bool IsChecked(int nId);
    void SetChecked(int nId, bool bChecked);
    // The entered date at an hour and minute as local calendar fields (seconds 0).
    std::tm EnteredFields(int nHourId, int nMinuteId);

    LobbyGameInfo* m_pInfo = nullptr;
};
