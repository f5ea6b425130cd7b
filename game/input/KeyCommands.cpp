/*
 * Turns a key press or release into a game command. RunKeyCommand looks the key and its modifiers
 * up in the key map, and RunKeyAction carries out the action found. Camera modes and views get
 * both press and release because some last while the key is held; the other actions answer the
 * press alone. Many go on as command numbers to the match screen, so a key and its button share
 * one path.
 */
#include "input/KeyCommands.h"

#include "gui/MessageBox.h"
#include "input/CameraKeyCommands.h"
#include "input/KeyMap.h"
#include "input/ViewMouse.h"
#include "interface/ChatBar.h"
#include "interface/CommandPanel.h"
#include "interface/InterfaceSeams.h"
#include "interface/MasterInterface.h"
#include "interface/ObjectIdList.h"
#include "interface/SelectionCommands.h"
#include "match/MatchGlobals.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "3derr.h"

uint32_t g_nLastMessageKeyTime = 0;
uint8_t g_bMessageBoxOpen = 0;

namespace {

constexpr uint8_t kKeyF3 = 61;

// The match screen's own command of the same meaning.
void MatchScreenCommand(int nId)
{
    // Without a match screen the command is dropped.
    if (g_pMasterInterface) g_pMasterInterface->WndProc(WM_COMMAND, WPARAM(nId), 0);
}

void MessageKey()
{
    if (g_nDisplayState != 0) return;
    const uint32_t dwLast = g_nLastMessageKeyTime;
    // Stored on every press, refused ones too, so quick repeats keep blocking each other: after
    // 5000, presses at 5600 and 6300 are both dropped, since each comes less than 1000 after the
    // one before.
    g_nLastMessageKeyTime = g_dwGameTime;
    if (g_dwGameTime < dwLast + 1000) {
        EngineTrace("Quick press");
        return;
    }
    if (g_bNetworkPlay || g_bPlayingReplay || g_bMessageBoxOpen) return;
    // Held up while the box runs, so that the key pressed again meanwhile does not open a second
    // one.
    g_bMessageBoxOpen = 1;
    RunMessageBox(GetGameText(826), "Kolvane", MB_OK, 280, 180);
    g_bMessageBoxOpen = 0;
}

void SelectCommandGroup(int nGroup, bool bAssign, bool bAdd)
{
    if (g_pCommandPanel) g_pCommandPanel->SelectGroup(nGroup, bAssign, bAdd);
}

} // namespace

void RunKeyCommand(CKeyMap* pMap, uint8_t nKey, bool bCtrl, bool bShift, bool bAlt, bool bPressed, bool bReleased)
{
    if (!pMap) return;
    // Tested before the key map, so plain F3 cannot be bound to anything else; its release is
    // swallowed. With a modifier it goes through the map like other keys.
    if (nKey == kKeyF3 && !bCtrl && !bShift && !bAlt) {
        if (bPressed) ToggleAlternateView();
        return;
    }
    const int nAction = pMap->FindAction(nKey, bCtrl, bShift, bAlt);
    // The four raise, lower and zoom actions are left out because the camera reads those keys
    // itself; KA_FIXED_1 and above are not run from here either.
    if (nAction >= KA_COUNT || (nAction >= KA_CAMERA_RAISE && nAction <= KA_CAMERA_ZOOM_OUT) || nAction >= KA_FIXED_1)
        return;
    RunKeyAction(nAction, bPressed, bReleased, bShift);
}

void RunKeyAction(int nAction, bool bPressed, bool bReleased, bool bShift)
{
    // The range runs from the rotate mode to the eighth stored view and relies on the order of the
    // action numbers. It stands before the press test so that a release can end a held mode.
    if (nAction >= KA_ROTATE_MODE && nAction <= KA_VIEW_STORE_1 + 7) {
        RunCameraKeyCommand(nAction, bPressed, bReleased, bShift);
        return;
    }
    if (!bPressed) return;
    // The commands that would send orders or open the designer wait for the replay's end.
    const bool bReplay = g_bPlayingReplay != 0;
    switch (nAction) {
    case KA_DESIGN_PANEL:
        // The panel commands work in display state 0 alone; in the others the key does nothing.
        if (g_nDisplayState == 0) MatchScreenCommand(6003);
        return;
    case KA_FULL_VIEW: ToggleDisplayState(); return;
    case KA_SECOND_VIEW:
        if (g_nDisplayState == 0) MatchScreenCommand(8301);
        return;
    case KA_SCREENSHOT: CaptureScreen(); return;
    case KA_NEXT_UNIT: SelectNextUnit(int(g_nLocalPlayer), false); return;
    case KA_PREV_UNIT: SelectPreviousObject(); return;
    case KA_NEXT_FIGHTING_UNIT: SelectNextUnit(int(g_nLocalPlayer), true); return;
    case KA_ENTRY_DOOR: SelectOfficialEntryDoor(); return;
    // The lights and formation buttons' commands (6190-6193) keep the replay and turn rules.
    case KA_LIGHTS_ON: MatchScreenCommand(6190); return;
    case KA_LIGHTS_OFF: MatchScreenCommand(6191); return;
    case KA_FORMATION_A: MatchScreenCommand(6192); return;
    case KA_FORMATION_B: MatchScreenCommand(6193); return;
    case KA_DRAG_MODE: ToggleDragMode(); return;
    case KA_BUILD:
        if (!bReplay) g_OwnSelection.SendTruckBuildOrder(false);
        return;
    case KA_STOP:
        if (!bReplay && !g_OwnSelection.IsEmpty()) g_OwnSelection.SendStopOrder(false);
        return;
    case KA_SELECT_VISIBLE: SelectVisibleUnits(); return;
    case KA_KAMIKAZE:
        if (!bReplay) g_OwnSelection.SendKamikazeToggleOrder(false);
        return;
    case KA_MESSAGE: MessageKey(); return;
    case KA_CHAT: ToggleChatBar(); return;
    case KA_STATS: ToggleStatsOverlay(); return;
    default: break;
    }
    // The group number is the distance from the start of its range: KA_GROUP_ADD_0 + 3 adds to
    // group 3. The three ranges must stay in the order assign, add, select, with KA_ROTATE_MODE
    // right behind.
    if (nAction >= KA_GROUP_ASSIGN_0 && nAction < KA_GROUP_ADD_0)
        SelectCommandGroup(nAction - KA_GROUP_ASSIGN_0, true, false);
    else if (nAction >= KA_GROUP_ADD_0 && nAction < KA_GROUP_SELECT_0)
        SelectCommandGroup(nAction - KA_GROUP_ADD_0, false, true);
    else if (nAction >= KA_GROUP_SELECT_0 && nAction < KA_ROTATE_MODE)
        SelectCommandGroup(nAction - KA_GROUP_SELECT_0, false, false);
}
