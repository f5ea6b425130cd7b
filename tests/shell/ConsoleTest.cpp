// The developer console: keyword matching, tokens, the commands' reports and the refusal
// in network games.
#include "ShellTestFolder.h"

#include "shell/Console.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Slices.h"

#include "Light.h"
#include "RenderStates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs one command line and returns the text it reports. DoConsoleCommand takes a writable buffer,
// so the line is copied first and string literals can be passed in; the result is a string of its
// own that outlives that copy.
std::string RunLine(const char* pszLine)
{
    std::string line = pszLine;
    return DoConsoleCommand(line.data());
}

} // namespace

TEST(Console, KeywordsAndTokens)
{
    char text[] = "  \tCHEAT fastbuild=1";
    // The match passes over leading blanks and ignores case, and returns the place just after the
    // keyword, so the space before the arguments is still there.
    char* p = MatchKeyword(text, "cheat");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, " fastbuild=1");
    // The newline ends the search for text: "more" on the second line is never reached, and both
    // calls give null.
    char blank[] = "   \n more";
    EXPECT_EQ(SkipSpaces(blank), nullptr);
    EXPECT_EQ(MatchKeyword(blank, "more"), nullptr);
    // A text that ends inside the keyword is no match, even though all of its letters agree.
    char shortText[] = "du";
    EXPECT_EQ(MatchKeyword(shortText, "dump"), nullptr);

    char* tokens[16];
    // Starting at -1 shows that the count is written even when the call finds no tokens and
    // returns 0.
    int n = -1;
    EXPECT_EQ(TokenizeArgs("   ", tokens, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(TokenizeArgs(" a  b c", tokens, &n), 1);
    ASSERT_EQ(n, 3);
    EXPECT_STREQ(tokens[0], "a");
    EXPECT_STREQ(tokens[1], "b");
    EXPECT_STREQ(tokens[2], "c");
    // Twenty tokens go in and 16 come out, which is as many as the pointer array holds; the rest
    // are dropped.
    std::string many;
    for (int i = 0; i < 20; ++i) many += "t" + std::to_string(i) + " ";
    TokenizeArgs(many.c_str(), tokens, &n);
    EXPECT_EQ(n, 16);
    // An overlong token is cut and not refused: 511 of its 2000 characters are kept.
    std::string huge(2000, 'x');
    TokenizeArgs(huge.c_str(), tokens, &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::string(tokens[0]).size(), 511u);
}

TEST(Console, CheatsReportEachKeyAndTheCount)
{
    // The report prints the old value before the new one, so both flags need a known start.
    g_bFastBuild = 0;
    g_bAlwaysShowEnemy = 0;
    std::string shown = RunLine(" cheat fastbuild=1 showenemy=1");
    EXPECT_EQ(shown, "2 Cheats entered: \ng_bFastBuild: 0->1\ng_bAlwaysShowEnemy: 0->1\n");
    EXPECT_EQ(g_bFastBuild, 1);
    EXPECT_EQ(g_bAlwaysShowEnemy, 1);
    EXPECT_EQ(RunLine("cheat"), "");  // no tokens: nothing happens, nothing is shown
    EXPECT_EQ(RunLine("unknown words"), "");
}

TEST(Console, PrefixMatchingAndTuningValues)
{
    // "sunlight" runs the sun command with the token "light", which sets nothing.
    EXPECT_EQ(RunLine("sunlight"), "1 sun params entered: \n");
    // This is both the old value the report shows and the default that the reset at the end must
    // bring back.
    g_fi_fMovingSpeed = 0.5f;
    EXPECT_EQ(RunLine("moveparam movespeed=0.75"), "1 Movement Params entered: \ng_fi_fMovingSpeed:   0.50->  0.75\n");
    // A worker count of 0 is raised to 1, and the report shows the value stored, not the one
    // typed.
    EXPECT_EQ(RunLine("factory workers=0"), "Workers needed to run a building\nat normal rate: 1");
    EXPECT_EQ(g_nWorkersNeeded, 1);
    ResetConsoleMovementDefaults();
    EXPECT_EQ(g_fi_fMovingSpeed, 0.5f);
}

TEST(Console, NetworkTakesOnlyItsFirstToken)
{
    g_bChecksumFiles = 0;
    // The second token is neither reported nor carried out, so the checksum flag keeps its 0.
    EXPECT_EQ(RunLine("network Lobby_IPAddress=10.0.0.7 ChecksumFiles"), "gszAddressString set at: 10.0.0.7");
    EXPECT_STREQ(gszAddressString, "10.0.0.7");
    EXPECT_EQ(g_bChecksumFiles, 0);
    RunLine("network NetCheckInterval=0");
    EXPECT_EQ(g_nNetCheckInterval, 1);  // the slice loop divides by it
    EXPECT_EQ(g_nDataDump, 1);
    // An address of 400 characters is cut to 255.
    std::string longAddress = "network Lobby_IPAddress=" + std::string(400, 'a');
    RunLine(longAddress.c_str());
    EXPECT_EQ(std::string(gszAddressString).size(), 255u);
}

TEST(Console, LightColourWithThreeComponentsKeepsAlpha)
{
    // All four components are set first so that the alpha of 4 is known before a command leaves it
    // out.
    RunLine("light AMBIENT=1,2,3,4");
    std::string shown = RunLine("light AMBIENT=10,20,30");
    EXPECT_NE(shown.find("crAmbient: 1,2,3,4->10,20,30,4\n"), std::string::npos) << shown;
}

// The light keys change the scene's master light and the render states, and the direction
// goes in normalised.
TEST(Console, TheLightKeysChangeTheScenesLight)
{
    // The direction (3, 0, 4) has length 5, so it is stored as (0.6, 0, 0.8).
    RunLine("light x=3 y=0 z=4 AMBIENT=5,6,7,8 COLOR=9,10,11,12");
    const Vec3* pDir = g_MasterLight.GetDirection();
    EXPECT_FLOAT_EQ(pDir->x, 0.6f);
    EXPECT_FLOAT_EQ(pDir->y, 0.0f);
    EXPECT_FLOAT_EQ(pDir->z, 0.8f);
    // The first component goes in the lowest byte: 5,6,7,8 becomes 0x08070605.
    EXPECT_EQ(g_RenderStates.m_dwAmbient, 0x08070605u);
    EXPECT_EQ(g_MasterLight.GetColour(), 0x0C0B0A09u);
    // The next command starts from the scene's light as it is now.
    const std::string shown = RunLine("light COLOR=1");
    EXPECT_NE(shown.find("crLight: 9,10,11,12->1,10,11,12\n"), std::string::npos) << shown;
}

// The game-speed cheat goes to every player as a game command, recorded like any other.
TEST(Console, TheSpeedCheatSendsTheSpeedCommand)
{
    // Emptied first, so that the one pending command counted below is the one this cheat sent.
    ResetLocalDelivery();
    g_bNetworkGame = 0;
    g_bPlayingReplay = 0;
    EXPECT_EQ(RunLine("cheat speed=2.5"), "1 Cheats entered: \nfGameSpeed:   1.00->  2.50\n");
    ASSERT_EQ(g_PendingCommands.nCount, 1);
    const CGameMessage* pMessage = reinterpret_cast<const CGameMessage*>(g_PendingCommands.abMessages);
    EXPECT_EQ(pMessage->nType, CMD_SLICE_TIMING);
    // The speed is a 4-byte float after the first 12 bytes, which makes 16 in all.
    EXPECT_EQ(pMessage->nSize, 16);
    float fSpeed = 0.0f;
    std::memcpy(&fSpeed, g_PendingCommands.abMessages + 12, 4);
    EXPECT_EQ(fSpeed, 2.5f);
    ResetLocalDelivery();
}

TEST(Console, TraceWithTheWordDebugClosesTheFile)
{
    ShellFolders();
    std::string shown = RunLine("trace 3 debug");
    EXPECT_EQ(shown, "Trace options have been set to:\nLevel:3\nFile :");
    EXPECT_FALSE(g_TraceFile.IsOpen());
    EXPECT_EQ(RunLine("trace 3"), "");  // not two tokens
}

TEST(Console, ChatLinesAndTheNetworkGame)
{
    g_bNetworkPlay = 0;
    g_bPlayingReplay = 0;
    g_bFastBuild = 0;
    std::string shown;
    // The speaker's name and the word "debug", in either case, are taken off; the shown text is
    // what follows them, not the command's report.
    EXPECT_TRUE(HandleConsoleChatLine("Anna> DEBUG cheat fastbuild=1", &shown));
    EXPECT_EQ(shown, " cheat fastbuild=1");
    EXPECT_EQ(g_bFastBuild, 1);
    EXPECT_FALSE(HandleConsoleChatLine("Anna> hello", &shown));

    // In a network game the console is refused; in a replay it runs.
    g_bNetworkPlay = 1;
    // A refused command returns false just as ordinary chat does, and the flag keeps the 1 set
    // above.
    EXPECT_FALSE(HandleConsoleChatLine("Anna> debug cheat fastbuild=0", &shown));
    EXPECT_EQ(g_bFastBuild, 1);
    // The network flag is still 1 here, so it is the replay flag alone that lets the command
    // through.
    g_bPlayingReplay = 1;
    EXPECT_TRUE(HandleConsoleChatLine("Anna> debug cheat fastbuild=0", &shown));
    EXPECT_EQ(g_bFastBuild, 0);
    g_bNetworkPlay = 0;
    g_bPlayingReplay = 0;
}
