// The front-end command dispatcher: every screen ends by posting the id of the next step,
// and the main window hands that id here. Also the connection steps into a network game
// or the online lobby.
#include "shell/Shell.h"
#include "shell/ShellSeams.h"

#include "3derr.h"
#include "directx.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <cstdio>
#include <vector>

int32_t g_bHosting = 0;
std::string g_strLobbyAccount;

namespace {

int32_t g_nGameFormat = 0;
int32_t g_nPlayStyle = 0;

constexpr size_t kGameSetupSize = 1684;

void ShowWait(const char* pszText)
{
    if (g_ShellSeams.toolkit.pfnShowWaitWindow) g_ShellSeams.toolkit.pfnShowWaitWindow(pszText);
}

// Runs a screen of another part of the game, or reports that it is missing.
void RunScreen(void (*pfn)(), const char* pszName)
{
    if (pfn) pfn();
    else ReportMissingScreen(pszName);
}

void StoreExitCodeAndClose(int32_t nId)
{
    g_nExitCode = nId;
    PostMessageA(g_hwndMain, WM_CLOSE, 0, 0);
}

} // namespace

int32_t GetGameFormat() { return g_nGameFormat; }

void SetGameFormat(int32_t nFormat)
{
    g_nGameFormat = nFormat;
    if (g_ShellSeams.match.pfnSetGameFormat) g_ShellSeams.match.pfnSetGameFormat(nFormat);
}

int32_t GetPlayStyle() { return g_nPlayStyle; }

void SetPlayStyle(int32_t nStyle)
{
    g_nPlayStyle = nStyle;
    if (g_ShellSeams.match.pfnSetPlayStyle) g_ShellSeams.match.pfnSetPlayStyle(nStyle);
}

void PostFrontEndCommand(int32_t nId) { PostMessageA(g_hwndMain, WM_COMMAND, WPARAM(nId), 0); }

void ReportMissingScreen(const char* pszName)
{
    if (!g_ShellSeams.toolkit.pfnRunButtonMenu) {
        // Without the main menu there is nowhere to go back to: the program ends.
        EngineTrace("%s is not there yet, nor is the main menu: the program ends", pszName);
        PostFrontEndCommand(FE_EXIT);
        return;
    }
    EngineTrace("%s is not there yet: back to the main menu", pszName);
    PostFrontEndCommand(FE_MAIN_MENU);
}

void FrontEndCommand(int32_t nId)
{
    // After a match has torn the display down, the next screen finds the front end's ready.
    if (!g_lpDD && !SetUpDisplay()) return;
    EngineTrace("Front-end command %d", int(nId));
    const ScreenHooks& s = g_ShellSeams.screens;
    const MatchHooks& m = g_ShellSeams.match;
    switch (nId) {
    case 19000:
        StoreExitCodeAndClose(nId);
        break;
    case 19001: RunMainMenu(); break;
    case 19002: RunProtocolChoice(); break;
    case 19004: RunSessionChoice(); break;
    case 19005:
        if (!g_ShellSeams.net.pfnEnterBriefingRoom) {
            ReportMissingScreen("The briefing room");
        } else if (!g_ShellSeams.net.pfnEnterBriefingRoom()) {
            PostFrontEndCommand(g_bLobbyMode ? 19010 : (g_bHosting ? 19012 : 19004));
        }
        break;
    case 19009: RunReplaysScreen(); break;
    case 19010: RunLobby(); break;
    case 19011: ConnectAndEnter(); break;
    case 19012: RunConnectionSettings(); break;
    case 19016: RunOptionsMenu(); break;
    case 19017: RunMultiplayerMenu(); break;
    case 19019: RunGameForMenu(); break;
    case 19020: RunPlayStyleMenu(); break;
    case 19021: RunScreen(s.pfnRunGameTypeScreen, "The game type screen"); break;
    case 19022: RunScreen(s.pfnRunPlayerSetupScreen, "The player set-up screen"); break;
    case 19023:
        if (GetGameFormat() == 3) RunScreen(s.pfnRunTournamentNextMatch, "The tournament's next match");
        else if (GetGameFormat() == 1) RunScreen(s.pfnRunBootCampNextMatch, "The boot camp's next match");
        else RunScreen(s.pfnRunLandscapeSelectScreen, "The landscape selection screen");
        break;
    case 19024: RunScreen(s.pfnRunWorldLadderScreen, "The world ladder screen"); break;
    case 19025:
        SetGameFormat(3);
        RunTournamentMenu();
        break;
    case 19026: RunScreen(s.pfnRunTournamentLadderScreen, "The tournament ladder screen"); break;
    case 19027: RunScreen(s.pfnRunTournamentTeamScreen, "The tournament team screen"); break;
    case 19028: RunScreen(s.pfnRunTournamentDrawScreen, "The tournament draw screen"); break;
    case 19029: RunScreen(s.pfnRunTournamentRoundScreen, "The tournament round screen"); break;
    case 19030:
        SetGameFormat(1);
        RunBootCampMenu();
        break;
    case 19031: RunScreen(s.pfnRunBootCampContinueScreen, "The boot camp continue screen"); break;
    case 19050: RunScreen(m.pfnOnUserExit, "Leaving a match"); break;
    case 19051: RunScreen(m.pfnReturnToMainMenu, "The return from a match"); break;
    case 19052: RunScreen(m.pfnOnGameEnded, "The end of a match"); break;
    case 19055: StartMatchFromSetup(); break;
    case 19058:
        if (!m.pfnLoadSavedGame || !m.pfnLoadSavedGame(1)) RunGameForMenu();
        break;
    case 19059:
        g_bRecordReplay = 0;
        g_bPlayingReplay = 1;
        if (!m.pfnStartReplayPlayback) {
            g_bPlayingReplay = 0;
            ReportMissingScreen("The replay playback");
        } else if (!m.pfnStartReplayPlayback()) {
            g_bPlayingReplay = 0;
            PostFrontEndCommand(FE_MAIN_MENU);
        }
        break;
    case 19060: StartLobbyMode(); break;
    case 19065: case 19066: case 19067: case 19068: case 19069:
        StoreExitCodeAndClose(nId);
        break;
    case 19099: g_bDemoMode = 1; break;
    default: break;
    }
}

void StartMatchFromSetup()
{
    const MatchHooks& m = g_ShellSeams.match;
    if (!m.pfnOnHitStartGame) {
        ReportMissingScreen("The match start");
        return;
    }
    std::vector<uint8_t> setup(kGameSetupSize, 0);
    if (m.pfnGetGameSetupBytes && m.pfnGetGameSetupBytes(setup.data(), setup.size())) {
        // A copy of the set-up for the developer; a failure to write it is no reason to stop.
        if (std::FILE* pFile = OpenDeveloperFile("c:\\startgame")) {
            std::fwrite(setup.data(), 1, setup.size(), pFile);
            std::fclose(pFile);
        }
    }
    if (m.pfnSetStartSeedFromGameRand) m.pfnSetStartSeedFromGameRand();
    m.pfnOnHitStartGame();
}

// ---- Connection steps ----------------------------------------------------------------------

bool MakeMasterConnection()
{
    const NetHooks& n = g_ShellSeams.net;
    ShowWait(GetGameText(742));
    bool bOpen = n.pfnIsMasterConnectionOpen && n.pfnIsMasterConnectionOpen();
    if (!bOpen) {
        bOpen = n.pfnOpenMasterConnection && n.pfnOpenMasterConnection();
        EngineTrace("MakeMasterConnection() = %d, protocol=%d", bOpen ? 1 : 0,
                    n.pfnGetConnectionFlags ? int(n.pfnGetConnectionFlags()) : 0);
    }
    if (!bOpen) return false;
    if (g_bLobbyMode) {
        const bool bLogon = n.pfnLogonToLobby && n.pfnLogonToLobby();
        EngineTrace("LogonToLobby() = %d", bLogon ? 1 : 0);
        return bLogon;
    }
    return n.pfnOpenLocalConnection && n.pfnOpenLocalConnection();
}

void ConnectAndEnter()
{
    const NetHooks& n = g_ShellSeams.net;
    if (!n.pfnOpenMasterConnection && !n.pfnIsMasterConnectionOpen) {
        ReportMissingScreen("The multiplayer connection");
        return;
    }
    if (!MakeMasterConnection()) {
        PostFrontEndCommand(g_bLobbyMode ? 19017 : 19002);
        return;
    }
    if (g_bLobbyMode) {
        PostFrontEndCommand(19010);
        return;
    }
    if (g_bHosting) {
        const bool bOk = n.pfnCreateLocalSession && n.pfnCreateLocalSession() && n.pfnCreateLocalPlayer &&
                         n.pfnCreateLocalPlayer();
        PostFrontEndCommand(bOk ? 19005 : 19002);
    } else {
        PostFrontEndCommand(19004);
    }
}

void RunConnectionSettings()
{
    const NetHooks& n = g_ShellSeams.net;
    if (!n.pfnRunConnectionSettingsScreen) {
        ReportMissingScreen("The connection settings screen");
        return;
    }
    if (n.pfnCloseLocalConnection) n.pfnCloseLocalConnection();
    if (n.pfnCloseLobbyConnection) n.pfnCloseLobbyConnection();
    if (n.pfnRunConnectionSettingsScreen()) {
        g_bHosting = n.pfnGetConnectionFlags ? int32_t(n.pfnGetConnectionFlags() & 1u) : 0;
        if (n.pfnCopyAccountToDefaults) n.pfnCopyAccountToDefaults();
        PostFrontEndCommand(19011);
    } else {
        PostFrontEndCommand(g_bLobbyMode ? 19017 : 19002);
    }
}

void RunProtocolChoice()
{
    const NetHooks& n = g_ShellSeams.net;
    if (!n.pfnRunProtocolMenu) {
        ReportMissingScreen("The protocol menu");
        return;
    }
    if (n.pfnCloseMasterConnection) n.pfnCloseMasterConnection();
    if (n.pfnRunProtocolMenu()) {
        if (n.pfnGetConnectionFlags && n.pfnSetConnectionFlags) {
            uint32_t dwFlags = n.pfnGetConnectionFlags() & ~6u;
            if (g_bLobbyMode) dwFlags |= 6u;
            n.pfnSetConnectionFlags(dwFlags);
        }
        PostFrontEndCommand(19012);
    } else {
        PostFrontEndCommand(19017);
    }
}

void RunSessionChoice()
{
    if (!g_ShellSeams.net.pfnRunSessionBrowser) {
        ReportMissingScreen("The session browser");
        return;
    }
    PostFrontEndCommand(g_ShellSeams.net.pfnRunSessionBrowser() ? 19005 : 19012);
}

void RunLobby()
{
    if (!g_ShellSeams.net.pfnRunLobbyScreens) {
        ReportMissingScreen("The lobby");
        return;
    }
    PostFrontEndCommand(g_ShellSeams.net.pfnRunLobbyScreens() ? 19005 : 19012);
}

void RunMultiplayerMenu()
{
    if (!g_ShellSeams.net.pfnRunHostJoinMenu) {
        ReportMissingScreen("The multiplayer menu");
        return;
    }
    if (g_ShellSeams.net.pfnRunHostJoinMenu()) PostFrontEndCommand(g_bLobbyMode ? 19012 : 19002);
    else PostFrontEndCommand(FE_MAIN_MENU);
}

void StartLobbyMode()
{
    const NetHooks& n = g_ShellSeams.net;
    if (!n.pfnReadConnectionAccount) {
        ReportMissingScreen("The lobby");
        return;
    }
    g_strLobbyAccount = ReadIniString("MultiPlay", "lobby1", "unknown");
    char szWait[600];
    std::snprintf(szWait, sizeof(szWait), "%s\n%s", GetGameText(1015), GetGameText(153));
    ShowWait(szWait);
    n.pfnReadConnectionAccount(g_strLobbyAccount.c_str());
    g_bNetworkPlay = 1;
    ConnectAndEnter();
}
