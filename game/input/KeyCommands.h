// The key commands of a match: each key event (down or up, with Ctrl, Shift and Alt as they
// were) is looked up in the key map and runs the command of its action. F3 without
// modifiers always switches the alternate view. The camera and sticky-icon actions 48-74
// go to the camera's key commands.
#pragma once

#include <cstdint>

class CKeyMap;

// Game time (ms) of the last message key press; the message box is open.
extern uint32_t g_nLastMessageKeyTime;
extern uint8_t g_bMessageBoxOpen;

void RunKeyCommand(CKeyMap* pMap, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt, bool bPressed, bool bReleased);
// One action's command on its key's event.
void RunKeyAction(int nAction, bool bPressed, bool bReleased, bool bShift);
