// The radio messages: up to ten short lines at the top left of the screen about what happens
// to the local player's forces, each with a spoken or signal sound chosen by the kind of unit,
// the frequent ones at most once in their interval. Lines expire after 16 seconds; a click on
// a line selects its unit and centres the camera on it. Plain lines without an event (chat in
// a replay, trade results) use the same list. Everything here is this machine's presentation:
// the sound choices draw from the presentation generator, never from the world's.
#pragma once

#include "gui/DDControls.h"
#include "gui/InterfaceWindow.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kRadioMsgWindowId = 8350;
constexpr int kRadioMsgButtonFirstId = 8351;
constexpr int kMaxRadioEntries = 10;
constexpr uint32_t kRadioLineLife = 16000;

// One line of the window: a static text that reports clicks on it to the window.
class CRadioMsgButton : public CDDStatic {
public:
    CRadioMsgButton(int left, int top, int right, int bottom, const char* pszText, int nId);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "RadioMsgButton"); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CRadioMsgWindow : public InterfaceWindow {
public:
    struct Entry {
        int32_t nType = 0;
        uint32_t dwTime = 0;
        std::string text;
        int32_t nObject = 0xFFFF;
        // A click on the line selects its object (plain lines have none).
        bool bSelects = false;
    };

    CRadioMsgWindow();
    ~CRadioMsgWindow() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CRadioMsgWindow") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Formats, lists and sounds an event (a: the object it is about, 0xFFFF for none; b: a
    // second object or a value; str, value, data: the parts some lines take). A line about no
    // object selects nothing.
    void AddEvent(int nType, uint16_t a, uint16_t b, const char* pszStr, int nValue, const char* pszData);
    void PostEvent(int nType, uint16_t oi) { AddEvent(nType, oi, 0xFFFF, nullptr, 0, nullptr); }
    void PostEventPair(int nType, uint16_t oi, uint16_t oi2) { AddEvent(nType, oi, oi2, nullptr, 0, nullptr); }
    void PostNotice(int nType) { AddEvent(nType, 0xFFFF, 0xFFFF, nullptr, 0, nullptr); }
    void PostTextValue(int nType, const char* pszText, int nValue) { AddEvent(nType, 0xFFFF, 0xFFFF, pszText, nValue, nullptr); }
    void PostEventText(int nType, uint16_t oi, const char* pszText) { AddEvent(nType, oi, 0xFFFF, pszText, 0, nullptr); }
    void PostNoticeText(int nType, const char* pszText, bool bFlag)
    {
        AddEvent(nType, 0xFFFF, 0xFFFF, nullptr, bFlag ? 1 : 0, pszText);
    }
    // Appends a line stamped with the game time; a plain line (type 0) is refused while ten
    // lines are listed.
    void PushEntry(int nType, const char* pszText, int nObject, bool bSelects);
    // The frame's part: one expired line goes; the line buttons are rebuilt at most once a
    // second while the window is shown.
    void Update() override;

    int GetCount() const { return int(m_Entries.size()); }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    // The game time at which each guarded sound last played: under attack, unit lost, enemy
    // destroyed, low power, no resources, low fuel, acknowledge.
    enum Stamp { STAMP_ATTACK, STAMP_LOST, STAMP_KILL, STAMP_POWER, STAMP_RESOURCES, STAMP_FUEL, STAMP_ACK, STAMP_COUNT };
    uint32_t m_adwStamps[STAMP_COUNT] = {};

protected:
    // Plays one of the radio sounds of the sound table.
    virtual void PlayRadioSound(int nSound);

private:
    int FindEntry(int nType, uint16_t a, const char* pszLine) const;
    void RemoveExpired();
    void PlayEventSound(int nType, uint16_t a, uint16_t b, bool bListedAnew);
    bool StampAllows(Stamp s, uint32_t dwInterval);

    std::vector<Entry> m_Entries;
    uint32_t m_dwLastLayout = 0;
    // What each line button built last shows: its text, its font and the font it was measured
    // with. Lines that would be built the same keep their buttons.
    struct BuiltLine {
        std::string text;
        const CBitmapFont* pFont = nullptr;
        const CBitmapFont* pMeasure = nullptr;
        bool operator==(const BuiltLine&) const = default;
    };
    std::vector<BuiltLine> m_Built;
};

// The radio-message window while it exists, else null.
extern CRadioMsgWindow* g_pRadioMsgWindow;

// The unit class a sound is chosen by: 0 none, 1 aircraft, 2 ground unit, 3 ship, 4 building.
int GetRadioUnitClass(uint16_t oi);
// A line's click: the own selection becomes the object and the camera centres on it (not
// while a box is dragged with the left button).
void SelectRadioMsgObject(int nType, uint16_t oi);
// The level's load empties the slot tables of the centred timed messages.
void ResetMessageSlots();
