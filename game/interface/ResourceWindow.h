// The resource window at the top right of the 3D view: the local player's credits and
// resource totals, the minutes left, the seconds left of the turn and the flags held, as the
// game has them. It refreshes at most once a second of game time and redraws only when a
// number changed. Also the countdown box a waiting match shows, and the resign command.
#pragma once

#include "gui/InterfaceWindow.h"
#include "gui/MessagePanels.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CDDStatic;

class CResourceWindow : public InterfaceWindow {
public:
    CResourceWindow();
    ~CResourceWindow() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CResourceWindow") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    void Refresh() override;
    // The slice's refresh: nothing while hidden or within a second of the last one.
    void UpdateValues();

    int GetLabelLines() const { return m_nLabelLines; }
    const char* GetLabelText() const;
    const char* GetValueText() const;
    uint32_t GetRefreshCount() const { return m_dwRedraws; }
    // Where the window stands: -1 at the main view's right edge, else its right edge at x.
    void Place(int x);

private:
    CDDStatic* m_pLabels = nullptr;
    CDDStatic* m_pValues = nullptr;
    int m_nLabelLines = 0;
    bool m_bShares = false;
    bool m_bFirstOfPair = false;
    int m_nPartner = -1;
    uint32_t m_dwLastRefresh = 0;
    uint32_t m_dwRedraws = 0;
    int m_nPlaceX = -1;
};

extern CResourceWindow* g_pResourceWindow;

// The player's seven resource totals: steel, ammunition, fuel and power (his stocks with what
// his buildings hold), then coal, iron ore and phosnit (held in his buildings only).
void GetPlayerResourceTotals(int32_t anTotals[7], int nPlayer);
// The slices' call: the window refreshes when it exists.
void UpdateResourceWindow();
// The building management window places the resource window left of itself (-1: back home).
void PlaceResourceWindow(int x);
// The remembered values start anew with each level, so that the first refresh draws.
void ResetResourceWindowValues();

// A single line of centred text over the main 3D view (the waiting match's countdown, the
// rules' phase countdown); the pointer that holds it is cleared when it goes with its parent.
class CCountdownBox : public CMessagePanel {
public:
    CCountdownBox(const char* pszText, COLORREF crText, CCountdownBox** ppHolder);
    ~CCountdownBox() override;
    // Shows a box over the main view in the master interface (or updates the one there is).
    static void Open(CCountdownBox** ppHolder, const char* pszText, COLORREF crText);
    // Removes and deletes the box (nothing when there is none).
    static void Close(CCountdownBox** ppHolder);

private:
    CCountdownBox** m_ppHolder;
};

// The countdown box over the main 3D view while a match waits, and the box (null while none
// shows).
void ShowCountdownBox(bool bShow);
const CCountdownBox* GetCountdownBox();
// The box's count; one frame is drawn so that it shows while the game waits.
void UpdateCountdownBox(int nNumber);
// The resign command (104) for the player.
void SendResignCommand(int nPlayer);
