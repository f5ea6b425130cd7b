// The key map: each of 89 key actions bound to one DirectInput key code together with a
// combination of Ctrl, Shift and Alt. The record is the file's image: "KeyMap.KVK" in the
// data folder holds the 89 entries of four bytes, 356 bytes, with no header.
#pragma once

#include <cstddef>
#include <cstdint>

enum KeyAction : int {
    KA_DESIGN_PANEL = 0,
    KA_FULL_VIEW = 1,
    KA_SECOND_VIEW = 2,
    KA_SCREENSHOT = 3,
    KA_NEXT_UNIT = 4,
    KA_PREV_UNIT = 5,
    KA_NEXT_FIGHTING_UNIT = 6,
    KA_ENTRY_DOOR = 7,
    KA_LIGHTS_ON = 8,
    KA_LIGHTS_OFF = 9,
    KA_FORMATION_A = 10,
    KA_FORMATION_B = 11,
    KA_DRAG_MODE = 12,
    KA_BUILD = 13,
    KA_STOP = 14,
    KA_SELECT_VISIBLE = 15,
    KA_KAMIKAZE = 16,
    KA_MESSAGE = 17,
    KA_GROUP_ASSIGN_0 = 18,   // .. 27
    KA_GROUP_ADD_0 = 28,      // .. 37
    KA_GROUP_SELECT_0 = 38,   // .. 47
    KA_ROTATE_MODE = 48,
    KA_PAN_MODE = 49,
    KA_LOOK_AT_TRACKED = 50,
    KA_ICONS_REMOVE = 51,
    KA_ICONS_ADD = 52,
    KA_ICONS_SELECT = 53,
    KA_ICONS_SET = 54,
    KA_ICONS_INVERT = 55,
    KA_ICONS_SWAP = 56,
    KA_TRACK_SWAP = 57,
    KA_CHASE = 58,
    KA_VIEW_RECALL_1 = 59,    // .. 66
    KA_VIEW_STORE_1 = 67,     // .. 74
    KA_CAMERA_RAISE = 75,
    KA_CAMERA_LOWER = 76,
    KA_CAMERA_ZOOM_IN = 77,
    KA_CAMERA_ZOOM_OUT = 78,
    KA_CHAT = 79,
    KA_STATS = 80,
    KA_FIXED_1 = 81,          // .. 88
    KA_COUNT = 89,
};

// One binding: the key code (0: unbound) and the three modifier bytes (1: needed held).
struct KeyBinding {
    uint8_t nKey;
    uint8_t bCtrl;
    uint8_t bShift;
    uint8_t bAlt;
};
static_assert(sizeof(KeyBinding) == 4, "a key map entry is four bytes");

class CKeyMap {
public:
    static constexpr size_t kFileSize = 356;
    static constexpr const char* kFileName = "KeyMap.KVK";

    // Loads the file (every entry 0 when there is none).
    CKeyMap();

    // Zero-fills the record, then reads up to 356 bytes of the file when it exists; a
    // short file leaves the entries it does not cover unbound, bytes beyond are ignored.
    void Load();
    // Writes the 356 bytes by replacing the file whole; false when it could not be written
    // (the old file then stays as it was).
    bool Save() const;
    // The record from a file's bytes: zero-filled, then the first 356 at most.
    void LoadFromBytes(const uint8_t* pData, size_t cbData);

    // Stores the binding of an action; actions above 80 (and below 0) are refused.
    void SetEntry(int nAction, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt);
    // The lowest action whose four bytes are these; KA_COUNT (89) when none is.
    int FindAction(uint8_t nKey, bool bCtrl, bool bShift, bool bAlt) const;
    bool IsBound(uint8_t nKey, bool bCtrl, bool bShift, bool bAlt) const;
    // Key code of entry 75 + n (n = 0..3: raise, lower, zoom in, zoom out); 0 outside.
    uint8_t GetCameraKey(int n) const;
    // The binding's key text ("Ctrl+Shift+F5": modifiers in that order, then the key's
    // name) and the action's name (empty when it has none). Both buffers are always ended.
    void FormatBinding(int nAction, char* pszKeyText, size_t cbKeyText, char* pszName, size_t cbName) const;

    const KeyBinding& Entry(int nAction) const { return m_aEntries[nAction]; }

    KeyBinding m_aEntries[KA_COUNT];
};
static_assert(sizeof(KeyBinding[KA_COUNT]) == CKeyMap::kFileSize, "the key map is the file's image");

// The game path of "KeyMap.KVK" in the data folder.
void GetKeyMapPath(char* pszPath, size_t cbPath);
