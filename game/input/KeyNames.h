// The fixed key tables: the display names of keys and key actions, and the translation of
// Windows virtual-key codes (what window messages carry) into the DirectInput key codes
// that the key map stores.
#pragma once

#include <cstdint>

// One row of the key table: a DirectInput key code, the virtual key of that key and the
// number of its name in the text table.
struct KeyNameRow {
    uint8_t nKeyCode;
    uint8_t nVirtualKey;
    int16_t nText;
};

constexpr int kKeyNameRows = 101;
// The rows in increasing key code; row r has text 1283 + r.
extern const KeyNameRow g_aKeyNames[kKeyNameRows];

// Texts of the modifiers (the names of the left Ctrl, Shift and Alt keys).
constexpr int kCtrlNameText = 1311;
constexpr int kShiftNameText = 1324;
constexpr int kAltNameText = 1338;

// The key's name, or null for a key code without a row (0 among them).
const char* GetKeyName(uint8_t nKey);
// The action's name, or null for an action without one (80, and numbers outside 0..88).
const char* GetActionName(int nAction);
// The text number of an action's name, or 0 for an action without one.
int GetActionNameText(int nAction);
// The key code of the first row with this virtual key; 2 (the digit 1) when none has it.
uint8_t VirtualKeyToKeyCode(int nVirtualKey);
