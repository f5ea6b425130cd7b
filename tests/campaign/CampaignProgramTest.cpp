// A tournament match where the player meets its end: the match runner saves the player's
// knock-out match before it is decided, the game's "Load Game" restores it, the player
// surrenders, and the match ends as a tournament match ends: the place and the result spoken
// after their delay, the end held for them, the tournament file holding the result and the
// game leaving for the tournament's menu.
#include "CampaignFolder.h"
#include "HeardSound.h"
#include "ProgramRunner.h"

#include "campaign/CueSelection.h"
#include "campaign/Tournament.h"

#include <cstdlib>
#include <memory>
#include <regex>

namespace {

namespace fs = std::filesystem;
using namespace heard;

// The EXIT tab at the button bar's left, the exit dialog's "Surrender", the results' OK.
const char* const kExitTab = "18 462";
const char* const kSurrender = "320 258";
const char* const kResultsOk = "593 466";

// "Load Game", the saved game, "Load": the match is up by 12 s.
std::string LoadTheSavedGame()
{
    return ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330");
}
// Each result screen left with its OK, one every 4 s from the moment given.
std::string ConfirmTheResults(int nFromMs)
{
    std::string script;
    for (int i = 0; i < 8; ++i) script += ScriptLine(nFromMs + 4000 * i, std::string("click ") + kResultsOk);
    return script;
}

// The virtual time of the surrender's click.
constexpr int kSurrenderMs = 21000;
// A moment after the 15 s of the end (the surrender's slice is within a second of its click)
// and before the spoken end is over.
constexpr int kHeldMs = 38500;

// The game folder's voice-set library written anew into it with its place cues of the last of
// two made to last at least nSeconds (their recording over and over), so that the spoken end
// outlasts the 15 s the match's end waits at least; false when it cannot be written.
bool LengthenPlaceCues(const fs::path& root, int nSeconds)
{
    CDataLibrary voice;
    if (!voice.Open((root / "data0.QBL").c_str())) return false;
    std::vector<DataLibraryMember> members;
    for (int32_t i = 0; i < voice.GetEntryCount(); ++i) {
        const std::string name = voice.GetEntry(i)->m_pszName;
        const uint8_t* p = static_cast<const uint8_t*>(voice.ReadMember(name.c_str()));
        if (!p) return false;
        std::vector<uint8_t> data(p, p + voice.GetCurrentSize());
        if (name == "ranked second.wav" || name == "ranked last.wav") {
            const std::string image(data.begin(), data.end());
            const size_t at = image.find("data");
            const uint32_t nRate = WaveRate(data.data(), data.size());
            if (at == std::string::npos || nRate == 0 || at + 8 >= data.size()) return false;
            const std::vector<uint8_t> samples(data.begin() + long(at + 8), data.end());
            const size_t nRepeats = size_t(nSeconds) * nRate * 2 / samples.size() + 1;
            data.resize(at + 8);
            for (size_t r = 0; r < nRepeats; ++r) data.insert(data.end(), samples.begin(), samples.end());
            const uint32_t nData = uint32_t(samples.size() * nRepeats), nRiff = uint32_t(data.size() - 8);
            std::memcpy(data.data() + at + 4, &nData, 4);
            std::memcpy(data.data() + 4, &nRiff, 4);
        }
        members.push_back({name, std::move(data)});
    }
    voice.Close();
    std::error_code ec;
    fs::remove(root / "data0.QBL", ec);
    std::string error;
    return WriteDataLibrary((root / "data0.QBL").c_str(), std::move(members), &error);
}

// Removes a folder when the test leaves, however it leaves.
struct RemovedAtEnd {
    fs::path path;
    ~RemovedAtEnd()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

class CampaignProgram : public CampaignFolderTest {};

TEST_F(CampaignProgram, ALoadedTournamentMatchEndsSpokenAndRecorded)
{
    // A knock-out of 32 one-a-team, the player (country 3) in its first round.
    const PlayersKnockoutMatch cup = StartKnockoutOfOnes();
    ASSERT_GE(cup.nMatch, 0);
    const int m = cup.nMatch, nOpponent = cup.nOpponent, nOpponentCountry = cup.nOpponentCountry;

    const fs::path root = QuietGameFolder();
    ASSERT_FALSE(root.empty());
    const RemovedAtEnd removed {root};
    fs::copy_file(Data("tourns.dat"), root / "data" / "tourns.dat");
    // The place cues made longer than the end's 15 s, so that the end must wait for the voice.
    ASSERT_TRUE(LengthenPlaceCues(root, 13));
    const std::string match = "[Match]\nLevel=pocket\nFormat=3\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\n"
                              "Tournament.Flags=" + std::to_string(TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT) + "\n"
                              "[Seat0]\nKind=scripted\nCountry=3\nBriefing=-1\n"
                              "[Seat1]\nKind=computer\nCountry=" + std::to_string(nOpponentCountry) + "\n";
    const ProgramRun saving = WriteRunnerSavedGame(root, "cup", match, kShortMatchSaveSlice);
    ASSERT_EQ(0, saving.status) << saving.err << saving.out;

    // "Load Game", the saved game, "Load"; the surrender decides the match, which ends 15 s
    // later, and each result screen is left with its OK.
    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    options.soundOut = "sound.wav";
    options.script = LoadTheSavedGame() + ScriptLine(20000, std::string("click ") + kExitTab) +
                     ScriptLine(kSurrenderMs, std::string("click ") + kSurrender) + ScriptLine(kHeldMs, "move 320 240") +
                     ConfirmTheResults(45000) + ScriptLine(90000, "close");
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(cup-" + std::to_string(kShortMatchSaveSlice)), std::string::npos) << run.err;
    EXPECT_EQ(69, run.status) << "back to the tournament's menu: " << run.err;

    // The tournament file holds the player's lost match.
    {
        const std::unique_ptr<TournamentState> pAfter = ReadTournamentFile(root / "data" / "tourns.dat");
        ASSERT_TRUE(pAfter);
        EXPECT_TRUE(CheckTournamentState(*pAfter, nullptr));
        EXPECT_EQ(1, pAfter->anPlayed[0][m]) << "the player's match is played";
        EXPECT_EQ(1, pAfter->aTeams[0].nLosses) << "the surrender loses it";
        EXPECT_EQ(1, pAfter->aTeams[nOpponent].nWins);
        EXPECT_EQ(nOpponent, pAfter->aTeams[0].anOpponent[0]);
    }

    // The sound: the place cue of the voice set's library (the last of two, as the
    // presentation's generator chose it) and then the result's cues of the tournament library,
    // the first 3 s after the end began (the surrender's slice, within a second of its click),
    // each following the one before within a pass.
    const std::smatch scenario = [&] {
        std::smatch found;
        // The trace names the variant before the scenario.
        std::regex_search(run.err, found, std::regex("Cut Scene Scenario: (-?\\d+) (-?\\d+)"));
        return found;
    }();
    ASSERT_EQ(3u, scenario.size()) << run.err;
    CueInputs inputs;
    inputs.nMyCountry = 3;
    inputs.nOpponentCountry = nOpponentCountry;
    inputs.strLandscape = "pocket";
    const std::vector<std::string> result =
        SelectScenarioCues(std::atoi(scenario[2].str().c_str()), std::atoi(scenario[1].str().c_str()), inputs);
    ASSERT_FALSE(result.empty()) << "the scenario " << scenario[0] << " says nothing";
    std::ifstream w(run.folder / "sound.wav", std::ios::binary);
    const std::vector<int16_t> left =
        LeftChannel(std::string(std::istreambuf_iterator<char>(w), std::istreambuf_iterator<char>()));
    CDataLibrary voice, tourn;
    ASSERT_TRUE(voice.Open((root / "data0.QBL").c_str()));
    ASSERT_TRUE(tourn.Open((root / "tourn.qbl").c_str()));
    const size_t nEndBegan = size_t(kSurrenderMs) * 22050 / 1000;
    size_t nPlaceAt = left.size(), nPlaceEnd = 0;
    std::string place;
    for (const std::string& name : {std::string("ranked second.wav"), std::string("ranked last.wav")}) {
        const std::vector<int16_t> cue = HeardCue(voice, name);
        ASSERT_FALSE(cue.empty()) << name;
        const auto at = std::search(left.begin() + long(nEndBegan), left.end(), cue.begin(), cue.end());
        if (at != left.end() && size_t(at - left.begin()) < nPlaceAt) {
            nPlaceAt = size_t(at - left.begin());
            nPlaceEnd = nPlaceAt + cue.size();
            place = name;
        }
    }
    ASSERT_FALSE(place.empty()) << "no place cue of the last of two is heard";
    EXPECT_GE(nPlaceAt, nEndBegan + 3 * 22050) << "the place waits for the delay";
    EXPECT_LE(nPlaceAt, nEndBegan + 4 * 22050) << "and comes with its end";
    size_t nPreviousEnd = nPlaceEnd;
    for (const std::string& name : result) {
        const std::vector<int16_t> cue = HeardCue(tourn, name);
        ASSERT_FALSE(cue.empty()) << name;
        const auto at = std::search(left.begin() + long(nPreviousEnd), left.end(), cue.begin(), cue.end());
        ASSERT_NE(at, left.end()) << name << " is not heard after the cue before it";
        const size_t nStart = size_t(at - left.begin());
        EXPECT_LE(nStart - nPreviousEnd, 22050u * 3 / 10) << name << " follows within a pass";
        nPreviousEnd = nStart + cue.size();
    }
    // The end waits for the last cue: the 15 s are over at the moment named, the spoken end is
    // not, and the results come after it.
    EXPECT_GT(nPreviousEnd, size_t(kHeldMs) * 22050 / 1000) << "the cues outlast the moment";
    const size_t nHeld = run.err.find("input script line 6 at " + std::to_string(kHeldMs));
    ASSERT_NE(nHeld, std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Front-end command 19052", nHeld), std::string::npos) << "the results after the cues";
    EXPECT_EQ(std::string::npos, run.err.rfind("Front-end command 19052", nHeld)) << "not before them";
}

// A boot-camp battle the player wins: the match runner saves it early, the game's "Load Game"
// restores it, and the player's two tanks, placed within range of the computer's one unit (the
// scout car at its start), destroy it and then its crewman without an order (about 40 s of game
// time). The won battle moves the qualifying level from 5 to 4, still qualifying, and the game
// leaves for the boot camp's menu.
TEST_F(CampaignProgram, ALoadedBootCampBattleWonMovesTheQualifyingLevelUp)
{
    const fs::path root = QuietGameFolder();
    ASSERT_FALSE(root.empty());
    const RemovedAtEnd removed {root};
    ASSERT_FALSE(fs::exists(root / "data" / "Player.qlf")) << "a boot camp not begun";
    // Skirmish: each side has its start unit and the units placed; the computer's scout car
    // stands at (-312, -12), about 85 from the player's tanks.
    const std::string match = "[Match]\nLevel=pocket\nFormat=1\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=5\n"
                              "[Seat0]\nKind=scripted\nCountry=3\nUnits=5 -300 -95  5 -250 -60\n"
                              "[Seat1]\nKind=computer\nCountry=5\n";
    const ProgramRun saving = WriteRunnerSavedGame(root, "camp", match, kShortMatchSaveSlice);
    ASSERT_EQ(0, saving.status) << saving.err << saving.out;
    ASSERT_FALSE(fs::exists(root / "data" / "Player.qlf")) << "the runner plays in a folder of its own";

    // "Load Game", the saved game, "Load"; the match is decided and ends 15 s later, and each
    // result screen is left with its OK.
    ProgramRunOptions options = GameMenuRunOptions(root, 240);
    options.script = LoadTheSavedGame() + ConfirmTheResults(70000) + ScriptLine(110000, "close");
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(camp-" + std::to_string(kShortMatchSaveSlice)), std::string::npos) << run.err;
    EXPECT_EQ(68, run.status) << "back to the boot camp's menu: " << run.err;

    // Player.qlf: qualifying level 4 (offset 16), still qualifying (20), no opponent drawn (24).
    std::ifstream in(root / "data" / "Player.qlf", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(32u, bytes.size());
    int32_t anWords[8];
    std::memcpy(anWords, bytes.data(), sizeof anWords);
    EXPECT_EQ(4, anWords[4]) << "one battle won from level 5";
    EXPECT_EQ(0, anWords[5]) << "still qualifying";
    EXPECT_EQ(-1, anWords[6]);
}

} // namespace
