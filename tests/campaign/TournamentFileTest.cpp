// The tournament block and its file: the fresh block, a new tournament from the set-up, the
// schedules the block cannot hold, save and load, and damaged files refused.
#include "CampaignFolder.h"

#include "campaign/Tournament.h"
#include "gui/MessageBox.h"
#include "shell/GameText.h"

#include <cstring>
#include <functional>
#include <memory>

namespace {

class TournamentFileTest : public CampaignFolderTest {};

TEST_F(TournamentFileTest, FreshBlock)
{
    CTournament tournament;
    tournament.Reset();
    const TournamentState& s = *tournament.GetState();
    EXPECT_EQ(0, s.nPhase);
    EXPECT_EQ(1, s.nMeeting);
    EXPECT_EQ(1, s.bPlayerOut);
    EXPECT_EQ(1, s.bFixedArena);
    for (const TournamentTeamRecord& team : s.aTeams)
        for (int k = 0; k < 4; ++k) {
            // Countries count from 1 to 32, and -1 marks a member place nobody has taken.
            EXPECT_EQ(-1, team.anCountry[k]);
            EXPECT_STREQ(GetGameText(139), team.aszName[k]);
        }
    // Team 0 is a real team, the player's own, so an empty bracket place has to be -1 and not 0.
    for (const auto& stage : s.anPlayoff)
        for (const auto& match : stage)
            for (int32_t n : match) EXPECT_EQ(-1, n);
    for (int32_t n : s.anFinalPlaces) EXPECT_EQ(-1, n);
    for (int32_t n : s.anRoundOrder) EXPECT_EQ(-1, n);
    // Reset works on memory only, so no file may exist after it.
    EXPECT_FALSE(TournamentFileExists());
    EXPECT_FALSE(IsTournamentFinished());
}

TEST_F(TournamentFileTest, NewLeagueOfOneATeam)
{
    WriteDrawLibrary(Data("COMPNENT.QBL"));
    // The two countries show how the other teams are filled. With 5 taken by the player, teams 1
    // and 2 get countries 1 and 2; with 1 taken, they move up to 2 and 3.
    for (int nCountry : {5, 1}) {
        CGameSetup setup;
        MakeTournamentSetup(&setup, TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING, nCountry);
        CTournamentSetup tournament(&setup);
        std::string why;
        ASSERT_TRUE(tournament.StartNew(&why)) << why;
        const TournamentState& s = *tournament.GetState();
        EXPECT_EQ(32, s.nTeams);
        EXPECT_EQ(1, s.nMembers);
        EXPECT_EQ(0, s.nPlayerTeam);
        EXPECT_EQ(nCountry, s.aTeams[0].anCountry[0]);
        EXPECT_EQ(2, s.aTeams[0].anWeaponSet[0]);
        EXPECT_STREQ("desert", s.aTeams[0].aszCamo[0]);
        EXPECT_STREQ("eagle", s.aTeams[0].aszInsignia[0]);
        EXPECT_STREQ(GetGameText(33), s.aTeams[0].aszName[0]);
        EXPECT_EQ(nCountry == 1 ? 2 : 1, s.aTeams[1].anCountry[0]) << "the lowest free countries in order";
        EXPECT_EQ(nCountry == 1 ? 3 : 2, s.aTeams[2].anCountry[0]);
        EXPECT_EQ(2, setup.m_Settings.m_nPlayerCount);
        // Team 0 is left out because its weapon set comes from the set-up and was checked above;
        // for the others only the range 1 to 4 is fixed.
        for (int t = 1; t < 32; ++t) EXPECT_TRUE(s.aTeams[t].anWeaponSet[0] >= 1 && s.aTeams[t].anWeaponSet[0] <= 4);
        // The round order is a shuffle of the 31 draw rounds.
        std::vector<int> order(s.anRoundOrder, s.anRoundOrder + 31);
        // Sorting a copy shows that each round from 0 to 30 occurs exactly once, whatever order
        // the shuffle gave. 32 teams meeting once need 31 rounds.
        std::sort(order.begin(), order.end());
        for (int i = 0; i < 31; ++i) EXPECT_EQ(i, order[size_t(i)]);
        // The length is part of the format: Load refuses a file that is shorter or longer, as the
        // damaged files below show.
        EXPECT_EQ(93104u, ReadBytes("tourns.dat").size());
        EXPECT_TRUE(TournamentFileExists());
    }
}

TEST_F(TournamentFileTest, TeamSizeAndMeetingsFromTheFlags)
{
    // The rows follow from the size code: members are 2 to the power of the code, teams are 32
    // divided by members, and knock-out rounds are the halvings down to one team. Code 2 gives 4
    // members, 8 teams and 3 rounds. A league needs (teams - 1) * meetings game days, at most 31:
    // 16 teams meeting twice need 30 and start, three times need 45 and are refused, while 8 teams
    // meeting three times need only 21.
    struct Case {
        const char* what;
        uint32_t dwFlags;
        std::vector<int> allies;
        bool bStarts;
        int nTeamSize, nTeams, nMembers, nMeetings, nKnockoutRounds;
    } cases[] = {
        {"0x81: one a team wins", 0x81 | TFLAG_KNOCKOUT, {}, true, 0, 32, 1, 0, 5},
        {"two a team", TFLAG_TWO_A_TEAM | TFLAG_TWO_MEETINGS, {9}, true, 1, 16, 2, 2, 4},
        {"four a team", TFLAG_FOUR_A_TEAM | TFLAG_THREE_MEETINGS, {9, 10, 11}, true, 2, 8, 4, 3, 3},
        {"no meeting flag leaves 0", TFLAG_FOUR_A_TEAM | TFLAG_KNOCKOUT, {9, 10, 11}, true, 2, 8, 4, 0, 3},
        // The block holds 31 game days.
        {"32 teams meeting twice", TFLAG_ONE_A_TEAM | TFLAG_TWO_MEETINGS, {}, false, 0, 0, 0, 0, 0},
        {"32 teams meeting three times", TFLAG_ONE_A_TEAM | TFLAG_THREE_MEETINGS, {}, false, 0, 0, 0, 0, 0},
        {"16 teams meeting three times", TFLAG_TWO_A_TEAM | TFLAG_THREE_MEETINGS, {9}, false, 0, 0, 0, 0, 0},
        {"a knock-out cup of 32 has no schedule to refuse", TFLAG_ONE_A_TEAM | TFLAG_THREE_MEETINGS | TFLAG_KNOCKOUT, {}, true, 0, 32, 1, 3, 5},
        {"no team size", TFLAG_ONE_MEETING, {}, false, 0, 0, 0, 0, 0},
        {"an ally out of range", TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING, {40}, false, 0, 0, 0, 0, 0},
    };
    WriteDrawLibrary(Data("COMPNENT.QBL"));
    for (const Case& c : cases) {
        // The file of the case before would otherwise still be there, and the check that a refused
        // set-up writes none would fail.
        std::filesystem::remove(Data("tourns.dat"));
        CGameSetup setup;
        MakeTournamentSetup(&setup, c.dwFlags, 5, c.allies);
        setup.m_Settings.m_nOptions = 0x2001;
        CTournamentSetup tournament(&setup);
        std::string why;
        EXPECT_EQ(c.bStarts, tournament.StartNew(&why)) << c.what << ": " << why;
        EXPECT_EQ(c.bStarts, std::filesystem::exists(Data("tourns.dat"))) << c.what;
        // A refused set-up must give its reason; the zeros in its row are placeholders and are not
        // compared.
        if (!c.bStarts) {
            EXPECT_FALSE(why.empty()) << c.what;
            continue;
        }
        const TournamentState& s = *tournament.GetState();
        EXPECT_EQ(c.nTeamSize, s.nTeamSize) << c.what;
        EXPECT_EQ(c.nTeams, s.nTeams) << c.what;
        EXPECT_EQ(c.nMembers, s.nMembers) << c.what;
        EXPECT_EQ(c.nMeetings, s.nMeetings) << c.what;
        EXPECT_EQ(c.nKnockoutRounds, s.nKnockoutRounds) << c.what;
        // Teams with allies lose the option bit 0x2000 and keep the rest, so 0x2001 becomes 0x1;
        // one a team keeps both bits.
        EXPECT_EQ(c.nTeamSize == 0 ? 0x2001 : 0x1, setup.m_Settings.m_nOptions) << c.what;
        // Member 0 is the player, so ally k sits in place k + 1.
        for (size_t k = 0; k < c.allies.size(); ++k) EXPECT_EQ(c.allies[k], s.aTeams[0].anCountry[k + 1]) << c.what;
    }
}

TEST_F(TournamentFileTest, SecondMeetingRepeatsTheRoundOrder)
{
    WriteDrawLibrary(Data("COMPNENT.QBL"));
    CGameSetup setup;
    MakeTournamentSetup(&setup, TFLAG_TWO_A_TEAM | TFLAG_TWO_MEETINGS, 5, {6});
    CTournamentSetup tournament(&setup);
    ASSERT_TRUE(tournament.StartNew());
    const TournamentState& s = *tournament.GetState();
    // 16 teams meet once in 15 rounds, so the second meeting fills places 15 to 29 with the same
    // order, and place 30 stays unused at -1.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(s.anRoundOrder[i], s.anRoundOrder[15 + i]);
    EXPECT_EQ(-1, s.anRoundOrder[30]);
}

TEST_F(TournamentFileTest, SaveLoadSaveIsByteIdentical)
{
    WriteDrawLibrary(Data("COMPNENT.QBL"));
    CGameSetup setup;
    MakeTournamentSetup(&setup, TFLAG_FOUR_A_TEAM | TFLAG_ONE_MEETING | TFLAG_PLAYOFFS, 5, {6, 7, 8});
    CTournamentSetup tournament(&setup);
    ASSERT_TRUE(tournament.StartNew());
    const std::vector<uint8_t> first = ReadBytes("tourns.dat");
    // A second object makes the bytes pass through Load: a field lost or changed there would show
    // in the file it saves.
    CTournament again;
    ASSERT_TRUE(again.Load()) << again.GetLoadError();
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(first, ReadBytes("tourns.dat"));
}

TEST_F(TournamentFileTest, NetworkPlayHasAFileOfItsOwn)
{
    WriteDrawLibrary(Data("COMPNENT.QBL"));
    CGameSetup setup;
    MakeTournamentSetup(&setup, TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT);
    CTournamentSetup single(&setup);
    ASSERT_TRUE(single.StartNew());
    // The flag selects the file name at the time of the call, so the tournament just saved in
    // tourns.dat is no longer seen.
    g_bNetworkPlay = 1;
    EXPECT_FALSE(TournamentFileExists());
    CTournamentSetup network(&setup);
    ASSERT_TRUE(network.StartNew());
    EXPECT_TRUE(std::filesystem::exists(Data("tournm.dat")));
    // No draw is made in network play.
    EXPECT_EQ(0, network.GetState()->anDraw[0][0][0]);
    // Later tests expect single play and its tourns.dat.
    g_bNetworkPlay = 0;
    // Draw slots hold team numbers from 1, so 0 means that no draw was made.
    EXPECT_NE(0, single.GetState()->anDraw[0][0][0]);
}

TEST_F(TournamentFileTest, DamagedFilesAreRefused)
{
    WriteDrawLibrary(Data("COMPNENT.QBL"));
    CGameSetup setup;
    MakeTournamentSetup(&setup, TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING, 5, {6});
    CTournamentSetup made(&setup);
    ASSERT_TRUE(made.StartNew());
    const std::vector<uint8_t> good = ReadBytes("tourns.dat");
    // Overwrites four bytes in place, so the length stays right and only the value can be the
    // reason for the refusal.
    auto words = [](std::vector<uint8_t>& bytes, size_t at, int32_t n) { std::memcpy(bytes.data() + at, &n, 4); };
    // Byte offset of team 5's record, one of the 16 teams in use here.
    const size_t kTeam5 = offsetof(TournamentState, aTeams) + 5 * sizeof(TournamentTeamRecord);
    // Several values are the first ones out of range. With 16 teams the indexes run from 0 to 15,
    // so 16 is refused as the player's team or an opponent, while draw slots count from 1 and are
    // refused from 17.
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"short", [](std::vector<uint8_t>& b) { b.resize(93000); }},
        {"one byte long", [](std::vector<uint8_t>& b) { b.resize(1); }},
        {"a byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }},
        {"33 teams", [&](std::vector<uint8_t>& b) { words(b, offsetof(TournamentState, nTeams), 33); }},
        {"size code 3", [&](std::vector<uint8_t>& b) { words(b, offsetof(TournamentState, nTeamSize), 3); }},
        {"round order 40", [&](std::vector<uint8_t>& b) { words(b, offsetof(TournamentState, anRoundOrder) + 8, 40); }},
        {"slot 17 of 16", [&](std::vector<uint8_t>& b) { words(b, offsetof(TournamentState, anDraw) + 4, 17); }},
        {"97 games", [&](std::vector<uint8_t>& b) { words(b, kTeam5 + offsetof(TournamentTeamRecord, nGames), 97); }},
        {"the player's team 16", [&](std::vector<uint8_t>& b) { words(b, offsetof(TournamentState, nPlayerTeam), 16); }},
        {"game day 40", [&](std::vector<uint8_t>& b) { words(b, offsetof(TournamentState, nGameDay), 40); }},
        {"country 33", [&](std::vector<uint8_t>& b) { words(b, kTeam5 + 4, 33); }},
        {"an opponent 16", [&](std::vector<uint8_t>& b) { words(b, kTeam5 + offsetof(TournamentTeamRecord, anOpponent), 16); }},
        {"a name without its end", [&](std::vector<uint8_t>& b) {
             // The 64 bytes of x leave the name no closing zero, and reading it as a C string
             // would run on into the data behind it.
             std::memset(b.data() + kTeam5 + offsetof(TournamentTeamRecord, aszName), 'x', 64);
         }},
        {"playoff stage 6", [&](std::vector<uint8_t>& b) { words(b, offsetof(TournamentState, nPlayoffStage), 6); }},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy of the good file, so the faults do not add up.
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        WriteBytes("tourns.dat", bad.data(), bad.size());
        CTournament tournament;
        EXPECT_FALSE(tournament.Load()) << c.what;
        EXPECT_NE(std::string::npos, tournament.GetLoadError().find("tourns.dat")) << c.what << ": " << tournament.GetLoadError();
        // Nothing of the damaged file is overlaid on the fresh block.
        EXPECT_EQ(0, tournament.GetState()->nTeams) << c.what;
        // The good file has 16 teams and a country for team 0, so 0 and -1 can only come from the
        // fresh block.
        EXPECT_EQ(-1, tournament.GetState()->aTeams[0].anCountry[0]) << c.what;
    }
}

TEST_F(TournamentFileTest, AnInterruptedSaveLeavesTheOldFile)
{
    CGameSetup setup;
    MakeTournamentSetup(&setup, TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT);
    CTournamentSetup tournament(&setup);
    ASSERT_TRUE(tournament.StartNew());
    const std::vector<uint8_t> before = ReadBytes("tourns.dat");
    // A folder that already has the name of the temporary file makes Save fail before it can
    // replace tourns.dat.
    std::filesystem::create_directories(Data("tourns.dat.new"));
    // Changes the block, so that a save which did get through would alter the file's bytes.
    tournament.GetState()->nGameDay = 1;
    EXPECT_FALSE(tournament.Save());
    EXPECT_EQ(before, ReadBytes("tourns.dat"));
}

// Answers each message box with OK at once and keeps its text, so a test runs without a user and
// can count and compare the messages.
class MessageAnswers : public CMessageBoxStandIn {
public:
    int Answer(const char* pszText, UINT) override
    {
        m_texts.push_back(pszText);
        return IDOK;
    }
    std::vector<std::string> m_texts;
};

TEST_F(TournamentFileTest, MissingOrDamagedDrawLeavesTheDrawEmpty)
{
    MessageAnswers answers;
    // The program now holds a pointer to a local object, which has to be taken back before the
    // test returns.
    SetMessageBoxStandIn(&answers);
    CGameSetup setup;
    MakeTournamentSetup(&setup, TFLAG_FOUR_A_TEAM | TFLAG_ONE_MEETING, 5, {6, 7, 8});
    CTournamentSetup tournament(&setup);
    EXPECT_TRUE(tournament.StartNew()) << "the tournament is made, with an empty draw";
    ASSERT_EQ(1u, answers.m_texts.size());
    // Four a team makes 8 teams, and the member asked for is the one for 8.
    EXPECT_EQ("Could not find tournament draw: p8dw1v1.dat in compnent library", answers.m_texts[0]);
    EXPECT_EQ(0, tournament.GetState()->anDraw[0][0][0]);
    // A member holding team 33 is refused.
    std::vector<uint8_t> draw = compmake::BuildLeagueDraw(8);
    const int32_t n33 = 33;
    // Puts 33 over the second number of an otherwise good draw for 8 teams.
    std::memcpy(draw.data() + 4, &n33, 4);
    std::vector<DataLibraryMember> members(1);
    // The same member name as in the message above, so this time the draw is found and refused for
    // what it holds.
    members[0].strName = "p8dw1v1.dat";
    members[0].data = draw;
    std::string error;
    ASSERT_TRUE(WriteDataLibrary(Data("COMPNENT.QBL").string().c_str(), std::move(members), &error)) << error;
    CTournamentSetup again(&setup);
    EXPECT_TRUE(again.StartNew());
    // The list goes on from the first part of the test, so the second message is at index 1.
    ASSERT_EQ(2u, answers.m_texts.size());
    EXPECT_NE(std::string::npos, answers.m_texts[1].find("team 33")) << answers.m_texts[1];
    EXPECT_EQ(0, again.GetState()->anDraw[0][0][0]);
    SetMessageBoxStandIn(nullptr);
}

} // namespace
