/*
 * Plays small generated wave loops through the music objects and checks the exact output frames,
 * along with the parser for tempo text and the limits on loop length. The fixture gives a test its
 * own folder and a set of music objects. A test writes wave and text files there, has a segment
 * composed from them, starts it and pulls frames from the mixer. Playback moves on by the frames
 * pulled, not by a clock, so boundaries can be checked to the frame. Files must be written before
 * the segment that uses them is composed.
 */
#include "SoundTestSupport.h"

#include "dmusic/MusicLoop.h"
#include "win/dmusic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace soundtest;

namespace {

// The stream closes on return, so the loader can open the finished file straight away. Binary mode
// keeps bytes such as 0x0A from being changed on platforms that translate line ends.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// A loop of a constant level, easy to tell apart in the mix.
std::vector<uint8_t> LevelLoop(int16_t level, uint32_t frames, uint32_t rate = kMixerRate)
{
    // At the mixer's own rate no conversion takes place, so frame counts in the file equal frame
    // counts in the output and the level comes out unchanged at full volume.
    return WaveFile(Format(1, 16, rate), Bytes16(std::vector<int16_t>(frames, level)));
}

// Widens one char at a time without decoding, which is right for ASCII names and paths.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The music objects set up the way the music player sets them up.
class Music : public ::testing::Test {
protected:
    // The folder must exist before it is named to the loader, which refuses a missing one with
    // DMUS_E_LOADER_BADPATH. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("kolvane-music-" + std::to_string(getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader,
                                   reinterpret_cast<void**>(&m_pLoader)), S_OK);
        // Written the game's way, with a backslash at the end.
        std::wstring folder = Wide(m_folder.string()) + L"\\";
        ASSERT_EQ(m_pLoader->SetSearchDirectory(GUID_DirectMusicAllTypes, folder.data(), FALSE), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance,
                                   reinterpret_cast<void**>(&m_pPerformance)), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicComposer, nullptr, CLSCTX_INPROC, IID_IDirectMusicComposer,
                                   reinterpret_cast<void**>(&m_pComposer)), S_OK);
        // Passing the address of a null pointer makes Init hand back the DirectMusic object. The
        // fixture owns that reference and releases it in TearDown.
        ASSERT_EQ(m_pPerformance->Init(&m_pDirectMusic, nullptr, nullptr), S_OK);
        ASSERT_NE(m_pDirectMusic, nullptr);
    }
    // Playback is stopped and closed down before the objects go, and the folder is removed last,
    // once the loader that reads from it has been released.
    void TearDown() override
    {
        for (auto* p : m_segments) p->Release();
        m_pPerformance->Stop(nullptr, nullptr, 0, 0);
        m_pPerformance->CloseDown();
        m_pPerformance->Release();
        m_pComposer->Release();
        m_pDirectMusic->Release();
        // The loader keeps objects in its cache after callers let go of them, so the cache is
        // emptied before the loader itself is released.
        m_pLoader->ClearCache(GUID_DirectMusicAllTypes);
        m_pLoader->Release();
        std::filesystem::remove_all(m_folder);
    }

    // Asks for an object by class and file name. The name is taken relative to the search
    // directory given in SetUp, and the HRESULT goes back unchecked so that tests can expect
    // failures.
    HRESULT Load(const CLSID& cls, const std::string& file, const IID& iid, void** ppv)
    {
        DMUS_OBJECTDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
        desc.guidClass = cls;
        std::wstring name = Wide(file);
        // The zeroed descriptor supplies the terminator, so a name must be shorter than the array.
        std::copy(name.begin(), name.end(), desc.wszFileName);
        return m_pLoader->GetObject(&desc, iid, ppv);
    }

    // Loads a template and composes the segment the player plays, repeating 999 times.
    IDirectMusicSegment* Compose(const std::string& file)
    {
        IDirectMusicSegment* pTemplate = nullptr;
        // A failed load gives null without failing the test here, so the caller has to notice it.
        if (FAILED(Load(CLSID_DirectMusicSegment, file, IID_IDirectMusicSegment, reinterpret_cast<void**>(&pTemplate))))
            return nullptr;
        IDirectMusicSegment* pSegment = nullptr;
        EXPECT_EQ(m_pComposer->ComposeSegmentFromTemplate(nullptr, pTemplate, 1, nullptr, &pSegment), S_OK);
        pTemplate->Release();
        // The count is of repeats after the first pass: 999 gives 1000 passes. Even a loop of 3000
        // frames then lasts 3,000,000 frames, far beyond what a test renders.
        EXPECT_EQ(pSegment->SetRepeats(999), S_OK);
        EXPECT_EQ(pSegment->SetParam(GUID_Disable_Auto_Download, 0xFFFFFFFF, 0, 0, nullptr), S_OK);
        // The list takes over the reference and TearDown releases it, so tests must not release a
        // composed segment themselves.
        m_segments.push_back(pSegment);
        return pSegment;
    }

    // A failed assertion leaves this helper but not the test that called it.
    void SetMasterVolume(LONG level)
    {
        ASSERT_EQ(m_pPerformance->SetGlobalParam(GUID_PerfMasterVolume, &level, sizeof(level)), S_OK);
    }

    std::filesystem::path m_folder;
    IDirectMusicLoader* m_pLoader = nullptr;
    IDirectMusicPerformance* m_pPerformance = nullptr;
    IDirectMusicComposer* m_pComposer = nullptr;
    IDirectMusic* m_pDirectMusic = nullptr;
    std::vector<IDirectMusicSegment*> m_segments;
};

} // namespace

TEST(MusicLoopTiming, TheTextBesideALoopGivesTempoAndMeasure)
{
    // The tempo and measure are compared when parsing succeeds. Otherwise the reason need only
    // appear somewhere in the error text.
    struct Case { const char* text; bool ok; uint32_t tempo; uint32_t measure; const char* reason; };
    // Settings left out fall back to tempo 120 and measure 4. The accepted cases also cover an
    // equals sign, capitals, comments, blank lines and a carriage return. 19 and 0 lie just below
    // the lowest allowed tempo and measure.
    const Case cases[] = {
        {"tempo 96\nmeasure 3\n", true, 96, 3, ""},
        {"# calm theme\n\nTempo = 140\r\n", true, 140, 4, ""},
        {"measure 6   # six beats\n", true, 120, 6, ""},
        {"", true, 120, 4, ""},
        {"tempo 19\n", false, 0, 0, "line 1: tempo must be from 20 to 400"},
        {"tempo 96\nmeasure 0\n", false, 0, 0, "line 2: measure must be from 1 to 32"},
        {"tempo fast\n", false, 0, 0, "whole number"},
        {"tempo -5\n", false, 0, 0, "whole number"},
        {"tempo 99999999999\n", false, 0, 0, "whole number"},
        {"tempo\n", false, 0, 0, "tempo needs a number"},
        {"tempo 90 100\n", false, 0, 0, "more than one number"},
        {"speed 90\n", false, 0, 0, "unknown setting \"speed\""},
    };
    for (const Case& c : cases) {
        MusicLoopTiming timing;
        std::string error;
        ASSERT_EQ(ParseMusicLoopTiming(c.text, &timing, &error), c.ok) << c.text << error;
        if (c.ok) {
            EXPECT_EQ(timing.nTempo, c.tempo) << c.text;
            EXPECT_EQ(timing.nBeatsPerMeasure, c.measure) << c.text;
        } else {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
        }
    }
}

TEST_F(Music, ASegmentPlaysItsLoopRepeatedly)
{
    // The loader is asked for calm.sgt but finds calm.wav: the segment's name leads to the wave
    // file of the same stem. Rendering 10000 frames crosses the loop's seam at 3000, 6000 and
    // 9000, where a gap would show up as another level.
    WriteFile(m_folder / "calm.wav", LevelLoop(1000, 3000));
    IDirectMusicSegment* pSegment = Compose("calm.sgt");
    ASSERT_NE(pSegment, nullptr);
    ASSERT_EQ(m_pPerformance->PlaySegment(pSegment, DMUS_SEGF_MEASURE, 0, nullptr), S_OK);
    std::vector<int16_t> out = Render(10000);
    // Samples are interleaved, so index 2 * i is the left channel of frame i. Frame 0 must sound
    // already: with nothing playing, a start on a measure does not wait.
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(out[2 * i], 1000) << i;
    EXPECT_EQ(m_pPerformance->IsPlaying(pSegment, nullptr), S_OK);
}

TEST_F(Music, ASegmentWithoutRepeatsEndsAfterItsLoop)
{
    WriteFile(m_folder / "once.wav", LevelLoop(1000, 3000));
    IDirectMusicSegment* pSegment = Compose("once.sgt");
    // One repeat means two passes, 2 * 3000 = 6000 frames, so frame 5999 is the last to sound.
    ASSERT_EQ(pSegment->SetRepeats(1), S_OK);
    ASSERT_EQ(m_pPerformance->PlaySegment(pSegment, 0, 0, nullptr), S_OK);
    std::vector<int16_t> out = Render(7000);
    EXPECT_EQ(out[2 * 5999], 1000);
    EXPECT_EQ(out[2 * 6000], 0);
    EXPECT_EQ(m_pPerformance->IsPlaying(pSegment, nullptr), S_FALSE);
}

TEST_F(Music, ANewSegmentTakesOverAtTheNextMeasureBoundary)
{
    // Tempo 120 with 2 beats a measure: a measure is one second, 22050 frames.
    WriteFile(m_folder / "low.wav", LevelLoop(1000, 4 * kMixerRate));
    // The text file is matched to low.wav by its stem. The loop lasts four seconds, 88200 frames,
    // so a switch at 44100 can only come from the measure and not from the end of the loop.
    WriteText(m_folder / "low.txt", "tempo 120\nmeasure 2\n");
    WriteFile(m_folder / "high.wav", LevelLoop(3000, kMixerRate));
    IDirectMusicSegment* pLow = Compose("low.sgt");
    IDirectMusicSegment* pHigh = Compose("HIGH.SGT");  // names are found without regard to case
    ASSERT_NE(pHigh, nullptr);

    ASSERT_EQ(m_pPerformance->PlaySegment(pLow, DMUS_SEGF_MEASURE, 0, nullptr), S_OK);
    // Stops inside the second measure, frames 22050 to 44099, so the next segment has to wait
    // another 14100 frames.
    Render(30000);
    ASSERT_EQ(m_pPerformance->PlaySegment(pHigh, DMUS_SEGF_MEASURE, 0, nullptr), S_OK);
    std::vector<int16_t> out = Render(20000);
    // Frames 30000..44099 finish the second measure; frame 44100 starts the new segment.
    EXPECT_EQ(out[2 * (44099 - 30000)], 1000);
    EXPECT_EQ(out[2 * (44100 - 30000)], 3000);
    EXPECT_EQ(m_pPerformance->IsPlaying(pHigh, nullptr), S_OK);
    EXPECT_EQ(m_pPerformance->IsPlaying(pLow, nullptr), S_FALSE);

    // Switching on a beat: a beat of high.wav (tempo 120 by default) is 11025 frames.
    ASSERT_EQ(m_pPerformance->PlaySegment(pLow, DMUS_SEGF_BEAT, 0, nullptr), S_OK);
    // The beat ends 11025 - 5900 = 5125 frames into this pull, so it holds both sides of the
    // switch.
    out = Render(11025);
    // 20000 - 14100 = 5900 frames of high.wav were played; the beat ends at 11025.
    EXPECT_EQ(out[2 * (11025 - 5900 - 1)], 3000);
    EXPECT_EQ(out[2 * (11025 - 5900)], 1000);
}

TEST_F(Music, PullsThatNobodyHearsEndAndSwitchSegmentsOnTheSameFrames)
{
    // Tempo 120 with 2 beats a measure: a measure is 22050 frames.
    WriteFile(m_folder / "low.wav", LevelLoop(1000, 4 * kMixerRate));
    WriteText(m_folder / "low.txt", "tempo 120\nmeasure 2\n");
    WriteFile(m_folder / "once.wav", LevelLoop(3000, 3000));
    IDirectMusicSegment* pLow = Compose("low.sgt");
    IDirectMusicSegment* pOnce = Compose("once.sgt");
    ASSERT_EQ(pOnce->SetRepeats(1), S_OK);

    ASSERT_EQ(m_pPerformance->PlaySegment(pLow, DMUS_SEGF_MEASURE, 0, nullptr), S_OK);
    // With no output buffer the mixer still advances playback by the given frames. Segment ends
    // and switches must fall where they would in an audible pull.
    MixerRender(nullptr, 30000);
    ASSERT_EQ(m_pPerformance->PlaySegment(pOnce, DMUS_SEGF_MEASURE, 0, nullptr), S_OK);
    // The second measure ends with frame 44099; the new segment takes over with the next.
    MixerRender(nullptr, 44100 - 30000);
    // The boundary has been reached but not passed. The switch happens when the first frame of the
    // new measure is pulled, so the old segment still counts as playing.
    EXPECT_EQ(m_pPerformance->IsPlaying(pLow, nullptr), S_OK);
    MixerRender(nullptr, 1);
    EXPECT_EQ(m_pPerformance->IsPlaying(pOnce, nullptr), S_OK);
    EXPECT_EQ(m_pPerformance->IsPlaying(pLow, nullptr), S_FALSE);
    // Its loop of 3000 frames twice: 5999 frames in, one is left.
    MixerRender(nullptr, 5998);
    EXPECT_EQ(m_pPerformance->IsPlaying(pOnce, nullptr), S_OK);
    // The silent pulls must leave the position exact, or these two frames would not straddle the
    // end of the segment.
    std::vector<int16_t> out = Render(2);
    EXPECT_EQ(out[0], 3000);  // the last frame of the segment, mixed
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(m_pPerformance->IsPlaying(pOnce, nullptr), S_FALSE);
}

TEST_F(Music, TheMasterVolumeIsInHundredthsOfADecibel)
{
    WriteFile(m_folder / "loud.wav", LevelLoop(20000, 1000));
    ASSERT_EQ(m_pPerformance->PlaySegment(Compose("loud.sgt"), 0, 0, nullptr), S_OK);
    struct Case { LONG level; double expected; };
    // Gain is 10 to the power level / 2000. -1500 is -15 dB, a factor of about 0.178, which turns
    // 20000 into about 3557. -3000 gives about 632, and -10000 is silence.
    for (Case c : {Case{0, 20000}, Case{-1500, 20000 * std::pow(10.0, -0.75)}, Case{-3000, 20000 * std::pow(10.0, -1.5)},
                   Case{-10000, 0}}) {
        SetMasterVolume(c.level);
        // Starts at a value no case uses, so a call that leaves it untouched is noticed.
        LONG back = 1;
        ASSERT_EQ(m_pPerformance->GetGlobalParam(GUID_PerfMasterVolume, &back, sizeof(back)), S_OK);
        EXPECT_EQ(back, c.level);
        // A single frame is enough because a new volume applies from the next frame rendered. The
        // tolerance of 1 allows for rounding.
        EXPECT_NEAR(Render(1)[0], c.expected, 1.0) << c.level;
    }
    LONG level = 0;
    // A size smaller than a LONG is refused.
    EXPECT_EQ(m_pPerformance->SetGlobalParam(GUID_PerfMasterVolume, &level, 2), E_INVALIDARG);
}

TEST_F(Music, ALoopAtAnotherRateIsConvertedToTheOutputRate)
{
    // 8-bit samples are unsigned around 128: 0xC0 is 64 above, and 64 * 256 = 16384, while 0x40 is
    // 64 below. Both stereo frames are alike, so interpolating between them cannot change the
    // values.
    WriteFile(m_folder / "slow.wav", WaveFile(Format(2, 8, 11025), {0xC0, 0x40, 0xC0, 0x40}));
    ASSERT_EQ(m_pPerformance->PlaySegment(Compose("slow.sgt"), 0, 0, nullptr), S_OK);
    std::vector<int16_t> out = Render(4);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], -16384);
    EXPECT_EQ(out[6], 16384);  // four output frames from two input frames
}

TEST_F(Music, MissingOrDamagedMusicLeavesTheSegmentSilent)
{
    // Eight bytes with no RIFF header, so the file opens but is not a wave.
    WriteFile(m_folder / "broken.wav", Bytes16({1, 2, 3, 4}));
    // The wave itself is good. The tempo of 0 beside it is what makes the load fail.
    WriteFile(m_folder / "badtime.wav", LevelLoop(1000, 100));
    WriteText(m_folder / "badtime.txt", "tempo 0\n");
    struct Case { const char* file; HRESULT expected; };
    // A name that climbs out of the search directory or is absolute is refused as a bad path,
    // which differs from the error for a file that is not there.
    for (Case c : {Case{"missing.sgt", DMUS_E_LOADER_FAILEDOPEN}, Case{"broken.sgt", DMUS_E_LOADER_FORMATNOTSUPPORTED},
                   Case{"badtime.sgt", DMUS_E_LOADER_FORMATNOTSUPPORTED}, Case{"../escape.sgt", DMUS_E_LOADER_BADPATH},
                   Case{"/etc/passwd", DMUS_E_LOADER_BADPATH}}) {
        // Any non-null value will do, since it is never dereferenced. It proves that a failed load
        // sets the pointer to null.
        IDirectMusicSegment* pSegment = reinterpret_cast<IDirectMusicSegment*>(this);
        EXPECT_EQ(Load(CLSID_DirectMusicSegment, c.file, IID_IDirectMusicSegment, reinterpret_cast<void**>(&pSegment)),
                  c.expected)
            << c.file;
        EXPECT_EQ(pSegment, nullptr) << c.file;
    }
    std::vector<int16_t> out = Render(100);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(m_pPerformance->PlaySegment(nullptr, DMUS_SEGF_MEASURE, 0, nullptr), E_POINTER);
}

// No file is written here. The collection, style and chord map load by name alone, unlike a
// segment, which needs its wave file.
TEST_F(Music, ThePlayersSetUpSucceedsWithoutAnyComposedContent)
{
    // The player's own steps: auto-download, a port of the software synthesizer,
    // a theme's collection, style with its band and chord map.
    BOOL bAuto = TRUE;
    EXPECT_EQ(m_pPerformance->SetGlobalParam(GUID_PerfAutoDownload, &bAuto, sizeof(bAuto)), S_OK);
    EXPECT_EQ(m_pDirectMusic->Activate(FALSE), S_OK);
    DMUS_PORTPARAMS params{};
    params.dwSize = sizeof(params);
    // Marks which field of the structure is filled in, here the one channel group that
    // AssignPChannelBlock then names as group 1.
    params.dwValidParams = DMUS_PORTPARAMS_CHANNELGROUPS;
    params.dwChannelGroups = 1;
    IDirectMusicPort* pPort = nullptr;
    ASSERT_EQ(m_pDirectMusic->CreatePort(GUID_Synth_Default, &params, &pPort, nullptr), S_OK);
    EXPECT_EQ(pPort->Activate(TRUE), S_OK);
    EXPECT_EQ(m_pPerformance->AddPort(pPort), S_OK);
    EXPECT_EQ(m_pPerformance->AssignPChannelBlock(0, pPort, 1), S_OK);

    IDirectMusicCollection* pCollection = nullptr;
    ASSERT_EQ(Load(CLSID_DirectMusicCollection, "theme.dls", IID_IDirectMusicCollection,
                   reinterpret_cast<void**>(&pCollection)), S_OK);
    pCollection->Release();
    // Released at once, the collection stays in the loader's cache for the style.
    IDirectMusicCollection* pAgain = nullptr;
    ASSERT_EQ(Load(CLSID_DirectMusicCollection, "THEME.DLS", IID_IDirectMusicCollection,
                   reinterpret_cast<void**>(&pAgain)), S_OK);
    // The released pointer is only compared, not used. Equal addresses show that the cache
    // answered, and that it ignores case.
    EXPECT_EQ(pAgain, pCollection);
    pAgain->Release();
    IDirectMusicStyle* pStyle = nullptr;
    ASSERT_EQ(Load(CLSID_DirectMusicStyle, "theme.sty", IID_IDirectMusicStyle, reinterpret_cast<void**>(&pStyle)), S_OK);
    IDirectMusicBand* pBand = nullptr;
    WCHAR other[] = L"Brass";
    // The style does not hand out a band for just any name: "Brass" is not found while "Default"
    // is.
    EXPECT_EQ(pStyle->GetBand(other, &pBand), DMUS_E_NOT_FOUND);
    WCHAR name[] = L"Default";
    ASSERT_EQ(pStyle->GetBand(name, &pBand), S_OK);
    EXPECT_EQ(pBand->Download(m_pPerformance), S_OK);
    IDirectMusicChordMap* pChordMap = nullptr;
    ASSERT_EQ(Load(CLSID_DirectMusicChordMap, "theme.cdm", IID_IDirectMusicChordMap,
                   reinterpret_cast<void**>(&pChordMap)), S_OK);
    EXPECT_EQ(m_pDirectMusic->Activate(TRUE), S_OK);

    // The band is unloaded while the port is still attached, and the port is removed before its
    // last reference here goes.
    EXPECT_EQ(pBand->Unload(m_pPerformance), S_OK);
    pBand->Release();
    pChordMap->Release();
    pStyle->Release();
    EXPECT_EQ(m_pPerformance->RemovePort(pPort), S_OK);
    pPort->Release();

    std::wstring nowhere = Wide((m_folder / "no-such-folder").string());
    EXPECT_EQ(m_pLoader->SetSearchDirectory(GUID_DirectMusicAllTypes, nowhere.data(), FALSE), DMUS_E_LOADER_BADPATH);
    void* pUnknown = nullptr;
    // An interface id stands where a class id belongs, so no class is registered under it.
    EXPECT_EQ(CoCreateInstance(IID_IDirectMusic, nullptr, CLSCTX_INPROC, IID_IUnknown, &pUnknown), REGDB_E_CLASSNOTREG);
}

TEST(MusicLoopLength, LoopsTooShortOrTooLongToPlayAreRefused)
{
    struct Case { const char* what; std::vector<uint8_t> image; bool ok; const char* reason; };
    // One frame at 100000 Hz is about 0.22 of an output frame, too little to loop. At 100 Hz, 15
    // minutes are 900 * 100 = 90000 frames, which is still allowed, and one more is not. The low
    // rate keeps these images small.
    const Case cases[] = {
        {"one frame at 100000 Hz", WaveFile(Format(1, 8, 100000), {0x80}), false, "too short"},
        {"15 minutes at 100 Hz", WaveFile(Format(1, 8, 100), std::vector<uint8_t>(90000, 0x80)), true, ""},
        {"a little more", WaveFile(Format(1, 8, 100), std::vector<uint8_t>(90001, 0x80)), false, "15 minutes"},
    };
    for (const Case& c : cases) {
        MusicLoop loop;
        std::string error;
        EXPECT_EQ(MakeMusicLoop(c.image.data(), c.image.size(), MusicLoopTiming{}, &loop, &error), c.ok) << c.what;
        if (!c.ok) {
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        }
    }
}
