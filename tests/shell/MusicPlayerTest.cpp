/*
 * Tests the music player on a small music folder with two themes: reading the themes file,
 * switching segments, the volume, and running muted or without themes. Settings go through the ini
 * file before CreateMusicPlayer, which reads them. The tests then move the music on by rendering
 * frames from the mixer and ask the performance what is sounding.
 */
#include "ShellTestFolder.h"
#include "shell/GameText.h"
#include "shell/MusicPlayer.h"

#include <gtest/gtest.h>

namespace {

class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ShellTestFolders& f = ShellFolders();
        m_music = f.game + "/music";
        std::filesystem::create_directories(m_music);
        // A volume, theme or mute setting left by another test would change the player created
        // here.
        std::filesystem::remove(f.data + "/KOLVANE.INI");
        // Theme 1 has only its first and third template; a measure is 11025 frames.
        WriteHostFile(m_music + "/kvmusic.ini",
                      "[themes]\nnum=2\n"
                      "[Theme1]\nName=First\nStyle=a.sty\nDLS=\nChord=a.cdm\nTemplate1=calm.sgt\nTemplate3=wild.sgt\n"
                      "[Theme2]\nName=Second\nStyle=b.sty\nChord=b.cdm\nTemplate1=wild.sgt\n");
        // No .sgt file is written: the wave and text files of the same base name stand for the
        // template calm.sgt.
        WriteHostFile(m_music + "/calm.wav", WaveFile(44100));
        WriteHostFile(m_music + "/calm.txt", "tempo 120\nmeasure 1\n");
        WriteHostFile(m_music + "/wild.wav", WaveFile(44100));
        WriteHostFile(m_music + "/wild.txt", "tempo 120\nmeasure 1\n");
    }
    void TearDown() override
    {
        // Also runs after tests that have no player left, so it has to accept that.
        DestroyMusicPlayer();
        std::filesystem::remove_all(m_music);
        std::filesystem::remove(ShellFolders().data + "/KOLVANE.INI");
    }
    static bool Plays(int segment)
    {
        // Asks the performance, because the player's current index can already differ from the
        // segment that sounds.
        return g_pMusicPlayer->m_pPerformance->IsPlaying(g_pMusicPlayer->m_apSegments[segment], nullptr) == S_OK;
    }
    static void Render(int frames)
    {
        // Two samples per frame, one for each channel. The sound is thrown away; only the progress
        // of the music counts.
        std::vector<int16_t> out(size_t(frames) * 2);
        MixerRender(out.data(), frames);
    }
    std::string m_music;
};

}  // namespace

TEST_F(MusicPlayerTest, ThemesFileIsRead)
{
    ReadMusicThemes();
    ASSERT_EQ(g_MusicThemes.size(), 2u);
    EXPECT_EQ(g_MusicThemes[0].strName, L"First");
    // Template3 keeps index 2 although Template2 is missing; the gap stays as an empty name.
    EXPECT_EQ(g_MusicThemes[0].astrTemplates[2], L"wild.sgt");
    EXPECT_TRUE(g_MusicThemes[0].astrTemplates[1].empty());
    EXPECT_EQ(g_MusicThemes[1].strStyle, L"b.sty");
    char sz[260];
    EXPECT_NE(std::string(GetMusicFolder(sz)).rfind("\\music\\"), std::string::npos);
}

TEST_F(MusicPlayerTest, SegmentsSwitchByIntensityAtTheMeasure)
{
    WriteIniInt("Sounds", "MusicTheme", 5);  // beyond the list: the first theme
    CreateMusicPlayer(nullptr);
    ASSERT_NE(g_pMusicPlayer, nullptr);
    ASSERT_TRUE(g_pMusicPlayer->IsPlaying());
    EXPECT_TRUE(g_pMusicPlayer->HasSegment(0));
    EXPECT_FALSE(g_pMusicPlayer->HasSegment(1));
    EXPECT_TRUE(g_pMusicPlayer->HasSegment(2));
    EXPECT_EQ(g_pMusicPlayer->GetCurrentSegment(), 0);
    Render(100);
    EXPECT_TRUE(Plays(0));

    g_pMusicPlayer->PlaySegment(1);  // empty slot: only the index changes
    EXPECT_EQ(g_pMusicPlayer->GetCurrentSegment(), 1);
    // A whole measure passes and the first segment still plays, so the empty slot has queued no
    // switch.
    Render(11025);
    EXPECT_TRUE(Plays(0));

    g_pMusicPlayer->PlaySegment(2);
    Render(100);
    EXPECT_TRUE(Plays(0));  // waits for the measure
    // Counted from the first rendered frame, the request came at 11125 and the next measure starts
    // at 22050; this call goes from 11225 to 22250 and so crosses it.
    Render(11025);
    EXPECT_TRUE(Plays(2));
    EXPECT_FALSE(Plays(0));

    g_pMusicPlayer->PlaySegment(5);  // no such segment
    EXPECT_EQ(g_pMusicPlayer->GetCurrentSegment(), 2);
}

TEST_F(MusicPlayerTest, VolumeFromTheSettings)
{
    // Each percent below 100 lowers the level by 30: 80 gives 20 * -30 = -600.
    const struct {
        int percent;
        LONG level;
    } cases[] = {{0, -3000}, {50, -1500}, {100, 0}, {80, -600}};
    for (const auto& c : cases) {
        WriteIniInt("Sounds", "MusicVol", c.percent);
        CreateMusicPlayer(nullptr);
        ASSERT_NE(g_pMusicPlayer, nullptr);
        // No case expects 1, so a query that stores nothing fails the test.
        LONG level = 1;
        g_pMusicPlayer->m_pPerformance->GetGlobalParam(GUID_PerfMasterVolume, &level, sizeof(level));
        EXPECT_EQ(level, c.level) << c.percent;
        EXPECT_EQ(g_pMusicPlayer->GetVolume(), c.percent);
        DestroyMusicPlayer();
    }
}

TEST_F(MusicPlayerTest, MutedOrWithoutThemes)
{
    WriteIniInt("Sounds", "MusicMute", 1);
    CreateMusicPlayer(nullptr);
    EXPECT_EQ(g_pMusicPlayer, nullptr);
    EXPECT_TRUE(g_MusicThemes.empty());

    WriteIniInt("Sounds", "MusicMute", 0);
    std::filesystem::remove(m_music + "/kvmusic.ini");
    CreateMusicPlayer(nullptr);  // running, but without music
    ASSERT_NE(g_pMusicPlayer, nullptr);
    EXPECT_FALSE(g_pMusicPlayer->IsPlaying());
    // Without themes even the index does not move, unlike with an empty slot of a loaded theme; it
    // stays at 0xFFFF.
    g_pMusicPlayer->PlaySegment(1);
    EXPECT_EQ(g_pMusicPlayer->GetCurrentSegment(), 0xFFFF);
    g_pMusicPlayer->SetVolume(50);
    EXPECT_EQ(g_pMusicPlayer->GetVolume(), 50);
}
