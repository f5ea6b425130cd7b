// Pravik, the start-up menu: one dialog over a picture that runs the installer while the
// game is not installed, and otherwise plays it (on the 3D card or not), opens its manual or
// runs a network installation. Playing hands the process over to the game.
#include "LaunchCommon.h"
#include "PravikResources.h"

#include "win/dialog.h"
#include "win/platform.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Dialog, controls, strings and timers of the menu.
constexpr int kDialogId = 101;
constexpr int kIconId = 104;
constexpr int kButtonSetupOrPlay = 1;
constexpr int kButtonExit = IDCANCEL;
constexpr int kButtonManual = 3;
constexpr int kButtonNetworkSetup = 1001;
constexpr int kButtonPlayOnCard = 1002;
constexpr UINT kStringPlay = 1;
constexpr UINT kStringSetup = 2;
constexpr UINT kStringViewManual = 4;
constexpr UINT_PTR kInstallPollTimer = 10210;
constexpr UINT_PTR kManualPollTimer = 10220;
constexpr UINT kPollPeriodMs = 5000;
// The fallback restart loop waits on the game in slices of this many milliseconds.
constexpr DWORD kFallbackWaitSliceMs = 5000;

enum class MenuState { Setup, Play };

// The menu's shared state: UpdateInstallState, PrepareNetworkSetup and WriteCardSetting choose
// command and arguments, then RunInstaller or RunGame starts the program. Each of the three sets
// both fields, so that a " -n" from the network setup does not linger for the next installer run.
struct Pravik {
    HINSTANCE hInstance = nullptr;
    // The program the menu runs next and its arguments, kept apart.
    std::string command;
    std::string arguments;
    MenuState state = MenuState::Setup;
    // This flag and the next are true while their timers run. Without them each update would call
    // SetTimer again and restart the period.
    bool bInstallPoll = false;
    bool bManualPoll = false;
    HICON hIcon = nullptr;
};

Pravik g_Pravik;

std::string LoadText(UINT id)
{
    char text[256] = {};
    LoadStringA(g_Pravik.hInstance, id, text, int(sizeof text));
    return text;
}

// The menu program's own path, and its folder.
std::string MenuProgramPath()
{
    std::vector<char> path(4096, '\0');
    DWORD n = GetModuleFileNameA(nullptr, path.data(), DWORD(path.size()));
    // A result as long as the buffer means the path was cut short; that gives an empty string, as
    // does a failed call, where n is 0.
    return std::string(path.data(), n < path.size() ? n : 0);
}

std::string MenuFolder()
{
    std::string folder;
    FolderOfPath(MenuProgramPath(), &folder);
    return folder;
}

void ShowItem(HWND hWnd, int id, bool bShow) { ShowWindow(GetDlgItem(hWnd, id), bShow ? SW_SHOW : SW_HIDE); }

// StartProgram names no working folder, so a started program inherits the one set here. When
// command holds no backslash, the folder stays as it was and the result is false.
bool ChangeToTargetFolder()
{
    std::string folder;
    return FolderOfPath(g_Pravik.command, &folder) && SetCurrentDirectoryA(folder.c_str());
}

// Checks the installation itself because its own timer calls it too, not just UpdateInstallState.
void UpdateManualButton(HWND hWnd)
{
    if (IsGameInstalled()) {
        if (g_Pravik.bManualPoll) KillTimer(hWnd, kManualPollTimer);
        g_Pravik.bManualPoll = false;
        ShowItem(hWnd, kButtonPlayOnCard, true);
        SetDlgItemTextA(hWnd, kButtonManual, LoadText(kStringViewManual).c_str());
        ShowItem(hWnd, kButtonManual, true);
    } else {
        if (!g_Pravik.bManualPoll) SetTimer(hWnd, kManualPollTimer, kPollPeriodMs, nullptr);
        g_Pravik.bManualPoll = true;
        ShowItem(hWnd, kButtonManual, false);
    }
}

// Runs when the dialog opens, on each install poll and before the first button acts. While the
// game is missing it polls every 5 seconds; the tick that finds ExePath naming something that
// exists switches the menu to Play and stops the poll.
void UpdateInstallState(HWND hWnd)
{
    if (IsGameInstalled()) {
        g_Pravik.state = MenuState::Play;
        g_Pravik.command = ReadExePath();
        g_Pravik.arguments.clear();
        SetDlgItemTextA(hWnd, kButtonSetupOrPlay, LoadText(kStringPlay).c_str());
        if (g_Pravik.bInstallPoll) KillTimer(hWnd, kInstallPollTimer);
        g_Pravik.bInstallPoll = false;
        ShowItem(hWnd, kButtonPlayOnCard, true);
        UpdateManualButton(hWnd);
        ChangeToTargetFolder();
    } else {
        g_Pravik.state = MenuState::Setup;
        g_Pravik.command = MenuFolder() + "\\setup.exe";
        g_Pravik.arguments.clear();
        SetDlgItemTextA(hWnd, kButtonSetupOrPlay, LoadText(kStringSetup).c_str());
        if (!g_Pravik.bInstallPoll) SetTimer(hWnd, kInstallPollTimer, kPollPeriodMs, nullptr);
        g_Pravik.bInstallPoll = true;
        ShowItem(hWnd, kButtonPlayOnCard, false);
        ShowItem(hWnd, kButtonManual, false);
    }
}

void PrepareNetworkSetup()
{
    // command holds the menu's own path only for a moment, so that ChangeToTargetFolder moves to
    // the menu's folder; then it becomes the setup.exe there. The state field is left alone, and
    // the next UpdateInstallState replaces command and arguments.
    g_Pravik.command = MenuProgramPath();
    ChangeToTargetFolder();
    std::string folder;
    FolderOfPath(g_Pravik.command, &folder);
    g_Pravik.command = folder + "\\setup.exe";
    g_Pravik.arguments = " -n";
}

// Runs the installer (or the network installation); the menu stays. Nothing is shown
// when there is none.
void RunInstaller()
{
    if (HANDLE hProcess = StartProgram(g_Pravik.command, g_Pravik.arguments)) CloseHandle(hProcess);
}

// Also prepares the start: RunGame runs g_Pravik.command, so this has to come before it. With
// ExePath C:\Games\Kolvane.exe the setting goes to C:\Games\3zude.cfg and C:\Games becomes the
// current folder.
void WriteCardSetting(bool bUseCard)
{
    std::string exePath = ReadExePath();
    std::string folder;
    if (!PathExists(exePath) || !FolderOfPath(exePath, &folder)) return;
    // A settings file that cannot be written leaves the card as it was; the game still starts.
    WritePrivateProfileStringA("Config", "Card", bUseCard ? "1" : "0", (folder + "\\3zude.cfg").c_str());
    g_Pravik.command = exePath;
    g_Pravik.arguments.clear();
    ChangeToTargetFolder();
}

void RunGame()
{
    // HandOverTo ends this process when the game starts, so the loop below is reached only after a
    // failed start. It tries again, now with " /MENU", and returns if that fails too.
    if (HandOverTo(g_Pravik.command)) return;
    RunGameLoop(g_Pravik.command, kFallbackWaitSliceMs);
}

void OpenManual()
{
    std::string exePath = ReadExePath();
    std::string folder;
    // Only the folder of ExePath is needed here; whether the game or the manual exists is not
    // checked.
    if (exePath.empty() || !FolderOfPath(exePath, &folder)) return;
    PlatformOpenGameFile((folder + "\\kolvanemanual\\default.htm").c_str(), folder.c_str());
}

void OnCommand(HWND hWnd, int id)
{
    switch (id) {
    case kButtonSetupOrPlay:
        // The state dates from the last update, and a network setup may have changed command and
        // arguments since, so everything is refreshed before choosing between installer and game.
        UpdateInstallState(hWnd);
        if (g_Pravik.state == MenuState::Setup) {
            RunInstaller();
        } else {
            WriteCardSetting(false);
            RunGame();
        }
        break;
    case kButtonNetworkSetup:
        PrepareNetworkSetup();
        RunInstaller();
        break;
    case kButtonPlayOnCard:
        WriteCardSetting(true);
        RunGame();
        break;
    case kButtonManual: OpenManual(); break;
    case kButtonExit: EndDialog(hWnd, 0); break;
    default: break;
    }
}

void OnInitDialog(HWND hWnd)
{
    SetWindowPos(hWnd, nullptr, 0, 0, 512, 400, SWP_NOMOVE | SWP_NOZORDER);
    InvalidateRect(hWnd, nullptr, TRUE);
    UpdateInstallState(hWnd);
    g_Pravik.hIcon = KvLoadIconResource(g_Pravik.hInstance, MAKEINTRESOURCEA(kIconId));
    SendMessageA(hWnd, WM_SETICON, ICON_BIG, LPARAM(g_Pravik.hIcon));
    SendMessageA(hWnd, WM_SETICON, ICON_SMALL, LPARAM(g_Pravik.hIcon));
    std::string autorun = MenuFolder() + "\\autorun.inf";
    // A missing autorun.inf or a missing entry counts as 0 and keeps the network button;
    // Installed=1 hides it.
    if (PathExists(autorun) && INT(GetPrivateProfileIntA("Setup", "Installed", 0, autorun.c_str())) > 0)
        ShowItem(hWnd, kButtonNetworkSetup, false);
}

INT_PTR CALLBACK LauncherDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: OnInitDialog(hWnd); break;
    case WM_DESTROY:
        if (g_Pravik.hIcon) DestroyIcon(g_Pravik.hIcon);
        g_Pravik.hIcon = nullptr;
        if (g_Pravik.bInstallPoll) KillTimer(hWnd, kInstallPollTimer);
        if (g_Pravik.bManualPoll) KillTimer(hWnd, kManualPollTimer);
        g_Pravik.bInstallPoll = g_Pravik.bManualPoll = false;
        break;
    case WM_TIMER:
        if (wParam == kInstallPollTimer) UpdateInstallState(hWnd);
        else if (wParam == kManualPollTimer) UpdateManualButton(hWnd);
        break;
    case WM_COMMAND: OnCommand(hWnd, LOWORD(wParam)); break;
    default: break;
    }
    // FALSE leaves the message to the default dialog handling; for WM_INITDIALOG it also tells the
    // system not to set the default focus.
    return FALSE;
}

int PravikMain(HINSTANCE hInstance)
{
    g_Pravik.hInstance = hInstance;
    // The dialog is modal: the call returns only once it has closed, and by then WM_DESTROY has
    // released the icon and stopped the timers.
    DialogBoxParamA(hInstance, MAKEINTRESOURCEA(kDialogId), nullptr, LauncherDialogProc, 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (!PlatformStartup(argc, argv, &error)) {
        std::fprintf(stderr, "pravik: %s\n", error.c_str());
        return PlatformStartupFailureStatus();
    }
    // The dialog that PravikMain opens takes its template, texts and icon from these resources, so
    // they are registered first.
    if (!RegisterPravikResources(&error)) {
        std::fprintf(stderr, "pravik: %s\n", error.c_str());
        return 1;
    }
    int status = PravikMain(GetModuleHandleA(nullptr));
    PlatformShutdown();
    return status;
}
