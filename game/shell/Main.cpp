// Program entry of the game: start-up, the display set-ups of the front end and of a
// match, and the shut-down when the main window goes.
#include "gui/ReplayEndDialog.h"
#include "input/Keyboard.h"
#include "input/MouseEngine.h"
#include "landscape/Decorations.h"
#include "landscape/LandscapeDecals.h"
#include "match/LevelLoad.h"
#include "match/ComponentData.h"
#include "match/GameOver.h"
#include "match/PlayerModels.h"
#include "interface/MasterInterface.h"
#include "match/SavedGame.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "objects/WaypointDisplay.h"
#include "shell/Shell.h"
#include "effects/EffectSeams.h"
#include "gui/DDWindow.h"
#include "gui/MenuScreen.h"
#include "gui/MessageBox.h"
#include "gui/ScreenBlits.h"
#include "gui/ScreenMessage.h"
#include "input/CameraKeys.h"
#include "input/Cursors.h"
#include "input/InputSeams.h"
#include "match/MatchGlobals.h"
#include "net/NetSeams.h"
#include "interface/IconDisplay.h"
#include "interface/InterfaceSeams.h"
#include "interface/SelectionMarkers.h"
#include "interface/UnitIconImages.h"
#include "Camera.h"
#include "Model.h"
#include "Render.h"
#include "StatsOverlay.h"
#include "Viewport.h"
#include "units/TransportVehicle.h"

#include "3derr.h"
#include "DataLibrary.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "GameHooks.h"
#include "ModelData.h"
#include "MoviePlayer.h"
#include "ShellServices.h"
#include "directx.h"
#include "keyboard.h"
#include "shell/GameText.h"
#include "shell/MusicPlayer.h"
#include "shell/SoundEngine.h"
#include "shell/TraceFile.h"

#include "win/d3d.h"
#include "win/dinput.h"
#include "win/gdi.h"
#include "win/windows.h"

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// Starts the game, builds and takes down its displays, and ends it when the main window goes.
// WinMain resets the shell state, installs the hooks, checks the disk, creates the window with the
// front end's display and then stays in RunMessageLoop. SetUpGameDisplay swaps that display for
// the match's one, calling TearDownDisplay first because both use the same DirectDraw, toolkit and
// renderer globals. Destroying the main window leads to OnDestroyMainWindow, which frees things in
// dependency order: input threads, match objects, display, sound, DirectInput. The settings in
// g_EngineConfig steer most steps, so they are read before the window is created.
int32_t g_nExitCode = 0;
int32_t g_bNetworkPlay = 0;
int32_t g_bLobbyMode = 0;
int32_t g_bRecordReplay = 0;
int32_t g_bPlayingReplay = 0;
int32_t g_bSystemCursor = 0;
int32_t g_bTextureResolutionFull = 0;
int32_t g_nScreenBitDepth = 0;
int32_t g_bComponentLibraryOK = 1;
int32_t g_bComponentLibraryChecked = 0;
// SetLanguageFlags leaves at most one of these four flags set; for some language numbers none is.
int32_t g_bLangDefault = 1;
int32_t g_bLang3 = 0;
int32_t g_bLang4 = 0;
int32_t g_bLang6 = 0;

namespace {

const char* const kMainFile = "Main";
const char* const kClassName = "_Kolvane_class32";
const char* const kTitle = "Kolvane";
HINSTANCE g_hInstance = nullptr;

CDiskSpaceSource* g_pDiskSpace = nullptr;
int32_t g_bMainWindowCleanedUp = 0;

// Makes floating-point results round toward zero, so that std::rint(2.7) gives 2 and
// std::rint(-2.7) gives -2. The mode belongs to the calling thread. It is set at the program's
// start and again after each display change, so that later arithmetic runs in the same mode
// whatever the calls in between did to it.
void RoundTowardZero() { std::fesetround(FE_TOWARDZERO); }

void Debug(const char* psz) { OutputDebugText(psz); }

// The client area of the main window, for a windowed display of the engine.
void FitMainWindow(RECT* pClient)
{
    RECT rc = {};
    // Without a window, or with an empty client area such as a minimised window has, the caller's
    // rectangle stays as it was, so the caller must fill it beforehand.
    if (g_hwndMain && GetClientRect(g_hwndMain, &rc) && rc.right > 0 && rc.bottom > 0) *pClient = rc;
}

// The disk of the program: on this system the file system that holds the program's folder.
bool ProgramDiskRoot(char* pszRoot, size_t cbRoot)
{
    char szPath[MAX_PATH] = "";
    if (!GetModuleFileNameA(nullptr, szPath, sizeof(szPath))) return false;
    char* pSlash = std::strrchr(szPath, '\\');
    if (!pSlash) return false;
    // Cuts the name off but keeps the backslash: C:\Games\Kolvane\game.exe becomes
    // C:\Games\Kolvane\.
    pSlash[1] = '\0';
    std::snprintf(pszRoot, cbRoot, "%s", szPath);
    return true;
}

// The menu library is opened once at the start, so a missing or damaged library stops the
// start; the toolkit's screens open it again where they read it.
bool OpenMenuLibraries(const char* pszLibrary)
{
    CDataLibrary library;
    const bool bOpened = library.Open(pszLibrary);
    library.Close();
    return bOpened;
}

// The first engine viewport: 20 x 20 in 640 x 480 units at the top left, engine camera 1.
void CreateFirstViewport()
{
    if (viewport[0].Create(0, 0, 20, 20)) viewport[0].SetCamera(&g_Cameras[1]);
}

// Reports a failed front-end set-up in the trace and in a box, then destroys the main window,
// which sets off the clean-up. The caller still has to return false itself.
void SetUpDisplayFailed(const char* pszText)
{
    EngineTrace("ERROR: %s", pszText);
    MessageBoxA(nullptr, pszText, kTitle, MB_ICONERROR);
    if (g_hwndMain) DestroyWindow(g_hwndMain);
}

// The settings ask a match for a display mode this display does not offer: the match is shown
// in the menus' mode, which every display the program starts on has, and the trace names the
// settings passed over (the file keeps them until the options screen writes it).
bool FallBackToTheMenusMode(int* pnMode)
{
    // A display without this mode too makes the whole fallback fail with the settings untouched,
    // so the caller's message can still name the mode that was asked for.
    if (!FindDisplayMode(640, 480, 16, pnMode)) return false;
    char szFile[MAX_PATH];
    GetEngineConfigPath(szFile);
    // The trace has to come before the assignments below, since it prints the settings they
    // overwrite.
    EngineTrace("Settings: %s [Config] Width=%d Height=%d BitDepth=%d: this display has no such mode; 640x480x16 is used",
                szFile, int(g_EngineConfig.Width), int(g_EngineConfig.Height), int(g_EngineConfig.BitDepth));
    g_EngineConfig.Width = 640;
    g_EngineConfig.Height = 480;
    g_EngineConfig.BitDepth = 16;
    SetWindowMode(640, 480, 16);
    return true;
}

} // namespace


// Puts the shell's globals back to their starting values, so that WinMain does not depend on what
// an earlier run in the same process left behind. Clearing g_bMainWindowCleanedUp lets
// OnDestroyMainWindow work again, and clearing g_bComponentLibraryChecked makes
// CheckComponentLibrary look at the file anew.
void ResetShellState()
{
    g_nExitCode = 0;
    g_bNetworkPlay = 0;
    g_bLobbyMode = 0;
    g_bRecordReplay = 0;
    g_bPlayingReplay = 0;
    g_bQuitProgram = 0;
    g_bMainWindowCleanedUp = 0;
    g_bAppActive = 0;
    g_bScreenReady = 1;
    g_bSurfacesLost = 0;
    g_bGamePaused = 0;
    g_nDisplayState = 0;
    g_bMatchRunning = 0;
    g_pMasterInterface = nullptr;
    g_pBriefingRoomWnd = nullptr;
    g_bDemoMode = 0;
    g_nScreenWidth = 640;
    g_nScreenHeight = 480;
    g_bComponentLibraryOK = 1;
    g_bComponentLibraryChecked = 0;
    g_bLangDefault = 1;
    g_bLang3 = g_bLang4 = g_bLang6 = 0;
}

// Turns the command line into the first menu command, the network and lobby flags and whether the
// intro plays. A null command line counts as empty. Without a known switch the start is command
// 19001 with the intro; each switch skips the intro.
CommandLineStart ReadCommandLineSwitches(const char* pszCommandLine)
{
    const char* psz = pszCommandLine ? pszCommandLine : "";
    struct Row {
        const char* pszSwitch;
        CommandLineStart start;
    };
    static const Row kRows[] = {
        {"/SINGLE", {19019, 0, 0, false}},   {"/TOURN", {19025, 0, 0, false}},
        {"/MULTI", {19017, 1, 0, false}},    {"/BOOTCAMP", {19030, 0, 0, false}},
        {"/LOBBY", {19060, 1, 1, false}},
    };
    // The search is case-sensitive and finds a switch anywhere in the text. The order of the table
    // decides, not that of the command line: "/LOBBY /SINGLE" starts with 19019.
    for (const Row& row : kRows)
        if (std::strstr(psz, row.pszSwitch)) return row.start;
    return {19001, 0, 0, true};
}

uint64_t FreeMegabytes(DWORD dwSectorsPerCluster, DWORD dwBytesPerSector, DWORD dwFreeClusters)
{
    // The factors are widened before they are multiplied, because a 32-bit product would wrap at 4
    // GB. For example, 8 sectors of 512 bytes and 25600 free clusters make 104857600 bytes, which
    // is 100 megabytes; fractions are dropped.
    return uint64_t(dwSectorsPerCluster) * uint64_t(dwBytesPerSector) * uint64_t(dwFreeClusters) / (1u << 20);
}

// Replaces the Windows query in CheckDiskSpace; null brings it back. Only the pointer is kept, so
// the source must outlive its use here.
void SetDiskFreeSpaceSource(CDiskSpaceSource* pSource) { g_pDiskSpace = pSource; }

// Returns true when the start must stop for lack of space, after telling the user. If the folder
// or the free space cannot be found out, it returns false and the start goes on. Exactly 80
// megabytes is enough; 79.9 counts as 79 and is not.
bool CheckDiskSpace()
{
    char szRoot[MAX_PATH] = "";
    if (!ProgramDiskRoot(szRoot, sizeof(szRoot))) return false;
    DWORD dwSectors = 0, dwBytes = 0, dwFree = 0, dwTotal = 0;
    const BOOL bKnown = g_pDiskSpace ? g_pDiskSpace->GetDiskFreeSpace(szRoot, &dwSectors, &dwBytes, &dwFree, &dwTotal)
                                     : GetDiskFreeSpaceA(szRoot, &dwSectors, &dwBytes, &dwFree, &dwTotal);
    if (!bKnown) return false;
    const uint64_t nMegabytes = FreeMegabytes(dwSectors, dwBytes, dwFree);
    if (nMegabytes >= 80) return false;
    char szText[256];
    std::snprintf(szText, sizeof(szText),
                  "Free disk space is: %d Megabytes.\r\n\r\nYou need a minimum of 80 Megabytes free to play Kolvane.",
                  int(nMegabytes));
    MessageBoxA(nullptr, szText, "Not enough disk space free", MB_ICONERROR);
    return true;
}

bool RegisterMainWindowClass(HINSTANCE hInstance)
{
    WNDCLASSA wc = {};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = MainWndProc;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIconA(hInstance, MAKEINTRESOURCE(105));
    // With no class cursor Windows does not put a pointer of its own back on each mouse move, so
    // the shown pointer is left to the program.
    wc.hCursor = nullptr;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc)) return false;
    InitCommonControls();
    // InitApplication takes the window's style and size from these settings, so this function has
    // to run before it.
    ReadEngineConfig(&g_EngineConfig);
    g_bTextureResolutionFull = g_EngineConfig.TextureResolution == 0;
    // The window shows the pointer the settings choose from its first message on.
    g_bSystemCursor = g_EngineConfig.Mouse;
    return true;
}

// Plays MOV0.AVI to MOV9.AVI from the data folder in number order. Gaps are allowed: with only
// MOV0 and MOV3 present, both play. The define NOVIDEO turns all of them off.
void PlayIntroMovies(int nFlag)
{
    if (g_EngineConfig.GetDefine("NOVIDEO")) return;
    for (int n = 0; n <= 9; ++n) {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "MOV%d.AVI", n);
        char szPath[MAX_PATH];
        GetDataFolder(szPath);
        AppendPath(szPath, szName);
        if (GetFileAttributesA(szPath) == INVALID_FILE_ATTRIBUTES) continue;
        PlayMovieFile(szPath, nFlag);
        if (g_hwndMain) UpdateWindow(g_hwndMain);
    }
}

bool InitApplication(HINSTANCE hInstance, int, bool bPlayIntro)
{
    CreateCameraController();
    g_bFullScreen = g_EngineConfig.Fullscreen;
    DWORD dwStyle = g_bFullScreen ? WS_POPUP : (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    DWORD dwExStyle = g_bFullScreen ? WS_EX_TOPMOST : 0;
    RECT rc = {0, 0, g_EngineConfig.Width, g_EngineConfig.Height};
    // Grows the rectangle so that the client area, not the whole window, has the configured size.
    // With a caption the left and top edges become negative; a bare full-screen popup keeps 0, 0.
    AdjustWindowRect(&rc, dwStyle, FALSE);
    g_hwndMain = CreateWindowExA(dwExStyle, kClassName, kTitle, dwStyle, rc.left, rc.top, rc.right - rc.left,
                                 rc.bottom - rc.top, nullptr, nullptr, hInstance, nullptr);
    if (!g_hwndMain) return false;
    // Only a full-screen start shows the window this early and plays the intro, before
    // SetUpDisplay takes over the screen. A windowed start appears after the display is ready and
    // plays no movies.
    if (g_bFullScreen) {
        ShowWindow(g_hwndMain, SW_SHOW);
        if (bPlayIntro) PlayIntroMovies(1);
    }
    if (!SetUpDisplay()) return false;
    ShowWindow(g_hwndMain, SW_SHOW);
    const DWORD dwStart = timeGetTime();
    InitSound(0);
    EngineTrace("Time taken to init sounds is %.2f", double(timeGetTime() - dwStart) / 1000.0);
    // SetUpDisplay has already run by now, which is why it tests g_pMusicPlayer before using it:
    // on the first start there is none yet.
    CreateMusicPlayer(g_hwndMain);
    g_StatsOverlay.Hide();
    return true;
}

// Numbers 1, 2 and 5 are known languages without a flag, so all four stay 0. Any other number
// outside 3, 4 and 6, including the 0 that unreadable text gives, selects the default flag.
void SetLanguageFlags(int nNumber)
{
    g_bLangDefault = g_bLang3 = g_bLang4 = g_bLang6 = 0;
    switch (nNumber) {
    case 1: case 2: case 5: break;
    case 3: g_bLang3 = 1; break;
    case 4: g_bLang4 = 1; break;
    case 6: g_bLang6 = 1; break;
    default: g_bLangDefault = 1; break;
    }
}

// Reads the language number from lang.dat in the menu library. If the library cannot be opened,
// flags and setting stay as they were. If only the member is absent, the flags stay but
// CurrentLanguage becomes 0.
void ReadLanguageSettings()
{
    char szLibrary[MAX_PATH];
    if (!GetMenuLibraryPath(g_EngineConfig.Models, szLibrary, sizeof(szLibrary))) {
        EngineTrace("Could not open mm.qbl in time zone check");
        return;
    }
    CDataLibrary library;
    if (!library.Open(szLibrary)) {
        EngineTrace("Could not open mm.qbl in time zone check");
        return;
    }
    int nNumber = 0;
    if (library.Seek("lang.dat")) {
        // The member's text, bounded by the buffer whatever size the member claims.
        char szText[64] = "";
        const uint32_t cbMember = library.GetCurrentSize();
        const uint32_t cbRead = cbMember < sizeof(szText) - 1 ? cbMember : uint32_t(sizeof(szText) - 1);
        const uint32_t cbGot = library.ReadCurrent(szText, cbRead);
        // The terminator goes behind the bytes really read, at index 63 at most, because atoi
        // needs an ended string.
        szText[cbGot < sizeof(szText) ? cbGot : sizeof(szText) - 1] = '\0';
        nNumber = std::atoi(szText);
        SetLanguageFlags(nNumber);
    }
    library.Close();
    g_EngineConfig.CurrentLanguage = nNumber;
}

// Looks at the component library once and keeps the answer until ResetShellState clears it. A file
// that is missing, cannot be opened or is empty leaves the size at 0 and counts as bad.
void CheckComponentLibrary()
{
    if (g_bComponentLibraryChecked) return;
    char szPath[MAX_PATH];
    GetDataFolder(szPath);
    AppendPath(szPath, "compnent.qbl");
    // The packer stands in for a readability check: a file that packs to nothing counts as bad.
    HANDLE hFile = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    DWORD cbSize = 0;
    if (hFile != INVALID_HANDLE_VALUE) {
        cbSize = GetFileSize(hFile, nullptr);
        // INVALID_FILE_SIZE is not zero, so without this line a failed size query would pass as a
        // good file.
        if (cbSize == INVALID_FILE_SIZE) cbSize = 0;
        CloseHandle(hFile);
    }
    g_bComponentLibraryOK = cbSize != 0;
    g_bComponentLibraryChecked = 1;
}

// Builds the front end's 640x480x16 display. The steps up to the mode change share pszError: the
// first failure fills it, the later steps are skipped, and one message is shown. Exceptions from
// any step end in the catch block, which reports them and destroys the window.
bool SetUpDisplay()
{
    try {
        if (g_pMusicPlayer) g_pMusicPlayer->PlaySegment(0);
        SetWindowMode(640, 480, 16);
        const char* pszError = nullptr;
        int nMode = -1;
        if (!OpenDataLibraries()) {
            pszError = GetGameTextOrBuiltIn(154);
        } else if (g_EngineConfig.ReadFromLibrary) {
            char szLibrary[MAX_PATH];
            const bool bNamed = GetMenuLibraryPath(g_EngineConfig.Models, szLibrary, sizeof(szLibrary));
            if (!bNamed || !OpenMenuLibraries(szLibrary)) pszError = GetGameTextOrBuiltIn(155);
        }
        if (!pszError && !InitDirectDraw()) pszError = GetGameText(156);
        if (!pszError && !SetCooperativeLevel()) pszError = GetGameText(157);
        if (!pszError && !FindDisplayMode(640, 480, 16, &nMode)) pszError = GetGameText(158);
        if (!pszError && !SetModeByIndex(nMode)) pszError = GetGameText(159);
        if (pszError) {
            SetUpDisplayFailed(pszError);
            return false;
        }
        // The DirectInput object outlives display changes: TearDownDisplay leaves it alone, so a
        // return from a match reuses it, and OnDestroyMainWindow releases it.
        if (!g_lpDI) {
            HRESULT hr = DirectInputCreate(g_hInstance, 0x0700, &g_lpDI, nullptr);
            if (hr != DI_OK) {
                g_lpDI = nullptr;
                ReportDIError(hr, kMainFile, __LINE__);
                return false;
            }
        }
        InitWindowToolkit();
        g_bSystemCursor = g_EngineConfig.Mouse;
        StartMouse();
        InitCursors();
        SetGameCursor(0);
        AcquireMouse();
        g_MouseEngine.DrawCursor();
        g_StatsOverlay.Hide();
        LoadMenuFonts();
        // The developer log stops for the rest of the run once the front end is up.
        g_BugTrace.m_bEnabled = false;
        g_BugTrace.m_bPrefix = false;
        InitRender();
        g_StatsOverlay.Hide();
        CreateFirstViewport();
        return true;
    } catch (...) {
        g_ErrorContext.Report();
        if (g_hwndMain) DestroyWindow(g_hwndMain);
        return false;
    }
}

// Replaces the current display by the match's one in the configured mode. Each branch of the
// ladder runs only if the steps before it succeeded, so the first failure names the error. The
// data libraries are opened again because TearDownDisplay closed them.
bool SetUpGameDisplay()
{
    TearDownDisplay();
    SetWindowMode(g_EngineConfig.Width, g_EngineConfig.Height, g_EngineConfig.BitDepth);
    char szText[256];
    const char* pszError = nullptr;
    int nMode = -1;
    if (!InitDirectDraw()) {
        pszError = "Could not initialise DirectX";
    } else if (!SetCooperativeLevel()) {
        pszError = "Could not set the exclusive mode";
    } else if (!FindDisplayMode(g_EngineConfig.Width, g_EngineConfig.Height, g_EngineConfig.BitDepth, &nMode) &&
               !FallBackToTheMenusMode(&nMode)) {
        std::snprintf(szText, sizeof(szText), "This card cannot handle %dx%dx%d video mode", int(g_EngineConfig.Width),
                      int(g_EngineConfig.Height), int(g_EngineConfig.BitDepth));
        pszError = szText;
    } else if (!SetModeByIndex(nMode)) {
        std::snprintf(szText, sizeof(szText), "Could not enter %dx%dx%d video mode", int(g_EngineConfig.Width),
                      int(g_EngineConfig.Height), int(g_EngineConfig.BitDepth));
        pszError = szText;
    } else if (!OpenDataLibraries()) {
        pszError = "failed to prepare use of libraries";
    } else {
        InitWindowToolkit();
        if (!InitRender()) pszError = "Failed to Init the renderer";
    }
    if (pszError) {
        EngineTrace("ERROR: %s", pszError);
        // DestroyWindow sends WM_DESTROY before it returns, so the window is gone by the time the
        // box opens; the box therefore has no owner.
        if (g_hwndMain) DestroyWindow(g_hwndMain);
        MessageBoxA(nullptr, pszError, kTitle, MB_ICONERROR);
        return false;
    }
    CreateFirstViewport();
    InvalidateRect(g_hwndMain, nullptr, FALSE);
    UpdateWindow(g_hwndMain);
    StartMouse();
    InitCursors();
    g_Keyboard.Create();
    AcquireMouse();
    g_Keyboard.Acquire();
    g_MouseEngine.DrawCursor();
    g_StatsOverlay.Hide();
    // The thread polls the keyboard device, so it starts only after the device has been created
    // and acquired above.
    StartKeyboardThread();
    // The match's overlays: the unit icons shown (unless a test switched the overlays off),
    // the selected units' markers collected as the scene draws them.
    g_IconDisplay.m_bIconsEnabled = MatchOverlaysShown() ? 1 : 0;
    g_IconDisplay.m_bReady = 1;
    g_pfnRenderCallback = CollectMarkedObject;
    RoundTowardZero();
    return true;
}

// Makes Direct3D drop its managed textures from video memory. It needs a live DirectDraw object,
// so callers run it before DoneDirectX; without one it does nothing.
void EvictTextures()
{
    if (!g_lpDD) return;
    IDirect3D3* pDraw = nullptr;
    HRESULT hr = g_lpDD->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&pDraw));
    if (hr != DD_OK || !pDraw) {
        ReportFailedCall(kMainFile, __LINE__, "g_lpDD->QueryInterface(IID_IDirect3D3, (void **)&Draw)", hr);
        return;
    }
    pDraw->EvictManagedTextures();
    // QueryInterface added a reference, which has to be given back or the object would outlive
    // DoneDirectX.
    pDraw->Release();
    EngineTrace("Evicting Textures...");
}

// Takes a display down so that another can follow. Everything that holds surfaces or textures goes
// before DoneDirectX. The pointer and full-screen choices are taken from the settings again here,
// so changed options apply to the next display.
void TearDownDisplay()
{
    FreeWaitWindow();
    DoneWindowToolkit();
    FreeMenuFonts();
    DoneRender();
    StopMouse();
    // The cursors' pictures are surfaces of this display: they go with it.
    DoneCursors();
    EvictTextures();
    DoneDirectX();
    g_bSystemCursor = g_EngineConfig.Mouse;
    g_bFullScreen = g_EngineConfig.Fullscreen;
    CloseDataLibraries();
    RoundTowardZero();
}

// The final counterpart of TearDownDisplay: it also stops the keyboard thread and releases the
// keyboard, and it leaves the data libraries open. OnDestroyMainWindow has already made both
// keyboard calls when it gets here through CleanUp, so they must bear being repeated.
void ShutdownDisplay()
{
    StopKeyboardThread();
    Debug("GDI...\n");
    FreeWaitWindow();
    DoneWindowToolkit();
    FreeMenuFonts();
    Debug("3d renderer...\n");
    DoneRender();
    Debug("mouse...\n");
    StopMouse();
    DoneCursors();
    g_Keyboard.Release();
    Debug("DirectX...\n");
    EvictTextures();
    DoneDirectX();
    RoundTowardZero();
}

void CleanUp()
{
    Debug("(Cleaning up...\n");
    // The wait window is drawn on the game's display, so it is shown only while DirectDraw exists.
    if (g_lpDD) ShowWaitWindow(GetGameText(153));
    Debug("ScreenBlits...\n");
    ClearScreenBlits();
    Debug("...Landscape, globals)\n");
    ReleaseLevel();
    g_SoundEngine.DeleteAllSounds();
    FreeDebrisTemplates();
    CleanUpModels();
    Debug("Unit Specs...\n");
    FreeArmyData();
    // The kinds' pictures and icon textures go before the display that made them.
    FreeUnitIconCaches();
    g_IconDisplay.ReleaseTextures();
    ShutdownDisplay();
}

void OnDestroyMainWindow()
{
    // WM_CLOSE and the WM_DESTROY that follows it both arrive here; the clean-up runs once.
    if (g_bMainWindowCleanedUp) return;
    // Set before the work starts, so that a message arriving during the clean-up cannot begin it a
    // second time.
    g_bMainWindowCleanedUp = 1;
    Debug("WM_DESTROYing...\n");
    CloseMasterConnection();
    Debug("keyboard...\n");
    // The keyboard thread polls the device until it has left its loop.
    StopKeyboardThread();
    g_Keyboard.Release();
    DeleteKeyMap();
    Debug("sounds...\n");
    DestroyMusicPlayer();
    // The match's objects go first: each stops its looping sound, which the sound engine's
    // shut-down would have freed under it.
    CleanUp();
    DoneSound();
    // Released after the keyboard and, through CleanUp, the mouse, whose devices come from this
    // object.
    if (g_lpDI) {
        g_lpDI->Release();
        g_lpDI = nullptr;
    }
    DestroySelectionBox();
    EngineTrace("Done\n");
    ReleasePopupTextFonts();
}

int32_t ExitCodeForCommand(int32_t nCommand)
{
    // Only commands 19065 to 19069 reach the caller of the program as its exit code: 19067 returns
    // 19067, while 19001 returns 0.
    return (nCommand >= 19065 && nCommand <= 19069) ? nCommand : 0;
}

void InstallProgramHooks()
{
    SetErrorMessageBox(ShowEngineMessageBox);
    SetModelAssertionHook(ReportModelAssertion);
    g_pfnDrawEffectLists = DrawEffectLists;
    g_pfnFitMainWindow = FitMainWindow;
    InitKeyboardInput();
    // Runs after the assignments above, so a new hook has to be installed before this check. A
    // missing one ends the program here rather than at its first use.
    if (const char* pszMissing = MissingGameHook()) {
        EngineTrace("ERROR: %s is not installed: the program cannot run", pszMissing);
        std::abort();
    }
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    RoundTowardZero();
    g_hInstance = hInstance;
    ResetShellState();
    InstallProgramHooks();
    // Comes before LoadGameText, so nothing has to be freed on this return.
    if (CheckDiskSpace()) return 0;
    LoadGameText();
    const CommandLineStart start = ReadCommandLineSwitches(lpCmdLine);
    g_bNetworkPlay = start.bNetworkPlay;
    g_bLobbyMode = start.bLobbyMode;
    g_bRecordReplay = 1;
    g_bPlayingReplay = 0;
    // A start that fails has said why; its exit code tells a script or the re-launcher.
    if (!RegisterMainWindowClass(hInstance) || !InitApplication(hInstance, nCmdShow, start.bPlayIntro)) {
        FreeGameText();
        return kExitStartFailed;
    }
    ReadLanguageSettings();
    ClearQueuedNetworkMessages();
    g_bNetworkPlay = 0;
    // Posted rather than sent, so the first command waits in the queue until the message loop is
    // running.
    PostMessageA(g_hwndMain, WM_COMMAND, WPARAM(start.nCommand), 0);
    // The loop gets the address of the window pointer and reads it anew for each message and pass,
    // so a screen can be exchanged while the loop runs.
    RunMessageLoop(&g_bQuitProgram, &g_pMasterInterface);
    // The window is usually gone by now; one that outlived the loop is destroyed here, since a
    // class cannot be unregistered while a window of it exists.
    if (g_hwndMain && IsWindow(g_hwndMain)) DestroyWindow(g_hwndMain);
    g_hwndMain = nullptr;
    UnregisterClassA(kClassName, hInstance);
    FreeGameText();
    return ExitCodeForCommand(g_nExitCode);
}
