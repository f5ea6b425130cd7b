// The launchers between the campaign's screens: each screen runs once on the headless display,
// answered by scripted keys (Enter presses OK, Escape goes back), and the commands the front
// end is given next are what the player's road needs.
#include "CampaignScreenTest.h"

#include "win/platform.h"

namespace {

class CampaignFlowTest : public CampaignScreenTest {
protected:
    void SetUp() override
    {
        CampaignScreenTest::SetUp();
        // The countries' landscapes beside the program.
        for (const auto& entry : std::filesystem::directory_iterator(GameFolder())) {
            const std::filesystem::path& p = entry.path();
            if (p.extension() != ".LND") continue;
            const std::filesystem::path link = m_dir.Path("game/" + p.filename().string());
            if (!std::filesystem::exists(link)) std::filesystem::create_symlink(p, link);
        }
        PostedCommands();
    }
    void TearDown() override
    {
        PlatformSetInputScriptText("", nullptr);
        CampaignScreenTest::TearDown();
    }
    // One key a screen, the first a little after now, then one each 300 ms.
    static void Keys(std::initializer_list<const char*> keys)
    {
        std::string script;
        uint32_t t = timeGetTime() + 200;
        for (const char* k : keys) {
            script += std::to_string(t) + " key " + k + "\n";
            t += 300;
        }
        ASSERT_TRUE(PlatformSetInputScriptText(script, nullptr));
    }
};

TEST_F(CampaignFlowTest, TheNextBattleGoesBackWhereItCameFrom)
{
    struct Case {
        int bFromMenu;
        const char* pszKey;
        int nCommand;
    };
    for (const Case c : {Case{1, "VK_ESCAPE", 19030}, {0, "VK_ESCAPE", 19022}, {0, "VK_RETURN", 19055}}) {
        g_bCampaignFromMenu = c.bFromMenu;
        Keys({c.pszKey});
        RunNextBattleScreen();
        EXPECT_EQ(PostedCommands(), std::vector<int>{c.nCommand}) << c.bFromMenu << " " << c.pszKey;
        EXPECT_EQ(g_bCampaignFromMenu, 1);
    }
    EXPECT_STREQ(g_GameSetup.m_Settings.m_szLandscapeName, "Iraq");
}

TEST_F(CampaignFlowTest, ANewBootCampWritesTheRecordAndShowsTheNextBattle)
{
    g_GameSetup.m_aPlayers[0].m_nTeam = 6;
    g_GameSetup.m_aPlayers[0].m_nModels = 3;
    std::strcpy(g_GameSetup.m_aPlayers[0].m_szCamo, "02chas11.bmp");
    std::strcpy(g_GameSetup.m_aPlayers[0].m_szInsignia, "cross.bmp");
    g_GameSetup.m_Settings.m_nPlayStyle = 1;
    Keys({"VK_ESCAPE"});
    StartBootCamp(&g_GameSetup);
    EXPECT_EQ(PostedCommands(), std::vector<int>{19022}) << "Back from a new boot camp returns to the player set-up";
    QualifyRecord record;
    ReadQualifyRecord(&record);
    EXPECT_EQ(record.nCountry, 6);
    EXPECT_EQ(record.nWeaponSet, 3);
    EXPECT_EQ(record.nCamo, 2);
    EXPECT_EQ(record.nInsignia, 2);
    EXPECT_EQ(record.nLevel, 5);
    EXPECT_EQ(record.nPlayStyle, 1);
    EXPECT_GE(record.nOpponent, 1) << "the Next battle screen drew the opponent";
}

TEST_F(CampaignFlowTest, NewOverAQualificationUnderWayAsksFirst)
{
    // "New" on the boot camp screen while a qualification is under way: the question's "No"
    // (button 7, reached by Tab) keeps the record and shows the boot camp again; "Yes" (button
    // 6, the first) deletes it and goes on to the play style.
    struct ChooseNew : CButtonMenuAnswers {
        int Answer(const char*, const char* const apszLabels[6]) override
        {
            bContinueOffered = apszLabels[2] != nullptr;
            return 101;
        }
        bool bContinueOffered = false;
    };
    struct Case {
        bool bTab;
        int nPosted;
        bool bKept;
    };
    for (const Case c : {Case{true, 19030, true}, Case{false, 19020, false}}) {
        QualifyRecord record;
        record.nLevel = 3;
        record.nCountry = 4;
        ASSERT_TRUE(WriteQualifyRecord(&record));
        ChooseNew answers;
        SetButtonMenuAnswers(&answers);
        if (c.bTab) Keys({"VK_TAB", "VK_SPACE"});
        else Keys({"VK_SPACE"});
        RunBootCampMenu();
        SetButtonMenuAnswers(nullptr);
        EXPECT_TRUE(answers.bContinueOffered);
        EXPECT_EQ(PostedCommands(), std::vector<int>{c.nPosted}) << c.nPosted;
        EXPECT_EQ(QualifyFileExists(), c.bKept) << c.nPosted;
        if (!c.bKept) continue;
        QualifyRecord kept;
        ReadQualifyRecord(&kept);
        EXPECT_EQ(kept.nLevel, 3);
    }
}

TEST_F(CampaignFlowTest, TheRoundScreenWithoutATournamentShowsTheNotice)
{
    Keys({"VK_RETURN"});
    RunRoundScreen();
    EXPECT_EQ(PostedCommands(), std::vector<int>{19025});
}

TEST_F(CampaignFlowTest, ADamagedTournamentGivesItsReasonAndTheMenuAtEachScreen)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    {
        std::fstream f(DataPath("tourns.dat"), std::ios::binary | std::ios::in | std::ios::out);
        const int32_t nStage = 77;
        f.seekp(offsetof(TournamentState, nPlayoffStage));
        f.write(reinterpret_cast<const char*>(&nStage), 4);
    }
    for (void (*pfnRun)() : {&RunRoundScreen, &RunLadderScreen, &RunTeamInfoScreen, &RunDrawScreen}) {
        Keys({"VK_RETURN", "VK_ESCAPE"});
        pfnRun();
        EXPECT_EQ(PostedCommands(), std::vector<int>{19025});
    }
}

TEST_F(CampaignFlowTest, BackFromTheRoundScreenOfANewTournamentReopensTheOptions)
{
    g_GameSetup.m_Settings.m_nTournamentFlags = int32_t(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    g_GameSetup.m_aPlayers[0].m_nTeam = 5;
    // Options OK, the Round screen's Back, the options again and their Back.
    Keys({"VK_RETURN", "VK_ESCAPE", "VK_ESCAPE"});
    RunTournamentSetupLoop(&g_GameSetup);
    EXPECT_EQ(PostedCommands(), std::vector<int>{19022});
    EXPECT_TRUE(TournamentFileExists());
    EXPECT_EQ(g_bCampaignFromMenu, 1);
    CTournament t;
    ASSERT_TRUE(t.Load());
    EXPECT_EQ(t.GetState()->bKnockout, 1) << "the options open on the knock-out";
    // From the menu the Round screen's Back returns to the tournament menu, and OK starts the match.
    Keys({"VK_ESCAPE"});
    RunRoundScreen();
    EXPECT_EQ(PostedCommands(), std::vector<int>{19025});
    Keys({"VK_RETURN"});
    RunRoundScreen();
    EXPECT_EQ(PostedCommands(), std::vector<int>{19055});
    EXPECT_EQ(g_GameSetup.m_nComputers, 1);
}

TEST_F(CampaignFlowTest, CancelledAlliesReopenTheOptions)
{
    g_GameSetup.m_Settings.m_nTournamentFlags = int32_t(TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING);
    g_GameSetup.m_aPlayers[0].m_nTeam = 5;
    // Options OK, allies Back, options Back.
    Keys({"VK_RETURN", "VK_ESCAPE", "VK_ESCAPE"});
    RunTournamentSetupLoop(&g_GameSetup);
    EXPECT_EQ(PostedCommands(), std::vector<int>{19022});
    EXPECT_FALSE(TournamentFileExists()) << "nothing was made";
}

TEST_F(CampaignFlowTest, InNetworkPlayTheScreensPostNothing)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    g_bNetworkPlay = 1;
    Keys({"VK_ESCAPE", "VK_ESCAPE"});
    RunRoundScreen();
    RunNextBattleScreen();
    EXPECT_TRUE(PostedCommands().empty());
}

} // namespace
