#pragma once
// Services the shell calls but does not own: the window toolkit, the renderer, the
// player's input and cameras, the match, the multiplayer sessions and the later
// front-end screens. Their owners fill these hooks at start-up (tests fill their own).
// A hook left empty means the service is not there: the shell skips the step, and a
// front-end command whose screen is missing says so in the trace and goes back to the
// main menu.

#include "win/windows.h"

#include <cstdint>

class CDDWindow;
struct C3DMatrix;
struct Vec3;

// The window and control toolkit.
struct ToolkitHooks {
    // The current window sees each message first; non-zero when it took it.
    BOOL (*pfnHandleMessage)(CDDWindow* pWindow, UINT uMsg, WPARAM wParam, LPARAM lParam) = nullptr;
    // The window's idle turn, its full redraw (CDDWindow::Draw with 1) and its per-frame update.
    void (*pfnOnIdle)(CDDWindow* pWindow) = nullptr;
    void (*pfnDraw)(CDDWindow* pWindow, int nFlag) = nullptr;
    void (*pfnUpdate)(CDDWindow* pWindow) = nullptr;
    // The window procedure of a toolkit window (the briefing room takes front-end commands).
    LRESULT (*pfnWndProc)(CDDWindow* pWindow, UINT uMsg, WPARAM wParam, LPARAM lParam) = nullptr;
    // The master interface's visible style bit and its full redraw (display state toggle).
    void (*pfnSetVisible)(CDDWindow* pWindow, bool bVisible) = nullptr;
    // The blit queue.
    HRESULT (*pfnRunBlitQueue)() = nullptr;
    HRESULT (*pfnReplayBlitQueue)() = nullptr;
    bool (*pfnBlitQueueHasEntries)() = nullptr;
    void (*pfnFreeBlitQueue)() = nullptr;
    // Toolkit message box (ShowMessageBox): the answer, or IDOK when there is no toolkit.
    int (*pfnShowMessageBox)(const char* pszText, UINT uType) = nullptr;
    // A toolkit message box is open; closing it as if its button nButton had been pressed.
    bool (*pfnIsMessageBoxOpen)() = nullptr;
    void (*pfnCloseMessageBox)(int nButton) = nullptr;
    // Toolkit life and the menu fonts.
    void (*pfnInitWindowToolkit)() = nullptr;
    void (*pfnDoneWindowToolkit)() = nullptr;
    void (*pfnLoadMenuFonts)() = nullptr;
    void (*pfnFreeMenuFonts)() = nullptr;
    // Opens the menu data library (a game path) into the toolkit's two menu readers.
    bool (*pfnOpenMenuLibraries)(const char* pszPath) = nullptr;
    // The 3D button menu: background bitmap and six optional labels (null: no button).
    // Returns the chosen number (101 for the first given label, ...; 2 for back).
    int (*pfnRunButtonMenu)(const char* pszBackground, const char* const apszLabels[6]) = nullptr;
    // The boot-camp variant of the button menu (its own button textures).
    int (*pfnRunBootCampButtonMenu)(const char* pszBackground, const char* const apszLabels[6]) = nullptr;
    // Screens of the menu framework built on CMenuScreen and CDDDialog.
    int (*pfnRunReplaysScreen)() = nullptr;       // 1 OK (g_szReplayName chosen), else 2
    void (*pfnRunCreditsScreen)() = nullptr;
    void (*pfnRunInfoScreen)(const char* pszTitle, const char* pszText) = nullptr;
    int (*pfnAskRestartCareer)() = nullptr;       // the id that ended the dialog: 6 yes, 7 no
    void (*pfnRunOptionsScreen)() = nullptr;
    // The please-wait window (text shown until the next screen replaces it).
    void (*pfnShowWaitWindow)(const char* pszText) = nullptr;
    void (*pfnDeletePopupTextBoxGdi)() = nullptr;
};

// The renderer and the scene.
struct RenderHooks {
    void (*pfnSetLoadMaterialTextures)(bool bOn) = nullptr;
    bool (*pfnInitRender)() = nullptr;
    void (*pfnDoneRender)() = nullptr;
    // The first engine viewport (0, 0, 20 x 20 in 640 x 480 units) with engine camera 1.
    void (*pfnCreateFirstViewport)() = nullptr;
    void (*pfnRenderFrame)(DWORD dwGameTime) = nullptr;
    HRESULT (*pfnPresentFrame)() = nullptr;
    void (*pfnCleanUpModelCache)() = nullptr;
    void (*pfnFreeDebrisTemplates)() = nullptr;
    void (*pfnShowStatsOverlay)(bool bShow) = nullptr;
    // The main view's viewport rectangle and the active flags of viewports 1 to 3.
    bool (*pfnGetViewRect)(int nViewport, RECT* pRect) = nullptr;
    void (*pfnSetViewRect)(int nViewport, const RECT* pRect) = nullptr;
    bool (*pfnGetViewportActive)(int nViewport) = nullptr;
    void (*pfnSetViewportActive)(int nViewport, bool bActive) = nullptr;
    // The frame's 3D steps between the scene and the overlays (markers, icons, selection
    // box, look-at marker) and the camera and landscape animation of a match frame.
    void (*pfnUpdateCameras)(DWORD dwNow) = nullptr;
    // The main engine camera's camera-to-world matrix, and setting it with its view matrix.
    // The sound listener: the main camera's world-to-camera matrix and position.
    bool (*pfnGetListener)(C3DMatrix* pView, Vec3* pPosition) = nullptr;
    bool (*pfnGetMainCameraMatrix)(C3DMatrix* pCamera) = nullptr;
    void (*pfnSetMainCameraMatrices)(const C3DMatrix* pCamera, const C3DMatrix* pView) = nullptr;
    void (*pfnAdvanceVertexAnimation)(DWORD dwNow) = nullptr;
    void (*pfnDrawFrameOverlays)() = nullptr;
};

// The player's input, cursors and cameras.
struct InputHooks {
    void (*pfnCreateCameraController)() = nullptr;
    void (*pfnStartMouseEngine)() = nullptr;
    void (*pfnStopMouseEngine)() = nullptr;
    void (*pfnInitCursors)() = nullptr;
    void (*pfnDoneCursors)() = nullptr;
    // Chooses cursor nCursor (-1 hides it); returns the system cursor to show, if any.
    HCURSOR (*pfnSelectCursor)(int nCursor) = nullptr;
    void (*pfnAcquireMouse)() = nullptr;
    void (*pfnUnacquireMouse)() = nullptr;
    void (*pfnDrawSoftwareCursor)() = nullptr;
    void (*pfnHideSoftwareCursor)() = nullptr;
    void (*pfnShowSoftwareCursor)() = nullptr;
    void (*pfnDeleteKeyMap)() = nullptr;
    void (*pfnStartKeyboardThread)() = nullptr;
    // The frame's key events (empty: the engine's poll and dispatch alone).
    void (*pfnPollKeyboard)() = nullptr;
    void (*pfnStopKeyboardThread)() = nullptr;
    void (*pfnDestroySelectionBox)() = nullptr;
    int (*pfnGetMainViewIndex)() = nullptr;
    // The view handlers of the 3D views (message, x, y).
    void (*pfnViewMouse)(UINT uMsg, int x, int y) = nullptr;
    // The main terrain camera of the recorded view: chase and follow off and the local
    // selection emptied; the parts of a camera record applied; a jump to its placement.
    void (*pfnEnterRecordedView)() = nullptr;
    void (*pfnApplyCameraRecord)(const struct CameraRecordValues* pValues) = nullptr;
    void (*pfnJumpCameraToPlacement)() = nullptr;
    // The replay's current camera record (44 bytes, kept by the replay playback).
    uint8_t* (*pfnReplayCameraRecord)() = nullptr;
    // A screen message of the in-game interface.
    void (*pfnShowScreenMessage)(const char* pszText) = nullptr;
    void (*pfnRunKeyConfigScreen)() = nullptr;
    // A net button menu of the session code is running.
    bool (*pfnIsNetMenuActive)() = nullptr;
};

// The match: level, simulation, saved games and replays.
struct MatchHooks {
    int (*pfnRunSimulation)() = nullptr;
    DWORD (*pfnGameTime)() = nullptr;
    // The position of a game object for its sounds; false when there is no such object.
    bool (*pfnGetObjectPosition)(uint16_t oi, Vec3* pPosition) = nullptr;
    int32_t (*pfnSlice)() = nullptr;
    void (*pfnFreeLevel)() = nullptr;
    void (*pfnFreeUnitSpecs)() = nullptr;
    void (*pfnOnUserExit)() = nullptr;
    void (*pfnReturnToMainMenu)() = nullptr;
    void (*pfnOnGameEnded)() = nullptr;
    // The set-up of the next match: its 1684 bytes, its start seed and the match start.
    bool (*pfnGetGameSetupBytes)(uint8_t* pBuffer, size_t cbBuffer) = nullptr;
    void (*pfnSetStartSeedFromGameRand)() = nullptr;
    void (*pfnOnHitStartGame)() = nullptr;
    // The game format and play style of the set-up (the shell keeps its own copy when empty).
    void (*pfnSetGameFormat)(int32_t nFormat) = nullptr;
    void (*pfnSetPlayStyle)(int32_t nStyle) = nullptr;
    void (*pfnApplySkirmishSettings)() = nullptr;
    bool (*pfnLoadSavedGame)(int nSlot) = nullptr;
    bool (*pfnStartReplayPlayback)() = nullptr;
    // The user leaves the automatic demo that plays: false when none plays.
    bool (*pfnEndAutoDemo)() = nullptr;
    bool (*pfnNoMatchYet)() = nullptr;
    // The scene dump of the developer console: writes the world to the trace file.
    void (*pfnDumpWorld)(int nLevel) = nullptr;
};

// Front-end screens of the set-up, campaign and tournament code. Each runs modally and
// posts its successor itself.
struct ScreenHooks {
    void (*pfnRunGameTypeScreen)() = nullptr;          // 19021
    void (*pfnRunPlayerSetupScreen)() = nullptr;       // 19022
    void (*pfnRunLandscapeSelectScreen)() = nullptr;   // 19023 outside tournament and boot camp
    void (*pfnRunTournamentNextMatch)() = nullptr;     // 19023, format 3
    void (*pfnRunBootCampNextMatch)() = nullptr;       // 19023, format 1
    void (*pfnRunWorldLadderScreen)() = nullptr;       // 19024
    void (*pfnRunTournamentLadderScreen)() = nullptr;  // 19026
    void (*pfnRunTournamentTeamScreen)() = nullptr;    // 19027
    void (*pfnRunTournamentDrawScreen)() = nullptr;    // 19028
    void (*pfnRunTournamentRoundScreen)() = nullptr;   // 19029
    void (*pfnRunBootCampContinueScreen)() = nullptr;  // 19031
    bool (*pfnHasCareer)() = nullptr;
    bool (*pfnTournamentSaveExists)() = nullptr;
    void (*pfnSimulateOtherMatches)() = nullptr;
    bool (*pfnCheckTournamentRound)() = nullptr;
    bool (*pfnIsPlayerQualified)() = nullptr;
    bool (*pfnQualificationFileExists)() = nullptr;
    void (*pfnDeleteQualificationFiles)() = nullptr;
};

// Multiplayer sessions and the online lobby.
struct NetHooks {
    void (*pfnClearQueuedNetworkMessages)() = nullptr;
    void (*pfnPumpNetworkMessages)() = nullptr;
    bool (*pfnEnterBriefingRoom)() = nullptr;
    void (*pfnCloseMasterConnection)() = nullptr;
    bool (*pfnIsMasterConnectionOpen)() = nullptr;
    bool (*pfnOpenMasterConnection)() = nullptr;
    bool (*pfnLogonToLobby)() = nullptr;
    bool (*pfnOpenLocalConnection)() = nullptr;
    bool (*pfnCreateLocalSession)() = nullptr;
    bool (*pfnCreateLocalPlayer)() = nullptr;
    void (*pfnCloseLocalConnection)() = nullptr;
    void (*pfnCloseLobbyConnection)() = nullptr;
    // The account record's screens; true when confirmed / chosen / joined / into a game.
    bool (*pfnRunConnectionSettingsScreen)() = nullptr;
    bool (*pfnRunProtocolMenu)() = nullptr;
    bool (*pfnRunSessionBrowser)() = nullptr;
    bool (*pfnRunLobbyScreens)() = nullptr;
    // 1 the player went on, 0 back.
    int (*pfnRunHostJoinMenu)() = nullptr;
    void (*pfnReadConnectionAccount)(const char* pszSection) = nullptr;
    // The account's connection flags (bit 0 host, bits 1-2 lobby), user name and password.
    uint32_t (*pfnGetConnectionFlags)() = nullptr;
    void (*pfnSetConnectionFlags)(uint32_t dwFlags) = nullptr;
    void (*pfnCopyAccountToDefaults)() = nullptr;
    // Sends a game message to every player (the console's speed cheat).
    void (*pfnSendGameMessage)(const void* pMessage, uint32_t cbMessage) = nullptr;
    void (*pfnShowLocalIpAddresses)() = nullptr;
};

// The world's lighting and day cycle as the developer console changes them.
struct ConsoleWorldHooks {
    // Light direction (x, y, z) and the ambient, light and fog colours (red in the lowest byte).
    bool (*pfnGetLight)(float afDir[3], uint32_t* pAmbient, uint32_t* pColour, uint32_t* pFog) = nullptr;
    void (*pfnSetLight)(const float afDir[3], uint32_t dwAmbient, uint32_t dwColour, uint32_t dwFog) = nullptr;
    // Day length and time of day in minutes.
    bool (*pfnGetDayCycle)(float* pfLengthMinutes, float* pfTimeMinutes) = nullptr;
    void (*pfnSetDayLength)(float fMinutes) = nullptr;
    void (*pfnSetDayTime)(float fMinutes) = nullptr;
};

struct ShellSeams {
    ToolkitHooks toolkit;
    RenderHooks render;
    InputHooks input;
    MatchHooks match;
    ScreenHooks screens;
    NetHooks net;
    ConsoleWorldHooks world;
};

extern ShellSeams g_ShellSeams;

// Empties every hook (tests).
void ResetShellSeams();
