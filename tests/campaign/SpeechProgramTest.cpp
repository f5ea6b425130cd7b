// The spoken cues where a player meets them: the starter data holds every cue, and a tournament
// match of the runner speaks its briefing before the match, heard in its sound output.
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

// The samples of a mono 16-bit wave image; empty when it is none.
std::vector<int16_t> WaveSamples(const uint8_t* p, size_t n)
{
    const std::string image(reinterpret_cast<const char*>(p), n);
    const size_t at = image.find("data");
    if (image.compare(0, 4, "RIFF") != 0 || at == std::string::npos || at + 8 > n) return {};
    uint32_t size = 0;
    std::memcpy(&size, p + at + 4, 4);
    size = std::min<uint32_t>(size, uint32_t(n - at - 8)) / 2;
    std::vector<int16_t> samples(size);
    std::memcpy(samples.data(), p + at + 8, size_t(size) * 2);
    return samples;
}

// The left channel of the runner's sound output (22050 Hz, 16-bit stereo).
std::vector<int16_t> LeftChannel(const std::string& wav)
{
    std::vector<int16_t> left;
    for (size_t i = 44; i + 4 <= wav.size(); i += 4) {
        int16_t v;
        std::memcpy(&v, wav.data() + i, 2);
        left.push_back(v);
    }
    return left;
}

// A cue of the library as the mixer plays it at the full voice level: its samples at twice
// their rate, each followed by the mean with the next.
std::vector<int16_t> HeardCue(CDataLibrary& library, const std::string& name)
{
    void* pMember = library.ReadMember(name.c_str());
    if (!pMember) return {};
    const std::vector<int16_t> s = WaveSamples(static_cast<const uint8_t*>(pMember), library.GetCurrentSize());
    std::vector<int16_t> heard;
    for (size_t i = 0; i < s.size(); ++i) {
        const int32_t l0 = s[i], l1 = i + 1 < s.size() ? s[i + 1] : s[i];
        heard.push_back(int16_t(l0));
        heard.push_back(int16_t(l0 + (((l1 - l0) * 0x4000) >> 15)));
    }
    return heard;
}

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

TEST(SpeechProgram, ATournamentMatchSpeaksItsBriefingAndTheWorldIsTheSameWithout)
{
    // France against Spain on pocket in a tournament match, briefing 21 without allies; the
    // music is muted so that only the match's own sounds are heard. The same match without a
    // briefing (-1) gives the same slice log, and its sound output differs only by the cues.
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    {
        const fs::path ini = root / "data/KOLVANE.INI";
        std::ifstream in(ini);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = text.find("MusicMute=0");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, 11, "MusicMute=1");
        std::ofstream(ini, std::ios::trunc) << text;
    }
    const std::string match = "[Match]\nLevel=pocket\nFormat=3\n[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\n"
                              "[Seat0]\nKind=idle\nCountry=32\nBriefing=";
    std::string wav[2], log[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "briefing" : "silent";
        std::ofstream(root / (name + ".match")) << match << (i == 0 ? "21" : "-1")
                                                << "\n[Seat1]\nKind=computer\nCountry=29\n";
        const ProgramRun run = RunMatchRunner({"--game=" + root.string(), "--time=27000",
                                               "--sound-out=" + (root / (name + ".wav")).string(),
                                               "--log=" + (root / (name + ".log")).string(),
                                               (root / (name + ".match")).string()});
        ASSERT_EQ(run.status, 0) << run.err;
        std::ifstream w(root / (name + ".wav"), std::ios::binary), l(root / (name + ".log"));
        wav[i].assign(std::istreambuf_iterator<char>(w), std::istreambuf_iterator<char>());
        log[i].assign(std::istreambuf_iterator<char>(l), std::istreambuf_iterator<char>());
    }
    EXPECT_FALSE(log[0].empty());
    EXPECT_EQ(log[0], log[1]) << "the cues change nothing in the world";

    // What the briefing added: the five cues, one after another, each at the full voice level,
    // nothing before the nineteen seconds of the delay.
    const std::vector<int16_t> on = LeftChannel(wav[0]), off = LeftChannel(wav[1]);
    ASSERT_EQ(on.size(), off.size());
    std::vector<int16_t> added(on.size());
    for (size_t i = 0; i < on.size(); ++i) added[i] = int16_t(on[i] - off[i]);
    CDataLibrary tourn;
    ASSERT_TRUE(tourn.Open((root / "tourn.qbl").c_str()));
    size_t nFrom = 0, nPreviousEnd = 0;
    for (const char* pszCue : {"a1France.wav", "a2pocket.wav", "21a.wav", "21Spain.wav", "21b.wav"}) {
        const std::vector<int16_t> cue = HeardCue(tourn, pszCue);
        ASSERT_FALSE(cue.empty()) << pszCue;
        auto at = std::search(added.begin() + long(nFrom), added.end(), cue.begin(), cue.end());
        ASSERT_NE(at, added.end()) << pszCue << " is not heard after the cue before it";
        const size_t nStart = size_t(at - added.begin());
        for (size_t i = nFrom; i < nStart; ++i) ASSERT_EQ(added[i], 0) << "something else before " << pszCue;
        if (nPreviousEnd == 0)
            EXPECT_GE(nStart, 19u * 22050u) << "the first cue waits for the delay";
        else
            EXPECT_LE(nStart - nPreviousEnd, 22050u * 3 / 10) << pszCue << " follows within a pass";
        nPreviousEnd = nFrom = nStart + cue.size();
    }
    for (size_t i = nFrom; i < added.size(); ++i) ASSERT_EQ(added[i], 0) << "nothing after the last cue";
    fs::remove_all(root);
}
