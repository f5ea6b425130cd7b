// The landscape preview and the landscape selection on the starter levels.
#include "SetupScreenTest.h"

#include "gui/RangeControls.h"
#include "landscape/LandscapeFile.h"
#include "match/LevelLoad.h"
#include "setup/LandscapeSelect.h"
#include "shell/Shell.h"

#include "Model.h"

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

// Tests the preview widget alone and then the selection screen around it, on level files in a
// temporary game folder. The screen gathers its list when it is constructed, so levels must be
// added or removed first. Selecting a landscape reads its file, fits the ranges of the trackbars
// to it and writes the name, player count and arena size into the settings of the global game
// setup. Because those settings outlive a screen, tests that build a second one clear the
// landscape name to start from the first of the list again.
class LandscapeSelectTest : public SetupScreenTest {
protected:
    void TearDown() override
    {
        // The tests set these globals, and some of them also change through the screen, so they
        // are cleared here even when a test ends early.
        g_bNetworkPlay = 0;
        g_bPracticeGame = 0;
        SetupScreenTest::TearDown();
    }
    // Only these starter levels stay beside the program.
    void KeepLevels(std::initializer_list<const char*> keep)
    {
        // Goes through the three starter levels and deletes those not named in keep; an empty list
        // deletes them all. Other files in the folder are left alone.
        for (const char* pszLevel : {"pocket", "lakeland", "strait"}) {
            bool bKeep = false;
            for (const char* k : keep) bKeep = bKeep || std::string(k) == pszLevel;
            if (!bKeep) std::filesystem::remove(m_dir.Path(std::string("game/") + pszLevel + ".LND"));
        }
    }
    // A level "solo" with pocket's land and library but a single player position.
    void WriteSoloLevel()
    {
        CLandscapeFile file;
        // A failure here leaves only the helper; the calling test then has no "solo" level to
        // select.
        ASSERT_EQ(file.Load((GameFolder() / "pocket.LND").c_str()), 1);
        file.m_nPlayers = 1;
        // The bytes are taken before Clear empties the file object, and they are all that the new
        // level is written from.
        const std::vector<uint8_t> bytes = file.SaveToBytes();
        file.Clear();
        std::ofstream(m_dir.Path("game/solo.LND"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static CDDTrackBar* Track(CDDDialog& screen, int nId) { return dynamic_cast<CDDTrackBar*>(screen.GetDlgItem(nId)); }
    // A reference into the same setup object that the screens receive, so a test can prepare
    // values before a screen is built and read back what it stored.
    CGameSettings& Settings() { return g_GameSetup.m_Settings; }
};

// The yaw by which the model was turned about its own y axis since the rows were taken.
float TurnSince(const C3DMatrix& before, const C3DMatrix& after)
{
    // Projects the new first row on the old first and third rows, which gives the cosine and sine
    // of the turn. A scale common to both rows cancels in atan2, so the rows need not have length
    // 1. The result lies between minus and plus pi, so only turns of less than half a circle can
    // be measured.
    const float c = after._11 * before._11 + after._12 * before._12 + after._13 * before._13;
    const float s = after._11 * before._31 + after._12 * before._32 + after._13 * before._33;
    return std::atan2(s, c);
}

TEST_F(LandscapeSelectTest, ThePreviewShowsTheLevelsModel)
{
    LandscapePreview preview(351, 101, 609, 263, 1018, true);
    preview.LoadLandscape("pocket", 1.0f, 1.0f);
    ASSERT_TRUE(preview.HasModel());
    C3DObject* p = preview.GetObject();
    // In front of the view, tilted by 30 degrees, as far off as twice its size.
    EXPECT_NEAR(p->vPos.z, 2.0f * p->fRadius, 0.01f);
    // 0.866025 is the cosine of 30 degrees; the height scale of 1.0 leaves it unchanged.
    EXPECT_NEAR(p->mLocal._22, 0.866025f, 1e-5f);
}

TEST_F(LandscapeSelectTest, ThePreviewReadsAFileOnceUntilItsViewIsReset)
{
    LandscapePreview preview(351, 101, 609, 263, 1018, true);
    preview.LoadLandscape("pocket", 1.0f, 1.0f);
    // Differs only in case and must count as the landscape already shown, so the number of reads
    // stays 1.
    preview.LoadLandscape("POCKET", 1.0f, 1.0f);
    EXPECT_EQ(preview.GetFileReads(), 1);
    // After this the same name no longer counts as loaded, and the next call reads the file again.
    preview.ResetView();
    preview.LoadLandscape("pocket", 1.0f, 1.0f);
    EXPECT_EQ(preview.GetFileReads(), 2);
    // A name the program's folder does not hold is never read, and it is cut to its field.
    const std::string longName(200, 'x');
    preview.LoadLandscape(longName.c_str(), 1.0f, 1.0f);
    EXPECT_EQ(preview.GetFileReads(), 2);
    // The name is kept although no file was found for it, cut from 200 characters to
    // kLandscapeNameChars.
    EXPECT_EQ(std::string(preview.GetLandscape()), std::string(kLandscapeNameChars, 'x'));
    preview.LoadLandscape("..\\pocket", 1.0f, 1.0f);
    EXPECT_EQ(preview.GetFileReads(), 2);
}

TEST_F(LandscapeSelectTest, TheFirstUpdateTurnsByTheWholeClock)
{
    LandscapePreview preview(351, 101, 609, 263, 1018, true);
    preview.LoadLandscape("lakeland", 1.0f, 1.0f);
    ASSERT_TRUE(preview.HasModel());
    const C3DMatrix before = preview.GetObject()->mLocal;
    // With the last time still 0 the first update covers all 1500: 1500 * 0.87266463 / 1000 is
    // about 1.309 radians, or 75 degrees.
    g_dwMenuTime = 1500;
    preview.Update();
    EXPECT_NEAR(TurnSince(before, preview.GetObject()->mLocal), 1500 * 0.87266463f / 1000.0f, 1e-4f)
        << "the last time starts at 0";
    const C3DMatrix after = preview.GetObject()->mLocal;
    // Now only the difference of 100 counts, about 0.087 radians or 5 degrees. Had the last time
    // not been stored, the turn would be for 1600.
    g_dwMenuTime = 1600;
    preview.Update();
    EXPECT_NEAR(TurnSince(after, preview.GetObject()->mLocal), 100 * 0.87266463f / 1000.0f, 1e-4f);
    // The clock is a global, so it goes back to 0 for the tests that follow.
    g_dwMenuTime = 0;
}

TEST_F(LandscapeSelectTest, OnlyPlainShortNamesAreListed)
{
    const std::string longName(64, 'l');
    // One character too long at 64, while the next file has 63 and is just accepted. Both hold
    // only "x", so the listing goes by the name and does not check the content.
    std::ofstream(m_dir.Path("game/" + longName + ".LND")) << "x";
    std::ofstream(m_dir.Path("game/" + std::string(63, 'k') + ".LND")) << "x";
    const std::vector<std::string> names = ListLandscapes((m_dir.Path("game") + "/").c_str());
    EXPECT_EQ(names, (std::vector<std::string>{std::string(63, 'k'), "lakeland", "pocket", "strait"}));
    // The case of the name is ignored, as it is by the preview.
    EXPECT_TRUE(IsListedLandscape("Pocket"));
    EXPECT_FALSE(IsListedLandscape(longName.c_str()));
    EXPECT_FALSE(IsListedLandscape("..\\pocket"));
    EXPECT_FALSE(IsListedLandscape(""));
}

TEST_F(LandscapeSelectTest, WithoutLandscapesTheArrowsDoNothingAndOKStillEnds)
{
    // Has to come before the screen is constructed, because the constructor builds the list.
    KeepLevels({});
    CHookedScreen<CLandscapeSelectScreen> screen(
        [](CHookedScreen<CLandscapeSelectScreen>& s, int) {
            s.WndProc(WM_COMMAND, IDC_LAND_RIGHT, 0);
            s.WndProc(WM_COMMAND, IDC_LAND_LEFT, 0);
            // Here the command itself ends the loop: the hook returns 0, which means carry on, and
            // DoModal still gives IDOK.
            s.WndProc(WM_COMMAND, IDOK, 0);
            return 0;
        },
        &g_GameSetup);
    EXPECT_TRUE(screen.m_ppszLandscapes.empty());
    // -1 stands for no selection, and the arrows must leave it so instead of stepping to an index
    // in an empty list.
    EXPECT_EQ(screen.m_nCurrent, -1);
    EXPECT_EQ(screen.DoModal(), IDOK);
    EXPECT_EQ(screen.m_nCurrent, -1);
    EXPECT_EQ(screen.m_nFileReads, 0);
    EXPECT_STREQ(Settings().m_szLandscapeName, "");
}

TEST_F(LandscapeSelectTest, TheArrowsGoRoundAndOneLandscapeIsReadOnce)
{
    {
        CLandscapeSelectScreen screen(&g_GameSetup);
        EXPECT_STREQ(Settings().m_szLandscapeName, "lakeland") << "the first of the list";
        std::vector<std::string> seen;
        for (int i = 0; i < 3; ++i) {
            screen.WndProc(WM_COMMAND, IDC_LAND_RIGHT, 0);
            seen.push_back(Settings().m_szLandscapeName);
        }
        screen.WndProc(WM_COMMAND, IDC_LAND_LEFT, 0);
        seen.push_back(Settings().m_szLandscapeName);
        // The list is lakeland, pocket, strait. Three steps right from lakeland come round to it
        // again, and one step left from the first entry wraps to the last.
        EXPECT_EQ(seen, (std::vector<std::string>{"pocket", "strait", "lakeland", "strait"}));
        // One read for the construction, three for the steps right and one for the step left;
        // lakeland is read again when it returns.
        EXPECT_EQ(screen.m_nFileReads, 5);
    }
    KeepLevels({"strait"});
    // The setup still names the landscape of the first screen, so it is emptied to let the new
    // screen choose for itself.
    Settings().m_szLandscapeName[0] = '\0';
    CLandscapeSelectScreen screen(&g_GameSetup);
    screen.WndProc(WM_COMMAND, IDC_LAND_RIGHT, 0);
    screen.WndProc(WM_COMMAND, IDC_LAND_LEFT, 0);
    EXPECT_STREQ(Settings().m_szLandscapeName, "strait");
    EXPECT_EQ(screen.m_nFileReads, 1) << "reselecting the one landscape reads nothing";
}

TEST_F(LandscapeSelectTest, OnePositionGivesTheRangeTwoToOneAndArenaPlayersTwo)
{
    // Written before either screen exists, so that both find "solo" in their lists.
    WriteSoloLevel();
    g_bNetworkPlay = 1;
    {
        CLandscapeSelectScreen screen(&g_GameSetup);
        screen.SelectLandscape("solo");
        CDDTrackBar* pPlayers = Track(screen, IDC_LAND_PLAYERS);
        ASSERT_NE(pPlayers, nullptr);
        EXPECT_EQ(pPlayers->GetMin(), 2);
        // Network play asks for at least 2 players and the level offers 1 position, so the upper
        // end is raised to the lower one.
        EXPECT_EQ(pPlayers->GetMax(), 2) << "the range 2 to 1 is taken as 2 to 2";
        EXPECT_EQ(pPlayers->GetPos(), 2);
        EXPECT_EQ(Settings().m_nPlayerCount, 2);
    }
    g_bNetworkPlay = 0;
    Settings().m_szLandscapeName[0] = '\0';
    CLandscapeSelectScreen screen(&g_GameSetup);
    screen.SelectLandscape("solo");
    EXPECT_EQ(Track(screen, IDC_LAND_PLAYERS)->GetPos(), 1) << "the trackbar cannot show 2";
    // The setting and the trackbar differ here, so the number of players must be taken from the
    // setting and not from the position of the bar.
    EXPECT_EQ(Settings().m_nPlayerCount, 2) << "yet Arena.Players is 2";
}

TEST_F(LandscapeSelectTest, OnePlayerOutsideNetworkPlayIsAPracticeGame)
{
    CHookedScreen<CLandscapeSelectScreen> screen(
        [](CHookedScreen<CLandscapeSelectScreen>& s, int) {
            // One player is stored as a practice game with a player count of 2, so the flag alone
            // still tells it from a game chosen with two players.
            s.SetPlayers(1);
            s.WndProc(WM_COMMAND, IDOK, 0);
            return 0;
        },
        &g_GameSetup);
    EXPECT_EQ(screen.DoModal(), IDOK);
    EXPECT_EQ(g_bPracticeGame, 1);
    EXPECT_EQ(Settings().m_nPlayerCount, 2);
    EXPECT_EQ(FinishLandscapeSelect(&g_GameSetup, true), 19055);
    EXPECT_EQ(g_GameSetup.m_nHumans, 1);
    // A player count of 2 less the one human.
    EXPECT_EQ(g_GameSetup.m_nComputers, 1);
    // A record beyond the eight players a match holds is clamped.
    Settings().m_nPlayerCount = 40;
    EXPECT_EQ(FinishLandscapeSelect(&g_GameSetup, false), 19022);
    // 40 is cut to 8, and one of these is the human, which leaves 7 computers.
    EXPECT_EQ(g_GameSetup.m_nComputers, 7);
    g_bNetworkPlay = 1;
    EXPECT_EQ(FinishLandscapeSelect(&g_GameSetup, true), 0);
}

TEST_F(LandscapeSelectTest, AnArenaSizeOutsideTheLandscapesRangeIsClampedAndWrittenBack)
{
    // Set before construction, since the constructor does the clamping. 100 lies below any lower
    // end the check allows, which is at least 3000.
    Settings().m_nArenaSize = 100;
    CLandscapeSelectScreen screen(&g_GameSetup);
    CDDTrackBar* pSize = Track(screen, IDC_LAND_SIZE);
    ASSERT_NE(pSize, nullptr);
    EXPECT_GE(pSize->GetMin(), 3000);
    // The setting is changed too, not just the bar, so later readers of the setup get the clamped
    // size.
    EXPECT_EQ(Settings().m_nArenaSize, pSize->GetMin());
    EXPECT_EQ(pSize->GetPos(), pSize->GetMin());
    Settings().m_nArenaSize = 1000000;
    Settings().m_szLandscapeName[0] = '\0';
    CLandscapeSelectScreen big(&g_GameSetup);
    EXPECT_EQ(Settings().m_nArenaSize, Track(big, IDC_LAND_SIZE)->GetMax());
}

TEST_F(LandscapeSelectTest, APreviewLooksTheSameAfterASwitchAwayAndBack)
{
    std::vector<uint32_t> first, again;
    // The same rectangle that the tests above give to a preview of their own.
    const RECT rcPreview = {351, 101, 609, 263};
    CHookedScreen<CLandscapeSelectScreen> screen(
        [&](CHookedScreen<CLandscapeSelectScreen>& s, int nFrame) {
            // The frames between the steps give each landscape time to be drawn: a look at 20,
            // away at 21, back at 30 and the second look at 40, which also ends the loop.
            if (nFrame == 20) first = guitest::Pixels(g_lpPrimary, rcPreview);
            if (nFrame == 21) s.WndProc(WM_COMMAND, IDC_LAND_RIGHT, 0);
            if (nFrame == 30) s.WndProc(WM_COMMAND, IDC_LAND_LEFT, 0);
            if (nFrame == 40) again = guitest::Pixels(g_lpPrimary, rcPreview);
            return nFrame == 40 ? IDOK : 0;
        },
        &g_GameSetup);
    screen.DoModal();
    // Besides proving that a look was taken, these two checks keep the averages below from
    // dividing by zero.
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), again.size());
    // The model turns between the looks: its colours, not its pixels, compare.
    const auto mean = [](const std::vector<uint32_t>& v) {
        uint64_t r = 0, g = 0, b = 0;
        // Takes each pixel apart into three channels of 8 bits and sums them separately; the shift
        // binds tighter than the mask, so no brackets are needed.
        for (uint32_t p : v) r += p >> 16 & 0xFF, g += p >> 8 & 0xFF, b += p & 0xFF;
        return std::vector<int>{int(r / v.size()), int(g / v.size()), int(b / v.size())};
    };
    const std::vector<int> a = mean(first), b = mean(again);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[size_t(k)], b[size_t(k)], 3) << k << ": the preview model's colours are made again as they were";
}

} // namespace
