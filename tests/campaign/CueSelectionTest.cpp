/*
 * Pins down which wave files the campaign plays for a scenario, and in what order. Table cases
 * hand a scenario number, a variant and a CueInputs to SelectScenarioCues and compare the whole
 * list of names. A further sweep runs the same function over a grid of inputs and looks up its
 * results in the vocabulary, so a cue added to a list must be added there too. The last test
 * starts one step earlier: it seats players in the match globals and checks the inputs gathered
 * from them. Those globals outlive a test, so the fixture puts them back afterwards.
 */
#include "campaign/CueSelection.h"

#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Teams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// France (32) against Spain (29), on the landscape "Spain", in division 2.
CueInputs FranceAgainstSpain(bool bAllies, int nDivision = 2)
{
    CueInputs in;
    in.nMyCountry = 32;
    in.nOpponentCountry = 29;
    in.bAllies = bAllies;
    in.nDivision = nDivision;
    in.strLandscape = "Spain";
    return in;
}

// The parameter is unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can be. The string comes in by value, so the caller's name keeps its case.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

// An empty list means that the scenario is not taken at all. An empty string inside a list means
// that one cue could not be named: its place is kept and the cues around it stay where they are.
TEST(CueSelection, ListsOfTheScenarios)
{
    struct Case {
        const char* what;
        int nScenario, nVariant;
        CueInputs in;
        Names cues;
    };
    // Scenario 3 wants the opponent's name second. With country -1 there is none, so the expected
    // list is "3aFrance.wav" followed by an empty name, not a shorter list.
    CueInputs noOpponent = FranceAgainstSpain(false);
    noOpponent.nOpponentCountry = -1;
    CueInputs longLand = FranceAgainstSpain(false), fitting = FranceAgainstSpain(false);
    longLand.strLandscape = std::string(26, 'x');  // "a2" + 26 + ".wav" needs 33 characters
    // The longest name that still fits: "a2" + 25 + ".wav" is 31 characters, 32 with the
    // terminating zero. One more is expected to give an empty name, not a cut one.
    fitting.strLandscape = std::string(25, 'x');
    CueInputs upward = FranceAgainstSpain(false), rooted = FranceAgainstSpain(false);
    // A landscape becomes part of a file name, so one that holds path parts gives an empty name.
    // The doubled backslashes are C++ escapes for single ones.
    upward.strLandscape = "..\\..\\KOLVANE";
    rooted.strLandscape = "c:/x";
    const Case cases[] = {
        {"1 with allies", 1, -1, FranceAgainstSpain(true), {"1a.wav", "1France.wav", "co.wav", "1b.wav"}},
        {"1 alone", 1, -1, FranceAgainstSpain(false), {"1a.wav", "1France.wav", "1b.wav"}},
        {"4 takes no variant", 4, 2, FranceAgainstSpain(true), {"4France.wav", "co.wav", "4.wav"}},
        {"6 won: not taken", 6, 1, FranceAgainstSpain(true), {}},
        {"6 lost, allies", 6, 3, FranceAgainstSpain(true),
         {"3aFrance.wav", "3bSpain.wav", "6a.wav", "6France.wav", "6b.wav"}},
        {"6 lost, alone", 6, 3, FranceAgainstSpain(false),
         {"3aFrance.wav", "3bSpain.wav", "6a.wav", "6France.wav", "6b.wav"}},
        {"8 variant -1: not taken", 8, -1, FranceAgainstSpain(false), {}},
        {"13 names me with 1%s", 13, 2, FranceAgainstSpain(false),
         {"2France.wav", "2.wav", "13a.wav", "1France.wav", "13b.wav"}},
        {"21 with allies: seven", 21, -1, FranceAgainstSpain(true),
         {"a1France.wav", "co.wav", "a2Spain.wav", "21a.wav", "21Spain.wav", "co.wav", "21b.wav"}},
        {"24: no allies cue after me", 24, -1, FranceAgainstSpain(true),
         {"a1France.wav", "home.wav", "24a.wav", "21Spain.wav", "co.wav", "24b.wav"}},
        {"34 in division 2", 34, -1, FranceAgainstSpain(false, 2),
         {"34a.wav", "32General.wav", "32France.wav", "34div2.wav", "34b.wav"}},
        {"15 in division -1", 15, 1, FranceAgainstSpain(false, -1),
         {"1a.wav", "1France.wav", "1b.wav", "15Trainee.wav", "15.wav"}},
        {"15 in division 0: no title", 15, 1, FranceAgainstSpain(false, 0),
         {"1a.wav", "1France.wav", "1b.wav", "", "15.wav"}},
        {"32 in division 0: no title", 32, -1, FranceAgainstSpain(false, 0),
         {"32a.wav", "", "32France.wav", "32b.wav"}},
        {"3 without an opponent", 3, -1, noOpponent, {"3aFrance.wav", ""}},
        {"20 with a landscape too long", 20, -1, longLand, {"a1France.wav", "", "20.wav"}},
        {"20 with 25 characters", 20, -1, fitting, {"a1France.wav", "a2" + std::string(25, 'x') + ".wav", "20.wav"}},
        {"20 with a path for a landscape", 20, -1, upward, {"a1France.wav", "", "20.wav"}},
        {"20 with a drive for a landscape", 20, -1, rooted, {"a1France.wav", "", "20.wav"}},
        {"28", 28, -1, FranceAgainstSpain(true), {"28.wav"}},
        {"19", 19, 1, FranceAgainstSpain(true), {}},
        {"29", 29, -1, FranceAgainstSpain(true), {}},
        {"30", 30, -1, FranceAgainstSpain(true), {}},
        {"0", 0, 1, FranceAgainstSpain(true), {}},
        {"37", 37, -1, FranceAgainstSpain(true), {}},
    };
    // Vectors compare element by element, so a wrong order or a missing place fails as well as a
    // wrong name. EXPECT lets the remaining cases run, and the text of the case tells which one
    // failed.
    for (const Case& c : cases) EXPECT_EQ(SelectScenarioCues(c.nScenario, c.nVariant, c.in), c.cues) << c.what;
}

// All names are compared letter for letter, since they are the file names, or parts of them, that
// must be found. "South Africa" has its space and "NewZealand" has none.
TEST(CueSelection, NamesTitlesAndPlaceCues)
{
    EXPECT_STREQ(GetCountrySpeechName(1), "Australia");
    EXPECT_STREQ(GetCountrySpeechName(8), "Saudi Arabia");
    EXPECT_STREQ(GetCountrySpeechName(28), "South Africa");
    EXPECT_STREQ(GetCountrySpeechName(31), "NewZealand");
    EXPECT_STREQ(GetCountrySpeechName(32), "France");
    // Countries run from 1 to 32; the numbers just outside, 0 and 33, give a null pointer, as -1
    // does.
    EXPECT_EQ(GetCountrySpeechName(0), nullptr);
    EXPECT_EQ(GetCountrySpeechName(-1), nullptr);
    EXPECT_EQ(GetCountrySpeechName(33), nullptr);

    // Division -1, the fresh career, shares the title of division 5. Division 0 has none, which is
    // why scenarios 15 and 32 above leave an empty name in that division.
    const struct {
        int nDivision;
        const char* pszTitle;
    } titles[] = {{1, "Warlord"}, {2, "General"}, {3, "Major"}, {4, "Sargent"}, {5, "Trainee"},
                  {-1, "Trainee"}, {0, nullptr},  {6, nullptr}, {-2, nullptr}};
    for (const auto& t : titles) {
        if (t.pszTitle)
            EXPECT_STREQ(DivisionTitleNameOf(t.nDivision), t.pszTitle) << t.nDivision;
        else
            EXPECT_EQ(DivisionTitleNameOf(t.nDivision), nullptr) << t.nDivision;
    }

    // The codes 90, 92, 101 and 0 share the victory cue, so a code without a place of its own
    // still gets a sound. Of the codes tried here, -1 alone gives null.
    const struct {
        int nCode;
        const char* pszCue;
    } places[] = {{91, "ranked first.wav"}, {92, "victory is ours.wav"}, {93, "ranked second.wav"},
                  {98, "ranked seventh.wav"}, {99, "ranked eigth.wav"}, {100, "ranked last.wav"},
                  {101, "victory is ours.wav"}, {90, "victory is ours.wav"}, {0, "victory is ours.wav"}};
    for (const auto& p : places) EXPECT_STREQ(GetPlaceCueName(p.nCode), p.pszCue) << p.nCode;
    EXPECT_EQ(GetPlaceCueName(-1), nullptr);
}

// Every cue any list can ask for is in the vocabulary the starter data is made from, each name
// once without regard to case (the library's own rule) and each short enough for its buffer.
TEST(CueSelection, TheVocabularyHoldsEveryCueOfEveryList)
{
    const std::vector<std::string> lands = {"Spain", "New Zealand", "lakeland"};
    // With three landscapes the vocabulary comes to 45 + 480 + 15 + 3 + 5 = 548 names. A new fixed
    // cue or pattern changes the figures in the size check below.
    const Names vocabulary = TournamentCueVocabulary(lands);
    std::set<std::string> known;
    for (const std::string& name : vocabulary) {
        // Strictly less, because the buffer also holds the terminating zero.
        EXPECT_LT(name.size(), kCueNameSize) << name;
        EXPECT_TRUE(known.insert(Lower(name)).second) << "twice: " << name;
    }
    // The place cues form a vocabulary of their own, and a name found in both would be stored
    // twice.
    for (const std::string& name : PlaceCueVocabulary()) EXPECT_EQ(known.count(Lower(name)), 0u) << name;
    EXPECT_EQ(PlaceCueVocabulary().size(), 10u);
    // 45 fixed names, 15 patterns of the countries, 3 of the titles, the landscapes, 5 divisions.
    EXPECT_EQ(vocabulary.size(), 45u + 15u * 32u + 3u * 5u + lands.size() + 5u);

    // Many scenarios give an empty list, which checks nothing. The count shows that the sweep
    // compared at least one name.
    size_t nChecked = 0;
    // The ranges go past the scenarios and variants in use, to cover those not taken. Division 0
    // is left out because its missing title gives an empty name, which is no entry of the
    // vocabulary.
    for (int nScenario = -1; nScenario <= 38; ++nScenario)
        for (int nVariant = -1; nVariant <= 5; ++nVariant)
            for (int nDivision : {-1, 1, 2, 3, 4, 5})
                for (int nCountry = 1; nCountry <= 32; ++nCountry)
                    for (bool bAllies : {false, true}) {
                        CueInputs in;
                        in.nMyCountry = nCountry;
                        // Runs from 32 down to 1 as the country goes up, so both are valid; 33 is
                        // odd, so they differ every time.
                        in.nOpponentCountry = 33 - nCountry;
                        in.bAllies = bAllies;
                        in.nDivision = nDivision;
                        in.strLandscape = lands[size_t(nCountry) % lands.size()];
                        for (const std::string& cue : SelectScenarioCues(nScenario, nVariant, in)) {
                            ++nChecked;
                            // 34div-1.wav: scenario 34 never comes with the fresh division -1.
                            if (nDivision == -1 && cue == "34div-1.wav") continue;
                            // ASSERT ends the test at the first unknown cue; the loops make 107520
                            // combinations, and one missing name could otherwise be reported
                            // thousands of times.
                            ASSERT_EQ(known.count(Lower(cue)), 1u) << cue << " of scenario " << nScenario;
                        }
                    }
    EXPECT_GT(nChecked, 0u);
}

namespace {

// The players of a match and their teams, as the level load leaves them.
class CueMatchTest : public ::testing::Test {
protected:
    // The first country belongs to the local player, the one human; the rest are computer players.
    // Line-up 0 is used here for one against one and 1 for two against two; a negative line-up
    // leaves the players without teams.
    void Seat(const std::vector<int>& countries, int nLineUp)
    {
        g_nHumanPlayers = 1;
        g_nComputerPlayers = int32_t(countries.size()) - 1;
        g_nLocalPlayer = 0;
        // A test may call Seat several times, so the teams of the previous seating are dropped
        // first. Without that the case without teams would still see the old ones.
        g_GameRules.ResetTeams();
        for (size_t p = 0; p < countries.size(); ++p) g_aPlayers[p].m_nCountry = countries[p];
        if (nLineUp >= 0) SetupTournamentTeams(nLineUp, int(countries.size()));
    }
    void TearDown() override
    {
        g_GameRules.ResetTeams();
        for (CPlayer& player : g_aPlayers) player.m_nCountry = 0;
        g_nHumanPlayers = 0;
        g_nComputerPlayers = 0;
        g_nLocalPlayer = 0;
    }
};

} // namespace

TEST_F(CueMatchTest, TheOpponentAndTheAllies)
{
    // One against one: the other player before the match; after it the winner when he is not
    // the local player, else again the other player.
    Seat({32, 29}, 0);
    EXPECT_EQ(FindOpponentCountry(true, -1), 29);
    EXPECT_EQ(FindOpponentCountry(false, 1), 29);
    EXPECT_EQ(FindOpponentCountry(false, 0), 29);
    EXPECT_EQ(FindOpponentCountry(false, 7), 29) << "no such player";
    // Nobody shares the local player's team here, so no allies are reported.
    EXPECT_FALSE(GatherCueInputs(true, -1).bAllies);
    EXPECT_EQ(GatherCueInputs(true, -1).nMyCountry, 32);

    // Two teams of two: France and Italy against Spain and the UK.
    Seat({32, 30, 29, 20}, 1);
    EXPECT_EQ(FindOpponentCountry(true, -1), 29);
    // Player 3 is the UK, country 20: a winner on the other side is named himself, even though
    // Spain is the first opponent.
    EXPECT_EQ(FindOpponentCountry(false, 3), 20);
    EXPECT_EQ(FindOpponentCountry(false, 1), 29) << "the ally won: the first opponent is named";
    EXPECT_TRUE(GatherCueInputs(false, 3).bAllies);
    EXPECT_EQ(GatherCueInputs(false, 3).nOpponentCountry, 20);

    // Players without teams count as allied with each other: nobody is left to name.
    Seat({32, 29}, -1);
    EXPECT_EQ(FindOpponentCountry(true, -1), -1);
    EXPECT_TRUE(GatherCueInputs(true, -1).bAllies);
}
