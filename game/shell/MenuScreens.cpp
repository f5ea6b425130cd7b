// The front-end menus the dispatcher opens for its own commands: main menu, replays,
// game-for, play style, tournament, boot camp and options. Each runs modally and posts
// the next front-end command when it closes.
#include "shell/Shell.h"
#include "campaign/CampaignScreens.h"
#include "campaign/CampaignSeams.h"
#include "gui/ButtonMenu.h"
#include "gui/FrontEndScreens.h"
#include "gui/MenuScreen.h"
#include "gui/MessageBox.h"
#include "gui/OptionsScreen.h"
#include "input/KeyConfigScreen.h"
#include "landscape/LandscapeScene.h"
#include "match/GameSetup.h"
#include "match/Replay.h"
#include "net/NetSeams.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "shell/GameText.h"

#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

// Shows the menus, turns the pressed button into the next front-end command, and looks after the
// replay files they offer. The next screen is posted and not called, so a menu function can return
// before the next one starts. Callers read the button numbers as starting at 101 and counting only
// the labels that are filled. ButtonMenu and StoodInScreen first ask the object set with
// SetButtonMenuAnswers, so the same routing runs with or without real screens. Replay names pass
// through IsReplayName before ReplayFilePath makes a path of them.
char g_szReplayName[260] = "Replay";
int32_t g_bIdleDemoMenu = 0;

namespace {

// Null means the real screens run. Nothing here deletes the object, so its owner must keep it
// alive until SetButtonMenuAnswers is given another pointer or null.
CButtonMenuAnswers* g_pButtonMenuAnswers = nullptr;

int ButtonMenu(const char* pszBackground, const char* a, const char* b, const char* c, const char* d, const char* e,
               const char* f)
{
    const char* const apszLabels[6] = {a, b, c, d, e, f};
    if (g_pButtonMenuAnswers) return g_pButtonMenuAnswers->Answer(pszBackground, apszLabels);
    return RunButtonMenu(pszBackground, apszLabels);
}

// The stand-in's result for a screen of the menus, 0 when the game's screen is to run.
int StoodInScreen(const char* pszScreen) { return g_pButtonMenuAnswers ? g_pButtonMenuAnswers->OpenScreen(pszScreen) : 0; }

void ShowError(const char* pszText) { ShowMessageBox(g_hwndMain, MB_ICONERROR, "%s", pszText); }

// The data folder's "replays" folder, created when missing.
void ReplaysFolder(char* pszPath)
{
    GetDataFolder(pszPath);
    AppendPath(pszPath, "replays");
    const DWORD dwAttributes = GetFileAttributesA(pszPath);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES || !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY))
        CreateDirectoryA(pszPath, nullptr);
}

bool ReplayFilePath(const char* pszName, char* pszPath, size_t cbPath)
{
    // Checked first, so the name cannot lead out of the replays folder. Unlike ReplaysFolder, this
    // does not create the folder.
    if (!IsReplayName(pszName)) return false;
    char szFolder[MAX_PATH];
    GetDataFolder(szFolder);
    const int n = std::snprintf(pszPath, cbPath, "%s\\replays\\%s.dat", szFolder, pszName);
    // snprintf returns the length it needed without the terminator. In a buffer of 260, 259
    // characters fit, while 260 means the path was cut and is refused.
    return n > 0 && size_t(n) < cbPath;
}

// The game-for menu's "Load Game", told apart from the numbers of its other buttons.
constexpr int kLoadGameChoice = -1;

} // namespace

bool IsReplayName(const char* pszName)
{
    // A bare file name of the replays folder: no folder part, no climbing out, no drive.
    if (!pszName || !*pszName || std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0) return false;
    for (const char* p = pszName; *p; ++p) {
        // Without the cast a byte such as 0xE9 would be negative where char is signed, and
        // accented names would fail the test for control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

std::vector<std::string> ListReplays()
{
    std::vector<std::string> names;
    char szPattern[MAX_PATH];
    ReplaysFolder(szPattern);
    AppendPath(szPattern, "*.dat");
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(szPattern, &data);
    if (hFind == INVALID_HANDLE_VALUE) return names;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string name = data.cFileName;
        const size_t dot = name.rfind('.');
        // Only the last extension goes: "a.b.dat" is listed as "a.b", from which ReplayFilePath
        // builds the same file name again.
        if (dot != std::string::npos) name.resize(dot);
        names.push_back(name);
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    // The order the replays list keeps (it sorts without regard to case).
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const int n = strcasecmp(a.c_str(), b.c_str());
        return n != 0 ? n < 0 : a < b;
    });
    return names;
}

// Reads the whole folder, and creates it when missing, since ListReplays calls ReplaysFolder.
bool ReplaysExist() { return !ListReplays().empty(); }

bool SavedGamesExist()
{
    char szPattern[MAX_PATH];
    GetDataFolder(szPattern);
    AppendPath(szPattern, "*.sav");
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(szPattern, &data);
    if (hFind == INVALID_HANDLE_VALUE) return false;
    bool bFound = false;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The load dialog lists the files whose extension is "sav" in any case, and only those.
        const char* pszDot = std::strrchr(data.cFileName, '.');
        // The extension is tested again because "*.sav" can also match a longer one, such as
        // ".save", through the file's short name.
        bFound = pszDot && strcasecmp(pszDot + 1, "sav") == 0;
    } while (!bFound && FindNextFileA(hFind, &data));
    FindClose(hFind);
    return bFound;
}

std::string ReplaySizeLine(const char* pszName)
{
    char szPath[MAX_PATH];
    if (!pszName || !ReplayFilePath(pszName, szPath, sizeof(szPath))) return {};
    HANDLE hFile = CreateFileA(szPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return {};
    DWORD dwHigh = 0;
    const DWORD dwLow = GetFileSize(hFile, &dwHigh);
    CloseHandle(hFile);
    if (dwLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return {};
    char szLine[400];
    // The two halves make one 64-bit size: a high part of 1 and a low part of 5 give 4294967301
    // bytes.
    std::snprintf(szLine, sizeof(szLine), "%s: %lld Bytes", GetGameText(1004),
                  static_cast<long long>((uint64_t(dwHigh) << 32) | dwLow));
    return szLine;
}

bool DeleteReplay(const char* pszName)
{
    char szPath[MAX_PATH];
    if (!ReplayFilePath(pszName, szPath, sizeof(szPath))) return false;
    if (GetFileAttributesA(szPath) == INVALID_FILE_ATTRIBUTES) return false;
    // DeleteFileA refuses a read-only file, so the attributes are reset first.
    if (!SetFileAttributesA(szPath, FILE_ATTRIBUTE_NORMAL)) return false;
    return DeleteFileA(szPath) != FALSE;
}

void RunMainMenu()
{
    g_bNetworkPlay = 0;
    if (!g_bNoMatchYet) ClearQueuedNetworkMessages();
    // The automatic demos play one after the other until one is missing or the user leaves one.
    if (g_bDemoMode) {
        PostFrontEndCommand(19059);
        return;
    }
    LoadMenuFonts();
    const bool bReplays = ReplaysExist();
    // The places 3 to 6 of the button menu; without replays the "Replay" place stays empty.
    // Left alone, the main menu shows the automatic demos when there are any.
    g_bIdleDemoMenu = AutoDemoExists() ? 1 : 0;
    // With replays the numbers run 101 Multi Player, 102 Options, 103 Replay, 104 Exit. Without
    // them Exit moves up to 103, which is why the Replay test below also asks for bReplays.
    const int nResult = ButtonMenu("mb01.bmp", nullptr, nullptr, "Multi Player", "Options", bReplays ? "Replay" : nullptr,
                                   "Exit");
    g_bIdleDemoMenu = 0;
    // Demo mode was off before the menu opened, so finding it on means it was switched on
    // meanwhile, and the button result is ignored.
    if (g_bDemoMode) {
        PostFrontEndCommand(19059);
        return;
    }
    if (nResult == 101) {
        g_bNetworkPlay = 1;
        g_bPlayingReplay = 0;
        CheckComponentLibrary();
        if (!g_bComponentLibraryOK) ShowError(GetGameText(1437));
        PostFrontEndCommand(19017);
    } else if (nResult == 102) {
        g_bPlayingReplay = 0;
        PostFrontEndCommand(19016);
    } else if (nResult == 103 && bReplays) {
        PostFrontEndCommand(19009);
    } else {
        PostFrontEndCommand(FE_EXIT);
    }
}

void RunReplaysScreen()
{
    // 0 means the real browser must run. Either result is then read the same way: 1 leads to
    // 19059, others to the main menu.
    int nResult = StoodInScreen("replays");
    if (!nResult) nResult = RunReplaysBrowser();
    if (nResult == 1) PostFrontEndCommand(19059);
    else PostFrontEndCommand(FE_MAIN_MENU);
}

void RunGameForMenu()
{
    if (g_bNetworkPlay) {
        const int n = ButtonMenu("gamefor.bmp", "Practice", nullptr, "Maneuvrs", nullptr, "World Ladder", "Back");
        if (n == 101) { SetGameFormat(1); PostFrontEndCommand(19030); }
        else if (n == 102) { SetGameFormat(2); PostFrontEndCommand(19020); }
        else if (n == 103) PostFrontEndCommand(19024);
        else PostFrontEndCommand(19056);
        return;
    }
    // A game of one player saved earlier is offered in the menu's first place, which both
    // single-player forms leave empty, when the data folder holds one. It takes the first
    // number; the other buttons keep theirs after it.
    const bool bLoad = SavedGamesExist();
    const char* pszLoad = bLoad ? "Load Game" : nullptr;
    // Load Game is 101 when offered and pushes the others up by one. With a career, Boot Camp then
    // returns 102 and is turned back into 101, so the tests below serve both cases.
    auto Choice = [bLoad](int n) {
        if (!bLoad) return n;
        if (n == 101) return kLoadGameChoice;
        return n > 101 ? n - 1 : n;
    };
    if (HasCareer()) {
        const int n = Choice(ButtonMenu("gamefor.bmp", pszLoad, "Boot Camp", "Maneuvrs", "Tournament", "World Ladder", "Back"));
        if (n == kLoadGameChoice) PostFrontEndCommand(19058);
        else if (n == 101) { SetGameFormat(1); PostFrontEndCommand(19030); }
        else if (n == 102) { SetGameFormat(2); PostFrontEndCommand(19020); }
        else if (n == 103) { SetGameFormat(3); PostFrontEndCommand(19025); }
        else if (n == 104) PostFrontEndCommand(19024);
        else PostFrontEndCommand(FE_MAIN_MENU);
    } else {
        // Without a career, Maneuvrs and Tournament are left out, so 102 means World Ladder here
        // and Maneuvrs above.
        const int n = Choice(ButtonMenu("gamefor2.bmp", pszLoad, nullptr, "Boot Camp", "World Ladder", "Back", nullptr));
        if (n == kLoadGameChoice) PostFrontEndCommand(19058);
        else if (n == 101) { SetGameFormat(1); PostFrontEndCommand(19030); }
        else if (n == 102) PostFrontEndCommand(19024);
        else PostFrontEndCommand(FE_MAIN_MENU);
    }
}

void RunPlayStyleMenu()
{
    const int n = ButtonMenu("playsty.bmp", nullptr, "Skirmish", "Full Strategy", "Back", nullptr, nullptr);
    if (n == 101 || n == 102) {
        // Gives 0 for Skirmish and 1 for Full Strategy. Only Skirmish also changes the match
        // settings.
        SetPlayStyle(n - 101);
        if (n == 101) g_GameSetup.m_Settings.ApplySkirmish();
        PostFrontEndCommand(GetGameFormat() == 1 ? 19022 : 19021);
    } else {
        PostFrontEndCommand(19019);
    }
}

void RunTournamentMenu()
{
    if (TournamentSaveExists()) {
        const int n = ButtonMenu("tourn.bmp", "New", "Continue", "Ladder", "Team Info", "Draw", "Back");
        switch (n) {
        case 101: PostFrontEndCommand(19020); break;
        case 102:
            // The other matches are simulated before the round is checked. If the check succeeds,
            // a text is shown and 19025 is posted, the command the game-for menu uses for
            // Tournament; otherwise 19029 follows.
            SimulateOtherMatches();
            if (CheckTournamentRound()) {
                ShowInfoScreen("", GetGameText(503));
                PostFrontEndCommand(19025);
            } else {
                PostFrontEndCommand(19029);
            }
            break;
        case 103: PostFrontEndCommand(19026); break;
        case 104: PostFrontEndCommand(19027); break;
        case 105: PostFrontEndCommand(19028); break;
        default: PostFrontEndCommand(19019); break;
        }
    } else {
        const int n = ButtonMenu("tourn.bmp", "New", "Back", nullptr, nullptr, nullptr, nullptr);
        PostFrontEndCommand(n == 101 ? 19020 : 19019);
    }
}

void RunBootCampMenu()
{
    // Continue needs both an unqualified player and a qualification file. When it is not offered,
    // Back takes number 102, so the test of 102 below asks for bCanContinue too.
    const bool bCanContinue = !IsPlayerQualified() && QualificationFileExists();
    const char* const apszLabels[6] = {nullptr, "New", bCanContinue ? "Continue" : nullptr, "Back", nullptr, nullptr};
    int n = 0;
    if (g_pButtonMenuAnswers) {
        // This menu has its own screen class and does not go through ButtonMenu, so it asks the
        // answers object itself.
        n = g_pButtonMenuAnswers->Answer("bootcamp.bmp", apszLabels);
    } else {
        CBootCampScreen screen(apszLabels[0], apszLabels[1], apszLabels[2], apszLabels[3], apszLabels[4], apszLabels[5]);
        n = screen.DoModal();
    }
    if (n == 101) {
        // Only a career that could be continued needs the question. A refusal posts 19030, the
        // Boot Camp command of the game-for menu, and the files stay.
        if (bCanContinue && !AskRestartCareer()) {
            PostFrontEndCommand(19030);
            return;
        }
        DeleteQualificationFiles();
        PostFrontEndCommand(19020);
    } else if (n == 102 && bCanContinue) {
        PostFrontEndCommand(19031);
    } else {
        PostFrontEndCommand(19019);
    }
}

bool AskRestartCareer()
{
    // Only the result 6 counts as consent; any other makes RunBootCampMenu keep the files.
    return AskRestartCareerDialog() == 6;
}

void RunCreditsScreen()
{
    if (!StoodInScreen("credits")) ShowCreditsScreen();
}

void RunOptionsMenu()
{
    const int n = ButtonMenu("options2.bmp", nullptr, "Audio Visual", "Key Config.", "Credits", "Back", nullptr);
    switch (n) {
    case 101:
        if (!StoodInScreen("options")) RunOptionsScreen();
        // 19016 is also the main menu's Options command, so leaving a sub-screen leads back to
        // Options.
        PostFrontEndCommand(19016);
        break;
    case 102:
        if (!StoodInScreen("keys")) RunKeyConfigScreen();
        PostFrontEndCommand(19016);
        break;
    case 103:
        RunCreditsScreen();
        PostFrontEndCommand(19016);
        break;
    default: PostFrontEndCommand(FE_MAIN_MENU); break;
    }
}

void SetButtonMenuAnswers(CButtonMenuAnswers* pAnswers) { g_pButtonMenuAnswers = pAnswers; }
