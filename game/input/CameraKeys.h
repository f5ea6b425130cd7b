// The match's key map and what the camera reads of it: the four camera keys and the two
// keys that hold the mouse camera's rotate and pan modes.
#pragma once

#include "input/KeyMap.h"

#include <cstdint>

// The current key map; null before the first match and after the main window is gone.
extern CKeyMap* g_pKeyMap;

// A match starts: a new key map read from "KeyMap.KVK" replaces the current one.
void CreateKeyMap();
void DeleteKeyMap();

// The camera keys of the key map (key code only), or Page Down, Page Up, Home and End
// while there is no key map.
uint8_t GetCameraRaiseKey();
uint8_t GetCameraLowerKey();
uint8_t GetCameraZoomInKey();
uint8_t GetCameraZoomOutKey();

// The key actions that hold the rotate mode (2) and the pan mode (1) of the camera
// controller while their key is down; in the map-scroll mode (5) they only clear the drag
// options. Note the order of the flags of the pan key.
void OnRotateModeKey(bool bEnter, bool bLeave);
void OnPanModeKey(bool bLeave, bool bEnter);

