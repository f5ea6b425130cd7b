// The idle timer of a front-end screen: when nobody touches key or mouse for its period,
// the automatic demo starts (the demo flag is set and the screen leaves).
#pragma once

#include "win/windows.h"

#include <cstdint>

class CIdleDemoTimer {
public:
    explicit CIdleDemoTimer(uint32_t dwPeriodMs);
    ~CIdleDemoTimer();
    CIdleDemoTimer(const CIdleDemoTimer&) = delete;
    CIdleDemoTimer& operator=(const CIdleDemoTimer&) = delete;

    // Kills the running timer and sets it again for the whole period (the object is its id).
    void Restart();
    void Stop();
    // The period has passed without input: the demo flag is set (a running match is cleaned
    // up first).
    void OnTimeout();
    // Offered every message of the screen first: key and mouse messages restart the timer;
    // the timer's own WM_TIMER times out and is taken (true). Nothing happens while a demo
    // or a match runs.
    bool FilterMessage(UINT msg, WPARAM wParam, LPARAM lParam);

    uint32_t Period() const { return m_dwPeriodMs; }
    bool IsRunning() const { return m_nTimerId != 0; }

private:
    uint32_t m_dwPeriodMs;
    UINT_PTR m_nTimerId = 0;
};

// The main menu's idle period.
constexpr uint32_t kMainMenuIdleDemoMs = 60000;
