/*
 * Runs the campaign's screens and posts the front-end command that follows each.
 * g_bCampaignFromMenu is the shared state: at 0 the Round and Next Battle screens were reached
 * from a new setup, and it decides where going back leads. RoundScreenStep reports the next step
 * instead of opening it, and RunTournamentSetupLoop acts on that report.
 */
#include "CampaignScreens.h"

#include "Career.h"
#include "DrawScreen.h"
#include "LadderScreen.h"
#include "TeamInfoScreen.h"
#include "WorldScreen.h"

#include "match/GameSetup.h"
#include "setup/Camouflage.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <string>

int32_t g_bCampaignFromMenu = 1;

namespace {

// A tournament file the screens can show; otherwise its reason is shown and false.
bool TournamentReadable()
{
    // Loaded only to see whether it can be read; the object is dropped on return.
    CTournament tournament;
    if (tournament.Load()) return true;
    ShowCampaignNotice(tournament.GetLoadError().c_str());
    return false;
}

// One showing of the Round screen and what follows it.
CampaignNext RoundScreenStep()
{
    if (!TournamentFileExists()) {
        ShowCampaignNotice(GetGameText(215));
        PostFrontEndCommand(19025);
        return CampaignNext::Nothing;
    }
    if (!TournamentReadable()) {
        g_bCampaignFromMenu = 1;
        PostFrontEndCommand(19025);
        return CampaignNext::Nothing;
    }
    int nResult = 0;
    {
        // The inner block destroys the screen before a command is posted or another screen opens.
        CRoundScreen screen(&g_GameSetup);
        nResult = screen.DoModal();
    }
    // In network play the result is ignored and no command is posted from here.
    if (g_bNetworkPlay) return CampaignNext::Nothing;
    if (nResult == 1) {
        g_bCampaignFromMenu = 1;
        PostFrontEndCommand(19055);
        return CampaignNext::Play;
    }
    if (g_bCampaignFromMenu) {
        PostFrontEndCommand(19025);
        return CampaignNext::Menu;
    }
    // Back to a new tournament's options: the flag returns to 1 and no command is posted, because
    // the caller opens the options itself.
    g_bCampaignFromMenu = 1;
    return CampaignNext::Options;
}

} // namespace

bool RunTournamentOptions(CGameSetup* pSetup)
{
    CCampaignOptionsScreen screen(&pSetup->m_Settings);
    return screen.DoModal() == 1;
}

bool RunSelectAllies(CGameSetup* pSetup)
{
    // With no allies to pick, the step counts as confirmed and no screen is shown.
    if (!AllyCountOfFlags(uint32_t(pSetup->m_Settings.m_nTournamentFlags))) return true;
    CSelectAlliesScreen screen(pSetup);
    return screen.DoModal() == 1;
}

void RunTournamentSetupLoop(CGameSetup* pSetup)
{
    // Back from the Round screen of a new tournament comes round to the options here, so
    // that no screen runs inside another however often the player goes back and forth.
    for (;;) {
        if (!RunTournamentOptions(pSetup)) {
            PostFrontEndCommand(19022);
            return;
        }
        // Backing out of the allies returns to the options; only backing out of the options leaves
        // the loop through command 19022.
        if (!RunSelectAllies(pSetup)) continue;
        // Cleared before the Round screen runs, so that its way back leads to the options; a
        // failed start sets it to 1 again.
        g_bCampaignFromMenu = 0;
        {
            CTournamentSetup tournament(pSetup);
            std::string why;
            if (!tournament.StartNew(&why)) {
                g_bCampaignFromMenu = 1;
                ShowCampaignNotice(why.c_str());
                continue;
            }
        }
        // Any other result means that RoundScreenStep has already done what is needed to leave.
        if (RoundScreenStep() != CampaignNext::Options) return;
    }
}

void RunRoundScreen()
{
    if (RoundScreenStep() == CampaignNext::Options) RunTournamentSetupLoop(&g_GameSetup);
}

void RunNextBattleScreen()
{
    int nResult = 0;
    {
        CNextBattleScreen screen(&g_GameSetup);
        nResult = screen.DoModal();
    }
    if (g_bNetworkPlay) return;
    if (nResult == 1) {
        g_bCampaignFromMenu = 1;
        PostFrontEndCommand(19055);
    } else if (g_bCampaignFromMenu) {
        PostFrontEndCommand(19030);
    } else {
        g_bCampaignFromMenu = 1;
        PostFrontEndCommand(19022);
    }
}

void StartBootCamp(CGameSetup* pSetup)
{
    // With the flag at 0, going back from the Next Battle screen posts 19022 instead of 19030.
    g_bCampaignFromMenu = 0;
    const CSetupPlayer& first = pSetup->m_aPlayers[0];
    QualifyRecord record;
    record.nWeaponSet = first.m_nModels;
    record.nInsignia = GetInsigniaIndex(first.m_szInsignia);
    record.nCountry = first.m_nTeam;
    record.nCamo = GetCamoIndex(first.m_szCamo);
    record.nLevel = 5;
    record.nQualified = 0;
    record.nOpponent = -1;
    record.nPlayStyle = pSetup->m_Settings.m_nPlayStyle;
    WriteQualifyRecord(&record);
    RunNextBattleScreen();
}

void RunDrawScreen()
{
    // A damaged file: its reason, then the menu.
    if (!TournamentFileExists() || TournamentReadable()) {
        // Also reached without a file: the short circuit then skips TournamentReadable, so no
        // notice appears.
        CDrawScreen screen;
        screen.DoModal();
    }
    PostFrontEndCommand(19025);
}

void RunLadderScreen()
{
    // A damaged file: its reason, then the menu; no file: the empty ladder.
    if (!TournamentFileExists() || TournamentReadable()) {
        CLadderScreen screen;
        screen.DoModal();
    }
    PostFrontEndCommand(19025);
}

void RunWorldScreen()
{
    {
        CWorldScreen screen;
        screen.DoModal();
    }
    PostFrontEndCommand(19019);
}

void RunTeamInfoScreen()
{
    if (!TournamentFileExists() || TournamentReadable()) {
        CTeamInfoScreen screen;
        screen.DoModal();
    }
    PostFrontEndCommand(19025);
}
