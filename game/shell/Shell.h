#pragma once
// The program shell: start-up and shut-down, the main window and its display state, the
// main loop and the match frame, the front-end command dispatcher and its menu screens.

#include "shell/ShellState.h"
#include "ShellServices.h"

#include "win/windows.h"

#include <cstdint>
#include <string>
#include <vector>

class CDDWindow;
struct C3DMatrix;

// ---- Front-end command ids ----------------------------------------------------------
enum FrontEndCommandId : int32_t {
    FE_EXIT = 19000,
    FE_MAIN_MENU = 19001,
    FE_MULTIPLAYER = 19017,
    FE_GAME_FOR = 19019,
    FE_TOURNAMENT = 19025,
    FE_BOOT_CAMP = 19030,
    FE_LOBBY_START = 19060,
    FE_START_FAILED = 19098,   // a match that could not be built: why, then the main menu
};
constexpr int32_t kFirstFrontEndCommand = 19000;
constexpr int32_t kLastFrontEndCommand = 19099;

// ---- Program state (start-up) ---------------------------------------------------------
extern int32_t g_nExitCode;
extern int32_t g_bNetworkPlay;
extern int32_t g_bLobbyMode;
extern int32_t g_bRecordReplay;
extern int32_t g_bPlayingReplay;
extern int32_t g_bSystemCursor;
extern int32_t g_bTextureResolutionFull;
extern int32_t g_nScreenBitDepth;
extern int32_t g_bComponentLibraryOK;
extern int32_t g_bComponentLibraryChecked;
extern int32_t g_bLangDefault;
extern int32_t g_bLang3;
extern int32_t g_bLang4;
extern int32_t g_bLang6;

// ---- Main window and display state -----------------------------------------------------
extern uint8_t g_bSurfacesLost;
extern int32_t g_bGamePaused;
extern RECT g_rcScreenClient;
extern int32_t g_nDisplayState;
extern uint8_t g_bStatsOverlayOn;
extern CDDWindow* g_pBriefingRoomWnd;
extern int32_t g_bDemoMode;
// The next button menu is the main menu with an automatic demo to show when idle.
extern int32_t g_bIdleDemoMenu;
extern HCURSOR g_hGameCursor;
extern int32_t g_nGameCursor;

// ---- Main loop and frame ------------------------------------------------------------------
extern int32_t g_bMatchRunning;
extern CDDWindow* g_pMasterInterface;
extern int32_t g_nReplaySpeed;
extern DWORD g_dwReplayFrameDelay;
extern DWORD g_dwMusicHoldTime;
extern uint8_t g_abMusicEvents[4];
extern uint8_t g_bCameraShake;
extern int32_t g_bHosting;
extern std::string g_strLobbyAccount;
extern char g_szReplayName[260];

// ---- Start-up --------------------------------------------------------------------------
// The first front-end command of a command line and what it implies.
struct CommandLineStart {
    int32_t nCommand;
    int32_t bNetworkPlay;
    int32_t bLobbyMode;
    bool bPlayIntro;
};
CommandLineStart ReadCommandLineSwitches(const char* pszCommandLine);

// Free megabytes from the disk's geometry, in 64 bits.
uint64_t FreeMegabytes(DWORD dwSectorsPerCluster, DWORD dwBytesPerSector, DWORD dwFreeClusters);
// The disk's geometry as a test (or the start-up probe) describes it, in place of
// GetDiskFreeSpace of the program's folder.
class CDiskSpaceSource {
public:
    virtual ~CDiskSpaceSource() = default;
    virtual BOOL GetDiskFreeSpace(LPCSTR pszRoot, LPDWORD pSectors, LPDWORD pBytes, LPDWORD pFree, LPDWORD pTotal) = 0;
};
// The source from now on; null gives the disk back.
void SetDiskFreeSpaceSource(CDiskSpaceSource* pSource);
bool CheckDiskSpace();

bool RegisterMainWindowClass(HINSTANCE hInstance);
bool InitApplication(HINSTANCE hInstance, int nCmdShow, bool bPlayIntro);
void PlayIntroMovies(int nFlag);
void ReadLanguageSettings();
// The language flags for a number of "lang.dat".
void SetLanguageFlags(int nNumber);
bool SetUpDisplay();
bool SetUpGameDisplay();
void TearDownDisplay();
void EvictTextures();
void ShutdownDisplay();
void CleanUp();
void OnDestroyMainWindow();
// How many runs of the program's message loop are open: 1 in the outer loop, more while a
// screen runs its own modal loop inside it.
int GetMessageLoopDepth();
void CheckComponentLibrary();
// The process's exit code for a stored front-end command.
int32_t ExitCodeForCommand(int32_t nCommand);
// The exit code of a start that failed (a missing or damaged library, no display device):
// never 0, which a quit gives.
constexpr int kExitStartFailed = 1;
// The engine's calls up into the game, installed once at start-up (by the game and the tools
// that run its frame): the engine's error and question boxes, the model readers' assertion
// report, the effects pass of the render, the main window's client area and the keyboard's
// handler of the keys that no window takes. A hook that is not installed afterwards stops the
// program at once, with its name in the trace.
void InstallProgramHooks();
// Clears the program's state to its start values (WinMain does it first).
void ResetShellState();

// ---- Main window --------------------------------------------------------------------------
LRESULT CALLBACK MainWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void Activate(bool bActive);
void RestoreLostSurfaces();
void SetWindowMode(int nWidth, int nHeight, int nBits);
void ClampWindowToWorkArea(HWND hWnd, WPARAM wParam, WINDOWPOS* pPos);
void ToggleDisplayState();
void ToggleStatsOverlay();

// ---- Main loop and frame -----------------------------------------------------------------
void RunFrame(CDDWindow* pWindow);
void UpdateMusicDetail();
void ResetMusicDetail();
void ApplyCameraShake();

struct ShakeSource {
    float afPosition[3];
    float fAmplitude;
};
extern std::vector<ShakeSource> g_ShakeSources;
void AddShakeSource(const float afPosition[3], float fAmplitude);
// The shake of one frame applied to a camera-to-world matrix at a game time; false (and the
// sources dropped) while shaking is off. Sources below 0.035 go at the decay (every 100 ms).
bool ShakeCameraMatrix(C3DMatrix* pCamera, DWORD dwGameTime);
void ResetCameraShake();

struct SineWaveTerm {
    float fAmplitude;
    float fFrequency;
    float fPhase;
    float Evaluate(float t) const;
};
struct SineWaveSet {
    std::vector<SineWaveTerm> terms;
    float Evaluate(float t) const;
};
typedef float (*RandomUnitFn)();
void GenerateSineWaveSets(int nSets, int nTerms, std::vector<SineWaveSet>& out, float fFreqMin, float fFreqRange,
                          RandomUnitFn pfnAmplitude, RandomUnitFn pfnPhase);
// Presentation randomness (never the match's): 0..32767, and that over 32767.
int VisualRand();
void SeedVisualRand(uint32_t dwSeed);
// Back to the stream a program starts with.
void RestartVisualRand();
float RandUnit();

// ---- Front end ---------------------------------------------------------------------------
void PostFrontEndCommand(int32_t nId);
void FrontEndCommand(int32_t nId);
bool MakeMasterConnection();
void StartLobbyMode();
void ConnectAndEnter();
void RunConnectionSettings();
void RunProtocolChoice();
void RunSessionChoice();
void RunLobby();
void RunMultiplayerMenu();
void StartMatchFromSetup();
// A match whose level could not be built: the main menu, and a message box with the reason.
void ReportFailedStart();
// The game format of the next match (0-3) and its play style (0 skirmish, 1 full strategy).
int32_t GetGameFormat();
void SetGameFormat(int32_t nFormat);
int32_t GetPlayStyle();
void SetPlayStyle(int32_t nStyle);
// Traces that a screen or step is not built yet and goes back to the main menu.
void ReportMissingScreen(const char* pszName);

// ---- Menu screens ------------------------------------------------------------------------
// A program that stands in for the player at the button menus (a test, the start-up probe or
// benchmark) answers them itself: the answer is the chosen number (101 for the first given
// label, ...; 2 for back). The game shows the toolkit's menus when none is set.
class CButtonMenuAnswers {
public:
    virtual ~CButtonMenuAnswers() = default;
    virtual int Answer(const char* pszBackground, const char* const apszLabels[6]) = 0;
    // The screens the menus open ("replays", "options", "keys", "credits"): the screen's result
    // when the stand-in took it (1 OK, 2 back), 0 to show the game's screen.
    virtual int OpenScreen(const char* /*pszScreen*/) { return 0; }
};
// The stand-in from now on; null gives the toolkit's menus back.
void SetButtonMenuAnswers(CButtonMenuAnswers* pAnswers);
void RunMainMenu();
void RunReplaysScreen();
void RunGameForMenu();
void RunPlayStyleMenu();
void RunTournamentMenu();
void RunBootCampMenu();
void RunOptionsMenu();
void RunCreditsScreen();
bool AskRestartCareer();
bool ReplaysExist();
// True when the data folder holds a saved game (a ".sav" file) for the game-for menu's
// "Load Game".
bool SavedGamesExist();
// True for a bare replay name: not empty, no folder separators, drive colon or control
// characters, not "." or "..". Sizes and deletions take only such names.
bool IsReplayName(const char* pszName);
// The replay names (without ".dat") of the data folder's "replays", sorted without regard
// to case.
std::vector<std::string> ListReplays();
// The size line of a replay ("%s: %ld Bytes" with text 1004), or empty when unreadable.
std::string ReplaySizeLine(const char* pszName);
// Deletes the replay file of the name; false when it is not there or cannot be removed.
bool DeleteReplay(const char* pszName);

// ---- Screen capture and the recorded view -------------------------------------------------------
// The parts of a replay's camera record (message type 68): a 12-byte header, a flags word,
// then the floats of the parts whose bits are set, without gaps: bit 0 pitch, bit 1 yaw,
// bit 2 position x, y, z, bit 3 height above ground, bit 4 distance.
struct CameraRecordValues {
    uint32_t dwFlags = 0;
    float fPitch = 0.0f, fYaw = 0.0f;
    float afPosition[3] = {0.0f, 0.0f, 0.0f};
    float fHeight = 0.0f, fDistance = 0.0f;
};
constexpr size_t kCameraRecordSize = 44;
// False when the record's size field or its parts do not fit the 44 bytes.
bool ParseCameraRecord(const uint8_t* pRecord, size_t cbRecord, CameraRecordValues* pValues);
// The empty record (type 0, size 12, sender 0, flags 0).
void ClearCameraRecord(uint8_t* pRecord);
bool SetAlternateView(bool bOn);
bool IsAlternateView();
bool ToggleAlternateView();
extern uint8_t g_bAltView;
