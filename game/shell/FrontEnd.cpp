// The front-end command dispatcher: every screen ends by posting the id of the next step,
// and the main window hands that id here. Also the connection steps into a network game
// or the online lobby.
#include "shell/Shell.h"
#include "campaign/CampaignSeams.h"
#include "gui/MessageBox.h"
#include "lobby/LobbyLoginWindow.h"
#include "lobby/LobbySeams.h"
#include "match/GameOver.h"
#include "match/GameSetup.h"
#include "match/LevelLoad.h"
#include "match/MatchStart.h"
#include "match/Replay.h"
#include "match/SavedGame.h"
#include "net/NetSeams.h"
#include "setup/SetupSeams.h"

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
    g_GameSetup.m_Settings.m_nGameFormat = nFormat;
}

int32_t GetPlayStyle() { return g_nPlayStyle; }

void SetPlayStyle(int32_t nStyle)
{
    g_nPlayStyle = nStyle;
    g_GameSetup.m_Settings.m_nPlayStyle = nStyle;
}

void PostFrontEndCommand(int32_t nId) { PostMessageA(g_hwndMain, WM_COMMAND, WPARAM(nId), 0); }

void ReportMissingScreen(const char* pszName)
{
    EngineTrace("%s is not there yet: back to the main menu", pszName);
    PostFrontEndCommand(FE_MAIN_MENU);
}

void FrontEndCommand(int32_t nId)
{
    // After a match has torn the display down, the next screen finds the front end's ready.
    if (!g_lpDD && !SetUpDisplay()) return;
    EngineTrace("Front-end command %d", int(nId));
    switch (nId) {
    case 19000:
        StoreExitCodeAndClose(nId);
        break;
    case 19001: RunMainMenu(); break;
    case 19002: RunProtocolChoice(); break;
    case 19004: RunSessionChoice(); break;
    case 19005:
        if (!EnterBriefingRoom()) PostFrontEndCommand(g_bLobbyMode ? 19010 : (g_bHosting ? 19012 : 19004));
        break;
    case 19009: RunReplaysScreen(); break;
    case 19010: RunLobby(); break;
    case 19011: ConnectAndEnter(); break;
    case 19012: RunConnectionSettings(); break;
    case 19016: RunOptionsMenu(); break;
    case 19017: RunMultiplayerMenu(); break;
    case 19019: RunGameForMenu(); break;
    case 19020: RunPlayStyleMenu(); break;
    case 19021: RunGameTypeScreen(); break;
    case 19022: RunPlayerSetupScreen(); break;
    case 19023:
        if (GetGameFormat() == 3) RunTournamentNextMatch();
        else if (GetGameFormat() == 1) RunBootCampNextMatch();
        else RunLandscapeSelectScreen();
        break;
    case 19024: RunWorldLadderScreen(); break;
    case 19025:
        SetGameFormat(3);
        RunTournamentMenu();
        break;
    case 19026: RunTournamentLadderScreen(); break;
    case 19027: RunTournamentTeamScreen(); break;
    case 19028: RunTournamentDrawScreen(); break;
    case 19029: RunTournamentRoundScreen(); break;
    case 19030:
        SetGameFormat(1);
        RunBootCampMenu();
        break;
    case 19031: RunBootCampContinueScreen(); break;
    case 19050: OnUserExit(); break;
    case 19051: ReturnToMainMenu(); break;
    case 19052: OnGameEnded(); break;
    case 19055: StartMatchFromSetup(); break;
    case 19058:
        if (!LoadSavedGame()) RunGameForMenu();
        break;
    case 19059:
        g_bRecordReplay = 0;
        g_bPlayingReplay = 1;
        if (!StartReplayPlayback()) {
            g_bPlayingReplay = 0;
            PostFrontEndCommand(FE_MAIN_MENU);
        }
        break;
    case 19060: StartLobbyMode(); break;
    case 19065: case 19066: case 19067: case 19068: case 19069:
        StoreExitCodeAndClose(nId);
        break;
    case FE_START_FAILED: ReportFailedStart(); break;
    case 19099: g_bDemoMode = 1; break;
    default: break;
    }
}

// A match whose level could not be built ends before it ran: a message box says why, then
// what was built of it goes and the main menu comes back (the box is answered first: the
// menu must not run inside the box's own loop).
void ReportFailedStart()
{
    const std::string why = GetLevelLoadError();
    ShowMessageBox(g_hwndMain, MB_OK | MB_ICONERROR, "The match cannot start: %s.",
                   why.empty() ? "its world could not be built" : why.c_str());
    ReturnToMainMenu();
}

void StartMatchFromSetup()
{
    std::vector<uint8_t> setup(kGameSetupSize, 0);
    g_GameSetup.Write(setup.data());
    // A copy of the set-up for the developer; a failure to write it is no reason to stop.
    if (std::FILE* pFile = OpenDeveloperFile("c:\\startgame")) {
        std::fwrite(setup.data(), 1, setup.size(), pFile);
        std::fclose(pFile);
    }
    SetStartSeedFromGameRand();
    OnHitStartGame(&g_GameSetup);
}

// ---- Connection steps ----------------------------------------------------------------------

bool MakeMasterConnection()
{
    ShowWaitWindow(GetGameText(742));
    bool bOpen = IsMasterConnectionOpen();
    if (!bOpen) {
        bOpen = OpenMasterConnection();
        EngineTrace("MakeMasterConnection() = %d, protocol=%d", bOpen ? 1 : 0, int(GetConnectionFlags()));
    }
    if (!bOpen) return false;
    if (g_bLobbyMode) {
        const bool bLogon = LogonToLobby();
        EngineTrace("LogonToLobby() = %d", bLogon ? 1 : 0);
        return bLogon;
    }
    return OpenLocalConnection();
}

void ConnectAndEnter()
{
    if (!MakeMasterConnection()) {
        PostFrontEndCommand(g_bLobbyMode ? 19017 : 19002);
        return;
    }
    if (g_bLobbyMode) {
        PostFrontEndCommand(19010);
        return;
    }
    if (g_bHosting) {
        const bool bOk = CreateLocalSession() && CreateLocalPlayer();
        PostFrontEndCommand(bOk ? 19005 : 19002);
    } else {
        PostFrontEndCommand(19004);
    }
}

void RunConnectionSettings()
{
    CloseLocalConnection();
    CloseLobbyConnection();
    if (RunConnectionSettingsScreen()) {
        g_bHosting = int32_t(GetConnectionFlags() & 1u);
        CopyAccountToDefaults();
        PostFrontEndCommand(19011);
    } else {
        PostFrontEndCommand(g_bLobbyMode ? 19017 : 19002);
    }
}

void RunProtocolChoice()
{
    CloseMasterConnection();
    if (RunProtocolMenu()) {
        uint32_t dwFlags = GetConnectionFlags() & ~6u;
        if (g_bLobbyMode) dwFlags |= 6u;
        SetConnectionFlags(dwFlags);
        PostFrontEndCommand(19012);
    } else {
        PostFrontEndCommand(19017);
    }
}

void RunSessionChoice()
{
    PostFrontEndCommand(RunSessionBrowser() ? 19005 : 19012);
}

void RunLobby()
{
    PostFrontEndCommand(RunLobbyScreens() ? 19005 : 19012);
}

void RunMultiplayerMenu()
{
    if (RunHostJoinMenu()) PostFrontEndCommand(g_bLobbyMode ? 19012 : 19002);
    else PostFrontEndCommand(FE_MAIN_MENU);
}

void StartLobbyMode()
{
    g_strLobbyAccount = ReadIniString("MultiPlay", "lobby1", "unknown");
    char szWait[600];
    std::snprintf(szWait, sizeof(szWait), "%s\n%s", GetGameText(1015), GetGameText(153));
    ShowWaitWindow(szWait);
    ReadConnectionAccount(g_strLobbyAccount.c_str());
    g_bNetworkPlay = 1;
    // An account without its user name and password can only be refused: the login window
    // asks for them first.
    if (!HasLobbyLogonDetails(g_ConnectRequest)) {
        PostFrontEndCommand(19012);
        return;
    }
    ConnectAndEnter();
}
