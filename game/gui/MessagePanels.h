// Text panels laid over the 3D view: a transparent static that repaints itself every frame,
// timed panels that close themselves when their timer on the main window fires, and four
// placed kinds that find their place in the main view and stack in numbered slots.
#pragma once

#include "DDControls.h"

#include <cstdint>

class CMessagePanel : public CDDStatic {
public:
    CMessagePanel() = default;
    CMessagePanel(const RECT* pRect, const char* pszText, COLORREF crText, uint32_t dwStyle);
    void Update() override;
    void Setup(const RECT* pRect, const char* pszText, COLORREF crText, uint32_t dwStyle);
};

class CTimedMessagePanel : public CMessagePanel {
public:
    explicit CTimedMessagePanel(UINT uElapseMs);
    CTimedMessagePanel(UINT uElapseMs, const RECT* pRect, const char* pszText, COLORREF crText, uint32_t dwStyle);
    ~CTimedMessagePanel() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    UINT_PTR GetTimerId() const { return m_nTimerId; }
    // A panel that the game rules take away themselves does not tell them when it goes.
    void LeaveRulesAlone() { m_bTellRules = false; }

protected:
    // The value SetTimer returned: the panel's address, or 0 when no timer runs.
    UINT_PTR m_nTimerId = 0;
    // When it goes the panel's id leaves the game rules' list of notices.
    bool m_bTellRules = true;
};

// Slot tables of the placed panels: entry 0 counts the panels of the kind, 1..20 mark the slots
// 0..19 taken (1) or free (0).
constexpr int kMessagePanelSlots = 20;
struct MessagePanelSlots {
    int32_t nCount = 0;
    int32_t bTaken[kMessagePanelSlots] = {};
};
extern MessagePanelSlots g_CentredPanelSlots;
extern MessagePanelSlots g_LargePanelSlots;
extern MessagePanelSlots g_CentreBoxPanelSlots;
extern MessagePanelSlots g_LowerPanelSlots;

// Clears the counts and slot marks of all four tables (between games).
void ResetMessagePanelSlots();

class CPlacedMessagePanel : public CTimedMessagePanel {
public:
    ~CPlacedMessagePanel() override;
    int GetSlot() const { return m_nSlot; }

protected:
    CPlacedMessagePanel(UINT uDurationMs, MessagePanelSlots& slots);
    // Takes the first free slot (none when all are taken) and returns the offset's slot index.
    int TakeSlot();
    // Takes slot 1 and sets the count to 1 (the centre box).
    void TakeFixedSlot();

    MessagePanelSlots& m_Slots;
    int32_t m_nSlot = -1;
};

class CCentredMessagePanel : public CPlacedMessagePanel {
public:
    CCentredMessagePanel(UINT uDurationMs, const char* pszText, COLORREF crText);
    ~CCentredMessagePanel() override;
};

class CLargeMessagePanel : public CPlacedMessagePanel {
public:
    CLargeMessagePanel(UINT uDurationMs, const char* pszText, COLORREF crText);
};

class CCentreBoxMessagePanel : public CPlacedMessagePanel {
public:
    CCentreBoxMessagePanel(UINT uDurationMs, const char* pszText, COLORREF crText);
};

class CLowerMessagePanel : public CPlacedMessagePanel {
public:
    CLowerMessagePanel(UINT uDurationMs, const char* pszText, COLORREF crText);
};
