// The spoken cues where a player meets them: the starter data holds every cue, and a tournament
// match of the runner speaks its briefing before the match, heard in its sound output.
#include "HeardSound.h"
#include "ProgramRunner.h"

#include "DataLibrary.h"
#include "campaign/CueSelection.h"
#include "match/Countries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace heard;

bool LibraryHolds(CDataLibrary& library, const std::string& name)
{
    void* pMember = library.ReadMember(name.c_str());
    return pMember && !WaveSamples(static_cast<const uint8_t*>(pMember), library.GetCurrentSize()).empty();
}

} // namespace

TEST(SpeechStarterData, EveryCueIsThere)
{
    CDataLibrary tourn, voice;
    ASSERT_TRUE(tourn.Open((GameFolder() / "tourn.qbl").c_str()));
    ASSERT_TRUE(voice.Open((GameFolder() / "data0.QBL").c_str()));
    // The briefings name the landscape after a country of the home team (its English name), or
    // a starter landscape.
    std::vector<std::string> lands = {"pocket", "lakeland", "strait"};
    for (int c = 1; c <= 32; ++c) lands.push_back(GetCountryNameEnglish(c));
    for (const std::string& name : TournamentCueVocabulary(lands)) EXPECT_TRUE(LibraryHolds(tourn, name)) << name;
    for (const std::string& name : PlaceCueVocabulary()) {
        EXPECT_TRUE(LibraryHolds(voice, name)) << name;
        EXPECT_TRUE(fs::exists(GameFolder() / "data" / name)) << name << " for a game without libraries";
    }
    // Every cue sounds different from every other.
    std::set<std::vector<int16_t>> heard;
    size_t nCues = 0;
    for (const std::string& name : TournamentCueVocabulary(lands)) {
        heard.insert(HeardCue(tourn, name));
        ++nCues;
    }
    EXPECT_EQ(heard.size(), nCues);
}

namespace {

// One run of the runner in the folder: its sound output's left channel and its slice log.
struct HeardRun {
    std::vector<int16_t> left;
    std::string log;
    std::string out;
};
HeardRun RunHeard(const fs::path& root, const std::string& name, const std::string& match, int nTimeMs)
{
    std::ofstream(root / (name + ".match")) << match;
    const ProgramRun run = RunMatchRunner({"--game=" + root.string(), "--time=" + std::to_string(nTimeMs),
                                           "--sound-out=" + (root / (name + ".wav")).string(),
                                           "--log=" + (root / (name + ".log")).string(),
                                           (root / (name + ".match")).string()});
    EXPECT_TRUE(run.status == 0 || run.status == 67) << run.err;
    HeardRun heard;
    std::ifstream w(root / (name + ".wav"), std::ios::binary), l(root / (name + ".log"));
    heard.left = LeftChannel(std::string(std::istreambuf_iterator<char>(w), std::istreambuf_iterator<char>()));
    heard.log.assign(std::istreambuf_iterator<char>(l), std::istreambuf_iterator<char>());
    heard.out = run.out;
    return heard;
}

// What one run's sound has that the other's has not.
std::vector<int16_t> Added(const HeardRun& on, const HeardRun& off)
{
    EXPECT_EQ(on.left.size(), off.left.size());
    std::vector<int16_t> added(std::min(on.left.size(), off.left.size()));
    for (size_t i = 0; i < added.size(); ++i) added[i] = int16_t(on.left[i] - off.left[i]);
    return added;
}

// The cues are what was added, one after another at the full voice level (each starting on
// the first pass of the runner after the one before has ended), and nothing else; the first at
// frame nFirstAtLeast or later. Returns the first cue's frame.
struct HeardName {
    CDataLibrary* pLibrary;
    std::string name;
};

size_t ExpectCuesAdded(const std::vector<int16_t>& added, const std::vector<HeardName>& cues, size_t nFirstAtLeast)
{
    size_t nFrom = 0, nPreviousEnd = 0, nFirst = 0;
    for (const HeardName& heard : cues) {
        const std::string& name = heard.name;
        const std::vector<int16_t> cue = HeardCue(*heard.pLibrary, name);
        EXPECT_FALSE(cue.empty()) << name;
        if (cue.empty()) return 0;
        auto at = std::search(added.begin() + long(nFrom), added.end(), cue.begin(), cue.end());
        EXPECT_NE(at, added.end()) << name << " is not heard after the cue before it";
        if (at == added.end()) return 0;
        const size_t nStart = size_t(at - added.begin());
        for (size_t i = nFrom; i < nStart; ++i)
            if (added[i] != 0) {
                ADD_FAILURE() << "something else before " << name << " at frame " << i;
                return 0;
            }
        if (nPreviousEnd == 0) {
            nFirst = nStart;
            EXPECT_GE(nStart, nFirstAtLeast) << "the first cue waits for the delay";
        } else {
            EXPECT_LE(nStart - nPreviousEnd, 22050u * 3 / 10) << name << " follows within a pass";
        }
        nPreviousEnd = nFrom = nStart + cue.size();
    }
    for (size_t i = nFrom; i < added.size(); ++i)
        if (added[i] != 0) {
            ADD_FAILURE() << "something after the last cue at frame " << i;
            break;
        }
    return nFirst;
}

} // namespace

TEST(SpeechProgram, ATournamentMatchSpeaksItsBriefingAndTheWorldIsTheSameWithout)
{
    // France against Spain on pocket in a tournament match, briefing 21 without allies. The
    // same match without a briefing (-1) gives the same slice log, and its sound output
    // differs only by the cues: the five of the briefing, nothing before the nineteen seconds
    // of the delay.
    const fs::path root = QuietGameFolder();
    ASSERT_FALSE(root.empty());
    const std::string match = "[Match]\nLevel=pocket\nFormat=3\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\n"
                              "[Seat0]\nKind=idle\nCountry=32\nBriefing=";
    const std::string opponent = "\n[Seat1]\nKind=computer\nCountry=29\n";
    const HeardRun on = RunHeard(root, "briefing", match + "21" + opponent, 27000);
    const HeardRun off = RunHeard(root, "silent", match + "-1" + opponent, 27000);
    EXPECT_FALSE(on.log.empty());
    EXPECT_EQ(on.log, off.log) << "the cues change nothing in the world";
    CDataLibrary tourn;
    ASSERT_TRUE(tourn.Open((root / "tourn.qbl").c_str()));
    ExpectCuesAdded(Added(on, off),
                    {{&tourn, "a1France.wav"}, {&tourn, "a2pocket.wav"}, {&tourn, "21a.wav"}, {&tourn, "21Spain.wav"},
                     {&tourn, "21b.wav"}},
                    19u * 22050u);
    fs::remove_all(root);
}

TEST(SpeechProgram, TheEndOfAMatchSpeaksItsResult)
{
    // A manoeuvres match of one minute, the idle France against a computer player: it is decided
    // when the time runs out, and the result is spoken 3 s after the end sequence began. Without
    // the tournament sound library nothing is said, and the world is the same.
    const fs::path root = QuietGameFolder();
    ASSERT_FALSE(root.empty());
    const std::string match = "[Match]\nLevel=pocket\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=1\n"
                              "[Seat0]\nKind=idle\nCountry=32\n[Seat1]\nKind=computer\nCountry=29\n";
    const HeardRun on = RunHeard(root, "spoken", match, 90000);
    fs::rename(root / "tourn.qbl", root / "tourn.off");
    CDataLibrary tourn;
    ASSERT_TRUE(tourn.Open((root / "tourn.off").c_str()));
    const HeardRun off = RunHeard(root, "unspoken", match, 90000);
    EXPECT_EQ(on.log, off.log) << "the cues change nothing in the world";
    const size_t at = on.out.find("decided at slice ");
    ASSERT_NE(at, std::string::npos) << on.out;
    const int nDecided = std::atoi(on.out.c_str() + on.out.find(" time ", at) + 6);
    // The idle player loses on the score (by 24 points or less: variant 3) to the computer
    // player, whose country the match drew (Taiwan). First comes his place, the last of two,
    // from the voice set's library: "ranked second" or "ranked last", as the presentation's
    // generator chose; without the tournament library the result is not said, nor the place.
    const std::vector<int16_t> added = Added(on, off);
    CDataLibrary voice;
    ASSERT_TRUE(voice.Open((root / "data0.QBL").c_str()));
    std::string place;
    for (const char* pszPlace : {"ranked second.wav", "ranked last.wav"}) {
        const std::vector<int16_t> cue = HeardCue(voice, pszPlace);
        if (!cue.empty() && std::search(added.begin(), added.end(), cue.begin(), cue.end()) != added.end())
            place = pszPlace;
    }
    ASSERT_FALSE(place.empty()) << "no place cue of the last of two is heard";
    ExpectCuesAdded(added, {{&voice, place}, {&tourn, "3aFrance.wav"}, {&tourn, "3bTaiwan.wav"}},
                    size_t(nDecided + 3000) * 22050u / 1000u);
    fs::remove_all(root);
}
